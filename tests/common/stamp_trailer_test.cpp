// The stamp-trailer build tool, run as a separate process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/file_contents.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

struct Run {
  int exit_code;
  std::string out;
};

// Runs the built tool through the shell, drops its standard error and collects its standard
// output. The exit code is -1 when popen fails or the process did not exit normally.
Run Exec(const std::string& args) {
  const std::string cmd = std::string(KS_BIN_DIR) + "/stamp-trailer " + args + " 2>/dev/null";
  Run r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p) != nullptr) r.out += buf;
  const int status = pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Each test writes its inputs and outputs in a temporary folder of its own.
class StampTrailer : public ::testing::Test {
 protected:
  fs::path Write(const std::string& name, const std::string& bytes) {
    return dir.Write(name, bytes);
  }
  ks::test::TempFolder dir{"ks-stamp"};
};

TEST_F(StampTrailer, StampsAndChecks) {
  auto in = Write("abc", "abc");
  auto out = dir / "abc.stamped";
  ASSERT_EQ(Exec(in.string() + " " + out.string()).exit_code, 0);
  // The stamped file is the input followed by four trailer bytes.
  EXPECT_EQ(ks::test::ReadText(out), std::string("abc\x64\x00\x9D\xC8", 7));

  auto check = Exec("--check " + out.string());
  EXPECT_EQ(check.exit_code, 0);
  // --check prints its result code, and 0 means the trailer matches.
  EXPECT_EQ(check.out, "0\n");

  auto ffff = Write("ffff", std::string(4, '\xFF'));
  // A file of four 0xFF bytes passes as an empty payload with its trailer.
  EXPECT_EQ(Exec("--check " + ffff.string()).exit_code, 0);

  auto changed = Write("changed", std::string("abd\x64\x00\x9D\xC8", 7));
  check = Exec("--check " + changed.string());
  EXPECT_NE(check.exit_code, 0);
  // A changed payload byte prints -2 and exits nonzero.
  EXPECT_EQ(check.out, "-2\n");
}

TEST_F(StampTrailer, CrLfConversionHappensBeforeStamping) {
  auto in = Write("text", "a\nb\r\nc\n");
  auto out = dir / "text.out";
  ASSERT_EQ(Exec("--crlf " + in.string() + " " + out.string()).exit_code, 0);
  const auto stamped = ks::test::ReadText(out);
  // Lone LF becomes CRLF and an existing CRLF stays as it is. The trailer is computed after the
  // conversion, which is why --check still passes.
  EXPECT_EQ(stamped.substr(0, stamped.size() - 4), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(Exec("--check " + out.string()).exit_code, 0);
}

// A code-page run converts UTF-8 text to that page, writes CRLF line ends and appends a trailer. A
// character missing from the page exits with 3, an unsupported page with 2, and invalid UTF-8 with
// 3. A --unicode run writes UTF-16LE with a two-byte sum instead of the trailer.
TEST_F(StampTrailer, LanguageFilesInTheirCodePageOrAsUnicodeWithTheirSum) {
  struct Case {
    const char* option;
    std::string in;
    int exit_code;
    std::string out;  // without the trailer of the ANSI form
  } cases[] = {
      {"--code-page 1252", "M\xC3\xA4r\n", 0, "M\xE4r\r\n"},
      {"--code-page 1250", "\xC4\x8D\n", 0, "\xE8\r\n"},
      {"--code-page 1251", "\xD0\xB6\n", 0, "\xE6\r\n"},
      {"--code-page 1252", "\xD0\xB6\n", 3, ""},  // no such character in 1252
      {"--code-page 437", "a\n", 2, ""},
      // FF FE, "ä" CR LF, then the sum 0x559C little-endian
      {"--unicode", "\xC3\xA4\n", 0, std::string("\xFF\xFE\xE4\x00\r\x00\n\x00\x9C\x55", 10)},
      {"--unicode", "\xC3", 3, ""},
  };
  for (const auto& c : cases) {
    auto in = Write("in", c.in);
    auto out = dir / "out";
    // Removes the previous case's output, so a failing case really proves that it wrote nothing.
    fs::remove(out);
    EXPECT_EQ(Exec(std::string(c.option) + " " + in.string() + " " + out.string()).exit_code,
              c.exit_code)
        << c.option;
    if (c.exit_code != 0) {
      EXPECT_FALSE(fs::exists(out)) << c.option;
      continue;
    }
    const std::string written = ks::test::ReadText(out);
    EXPECT_EQ(written.substr(0, c.out.size()), c.out) << c.option;
    if (std::string(c.option) != "--unicode") {
      EXPECT_EQ(written.size(), c.out.size() + 4);
      EXPECT_EQ(Exec("--check " + out.string()).exit_code, 0);
    } else {
      EXPECT_EQ(written.size(), c.out.size());
    }
  }
}

// A missing input, a missing output folder or no arguments all exit with 2, and no output file is
// created.
TEST_F(StampTrailer, MissingOrUnreadableFilesExitWith2) {
  EXPECT_EQ(Exec((dir / "nope").string() + " " + (dir / "out").string()).exit_code, 2);
  EXPECT_FALSE(fs::exists(dir / "out"));
  EXPECT_EQ(Exec("--check " + (dir / "nope").string()).exit_code, 2);
  auto in = Write("x", "x");
  EXPECT_EQ(Exec(in.string() + " " + (dir / "no-such-dir" / "out").string()).exit_code, 2);
  EXPECT_EQ(Exec("").exit_code, 2);
}

// The data files built beside the tool must pass --check.
TEST(DataFiles, TheBuildStampsTheProtectedFiles) {
  for (const char* name : {"sim.mfr", "siml_en.msg"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Exec(std::string("--check ") + KS_BIN_DIR + "/" + name).exit_code, 0);
  }
}

}  // namespace
