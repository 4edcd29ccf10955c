#include "program/options_part.hpp"

#include "common/version.hpp"
#include "program/menus_part.hpp"
#include "program/program_window.hpp"
#include "settings/general_options_folder.hpp"
#include "shell/command_ids.hpp"
#include "shell/command_table.hpp"

namespace ks {

OptionsPart::OptionsPart(const ProgramParts& p, ProgramState& state, MenusPart& menus,
                         CommandHandlers& shell)
    : p_(p), state_(state), menus_(menus) {
  shell.On(kCmdGeneralOptions, [this] { GeneralOptions(); });
}

void OptionsPart::GeneralOptions() {
  ProgramOptions& options = state_.options;
  model_.Open(options);
  if (!p_.unattended) {
    const ProgramIdentity& id = state_.identity;
    ProgramOptionsFolder folder(
        LanguageCheckContext{id.program_dir, false, VersionNumberOf(ProgramVersion)});
    const ManufacturerInfo& m = id.maker;  // its address has its line breaks already
    GeneralOptionsContext context;
    context.folder = &folder;
    context.messages = &p_.messages;
    context.own_contact = {m.address, m.phone, m.fax, m.email, m.www};
    context.help = [this] { menus_.ShowHelp(kCmdGeneralOptions); };
    if (!p_.window.RunGeneralOptions(model_, context)) return;
  }
  const OptionsApplied applied = model_.Apply(options);
  if (applied.help_changed) menus_.SelectHelpFile();
  menus_.ApplyToolButtonLook();
  if (applied.restart_notice)
    p_.window.MainView().MessageBox(BoxIcon::Information, p_.texts.Translate("Information"),
                                    p_.texts.Translate(kLanguageRestartText), BoxButtons::Ok);
}

}  // namespace ks
