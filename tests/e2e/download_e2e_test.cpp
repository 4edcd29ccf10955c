// The whole program: kestrosim started offscreen with start-up switches,
// loading a file and downloading it into a virtual unit — a TORVAN-B(L) on a
// pseudo-terminal (torvan-emu) or units on the virtual parallel bus.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix_config_file_io.hpp"
#include "settings/config_store.hpp"
#include "settings/sim_config_file.hpp"
#include "support/elf_toolchain.hpp"
#include "support/emulator_process.hpp"
#include "support/file_contents.hpp"
#include "support/program_home.hpp"
#include "support/ser2net_process.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using ks::test::Count;
using ks::test::ReadFile;
using ks::test::ReadText;
using Bytes = std::vector<std::uint8_t>;

// A program folder of its own: the data files, and the configuration the run
// may write, stay out of the build tree.
class ProgramHome {
 public:
  ProgramHome() {
    ks::test::FurnishProgramHome(KS_BIN_DIR, dir_);
    // The sample image: a recognisable first block in Intel HEX.
    for (int i = 0; i < 2048; ++i) image_.push_back(static_cast<std::uint8_t>(i * 13 + (i >> 7)));
    ks::test::WriteIntelHex(dir_ / "image.hex", image_);
  }
  ~ProgramHome() {
    // The objects of this home's own registry.
    ks::test::RemoveSharedObjects(registry_);
  }

  // Runs kestrosim with `args` and extra environment; returns its exit code
  // and keeps its log (standard error).
  int Run(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    return Wait(Start(args, env));
  }

  // Starts kestrosim and returns at once with its process id.
  pid_t Start(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    const fs::path log = dir_ / "log.txt";
    fs::remove(log);
    const pid_t pid = fork();
    if (pid == 0) {
      ks::test::UseProgramEnvironment(dir_, registry_);
      unsetenv("KESTROSIM_VIRTUAL_HW");
      for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
      ks::test::RedirectOutput(log);
      ks::test::ExecProgram(std::string(KS_BIN_DIR) + "/kestrosim", args, 120);
    }
    return pid;
  }

  // Waits for the program to end: its exit code, or 128 + the signal that
  // ended it; keeps its log.
  int Wait(pid_t pid) {
    const int code = ks::test::WaitExit(pid);
    log_ = ReadText(dir_ / "log.txt");
    return code;
  }

  // Polls until the running program's log holds `text` (false when the
  // program ended first or after a minute).
  bool WaitForLog(pid_t pid, const std::string& text) {
    return ks::test::PollWhileRunning(pid, [&] {
             return ReadText(dir_ / "log.txt").find(text) != std::string::npos;
           }) == ks::test::Polled::Done;
  }

  const fs::path& Dir() const { return dir_; }
  const Bytes& Image() const { return image_; }
  const std::string& Log() const { return log_; }
  std::string FileSwitch() const { return "/FILE" + (dir_ / "image.hex").string(); }

  // What a unit of `size` bytes should hold after a download of the whole
  // 27040 window: the image, then blank.
  Bytes Expected(std::size_t size) const { return ks::test::PaddedImage(image_, size); }

 private:
  // A registry of its own: tests running side by side each see their own
  // virtual ports as free.
  std::string registry_ = "e2e" + std::to_string(getpid()) + "-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
  ks::test::TempFolder home_{"ks-e2e"};
  fs::path dir_ = home_.path();
  Bytes image_;
  std::string log_;
};

// torvan-emu dumping its memory to `dump` when it ends.
class SerialUnit : public ks::test::EmulatorProcess {
 public:
  explicit SerialUnit(const fs::path& dump, const std::vector<std::string>& extra = {})
      : EmulatorProcess(std::string(KS_BIN_DIR) + "/torvan-emu", Args(dump, extra)) {}

 private:
  static std::vector<std::string> Args(const fs::path& dump,
                                       const std::vector<std::string>& extra) {
    std::vector<std::string> a = {"--dump", dump.string()};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
};

// A unit on either serial line: found by the baud probe, downloaded on its
// line. A pseudo-terminal carries no parity: the scan asks for it first, the
// download of a 115200 8E1 unit again; it is said once.
TEST(EndToEnd, SerialUnitReceivesTheDeviceWindowOnEitherLine) {
  for (const char* line : {"57600N", "115200E"}) {
    SCOPED_TRACE(line);
    ProgramHome home;
    SerialUnit unit(home.Dir() / "unit.bin", {"--line", line});
    ASSERT_FALSE(unit.Path().empty());
    const int rc = home.Run({"/TVBCOM", home.FileSwitch(), "/DOWNLOAD"},
                            {"KESTROSIM_SERIAL_PORTS=COM1=" + unit.Path()});
    const std::string summary = unit.Stop();
    EXPECT_EQ(rc, 0) << home.Log();
    EXPECT_NE(home.Log().find("Download complete "), std::string::npos) << home.Log();
    EXPECT_EQ(Count(home.Log(), "carries no parity"), 1u) << home.Log();
    // 27040 (size code 0x80), 32 pins, both levels low.
    EXPECT_NE(summary.find("eprom-type=0x80"), std::string::npos) << summary;
    EXPECT_NE(summary.find("configuration=0xD8"), std::string::npos) << summary;
    EXPECT_NE(summary.find("resets=on,off line=" + std::string(line)), std::string::npos)
        << summary;
    EXPECT_NE(summary.find("packets-refused=0 repeats=0"), std::string::npos) << summary;
    EXPECT_EQ(ReadFile(home.Dir() / "unit.bin"), home.Expected(524288));
  }
}

// An executable straight from the linker: the unit holds what objcopy makes
// of it, at its load addresses (.data after the code, not where it runs),
// and nothing of the ELF file's own headers.
TEST(EndToEnd, AnElfExecutableReachesTheUnitAsObjcopyPlacesIt) {
  ks::test::TempFolder tools{"ks-e2e-elf"};
  std::string skip, failure;
  const std::string elf = ks::test::BuildFirmware(tools, false, true, skip, failure);
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_FALSE(elf.empty()) << failure;
  if (!ks::test::HaveTool(tools, "objcopy")) GTEST_SKIP() << "objcopy is not installed";
  const Bytes image = ks::test::ObjcopyImage(tools, elf, "", 0xFF, failure);
  ASSERT_FALSE(image.empty()) << failure;

  ProgramHome home;
  SerialUnit unit(home.Dir() / "unit.bin");
  ASSERT_FALSE(unit.Path().empty());
  const int rc = home.Run({"/TVBCOM", "/FILE" + elf, "/DOWNLOAD"},
                          {"KESTROSIM_SERIAL_PORTS=COM1=" + unit.Path()});
  unit.Stop();
  EXPECT_EQ(rc, 0) << home.Log();
  EXPECT_NE(home.Log().find("File format: ELF"), std::string::npos) << home.Log();
  Bytes expected(524288, 0xFF);
  std::copy(image.begin(), image.end(), expected.begin() + ks::test::kFirmwareText);
  EXPECT_TRUE(ReadFile(home.Dir() / "unit.bin") == expected);
}

// A block the unit refuses is sent again, and only the repetition lands.
TEST(EndToEnd, RefusedSerialBlockIsSentAgain) {
  ProgramHome home;
  // Packets: the baud probe, identify, reset on, EPROM type, configuration,
  // segment, then the first data block (7).
  SerialUnit unit(home.Dir() / "unit.bin", {"--line", "57600N", "--fault", "refuse:7"});
  const int rc = home.Run({"/TVBCOM", home.FileSwitch(), "/DOWNLOAD"},
                          {"KESTROSIM_SERIAL_PORTS=COM1=" + unit.Path()});
  const std::string summary = unit.Stop();
  EXPECT_EQ(rc, 0) << home.Log();
  EXPECT_NE(home.Log().find("Download complete "), std::string::npos) << home.Log();
  EXPECT_NE(summary.find("packets-refused=1 repeats=1"), std::string::npos) << summary;
  EXPECT_EQ(ReadFile(home.Dir() / "unit.bin"), home.Expected(524288));
}

TEST(EndToEnd, ParallelUnitsOnTheVirtualBus) {
  struct Case {
    const char* bus;
    std::vector<std::string> scan;
    const char* dump;  // the unit that must receive the image
    const char* line;
    bool first_generation;
  };
  const Case cases[] = {
      {"lpt:0x378=B512",
       {"/TVBLPT"},
       "-378-1.bin",
       "lpt=378 channel=1 model=B eprom-type=0x80 configuration=0xD8 resets=on,off",
       false},
      {"lpt:0x378=B512,B256",
       {"/TVBLPT"},
       "-378-1.bin",
       "lpt=378 channel=1 model=B eprom-type=0x80 configuration=0xD8 resets=on,off",
       false},
      {"lpt:0x278=-,A", {"/TVALPT"}, "-278-2.bin", "lpt=278 channel=2 model=A resets=on,off", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bus);
    ProgramHome home;
    const std::string prefix = (home.Dir() / "virtual").string();
    std::vector<std::string> args = c.scan;
    args.push_back(home.FileSwitch());
    args.push_back("/DOWNLOAD");
    const int rc = home.Run(
        args, {std::string("KESTROSIM_VIRTUAL_HW=") + c.bus, "KESTROSIM_VIRTUAL_DUMP=" + prefix});
    EXPECT_EQ(rc, 0) << home.Log();
    EXPECT_NE(home.Log().find("Download complete "), std::string::npos) << home.Log();
    EXPECT_NE(ReadText(prefix + ".txt").find(c.line), std::string::npos)
        << ReadText(prefix + ".txt");
    const Bytes memory = ReadFile(prefix + c.dump);
    if (c.first_generation) {
      // The device window is repeated over the unit's 64 KiB.
      ASSERT_EQ(memory.size(), 65536u);
      const Bytes window = home.Expected(memory.size());
      EXPECT_EQ(memory, window);
    } else {
      EXPECT_EQ(memory, home.Expected(524288));
    }
  }
}

// Virtual parallel units with a fault plan. A data block the unit leaves
// unanswered is sent again and the image still lands whole; a refused
// checksum on the parallel line ends the download.
TEST(EndToEnd, ParallelUnitFaultPlans) {
  struct Case {
    const char* bus;
    int rc;
    const char* log;
    const char* counts;  // in the unit's summary
  };
  // Packet 20 is a data block (after detection and the set-up commands).
  const Case cases[] = {
      {"lpt:0x378=B512{drop:20}", 0, "Download complete ", "packets-refused=0 repeats=1 "},
      {"lpt:0x378=B512{refuse:20}", 3, "Download error: Communication_line_is_wrong_probably.",
       "packets-refused=1 repeats=0 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bus);
    ProgramHome home;
    const std::string prefix = (home.Dir() / "virtual").string();
    const int rc = home.Run(
        {"/TVBLPT", home.FileSwitch(), "/DOWNLOAD"},
        {std::string("KESTROSIM_VIRTUAL_HW=") + c.bus, "KESTROSIM_VIRTUAL_DUMP=" + prefix});
    EXPECT_EQ(rc, c.rc) << home.Log();
    EXPECT_NE(home.Log().find(c.log), std::string::npos) << home.Log();
    const std::string summary = ReadText(prefix + ".txt");
    EXPECT_NE(summary.find(" line=lpt "), std::string::npos) << summary;
    EXPECT_NE(summary.find(c.counts), std::string::npos) << summary;
    if (c.rc == 0) {
      EXPECT_EQ(ReadFile(prefix + "-378-1.bin"), home.Expected(524288));
    }
  }
}

TEST(EndToEnd, UnitThatStopsAnsweringEndsTheDownload) {
  ProgramHome home;
  SerialUnit unit(home.Dir() / "unit.bin", {"--fault", "silence:20"});
  const int rc = home.Run({"/TVBCOM", home.FileSwitch(), "/DOWNLOAD"},
                          {"KESTROSIM_SERIAL_PORTS=COM1=" + unit.Path()});
  unit.Stop();
  EXPECT_EQ(rc, 3) << home.Log();  // the download failed
  EXPECT_NE(home.Log().find("Download error: Communication_line_is_wrong_probably."),
            std::string::npos)
      << home.Log();
  EXPECT_EQ(home.Log().find("Download complete "), std::string::npos) << home.Log();
  EXPECT_NE(home.Log().find("[Interupted] Process stopped by user. -> OK"), std::string::npos)
      << home.Log();
}

// A script can tell from the exit code whether the switches did their job.
TEST(EndToEnd, ExitCodeTellsWhatTheSwitchesCameTo) {
  struct Case {
    const char* what;
    bool unit;
    const char* file;  // in the program folder
    int rc;
    const char* line;
    const char* content = nullptr;  // written to `file` first
  };
  const Case cases[] = {
      {"loaded and downloaded", true, "image.hex", 0, "Download complete "},
      {"file missing", true, "missing.hex", 2, "File access error. (Press any key...)"},
      {"no unit: demo mode refuses", false, "image.hex", 3, "Download not allowed in demo mode"},
      // Neither is taken for binary data and downloaded.
      {"a damaged first record", true, "damaged.hex", 2,
       "Not a valid IntelHEX file: line 1: checksum 00, expected 42",
       ":040010001122334400\r\n:00000001FF\r\n"},
      {"a text in no format", true, "notes.txt", 2,
       "Not a data file of a format the program reads: line 1 is no record",
       "Build notes\nflash with care\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramHome home;
    if (c.content != nullptr) std::ofstream(home.Dir() / c.file, std::ios::binary) << c.content;
    std::vector<std::string> env;
    std::unique_ptr<SerialUnit> unit;
    if (c.unit) {
      unit = std::make_unique<SerialUnit>(home.Dir() / "unit.bin");
      env.push_back("KESTROSIM_SERIAL_PORTS=COM1=" + unit->Path());
    }
    const int rc = home.Run(
        {"/TVBCOM", "/FILE" + (home.Dir() / c.file).string(), "/SIZE27512", "/DOWNLOAD"}, env);
    EXPECT_EQ(rc, c.rc) << home.Log();
    EXPECT_NE(home.Log().find(c.line), std::string::npos) << home.Log();
    if (c.rc == 2) {
      EXPECT_EQ(home.Log().find("Starting Download "), std::string::npos) << home.Log();
    }
  }
}

// "/BUFFSTART" beyond the buffer: fitted before the download, which then
// takes the window from the fitted place, instead of a halt mid-download.
TEST(EndToEnd, BufferStartBeyondTheBufferIsFitted) {
  ProgramHome home;
  SerialUnit unit(home.Dir() / "unit.bin");
  const int rc = home.Run({"/TVBCOM", home.FileSwitch(), "/BUFFSTART7FFFF", "/DOWNLOAD"},
                          {"KESTROSIM_SERIAL_PORTS=COM1=" + unit.Path()});
  const std::string summary = unit.Stop();
  EXPECT_EQ(rc, 0) << home.Log();
  EXPECT_NE(home.Log().find("Values were adjusted."), std::string::npos) << home.Log();
  EXPECT_EQ(home.Log().find("out of range"), std::string::npos) << home.Log();
  EXPECT_NE(summary.find("reset=off resets=on,off"), std::string::npos) << summary;
  EXPECT_EQ(ReadFile(home.Dir() / "unit.bin"), home.Expected(524288));
}

// SIGTERM is a close request: the close sequence runs (statistics, the
// configuration saved with save-on-exit, the run marker removed).
TEST(EndToEnd, TerminationSignalRunsTheCloseSequence) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    ProgramHome home;
    const fs::path ini = home.Dir() / "kestrosim.INI";
    {
      std::ofstream out(ini);
      out << "[Other options]\r\nSave options on exit=1\r\n";
    }
    const pid_t pid = home.Start({}, {"KESTROSIM_VIRTUAL_HW=lpt:0x378=B512"});
    ASSERT_TRUE(home.WaitForLog(pid, "Program found following simulators:")) << home.Log();
    // The run marker sits in the runtime folder of the program's registry.
    fs::path marker;
    for (const auto& e : fs::recursive_directory_iterator(home.Dir() / "runtime" / "kestrosim"))
      if (e.path().filename() == "simu$$0~.tmp") marker = e.path();
    ASSERT_FALSE(marker.empty());
    // The liveness mark in the registry: the shared-memory object the
    // process holds open.
    fs::path alive;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
      std::error_code ec;
      const fs::path target = fs::read_symlink(e.path(), ec);
      if (!ec && target.extension() == ".alive") alive = target;
    }
    EXPECT_FALSE(alive.empty());
    kill(pid, signal);
    const int rc = home.Wait(pid);
    EXPECT_EQ(rc, 0) << home.Log();
    EXPECT_NE(home.Log().find("Statistics"), std::string::npos) << home.Log();
    EXPECT_FALSE(fs::exists(marker));
    // Saved on exit: the options and, started without switches, the simulators.
    const std::string saved = ReadText(ini);
    EXPECT_NE(saved.find("[RorORI options0]"), std::string::npos) << saved;
    // Its liveness mark in the registry is gone as well.
    if (!alive.empty()) {
      EXPECT_FALSE(fs::exists(alive)) << alive;
    }
  }
}

// SIGTERM in the middle of a slow download: the download is cancelled like
// the progress window's Cancel, the target is taken out of reset, and only
// then does the program close.
TEST(EndToEnd, TerminationDuringADownloadCancelsItAndReleasesTheReset) {
  ProgramHome home;
  SerialUnit unit(home.Dir() / "unit.bin", {"--pace"});
  const pid_t pid = home.Start({"/TVBCOM", home.FileSwitch(), "/DOWNLOAD"},
                               {"KESTROSIM_SERIAL_PORTS=COM1=" + unit.Path()});
  ASSERT_TRUE(home.WaitForLog(pid, "Starting Download ")) << home.Log();
  kill(pid, SIGTERM);
  const int rc = home.Wait(pid);
  const std::string summary = unit.Stop();
  EXPECT_EQ(rc, 3) << home.Log();  // the unit did not get the image
  const std::size_t cancelled = home.Log().find("Download canceled by user ");
  ASSERT_NE(cancelled, std::string::npos) << home.Log();
  EXPECT_NE(home.Log().find("Statistics", cancelled), std::string::npos) << home.Log();
  EXPECT_EQ(home.Log().find("out of range"), std::string::npos) << home.Log();
  EXPECT_NE(summary.find("reset=off"), std::string::npos) << summary;
}

// --- units in a lab: serial lines exported by ser2net ----------------------

// The first 64 KiB of what the unit holds.
Bytes FirstWindow(const fs::path& dump) {
  Bytes b = ReadFile(dump);
  if (b.size() > 0x10000) b.resize(0x10000);
  return b;
}

// pyserial's RFC 2217 pieces (tests/support/pyserial_rfc2217_*.py), run by
// the system's Python, which holds Debian's python3-serial.
bool PyserialInstalled() {
  return fs::exists("/usr/lib/python3/dist-packages/serial/rfc2217.py");
}

class PyserialTool : public ks::test::EmulatorProcess {
 public:
  PyserialTool(const std::string& script, std::vector<std::string> args)
      : EmulatorProcess("/usr/bin/python3", Args(script, std::move(args))) {}

 private:
  static std::vector<std::string> Args(const std::string& script, std::vector<std::string> args) {
    args.insert(args.begin(), std::string(KS_TEST_SOURCE_DIR) + "/support/" + script);
    return args;
  }
};

// pyserial's server over the unit's terminal on a free loopback port, taking
// only `parities` when given.
class PyserialServer : public PyserialTool {
 public:
  explicit PyserialServer(const std::string& device, const std::string& parities = {},
                          int port = ks::test::FreeLoopbackPort())
      : PyserialTool("pyserial_rfc2217_server.py", Args(device, port, parities)), port_(port) {}
  std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

 private:
  static std::vector<std::string> Args(const std::string& device, int port,
                                       const std::string& parities) {
    std::vector<std::string> a = {device, std::to_string(port)};
    if (!parities.empty()) a.push_back(parities);
    return a;
  }
  int port_;
};

// The number after `key` in a summary line, or -1 without it.
long long SummaryField(const std::string& summary, const std::string& key) {
  const std::size_t at = summary.find(key);
  return at == std::string::npos ? -1 : std::atoll(summary.c_str() + at + key.size());
}

// A unit behind ser2net in telnet RFC 2217 mode on either line, plain and
// paced: found by scanning its URL, the program sets the remote port's rate
// and parity as it would a local line's, and a 64 KiB window arrives whole.
TEST(LabEndToEnd, UnitBehindSer2netOverRfc2217) {
  if (!ks::test::Ser2netInstalled()) GTEST_SKIP() << "ser2net is not installed";
  struct Case {
    const char* line;
    const char* exported;  // ser2net's setting of the pseudo-terminal at start
    bool pace;
  };
  for (const Case& c : {Case{"115200E", "57600n81", false}, Case{"57600N", "115200e81", false},
                        Case{"115200E", "9600n81", true}}) {
    SCOPED_TRACE(std::string(c.line) + (c.pace ? " paced" : ""));
    ProgramHome home;
    std::vector<std::string> extra = {"--line", c.line};
    if (c.pace) extra.push_back("--pace");
    SerialUnit unit(home.Dir() / "unit.bin", extra);
    ASSERT_FALSE(unit.Path().empty());
    ks::test::Ser2netProcess ser2net(unit.Path(), c.exported,
                                     ks::test::Ser2netProcess::Mode::Rfc2217, home.Dir());
    const std::string url = ser2net.Url(ks::test::Ser2netProcess::Mode::Rfc2217);
    const int rc =
        home.Run({"/TVBCOM", home.FileSwitch(), "/DEVSTART0", "/DEVENDFFFF", "/DOWNLOAD"},
                 {"KESTROSIM_SERIAL_PORTS=COM1=" + url});
    const std::string summary = unit.Stop();
    EXPECT_EQ(rc, 0) << home.Log();
    EXPECT_NE(home.Log().find("Download complete "), std::string::npos) << home.Log();
    EXPECT_NE(summary.find("line=" + std::string(c.line)), std::string::npos) << summary;
    EXPECT_NE(summary.find("packets-refused=0 repeats=0"), std::string::npos) << summary;
    EXPECT_EQ(FirstWindow(home.Dir() / "unit.bin"), home.Expected(0x10000));
  }
}

// The same through a second RFC 2217 server, pyserial's, as an independent
// check of what the client puts on the connection.
TEST(LabEndToEnd, UnitBehindPyserialsRfc2217Server) {
  if (!PyserialInstalled()) GTEST_SKIP() << "python3-serial is not installed";
  ProgramHome home;
  SerialUnit unit(home.Dir() / "unit.bin", {"--line", "115200E"});
  ASSERT_FALSE(unit.Path().empty());
  PyserialServer server(unit.Path());
  ASSERT_EQ(server.Path(), "ready");
  const std::string url = server.Url();
  const int rc = home.Run({"/TVBCOM", home.FileSwitch(), "/DEVSTART0", "/DEVENDFFFF", "/DOWNLOAD"},
                          {"KESTROSIM_SERIAL_PORTS=COM1=" + url});
  const std::string summary = unit.Stop();
  EXPECT_EQ(rc, 0) << home.Log();
  EXPECT_NE(summary.find("line=115200E"), std::string::npos) << summary;
  EXPECT_NE(summary.find("packets-refused=0 repeats=0"), std::string::npos) << summary;
  EXPECT_EQ(FirstWindow(home.Dir() / "unit.bin"), home.Expected(0x10000));
}

// The export and the unit checked with pyserial's RFC 2217 client in place of
// the program's: the program drives a local line whose bytes, rate and
// parity pyserial's client carries to ser2net. Every byte the client carried
// reaches the unit on its line, and the unit holds the image.
TEST(LabEndToEnd, UnitBehindSer2netThroughPyserialsClient) {
  if (!ks::test::Ser2netInstalled()) GTEST_SKIP() << "ser2net is not installed";
  if (!PyserialInstalled()) GTEST_SKIP() << "python3-serial is not installed";
  ProgramHome home;
  SerialUnit unit(home.Dir() / "unit.bin", {"--line", "115200E"});
  ASSERT_FALSE(unit.Path().empty());
  ks::test::Ser2netProcess ser2net(unit.Path(), "57600n81", ks::test::Ser2netProcess::Mode::Rfc2217,
                                   home.Dir());
  PyserialTool bridge("pyserial_rfc2217_bridge.py",
                      {ser2net.Url(ks::test::Ser2netProcess::Mode::Rfc2217)});
  ASSERT_EQ(bridge.Path().rfind("/dev/pts/", 0), 0u) << bridge.Path();
  const int rc = home.Run({"/TVBCOM", home.FileSwitch(), "/DEVSTART0", "/DEVENDFFFF", "/DOWNLOAD"},
                          {"KESTROSIM_SERIAL_PORTS=COM1=" + bridge.Path()});
  const std::string carried = bridge.Stop();
  const std::string summary = unit.Stop();
  EXPECT_EQ(rc, 0) << home.Log();
  EXPECT_NE(summary.find("line=115200E"), std::string::npos) << summary;
  EXPECT_NE(summary.find("packets-refused=0 repeats=0"), std::string::npos) << summary;
  // What the scan sent at 57600 reached the unit at that rate; the rest at
  // the unit's own.
  const long long carried_bytes = SummaryField(carried, "to-remote=");
  EXPECT_GT(carried_bytes, 0x10000) << carried;
  EXPECT_EQ(SummaryField(summary, "bytes-received=") + SummaryField(summary, "wrong-rate="),
            carried_bytes)
      << summary << carried;
  EXPECT_EQ(FirstWindow(home.Dir() / "unit.bin"), home.Expected(0x10000));
}

// An export whose port cannot take the parity the unit's line needs (an
// adapter without parity; pyserial's server answers with the parity it
// keeps): the program names the refusal and its URL and finds no unit there.
TEST(LabEndToEnd, AnExportThatRefusesTheParity) {
  if (!PyserialInstalled()) GTEST_SKIP() << "python3-serial is not installed";
  ProgramHome home;
  SerialUnit unit(home.Dir() / "unit.bin", {"--line", "115200E"});
  ASSERT_FALSE(unit.Path().empty());
  PyserialServer server(unit.Path(), "N");
  ASSERT_EQ(server.Path(), "ready");
  const std::string url = server.Url();
  const auto start = std::chrono::steady_clock::now();
  const int rc =
      home.Run({"/TVBCOM", home.FileSwitch(), "/DOWNLOAD"}, {"KESTROSIM_SERIAL_PORTS=COM1=" + url});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(rc, 3) << home.Log();
  EXPECT_NE(home.Log().find(url + ": the remote port refused parity even (it keeps none)"),
            std::string::npos)
      << home.Log();
  EXPECT_EQ(unit.Stop().find("line=115200E"), std::string::npos);
}

// A raw socket export carries the bytes of a line set where it is exported;
// the program says once that it cannot set it.
TEST(LabEndToEnd, UnitBehindARawSocketExport) {
  if (!ks::test::Ser2netInstalled()) GTEST_SKIP() << "ser2net is not installed";
  ProgramHome home;
  SerialUnit unit(home.Dir() / "unit.bin", {"--line", "115200E"});
  ASSERT_FALSE(unit.Path().empty());
  ks::test::Ser2netProcess ser2net(unit.Path(), "115200e81", ks::test::Ser2netProcess::Mode::Raw,
                                   home.Dir());
  const std::string url = ser2net.Url(ks::test::Ser2netProcess::Mode::Raw);
  const int rc = home.Run({"/TVBCOM", home.FileSwitch(), "/DEVSTART0", "/DEVENDFFFF", "/DOWNLOAD"},
                          {"KESTROSIM_SERIAL_PORTS=COM1=" + url});
  const std::string summary = unit.Stop();
  EXPECT_EQ(rc, 0) << home.Log();
  EXPECT_EQ(Count(home.Log(), "a raw socket carries no line settings"), 1u) << home.Log();
  EXPECT_EQ(FirstWindow(home.Dir() / "unit.bin"), home.Expected(0x10000));
}

// Lines that cannot be reached: each says why, naming its URL, and the
// switches' download ends refused (nothing found: demo mode) with its exit
// code, within the line's time-outs.
TEST(LabEndToEnd, UnreachableLinesSayWhy) {
  struct Case {
    std::string url;
    const char* reason;
  };
  const Case cases[] = {
      {"rfc2217://127.0.0.1:" + std::to_string(ks::test::FreeLoopbackPort()), "Connection refused"},
      {"rfc2217://no-such-host.invalid:7001", "no-such-host.invalid: "},
      {"rfc2217://lab7", "no port after the host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    ProgramHome home;
    const auto start = std::chrono::steady_clock::now();
    const int rc = home.Run({"/TVBCOM", home.FileSwitch(), "/DOWNLOAD"},
                            {"KESTROSIM_SERIAL_PORTS=COM1=" + c.url});
    EXPECT_EQ(rc, 3) << home.Log();
    EXPECT_NE(home.Log().find(c.reason), std::string::npos) << home.Log();
    EXPECT_NE(home.Log().find(c.url), std::string::npos) << home.Log();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  }
}

// ser2net gone in the middle of a download: the download ends as failed with
// the reason; once the export is back, the next download reaches the unit.
TEST(LabEndToEnd, ExportStoppedMidDownload) {
  if (!ks::test::Ser2netInstalled()) GTEST_SKIP() << "ser2net is not installed";
  ProgramHome home;
  SerialUnit unit(home.Dir() / "unit.bin", {"--line", "115200E", "--pace"});
  ASSERT_FALSE(unit.Path().empty());
  auto ser2net = std::make_unique<ks::test::Ser2netProcess>(
      unit.Path(), "115200e81", ks::test::Ser2netProcess::Mode::Rfc2217, home.Dir());
  const std::string url = ser2net->Url(ks::test::Ser2netProcess::Mode::Rfc2217);
  const pid_t pid = home.Start({"/TVBCOM", home.FileSwitch(), "/DOWNLOAD"},
                               {"KESTROSIM_SERIAL_PORTS=COM1=" + url});
  ASSERT_TRUE(home.WaitForLog(pid, "Starting Download"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ser2net->Stop();
  const auto stopped = std::chrono::steady_clock::now();
  EXPECT_EQ(home.Wait(pid), 3) << home.Log();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(15));
  EXPECT_NE(home.Log().find("Serial line failed: COM1 (" + url + ")"), std::string::npos)
      << home.Log();
  EXPECT_EQ(home.Log().find("Download complete "), std::string::npos) << home.Log();

  // The export back on its port: the next download reaches the unit again.
  const int port = ser2net->Port();
  ser2net = std::make_unique<ks::test::Ser2netProcess>(
      unit.Path(), "115200e81", ks::test::Ser2netProcess::Mode::Rfc2217, home.Dir(), port);
  EXPECT_EQ(home.Run({"/TVBCOM", home.FileSwitch(), "/DEVSTART0", "/DEVENDFFF", "/DOWNLOAD"},
                     {"KESTROSIM_SERIAL_PORTS=COM1=" + url}),
            0)
      << home.Log();
  // The failed download leaves the target in reset (its image is half
  // written), the next one releases it: the unit saw the reset go on once
  // and off once.
  const std::string summary = unit.Stop();
  EXPECT_NE(summary.find("reset=off resets=on,off "), std::string::npos) << summary;
  Bytes first = ReadFile(home.Dir() / "unit.bin");
  first.resize(0x1000);
  EXPECT_EQ(first, home.Expected(0x1000));
}

}  // namespace

// Two units on one parallel port grouped as a 16-bit logical simulator by a
// saved configuration: started without switches, the program restores the
// grouping and reloads the image from the recent files; its download puts
// the high byte of every word into unit 1 (slot 1) and the low byte into
// unit 2. It saves the setup at exit, and the next start does the same
// from what it saved.
TEST(EndToEnd, SavedWordSimulatorSplitsTheImageIntoHighAndLowBytes) {
  ProgramHome home;
  const fs::path ini = home.Dir() / "kestrosim.INI";
  {
    std::ofstream out(ini, std::ios::binary);
    out << "[Other options]\r\nSave options on exit=1\r\n"
        << "[Files]\r\nFile1=" << (home.Dir() / "image.hex").string() << "\r\nFile format1=1\r\n";
  }
  ks::SimulatorState saved;
  for (int u = 1; u <= 2; ++u) {
    ks::presenttype& p = saved.FSim[u];
    p.Present = true;
    p.LogicalSim = 1;
    p.Channel = static_cast<std::uint8_t>(u);
    p.Port.LptAddress = 0x378;
    p.Port.Name = "LPT1";
  }
  saved.FSim[1].ConfigIndex = 2;  // "1x Word"
  ks::logsimtype& word = saved.LSim[1];
  word.Width = ks::slovo;
  word.Slots[1] = 1;
  word.Slots[2] = 2;
  word.Complete = true;
  word.BufSize = 524288;
  // A 27512 keeps the two downloads short: 64 Ki words.
  ks::SetEpromType(word, 5);
  word.DevEnd = 0xFFFF;
  word.FileName = (home.Dir() / "image.hex").string();
  ks::PosixConfigFileIo io;
  ks::ConfigStore store(io);
  ASSERT_TRUE(ks::SaveSimulatorConfig(store, ini.string(), saved, ks::SpecialPortOption{}));

  Bytes high(524288, 0xFF), low(524288, 0xFF);
  for (std::size_t a = 0; a < home.Image().size() / 2; ++a) {
    low[a] = home.Image()[2 * a];
    high[a] = home.Image()[2 * a + 1];
  }
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const std::string prefix = (home.Dir() / ("virtual" + std::to_string(run))).string();
    const int rc = home.Run({}, {"KESTROSIM_VIRTUAL_HW=lpt:0x378=B512,B512",
                                 "KESTROSIM_VIRTUAL_DUMP=" + prefix, "KESTROSIM_COMMANDS=18"});
    EXPECT_EQ(rc, 0) << home.Log();
    EXPECT_NE(home.Log().find("Download complete "), std::string::npos) << home.Log();
    EXPECT_EQ(home.Log().find("Unassigned logic simulator."), std::string::npos) << home.Log();
    EXPECT_EQ(ReadFile(prefix + "-378-1.bin"), high);
    EXPECT_EQ(ReadFile(prefix + "-378-2.bin"), low);
  }
  // What the program saved names the same grouping.
  const std::string config = ReadText(ini);
  EXPECT_NE(config.find("BWD=Word"), std::string::npos) << config;
}

// The buffer commands run by id after a load, then a download shows what
// they left in the buffer. Unattended, their dialogs are confirmed as they
// opened: the fill with no pattern writes nothing, the swap covers the whole
// buffer, the erase sets every byte to FF, the copy onto itself is refused.
TEST(EndToEnd, BufferCommandsByIdChangeTheBufferTheDownloadSends) {
  struct Case {
    const char* commands;
    const char* change;  // "none", "swap" or "erase"
    const char* log;     // a line the run must log ("" for none)
  };
  const Case cases[] = {
      {"61,18", "none", ""},
      {"300,18", "swap", ""},
      {"64,18", "erase", ""},
      {"62,18", "none", "Addresses out of range ( press any key... )"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commands);
    ProgramHome home;
    const std::string prefix = (home.Dir() / "virtual").string();
    const int rc =
        home.Run({"/TVBLPT", home.FileSwitch()},
                 {"KESTROSIM_VIRTUAL_HW=lpt:0x378=B512", "KESTROSIM_VIRTUAL_DUMP=" + prefix,
                  std::string("KESTROSIM_COMMANDS=") + c.commands});
    EXPECT_EQ(rc, 0) << home.Log();
    EXPECT_NE(home.Log().find(c.log), std::string::npos) << home.Log();
    Bytes want = home.Expected(524288);
    if (std::string(c.change) == "swap")
      for (std::size_t a = 0; a + 1 < want.size(); a += 2) std::swap(want[a], want[a + 1]);
    if (std::string(c.change) == "erase") want.assign(want.size(), 0xFF);
    EXPECT_EQ(ReadFile(prefix + "-378-1.bin"), want);
  }
}
