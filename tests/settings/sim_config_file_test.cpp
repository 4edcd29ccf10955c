#include "settings/sim_config_file.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "platform/posix_config_file_io.hpp"
#include "sim/eprom_catalogue.hpp"
#include "support/temp_folder.hpp"
#include "support/unit_records.hpp"

namespace ks {
namespace {

// Two units on LPT1, channels 1 and 2, and one on COM3.
SimulatorState DetectedHardware() {
  SimulatorState s;
  test::PresentUnit(s, 1).Lpt("LPT1", 0x378);
  test::PresentUnit(s, 2).Lpt("LPT1", 0x378, 2).Memory(262144);
  test::PresentUnit(s, 3).Com("COM3");
  return s;
}

SimulatorState ConfiguredSetup() {
  SimulatorState s = DetectedHardware();
  s.FSim[1].ConfigIndex = 2;
  logsimtype& w = s.LSim[1];
  w.Width = slovo;
  w.Slots[1] = 2;
  w.Slots[2] = 1;
  SetEpromType(w, 9);  // 27100
  w.OELevel = highl;
  w.BufStart = 0x100;
  w.BufSize = 262144;
  w.DevStart = 0x40;
  w.DevEnd = 0x1FFFF;
  w.ResetBeforeEnabled = false;
  w.ResetBeforeOn = false;
  w.ResetAfterOn = true;
  w.ResetDelay = 5000;
  w.FileName = "/data/fw image.hex";
  UpdateComplete(w);
  logsimtype& b = s.LSim[2];
  b.Slots[1] = 3;
  SetEpromType(b, 2);
  b.CELevel = highl;
  b.BufSize = 524288;
  b.DevEnd = 0x1FFF;
  UpdateComplete(b);
  return s;
}

class SimConfigFileTest : public ::testing::Test {
 protected:
  test::TempFolder dir;
  PosixConfigFileIo io;
  ConfigStore store{io};
  std::string file = dir.File("kestrosim.INI");
};

TEST_F(SimConfigFileTest, RoundTripWithMatchingHardware) {
  const SimulatorState saved = ConfiguredSetup();
  ASSERT_TRUE(SaveSimulatorConfig(store, file, saved, SpecialPortOption{0x2BC, true}));

  SimulatorState now = DetectedHardware();  // fresh detection, logical setup at defaults
  ASSERT_TRUE(LoadSimulatorConfig(store, file, now));
  EXPECT_EQ(now.FSim[1].ConfigIndex, 2);
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(now.LSim[n], saved.LSim[n]);
  }
  EXPECT_TRUE(now.LSim[1].Complete);
  EXPECT_TRUE(now.LSim[1].Is27100);

  SpecialPortOption special;
  store.SetFileName(file);
  ReadSpecialPort(store, special);
  EXPECT_EQ(special.Address, 0x2BC);
  EXPECT_TRUE(special.Enabled);

  // What the file says, as other programs and detection read it.
  EXPECT_EQ(store.ReadConfigValue("RorORI options2", "Port"), "COM3");
  EXPECT_EQ(store.ReadConfigValue("RorORI options1", "Type"), "B");
  EXPECT_EQ(store.ReadConfigValue("RorORI options3", "Present"), "N");
  EXPECT_EQ(store.ReadConfigValue("LogSIM options1", "Size"), "7");  // 27100 by size order
  EXPECT_EQ(store.ReadConfigValue("LogSIM options1", "BWD"), "Word");
  EXPECT_EQ(store.ReadConfigValue("LogSIM options2", "E_CE"), "H");
  EXPECT_EQ(store.ReadConfigValue("LogSIM options1", "File"), "/data/fw image.hex");
}

TEST_F(SimConfigFileTest, DifferentHardwareLeavesLogicalSetupUnrestored) {
  ASSERT_TRUE(SaveSimulatorConfig(store, file, ConfiguredSetup(), {}));
  const std::function<void(SimulatorState&)> changes[] = {
      [](SimulatorState& s) { s.FSim[3].Present = false; },     // unit missing
      [](SimulatorState& s) { s.FSim[3].Port.Name = "COM4"; },  // moved to another port
      [](SimulatorState& s) { s.FSim[2].MemorySize = 524288; },
      [](SimulatorState& s) { s.FSim[1].Model = kModelFirstGen; },
      [](SimulatorState& s) { test::PresentUnit(s, 4).Lpt("LPT2", 0x278); },  // one more unit
  };
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    SimulatorState now = DetectedHardware();
    changes[i](now);
    const SimulatorState before = now;
    EXPECT_FALSE(LoadSimulatorConfig(store, file, now));
    EXPECT_EQ(now.LSim, before.LSim);
    EXPECT_EQ(now.FSim[1].ConfigIndex, 0);
  }
  // Fields that are not stored do not count: another LPT address or channel.
  SimulatorState now = DetectedHardware();
  now.FSim[1].Port.LptAddress = 0x278;
  EXPECT_TRUE(LoadSimulatorConfig(store, file, now));

  // No file at all never matches the detected units.
  SimulatorState fresh = DetectedHardware();
  EXPECT_FALSE(LoadSimulatorConfig(store, dir.File("none.INI"), fresh));
}

// The physical sections as a fresh table of absent units would write them.
std::string AbsentUnits() {
  std::string s;
  for (int n = 0; n < 4; ++n)
    s += "[RorORI options" + std::to_string(n) +
         "]\r\nPresent=N\r\nType=B\r\nSize=524288\r\nConfig=0\r\nPort=Demo\r\n";
  return s;
}

TEST_F(SimConfigFileTest, OddValuesGiveConsistentRecords) {
  test::WriteBytes(file, AbsentUnits() +
                             "[LogSIM options1]\r\nPresent=Y\r\nBWD=Quad\r\nSize=7\r\n"
                             "E_OE=l\r\nE_CE=\r\nPos1=9\r\nPos2=-1\r\nPos3=x\r\nPos4=\r\n"
                             "Delay=7\r\nSimSize=-5\r\nBuffStart=abc\r\nDevStart=99999999\r\n"
                             "DevEnd=\r\nSeqD1=y\r\n"
                             "[LogSIM options2]\r\nPresent=Y\r\nBWD=Word\r\nSize=99\r\n"
                             "Pos1=2\r\nPos2=1\r\nDelay=10000\r\nSimSize=65536\r\n"
                             "[LogSIM options3]\r\nDelay=500x\r\n");
  SimulatorState s;
  ASSERT_TRUE(LoadSimulatorConfig(store, file, s));
  const logsimtype& a = s.LSim[1];
  EXPECT_EQ(a.Width, bajt);  // unknown width text: unchanged
  EXPECT_EQ(a.EpromType, 9);
  EXPECT_EQ(a.PinCount, 32);
  EXPECT_EQ(a.OELevel, highl);  // only "L" is low
  EXPECT_EQ(a.CELevel, highl);
  EXPECT_EQ(a.Slots, (Table1to4<std::uint8_t>{}));  // no unit outside 1..4
  EXPECT_FALSE(a.Complete);                         // claimed, but no units in its slots
  EXPECT_EQ(a.ResetDelay, 100);                     // 7 is not a delay
  EXPECT_FALSE(a.ResetBeforeEnabled);               // only "Y" is yes
  EXPECT_EQ(a.BufSize, 0);
  EXPECT_EQ(a.BufStart, 0);
  EXPECT_EQ(a.DevStart, 0);
  EXPECT_EQ(a.DevEnd, 0x1FFFF);  // the default window cut to the 27100
  const logsimtype& b = s.LSim[2];
  EXPECT_EQ(b.EpromType, 0);  // unknown position gives 2716
  EXPECT_EQ(b.PinCount, 24);
  EXPECT_TRUE(b.Complete);
  EXPECT_EQ(b.ResetDelay, 10000);
  EXPECT_EQ(b.BufSize, 65536);
  EXPECT_EQ(s.LSim[3].ResetDelay, 100);
  EXPECT_FALSE(s.LSim[4].Complete);
}

// A window written by hand is fitted to the simulator's EPROM and buffer
// as it is read, so that a download never reads past the buffer.
TEST_F(SimConfigFileTest, WindowIsFittedToTheEpromAndTheBuffer) {
  struct Case {
    const char* lines;
    std::int32_t buf_start, dev_start, dev_end;
    bool adjusted;
  };
  const Case cases[] = {
      {"Size=9\r\nBuffStart=524287\r\n", 0, 0, 0x7FFFF, true},
      {"Size=5\r\nBuffStart=524287\r\nDevEnd=65535\r\n", 0x70000, 0, 0xFFFF, true},
      {"Size=5\r\nBuffStart=458752\r\nDevStart=256\r\nDevEnd=65535\r\n", 0x70000, 0x100, 0xFFFF,
       false},
      {"Size=4\r\nDevStart=32753\r\nDevEnd=4096\r\n", 0, 0x7FC0, 0x7FC0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    test::WriteBytes(file, AbsentUnits() + "[LogSIM options1]\r\nPresent=Y\r\nPos1=1\r\n" +
                               "SimSize=524288\r\n" + c.lines);
    SimulatorState s;
    bool adjusted = !c.adjusted;
    ASSERT_TRUE(LoadSimulatorConfig(store, file, s, &adjusted));
    EXPECT_EQ(adjusted, c.adjusted);
    EXPECT_EQ(s.LSim[1].BufStart, c.buf_start);
    EXPECT_EQ(s.LSim[1].DevStart, c.dev_start);
    EXPECT_EQ(s.LSim[1].DevEnd, c.dev_end);
  }
}

}  // namespace
}  // namespace ks
