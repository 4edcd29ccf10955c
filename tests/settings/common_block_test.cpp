/*
 * Tests how the common block of the configuration file is read into ProgramOptions. Each test
 * writes bytes to a temporary file and calls ReadCommonBlock, which returns a failure count and
 * changes only the settings whose keys and values it accepts. The tests check key parsing, value
 * ranges, header and section rules, and the order of reading relative to LoadOptions.
 */
#include "settings/common_block.hpp"

#include <gtest/gtest.h>

#include "platform/posix_config_file_io.hpp"
#include "settings/config_store.hpp"
#include "settings/options_file.hpp"
#include "support/temp_folder.hpp"

namespace ks {
namespace {

// The fixture's members are built in declaration order, so dir must come before file, which takes
// its path from dir.
class CommonBlockTest : public ::testing::Test {
 protected:
  test::TempFolder dir;
  PosixConfigFileIo io;
  std::string file = dir.File("kestrosim.INI");
  ProgramOptions o;

  // Overwrites the file and reads it into the same o, so anything set by an earlier call carries
  // over unless o is reset.
  int Read(const std::string& content) {
    test::WriteBytes(file, content);
    return ReadCommonBlock(io, file, o);
  }
};

TEST_F(CommonBlockTest, AppliesEveryKey) {
  // The header line may have spaces around it and mixed case, and the section name is matched in
  // any case. A key may be followed by a space instead of '='. Remarks, keys of other sections and
  // unknown keys have no effect.
  const int failures = Read(
      "  header=zelkor sw CONFIGURATION ini file  \r\n"
      "[Other]\r\nCLEANBUFFER=FALSE\r\n"
      "[common]\r\n"
      "; a remark\r\n"
      "BufferName = work.$$1\r\n"
      "MONITORTYPE 2\r\nSOUNDTYPE=1\r\n"
      "LOADFILEFORMATCONFIRM=true\r\nINTELHEXINTERACT=TRUE\r\nCLEANBUFFER=TRUE\r\n"
      "CLEANVALUE=$1AB\r\nDISPLAYERRORS=FALSE\r\nHELPTYPE=4\r\n"
      "GENERALLOADMASK=*.DAT\r\nBINSAVEMASK=*.BIN\r\nHEXSAVEMASK=*.IHX\r\n"
      "MOTSAVEMASK=*.S19\r\nMOXSAVEMASK=*.MX\r\nMOSSAVEMASK=*.MS\r\n"
      "ASCIISPACEMASK=*.TXT\r\nTEKSAVEMASK=*.TK\r\nSECLOADMASK=*.SL\r\nSECSAVEMASK=*.SS\r\n"
      "JEDLOADMASK=*.JL\r\nJEDSAVEMASK=*.JS\r\nPOFLOADMASK=*.PL\r\nPOFSAVEMASK=*.VERYLONGMASK.X\r\n"
      "MODIFYHEXOFFSET=TRUE\r\nOFFSETVALUE=4096\r\nUNKNOWNKEY=1\r\n"
      "[SPEC]\r\nCLEANVALUE=7\r\n");
  // Zero means the header and block were found; unknown keys are not counted as failures.
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(o.Common.BufferName, "work.$$1");
  EXPECT_EQ(o.Common.MonitorType, 2);
  EXPECT_EQ(o.Common.SoundType, 1);
  EXPECT_EQ(o.SoundType, 0);  // the program's own sound setting is not touched
  EXPECT_TRUE(o.Load.ManualFormatSelect);
  EXPECT_TRUE(o.Load.IntelHexInteractive);
  EXPECT_TRUE(o.Load.EraseBeforeLoad);
  EXPECT_EQ(o.Load.EraseValue, 0xAB);  // low byte; [SPEC] ends the block
  EXPECT_FALSE(o.Common.DisplayErrors);
  EXPECT_EQ(o.Common.HelpType, 4);
  EXPECT_EQ(o.Masks.GeneralLoad, "*.DAT");
  // The expected order of o.Masks.Save is BIN, HEX, TEK, MOT, MOX, MOS, ASCII, which differs from
  // the order of the keys in the file.
  const std::array<std::string, 7> saves{"*.BIN", "*.IHX", "*.TK", "*.S19",
                                         "*.MX",  "*.MS",  "*.TXT"};
  EXPECT_EQ(o.Masks.Save, saves);
  EXPECT_EQ(o.Masks.SecLoad, "*.SL");
  EXPECT_EQ(o.Masks.SecSave, "*.SS");
  EXPECT_EQ(o.Masks.JedLoad, "*.JL");
  EXPECT_EQ(o.Masks.JedSave, "*.JS");
  EXPECT_EQ(o.Masks.PofLoad, "*.PL");
  EXPECT_EQ(o.Masks.PofSave, "*.VERYLONGMA");  // cut to 12 characters
  EXPECT_TRUE(o.Load.NegativeOffsetOn);
  EXPECT_EQ(o.Load.NegativeOffset, 4096);
}

TEST_F(CommonBlockTest, BadValuesLeaveSettingsAlone) {
  const ProgramOptions before;
  // Out-of-range numbers (MONITORTYPE=3, HELPTYPE=5), non-numbers, booleans other than TRUE/FALSE,
  // and keys without values are skipped, and they still add no failures.
  EXPECT_EQ(Read("Header=ZELKOR SW configuration INI file\r\n[COMMON]\r\n"
                 "MONITORTYPE=3\r\nSOUNDTYPE=x\r\nHELPTYPE=5\r\nCLEANBUFFER=yes\r\n"
                 "CLEANVALUE=$XY\r\nOFFSETVALUE=\r\nDISPLAYERRORS=0\r\nBINSAVEMASK\r\n"
                 "=\r\n   \r\n"),
            0);
  EXPECT_EQ(o.Common.MonitorType, before.Common.MonitorType);
  EXPECT_EQ(o.Common.SoundType, before.Common.SoundType);
  EXPECT_EQ(o.Common.HelpType, before.Common.HelpType);
  EXPECT_EQ(o.Load.EraseBeforeLoad, before.Load.EraseBeforeLoad);
  EXPECT_EQ(o.Load.EraseValue, before.Load.EraseValue);
  EXPECT_EQ(o.Load.NegativeOffset, before.Load.NegativeOffset);
  // DISPLAYERRORS=0 is not a boolean, so the default of true stays.
  EXPECT_TRUE(o.Common.DisplayErrors);
  EXPECT_EQ(o.Masks.Save[0], "*.*");
}

TEST_F(CommonBlockTest, HeaderAndBlockRules) {
  struct Case {
    const char* what;
    std::string content;
    int failures;
    bool applied;
  };
  const std::string header = "Header=ZELKOR SW configuration INI file\r\n";
  // Each case that cannot find the header on the first line or the [COMMON] line returns one
  // failure and applies nothing.
  const Case cases[] = {
      {"no header", "[COMMON]\r\nCLEANBUFFER=TRUE\r\n", 1, false},
      {"header on the second line", "\r\n" + header + "[COMMON]\r\nCLEANBUFFER=TRUE\r\n", 1, false},
      {"header longer than 50 characters",
       "Header=ZELKOR SW configuration INI file and more\r\n"
       "[COMMON]\r\nCLEANBUFFER=TRUE\r\n",
       1, false},
      {"no [COMMON] line", header + "[SPEC]\r\nCLEANBUFFER=TRUE\r\n", 1, false},
      {"LF line ends", "Header=ZELKOR SW configuration INI file\n[COMMON]\nCLEANBUFFER=TRUE\n", 0,
       true},
      {"block up to the end of the file", header + "[COMMON]\r\nCLEANBUFFER TRUE", 0, true},
      {"empty file", "", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Resets the options so an earlier case's CLEANBUFFER cannot pass the applied check.
    o = ProgramOptions{};
    EXPECT_EQ(Read(c.content), c.failures);
    EXPECT_EQ(o.Load.EraseBeforeLoad, c.applied);
  }
  o = ProgramOptions{};
  // A missing file and a path that is a folder each count as one failure.
  EXPECT_EQ(ReadCommonBlock(io, dir.File("missing.INI"), o), 1);
  EXPECT_EQ(ReadCommonBlock(io, dir.path(), o), 1);  // a folder
}

// Read after the options, the block wins over the "Hex load oprions" section.
TEST_F(CommonBlockTest, BlockWinsOverTheOptionsSection) {
  test::WriteBytes(file,
                   "Header=ZELKOR SW configuration INI file\r\n[COMMON]\r\nCLEANBUFFER=FALSE\r\n"
                   "CLEANVALUE=0\r\n[SPEC]\r\n[Hex load oprions]\r\nErase mode=Y\r\n"
                   "Erase value=85\r\n");
  ConfigStore store(io);
  LoadOptions(store, file, "/opt", o);
  EXPECT_TRUE(o.Load.EraseBeforeLoad);
  EXPECT_EQ(o.Load.EraseValue, 85);
  // ReadCommonBlock must be called after LoadOptions; the other order would let the options
  // section override the block.
  EXPECT_EQ(ReadCommonBlock(io, file, o), 0);
  EXPECT_FALSE(o.Load.EraseBeforeLoad);
  EXPECT_EQ(o.Load.EraseValue, 0);
}

}  // namespace
}  // namespace ks
