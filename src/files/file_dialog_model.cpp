/*
 * Works out what the Load and Save file dialogs show and accept, without any widgets. The history
 * combo is built by BuildHistoryList, and PickHistoryEntry acts on its items, with item 0 as the
 * current folder. A filter type change goes from FilterMask through UsableMask to ReplaceExtension
 * inside NameForType. BottomPanel sets the bottom panel per mode. At confirmation, CheckFileName
 * and CheckRange run, and RangeValue reads range text only after CheckRange has accepted it.
 * Nothing is shared between calls: callers pass the existence test and the TextService each time.
 */
#include "files/file_dialog_model.hpp"

#include <algorithm>
#include <tuple>

#include "common/strings.hpp"
#include "files/format_table.hpp"
#include "settings/program_options.hpp"

namespace ks {
namespace {

// Six hex digits reach at most FFFFFF, the same ceiling RangeValue stops at.
constexpr std::size_t kMaxRangeDigits = 6;

// Position of the extension's "." in the last path component, npos when
// there is none (a leading "." names a hidden file, not an extension).
std::size_t ExtensionDot(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t base = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  // A dot at or before the start of the last component is refused. For "dir.x/file", base is 6 and
  // dot is 3, so the result is npos. For ".profile", dot 0 equals base 0, so it is npos as well.
  if (dot == std::string_view::npos || dot <= base) return std::string_view::npos;
  return dot;
}

std::string_view ExtensionOf(std::string_view name) {
  const std::size_t dot = ExtensionDot(name);
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsHexNumber(std::string_view text) {
  return text.size() <= kMaxRangeDigits && std::all_of(text.begin(), text.end(), IsHexDigit);
}

}  // namespace

std::string WithTrailingSeparator(std::string_view dir) {
  std::string d(dir);
  if (d.empty() || d.back() != '/') d += '/';
  return d;
}

std::vector<std::string> BuildHistoryList(const std::string& current_folder,
                                          const std::vector<std::string>& history,
                                          const std::function<bool(const std::string&)>& exists) {
  std::vector<std::string> items;
  // Item 0 is always pushed, even when empty, so history entries start at index 1 and index 0
  // always stays the selected folder.
  items.push_back(!current_folder.empty() && exists(current_folder)
                      ? WithTrailingSeparator(current_folder)
                      : std::string());
  for (const std::string& h : history) {
    if (TrimBlanks(h).empty()) continue;
    std::string item = WithTrailingSeparator(h);
    // The comparison comes after normalising with WithTrailingSeparator, so "a" and "a/" collapse
    // into one item. An entry equal to item 0 is dropped.
    if (item != items.front() && std::find(items.begin(), items.end(), item) == items.end())
      items.push_back(std::move(item));
  }
  return items;
}

HistoryPick PickHistoryEntry(const std::vector<std::string>& items, int index,
                             const std::function<bool(const std::string&)>& exists,
                             const TextService& texts) {
  HistoryPick pick;
  // Index 0 is the folder already shown, so it and any out-of-range index return an empty pick,
  // which does nothing.
  if (index < 1 || index >= static_cast<int>(items.size())) return pick;
  const std::string& dir = items[static_cast<std::size_t>(index)];
  if (exists(dir))
    pick.navigate_to = dir;
  else
    pick.message = FormatText(texts.Translate("The folder\\n%s\\nno longer exists."), dir);
  return pick;
}

std::string PreviewWarning(const std::string& file, bool exists, const TextService& texts) {
  if (exists) return {};
  return file + "\r\n" +
         texts.Translate("File not found.\\nPlease verify the correct file name was given.");
}

std::string FilterMask(std::string_view filter, int index) {
  if (index < 1) return {};
  // Fields are counted from 1: entry n's mask is field 2n.
  const int wanted = 2 * index;
  int field = 1;
  std::size_t begin = 0;
  // For example, with "Intel|*.HEX|Bin|*.*|" and index 2, wanted is 4. The loop passes three bars
  // and begins at "*.*", and the next bar ends it. A filter with fewer fields returns empty.
  while (field < wanted) {
    const std::size_t bar = filter.find('|', begin);
    if (bar == std::string_view::npos) return {};
    begin = bar + 1;
    ++field;
  }
  const std::size_t bar = filter.find('|', begin);
  // When no bar follows, npos is passed as the length, so the mask runs to the end of the text.
  return std::string(filter.substr(begin, bar == std::string_view::npos ? bar : bar - begin));
}

bool UsableMask(std::string_view mask) {
  return !mask.empty() && mask.size() <= kMaskMax && !HasControlCharacter(mask) &&
         mask.find('/') == std::string_view::npos && mask.find('|') == std::string_view::npos;
}

std::string ReplaceExtension(std::string_view name, std::string_view extension) {
  const std::size_t slash = name.rfind('/');
  const std::size_t base = slash == std::string_view::npos ? 0 : slash + 1;
  // An empty name or one ending in "/" has no last component to change, so it is returned
  // unchanged.
  if (name.size() <= base) return std::string(name);
  const std::size_t dot = ExtensionDot(name);
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::string_view current =
      dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
  // EqualNoCase makes "prog.hex" under ".HEX" keep the user's spelling.
  if (EqualNoCase(current, extension)) return std::string(name);
  return std::string(stem) + std::string(extension);
}

std::string NameForType(std::string_view field_text, std::string_view filter, int index,
                        std::string_view last_selected) {
  const std::string mask(TrimBlanks(FilterMask(filter, index)));
  if (!UsableMask(mask)) return std::string(field_text);
  std::string_view rest = mask;
  if (!rest.empty() && rest.front() == '*') rest.remove_prefix(1);
  // "*.*" and "*" stand for any name: the extension comes from the file.
  if (rest.empty() || rest.find('*') != std::string_view::npos) rest = ExtensionOf(last_selected);
  return ReplaceExtension(field_text, rest);
}

ExtPanelState BottomPanel(FileDialogMode mode, bool automatic, int format,
                          const TextService& texts) {
  ExtPanelState s;
  switch (mode) {
    case kDialogLoad:
      s.caption = texts.Translate("Selected file format");
      s.fields = true;
      s.format_list = true;
      s.format_group = !automatic;
      // The range applies to files that carry no addresses of their own.
      if (const auto list = LoadListFormats();
          format >= 0 && format < static_cast<int>(list.size()))
        s.range = !automatic &&
                  !FindFileFormat(list[static_cast<std::size_t>(format)])->CarriesAddresses();
      break;
    case kDialogSave:
      s.caption = texts.Translate("Advanced save options");
      s.fields = true;
      s.range = true;
      break;
    // The plain open dialog and kDialogNone keep every flag false and the caption empty.
    default: break;
  }
  return s;
}

int RecallFormatChoice(int remembered, int count) {
  return remembered >= 0 && remembered < count ? remembered : 0;
}

CloseCheck CheckFileName(std::string_view name, std::string_view caption,
                         const TextService& texts) {
  CloseCheck c;
  // Without control characters the default CloseCheck is returned: ok, with no message and no
  // focus.
  if (!HasControlCharacter(name)) return c;
  c.ok = false;
  c.caption = std::string(caption);
  c.message = texts.Translate("The file name must not contain control characters.");
  c.focus = CloseFocus::FileName;
  return c;
}

CloseCheck CheckRange(std::string_view start_text, std::string_view end_text, bool ordered,
                      std::string_view caption, const TextService& texts) {
  CloseCheck c;
  c.caption = std::string(caption);
  const std::string_view start = TrimBlanks(start_text), end = TrimBlanks(end_text);
  // Start is checked before End, so only the first bad field is reported and focused.
  for (const auto& [text, label, focus] : {std::tuple{start, "Buffer Start:", CloseFocus::Start},
                                           std::tuple{end, "Buffer End:", CloseFocus::End}}) {
    // An empty field passes, because all_of on an empty range is true, and RangeValue then reads
    // it as 0.
    if (IsHexNumber(text)) continue;
    c.ok = false;
    c.message = FormatText(texts.Translate("%s \"%s\" is not a hexadecimal number of up to 6 "
                                           "digits."),
                           texts.Translate(label), std::string(text));
    c.focus = focus;
    return c;
  }
  // Both fields are already known to be at most 6 digits, so 0xFFFFFF as max compares their exact
  // values.
  if (ordered && RangeValue(start, 0xFFFFFF) > RangeValue(end, 0xFFFFFF)) {
    c.ok = false;
    c.caption = texts.Translate("Save project\\#for description");
    c.message =
        texts.Translate("Buffer start address value must be lower or equal to buffer end value.");
    c.focus = CloseFocus::Start;
  }
  return c;
}

std::int32_t RangeValue(std::string_view text, std::int32_t max) {
  std::int64_t v = 0;
  for (char c : TrimBlanks(text)) {
    if (!IsHexDigit(c)) break;
    // UpperChar maps 'a'..'f' onto 'A'..'F', so one formula serves both letter cases.
    v = v * 16 + (c <= '9' ? c - '0' : (UpperChar(c) - 'A' + 10));
    // Stopping once above 24 bits keeps v small for any input length. For "FFFFFFF", v reaches
    // 0xFFFFFFF after seven digits, the loop breaks, and min clips the result to max.
    if (v > 0xFFFFFF) break;
  }
  return static_cast<std::int32_t>(std::min<std::int64_t>(v, max));
}

}  // namespace ks
