// The simconv tool: exit codes, messages and the saved range.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "file_fixture.hpp"

namespace ks::test {
namespace {

class SimconvTest : public FilesTest {
 protected:
  // Runs simconv with `args`; returns the exit code, stderr in `err`.
  int Simconv(const std::string& args, std::string* err = nullptr) {
    const std::string cmd = std::string(KS_BIN_DIR) + "/simconv " + args + " 2>" + Path("err.txt");
    const int status = std::system(cmd.c_str());
    if (err != nullptr) *err = Read(Path("err.txt"));
    std::filesystem::remove(Path("err.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(SimconvTest, ConvertsAndSavesTheLoadedRange) {
  Write("a.hex", ":020000040001F9\r\n:0400100011223344AA\r\n:00000001FF\r\n");
  // The record above has a wrong checksum: a failed load is exit code 1.
  std::string err;
  EXPECT_EQ(Simconv(Path("a.hex") + " --to binary " + Path("a.bin"), &err), 1);
  EXPECT_NE(err.find("Error line in current file"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Path("a.bin")));

  Write("a.hex", ":020000040001F9\r\n:040010001122334442\r\n:00000001FF\r\n");
  ASSERT_EQ(Simconv(Path("a.hex") + " --to binary " + Path("a.bin")), 0);
  const std::string bin = Read(Path("a.bin"));
  ASSERT_EQ(bin.size(), 0x10014u);  // from 0 to the highest address written
  EXPECT_EQ(bin.substr(0x10010), "\x11\x22\x33\x44");
  EXPECT_EQ(static_cast<unsigned char>(bin[0]), 0xFF);

  ASSERT_EQ(Simconv(Path("a.hex") + " --to motorola --start 10011 --end 10012 " + Path("a.mot")),
            0);
  EXPECT_EQ(Read(Path("a.mot")), "S206010011223392\r\nS804000000FB\r\n");

  ASSERT_EQ(Simconv("--from binary --at 20 " + Path("a.mot") + " --to asciispace " + Path("a.asc")),
            0);
  EXPECT_EQ(Read(Path("a.asc")).substr(0, 28), "0000 FF FF FF FF FF FF FF FF");
  EXPECT_NE(Read(Path("a.asc")).find("0020 53 32"), std::string::npos);
}

TEST_F(SimconvTest, DataLeftOutOfTheLoadIsADistinctExit) {
  struct Case {
    const char* name;
    std::string file;
    int code;
    const char* message;  // expected on stderr
  };
  const Case cases[] = {
      {"Motorola record beyond 16 MiB",
       "S30900000010112233443C\r\nS30901000000112233444B\r\nS9030000FC\r\n", 4,
       "Target loading address out of supported buffer range"},
      {"MOS record past 64 KiB on the last line", ";04FFFE11223344FD54\r\n", 4,
       "was not loaded whole"},
      {"Tektronix lines after the end record", "/01000102FF1E\r\n/00000000\r\n/01000102FF1E\r\n", 4,
       "Warning: The file wasn't loaded all"},
      {"MOS records out of address order", ";020100AABBFE97\r\n;020010CCDDFE44\r\n;0000\r\n", 0,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("in.txt", c.file);
    std::string err;
    EXPECT_EQ(Simconv(Path("in.txt") + " --to binary " + Path("out.bin"), &err), c.code) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  // The last case wrote the whole range, up to the highest address.
  const std::string bin = Read(Path("out.bin"));
  ASSERT_EQ(bin.size(), 0x102u);
  EXPECT_EQ(bin.substr(0x10, 2), "\xCC\xDD");
  EXPECT_EQ(bin.substr(0x100, 2), "\xAA\xBB");
}

TEST_F(SimconvTest, UsageAndMissingInput) {
  std::string err;
  EXPECT_EQ(Simconv("", &err), 2);
  EXPECT_NE(err.find("usage"), std::string::npos);
  EXPECT_EQ(Simconv("--to pdf in out"), 2);
  EXPECT_EQ(Simconv("--help"), 0);
  EXPECT_EQ(Simconv("--version"), 0);
  EXPECT_EQ(Simconv(Path("none.hex") + " --to binary " + Path("o.bin"), &err), 1);
  EXPECT_EQ(Simconv("--from intelhex " + Path("none.hex") + " --to binary " + Path("o.bin"), &err),
            1);
  EXPECT_NE(err.find("File access error. (Press any key...)"), std::string::npos);
  Write("x.bin", "12345");
  EXPECT_EQ(
      Simconv("--from binary " + Path("x.bin") + " --to tektronix --end 10000 " + Path("o.tek"),
              &err),
      1);
  EXPECT_NE(err.find("out of range"), std::string::npos);

  // --at places binary input only.
  Write("a.hex", ":040010001122334442\r\n");
  EXPECT_EQ(
      Simconv("--from intelhex --at 10 " + Path("a.hex") + " --to binary " + Path("o.bin"), &err),
      2);
  EXPECT_NE(err.find("--at"), std::string::npos);
  EXPECT_EQ(Simconv("--at 10 " + Path("a.hex") + " --to binary " + Path("o.bin")), 2);
  EXPECT_FALSE(std::filesystem::exists(Path("o.bin")));
}

}  // namespace
}  // namespace ks::test
