#include "settings/config_store.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/posix_config_file_io.hpp"
#include "support/temp_folder.hpp"

namespace ks {
namespace {

using test::ReadBytes;
using test::WriteBytes;

class ConfigStoreTest : public ::testing::Test {
 protected:
  test::TempFolder dir;
  PosixConfigFileIo io;
  ConfigStore store{io};
  std::string file = dir.File("kestrosim.INI");

  void SetUp() override { store.SetFileName(file); }
};

TEST_F(ConfigStoreTest, MissingFileReadsEmptyAndFirstWriteCreatesIt) {
  EXPECT_EQ(store.ReadConfigValue("Files", "File1"), "");
  ASSERT_TRUE(store.WriteConfigValue("Files", "File1", "/data/a.hex"));
  EXPECT_EQ(ReadBytes(file), "[Files]\r\nFile1=/data/a.hex\r\n");
  EXPECT_EQ(store.ReadConfigValue("Files", "File1"), "/data/a.hex");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"kestrosim.INI"});  // no temporary left
}

TEST_F(ConfigStoreTest, HeaderCaseAndTrailingBlankFoundByWritingOnly) {
  WriteBytes(file, "[files]\r\nFile1=a\r\n[Other options] \r\nSound=2\r\n");
  EXPECT_EQ(store.ReadConfigValue("Files", "File1"), "");
  EXPECT_EQ(store.ReadConfigValue("Other options", "Sound"), "");
  ASSERT_TRUE(store.WriteConfigValue("Files", "File1", "b"));
  ASSERT_TRUE(store.WriteConfigValue("Other options", "Sound", "3"));
  EXPECT_EQ(ReadBytes(file), "[files]\r\nFile1=b\r\n[Other options] \r\nSound=3\r\n");
}

TEST_F(ConfigStoreTest, InsertBeforeNextSectionAndAppendSection) {
  WriteBytes(file, "[Window size]\r\nLeft=1\r\n[Files]\r\nFile1=a\r\n");
  ASSERT_TRUE(store.WriteConfigValue("Window size", "Top", "5"));
  ASSERT_TRUE(store.WriteConfigValue("Help", "Help file", "/p/vero_en.hlp"));
  EXPECT_EQ(ReadBytes(file),
            "[Window size]\r\nLeft=1\r\nTop=5\r\n[Files]\r\nFile1=a\r\n"
            "[Help]\r\nHelp file=/p/vero_en.hlp\r\n");
  EXPECT_EQ(store.ReadConfigValue("Window size", "Top"), "5");
  EXPECT_EQ(store.ReadConfigValue("Help", "Help file"), "/p/vero_en.hlp");
}

TEST_F(ConfigStoreTest, EndMarkerHidesFromReadingButNotFromWriting) {
  WriteBytes(file, "[A]\r\nx=1\r\n_END_\r\n[B]\r\ny=2\r\n");
  EXPECT_EQ(store.ReadConfigValue("A", "x"), "1");
  EXPECT_EQ(store.ReadConfigValue("B", "y"), "");
  ASSERT_TRUE(store.WriteConfigValue("B", "y", "3"));
  EXPECT_EQ(ReadBytes(file), "[A]\r\nx=1\r\n_END_\r\n[B]\r\ny=3\r\n");
  EXPECT_EQ(store.ReadConfigValue("B", "y"), "");

  // As the very first line it hides everything; inside a line it is no marker.
  WriteBytes(file, "_END_\r\n[A]\r\nx=1\r\n");
  EXPECT_EQ(store.ReadConfigValue("A", "x"), "");
  WriteBytes(file, "[A]\r\nx=1 _END_\r\n[B]\r\ny=2\r\n");
  EXPECT_EQ(store.ReadConfigValue("B", "y"), "2");
}

// A key or section new to the part before "_END_" goes in front of the
// marker, so that the next read finds it.
TEST_F(ConfigStoreTest, NewEntriesBeforeTheEndMarkerStayVisible) {
  struct Case {
    const char* what;
    const char* before;
    const char* section;
    const char* key;
    const char* after;
  };
  const Case cases[] = {
      {"last section before the marker", "[A]\r\nx=1\r\n_END_\r\n", "A", "y",
       "[A]\r\nx=1\r\ny=v\r\n_END_\r\n"},
      {"sections follow the marker", "[A]\r\nx=1\r\n_END_\r\n[B]\r\ny=2\r\n", "A", "z",
       "[A]\r\nx=1\r\nz=v\r\n_END_\r\n[B]\r\ny=2\r\n"},
      {"the key only behind the marker", "[A]\r\n_END_\r\ny=old\r\n", "A", "y",
       "[A]\r\ny=v\r\n_END_\r\ny=old\r\n"},
      {"missing section", "[A]\r\nx=1\r\n_END_\r\n[B]\r\ny=2\r\n", "C", "k",
       "[A]\r\nx=1\r\n[C]\r\nk=v\r\n_END_\r\n[B]\r\ny=2\r\n"},
      {"marker as the first line", "_END_\r\n[B]\r\ny=2\r\n", "C", "k",
       "[C]\r\nk=v\r\n_END_\r\n[B]\r\ny=2\r\n"},
      {"marker as the last line without a line end", "[A]\r\nx=1\r\n_END_", "A", "y",
       "[A]\r\nx=1\r\ny=v\r\n_END_\r\n"},
      {"a second marker is an ordinary line", "_END_\r\n[A]\r\n_END_\r\n", "C", "k",
       "[C]\r\nk=v\r\n_END_\r\n[A]\r\n_END_\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(file, c.before);
    ASSERT_TRUE(store.WriteConfigValue(c.section, c.key, "v"));
    EXPECT_EQ(ReadBytes(file), c.after);
    EXPECT_EQ(store.ReadConfigValue(c.section, c.key), "v");
  }
}

// The window holds the path, the marker text, CR LF CR LF, the file and a
// zero: 12,002 bytes in all.
TEST_F(ConfigStoreTest, ReadWindowCutOff) {
  const std::size_t room = ConfigStore::kReadWindow - 1 - file.size() - 19;
  const std::string tail = "[Files]\r\nFile1=x\r\n";
  for (std::size_t filler : {room - tail.size(), room - 8}) {
    SCOPED_TRACE(filler);
    // Filler lines of a section before, exactly `filler` bytes long.
    std::string content = "[Pad]\r\n";
    while (content.size() + 102 + 4 <= filler) content += "p=" + std::string(98, 'x') + "\r\n";
    content += "q=" + std::string(filler - content.size() - 4, 'y') + "\r\n";
    ASSERT_EQ(content.size(), filler);
    WriteBytes(file, content + tail);
    const bool fits = filler + tail.size() <= room;
    EXPECT_EQ(store.ReadConfigValue("Files", "File1"), fits ? "x" : "");
    if (!fits) {
      // Writing still finds the section beyond the window.
      ASSERT_TRUE(store.WriteConfigValue("Files", "File1", "y"));
      EXPECT_EQ(ReadBytes(file), content + "[Files]\r\nFile1=y\r\n");
    }
  }
}

TEST_F(ConfigStoreTest, RereadsWhenAnotherProgramChangesTheFile) {
  WriteBytes(file, "[A]\r\nx=1\r\n");
  EXPECT_EQ(store.ReadConfigValue("A", "x"), "1");
  WriteBytes(file, "[A]\r\nx=22\r\n");  // same inode, new size and time
  EXPECT_EQ(store.ReadConfigValue("A", "x"), "22");
  // Same size: the modification time alone tells.
  WriteBytes(file, "[A]\r\nx=33\r\n");
  struct timespec times[2] = {{0, UTIME_OMIT}, {1234567, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(store.ReadConfigValue("A", "x"), "33");
  // Another file name is another window.
  const std::string other = dir.File("other.INI");
  WriteBytes(other, "[A]\r\nx=44\r\n");
  store.SetFileName(other);
  EXPECT_EQ(store.ReadConfigValue("A", "x"), "44");
}

TEST_F(ConfigStoreTest, UnusableFilesReadAsEmptyAndAreNotReplaced) {
  // A directory in the file's place.
  std::filesystem::create_directory(file);
  EXPECT_EQ(store.ReadConfigValue("A", "x"), "");
  EXPECT_FALSE(store.WriteConfigValue("A", "x", "1"));
  EXPECT_TRUE(std::filesystem::is_directory(file));
  std::filesystem::remove(file);

  // Binary garbage, a zero byte, no line ends at all, very long lines.
  std::string garbage;
  for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
  for (const std::string& content :
       {garbage, std::string("[A]\r\nx=1\0\r\n[B]\r\ny=2\r\n", 22), std::string(20000, 'a'),
        "[A]\r\nx=" + std::string(100000, 'b') + "\r\n"}) {
    WriteBytes(file, content);
    EXPECT_EQ(store.ReadConfigValue("C", "z"), "");
    // Copying cuts long lines, so the appended section is within the window.
    ASSERT_TRUE(store.WriteConfigValue("C", "z", "5"));
    EXPECT_EQ(store.ReadConfigValue("C", "z"), "5");
  }
  WriteBytes(file, std::string("[A]\r\nx=1\0\r\n[B]\r\ny=2\r\n", 22));
  EXPECT_EQ(store.ReadConfigValue("B", "y"), "2");  // a zero byte is just a byte
  // An empty file name writes nothing.
  store.SetFileName("");
  EXPECT_FALSE(store.WriteConfigValue("A", "x", "1"));
  EXPECT_EQ(store.ReadConfigValue("A", "x"), "");
}

TEST_F(ConfigStoreTest, UnreadableFileGivesDefaultsAndIsLeftAlone) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  WriteBytes(file, "[A]\r\nx=1\r\n");
  ::chmod(file.c_str(), 0);
  EXPECT_EQ(store.ReadConfigValue("A", "x"), "");
  EXPECT_FALSE(store.WriteConfigValue("A", "x", "2"));
  ::chmod(file.c_str(), 0600);
  EXPECT_EQ(ReadBytes(file), "[A]\r\nx=1\r\n");
}

// A configuration file kept elsewhere through a link: the link stays.
TEST_F(ConfigStoreTest, WritesThroughASymbolicLink) {
  std::filesystem::create_directory(dir.File("real"));
  const std::string target = dir.File("real/kestrosim.INI");
  WriteBytes(target, "[A]\r\nx=1\r\n");
  std::filesystem::create_symlink(target, file);
  ASSERT_TRUE(store.WriteConfigValue("A", "x", "2"));
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_EQ(ReadBytes(target), "[A]\r\nx=2\r\n");
  EXPECT_EQ(store.ReadConfigValue("A", "x"), "2");
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"kestrosim.INI", "real"}));
}

TEST_F(ConfigStoreTest, BatchWritesOnceAndKeepsPermissions) {
  WriteBytes(file, "[A]\r\nx=1\r\n");
  ::chmod(file.c_str(), 0640);
  store.BeginBatch();
  EXPECT_TRUE(store.WriteConfigValue("A", "x", "2"));
  EXPECT_TRUE(store.WriteConfigValue("B", "y", "3"));
  EXPECT_TRUE(store.WriteConfigValue("A", "z", "4"));
  EXPECT_EQ(ReadBytes(file), "[A]\r\nx=1\r\n");  // nothing yet
  EXPECT_TRUE(store.CommitBatch());
  EXPECT_EQ(ReadBytes(file), "[A]\r\nx=2\r\nz=4\r\n[B]\r\ny=3\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(store.ReadConfigValue("A", "z"), "4");
}

}  // namespace
}  // namespace ks
