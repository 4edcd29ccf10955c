/*
 * Tests of startup command-line parsing. A table of argument lists is run through a fresh
 * CommandLine each time, and every row checks the StartupSwitches it produces. Further tests cover
 * the limits on port switches and on the parameter table, passing /DISABLE_LPT_DETECT on to the
 * port layer, the switches read outside the main parse, and the begin-run record file. Parse is
 * the shared path: it sets the configured special address before ParseCommandLine, because a
 * /SPEC_ switch that is not taken leaves that value in place.
 */
#include "shell/command_line.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "emu/virtual_lpt_bus.hpp"
#include "hw/lpt_ports.hpp"
#include "support/temp_folder.hpp"

namespace ks {
namespace {

using Args = std::vector<std::string>;

// configured_special defaults to 0, so table rows see 0 wherever no /SPEC_ value is taken.
StartupSwitches Parse(const Args& args, std::int32_t configured_special = 0) {
  CommandLine cl(args);
  cl.SetConfiguredSpecialAddress(configured_special);
  cl.ParseCommandLine();
  return cl.Switches;
}

// One row per behaviour: the arguments and a check of the switch record.
struct Case {
  const char* what;
  Args args;
  // A plain function pointer; the captureless lambdas in the table convert to it.
  void (*check)(const StartupSwitches&);
};

const Case kCases[] = {
    {"no parameters: every scan kind, nothing else",
     {},
     [](const StartupSwitches& s) {
       EXPECT_TRUE(s.ScanTvaLpt && s.ScanTvbLpt && s.ScanTvbCom);
       EXPECT_EQ(s.PortSwitchCount, 0);
       // -1 marks a choice that was not given.
       EXPECT_EQ(s.SizeIndex, -1);
       EXPECT_EQ(s.ResetBefore, -1);
       EXPECT_EQ(s.ResetState, -1);
       EXPECT_EQ(s.ExcludedLpt, -1);
       EXPECT_FALSE(s.Download || s.NoClose || s.Minimize || s.NoLptDetect);
     }},
    {"ports in any case",
     {"/lpt1", "/Lpt2", "/com12"},
     [](const StartupSwitches& s) {
       // Port names come back upper-cased, and each one counts toward PortSwitchCount.
       EXPECT_EQ(s.LptPorts, (Args{"LPT1", "LPT2"}));
       EXPECT_EQ(s.ComPorts, (Args{"COM12"}));
       EXPECT_EQ(s.PortSwitchCount, 3);
     }},
    {"/TVBCOM alone: only serial scanning",
     {"/tvbcom"},
     [](const StartupSwitches& s) {
       EXPECT_FALSE(s.ScanTvaLpt);
       EXPECT_FALSE(s.ScanTvbLpt);
       EXPECT_TRUE(s.ScanTvbCom);
       EXPECT_FALSE(s.AllScanKinds());
     }},
    {"EPROM names give size-order positions",
     {"/SIZE27100"},
     [](const StartupSwitches& s) { EXPECT_EQ(s.SizeIndex, 7); }},
    {"/SIZE27512 is position 5",
     {"/size27512"},
     [](const StartupSwitches& s) { EXPECT_EQ(s.SizeIndex, 5); }},
    {"an unknown EPROM name gives -1",
     {"/SIZE27513"},
     [](const StartupSwitches& s) { EXPECT_EQ(s.SizeIndex, -1); }},
    {"reset choices",
     {"/RESBEFoff", "/RESAFTDC", "/RESETON"},
     [](const StartupSwitches& s) {
       // For the reset before, OFF gives 2. For the reset after, DC gives 3. The plain reset state
       // takes 1 for ON and 0 for OFF.
       EXPECT_EQ(s.ResetBefore, 2);
       EXPECT_EQ(s.ResetAfter, 3);
       EXPECT_EQ(s.ResetState, 1);
     }},
    {"/RESBEFYES changes nothing, a later valid one counts",
     {"/RESBEFON", "/RESBEFYES", "/RESETOFF"},
     [](const StartupSwitches& s) {
       // /RESBEFYES is not a valid choice, so the 1 from /RESBEFON stays.
       EXPECT_EQ(s.ResetBefore, 1);
       EXPECT_EQ(s.ResetState, 0);
     }},
    {"windows in hexadecimal; invalid and zero values are 0",
     {"/DEVSTART0", "/DEVEND1fFf", "/BUFFSTART0x10"},
     [](const StartupSwitches& s) {
       // Values are hexadecimal without a prefix, so "1fFf" gives 0x1FFF. "0x10" is not accepted
       // and gives 0, the same as an explicit 0.
       EXPECT_EQ(s.DevStart, 0);
       EXPECT_EQ(s.DevEnd, 0x1FFF);
       EXPECT_EQ(s.BufStart, 0);
     }},
    {"/SPEC_ valid",
     {"/spec_2bc"},
     [](const StartupSwitches& s) {
       EXPECT_TRUE(s.SpecialGiven);
       EXPECT_EQ(s.SpecialAddress, 0x2BC);
     }},
    {"/SPEC_ invalid clears the special port",
     {"/SPEC_$2BC"},
     [](const StartupSwitches& s) {
       EXPECT_FALSE(s.SpecialGiven);
       EXPECT_EQ(s.SpecialAddress, 0);
     }},
    {"/-LPT decimal; garbage keeps no exclusion",
     {"/-LPT2", "/-LPTx"},
     [](const StartupSwitches& s) { EXPECT_EQ(s.ExcludedLpt, 2); }},
    {"/-LPT empty", {"/-LPT"}, [](const StartupSwitches& s) { EXPECT_EQ(s.ExcludedLpt, -1); }},
    {"flags, companion tag upper-cased without its slash",
     {"/download", "/NOCLOSE", "/minimize", "/Zelkor_abc"},
     [](const StartupSwitches& s) {
       EXPECT_TRUE(s.Download && s.NoClose && s.Minimize);
       // The tag is the whole switch without its slash, upper-cased, so /Zelkor_abc gives
       // ZELKOR_ABC.
       EXPECT_EQ(s.CompanionTag, "ZELKOR_ABC");
     }},
    {"the file name keeps its case",
     {"/file/home/Ann/Images/Boot.HEX"},
     [](const StartupSwitches& s) { EXPECT_EQ(s.FileName, "/home/Ann/Images/Boot.HEX"); }},
    {"a long path is not cut to the table's 200 characters",
     {"/FILE/" + std::string(300, 'a')},
     [](const StartupSwitches& s) { EXPECT_EQ(s.FileName.size(), 301u); }},
};

TEST(ParseCommandLine, SwitchTable) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // SCOPED_TRACE attaches the row's text to any failure inside check, since all rows share one
    // test.
    c.check(Parse(c.args));
  }
}

TEST(ParseCommandLine, SixteenLptSwitchesEndPassTwoAtTheFifteenth) {
  Args args;
  for (int i = 1; i <= 16; ++i) args.push_back("/LPT" + std::to_string(i));
  // Index 15 is right after /LPT15 and before /LPT16.
  args.insert(args.begin() + 15, "/SPEC_378");  // after the fifteenth
  args.push_back("/-LPT3");
  args.push_back("/TVALPT");  // pass 3 still sees everything
  const StartupSwitches s = Parse(args, 0x2BC);
  // The second pass stops at the fifteenth port switch. LPT16 is dropped, and the /SPEC_378 and
  // /-LPT3 after that point are not applied. /TVALPT is read by the third pass, so it still limits
  // scanning to the TVA LPT kind.
  ASSERT_EQ(s.LptPorts.size(), 15u);
  EXPECT_EQ(s.LptPorts.back(), "LPT15");
  EXPECT_FALSE(s.SpecialGiven);
  EXPECT_EQ(s.SpecialAddress, 0x2BC);  // the configured value stays
  EXPECT_EQ(s.ExcludedLpt, -1);
  EXPECT_TRUE(s.ScanTvaLpt);
  EXPECT_FALSE(s.ScanTvbCom);
}

// The table holds the 30 the channel carries: a switch in 30th place still
// counts (a longer line never gets this far).
TEST(ParseCommandLine, TableHoldsThirtyParametersAndSecondParseAgrees) {
  Args args;
  // Twenty-nine /comN switches plus /DOWNLOAD in the 30th place. The switch in the table's last
  // slot is still parsed, while the COM list stops at 15 entries.
  for (int i = 0; i < 30; ++i) args.push_back(i == 29 ? "/DOWNLOAD" : "/com" + std::to_string(i));
  CommandLine cl(args);
  cl.ParseCommandLine();
  // The table stores parameters upper-cased, and slots past the given ones are empty strings, as
  // the single-switch case below shows.
  EXPECT_EQ(cl.SavedParamCount, 30);
  EXPECT_EQ(cl.ParamTable[0], "/COM0");
  EXPECT_TRUE(cl.Switches.Download);
  EXPECT_EQ(cl.Switches.ComPorts.size(), 15u);
  const auto first = cl.Switches.ComPorts;
  // The table is parsed again on the same object, and the COM list must match the first parse.
  cl.ParseCommandLine();
  EXPECT_EQ(cl.Switches.ComPorts, first);

  CommandLine few({"/resetoff"});
  few.ParseCommandLine();
  EXPECT_EQ(few.ParamTable[0], "/RESETOFF");
  EXPECT_EQ(few.ParamTable[1], "");
}

TEST(ParseCommandLine, DisableLptDetectReachesThePortLayer) {
  FakeClock clock;
  emu::VirtualLptBus bus{clock};
  emu::VirtualPortDriver driver{bus};
  PortIo io;
  LptPorts ports{io, driver};
  CommandLine cl({"/disable_lpt_detect"});
  // The port layer is attached before ParseCommandLine, so the switch reaches LptPorts as well as
  // the switch record.
  cl.SetPortLayer(&ports);
  cl.ParseCommandLine();
  EXPECT_TRUE(cl.Switches.NoLptDetect);
  EXPECT_TRUE(ports.DisableLptDetect());
}

TEST(CommandLineOtherSwitches, LanguageTestAutoAddressesAndHelp) {
  CommandLine cl({"/IgnoreLngCrcX", "/A2bc", "/A$378", "/A10000", "/A0000000378", "/Hsk", "/HE"});
  // Only the beginning of a parameter is compared, so /IgnoreLngCrcX still counts.
  EXPECT_TRUE(cl.FindIgnoreLanguageCrc());
  cl.ReadAutoSwitches();
  // "$378" is not hexadecimal digits, 10000 is no port address, and only ten
  // characters are considered ("/A00000003").
  EXPECT_EQ(cl.ExtraLptAddresses, (std::vector<std::uint16_t>{0x2BC, 0x3}));
  // Only the first /H switch decides. Here /Hsk gives SK instead of the default E. In the second
  // object /HX comes first and names no variant, so the default SL is returned.
  EXPECT_EQ(cl.HelpFileVariant(HelpVariant::E), HelpVariant::SK);

  CommandLine other({"/HX", "/HS"});
  EXPECT_FALSE(other.FindIgnoreLanguageCrc());
  EXPECT_EQ(other.HelpFileVariant(HelpVariant::SL), HelpVariant::SL);  // only the first "/H" counts
}

TEST(CommandLineOtherSwitches, AtMostFifteenExtraAddresses) {
  // Twenty identical /A378 switches. Duplicates are kept, and the list stops at fifteen.
  Args args(20, "/A378");
  CommandLine cl(args);
  cl.ReadAutoSwitches();
  EXPECT_EQ(cl.ExtraLptAddresses.size(), 15u);
}

class BeginRunRecord : public ::testing::Test {
 protected:
  // The program path is only a name inside the temporary folder. The record is expected beside it,
  // and its header names the program by file name alone.
  std::string Program() const { return dir_.File("kestrosim"); }
  std::filesystem::path Record() const { return dir_ / "BEGINRUN.REC"; }
  test::TempFolder dir_{"ks-beginrun"};
};

TEST_F(BeginRunRecord, WrittenForAnySwitchStartingWithB) {
  // No parameter starts with /B, so nothing is written and the call returns false.
  EXPECT_FALSE(WriteBeginRunRecord({"/DOWNLOAD"}, Program()));
  EXPECT_FALSE(std::filesystem::exists(Record()));

  {
    // The old file is longer than the record, so the exact comparison below shows it is replaced
    // rather than overwritten from the start.
    std::ofstream(Record())
        << "old content that is longer than the record itself, and more, and more\n";
  }
  EXPECT_TRUE(WriteBeginRunRecord({"/x", "/buffstart100"}, Program()));
  std::ifstream in(Record(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The record is one header line followed by an empty line, both ending in CR LF.
  EXPECT_EQ(text.str(), " Record of reports, generated after start of programm kestrosim\r\n\r\n");
}

TEST_F(BeginRunRecord, ALinkInThePlaceOfTheFileIsNotFollowed) {
  const auto target = dir_ / "target";
  // A symbolic link sits where the record goes and points at a missing target. The writer returns
  // false and does not create the target.
  std::filesystem::create_symlink(target, Record());
  EXPECT_FALSE(WriteBeginRunRecord({"/B"}, Program()));
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

TEST(LanguageTestSwitch, AnyParameterBeginningWithIt) {
  struct Case {
    std::vector<std::string> args;
    bool on;
  };
  // Only a parameter that begins with /IGNORELNGCRC, in any case, turns the check on. A shorter
  // prefix, or any text before the slash, does not; an empty list gives false. On failure the
  // argument count helps tell the rows apart.
  const Case cases[] = {
      {{"/IGNORELNGCRC"}, true},
      {{"/FILEa.hex", "/ignorelngcrc_now"}, true},
      {{"/IGNORELNG"}, false},
      {{"x/IGNORELNGCRC"}, false},
      {{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasIgnoreLanguageCrc(c.args), c.on) << c.args.size();
}

}  // namespace
}  // namespace ks
