// Binary loads and saves, and the output-file machinery every saver shares.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <numeric>

#include "file_fixture.hpp"

namespace ks::test {
namespace {

std::vector<std::uint8_t> Pattern(std::size_t n, unsigned seed = 7) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 31 + seed) ^ (i >> 8));
  return v;
}

TEST_F(FilesTest, BinaryLoadStartsAtTheGivenAddressAndGrowsPastTheEnd) {
  const auto data = Pattern(5000);
  // The requested range 0x100..0x1FF holds only 256 bytes, yet the whole 5000-byte file is placed
  // from 0x100. Its last byte lands at 0x100 + 4999 = 0x1487 (5255), which lies past 2 × 2048 =
  // 4096 and within 3 × 2048 = 6144.
  ASSERT_EQ(Load(Write("a.bin", data), kFormatBinary, 0x100, 0x1FF), kTransferDone);
  EXPECT_EQ(buffer.CBSIZE, 2048 * 3);  // 0x100 + 5000 bytes need three steps
  EXPECT_EQ(Bytes(0x100, 5000), data);
  // The byte just below the start address keeps the buffer's untouched value of 0xFF.
  EXPECT_EQ(buffer.RBUFFER(0xFF), 0xFF);
  EXPECT_EQ(files.loaded.size, 5000);
  // The highest value is counted from the start of the file (size − 1), not from the buffer
  // address 0x1487.
  EXPECT_EQ(files.loaded.highest, 4999);
  EXPECT_TRUE(StatusShown("Loading data from disk to buffer - done"));
  EXPECT_TRUE(dialogs.informs.empty());
  // A load that ends in kTransferDone leaves the buffer marked unchanged.
  EXPECT_FALSE(buffer.BUFFCHANGED);
  EXPECT_EQ(files.current.buffer_file_name, Path("a.bin"));
}

TEST_F(FilesTest, BinaryLoadOfAnEmptyFileSucceedsWithNothingLoaded) {
  // An empty file is a successful load: nothing is written, and byte 0 keeps its 0xFF.
  ASSERT_EQ(Load(Write("e.bin", ""), kFormatBinary), kTransferDone);
  EXPECT_EQ(files.loaded.size, 0);
  EXPECT_EQ(buffer.RBUFFER(0), 0xFF);
}

TEST_F(FilesTest, BinaryLoadInWordBufferStartsAtTheWordAddress) {
  buffer.CURRVIEW = kViewX16;
  // In the x16 view BSIZE counts words, so it is set to half of CBSIZE before the load.
  buffer.BSIZE = buffer.CBSIZE / 2;
  // The word start address 0x10 becomes byte offset 0x20, so the byte just below it (0x1F) must
  // stay 0xFF.
  ASSERT_EQ(Load(Write("w.bin", Pattern(3000)), kFormatBinary, 0x10, 0x20), kTransferDone);
  EXPECT_EQ(buffer.RBUFFER(0x1F), 0xFF);
  EXPECT_EQ(Bytes(0x20, 3000), Pattern(3000));
  // The data ends at byte 0x20 + 3000, so the buffer has to grow. BSIZE must still follow CBSIZE
  // as its half once that growth is done.
  EXPECT_EQ(buffer.BSIZE, buffer.CBSIZE / 2);
}

TEST_F(FilesTest, BinaryLoadStopsAtTheLargestBuffer) {
  const std::string path = Path("big.bin");
  {
    std::vector<std::uint8_t> chunk(1 << 20, 0x5A);
    std::ofstream f(path, std::ios::binary);
    // Writes 17 chunks of 1 MiB each, 17825792 bytes in all. That is more than the 0xFFFFF0
    // (16777200) bytes the buffer can reach.
    for (int i = 0; i < 17; ++i) f.write(reinterpret_cast<const char*>(chunk.data()), chunk.size());
  }
  ASSERT_EQ(Load(path, kFormatBinary), kTransferDone);
  EXPECT_EQ(buffer.CBSIZE, 0xFFFFF0);  // the largest buffer, filled to its last byte
  EXPECT_EQ(buffer.RBUFFER(buffer.CBSIZE - 1), 0x5A);
  // A file too large for the buffer still ends in kTransferDone. It is flagged incomplete and
  // announced with kNotAll and kWait rather than halting.
  EXPECT_TRUE(files.state.incomplete);
  EXPECT_TRUE(StatusShown(kNotAll));
  EXPECT_TRUE(Informed(kWait));
  // loaded.size reports the whole file length, not the part that fit.
  EXPECT_EQ(files.loaded.size, 17 << 20);
  EXPECT_TRUE(halt.messages.empty());
}

TEST_F(FilesTest, BinaryLoadFailures) {
  // Missing file and a directory: nothing written, result 1.
  EXPECT_EQ(Load(Path("missing.bin"), kFormatBinary), kTransferFailed);
  // A directory path fails the same way as a missing file, with the same access-error message.
  EXPECT_EQ(Load(dir.path(), kFormatBinary), kTransferFailed);
  EXPECT_EQ(dialogs.informs,
            (std::vector<std::string>(2, "File access error. (Press any key...)")));
  EXPECT_EQ(files.loaded.size, 0);

  // A read error after the first blocks leaves the buffer as it was.
  fs.fail_read_after = 4096;
  dialogs.informs.clear();
  // Reads fail once 4096 bytes have been read. Unlike a cancel, the failure keeps none of the
  // earlier blocks: the buffer stays at 2048 bytes of 0xFF.
  EXPECT_EQ(Load(Write("r.bin", Pattern(10000)), kFormatBinary), kTransferFailed);
  EXPECT_EQ(dialogs.informs, (std::vector<std::string>{"Disk read error (press any key..)"}));
  EXPECT_EQ(buffer.CBSIZE, 2048);
  EXPECT_EQ(Bytes(0, 2048), std::vector<std::uint8_t>(2048, 0xFF));
  // Each progress window the failing load opened has been closed again.
  EXPECT_EQ(progress.opened, progress.closed);
}

TEST_F(FilesTest, BinaryLoadCancelKeepsTheBlocksLoaded) {
  // The second progress poll reports a cancel. By then only the first 2048-byte block has been
  // placed.
  progress.cancel_at_poll = 2;
  const auto data = Pattern(8000);
  EXPECT_EQ(Load(Write("c.bin", data), kFormatBinary), kTransferCancelled);
  EXPECT_TRUE(StatusShown("Access canceled by user"));
  // The cancel path is expected to leave exactly 1000 units of idle time on the fixture clock.
  EXPECT_EQ(clock.Idled(), 1000u);
  EXPECT_EQ(Bytes(0, 2048), std::vector<std::uint8_t>(data.begin(), data.begin() + 2048));
  EXPECT_EQ(buffer.CBSIZE, 2048);  // the second block was never placed
  // A cancelled load still records the file name for the buffer.
  EXPECT_EQ(files.current.buffer_file_name, Path("c.bin"));
}

TEST_F(FilesTest, BinarySaveWritesTheRangeInWordsOrBytes) {
  const auto data = Pattern(1024);
  Fill(0, data);
  // The range is inclusive, so 0x10..0x2F writes 0x20 = 32 bytes.
  ASSERT_EQ(files.SaveBufferToFile(Path("s.bin"), kFormatBinary, 0x10, 0x2F), kTransferDone);
  EXPECT_EQ(Read(Path("s.bin")), std::string(data.begin() + 0x10, data.begin() + 0x30));

  buffer.CURRVIEW = kViewX16;
  // In the x16 view the range counts words: 0..0xFF is 256 words, which makes 512 bytes.
  ASSERT_EQ(files.SaveBufferToFile(Path("w.bin"), kFormatBinary, 0, 0xFF), kTransferDone);
  EXPECT_EQ(Read(Path("w.bin")).size(), 512u);
  // Only the two saved files exist afterwards; no temporary file is left in the folder.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"s.bin", "w.bin"}));
}

TEST_F(FilesTest, SaveOutsideTheBufferIsRefused) {
  // An end equal to CBSIZE is one byte past the buffer, so the save is refused.
  EXPECT_EQ(files.SaveBufferToFile(Path("o.bin"), kFormatBinary, 0, buffer.CBSIZE),
            kTransferFailed);
  // A start above the end is also refused. Neither refusal halts or creates a file.
  EXPECT_EQ(files.SaveBufferToFile(Path("o.bin"), kFormatBinary, 10, 5), kTransferFailed);
  EXPECT_TRUE(halt.messages.empty());
  EXPECT_TRUE(Listing().empty());
}

TEST_F(FilesTest, SaveCancelledMidwayKeepsTheBlocksWritten) {
  const auto data = Pattern(10000);
  Fill(0, data);
  progress.cancel_at_poll = 2;
  ASSERT_EQ(files.SaveBufferToFile(Path("c.bin"), kFormatBinary, 0, 9999), kTransferCancelled);
  // Two 2048-byte blocks are written before the cancel on the second poll, so the file keeps 4096
  // bytes.
  EXPECT_EQ(Read(Path("c.bin")), std::string(data.begin(), data.begin() + 4096));
  EXPECT_TRUE(StatusShown("Access canceled by user"));
}

TEST_F(FilesTest, OverwriteQuestion) {
  Fill(0, Pattern(64));
  const std::string path = Write("x.bin", "old");
  // Answering "N" fails the save and leaves the old contents in place. Answering "Y" replaces them
  // with the 64 buffer bytes.
  dialogs.continue_answer = "N";
  EXPECT_EQ(files.SaveBufferToFile(path, kFormatBinary, 0, 63), kTransferFailed);
  EXPECT_EQ(dialogs.asked,
            (std::vector<std::string>{"File exist - owerwrite ? (Y or <CR>, N or <ESC>)"}));
  EXPECT_EQ(Read(path), "old");
  dialogs.continue_answer = "Y";
  EXPECT_EQ(files.SaveBufferToFile(path, kFormatBinary, 0, 63), kTransferDone);
  EXPECT_EQ(Read(path).size(), 64u);
}

TEST_F(FilesTest, DiskFullLeavesTheOldFileAndNoPartialOne) {
  Fill(0, Pattern(100000));
  const std::string path = Write("full.hex", "previous contents");
  struct Case {
    FileFormat format;
    std::int32_t end;
  };
  // Each format's range yields more than 70000 bytes of output. For example, binary 0..99999
  // writes 100000 bytes.
  for (const Case c : {Case{kFormatBinary, 99999}, Case{kFormatIntelHex, 99999},
                       Case{kFormatMotorola, 99999}, Case{kFormatTektronix, 0xFFFF},
                       Case{kFormatMos, 0xFFFF}, Case{kFormatAsciiSpace, 0xFFFF}}) {
    SCOPED_TRACE(int{c.format});
    // The write limit is set again on every pass, so each format meets the same full disk.
    fs.fail_write_after = 70000;
    dialogs.informs.clear();
    EXPECT_EQ(files.SaveBufferToFile(path, c.format, 0, c.end), kTransferFailed);
    EXPECT_EQ(dialogs.informs, (std::vector<std::string>{" Disk write error (press any key...)"}));
    // After a write failure the old file is intact and no partial or temporary file remains beside
    // it.
    EXPECT_EQ(Read(path), "previous contents");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"full.hex"}));
    EXPECT_EQ(progress.opened, progress.closed);
  }
}

TEST_F(FilesTest, OutputFileCreationFailures) {
  Fill(0, Pattern(64));
  // The fixture's free_space chooses the creation failure. 10 bytes is too little for 64, giving
  // "Not enough space"; −1 and −2 are expected to give the not-ready and write-error messages.
  fs.free_space = 10;
  EXPECT_EQ(files.SaveBufferToFile(Path("a.bin"), kFormatBinary, 0, 63), kTransferFailed);
  fs.free_space = -1;
  EXPECT_EQ(files.SaveBufferToFile(Path("a.bin"), kFormatBinary, 0, 63), kTransferFailed);
  fs.free_space = -2;
  EXPECT_EQ(files.SaveBufferToFile(dir.File("no-such-dir/a.bin"), kFormatBinary, 0, 63),
            kTransferFailed);
  EXPECT_EQ(dialogs.informs,
            (std::vector<std::string>{"Not enough space to save (press any key...)",
                                      "Drive is not ready (press any key...)",
                                      " Disk write error (press any key...)"}));
  EXPECT_TRUE(Listing().empty());
}

TEST_F(FilesTest, CreationErrorsByKind) {
  Fill(0, Pattern(64));
  fs.create_error = kErrAccessDenied;
  EXPECT_EQ(files.SaveBufferToFile(Path("a.bin"), kFormatBinary, 0, 63), kTransferFailed);
  fs.create_error = kErrWriteProtected;
  EXPECT_EQ(files.SaveBufferToFile(Path("a.bin"), kFormatBinary, 0, 63), kTransferFailed);
  EXPECT_EQ(dialogs.informs,
            (std::vector<std::string>{"File access denied. (Press any key...)",
                                      " Disk is write - protected (press any key...)"}));
  // MapErrno gives EACCES and EROFS their own kinds. ENOSPC falls into kErrOther.
  EXPECT_EQ(MapErrno(EACCES), kErrAccessDenied);
  EXPECT_EQ(MapErrno(EROFS), kErrWriteProtected);
  EXPECT_EQ(MapErrno(ENOSPC), kErrOther);
}

TEST_F(FilesTest, ReadOnlyFolderIsAccessDenied) {
  // A process running as root can write into a folder without write permission, so the test would
  // not fail there.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  Fill(0, Pattern(64));
  ::chmod(dir.path().c_str(), 0500);
  // The folder was made readable and searchable only just before this save. Write permission is
  // restored right after, so the folder can still be removed.
  EXPECT_EQ(files.SaveBufferToFile(Path("a.bin"), kFormatBinary, 0, 63), kTransferFailed);
  ::chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(dialogs.informs, (std::vector<std::string>{"File access denied. (Press any key...)"}));
}

// The new file is written beside the old one, which goes only when the new
// one is complete: a replacement needs room for the whole new file.
TEST_F(FilesTest, ReplacingAFileNeedsRoomForTheWholeNewFile) {
  Fill(0, Pattern(1000));
  struct Case {
    std::size_t old_size;
    std::int64_t free;
    TransferResult result;
  };
  // 900 old bytes plus 700 free would hold the 1000-byte file, but the new file is written beside
  // the old one and needs all 1000 bytes free. Only 1001 free succeeds.
  for (const Case c : {Case{900, 700, kTransferFailed}, Case{5000, 700, kTransferFailed},
                       Case{5000, 1001, kTransferDone}}) {
    SCOPED_TRACE(c.old_size);
    const std::string old(c.old_size, 'o');
    const std::string path = Write("r.bin", old);
    fs.free_space = c.free;
    fs.fail_write_after = c.free;  // the disk fills up as it would
    dialogs.informs.clear();
    EXPECT_EQ(files.SaveBufferToFile(path, kFormatBinary, 0, 999), c.result);
    if (c.result == kTransferFailed) {
      EXPECT_EQ(dialogs.informs,
                (std::vector<std::string>{"Not enough space to save (press any key...)"}));
      // A failed replacement leaves the old contents untouched.
      EXPECT_EQ(Read(path), old);
    } else {
      EXPECT_EQ(Read(path).size(), 1000u);
    }
    // Failure or success, the folder holds only r.bin, with no temporary file.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"r.bin"}));
  }
}

// A save never renames a regular file over a pipe or a device node; a save
// onto a symbolic link updates the file it points to and keeps the link.
TEST_F(FilesTest, SaveOntoPipesDevicesAndLinks) {
  Fill(0, Pattern(64));
  // The bytes the save of 0..63 is expected to produce, as a string to compare with Read.
  const std::string saved(reinterpret_cast<const char*>(Pattern(64).data()), 64);
  const std::string fifo = Path("pipe"), dev = Path("null");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Creating a device node may be refused without privilege, so device cases run only when it
  // succeeded.
  const bool have_dev = ::mknod(dev.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  std::filesystem::create_directory(Path("sub"));
  std::filesystem::create_symlink("pipe", Path("to-pipe"));
  // to-new points to a file that does not exist yet; the save must create it through the link.
  std::filesystem::create_symlink("sub/file.bin", Path("to-new"));
  Write("sub/old.bin", "old contents");
  std::filesystem::create_symlink("sub/old.bin", Path("to-old"));
  // to-to-old is a link to a link, so the save has to follow two levels to reach sub/old.bin.
  std::filesystem::create_symlink("to-old", Path("to-to-old"));
  struct Case {
    std::string target;
    std::string informed;  // empty: saved
    std::string written;   // the file that holds the data afterwards
  };
  std::vector<Case> cases = {
      {fifo, "File access denied. (Press any key...)", ""},
      {Path("to-pipe"), "File access denied. (Press any key...)", ""},
      {Path("to-new"), "", Path("sub/file.bin")},
      {Path("to-to-old"), "", Path("sub/old.bin")},
  };
  // Pipes, devices and links to pipes are each refused with access denied.
  if (have_dev) cases.push_back({dev, "File access denied. (Press any key...)", ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    dialogs.informs.clear();
    const TransferResult r = files.SaveBufferToFile(c.target, kFormatBinary, 0, 63);
    if (c.informed.empty()) {
      EXPECT_EQ(r, kTransferDone);
      EXPECT_TRUE(dialogs.informs.empty());
      EXPECT_EQ(Read(c.written), saved);
    } else {
      EXPECT_EQ(r, kTransferFailed);
      EXPECT_EQ(dialogs.informs, (std::vector<std::string>{c.informed}));
    }
  }
  // The pipe and device must keep their kinds. lstat inspects the entry itself rather than what it
  // points to.
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  if (have_dev) {
    ASSERT_EQ(::lstat(dev.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
  // Every link is still a link, so the save wrote through it instead of replacing it.
  for (const char* link : {"to-pipe", "to-new", "to-old", "to-to-old"})
    EXPECT_TRUE(std::filesystem::is_symlink(Path(link))) << link;
  EXPECT_EQ(std::filesystem::read_symlink(Path("to-to-old")), "to-old");
  // No temporary file is left anywhere.
  std::vector<std::string> expected = {"pipe", "sub", "to-new", "to-old", "to-pipe", "to-to-old"};
  // The expected list is sorted, and "null" sorts before "pipe".
  if (have_dev) expected.insert(expected.begin(), "null");
  EXPECT_EQ(Listing(), expected);
  std::vector<std::string> sub;
  for (const auto& e : std::filesystem::directory_iterator(Path("sub")))
    sub.push_back(e.path().filename().string());
  // directory_iterator yields entries in no set order, so they are sorted before comparing.
  std::sort(sub.begin(), sub.end());
  EXPECT_EQ(sub, (std::vector<std::string>{"file.bin", "old.bin"}));
}

}  // namespace
}  // namespace ks::test
