/*
 * Runs the general-options command: the model is opened over the program options, shown in the
 * dialog unless the run is unattended, and applied back on OK, or at once when nobody answers.
 * What the apply reports decides the follow-up: the help file is chosen again when the help
 * setting changed, and a language change brings an information box about restarting.
 */
#include "program/options_part.hpp"

#include "common/version.hpp"
#include "program/menus_part.hpp"
#include "settings/general_options_folder.hpp"
#include "shell/command_ids.hpp"
#include "shell/command_table.hpp"

namespace ks {

OptionsPart::OptionsPart(const ProgramServices& services, ProgramState& state, MenusPart& menus,
                         OptionsWindows& windows, View& view, CommandHandlers& shell)
    : s_(services), state_(state), menus_(menus), windows_(windows), view_(view) {
  shell.On(kCmdGeneralOptions, [this] { GeneralOptions(); });
}

void OptionsPart::GeneralOptions() {
  ProgramOptions& options = state_.options;
  model_.Open(options);
  if (!s_.unattended) {
    const ProgramIdentity& id = state_.identity;
    ProgramOptionsFolder folder(
        LanguageCheckContext{id.program_dir, false, VersionNumberOf(ProgramVersion)});
    const ManufacturerInfo& m = id.maker;  // its address has its line breaks already
    GeneralOptionsContext context;
    context.folder = &folder;
    context.messages = &s_.messages;
    context.own_contact = {m.address, m.phone, m.fax, m.email, m.www};
    context.help = [this] { menus_.ShowHelp(kCmdGeneralOptions); };
    // Cancel returns here, so nothing is applied and neither the help file nor the tool buttons
    // are touched.
    if (!windows_.RunGeneralOptions(model_, context)) return;
  }
  const OptionsApplied applied = model_.Apply(options);
  if (applied.help_changed) menus_.SelectHelpFile();
  menus_.ApplyToolButtonLook();
  if (applied.restart_notice)
    view_.MessageBox(BoxIcon::Information, s_.texts.Translate("Information"),
                     s_.texts.Translate(kLanguageRestartText), BoxButtons::Ok);
}

}  // namespace ks
