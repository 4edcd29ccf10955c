/*
 * Tests ReadManufacturerInfo on a written file and on the sim.mfr shipped in KS_BIN_DIR, and tests
 * VersionNumberOf on program version strings. Values are read only from the manufacturer section,
 * whose header is found in any letter case and with spaces around it, and some values are cut to a
 * fixed length. A read succeeds only when the program's version number matches the file's SIMVER.
 */
#include "shell/manufacturer_info.hpp"

#include <gtest/gtest.h>

#include "headless_driver.hpp"
#include "support/temp_folder.hpp"

namespace ks::test {
namespace {

TEST(ManufacturerInfo, ReadsAndCutsValues) {
  TempFolder dir;
  const std::string path = dir.File("sim.mfr");
  // Keys before the header and after [NEXT] are ignored, and so is the lowercase id. The
  // 30-character ID and the 200-character WWW test the cuts to 20 and 127 characters.
  WriteFile(path,
            Stamped("; comment\r\n[Other]\r\nID=WRONG\r\n  [manufacturer]  \r\nSIMVER=1.18\r\n"
                    "ID=" +
                    std::string(30, 'K') +
                    "\r\n"
                    "CUSTOMERSUPPORT=Kestro<BR>Lane 7<BR>\r\n"
                    "id=lower case key is not ours\r\n"
                    "WWW=" +
                    std::string(200, 'w') +
                    "\r\n"
                    "LOGO=../../etc/verylongname.png\r\n"
                    "[NEXT]\r\nPHONE=123\r\n"));
  ManufacturerInfo info;
  ASSERT_EQ(ReadManufacturerInfo(path, "1.18/05.2007", info), kMfrOk);
  EXPECT_EQ(info.id, std::string(20, 'K'));
  // Each <BR> in CUSTOMERSUPPORT becomes a CRLF line break in address.
  EXPECT_EQ(info.address, "Kestro\r\nLane 7\r\n");
  EXPECT_EQ(info.www.size(), 127u);
  // The expectations fit a read that drops the path and keeps at most 12 characters, since the
  // shipped kestro.png keeps its extension.
  EXPECT_EQ(info.logo, "verylongname");  // name part only, 12 characters
  EXPECT_EQ(info.phone, "");             // in the next section
}

TEST(ManufacturerInfo, VersionRules) {
  EXPECT_EQ(VersionNumberOf("1.18/05.2007"), "1.18");
  EXPECT_EQ(VersionNumberOf("1.18T/05.2007"), "1.18");
  EXPECT_EQ(VersionNumberOf("1.18"), "");
  TempFolder dir;
  const std::string path = dir.File("sim.mfr");
  WriteFile(path, Stamped("[MANUFACTURER]\r\nSIMVER=1.18\r\n"));
  ManufacturerInfo info;
  EXPECT_EQ(ReadManufacturerInfo(path, "1.18T/05.2007", info), kMfrOk);
  // The file says 1.18, so 1.19 is refused. A version without a slash has no number, which is a
  // separate error.
  EXPECT_EQ(ReadManufacturerInfo(path, "1.19/05.2007", info), kMfrWrongVersion);
  EXPECT_EQ(ReadManufacturerInfo(path, "1.18", info), kMfrBadProgramVersion);
  EXPECT_EQ(ReadManufacturerInfo(dir.File("none"), "1.18/x", info), kMfrMissing);
}

TEST(ManufacturerInfo, TheShippedFilePasses) {
  ManufacturerInfo info;
  ASSERT_EQ(ReadManufacturerInfo(KS_BIN_DIR "/sim.mfr", "1.18/05.2007", info), kMfrOk);
  EXPECT_EQ(info.id, "KESTRO");
  EXPECT_EQ(info.logo, "kestro.png");
  EXPECT_NE(info.address.find("\r\n"), std::string::npos);
}

}  // namespace
}  // namespace ks::test
