#include "texts/text_service.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "common/trailer_check.hpp"

namespace ks {

TextService::TextService() : state_(std::make_shared<State>()) {}

TextService TextService::Program() {
  // A function-local static, so each Program() call returns a service over the same state.
  static const std::shared_ptr<State> state = std::make_shared<State>();
  return TextService(state);
}

std::string TextService::Translate(std::string_view english) const {
  if (state_->language.IsEnglish() || english.empty()) return ApplyTextRules(english);
  const auto& table = state_->table;
  // Binary search, valid only because SetTable sorts by the same byte-order comparison.
  auto it =
      std::lower_bound(table.begin(), table.end(), english,
                       [](const auto& item, std::string_view key) { return item.first < key; });
  if (it != table.end() && it->first == english) return ApplyTextRules(it->second);
  // The English text is recorded as missing and then shown itself.
  RecordMissing(kMissingShortTexts, english);
  return ApplyTextRules(english);
}

void TextService::SetTable(std::vector<std::pair<std::string, std::string>> items) {
  // The stable sort keeps duplicate English keys in their given order. lower_bound then finds the
  // first one supplied.
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  state_->table = std::move(items);
}

void TextService::RecordMissing(int list, std::string_view text) const {
  if (state_->language.IsEnglish()) return;
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  // The checksum is the CRC register run from all ones over the text bytes. Together with the
  // length, it is the key for duplicates.
  const MissingText entry{static_cast<std::int32_t>(text.size()), Crc32Update(0xFFFFFFFFu, bytes),
                          std::string(text)};
  // list & 1 maps any int to one of the two lists.
  auto& missing = state_->missing[list & 1];
  // A different text with the same length and checksum counts as already present.
  for (const auto& m : missing)
    if (m.length == entry.length && m.checksum == entry.checksum) return;
  missing.push_back(entry);
}

std::string ApplyTextRules(std::string_view text) {
  // Everything from the first "\#" is dropped before the other rules: "Open\nfile\#note" becomes
  // "Open" CR LF "file".
  if (auto cut = text.find("\\#"); cut != std::string_view::npos) text = text.substr(0, cut);
  static constexpr std::string_view kMarker = "<!!not translated!!>";
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, kMarker.size(), kMarker) == 0) {
      i += kMarker.size();
    } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += "\r\n";
      i += 2;
    } else {
      out += text[i++];
    }
  }
  return out;
}

namespace {

// Reads a decimal number at `pos`; nullopt when there is none.
std::optional<std::size_t> ReadNumber(std::string_view s, std::size_t& pos) {
  if (pos >= s.size() || s[pos] < '0' || s[pos] > '9') return std::nullopt;
  std::size_t v = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    v = v * 10 + static_cast<std::size_t>(s[pos] - '0');
    // Numbers over 100000 make the conversion fail, and so the whole format falls back.
    if (v > 100000) return std::nullopt;
    ++pos;
  }
  return v;
}

std::optional<std::string> TryFormat(std::string_view f,
                                     const std::array<std::string_view, 5>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < f.size();) {
    if (f[i] != '%') {
      out += f[i++];
      continue;
    }
    ++i;
    if (i < f.size() && f[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // [index ":"] ["-"] [width] ["." precision] "s"
    std::size_t save = i;
    // An index needs a following ':'. Otherwise the digits are read again as a width, so "%5s" is
    // a width 5, not index 5.
    if (auto idx = ReadNumber(f, i); idx && i < f.size() && f[i] == ':') {
      // Indexes count from 0 and later plain "%s" continue after the indexed one: FormatText("%1:s
      // %0:s", "a", "b") gives "b a".
      next = *idx;
      ++i;
    } else {
      i = save;
    }
    bool left = false;
    if (i < f.size() && f[i] == '-') {
      left = true;
      ++i;
    }
    std::size_t width = ReadNumber(f, i).value_or(0);
    std::optional<std::size_t> precision;
    if (i < f.size() && f[i] == '.') {
      ++i;
      precision = ReadNumber(f, i);
      if (!precision) return std::nullopt;
    }
    if (i >= f.size() || (f[i] != 's' && f[i] != 'S')) return std::nullopt;
    ++i;
    if (next >= args.size()) return std::nullopt;
    std::string_view value = args[next++];
    if (precision && value.size() > *precision) value = value.substr(0, *precision);
    // Padding fills up to the width, on the left by default and on the right with '-': "%-5s" over
    // "ab" gives "ab" followed by three spaces. "%.2s" over "abc" gives "ab".
    const std::size_t pad = width > value.size() ? width - value.size() : 0;
    if (!left) out.append(pad, ' ');
    out += value;
    if (left) out.append(pad, ' ');
  }
  return out;
}

}  // namespace

std::string FormatText(std::string_view format, std::string_view a1, std::string_view a2,
                       std::string_view a3, std::string_view a4, std::string_view a5) {
  if (auto text = TryFormat(format, {a1, a2, a3, a4, a5})) return *std::move(text);
  // Any parse failure returns the format itself, including unreplaced conversions.
  return std::string(format);
}

}  // namespace ks
