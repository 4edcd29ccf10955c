// The start-up command line: any parameters, any bytes; the parse must end
// with values inside the documented ranges.
#include "shell/command_line.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Parameters are separated by zero bytes.
  std::vector<std::string> args(1);
  // Each zero byte starts a new parameter: input "a", 0, 0, "b" gives "a", "" and "b", and empty
  // input gives one empty parameter.
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back().push_back(static_cast<char>(data[i]));
  }
  ks::CommandLine cl(args);
  cl.FindIgnoreLanguageCrc();
  cl.ParseCommandLine();
  // The first parse's switches are kept so that the second ParseCommandLine on the same object can
  // be compared with them below.
  const ks::StartupSwitches first = cl.Switches;
  cl.ParseCommandLine();
  cl.ReadAutoSwitches();
  (void)cl.HelpFileVariant(ks::HelpVariant::E);
  const ks::StartupSwitches& s = cl.Switches;
  // Each failed check aborts, which the fuzzer records as a crash for this input.
  if (s.ComPorts.size() > 15 || s.LptPorts.size() > 15 || cl.ExtraLptAddresses.size() > 15)
    std::abort();
  if (s.SizeIndex < -1 || s.SizeIndex > 9) std::abort();
  if (s.ResetBefore < -1 || s.ResetBefore > 3 || s.ResetState < -1 || s.ResetState > 1)
    std::abort();
  // At least one of the three scan switches must stay on.
  if (!s.ScanTvaLpt && !s.ScanTvbLpt && !s.ScanTvbCom) std::abort();
  if (s.FileName.size() > ks::StartupSwitches::kMaxFileName) std::abort();
  if (first.ComPorts != s.ComPorts || first.FileName != s.FileName || first.DevEnd != s.DevEnd)
    std::abort();
  return 0;
}
