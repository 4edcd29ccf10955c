#include "program/program_commands.hpp"

#include "program/program_window.hpp"
#include "shell/command_table.hpp"
#include "texts/text_service.hpp"

namespace ks {

ProgramCommands::ProgramCommands(ProgramWindow& window, const TextService& texts)
    : window_(window),
      texts_(texts),
      simulator_([this] { NotAvailableBox(); }),
      shell_([this] { NotAvailableBox(); }) {
  for (int id : {kCmdNotAvailable301, kCmdNotAvailable395}) simulator_.NotAvailable(id);
  for (int id : {kCmdNotAvailable77, kCmdNotAvailable280, kCmdLogFile}) shell_.NotAvailable(id);
}

void ProgramCommands::NotAvailableBox() {
  window_.MainView().MessageBox(BoxIcon::Information, texts_.Translate("Information"),
                                texts_.Translate(kNotAvailableText), BoxButtons::Ok);
}

}  // namespace ks
