/*
 * Builds the simulator and shell command tables, each given a handler that shows the not-available
 * information box in the current language. It marks two ids in the simulator table and three in
 * the shell table as not available; DispatchCommand routes an id through both tables.
 */
#include "program/program_commands.hpp"

#include "shell/command_ids.hpp"
#include "shell/command_table.hpp"
#include "shell/view.hpp"
#include "texts/text_service.hpp"

namespace ks {

ProgramCommands::ProgramCommands(View& view, const TextService& texts)
    : view_(view),
      texts_(texts),
      simulator_([this] { NotAvailableBox(); }),
      shell_([this] { NotAvailableBox(); }) {
  for (int id : {kCmdNotAvailable301, kCmdNotAvailable395}) simulator_.NotAvailable(id);
  for (int id : {kCmdNotAvailable77, kCmdNotAvailable280, kCmdLogFile}) shell_.NotAvailable(id);
}

void ProgramCommands::NotAvailableBox() {
  view_.MessageBox(BoxIcon::Information, texts_.Translate("Information"),
                   texts_.Translate(kNotAvailableText), BoxButtons::Ok);
}

}  // namespace ks
