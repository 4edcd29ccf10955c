/*
 * Tests detection and the start-up path end to end over DetectionRig. Units are attached to
 * virtual parallel ports and fake serial lines, Detection is started, and the tests check the
 * simulator records in rig.sims, the log lines, the shell and dialog calls, and the bytes the unit
 * models received. ScanForSimulators(true) is the start-up scan and ScanForSimulators(false) a
 * rescan. ApplyStartupSwitches runs the whole start-up path: scanning, restoring logical
 * simulators, and loads and downloads asked for by switches. StartupRig adds a download sequence
 * and a pattern loader, so unit memory can be traced back to buffer addresses.
 */
#include "hw/detection.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "hw/detection_fixture.hpp"
#include "hw/download.hpp"
#include "hw/lpt_probe.hpp"
#include "platform/termios_serial_port.hpp"
#include "settings/sim_config_file.hpp"
#include "sim/eprom_catalogue.hpp"
#include "support/temp_folder.hpp"

namespace ks {
namespace {

using test::DetectionRig;
using test::RecordingShell;

TEST(Detection, TwoFirstGenerationUnitsOnOnePortAreNotProbedAgainForSecondGeneration) {
  DetectionRig rig;
  rig.UnitA(0x378, 1);
  rig.UnitA(0x378, 2);
  rig.Port(0x278);  // LPT2, nothing attached
  Detection& d = rig.Start();
  d.ScanForSimulators(true);

  // FSim is indexed from 1. With two units, record 3 stays absent.
  const fsimtype& f = rig.sims.FSim;
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(f[n].Present);
    EXPECT_EQ(f[n].Model, kModelFirstGen);
    EXPECT_EQ(f[n].Channel, n);
    EXPECT_EQ(f[n].MemorySize, 65536);
    EXPECT_EQ(f[n].Port.Kind, kPortLpt);
    EXPECT_EQ(f[n].Port.LptAddress, 0x378);
    EXPECT_EQ(f[n].Port.Name, "LPT1");
  }
  EXPECT_FALSE(f[3].Present);
  EXPECT_FALSE(rig.sims.DemoMode);
  EXPECT_EQ(rig.bus.PortAt(0x378)->Data(), 0xB6);

  // First start without a configuration file: the note and the dialog.
  EXPECT_TRUE(rig.Logged("INI file not exist."));
  EXPECT_EQ(rig.port_dialog.runs, 1);
  // LPT1 is probed once (for TORVAN-A), LPT2 twice.
  EXPECT_EQ(rig.CountLogged(" Scaning at LPT1 378h"), 1);
  EXPECT_EQ(rig.CountLogged(" Scaning at LPT2 278h - not found,"), 2);
  EXPECT_TRUE(rig.Logged(" Scaning at LPT1 378h - found,"));
  EXPECT_TRUE(rig.Logged("Program found following simulators:"));
  EXPECT_EQ(rig.CountLogged("   TORVAN-A on ........ LPT1"), 2);
  // No question window appears: units were found, so searching again is not offered.
  EXPECT_TRUE(rig.dialogs.windows.empty());
}

// Cancel in the scanning window (or its break key) stops the scan before the
// next port: the log says so, and no further port is probed.
TEST(Detection, CancelInTheScanningWindowStopsTheScan) {
  // cancel_at_poll picks which progress poll reports Cancel. With 1 no port is scanned, and with 2
  // only the first, hence the expected count cancel_at - 1.
  for (int cancel_at : {1, 2}) {
    SCOPED_TRACE(cancel_at);
    DetectionRig rig;
    rig.UnitB(0x378, 1);
    rig.UnitB(0x278, 1);
    Detection& d = rig.Start();
    rig.progress.cancel_at_poll = cancel_at;
    d.ScanForSimulators(true);
    EXPECT_TRUE(rig.Logged("Scanning cancelled by user."));
    EXPECT_EQ(rig.CountLogged(" Scaning at LPT"), cancel_at - 1);
    EXPECT_EQ(rig.CountLogged("Scanning cancelled by user."), 1);
    EXPECT_FALSE(rig.progress.TakeCancel());  // taken by the scan
  }
}

TEST(Detection, SpecialAddressIsProbedAfterTheSystemPortsAndListedByAddress) {
  DetectionRig rig;
  rig.Port(0x378);
  // listed=false keeps 2BCh out of the system's port list, so the unit there can only be reached
  // through the special address.
  auto& unit = rig.UnitB(0x2BC, 1, /*listed=*/false, 262144);
  // ADDRESS is stored in decimal: 700 is 2BCh, the address the dialog shows and the scan probes.
  rig.files.Put(DetectionRig::kConfig, "[SPECIAL_PORT]\r\nADDRESS=700\r\nCHECK=1\r\n");
  Detection& d = rig.Start();
  d.ScanForSimulators(true);

  ASSERT_EQ(rig.port_dialog.runs, 1);
  const ScanPortsModel& shown = rig.port_dialog.seen[0];
  EXPECT_EQ(shown.SpecialText(), "Special (2BCh)");
  EXPECT_TRUE(shown.SpecialChecked());
  ASSERT_EQ(shown.Lpt.size(), 1u);
  EXPECT_EQ(ScanPortsModel::LptText(shown.Lpt[0]), "LPT1 378h");

  const presenttype& u = rig.sims.FSim[1];
  ASSERT_TRUE(u.Present);
  EXPECT_EQ(u.Model, kModelSecondGen);
  EXPECT_EQ(u.Port.LptAddress, 0x2BC);
  EXPECT_EQ(u.Port.Name, "LPT2");
  EXPECT_EQ(u.MemorySize, 262144);
  // The special port is numbered after the listed ports, so its scan line calls it LPT2.
  EXPECT_LT(rig.LineOf(" Scaning at LPT1 378h"), rig.LineOf(" Scaning at LPT2 2BCh"));
  EXPECT_TRUE(rig.Logged("   TORVAN-B(L) on .... LPT at 2BCh"));
  // Detection leaves the unit's reset line off.
  EXPECT_FALSE(unit.ResetOn());
}

TEST(Detection, NothingFoundAnsweredNoEndsInDemoModeWithOneUnit) {
  DetectionRig rig;
  rig.Port(0x378);
  // driver_missing produces the "No LPT ports detected" warning. With no unit anywhere, detection
  // then asks whether to search again.
  rig.shell.driver_missing = true;
  rig.dialogs.window_answers = {1};  // Yes once, then No
  Detection& d = rig.Start();
  d.ApplyStartupSwitches();

  // The question twice; the rescan after "Yes" asks for the ports again.
  ASSERT_EQ(rig.dialogs.windows.size(), 2u);
  EXPECT_EQ(rig.dialogs.windows[0].question, "Do you want to search simulator again?");
  EXPECT_EQ(rig.port_dialog.runs, 2);
  EXPECT_EQ(rig.shell.warnings, (std::vector<std::string>{"Warning: No LPT ports detected"}));

  const SimulatorState& s = rig.sims;
  EXPECT_TRUE(s.DemoMode);
  // Even demo mode sets up exactly one present unit, on a port named Demo, grouped alone into
  // logical simulator 1.
  EXPECT_EQ(CountPresent(s.FSim), 1);
  EXPECT_TRUE(s.FSim[1].Present);
  EXPECT_EQ(s.FSim[1].LogicalSim, 1);
  EXPECT_EQ(s.FSim[1].Port.Name, "Demo");
  EXPECT_TRUE(s.LSim[1].Complete);
  EXPECT_EQ(s.LSim[1].Slots[1], 1);
  EXPECT_EQ(s.ActiveLSim, 1);
  EXPECT_TRUE(rig.Logged(" Program is running in demo mode."));
  EXPECT_TRUE(rig.Logged("Program found none simulator."));
  EXPECT_EQ(rig.buffer.CBSIZE, 524288);  // the active simulator's buffer
}

TEST(Detection, SearchingAgainLooksBeyondThePortsOfTheConfiguration) {
  DetectionRig rig;
  rig.UnitB(0x378, 1);
  // The configuration lists a unit only on COM1, so the start-up scan looks there and skips the
  // dialog. Answering Yes to searching again opens the dialog with LPT1 offered, and the LPT1 unit
  // is found.
  rig.files.Put(DetectionRig::kConfig, "[RorORI options0]\r\nPresent=Y\r\nPort=COM1\r\n");
  rig.dialogs.window_answers = {1};
  Detection& d = rig.Start();
  d.ScanForSimulators(true);
  ASSERT_EQ(rig.dialogs.windows.size(), 1u);
  ASSERT_EQ(rig.port_dialog.runs, 1);
  EXPECT_EQ(rig.port_dialog.seen[0].Lpt.size(), 1u);  // LPT1 is offered again
  EXPECT_TRUE(rig.sims.FSim[1].Present);
  EXPECT_EQ(rig.sims.FSim[1].Port.Name, "LPT1");
  EXPECT_FALSE(rig.sims.DemoMode);
}

TEST(Detection, CancelledPortDialogProbesNothing) {
  DetectionRig rig;
  rig.UnitB(0x378, 1);
  rig.SerialUnit("COM1");
  // Cancel in the port dialog leaves nothing to probe: no scan line, no serial port opened, and
  // demo mode follows.
  rig.port_dialog.press_scan = false;
  Detection& d = rig.Start();
  d.ScanForSimulators(true);
  EXPECT_EQ(rig.CountLogged(" Scaning at"), 0);
  EXPECT_TRUE(rig.serial.opened.empty());
  EXPECT_TRUE(rig.sims.DemoMode);
}

// The small scanning window stays up while the user answers the port dialog
// and the ports are probed, and goes before the main window shows.
TEST(Detection, ScanningWindowCoversTheScanAndGivesWayToTheMainWindow) {
  DetectionRig rig;
  rig.UnitB(0x378, 1);
  // edit runs while the dialog is up, so its entry shows where the dialog fell between the
  // scanning window being shown and hidden.
  rig.port_dialog.edit = [&](ScanPortsModel&) { rig.shell.windows.emplace_back("port dialog"); };
  Detection& d = rig.Start();
  d.ScanForSimulators(true);
  EXPECT_EQ(rig.shell.windows, (std::vector<std::string>{"scanning shown", "port dialog",
                                                         "scanning hidden", "main shown"}));
  EXPECT_TRUE(rig.sims.FSim[1].Present);
}

TEST(Detection, TvbComAloneProbesOnlySerialPortsAndSkipsPortsThatCannotOpen) {
  DetectionRig rig;
  rig.UnitA(0x378, 1);
  rig.SerialUnit("COM2", 262144);
  // /TVBCOM limits the scan to serial ports. COM3 and COM4 fail to open with these texts, which
  // the log must repeat after the device path.
  rig.serial.open_errors["COM3"] = "/dev/c: not a serial device";
  rig.serial.open_errors["COM4"] = "/dev/d: in use by another program";
  CommandLine cl({"/TVBCOM"});
  cl.ParseCommandLine();
  Detection& d = rig.Start("COM1=/dev/a;COM2=/dev/b;COM3=/dev/c;COM4=/dev/d");
  d.SetStartupSwitches(&cl.Switches, true);
  std::vector<emu::BusAccess> trace;
  rig.bus.SetTrace(&trace);
  d.ScanForSimulators(true);

  EXPECT_TRUE(trace.empty());  // no parallel port touched
  EXPECT_EQ(rig.CountLogged(" Scaning at LPT"), 0);
  EXPECT_TRUE(rig.dialogs.windows.empty());  // restricted scans do not ask
  EXPECT_EQ(rig.port_dialog.runs, 0);
  const presenttype& u = rig.sims.FSim[1];
  ASSERT_TRUE(u.Present);
  EXPECT_EQ(u.Port.Kind, kPortCom);
  EXPECT_EQ(u.Port.Name, "COM2");
  EXPECT_EQ(u.Port.LptAddress, 2);  // place in the system's list
  EXPECT_EQ(u.MemorySize, 262144);
  // Either line setting may find the unit. The parity check ties 57600 to no parity and 115200 to
  // even parity.
  EXPECT_TRUE(u.Port.BaudRate == 57600 || u.Port.BaudRate == 115200);
  EXPECT_EQ(u.Port.Parity, u.Port.BaudRate == 57600 ? 'N' : 'E');
  EXPECT_FALSE(rig.sims.DemoMode);
  EXPECT_EQ(rig.shell.companion, (std::vector<std::string>{"SIM_Found"}));
  EXPECT_TRUE(rig.Logged(" Scaning at COM1 (/dev/a) - not found,"));
  EXPECT_TRUE(
      rig.Logged(" Scaning at COM3 (/dev/c) - cannot be opened: /dev/c: not a serial device"));
  EXPECT_TRUE(rig.Logged(
      " Scaning at COM4 (/dev/d) - cannot be opened: /dev/d: in use by another program"));
  EXPECT_TRUE(rig.Logged("   TORVAN-B(L) on .... COM2 (/dev/b)"));
  // After the scan, the serial line is closed and the protocol is not left with all scan kinds
  // enabled.
  EXPECT_FALSE(rig.serial.Connected());
  EXPECT_FALSE(rig.protocol.AllScanKindsEnabled);
}

// The real serial port: a plain file and a terminal another program holds
// are skipped with the reason in the log.
TEST(Detection, SerialDevicesThatCannotBeUsedAreSkippedWithTheReason) {
  // A plain file plays a device that is not a terminal. A pseudo-terminal whose slave end is
  // locked here with flock plays a port held by another program.
  test::TempFolder dir;
  const std::string file = dir.Write("not_a_tty", "x");
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave = ::ptsname(master);
  const int held = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);  // the other program

  DetectionRig rig;
  const std::string com = "COM1=" + file + ";COM2=" + slave;
  SerialPortNames names({}, com, {});
  // The real termios port opens the device paths, which names looks up from the COM names.
  TermiosSerialPort serial([&names](const std::string& n) { return names.DevicePath(n); });
  DownloadProtocol protocol{ProtocolContext{rig.io, serial, rig.clock, Pump{}, rig.log, rig.dialogs,
                                            rig.texts, rig.buffer, rig.progress, rig.sims}};
  rig.ports.EnumerateLptPorts();
  Detection d(DetectionContext{rig.sims, protocol, rig.io, rig.ports, serial, names, rig.log,
                               rig.messages, rig.dialogs, rig.texts, rig.progress, rig.buffer,
                               rig.config, rig.special});
  CommandLine cl({"/TVBCOM"});
  cl.ParseCommandLine();
  d.SetStartupSwitches(&cl.Switches, true);
  d.ScanForSimulators(true);

  EXPECT_TRUE(rig.Logged(" Scaning at COM1 (" + file + ") - cannot be opened: " + file +
                         ": not a serial device"));
  EXPECT_TRUE(rig.Logged(" Scaning at COM2 (" + slave + ") - cannot be opened: " + slave +
                         ": in use by another program"));
  // Neither port is usable, so detection ends in demo mode.
  EXPECT_TRUE(rig.sims.DemoMode);
  ::close(held);
  ::close(master);
}

// A port that will not take even parity (an adapter without it, an export
// that keeps none) carries a unit on the slow line and finds none on the fast
// one, saying why.
TEST(Detection, APortWithoutEvenParityReachesOnlyTheSlowLine) {
  for (const std::uint32_t rate : {57600u, 115200u}) {
    SCOPED_TRACE(rate);
    DetectionRig rig;
    test::FakeSerialUnit& unit = rig.SerialUnit("COM1");
    // The fake answers only at only_rate and refuses even parity. At 57600, with no parity, the
    // unit is found. At 115200, which needs even parity, the settings are refused and that reason
    // is logged.
    unit.refuse_parity = true;
    unit.only_rate = rate;
    CommandLine cl({"/TVBCOM"});
    cl.ParseCommandLine();
    Detection& d = rig.Start();
    d.SetStartupSwitches(&cl.Switches, true);
    d.ScanForSimulators(true);
    const bool slow = rate == 57600;
    EXPECT_EQ(rig.sims.DemoMode, !slow);
    EXPECT_EQ(rig.sims.FSim[1].Port.BaudRate, slow ? 57600u : 0u);
    EXPECT_EQ(rig.Logged(" Scaning at COM1 (/dev/a) - not found,"), !slow);
    EXPECT_EQ(rig.Logged(" settings refused: even parity not taken"), !slow);
  }
}

TEST(Detection, TvbComWithoutUnitTellsTheCompanionNothingWasFound) {
  DetectionRig rig;
  // The lower-case switch is accepted too. With nothing attached, the companion is told
  // SIM_No_Found.
  CommandLine cl({"/tvbcom"});
  cl.ParseCommandLine();
  Detection& d = rig.Start();
  d.SetStartupSwitches(&cl.Switches, true);
  d.ScanForSimulators(true);
  EXPECT_TRUE(rig.sims.DemoMode);
  EXPECT_EQ(rig.shell.companion, (std::vector<std::string>{"SIM_No_Found"}));
}

TEST(Detection, StartUpScanProbesOnlyWhereTheConfigurationHadUnits) {
  DetectionRig rig;
  rig.Port(0x378);
  rig.UnitB(0x278, 1);
  rig.SerialUnit("COM1");
  rig.SerialUnit("COM2");
  // LPT2 and COM2 are marked present and COM1 absent. The start-up scan therefore probes only
  // those two and skips the dialog. The later rescan probes every port and also finds the COM1
  // unit, giving three.
  rig.files.Put(DetectionRig::kConfig,
                "[RorORI options0]\r\nPresent=Y\r\nPort=LPT2\r\n[RorORI "
                "options1]\r\nPresent=Y\r\nPort=COM2\r\n"
                "[RorORI options2]\r\nPresent=N\r\nPort=COM1\r\n");
  Detection& d = rig.Start("COM1=/dev/a;COM2=/dev/b");
  d.ScanForSimulators(true);
  EXPECT_EQ(rig.port_dialog.runs, 0);
  EXPECT_EQ(rig.CountLogged(" Scaning at LPT1"), 0);
  EXPECT_EQ(rig.serial.opened, (std::vector<std::string>{"COM2"}));
  EXPECT_EQ(CountPresent(rig.sims.FSim), 2);
  EXPECT_EQ(rig.sims.FSim[1].Port.Name, "LPT2");
  EXPECT_EQ(rig.sims.FSim[2].Port.Name, "COM2");

  // A rescan looks everywhere.
  rig.serial.opened.clear();
  d.ScanForSimulators(false);
  EXPECT_EQ(rig.serial.opened, (std::vector<std::string>{"COM1", "COM2"}));
  EXPECT_EQ(CountPresent(rig.sims.FSim), 3);
}

TEST(Detection, PortSwitchesReplaceTheConfiguredSelection) {
  DetectionRig rig;
  rig.UnitB(0x378, 1);
  rig.UnitB(0x278, 2);
  rig.SerialUnit("COM1");
  // /lpt2 replaces the saved port choice. Only LPT2 is scanned, and its single unit, on channel 2,
  // becomes record 1.
  CommandLine cl({"/lpt2"});
  cl.ParseCommandLine();
  Detection& d = rig.Start();
  d.SetStartupSwitches(&cl.Switches, true);
  d.ScanForSimulators(true);
  EXPECT_EQ(rig.CountLogged(" Scaning at LPT1"), 0);
  EXPECT_TRUE(rig.serial.opened.empty());
  ASSERT_EQ(CountPresent(rig.sims.FSim), 1);
  EXPECT_EQ(rig.sims.FSim[1].Port.Name, "LPT2");
  EXPECT_EQ(rig.sims.FSim[1].Channel, 2);
}

// Loads a file by filling the active buffer with a counting pattern.
class PatternLoader final : public FileLoader {
 public:
  PatternLoader(BufferState& buffer, ProgressService& progress)
      : buffer_(buffer), progress_(progress) {}
  // Records the path and the device window that the progress service holds at load time. It then
  // writes (a * 7 + 1) mod 256 at each buffer address a; for example, address 0x10 holds 0x71.
  int LoadNamedFile(const std::string& path) override {
    paths.push_back(path);
    range = {progress_.Pointers().device_start, progress_.Pointers().device_end};
    for (std::int32_t a = 0; a < buffer_.CBSIZE; ++a)
      buffer_.WBUFFER(a, static_cast<std::uint8_t>(a * 7 + 1));
    return result;
  }
  int result = 0;  // the transfer result to report
  std::vector<std::string> paths;
  // The device window seen at load time, as device_start and device_end.
  std::pair<std::int32_t, std::int32_t> range;

 private:
  BufferState& buffer_;
  ProgressService& progress_;
};

// Adds a download sequence that shares the rig's protocol and arbiter, plus the pattern loader.
// Begin gives detection both of them and the parsed switches; HasParameters tells detection
// whether any switch was given.
struct StartupRig : DetectionRig {
  DownloadSequence sequence{
      ProtocolContext{io, serial, clock, Pump{}, log, dialogs, texts, buffer, progress, sims},
      protocol, &arbiter};
  PatternLoader loader{buffer, progress};
  CommandLine cl;
  explicit StartupRig(std::vector<std::string> args) : cl(std::move(args)) {
    cl.ParseCommandLine();
  }
  Detection& Begin(const std::string& com = "COM1=/dev/a") {
    Detection& d = Start(com);
    d.SetStartupSwitches(&cl.Switches, cl.HasParameters());
    d.SetFileLoader(&loader);
    d.SetDownloadSequence(&sequence);
    return d;
  }
};

TEST(ApplyStartupSwitches, SwitchesActOnLogicalSimulatorOneAndDownloadThenClose) {
  StartupRig rig({"/FILE/tmp/Images/Boot.Hex", "/SIZE27512", "/RESBEFOFF", "/RESAFTDC",
                  "/DEVSTART100", "/DEVEND0", "/BUFFSTART10", "/DOWNLOAD", "/MINIMIZE"});
  auto& unit = rig.UnitB(0x378, 1);
  rig.Begin().ApplyStartupSwitches();

  const logsimtype& l = rig.sims.LSim[1];
  EXPECT_EQ(rig.sims.ActiveLSim, 1);
  EXPECT_TRUE(l.Complete);
  EXPECT_EQ(l.Slots[1], 1);
  EXPECT_EQ(rig.sims.FSim[1].LogicalSim, 1);
  EXPECT_EQ(l.EpromType, kEprom27512);
  EXPECT_TRUE(l.ResetBeforeEnabled);
  EXPECT_FALSE(l.ResetBeforeOn);
  EXPECT_FALSE(l.ResetAfterEnabled);
  EXPECT_EQ(l.DevStart, 0x100);
  EXPECT_EQ(l.DevEnd, 0xFFFF);  // "/DEVEND0" is not applied; the window fits the EPROM
  EXPECT_EQ(l.BufStart, 0x10);
  EXPECT_EQ(l.FileName, "/tmp/Images/Boot.Hex");
  EXPECT_EQ(rig.loader.paths, (std::vector<std::string>{"/tmp/Images/Boot.Hex"}));
  EXPECT_EQ(rig.shell.stored, (std::vector<int>{1}));
  // The loader saw the buffer window from BufStart 0x10 through 0x10 plus the 0x10000 bytes of a
  // 27512, minus one.
  EXPECT_EQ(rig.loader.range, std::make_pair(0x10, 0x10 + 0x10000 - 1));

  // The unit got the window of the loaded buffer, then the program closes
  // without saving and is minimised.
  EXPECT_EQ(unit.EpromType(), 0x10);
  // Device address a holds buffer byte a + BufStart. For example, 0x100 comes from buffer 0x110,
  // and (0x110 * 7 + 1) mod 256 is 0x71.
  for (std::int32_t a : {0x100, 0x101, 0x8000, 0xFFFF})
    EXPECT_EQ(unit.Memory()[static_cast<std::size_t>(a)],
              static_cast<std::uint8_t>((a + 0x10) * 7 + 1))
        << a;
  EXPECT_EQ(unit.Memory()[0xFF], 0xFF);  // below the window
  EXPECT_TRUE(rig.Logged("Download complete "));
  EXPECT_EQ(rig.shell.closes, 1);
  EXPECT_EQ(rig.shell.minimised, 1);
}

// Window switches beyond the buffer are fitted before the download: the unit
// gets its window and the program never stops on an index out of range.
TEST(ApplyStartupSwitches, WindowSwitchesBeyondTheBufferAreFittedBeforeTheDownload) {
  struct Case {
    std::vector<std::string> args;
    std::int32_t buf_start, dev_start, dev_end;
    bool adjusted;
  };
  // Traced from the expected values. At the default size, a buffer start of 7FFFFh leaves no room,
  // so it becomes 0 with window 0..7FFFFh. With a 27512 the start becomes 70000h, the last 64 KiB,
  // and 70000h itself needs no change. A 27256 window of 7FF0h..9000h is fitted to 7FC0h..7FFFh.
  const Case cases[] = {
      {{"/BUFFSTART7FFFF"}, 0, 0, 0x7FFFF, true},
      {{"/SIZE27512", "/BUFFSTART7FFFF"}, 0x70000, 0, 0xFFFF, true},
      {{"/SIZE27512", "/BUFFSTART70000"}, 0x70000, 0, 0xFFFF, false},
      {{"/SIZE27256", "/DEVSTART7FF0", "/DEVEND9000"}, 0, 0x7FC0, 0x7FFF, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"/FILE/tmp/a.hex", "/DOWNLOAD"});
    StartupRig rig(args);
    auto& unit = rig.UnitB(0x378, 1);
    rig.Begin().ApplyStartupSwitches();
    const logsimtype& l = rig.sims.LSim[1];
    EXPECT_EQ(l.BufStart, c.buf_start);
    EXPECT_EQ(l.DevStart, c.dev_start);
    EXPECT_EQ(l.DevEnd, c.dev_end);
    EXPECT_EQ(rig.Logged("Values were adjusted."), c.adjusted);
    // The streamed front() is only evaluated when the expectation fails, which means messages is
    // not empty then.
    EXPECT_TRUE(rig.halt.messages.empty()) << rig.halt.messages.front();
    EXPECT_TRUE(rig.Logged("Download complete "));
    EXPECT_FALSE(rig.detection->Outcome().download_failed);
    // The last word of the window came from the fitted place in the buffer.
    EXPECT_EQ(unit.Memory()[static_cast<std::size_t>(c.dev_end)],
              static_cast<std::uint8_t>((c.buf_start + c.dev_end) * 7 + 1));
  }
}

// What a build script needs to know: whether the switches' load and
// download did their job.
TEST(ApplyStartupSwitches, OutcomeOfTheSwitchLoadAndDownload) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool unit, load_fails, cancel;
    bool load_failed, download_failed;
  };
  const Case cases[] = {
      {"both done", {"/FILE/a.hex", "/DOWNLOAD"}, true, false, false, false, false},
      {"no switches for them", {"/NOCLOSE"}, true, false, false, false, false},
      // The buffer does not hold the named file: nothing goes to the unit.
      {"load failed", {"/FILE/a.hex", "/DOWNLOAD"}, true, true, false, true, true},
      {"demo mode refuses the download", {"/DOWNLOAD"}, false, false, false, false, true},
      {"download cancelled", {"/DOWNLOAD"}, true, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartupRig rig(c.args);
    if (c.unit) rig.UnitB(0x378, 1);
    // A non-zero result makes the load report a failed transfer.
    rig.loader.result = c.load_fails ? 1 : 0;
    // The progress service reports Cancel after its first update, which happens during the
    // download.
    if (c.cancel) rig.progress.cancel_after_updates = 1;
    rig.Begin().ApplyStartupSwitches();
    EXPECT_EQ(rig.detection->Outcome().load_failed, c.load_failed);
    EXPECT_EQ(rig.detection->Outcome().download_failed, c.download_failed);
    // A download starts only when /DOWNLOAD was given, a unit exists and the load did not fail.
    const bool asked = std::count(c.args.begin(), c.args.end(), "/DOWNLOAD") == 1;
    EXPECT_EQ(rig.Logged("Starting Download "), asked && c.unit && !c.load_fails);
  }
}

TEST(ApplyStartupSwitches, NoCloseKeepsTheProgramAndFirstGenerationGets27512) {
  StartupRig rig({"/NOCLOSE", "/DOWNLOAD", "/RESETON"});
  auto& unit = rig.UnitA(0x378, 1);
  rig.Begin().ApplyStartupSwitches();
  // A TORVAN-A gets a 27512 and a 64 KiB buffer. The download still sends data, although no file
  // was loaded.
  EXPECT_EQ(rig.sims.LSim[1].EpromType, kEprom27512);
  EXPECT_EQ(rig.sims.LSim[1].BufSize, 65536);
  EXPECT_GT(unit.BytesStored(), 0u);
  // /NOCLOSE keeps the program open after the download.
  EXPECT_EQ(rig.shell.closes, 0);
  EXPECT_TRUE(rig.loader.paths.empty());
}

TEST(ApplyStartupSwitches, SeveralUnitsWithoutSavedGroupingGoToTheLogicalConfigurationRunner) {
  StartupRig rig({});
  rig.UnitB(0x378, 1);
  rig.UnitB(0x378, 2);
  // With two units and no saved grouping, detection hands the grouping to the logical
  // configuration runner. With no runner set, unit 1 alone goes into logical simulator 1 and unit
  // 2 keeps LogicalSim 0.
  rig.Begin().ApplyStartupSwitches();
  // The stand-in runner: unit 1 alone in logical simulator 1, and a note.
  EXPECT_EQ(rig.sims.LSim[1].Slots[1], 1);
  EXPECT_EQ(rig.sims.FSim[2].LogicalSim, 0);
  EXPECT_EQ(rig.sims.ActiveLSim, 1);
  EXPECT_TRUE(rig.Logged(
      "Several simulators found: logical simulator 1 was set up with physical simulator 1 alone."));

  struct Counting : LogicalConfigRunner {
    int runs = 0;
    void Run() override { ++runs; }
  } runner;
  StartupRig again({});
  again.UnitB(0x378, 1);
  again.UnitB(0x378, 2);
  Detection& d = again.Begin();
  d.SetLogicalConfigRunner(&runner);
  d.ApplyStartupSwitches();
  // Once a runner is set, it is called exactly once.
  EXPECT_EQ(runner.runs, 1);
}

TEST(RestoreSimulatorSetup, SavedGroupingComesBackAndItsFileIsReloadedFromTheRecentList) {
  StartupRig rig({});
  rig.UnitB(0x378, 1);
  rig.UnitB(0x378, 2);
  Detection& d = rig.Begin();
  // Save what this hardware looks like, as a word simulator with a file.
  d.ScanForSimulators(true);
  SimulatorState saved = rig.sims;
  logsimtype& w = saved.LSim[1];
  w.Width = slovo;
  w.Slots[1] = 2;
  w.Slots[2] = 1;
  w.Complete = true;
  w.FileName = "/data/Boot.hex";
  w.BufSize = 524288;
  saved.FSim[1].ConfigIndex = 2;
  ASSERT_TRUE(SaveSimulatorConfig(rig.config, DetectionRig::kConfig, saved, rig.special));
  // The two recent entries differ only in letter case; only the second matches FileName exactly.
  const std::vector<RecentFile> recent{{"/data/boot.hex"}, {"/data/Boot.hex"}};
  d.SetRecentFiles(&recent);

  rig.dialogs.windows.clear();
  d.ApplyStartupSwitches();
  const logsimtype& l = rig.sims.LSim[1];
  EXPECT_EQ(l.Width, slovo);
  EXPECT_EQ(l.Slots[1], 2);
  EXPECT_EQ(l.Slots[2], 1);
  EXPECT_EQ(rig.sims.ActiveLSim, 1);
  // A word simulator over two 512 KiB units gets a buffer twice that size.
  EXPECT_EQ(rig.buffer.CBSIZE, 2 * 524288);
  // Only the entry with the same name, letter case included, is reloaded.
  EXPECT_EQ(rig.shell.commands, (std::vector<int>{16002}));
  EXPECT_EQ(rig.shell.stored, (std::vector<int>{1}));
}

// Two logical simulators, each with its own file: each file is reloaded
// while its own simulator is the active one (the reload stores the file
// there), and the file shown afterwards is the active simulator's.
TEST(RestoreSimulatorSetup, EachSimulatorGetsItsOwnFileBack) {
  StartupRig rig({});
  rig.UnitB(0x378, 1);
  rig.UnitB(0x378, 2);
  rig.UnitB(0x278, 1);
  Detection& d = rig.Begin();
  d.ScanForSimulators(true);
  SimulatorState saved = rig.sims;
  logsimtype& word = saved.LSim[1];
  word.Width = slovo;
  word.Slots[1] = 1;
  word.Slots[2] = 2;
  word.Complete = true;
  word.FileName = "/data/edited.bin";
  word.BufSize = 524288;
  logsimtype& byte = saved.LSim[2];
  byte.Slots[1] = 3;
  byte.Complete = true;
  byte.FileName = "/data/ls2.bin";
  byte.BufSize = 524288;
  saved.FSim[1].ConfigIndex = 2;  // "1xWord, 1x Byte"
  ASSERT_TRUE(SaveSimulatorConfig(rig.config, DetectionRig::kConfig, saved, rig.special));
  const std::vector<RecentFile> recent{{"/data/ls2.bin"}, {"/data/edited.bin"}};
  d.SetRecentFiles(&recent);
  rig.shell.sims = &rig.sims;

  d.ApplyStartupSwitches();
  EXPECT_EQ(rig.shell.commands, (std::vector<int>{16002, 16001}));
  // active_at_command shows each recent-file command ran while its own logical simulator was
  // active: first 1, then 2.
  EXPECT_EQ(rig.shell.active_at_command, (std::vector<int>{1, 2}));
  EXPECT_EQ(rig.shell.stored, (std::vector<int>{1, 2}));
  ASSERT_EQ(rig.sims.ActiveLSim, 1);
  ASSERT_FALSE(rig.shell.used.empty());
  // After both reloads the active simulator is 1 again, and its file info is the last one used.
  EXPECT_EQ(rig.shell.used.back(), 1);
  EXPECT_EQ(rig.sims.LSim[1].FileName, "/data/edited.bin");
  EXPECT_EQ(rig.sims.LSim[2].FileName, "/data/ls2.bin");
}

TEST(RestoreSimulatorSetup, SavedSlotsThatDoNotFitTheUnitsFallBackToDefaults) {
  // Saved for the same two units, but each setup names a unit twice, a
  // unit beyond the simulator's width, or only what fits.
  struct Case {
    const char* what;
    std::array<std::uint8_t, 4> l1, l2;
    mixtype w1;
    bool restored;
  };
  const Case cases[] = {
      {"a word over units 2 and 1", {2, 1, 0, 0}, {0, 0, 0, 0}, slovo, true},
      {"unit 1 in both lanes", {1, 1, 0, 0}, {0, 0, 0, 0}, slovo, false},
      {"unit 2 in two simulators", {2, 0, 0, 0}, {2, 0, 0, 0}, bajt, false},
      {"a byte simulator with a second slot", {1, 2, 0, 0}, {0, 0, 0, 0}, bajt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartupRig rig({});
    rig.UnitB(0x378, 1);
    rig.UnitB(0x378, 2);
    Detection& d = rig.Begin();
    d.ScanForSimulators(true);
    SimulatorState saved = rig.sims;
    saved.FSim[1].ConfigIndex = 2;
    // The case arrays are 0-based, while Slots is indexed 1 to 4, hence s - 1.
    for (int s = 1; s <= 4; ++s) {
      saved.LSim[1].Slots[s] = c.l1[static_cast<std::size_t>(s - 1)];
      saved.LSim[2].Slots[s] = c.l2[static_cast<std::size_t>(s - 1)];
    }
    saved.LSim[1].Width = c.w1;
    saved.LSim[1].Complete = true;
    saved.LSim[1].BufSize = 524288;
    ASSERT_TRUE(SaveSimulatorConfig(rig.config, DetectionRig::kConfig, saved, rig.special));
    struct Counting : LogicalConfigRunner {
      int runs = 0;
      void Run() override { ++runs; }
    } runner;
    d.SetLogicalConfigRunner(&runner);
    d.ApplyStartupSwitches();
    EXPECT_EQ(
        rig.Logged(
            "The saved logical simulators do not fit the simulators found: default setup used."),
        !c.restored);
    if (c.restored) {
      // A grouping that fits is restored without calling the runner.
      EXPECT_EQ(runner.runs, 0);
      EXPECT_EQ(rig.sims.FSim[1].LogicalSim, 1);
      EXPECT_EQ(rig.sims.FSim[2].LogicalSim, 1);
      EXPECT_EQ(rig.sims.ActiveLSim, 1);
      continue;
    }
    // The grouping is asked for again, from the default records.
    EXPECT_EQ(runner.runs, 1);
    // On a mismatch the saved grouping is dropped. ConfigIndex goes back to 0 and all four logical
    // records are default-constructed before the runner is asked.
    EXPECT_EQ(rig.sims.FSim[1].ConfigIndex, 0);
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(rig.sims.LSim[n], logsimtype{});
  }
}

TEST(RestoreSimulatorSetup, SetupSavedForOtherUnitsIsNotRestoredAndSaysSo) {
  // Saved with two units on LPT1; now one of them is gone, or none was
  // ever saved (a first start says nothing).
  const char* kOther =
      "The saved logical simulators are for other simulators than those found: "
      "default setup used.";
  for (bool saved_before : {true, false}) {
    SCOPED_TRACE(saved_before);
    StartupRig rig({});
    rig.UnitB(0x378, 1);
    Detection& d = rig.Begin();
    if (saved_before) {
      SimulatorState saved;
      // Two units on LPT1 are saved while only one is attached, so the saved grouping cannot
      // apply.
      for (int u = 1; u <= 2; ++u) {
        saved.FSim[u].Present = true;
        saved.FSim[u].Port.Name = "LPT1";
        saved.FSim[u].LogicalSim = 1;
      }
      saved.FSim[1].ConfigIndex = 2;
      saved.LSim[1].Width = slovo;
      saved.LSim[1].Slots[1] = 1;
      saved.LSim[1].Slots[2] = 2;
      saved.LSim[1].Complete = true;
      ASSERT_TRUE(SaveSimulatorConfig(rig.config, DetectionRig::kConfig, saved, rig.special));
    }
    d.ApplyStartupSwitches();
    EXPECT_EQ(rig.Logged(kOther), saved_before);
    // The one unit found stands alone in logical simulator 1.
    EXPECT_EQ(rig.sims.LSim[1].Width, bajt);
    EXPECT_EQ(rig.sims.LSim[1].Slots[1], 1);
    EXPECT_EQ(rig.sims.LSim[1].Slots[2], 0);
    EXPECT_EQ(rig.sims.ActiveLSim, 1);
  }
}

TEST(RestoreSimulatorSetup, WithoutMatchingConfigurationOneFirstGenerationUnitIsSetUp) {
  StartupRig rig({});
  rig.UnitA(0x378, 2);
  // The configuration names a type B unit on LPT1, but a TORVAN-A on channel 2 is found. It still
  // gets a complete logical simulator with a 27512, and no recent-file command runs.
  rig.files.Put(DetectionRig::kConfig, "[RorORI options0]\r\nPresent=Y\r\nType=B\r\nPort=LPT1\r\n");
  Detection& d = rig.Begin();
  d.ApplyStartupSwitches();
  const logsimtype& l = rig.sims.LSim[1];
  EXPECT_TRUE(l.Complete);
  EXPECT_EQ(l.EpromType, kEprom27512);
  EXPECT_EQ(rig.sims.FSim[1].Channel, 2);
  EXPECT_EQ(rig.sims.ActiveLSim, 1);
  EXPECT_TRUE(rig.shell.commands.empty());
}

// Units of a port merged into the results: rows are ports in scan order,
// each with its channel-1 and channel-2 unit (0 = none); units are numbered
// in the order they were found.
TEST(MergePortUnits, TwoUnitPortMovesToTheFrontOnce) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> ports;
    std::vector<int> expect;  // unit ids in slots 1..4 (0 = free)
  };
  // For example, in "a two-unit port goes first", unit 1 and then port (2, 3) give 2, 3, 1: the
  // two-unit port takes slots 1 and 2 and the earlier single unit moves after it. In the last
  // case, units 5 and 6 find no slot left.
  const Case cases[] = {
      {"single units fill in order", {{1, 0}, {2, 0}}, {1, 2, 0, 0}},
      {"a two-unit port goes first", {{1, 0}, {2, 3}}, {2, 3, 1, 0}},
      {"only the first two-unit port is exchanged", {{1, 2}, {3, 4}}, {1, 2, 3, 4}},
      {"channel 2 alone: earlier units fill slot 1", {{1, 0}, {0, 2}}, {1, 2, 0, 0}},
      {"channel 2 alone and nothing before: no gap", {{0, 1}, {2, 0}}, {1, 2, 0, 0}},
      {"at most four units", {{1, 0}, {2, 0}, {3, 4}, {5, 6}}, {3, 4, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fsimtype result;
    // exchanged carries over from port to port, so only the first port with two units is moved to
    // the front.
    bool exchanged = false;
    for (auto [a, b] : c.ports) {
      PortProbe probe;
      // Each id is stored in MemorySize, so the order of the result can be read back from that
      // field.
      if (a) probe.units[1].Present = true, probe.units[1].MemorySize = a;
      if (b)
        probe.units[2].Present = true, probe.units[2].MemorySize = b, probe.units[2].Channel = 2;
      MergePortUnits(result, probe, exchanged);
    }
    for (int s = 1; s <= 4; ++s)
      EXPECT_EQ(result[s].Present ? result[s].MemorySize : 0,
                c.expect[static_cast<std::size_t>(s - 1)])
          << s;
  }
}

}  // namespace
}  // namespace ks
