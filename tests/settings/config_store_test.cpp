#include "settings/config_store.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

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

// Lines end with CR LF as the program writes them, or with LF as any other
// editor may leave them, or both in one file: each reads the same, and a
// write leaves the whole file in CR LF.
TEST_F(ConfigStoreTest, ReadsLinesEndedByCrLfOrLf) {
  const std::vector<std::string> lines = {
      "[Serial ports]", "COM1=/dev/ttyUSB0", "[Files]", " File1 = /a/b.hex ", "[Other]", "Sound=3",
      "_END_",          "[Hidden]",          "k=v"};
  struct Case {
    const char* what;
    const char* ends[2];  // taken in turn, line by line
    bool last_line_ended;
  };
  const Case cases[] = {
      {"CR LF", {"\r\n", "\r\n"}, true},
      {"LF", {"\n", "\n"}, true},
      {"LF, the last line without one", {"\n", "\n"}, false},
      {"CR LF and LF mixed", {"\n", "\r\n"}, true},
  };
  std::string crlf;
  for (const std::string& l : lines) crlf += l + "\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string content;
    for (std::size_t i = 0; i < lines.size(); ++i) content += lines[i] + c.ends[i % 2];
    if (!c.last_line_ended) content.resize(content.rfind('k') + 3);
    WriteBytes(file, content);
    EXPECT_EQ(store.ReadConfigValue("Serial ports", "COM1"), "/dev/ttyUSB0");
    EXPECT_EQ(store.ReadConfigValue("Files", "File1"), "/a/b.hex");
    EXPECT_EQ(store.ReadConfigValue("Files", "Sound"), "");  // the section ends at [Other]
    EXPECT_EQ(store.ReadConfigValue("Other", "Sound"), "3");
    EXPECT_EQ(store.ReadConfigValue("Hidden", "k"), "");  // behind the end marker
    ASSERT_TRUE(store.WriteConfigValue("Files", "File2", "c"));
    std::string expected = crlf;
    expected.insert(expected.find("[Other]"), "File2=c\r\n");
    EXPECT_EQ(ReadBytes(file), expected);
    EXPECT_EQ(store.ReadConfigValue("Files", "File2"), "c");
    EXPECT_EQ(store.ReadConfigValue("Hidden", "k"), "");
  }
}

// The window holds the path, the marker text, CR LF CR LF, the file and a
// zero: 12,002 bytes in all. Only whole lines within it are read: a value is
// never read cut short. Whatever is left out is named.
TEST_F(ConfigStoreTest, ReadLimitTakesWholeLinesAndNamesWhatItLeavesOut) {
  const std::size_t limit = ConfigStore::kReadWindow - 1 - file.size() - 19;
  EXPECT_EQ(store.ReadLimit(), limit);
  const std::string tail = "[Files]\r\nFile1=value\r\n";
  struct Case {
    const char* what;
    std::size_t beyond;  // bytes of the tail beyond the limit
    const char* value;
  };
  const Case cases[] = {
      {"all within", 0, "value"},
      {"only the last LF beyond: the line is whole", 1, "value"},
      {"the value cut by the limit", 4, ""},
      {"the header whole, its entry beyond", 13, ""},
      {"the header cut by the limit", 18, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filler lines of a section before, `filler` bytes in all.
    const std::size_t filler = limit - tail.size() + c.beyond;
    std::string content = "[Pad]\r\n";
    for (int n = 0; content.size() + 108 <= filler; ++n)
      content += "p" + std::to_string(n % 10) + "=" + std::string(97, 'x') + "\r\n";
    content += "q=" + std::string(filler - content.size() - 4, 'y') + "\r\n";
    ASSERT_EQ(content.size(), filler);
    WriteBytes(file, content + tail);
    EXPECT_EQ(store.ReadConfigValue("Files", "File1"), c.value);
    const bool read = *c.value != '\0';
    EXPECT_EQ(store.EntriesBeyondReadLimit(),
              read ? std::vector<std::string>{} : std::vector<std::string>{"[Files] File1"});
    if (!read) {
      // Writing still finds the section beyond the window.
      ASSERT_TRUE(store.WriteConfigValue("Files", "File1", "y"));
      EXPECT_EQ(ReadBytes(file), content + "[Files]\r\nFile1=y\r\n");
    }
  }
}

// What is named is what a read of the whole file would have found: the
// first block of a section and the first line of a key, before "_END_".
TEST_F(ConfigStoreTest, EntriesBeyondTheLimitAreTheOnesReadingMisses) {
  std::string within = "[A]\r\nx=1\r\n[Pad]\r\n";
  for (int n = 0; within.size() < store.ReadLimit() - 200; ++n)
    within += "p" + std::to_string(n) + "=" + std::string(90, 'x') + "\r\n";
  const std::string beyond = std::string(200, ' ') + "\r\n" +
                             "late=2\r\n"         // the section before goes on
                             "P0=again\r\n"       // a key it had already
                             "novalue\r\n"        // no entry
                             "=empty key\r\n"     // no key
                             "[A]\r\nz=3\r\n"     // a second block of a section
                             "[B]\r\n y = 1\r\n"  // a section beyond
                             "Y=2\r\n"            // its key again
                             "_END_\r\n[C]\r\nc=1\r\n";
  WriteBytes(file, within + beyond);
  EXPECT_EQ(store.EntriesBeyondReadLimit(), (std::vector<std::string>{"[Pad] late", "[B] y"}));
  EXPECT_EQ(store.ReadConfigValue("A", "x"), "1");
  EXPECT_EQ(store.ReadConfigValue("Pad", "P0"), std::string(90, 'x'));
  EXPECT_EQ(store.ReadConfigValue("Pad", "late"), "");
  EXPECT_EQ(store.ReadConfigValue("B", "y"), "");

  // The same file without the filler: everything is read, nothing named.
  WriteBytes(file, "[Pad]\r\n" + beyond);
  EXPECT_EQ(store.EntriesBeyondReadLimit(), std::vector<std::string>{});
  EXPECT_EQ(store.ReadConfigValue("B", "y"), "1");
  // No file: nothing.
  std::filesystem::remove(file);
  EXPECT_EQ(store.EntriesBeyondReadLimit(), std::vector<std::string>{});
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
