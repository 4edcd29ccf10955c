#pragma once

// What the "General options" dialog decides, without a window: its fields
// taken from the program options, the language and help lists it offers,
// the checks made before it may close with OK, and what OK changes.

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/sinks.hpp"
#include "settings/program_options.hpp"
#include "texts/language_catalogue.hpp"
#include "texts/text_service.hpp"

namespace ks {

// The six pages, in order.
enum GeneralOptionsPage : int {
  kPageFileOptions = 0,
  kPageHexFileOptions = 1,
  kPageLanguage = 2,
  kPageSound = 3,
  kPageOther = 4,
  kPageSaveOptions = 5,
};

// The ten file mask fields of the first page, in the order they are checked.
inline constexpr int kMaskFieldCount = 10;
struct MaskFieldInfo {
  const char* name;   // the edit's object name
  const char* label;  // its caption
};
const std::array<MaskFieldInfo, kMaskFieldCount>& MaskFields();
// The hidden project extension field, reported as the failing field like the
// masks.
inline constexpr const char* kProjectExtensionField = "edPrjExt";

// A check box bound to one on/off option. The rows of ProgramChecks() form
// the "kestrosim" group of the "Other" page; a setting of this program's own
// is added there by adding a row.
struct OptionCheck {
  const char* name;                 // the check box's object name
  const char* caption;              // English caption
  bool& (*field)(ProgramOptions&);  // the option it shows
};
std::span<const OptionCheck> ProgramChecks();

// A language offered on the "Language" page.
struct LanguageChoice {
  std::string text;        // "German   (simwl_de.msg, simws_de.msg)"
  std::string long_file;   // language file 1
  std::string short_file;  // language file 2 (empty for English)
  LanguageRecord language;
};

// A help file offered on the "Language" page.
struct HelpChoice {
  std::string text;  // "English   (kestrosim_en.html)"
  std::string code;  // its language code
  std::string path;  // what becomes the program's help file
};

// The contact of a language's author, empty items left out.
struct LanguageContact {
  std::string address, phone, fax, email, web;
  bool operator==(const LanguageContact&) const = default;
};

// What the dialog reads from the program folder.
class OptionsFolder {
 public:
  virtual ~OptionsFolder() = default;
  // The names of the files in the program folder.
  virtual std::vector<std::string> FileNames() = 0;
  // The help files offered: their names, matched against HelpPattern().
  virtual std::vector<std::string> HelpFileNames() = 0;
  virtual std::string HelpPattern() = 0;
  // The help file path that selecting the help file of `code` configures.
  virtual std::string HelpPath(const std::string& code) = 0;
  // The code of the configured help file `path` ("" when it names none).
  virtual std::string HelpCode(const std::string& path) = 0;
  // Whether a language file passes the language-file check in the form of
  // `language`.
  virtual bool LanguageFilePasses(const std::string& name, const LanguageRecord& language) = 0;
  // The contact keys of the header of a long language file.
  virtual LanguageContact HeaderContact(const std::string& long_file,
                                        const LanguageRecord& language) = 0;
};

// What the dialog reaches besides its model.
struct GeneralOptionsContext {
  OptionsFolder* folder = nullptr;
  MessageSink* messages = nullptr;  // the refusal of OK
  LanguageContact own_contact;      // shown for English
  std::function<void()> help;       // the "&Help" button
};

// The fields of the dialog.
struct GeneralOptionsFields {
  // File options
  std::array<std::string, kMaskFieldCount> masks;
  bool manual_format_select = false;
  int reload_type = 2;
  std::string project_extension;  // "*." + extension
  // Hex file options
  bool erase_before_load = false;
  int erase_value = 0xFF;  // 0..0xFF
  bool negative_offset_on = false;
  std::int32_t negative_offset = 0;  // 0..0xFFFFFF
  bool intel_hex_interactive = false;
  // Language: the files of the chosen entries
  std::string language_long, language_short;
  std::string help_file;
  // Sound
  int sound_type = 0;
  // Other
  bool flat_style = true;
  bool show_hints = true;
  int hint_delay = 450;  // 0..9999 ms
  bool startup_dir_from_history = false;
  std::vector<char> checks;  // one per row of the check table
  // Save options
  int save_on_exit = 0;
  bool operator==(const GeneralOptionsFields&) const = default;
};

// Where OK was refused.
struct OptionsRefusal {
  bool refused = false;
  int page = kPageFileOptions;
  std::string field;  // object name of the field to focus
};

// What applying changed beyond the options.
struct OptionsApplied {
  bool restart_notice = false;  // another short language file was chosen
  bool help_changed = false;
};

inline constexpr std::string_view kMaskWildcardText =
    "Mask must contain at least one of * or ? characters...";
inline constexpr std::string_view kMaskCharactersText =
    "Mask must not contain path separators or control characters...";
inline constexpr std::string_view kLanguageRestartText =
    "The language options will take effect after the program will be restarted...";
inline constexpr std::string_view kSearchingLanguagesText = "Searching for other languages...";

class GeneralOptionsModel {
 public:
  explicit GeneralOptionsModel(std::span<const OptionCheck> checks = ProgramChecks());

  std::span<const OptionCheck> Checks() const { return checks_; }

  // The fields from the current options; the lists are emptied.
  void Open(const ProgramOptions& options);
  GeneralOptionsFields fields;

  // Fills the language and help lists from the folder; the entries of the
  // current files are selected.
  void FillLists(OptionsFolder& folder);
  // Empties both lists (the dialog closed).
  void ClearLists();
  const std::vector<LanguageChoice>& Languages() const { return languages_; }
  const std::vector<HelpChoice>& HelpFiles() const { return helps_; }
  int SelectedLanguage() const;  // -1 when no entry is the chosen one
  int SelectedHelp() const;
  // Choosing entries: their files become the fields' ones.
  void SelectLanguage(int row);
  void SelectHelp(int row);
  // The author's contact for the language of `row`: `own` for English,
  // otherwise the header of its long file.
  LanguageContact Contact(int row, OptionsFolder& folder, const LanguageContact& own) const;

  // The checks before OK may close: every mask holds "*" or "?" and no path
  // separator or control character, the project extension starts with "*."
  // and has no wildcard after it. The first failure shows its error box.
  OptionsRefusal CheckBeforeClose(MessageSink& messages, const TextService& texts) const;

  // The fields into the options (after a successful check).
  OptionsApplied Apply(ProgramOptions& options) const;

 private:
  std::span<const OptionCheck> checks_;
  std::string short_before_;
  std::string help_code_;  // language code of the chosen help file
  std::vector<LanguageChoice> languages_;
  std::vector<HelpChoice> helps_;
};

}  // namespace ks
