/*
 * Tests the options-file layer: LoadOptions fills a ProgramOptions from the file through a
 * ConfigStore backed by PosixConfigFileIo, SaveOptions writes it back, and NamePart and
 * WithExtension trim file names. The fixture writes raw CR LF text into a temporary file and then
 * loads it, so each test controls the exact bytes read. The tests pin down defaults for a missing
 * file, a full save-and-load round trip, fallbacks for bad numbers, list parsing and flag
 * spelling.
 */
#include "settings/options_file.hpp"

#include <gtest/gtest.h>

#include "platform/posix_config_file_io.hpp"
#include "support/temp_folder.hpp"

namespace ks {
namespace {

class OptionsFileTest : public ::testing::Test {
 protected:
  test::TempFolder dir;
  PosixConfigFileIo io;
  // Members initialise in declaration order, so dir and io must stay above store and file, which
  // use them.
  ConfigStore store{io};
  std::string file = dir.File("kestrosim.INI");
  // Placed in front of the help file's name part on load.
  const std::string program_dir = "/opt/kestrosim";

  // Each call starts from a freshly built ProgramOptions, so fields the file does not set show
  // their constructor values.
  ProgramOptions Load(const std::string& content) {
    test::WriteBytes(file, content);
    ProgramOptions o;
    LoadOptions(store, file, program_dir, o);
    return o;
  }
};

TEST_F(OptionsFileTest, MissingFileGivesEveryDefault) {
  ProgramOptions o;
  // Set beforehand to show that loading resets it to false even with no file.
  o.SaveBufferContent = true;
  // Kept, because with no history entry nothing replaces the startup directory.
  o.StartupDirectory = "/home/u";
  LoadOptions(store, file, program_dir, o);
  EXPECT_EQ(o.Window.Left, 20);
  EXPECT_EQ(o.Window.Top, 20);
  EXPECT_EQ(o.Window.Width, 600);
  EXPECT_EQ(o.Window.Height, 450);
  EXPECT_EQ(o.SaveOptionsOnExit, 2);
  EXPECT_FALSE(o.SaveBufferContent);
  EXPECT_EQ(o.LanguageFileL, "siml_en.msg");
  EXPECT_EQ(o.LanguageFileS, "");
  EXPECT_EQ(o.HelpFile, "/opt/kestrosim/vero_en.hlp");
  EXPECT_FALSE(o.Load.EraseBeforeLoad);
  EXPECT_EQ(o.Load.EraseValue, 0xFF);
  EXPECT_FALSE(o.Load.NegativeOffsetOn);
  EXPECT_FALSE(o.Load.IntelHexInteractive);
  EXPECT_EQ(o.Load.ReloadType, 2);
  EXPECT_FALSE(o.StartupDirFromHistory);
  EXPECT_TRUE(o.Projects.empty() && o.RecentFiles.empty() && o.Directories.empty());
  EXPECT_EQ(o.StartupDirectory, "/home/u");
  // With no stored project, the latest project is the options file's own path.
  EXPECT_EQ(o.LatestProject, file);
  EXPECT_EQ(o.ProjectExtension, "prj");
  EXPECT_TRUE(o.CheckFileAssociation);
  EXPECT_EQ(o.SoundType, 0);
  EXPECT_EQ(o.ExternalEditor, "notepad.exe");
  EXPECT_TRUE(o.MainButtonsVisible && o.SplitButtonsVisible && o.FlatToolButtons &&
              o.ToolButtonsHint);
  EXPECT_EQ(o.HintDelay, 450);
  // Checks that loading a missing file does not create it.
  EXPECT_FALSE(std::filesystem::exists(file));  // reading creates nothing
}

TEST_F(OptionsFileTest, FullRoundTrip) {
  test::TempFolder history;
  ProgramOptions o;
  o.Window = {-30, 7000, 1024, 768};
  o.SaveOptionsOnExit = 1;
  o.LanguageFileL = "simwl_de.txt";
  o.LanguageFileS = "simws_de";
  o.HelpFile = "/somewhere/else/vero_de.hlp";
  // Fields follow the struct's member order: erase on, erase value 0, offset on, offset 0x10000,
  // Intel hex interactive on, then the sixth member, then reload type 0.
  o.Load = {true, 0x00, true, 0x10000, true, false, 0};
  o.StartupDirFromHistory = true;
  o.Projects = {"/p/one.prj", "/p/two.prj"};
  // Each entry is path, format code, start and end; "File format2" below shows them stored as "0,
  // 256, 511".
  o.RecentFiles = {{"/d/a.hex", 1, 0, 4095}, {"/d/b.bin", 0, 256, 511}, {"/d/c.s19", 3, -1, -1}};
  // The first entry is the newest and exists; the second does not, which does not matter because
  // only the newest is tried.
  o.Directories = {history.path() + "/", "/gone/"};
  o.CheckFileAssociation = false;
  o.SoundType = 3;
  o.ExternalEditor = "/usr/bin/mousepad";
  o.MainButtonsVisible = false;
  o.SplitButtonsVisible = true;
  o.FlatToolButtons = false;
  o.ToolButtonsHint = false;
  o.HintDelay = 1200;
  ASSERT_TRUE(SaveOptions(store, file, o));

  ProgramOptions r;
  // Replaced on load because the history flag is on and its newest entry exists.
  r.StartupDirectory = "/cwd";
  LoadOptions(store, file, program_dir, r);
  EXPECT_EQ(r.Window.Left, -30);
  EXPECT_EQ(r.Window.Top, 7000);
  EXPECT_EQ(r.Window.Width, 1024);
  EXPECT_EQ(r.Window.Height, 768);
  EXPECT_EQ(r.SaveOptionsOnExit, 1);
  EXPECT_EQ(r.LanguageFileL, "simwl_de.msg");  // saved with the extension "msg"
  EXPECT_EQ(r.LanguageFileS, "simws_de.msg");
  EXPECT_EQ(r.HelpFile, "/opt/kestrosim/vero_de.hlp");  // name part, program folder in front
  EXPECT_TRUE(r.Load.EraseBeforeLoad);
  EXPECT_EQ(r.Load.EraseValue, 0);
  EXPECT_TRUE(r.Load.NegativeOffsetOn);
  EXPECT_EQ(r.Load.NegativeOffset, 0x10000);
  EXPECT_TRUE(r.Load.IntelHexInteractive);
  EXPECT_EQ(r.Load.ReloadType, 0);
  EXPECT_TRUE(r.StartupDirFromHistory);
  EXPECT_EQ(r.Projects, o.Projects);
  EXPECT_EQ(r.RecentFiles, o.RecentFiles);
  EXPECT_EQ(r.Directories, o.Directories);
  EXPECT_EQ(r.StartupDirectory, history.path() + "/");  // newest history entry exists
  EXPECT_FALSE(r.CheckFileAssociation);
  EXPECT_EQ(r.SoundType, 3);
  EXPECT_EQ(r.ExternalEditor, "/usr/bin/mousepad");
  EXPECT_FALSE(r.MainButtonsVisible);
  EXPECT_TRUE(r.SplitButtonsVisible);
  EXPECT_FALSE(r.FlatToolButtons);
  EXPECT_FALSE(r.ToolButtonsHint);
  EXPECT_EQ(r.HintDelay, 1200);

  // The file holds what other programs and later runs rely on.
  ConfigStore check(io);
  check.SetFileName(file);
  // Written as the options file's path, although o.LatestProject was never set.
  EXPECT_EQ(check.ReadConfigValue("Other options", "Latest project"), file);
  EXPECT_EQ(check.ReadConfigValue("Other options", "Project Mask"), "");
  EXPECT_EQ(check.ReadConfigValue("Files", "File format2"), "0, 256, 511");
  // The full path is stored as given; trimming to the name part happens only on load.
  EXPECT_EQ(check.ReadConfigValue("Help", "Help file"), "/somewhere/else/vero_de.hlp");
  EXPECT_EQ(check.ReadConfigValue("Other options", "Save buffer content"), "0");
  const std::string text = test::ReadBytes(file);
  // Offset 0 shows the window section is written first, with negative and large values as plain
  // decimal.
  EXPECT_EQ(text.find("[Window size]\r\nLeft=-30\r\nTop=7000\r\n"), 0u);
  EXPECT_EQ(text.find("\n\r"), std::string::npos);  // only CR LF line ends

  // Turned off, the load options write only their mode; shorter lists leave
  // the later entries in the file.
  o.Load.EraseBeforeLoad = o.Load.NegativeOffsetOn = false;
  o.RecentFiles.resize(1);
  ASSERT_TRUE(SaveOptions(store, file, o));
  EXPECT_EQ(check.ReadConfigValue("Hex load oprions", "Erase mode"), "N");
  // Still 0 from the first save, since with erase off the value is not rewritten.
  EXPECT_EQ(check.ReadConfigValue("Hex load oprions", "Erase value"), "0");
  EXPECT_EQ(check.ReadConfigValue("Files", "File3"), "/d/c.s19");
}

TEST_F(OptionsFileTest, StartupDirectoryOnlyFromAnExistingNewestEntry) {
  const std::string files = "[Files]\r\nStartup dir from history=1\r\nDirectory1=";
  // The newest entry does not exist, so the result is empty even though Directory2 exists.
  EXPECT_EQ(Load(files + "/no/such/dir\r\nDirectory2=" + dir.path() + "\r\n").StartupDirectory, "");
  EXPECT_EQ(Load(files + dir.path() + "\r\n").StartupDirectory, dir.path());
  // With the flag off, even an existing entry is ignored.
  EXPECT_EQ(Load("[Files]\r\nStartup dir from history=0\r\nDirectory1=" + dir.path() + "\r\n")
                .StartupDirectory,
            "");
}

TEST_F(OptionsFileTest, ListsStopAtTheFirstEmptyEntryAndFormatsFallBack) {
  const ProgramOptions o = Load(
      "[Files]\r\nFile1=/a\r\nFile format1=2, 16, 31\r\n"
      "File2=/b\r\nFile format2=x, 5\r\n"
      "File3=/c\r\nFile format3=99, $10, -7\r\n"
      "File5=/e\r\nProject2=/p2\r\nDirectory1=/d1\r\nDirectory3=/d3\r\n");
  // File4 is missing, so File5 is never read.
  ASSERT_EQ(o.RecentFiles.size(), 3u);
  EXPECT_EQ(o.RecentFiles[0], (RecentFile{"/a", 2, 16, 31}));
  // "x" is not a format code, so 0 is used; 5 is read as the start, and the missing end becomes
  // -1.
  EXPECT_EQ(o.RecentFiles[1], (RecentFile{"/b", 0, 5, -1}));
  // 99 is out of range, so 0 is used; "$10" is read as hex 16, and -7 is kept.
  EXPECT_EQ(o.RecentFiles[2], (RecentFile{"/c", 0, 16, -7}));
  // Project1 is missing, so Project2 is never reached.
  EXPECT_TRUE(o.Projects.empty());
  EXPECT_EQ(o.Directories, std::vector<std::string>{"/d1"});
  // The highest format code is kept; the next one falls back to Binary.
  const ProgramOptions elf = Load(
      "[Files]\r\nFile1=/a.elf\r\nFile format1=9, 0, 15\r\n"
      "File2=/b\r\nFile format2=10, 0, 15\r\n");
  ASSERT_EQ(elf.RecentFiles.size(), 2u);
  EXPECT_EQ(elf.RecentFiles[0], (RecentFile{"/a.elf", 9, 0, 15}));
  EXPECT_EQ(elf.RecentFiles[1], (RecentFile{"/b", 0, 0, 15}));
}

// Garbage in numeric keys: the table default, never a failure.
TEST_F(OptionsFileTest, BadNumbersFallBack) {
  // Empty, letters, overflow, trailing junk and a bare "$" must all give defaults.
  for (const char* bad : {"", "abc", "-1", "99999999999999", "12x", "$"}) {
    SCOPED_TRACE(bad);
    const std::string b = bad;
    const ProgramOptions o = Load(
        "[Window size]\r\nLeft=" + b + "\r\nTop=" + b + "\r\nWidth=" + b + "\r\nHeight=" + b +
        "\r\n[Other options]\r\nSave options on exit=" + b + "\r\nSound=" + b +
        "\r\nTool buttons hint delay=" + b +
        "\r\n[Hex load oprions]\r\nErase mode=Y\r\n"
        "Erase value=" +
        b + "\r\nOffset mode=Y\r\nOffset value=" + b + "\r\n[Files]\r\nReload type=" + b + "\r\n");
    // Left, Top and the negative offset accept -1 as a real value, so their defaults are checked
    // only for the other inputs.
    if (b != "-1") {
      EXPECT_EQ(o.Window.Left, 20);
      EXPECT_EQ(o.Window.Top, 20);
      EXPECT_EQ(o.Load.NegativeOffset, 0);
    }
    EXPECT_EQ(o.Window.Width, 600);
    EXPECT_EQ(o.Window.Height, 450);
    EXPECT_EQ(o.SaveOptionsOnExit, 2);
    EXPECT_EQ(o.SoundType, 0);
    EXPECT_EQ(o.HintDelay, 450);
    EXPECT_EQ(o.Load.EraseValue, 0xFF);
    // "Erase mode=Y" is read correctly even when the value beside it is bad.
    EXPECT_TRUE(o.Load.EraseBeforeLoad);
    EXPECT_EQ(o.Load.ReloadType, 2);
  }
  // 3 is outside the accepted range, so the default 2 is used; the same holds for reload type 5
  // below.
  EXPECT_EQ(Load("[Other options]\r\nSave options on exit=3\r\n").SaveOptionsOnExit, 2);
  EXPECT_EQ(Load("[Files]\r\nReload type=5\r\n").Load.ReloadType, 2);
  // 256 does not fit in a byte, so the default 0xFF stays.
  EXPECT_EQ(Load("[Hex load oprions]\r\nErase mode=Y\r\nErase value=256\r\n").Load.EraseValue,
            0xFF);
  // Spaces around a number are accepted.
  EXPECT_EQ(Load("[Other options]\r\nTool buttons hint delay= 800 \r\n").HintDelay, 800);
}

TEST_F(OptionsFileTest, FlagsAndTexts) {
  // Load options only switch on with "Y"; they are off at start.
  ProgramOptions o = Load(
      "[Hex load oprions]\r\nErase mode=y\r\nErase value=0\r\nOffset mode=N\r\n"
      "Interactive mode=Yes\r\n[Other options]\r\nMain buttons visible=0\r\n"
      "Split buttons visible=no\r\nCheck file association=0\r\nExternal editor=\r\n");
  // Lowercase "y" does not switch the option on.
  EXPECT_FALSE(o.Load.EraseBeforeLoad);
  // With erase mode off, the stored 0 is not taken and the default 0xFF stays.
  EXPECT_EQ(o.Load.EraseValue, 0xFF);
  EXPECT_FALSE(o.Load.NegativeOffsetOn);
  // "Yes" is not "Y", so the option stays off.
  EXPECT_FALSE(o.Load.IntelHexInteractive);
  EXPECT_FALSE(o.MainButtonsVisible);
  EXPECT_TRUE(o.SplitButtonsVisible);  // anything but "0" is on
  EXPECT_FALSE(o.CheckFileAssociation);
  // An empty editor entry falls back to the default.
  EXPECT_EQ(o.ExternalEditor, "notepad.exe");

  // Project mask: refused with wildcards, "prj" when empty.
  struct MaskCase {
    const char* value;
    const char* ext;
  };
  for (MaskCase c : {MaskCase{"tamrik-prj", "tamrik-prj"}, MaskCase{"*", "old"},
                     MaskCase{"p?j", "old"}, MaskCase{"", "prj"}}) {
    test::WriteBytes(file, std::string("[Other options]\r\nProject Mask=") + c.value + "\r\n");
    ProgramOptions p;
    p.ProjectExtension = "old";
    LoadOptions(store, file, program_dir, p);
    EXPECT_EQ(p.ProjectExtension, c.ext) << c.value;
  }

  // Language and help files keep only their name part.
  o = Load(
      "[Language options]\r\nLanguage_file_l=../../etc/x.msg\r\nLanguage_file_s=..\r\n"
      "[Help]\r\nHelp file=C:\\KESTRO\\vero_sk.hlp\r\n");
  // "../../etc/x.msg" gives "x.msg"; a bare ".." gives an empty name.
  EXPECT_EQ(o.LanguageFileL, "x.msg");
  EXPECT_EQ(o.LanguageFileS, "");
  // The backslash also splits off the name part, and the program folder goes in front.
  EXPECT_EQ(o.HelpFile, "/opt/kestrosim/vero_sk.hlp");
}

// Off unless the file says "1"; written back as it is.
TEST_F(OptionsFileTest, IncrementalDownloadIsOffUnlessSwitchedOn) {
  EXPECT_FALSE(Load("").IncrementalDownload);
  EXPECT_FALSE(Load("[Other options]\r\nIncremental download=Y\r\n").IncrementalDownload);
  // The key matches despite different case and spaces around the "=".
  EXPECT_TRUE(Load("[Other options]\r\nincremental download = 1\r\n").IncrementalDownload);
  for (bool on : {true, false}) {
    ProgramOptions o;
    o.IncrementalDownload = on;
    ASSERT_TRUE(SaveOptions(store, file, o));
    ProgramOptions back;
    // Starts opposite to the saved value, so the check proves the load overwrote it.
    back.IncrementalDownload = !on;
    LoadOptions(store, file, program_dir, back);
    EXPECT_EQ(back.IncrementalDownload, on);
  }
}

// Watch mode is on only for "1" and goes back as written.
TEST_F(OptionsFileTest, WatchModeKey) {
  struct Case {
    const char* text;
    bool on;
  } cases[] = {{"", false},
               {"[Files]\r\nWatchMode=1\r\n", true},
               {"[Files]\r\nWatchMode=0\r\n", false},
               {"[Files]\r\nWatchMode=Y\r\n", false},
               {"[Other options]\r\nWatchMode=1\r\n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The key counts only in [Files]; the same key under [Other options] is ignored.
    EXPECT_EQ(Load(c.text).Load.WatchMode, c.on);
  }
  for (bool on : {true, false}) {
    // Loading from an empty file gives a full set of defaults to save.
    ProgramOptions o = Load("");
    o.Load.WatchMode = on;
    ASSERT_TRUE(SaveOptions(store, file, o));
    ProgramOptions back;
    LoadOptions(store, file, program_dir, back);
    EXPECT_EQ(back.Load.WatchMode, on);
  }
}

TEST(OptionsNames, NamePartAndExtension) {
  EXPECT_EQ(NamePart("/a/b/c.msg"), "c.msg");
  EXPECT_EQ(NamePart("c.msg"), "c.msg");
  // A trailing slash gives an empty name part.
  EXPECT_EQ(NamePart("/a/b/"), "");
  EXPECT_EQ(WithExtension("simwl_de.tst", "msg"), "simwl_de.msg");
  EXPECT_EQ(WithExtension("simwl_de", "msg"), "simwl_de.msg");
  // Only a dot in the name part counts as an extension, so the dot in "dir.x" is ignored.
  EXPECT_EQ(WithExtension("dir.x/name", "msg"), "dir.x/name.msg");
}

}  // namespace
}  // namespace ks
