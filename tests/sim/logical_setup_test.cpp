/*
 * Tests the models behind the logical and physical setup dialogs, and the activation of a logical
 * simulator. LogicalSetupModel::Open copies a SimulatorState into a board that the dialog edits,
 * and SelectConfig, Drop and SetPresent change only that copy. Save writes the copy back and
 * drives the host to erase and reset, while ScanHardware and Demo act on the state at once. Drop
 * moves a unit from the free list, {0, unit}, into a slot, {lsim, slot}.
 */
#include "sim/logical_setup.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ks {
namespace {

// Records every host call in order. sims must point at the state before any call, and a rescan
// clears the records and marks the first found_on_rescan units present.
struct RecordingHost : LogicalSetupHost {
  std::vector<std::string> calls;
  SimulatorState* sims = nullptr;
  int found_on_rescan = 2;
  void RescanHardware() override {
    calls.push_back("scan");
    sims->ResetRecords();
    for (int u = 1; u <= found_on_rescan; ++u) sims->FSim[u].Present = true;
  }
  void LogLine(const std::string& english) override { calls.push_back("log:" + english); }
  void EraseBuffer(int n) override { calls.push_back("erase " + std::to_string(n)); }
  void BuffersErased() override { calls.push_back("erased"); }
  // Logs the active simulator at the moment of the call, showing which one Save makes active while
  // switching reset off.
  void SwitchResetOff(int n) override {
    calls.push_back("reset off " + std::to_string(n) + " active " +
                    std::to_string(sims->ActiveLSim));
  }
};

SimulatorState Present(int units) {
  SimulatorState s;
  for (int u = 1; u <= units; ++u) s.FSim[u].Present = true;
  return s;
}

std::vector<std::string> Names(std::span<const AllowedConfig> list) {
  std::vector<std::string> out;
  for (const AllowedConfig& c : list) out.emplace_back(c.Name);
  return out;
}

TEST(LogicalSetup, OpensAtTheSavedConfiguration) {
  struct Case {
    int units, config_index, item;
    std::vector<std::string> list;
  };
  const Case cases[] = {
      {0, 0, 0, {"None"}},
      {1, 0, 1, {"None", "1x Byte"}},  // one unit: "1x Byte" whatever is saved
      {1, 3, 1, {"None", "1x Byte"}},
      {2, 2, 2, {"None", "2x Byte", "1x Word"}},
      {3, 0, 0, {"None", "3x Byte", "1xWord, 1x Byte"}},
      {3, 9, 2, {"None", "3x Byte", "1xWord, 1x Byte"}},  // out of range: the last
  };
  for (const Case& c : cases) {
    // In the trace key, the tens digit is the unit count and the units digit is the saved index.
    SCOPED_TRACE(c.units * 10 + c.config_index);
    SimulatorState s = Present(c.units);
    s.FSim[1].ConfigIndex = c.config_index;
    LogicalSetupModel m;
    m.Open(s);
    EXPECT_EQ(Names(m.Configurations()), c.list);
    EXPECT_EQ(m.ConfigItem(), c.item);
    EXPECT_FALSE(m.EraseMark());
  }
}

TEST(LogicalSetup, ChoosingAConfigurationShowsItsPanelsAndUnassigns) {
  SimulatorState s = Present(3);
  s.FSim[1].LogicalSim = 1;
  s.LSim[1].Slots[1] = 1;
  s.LSim[1].Complete = true;
  LogicalSetupModel m;
  // Opening at None unassigns unit 1 in the copy, even though the saved tables link it.
  m.Open(s);  // "None": everything back in the list
  EXPECT_EQ(m.Board().units[1].LogicalSim, 0);
  EXPECT_FALSE(m.PanelShown(1));
  m.SelectConfig(2);  // "1xWord, 1x Byte"
  EXPECT_TRUE(m.EraseMark());
  EXPECT_TRUE(m.PanelShown(1));
  EXPECT_TRUE(m.PanelShown(2));
  EXPECT_FALSE(m.PanelShown(3));
  EXPECT_EQ(m.Board().lsims[1].Width, slovo);
  EXPECT_EQ(m.Board().lsims[2].Width, bajt);
  // Saving needs at least one complete logical simulator; the byte simulator may still be empty
  // once the word simulator is full.
  EXPECT_FALSE(m.CanSave());
  ASSERT_TRUE(m.Drop({0, 3}, {1, 1}));
  EXPECT_FALSE(m.CanSave());  // a word with one unit is not complete
  ASSERT_TRUE(m.Drop({0, 1}, {1, 2}));
  EXPECT_TRUE(m.CanSave());
  ASSERT_TRUE(m.Drop({0, 2}, {2, 1}));
  // Picking the same item again keeps the units; another one unassigns them.
  m.SelectConfig(2);
  EXPECT_EQ(m.Board().lsims[1].Slots[1], 3);
  m.SelectConfig(1);
  EXPECT_EQ(m.Board().lsims[1].Slots[1], 0);
  EXPECT_EQ(m.Board().units[3].LogicalSim, 0);
  EXPECT_EQ(m.Board().lsims[1].Width, bajt);
}

// ListBuilds counts list rebuilds. A rebuild happens only when SetPresent changes the number of
// present units, and the chosen item survives when no rebuild happens.
TEST(LogicalSetup, ListRebuiltOnlyWhenThePresentCountChanges) {
  SimulatorState s = Present(2);
  s.DemoMode = true;
  LogicalSetupModel m;
  m.Open(s);
  const int builds = m.ListBuilds();
  m.SetPresent(2, true);  // no change of N
  EXPECT_EQ(m.ListBuilds(), builds);
  m.SetPresent(3, true);
  EXPECT_EQ(m.ListBuilds(), builds + 1);
  EXPECT_EQ(Names(m.Configurations()),
            (std::vector<std::string>{"None", "3x Byte", "1xWord, 1x Byte"}));
  m.SelectConfig(2);
  m.SetPresent(4, false);  // already absent
  EXPECT_EQ(m.ListBuilds(), builds + 1);
  EXPECT_EQ(m.ConfigItem(), 2);
  // Outside demo mode the check box is not there.
  SimulatorState real = Present(2);
  LogicalSetupModel r;
  r.Open(real);
  r.SetPresent(3, true);
  EXPECT_FALSE(r.Board().units[3].Present);
}

// Save copies the config index, the links in both directions and the slots, and marks the
// simulator complete. It also clears its reset and file name, erases all four buffers, and
// switches reset off with that simulator made active, then restores ActiveLSim.
TEST(LogicalSetup, SaveWritesBackErasesAndSwitchesResetOff) {
  SimulatorState s = Present(2);
  s.ActiveLSim = 2;
  s.LSim[1].FileName = "a.hex";
  s.LSim[1].ResetOn = true;
  RecordingHost host;
  host.sims = &s;
  LogicalSetupModel m;
  m.Open(s);
  m.SelectConfig(2);  // "1x Word"
  ASSERT_TRUE(m.Drop({0, 2}, {1, 1}));
  ASSERT_TRUE(m.Drop({0, 1}, {1, 2}));
  // Nothing reaches the tables before the save.
  EXPECT_EQ(s.FSim[1].LogicalSim, 0);
  ASSERT_TRUE(m.Save(s, host));
  EXPECT_EQ(s.FSim[1].ConfigIndex, 2);
  EXPECT_EQ(s.FSim[1].LogicalSim, 1);
  EXPECT_EQ(s.FSim[2].LogicalSim, 1);
  EXPECT_EQ(s.LSim[1].Slots[1], 2);
  EXPECT_EQ(s.LSim[1].Slots[2], 1);
  EXPECT_TRUE(s.LSim[1].Complete);
  EXPECT_EQ(s.LSim[1].BufSize, 524288);
  EXPECT_FALSE(s.LSim[1].ResetOn);
  EXPECT_EQ(s.LSim[1].FileName, "");
  EXPECT_EQ(s.ActiveLSim, 2);  // restored; ChooseActive picks afterwards
  EXPECT_EQ(host.calls, (std::vector<std::string>{"erase 1", "erase 2", "erase 3", "erase 4",
                                                  "erased", "reset off 1 active 1"}));
}

TEST(LogicalSetup, SaveRefusedWhileNothingIsComplete) {
  SimulatorState s = Present(2);
  RecordingHost host;
  host.sims = &s;
  LogicalSetupModel m;
  m.Open(s);
  m.SelectConfig(2);
  ASSERT_TRUE(m.Drop({0, 1}, {1, 1}));
  // A refused save leaves both tables and the host untouched; FSim is compared through
  // SameFSimTable.
  const SimulatorState before = s;
  EXPECT_FALSE(m.Save(s, host));
  EXPECT_EQ(s.LSim, before.LSim);
  EXPECT_TRUE(SameFSimTable(s.FSim, before.FSim));
  EXPECT_TRUE(host.calls.empty());
}

TEST(LogicalSetup, ScanAndDemoActAtOnceAndDisableCancel) {
  SimulatorState s = Present(2);
  RecordingHost host;
  host.sims = &s;
  host.found_on_rescan = 3;
  LogicalSetupModel m;
  m.Open(s);
  EXPECT_TRUE(m.CancelEnabled());
  // Scanning writes to the state at once, so Cancel is disabled afterwards.
  m.ScanHardware(s, host);
  EXPECT_FALSE(m.CancelEnabled());
  EXPECT_EQ(m.Configurations().size(), 3u);
  EXPECT_EQ(m.Configurations()[1].Name, "3x Byte");
  m.Demo(s, host);
  // The second Demo call adds no log line.
  m.Demo(s, host);
  EXPECT_TRUE(s.DemoMode);
  EXPECT_TRUE(m.DemoMode());
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"scan", "log: Program is running in demo mode."}));
}

TEST(PhysicalSetup, WritesBackOnlyAChangedTable) {
  SimulatorState s = Present(2);
  PhysicalSetupModel m;
  m.Open(s);
  // Save reports whether the copy differed from the state, and writes it back only then.
  EXPECT_FALSE(m.Save(s));
  m.SetPresent(3, true);
  EXPECT_FALSE(s.FSim[3].Present);  // a copy until OK
  EXPECT_TRUE(m.Save(s));
  EXPECT_TRUE(s.FSim[3].Present);
}

}  // namespace
}  // namespace ks

#include "buffer/buffer_state.hpp"
#include "sim/choose_active.hpp"
#include "support/buffer_rig.hpp"

namespace ks {
namespace {

// ActivateLogical refuses an incomplete simulator and number 5, leaving ActiveLSim as it was. On
// success, it fits the EPROM type to the units (code 7 for 262144 bytes), and CBSIZE comes out at
// 2 * 262144 for this word-wide simulator.
TEST(ActivateLogical, OnlyACompleteSimulatorBecomesActive) {
  SimulatorState s = Present(2);
  s.LSim[1].Slots[1] = 1;
  s.LSim[1].Complete = true;
  s.LSim[1].BufSize = 65536;
  s.LSim[2].Width = slovo;
  s.LSim[2].Slots[1] = 2;  // half a word
  s.ActiveLSim = 1;
  test::BufferRig rig;
  BufferState& buffer = rig.buf;
  EXPECT_FALSE(ActivateLogical(s, buffer, 2));
  EXPECT_EQ(s.ActiveLSim, 1);
  EXPECT_FALSE(ActivateLogical(s, buffer, 5));
  s.LSim[2].Slots[2] = 1;
  s.LSim[2].Complete = true;
  s.LSim[2].BufSize = 262144;
  EXPECT_TRUE(ActivateLogical(s, buffer, 2));
  EXPECT_EQ(s.ActiveLSim, 2);
  EXPECT_EQ(s.LSim[2].EpromType, 7);  // fitted to the units
  EXPECT_EQ(buffer.CBSIZE, 2 * 262144);
}

}  // namespace
}  // namespace ks
