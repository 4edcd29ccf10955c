// The configuration readers on arbitrary file contents: the key/value engine,
// the options, the simulator setup and the shared block. Every value that
// comes out must be one the rest of the program can use.
#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/common_block.hpp"
#include "settings/config_store.hpp"
#include "settings/options_file.hpp"
#include "settings/sim_config_file.hpp"
#include "sim/eprom_catalogue.hpp"
#include "support/memory_config_file_io.hpp"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ks;
  // The first byte sets the length of the file's path, which moves the end
  // of the read window.
  const std::size_t path_len = size ? 5 + data[0] % 200 : 5;
  const std::string file = "/c/" + std::string(path_len, 'p') + ".INI";
  std::string content(reinterpret_cast<const char*>(data), size);
  if (size) content.erase(0, 1);

  MemoryConfigFileIo io;
  io.Put(file, content);
  ConfigStore store(io);

  ProgramOptions o;
  LoadOptions(store, file, "/opt/ks", o);
  Check(o.SaveOptionsOnExit >= 0 && o.SaveOptionsOnExit <= 2);
  Check(o.Load.ReloadType <= 2);
  Check(o.Window.Width > 0 && o.Window.Height > 0);
  Check(o.HintDelay >= 0);
  Check(o.RecentFiles.size() <= kMaxRecentFiles && o.Projects.size() <= kMaxRecentProjects &&
        o.Directories.size() <= kMaxDirectoryHistory);
  for (const RecentFile& r : o.RecentFiles)
    Check(r.Format >= 0 && r.Format <= 8 && r.Name.size() <= 255);
  Check(!o.LanguageFileL.empty() && o.LanguageFileL.find('/') == std::string::npos);
  Check(o.ProjectExtension.find_first_of("*?") == std::string::npos);

  // A detected table of absent units matches files written for it.
  SimulatorState sim;
  if (LoadSimulatorConfig(store, file, sim)) {
    for (const logsimtype& l : sim.LSim) {
      Check(ValidEpromCode(l.EpromType));
      Check(l.PinCount == EpromPins(l.EpromType) && l.Is27100 == EpromIs27100(l.EpromType));
      Check(IsResetDelay(l.ResetDelay));
      Check(l.BufStart >= 0 && l.DevStart >= 0 && l.DevEnd >= 0 && l.BufSize >= 0);
      int filled = 0;
      for (std::uint8_t s : l.Slots) {
        Check(s <= 4);
        filled += s != 0;
      }
      if (l.Complete) Check(filled == UnitsPerWidth(l.Width));
    }
  }
  SpecialPortOption special;
  ReadSpecialPort(store, special);
  Check(special.Address >= 0 && special.Address <= 0xFFFF);

  const int failures = ReadCommonBlock(io, file, o);
  Check(failures == 0 || failures == 1);
  Check(o.Common.HelpType >= 0 && o.Common.HelpType <= 4);
  for (const std::string& m : o.Masks.Save) Check(m.size() <= kMaskMax);

  // Reading never changes the file.
  Check(io.files[file] == content);
  return 0;
}
