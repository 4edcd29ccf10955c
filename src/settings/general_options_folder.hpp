#pragma once

#include <string>
#include <vector>

#include "settings/general_options_model.hpp"
#include "texts/language_file.hpp"

namespace ks {

// The options dialog's view of the program folder on disk: the language
// files beside the program, checked as at start-up, and the help sets in its
// "help" folder. A help set "help/kestrosim_xx.html" is configured as the
// help file "vero_xx.hlp" of the program folder, the name from which the
// program chooses its help set.
class ProgramOptionsFolder final : public OptionsFolder {
 public:
  explicit ProgramOptionsFolder(LanguageCheckContext context);

  std::vector<std::string> FileNames() override;
  std::vector<std::string> HelpFileNames() override;
  std::string HelpPattern() override;
  std::string HelpPath(const std::string& code) override;
  std::string HelpCode(const std::string& path) override;
  bool LanguageFilePasses(const std::string& name, const LanguageRecord& language) override;
  LanguageContact HeaderContact(const std::string& long_file,
                                const LanguageRecord& language) override;

 private:
  LanguageCheckContext context_;
};

}  // namespace ks
