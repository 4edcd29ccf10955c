// The simconv tool: exit codes, messages and the saved range.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>

#include "elf_writer.hpp"
#include "file_fixture.hpp"
#include "support/elf_toolchain.hpp"

namespace ks::test {
namespace {

class SimconvTest : public FilesTest {
 protected:
  // Runs simconv with `args`; returns the exit code, stderr in `err`.
  int Simconv(const std::string& args, std::string* err = nullptr) {
    // stderr goes to a file in the test directory. stdout is not captured.
    const std::string cmd = std::string(KS_BIN_DIR) + "/simconv " + args + " 2>" + Path("err.txt");
    // std::system returns a wait status, not the exit code, so it is decoded below. A run ended by
    // a signal reports -1.
    const int status = std::system(cmd.c_str());
    if (err != nullptr) *err = Read(Path("err.txt"));
    std::filesystem::remove(Path("err.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(SimconvTest, ConvertsAndSavesTheLoadedRange) {
  // The type 04 record sets the upper address to 0x0001, so the data record for 0x0010 lands at
  // 0x10010. Its checksum byte AA is wrong; the next write uses the correct 42.
  Write("a.hex", ":020000040001F9\r\n:0400100011223344AA\r\n:00000001FF\r\n");
  // The record above has a wrong checksum: a failed load is exit code 1.
  std::string err;
  // A failed load writes no output file at all.
  EXPECT_EQ(Simconv(Path("a.hex") + " --to binary " + Path("a.bin"), &err), 1);
  EXPECT_NE(err.find("Error line in current file"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Path("a.bin")));

  Write("a.hex", ":020000040001F9\r\n:040010001122334442\r\n:00000001FF\r\n");
  ASSERT_EQ(Simconv(Path("a.hex") + " --to binary " + Path("a.bin")), 0);
  const std::string bin = Read(Path("a.bin"));
  // Binary output starts at address 0 and ends at the highest byte written: 0x10013 + 1 = 0x10014
  // bytes.
  ASSERT_EQ(bin.size(), 0x10014u);  // from 0 to the highest address written
  EXPECT_EQ(bin.substr(0x10010), "\x11\x22\x33\x44");
  // Addresses the file never set come out as 0xFF.
  EXPECT_EQ(static_cast<unsigned char>(bin[0]), 0xFF);

  // --start and --end are hex and inclusive. 0x10011..0x10012 saves 22 33 in one S2 record with
  // count 2 + 3 + 1 = 6.
  ASSERT_EQ(Simconv(Path("a.hex") + " --to motorola --start 10011 --end 10012 " + Path("a.mot")),
            0);
  EXPECT_EQ(Read(Path("a.mot")), "S206010011223392\r\nS804000000FB\r\n");

  // --at 20 places the raw bytes of the Motorola text at 0x20, so its leading "S2" shows up as 53
  // 32. Addresses 0..0x1F stay FF.
  ASSERT_EQ(Simconv("--from binary --at 20 " + Path("a.mot") + " --to asciispace " + Path("a.asc")),
            0);
  EXPECT_EQ(Read(Path("a.asc")).substr(0, 28), "0000 FF FF FF FF FF FF FF FF");
  EXPECT_NE(Read(Path("a.asc")).find("0020 53 32"), std::string::npos);
  // An end past the data but within the largest buffer: the bytes the file
  // did not set are saved as FF, as the checksums count them.
  Write("s.hex", ":0400000001020304F2\r\n:00000001FF\r\n");
  // --end 800 is inclusive, so the output is 0x801 bytes: four data bytes, then 0x7FD bytes of FF.
  ASSERT_EQ(Simconv(Path("s.hex") + " --to binary --end 800 " + Path("s.bin")), 0);
  const std::string padded = Read(Path("s.bin"));
  ASSERT_EQ(padded.size(), 0x801u);
  EXPECT_EQ(padded.substr(0, 4), "\x01\x02\x03\x04");
  EXPECT_EQ(padded.substr(4), std::string(0x7FD, '\xFF'));
}

TEST_F(SimconvTest, DataLeftOutOfTheLoadIsADistinctExit) {
  struct Case {
    const char* name;
    std::string file;
    int code;
    const char* message;  // expected on stderr
  };
  // Exit code 4 means the load finished but left data out. The last case expects 0 and an empty
  // message, which find matches at position 0.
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
  // out.bin is rewritten on each pass, so what is read after the loop comes from the last case
  // only.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("in.txt", c.file);
    std::string err;
    EXPECT_EQ(Simconv(Path("in.txt") + " --to binary " + Path("out.bin"), &err), c.code) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  // The last case wrote the whole range, up to the highest address.
  const std::string bin = Read(Path("out.bin"));
  // Records given out of address order are both placed. The file runs from 0 to 0x101, which is
  // 0x102 bytes.
  ASSERT_EQ(bin.size(), 0x102u);
  EXPECT_EQ(bin.substr(0x10, 2), "\xCC\xDD");
  EXPECT_EQ(bin.substr(0x100, 2), "\xAA\xBB");
}

TEST_F(SimconvTest, UsageAndMissingInput) {
  std::string err;
  // Exit code 2 is used for argument errors, 0 for --help and --version, and 1 for unreadable
  // input.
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
  // --end 10000 lies past the 16-bit Tektronix address space. The load succeeded, so the refusal
  // comes from the save.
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
  // --at is refused even without --from when the input is not read as binary.
  EXPECT_EQ(Simconv("--at 10 " + Path("a.hex") + " --to binary " + Path("o.bin")), 2);
  EXPECT_FALSE(std::filesystem::exists(Path("o.bin")));
}

// ELF is read, not written: the saved binary is objcopy's image of the file.
TEST_F(SimconvTest, ElfInputGivesObjcopysImageAndIsNoOutputFormat) {
  std::string skip, failure, err;
  // skip is set when the toolchain is unavailable. The test is then skipped rather than failed.
  const std::string elf = BuildFirmware(dir, true, true, skip, failure);
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_FALSE(elf.empty()) << failure;
  // objcopy's image, with gaps filled as 0xFF, is the reference the saved binary must equal byte
  // for byte.
  const std::vector<std::uint8_t> image = ObjcopyImage(dir, elf, "", 0xFF, failure);
  ASSERT_FALSE(image.empty()) << failure;
  ASSERT_EQ(Simconv("--from elf " + elf + " --to binary --start 1000 " + Path("fw.bin"), &err), 0)
      << err;
  EXPECT_EQ(Read(Path("fw.bin")), std::string(image.begin(), image.end()));

  EXPECT_EQ(Simconv("--from elf " + elf + " --to elf " + Path("fw2.elf"), &err), 2);
  EXPECT_NE(err.find("ELF is not a save format"), std::string::npos) << err;
  EXPECT_EQ(Simconv("--from elf --at 10 " + elf + " --to binary " + Path("at.bin"), &err), 2);
  EXPECT_NE(err.find("--at"), std::string::npos) << err;
  // The literal is split because \x7F followed by "ELF" would run on into the hex digits E and F.
  // The explicit length 7 keeps the embedded bytes.
  Write("cut.elf", std::string("\x7F"
                               "ELF\x01\x01\x01",
                               7));
  EXPECT_EQ(Simconv("--from elf " + Path("cut.elf") + " --to binary " + Path("cut.bin"), &err), 1);
  EXPECT_NE(err.find("truncated ELF header"), std::string::npos) << err;
  // Bytes beyond the largest buffer: what fits is saved, and exit code 4.
  ElfPlan big{
      .parts = {{.run_address = 0xFFFFEC, .load_address = 0xFFFFEC, .bytes = {1, 2, 3, 4, 5, 6}}}};
  // The six bytes start at 0xFFFFEC. Only the four up to 0xFFFFEF fit in the largest buffer, so
  // the exit code is 4 and four bytes are saved.
  Write("big.elf", WriteElf(big));
  EXPECT_EQ(
      Simconv("--from elf " + Path("big.elf") + " --to binary --start FFFFEC " + Path("big.bin"),
              &err),
      4)
      << err;
  EXPECT_EQ(Read(Path("big.bin")), std::string("\x01\x02\x03\x04", 4));
  // None of the refused runs above may have created its output file.
  for (const char* name : {"fw2.elf", "at.bin", "cut.bin"})
    EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
}

}  // namespace
}  // namespace ks::test

namespace ks::test {
namespace {

class SimconvChecksumTest : public FilesTest {
 protected:
  int Run(const std::string& args, std::string* out, std::string* err) {
    // Unlike Simconv, this captures both stdout and stderr so the printed checksums can be
    // compared exactly.
    const std::string cmd = std::string(KS_BIN_DIR) + "/simconv " + args + " >" + Path("out.txt") +
                            " 2>" + Path("err.txt");
    const int status = std::system(cmd.c_str());
    *out = Read(Path("out.txt"));
    *err = Read(Path("err.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(SimconvChecksumTest, PrintsTheSixChecksumsOfTheRange) {
  Write("nine.bin", "123456789");
  Write("nine.hex", ":090010003132333435363738390A\r\n:00000001FF\r\n");
  struct Case {
    const char* name;
    std::string args;
    int code;
    std::string out;
  };
  // Each line gives the value, its one's complement and its two's complement. The byte sum of
  // "123456789" is 0x31 + … + 0x39 = 477 = 0x01DD, so the three are 01DD, FE22 and FE23.
  const std::string nine =
      "Byte: 01DD FE22 FE23\n"
      "Word: D4D0 2B2F 2B30\n"
      "Byte (CY): 01DD FE22 FE23\n"
      "Word (CY): D4D0 2B2F 2B30\n"
      "CRC-CCITT: BEEF 4110 4111\n"
      "CRC-XModem: D52E 2AD1 2AD2\n";
  const std::string zero =
      "Byte: 0000 FFFF 0000\nWord: 0000 FFFF 0000\nByte (CY): 0000 FFFF 0000\n"
      "Word (CY): 0000 FFFF 0000\nCRC-CCITT: 0000 FFFF 0000\nCRC-XModem: 0000 FFFF 0000\n";
  // The one-byte case shows that a lone byte adds nothing to the word sums. In the past-the-file
  // case, six 0xFF bytes sum to 0x5FA. Their three words sum to 0x2FFFD, which is FFFD for Word;
  // adding the two carries back gives FFFF for Word (CY).
  const Case cases[] = {
      {"binary, up to the last byte loaded", "--from binary " + Path("nine.bin") + " --checksum", 0,
       nine},
      // Digits are text, and text in no format is not taken for bytes.
      {"text without a format", Path("nine.bin") + " --checksum", 1, ""},
      {"Intel HEX at 10", Path("nine.hex") + " --checksum --start 10", 0, nine},
      {"format given", "--from intelhex " + Path("nine.hex") + " --checksum --start 10 --end 18", 0,
       nine},
      {"one byte: the CRCs hold it",
       "--from binary " + Path("nine.bin") + " --checksum --start 4 --end 4", 0,
       "Byte: 0035 FFCA FFCB\nWord: 0000 FFFF 0000\nByte (CY): 0035 FFCA FFCB\n"
       "Word (CY): 0000 FFFF 0000\nCRC-CCITT: 0035 FFCA FFCB\nCRC-XModem: 0035 FFCA FFCB\n"},
      {"end below start", "--from binary " + Path("nine.bin") + " --checksum --start 5 --end 2", 0,
       zero},
      // Six bytes past the file are blank (0xFF).
      {"range past the loaded bytes",
       "--from binary " + Path("nine.bin") + " --checksum --start 1000 --end 1005", 0,
       "Byte: 05FA FA05 FA06\nWord: FFFD 0002 0003\nByte (CY): 05FA FA05 FA06\n"
       "Word (CY): FFFF 0000 0001\nCRC-CCITT: 6630 99CF 99D0\nCRC-XModem: 7FD6 8029 802A\n"},
      {"end beyond the largest buffer",
       "--from binary " + Path("nine.bin") + " --checksum --end FFFFF0", 2, ""},
      {"checksum with an output file",
       "--from binary " + Path("nine.bin") + " --checksum " + Path("x.bin"), 2, ""},
      {"checksum with --to", "--from binary " + Path("nine.bin") + " --checksum --to binary", 2,
       ""},
      {"missing input", Path("none.bin") + " --checksum", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out, err;
    EXPECT_EQ(Run(c.args, &out, &err), c.code) << err;
    EXPECT_EQ(out, c.out);
    // Any failing run must explain itself on stderr. stdout must match exactly, so it stays empty.
    if (c.code != 0) {
      EXPECT_FALSE(err.empty());
    }
  }
}

// --lanes: after the whole range, the six lines of each byte lane, each the
// same as the checksums of a file holding just that lane's bytes. Lanes
// follow the buffer addresses (the Intel HEX file starts at 11, lane 1 of 2).
TEST_F(SimconvChecksumTest, PrintsTheChecksumsOfEachByteLane) {
  Write("nine.bin", "123456789");
  // The record starts at 0x11, so '1' falls in lane 1 of 2. That is why the lanes are swapped
  // compared with nine.bin.
  Write("nine11.hex", ":0900110031323334353637383909\r\n:00000001FF\r\n");
  struct Case {
    std::string args;
    std::vector<std::string> lanes;  // the bytes of each lane, lane 0 first
  } cases[] = {
      {"--from binary " + Path("nine.bin") + " --checksum --lanes 2", {"13579", "2468"}},
      {"--from binary " + Path("nine.bin") + " --checksum --lanes 4 --start 1 --end 7",
       {"5", "26", "37", "48"}},
      {Path("nine11.hex") + " --checksum --start 11 --lanes 2", {"2468", "13579"}},
      {"--from binary " + Path("nine.bin") + " --checksum --lanes 4 --start 5 --end 2",
       {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out, err;
    ASSERT_EQ(Run(c.args, &out, &err), 0) << err;
    std::string want;
    // Builds the expected lane output by checksumming a file that holds only that lane's bytes and
    // prefixing each line with "Lane k ". An empty lane reuses the end-below-start run, which
    // prints the all-zero lines.
    for (std::size_t k = 0; k < c.lanes.size(); ++k) {
      std::string lane;
      if (c.lanes[k].empty()) {
        ASSERT_EQ(
            Run("--from binary " + Path("nine.bin") + " --checksum --start 5 --end 2", &lane, &err),
            0);
      } else {
        Write("lane.bin", c.lanes[k]);
        ASSERT_EQ(Run("--from binary " + Path("lane.bin") + " --checksum", &lane, &err), 0);
      }
      std::size_t from = 0;
      for (std::size_t nl; (nl = lane.find('\n', from)) != std::string::npos; from = nl + 1)
        want += "Lane " + std::to_string(k) + " " + lane.substr(from, nl + 1 - from);
    }
    // The lane lines must form the tail of the output, after the whole-range lines.
    ASSERT_GE(out.size(), want.size());
    EXPECT_EQ(out.substr(out.size() - want.size()), want);
    // Six lines for the whole range plus six for each lane: 18 with two lanes, 30 with four.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'),
              static_cast<long>(6 * (1 + c.lanes.size())));
  }
  for (const char* bad :
       {" --checksum --lanes 3", " --checksum --lanes", " --lanes 2 --to binary x.bin"}) {
    SCOPED_TRACE(bad);
    std::string out, err;
    // Each of these option mixes is an argument error, exit code 2.
    EXPECT_EQ(Run(Path("nine.bin") + bad, &out, &err), 2);
    EXPECT_FALSE(err.empty());
  }
}

}  // namespace
}  // namespace ks::test
