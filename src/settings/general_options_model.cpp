/*
 * Moves values between the program options and the dialog fields. Open copies the options into
 * `fields`, clamping them to the dialog's limits, remembers the short language file and empties
 * the lists. FillLists then builds the help and language lists from an OptionsFolder, and the
 * Select methods copy a chosen entry's files into the fields. CheckBeforeClose validates the masks
 * and the project extension, and Apply writes the fields back and reports whether the short
 * language file or the help file changed. Because Open empties the lists, FillLists must follow it
 * before any row index means anything.
 */
#include "settings/general_options_model.hpp"

#include <algorithm>

#include "common/strings.hpp"
#include "texts/languages.hpp"

namespace ks {
namespace {

constexpr const char* kEntryGap = "   ";

bool HasWildcard(std::string_view mask) {
  return mask.find_first_of("*?") != std::string_view::npos;
}

// A mask names files of one folder: a separator would reach into another
// one, and a control character is no part of a file name worth offering.
bool HasBadCharacter(std::string_view mask) {
  return mask.find_first_of("/\\") != std::string_view::npos || HasControlCharacter(mask);
}

std::string WithCode(std::string_view pattern, std::string_view code) {
  std::string out(pattern);
  out.replace(out.find("??"), 2, code);
  return out;
}

}  // namespace

// Index i here matches fields.masks[i]: entries 0..6 are the seven save masks and 7..9 the Sec,
// Jed and Pof masks, in the order Open and Apply copy them. CheckBeforeClose uses the index to
// name the failing edit.
const std::array<MaskFieldInfo, kMaskFieldCount>& MaskFields() {
  static const std::array<MaskFieldInfo, kMaskFieldCount> fields = {
      MaskFieldInfo{"edBinary", "Binary:"},
      MaskFieldInfo{"edIntelHex", "IntelHex:"},
      MaskFieldInfo{"edTektroniks", "Tektronix:"},
      MaskFieldInfo{"edMotorola", "Motorola:"},
      MaskFieldInfo{"edExormax", "Exormax:"},
      MaskFieldInfo{"edMosTechnology", "Mos technology:"},
      MaskFieldInfo{"edASCIISpace", "ASCII Space:"},
      MaskFieldInfo{"edETable", "E. Table:"},
      MaskFieldInfo{"edJedec", "Jedec:"},
      MaskFieldInfo{"edPOF", "POF:"},
  };
  return fields;
}

// The settings of this program's own, shown in the "kestrosim" group of the
// "Other" page (hidden while there are none), one row each. The model opens
// and applies every row; the dialog draws a check box.
constexpr OptionCheck kProgramChecks[] = {
    OptionCheck{"checkWatchMode",
                "Watch mode: reload, download and reset when the current file changes",
                [](ProgramOptions& o) -> bool& { return o.Load.WatchMode; }},
    OptionCheck{"checkIncrementalDownload",
                "Incremental download: send only the blocks that changed",
                [](ProgramOptions& o) -> bool& { return o.IncrementalDownload; }},
};

// Returns a view of the static table, so it stays valid for the whole run; the model's constructor
// uses it by default.
std::span<const OptionCheck> ProgramChecks() {
  return kProgramChecks;
}

// Only the span is kept, so the table it views must outlive the model.
GeneralOptionsModel::GeneralOptionsModel(std::span<const OptionCheck> checks) : checks_(checks) {}

void GeneralOptionsModel::Open(const ProgramOptions& o) {
  GeneralOptionsFields f;
  // Only the save side of the Sec, Jed and Pof pairs is shown; Apply writes each field back to
  // both the load and the save mask.
  for (int i = 0; i < 7; ++i) f.masks[static_cast<std::size_t>(i)] = o.Masks.Save[std::size_t(i)];
  f.masks[7] = o.Masks.SecSave;
  f.masks[8] = o.Masks.JedSave;
  f.masks[9] = o.Masks.PofSave;
  f.manual_format_select = o.Load.ManualFormatSelect;
  // Stored values outside the dialog's limits are clamped, so the controls never start on a choice
  // they cannot show.
  f.reload_type = option_limits::kReloadType.Clamp(o.Load.ReloadType);
  // The extension is shown as a mask: "prj" appears as "*.prj". Apply strips the first two
  // characters again.
  f.project_extension = "*." + o.ProjectExtension;
  f.erase_before_load = o.Load.EraseBeforeLoad;
  f.erase_value = o.Load.EraseValue;
  f.negative_offset_on = o.Load.NegativeOffsetOn;
  // A stored offset outside 0..0xFFFFFF is pulled to the nearest end: -5 shows as 0.
  f.negative_offset = std::clamp<std::int32_t>(o.Load.NegativeOffset, 0, 0xFFFFFF);
  f.intel_hex_interactive = o.Load.IntelHexInteractive;
  f.language_long = o.LanguageFileL;
  f.language_short = o.LanguageFileS;
  f.help_file = o.HelpFile;
  f.sound_type = option_limits::kSound.Clamp(o.SoundType);
  f.flat_style = o.FlatToolButtons;
  f.show_hints = o.ToolButtonsHint;
  f.hint_delay = std::clamp<int>(o.HintDelay, 0, 9999);
  f.startup_dir_from_history = o.StartupDirFromHistory;
  // The copy exists because OptionCheck::field takes a non-const reference while `o` is const; the
  // copy is only read.
  ProgramOptions shown = o;  // the rows reach their option through a reference
  for (const OptionCheck& c : checks_) f.checks.push_back(c.field(shown) ? 1 : 0);
  const OptionLimits& save = option_limits::kSaveOnExit;
  // An out-of-range save-on-exit value is reset to 0 rather than clamped: the stored value is kept
  // only when clamping leaves it unchanged.
  f.save_on_exit = save.Clamp(o.SaveOptionsOnExit) == o.SaveOptionsOnExit ? o.SaveOptionsOnExit : 0;
  fields = std::move(f);
  // Kept so that Apply can tell whether a different short language file was chosen.
  short_before_ = o.LanguageFileS;
  // Lists from an earlier opening are dropped; only FillLists rebuilds them.
  ClearLists();
}

void GeneralOptionsModel::FillLists(OptionsFolder& folder) {
  ClearLists();
  // Help files: every known language's file, by language name.
  const std::string help_pattern = folder.HelpPattern();
  // A name that does not fit the help pattern gives an empty code, and an unknown code gives a
  // record with an empty name; both are skipped.
  for (const std::string& name : folder.HelpFileNames()) {
    const std::string code = CodeOfName(name, help_pattern);
    if (code.empty()) continue;
    const LanguageRecord lang = FindLanguage(code);
    if (lang.name.empty()) continue;
    helps_.push_back({lang.name + kEntryGap + "(" + name + ")", lang.code, folder.HelpPath(code)});
  }
  // The stable sort keeps folder order among entries with the same language name.
  std::stable_sort(helps_.begin(), helps_.end(), [](const HelpChoice& a, const HelpChoice& b) {
    return FindLanguage(a.code).name < FindLanguage(b.code).name;
  });
  // The configured help file is reduced to its language code, so SelectedHelp matches by language
  // rather than by path.
  help_code_ = folder.HelpCode(fields.help_file);

  // Languages: English first, then every language whose two files pass the
  // check, by language name.
  LanguageChoice english;
  // English is always row 0, even when the folder holds no language files, and the sort below
  // leaves it out.
  english.text = std::string("English") + kEntryGap + "(default)";
  english.long_file = kDefaultLanguageFile;
  english.language = EnglishLanguage();
  languages_.push_back(english);
  for (const std::string& name : folder.FileNames()) {
    const std::string code = CodeOfName(name, kLongTextPattern);
    // An "en" file in any letter case would duplicate the built-in English entry.
    if (code.empty() || EqualNoCase(code, "en")) continue;
    const LanguageRecord lang = FindLanguage(code);
    if (lang.name.empty()) continue;
    // The short file name is built from the long file's code, not looked up. A language is offered
    // only when both of its files pass the check.
    const std::string short_file = WithCode(kShortTextPattern, code);
    if (!folder.LanguageFilePasses(name, lang) || !folder.LanguageFilePasses(short_file, lang))
      continue;
    languages_.push_back(
        {lang.name + kEntryGap + "(" + name + ", " + short_file + ")", name, short_file, lang});
  }
  // Sorting from the second entry keeps English at row 0.
  std::stable_sort(languages_.begin() + 1, languages_.end(),
                   [](const LanguageChoice& a, const LanguageChoice& b) {
                     return a.language.name < b.language.name;
                   });
}

void GeneralOptionsModel::ClearLists() {
  languages_.clear();
  helps_.clear();
}

// The match on the long file name is exact and case-sensitive; a configured file not in the list
// gives -1.
int GeneralOptionsModel::SelectedLanguage() const {
  for (std::size_t i = 0; i < languages_.size(); ++i)
    if (languages_[i].long_file == fields.language_long) return static_cast<int>(i);
  return -1;
}

int GeneralOptionsModel::SelectedHelp() const {
  // The configured help file is found by its language code.
  for (std::size_t i = 0; i < helps_.size(); ++i)
    if (!help_code_.empty() && EqualNoCase(helps_[i].code, help_code_)) return static_cast<int>(i);
  return -1;
}

void GeneralOptionsModel::SelectLanguage(int row) {
  // An out-of-range row, including -1 for no selection, leaves the fields unchanged.
  if (row < 0 || row >= static_cast<int>(languages_.size())) return;
  const LanguageChoice& l = languages_[static_cast<std::size_t>(row)];
  fields.language_long = l.long_file;
  fields.language_short = l.short_file;
}

void GeneralOptionsModel::SelectHelp(int row) {
  if (row < 0 || row >= static_cast<int>(helps_.size())) return;
  fields.help_file = helps_[static_cast<std::size_t>(row)].path;
  // The code follows the choice, so SelectedHelp reports the new row.
  help_code_ = helps_[static_cast<std::size_t>(row)].code;
}

LanguageContact GeneralOptionsModel::Contact(int row, OptionsFolder& folder,
                                             const LanguageContact& own) const {
  // An out-of-range row gives an empty contact.
  if (row < 0 || row >= static_cast<int>(languages_.size())) return {};
  const LanguageChoice& l = languages_[static_cast<std::size_t>(row)];
  // English has no language file header to read, so the caller's own contact is shown.
  if (l.language.IsEnglish()) return own;
  return folder.HeaderContact(l.long_file, l.language);
}

OptionsRefusal GeneralOptionsModel::CheckBeforeClose(MessageSink& messages,
                                                     const TextService& texts) const {
  // Every refusal shows a translated error box and points at the file options page, where all the
  // checked fields are.
  auto refuse = [&](const char* field, std::string_view text) {
    messages.ErrorBox(texts.Translate("Error"), texts.Translate(text), false);
    return OptionsRefusal{true, kPageFileOptions, field};
  };
  for (std::size_t i = 0; i < fields.masks.size(); ++i) {
    const std::string& mask = fields.masks[i];
    if (!HasWildcard(mask)) return refuse(MaskFields()[i].name, kMaskWildcardText);
    if (HasBadCharacter(mask)) return refuse(MaskFields()[i].name, kMaskCharactersText);
  }
  const std::string& ext = fields.project_extension;
  // The extension must start with "*." and hold no wildcard after it. "*.prj" passes, while "prj"
  // and "*.p?j" are refused with the wildcard text.
  if (ext.rfind("*.", 0) != 0 || HasWildcard(std::string_view(ext).substr(2)))
    return refuse(kProjectExtensionField, kMaskWildcardText);
  if (HasBadCharacter(ext)) return refuse(kProjectExtensionField, kMaskCharactersText);
  // A default refusal has refused false, which lets OK close.
  return {};
}

OptionsApplied GeneralOptionsModel::Apply(ProgramOptions& o) const {
  OptionsApplied applied;
  // Each mask is cut to kMaskMax characters.
  auto mask = [this](int i) {
    return fields.masks[static_cast<std::size_t>(i)].substr(0, kMaskMax);
  };
  for (int i = 0; i < 7; ++i) o.Masks.Save[static_cast<std::size_t>(i)] = mask(i);
  // One field sets both the load and the save mask of these formats.
  o.Masks.SecLoad = o.Masks.SecSave = mask(7);
  o.Masks.JedLoad = o.Masks.JedSave = mask(8);
  o.Masks.PofLoad = o.Masks.PofSave = mask(9);
  // Relies on the "*." prefix that CheckBeforeClose enforces; substr(2) throws on a string shorter
  // than two characters.
  o.ProjectExtension = fields.project_extension.substr(2);

  o.Load.ManualFormatSelect = fields.manual_format_select;
  o.Load.ReloadType =
      static_cast<std::uint8_t>(option_limits::kReloadType.Clamp(fields.reload_type));
  o.Load.EraseBeforeLoad = fields.erase_before_load;
  // While erasing is off, the stored erase value is left as it was, so it returns when the mode is
  // switched back on.
  if (fields.erase_before_load)
    o.Load.EraseValue =
        static_cast<std::uint8_t>(option_limits::kEraseValue.Clamp(fields.erase_value));
  o.Load.NegativeOffsetOn = fields.negative_offset_on;
  // The offset is likewise kept while the mode is off.
  if (fields.negative_offset_on)
    o.Load.NegativeOffset = std::clamp<std::int32_t>(fields.negative_offset, 0, 0xFFFFFF);
  o.Load.IntelHexInteractive = fields.intel_hex_interactive;

  // An empty long file falls back to the default file. The default (English) entry has no short
  // file, so the short file is cleared for it.
  o.LanguageFileL = fields.language_long.empty() ? kDefaultLanguageFile : fields.language_long;
  o.LanguageFileS = o.LanguageFileL == kDefaultLanguageFile ? std::string() : fields.language_short;
  // The short file is compared, ignoring case, with the one Open saw. Switching from English
  // (empty) to another language sets the notice.
  applied.restart_notice = !EqualNoCase(o.LanguageFileS, short_before_);
  // An empty help field leaves the help file untouched and reports no change.
  applied.help_changed = !fields.help_file.empty() && fields.help_file != o.HelpFile;
  if (!fields.help_file.empty()) o.HelpFile = fields.help_file;

  o.SoundType = option_limits::kSound.Clamp(fields.sound_type);
  o.FlatToolButtons = fields.flat_style;
  o.ToolButtonsHint = fields.show_hints;
  o.HintDelay = std::clamp(fields.hint_delay, 0, 9999);
  o.StartupDirFromHistory = fields.startup_dir_from_history;
  // Only rows present in both the table and the fields are written; rows beyond a shorter checks
  // vector keep their options.
  for (std::size_t i = 0; i < checks_.size() && i < fields.checks.size(); ++i)
    checks_[i].field(o) = fields.checks[i] != 0;
  o.SaveOptionsOnExit = option_limits::kSaveOnExit.Clamp(fields.save_on_exit);
  // Always cleared here; loading clears the flag as well.
  o.SaveBufferContent = false;
  return applied;
}

}  // namespace ks
