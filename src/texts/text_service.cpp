#include "texts/text_service.hpp"

#include <array>
#include <optional>

namespace ks {

std::string TextService::Translate(std::string_view english) const {
  return ApplyTextRules(english);
}

std::string ApplyTextRules(std::string_view text) {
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
    if (auto idx = ReadNumber(f, i); idx && i < f.size() && f[i] == ':') {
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
  return std::string(format);
}

}  // namespace ks
