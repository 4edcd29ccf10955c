#pragma once

// What the program knows while it runs. It is built before anything that
// works on it: the main controller and the program's parts take it by
// reference, so none of them waits for another to exist to reach it.

#include <array>
#include <string>
#include <vector>

#include "buffer/buffer_state.hpp"
#include "files/file_types.hpp"
#include "settings/program_options.hpp"
#include "shell/manufacturer_info.hpp"
#include "shell/view.hpp"
#include "sim/sim_records.hpp"

namespace ks {

// How the program was started.
struct StartupInfo {
  std::string program_path;       // path of the program file
  std::vector<std::string> args;  // parameters, without the program
  std::string temp_dir;           // where the run marker goes; empty: the program directory
  bool terminated = false;        // the framework already asked to terminate
  std::string config_file;        // the configuration file; empty: the program path with ".INI"
  // Tests and scripts that start the program many times: the splash is not
  // held for its minimum time.
  bool quick_start = false;
};

enum class CloseMode { None, WithoutSave, WithSave };

// Who the program is: known from its path at once, from the manufacturer
// information and the languages once it has started.
struct ProgramIdentity {
  explicit ProgramIdentity(const StartupInfo& info);
  std::string program_dir;
  std::string program_name;  // the program file name without extension, upper-cased
  std::string config_file;   // the configuration file
  std::string title;         // the window's title (empty until the languages are loaded)
  ManufacturerInfo maker;
};

struct ProgramState {
  ProgramState(const StartupInfo& info, HaltHandler& halt, LogSink& log, MessageSink& messages,
               const TextService& texts)
      : identity(info), buffer(halt, log, messages, texts) {}
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;

  ProgramIdentity identity;
  BufferState buffer;
  ProgramOptions options;
  SimulatorState sims;
  // The file each logical simulator last loaded.
  std::array<CurrentFileInfo, 4> lsim_files{};
  // The port driver came up at start.
  bool driver_active = false;
  // The deferred start is done: the program came up.
  bool ready = false;
  // How a close asked for by command goes (None: the save-on-exit option
  // decides).
  CloseMode close_mode = CloseMode::None;
};

// A close chosen by command: the window closes, and the close sequence saves
// or not as `mode` says.
inline void RequestClose(ProgramState& state, View& view, CloseMode mode) {
  state.close_mode = mode;
  view.Close();
}

// The about text: the title, then the maker's address and contacts.
std::string AboutText(const ProgramIdentity& identity, const TextService& texts);

}  // namespace ks
