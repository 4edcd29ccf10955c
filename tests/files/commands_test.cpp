// The Load and Save commands, reloads and the change watch.
#include <gtest/gtest.h>

#include <chrono>

#include "file_fixture.hpp"
#include "files/load_save_commands.hpp"

namespace ks::test {
namespace {

class ScriptedRunner final : public FileDialogRunner {
 public:
  bool RunLoadDialog(const FileDialogSetup& setup, FileDialogAnswer& a) override {
    load_setups.push_back(setup);
    a = answer;
    return ok;
  }
  bool RunSaveDialog(const FileDialogSetup& setup, FileDialogAnswer& a) override {
    save_setups.push_back(setup);
    a = answer;
    return ok;
  }
  std::vector<FileDialogSetup> load_setups, save_setups;
  FileDialogAnswer answer;
  bool ok = true;
};

class CommandsTest : public FilesTest {
 protected:
  std::vector<std::string> LogTexts() const {
    std::vector<std::string> v;
    for (const auto& l : log.lines) v.push_back(l.text);
    return v;
  }
  ScriptedRunner runner;
};

TEST_F(CommandsTest, LoadCommandRecognisesLoadsAndLogs) {
  host.device = {true, 0, 0x7FF};
  const std::string path = Write("prog.hex", ":040010001122334442\r\n:00000001FF\r\n");
  runner.answer.file_name = path;
  runner.answer.filter_index = 2;
  LoadCommand(files, runner);

  ASSERT_EQ(runner.load_setups.size(), 1u);
  const FileDialogSetup& s = runner.load_setups[0];
  EXPECT_EQ(s.title, "Load file");
  EXPECT_EQ(s.initial_dir, "/start");
  EXPECT_EQ(s.filter.substr(0, 36), "All files (*.*)|*.*|Binary (*.*)|*.*");
  EXPECT_NE(s.filter.find("|MOS technology (*.MOS)|*.MOS|ASCII SPACE (*.ASC)|*.ASC|"),
            std::string::npos);
  EXPECT_EQ(s.formats.size(), 8u);  // the working formats, then ELF
  EXPECT_EQ(s.range_end, buffer.BEND);

  const std::uint32_t sum = 0x11 + 0x22 + 0x33 + 0x44 + 0xFF * (0x800 - 4);
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", sum);
  EXPECT_EQ(LogTexts(),
            (std::vector<std::string>{
                "Loading file: " + path, "File format: IntelHEX", "File loading successful!",
                std::string("Buffer checksum in range of device: ") + hex + "h"}));
  EXPECT_EQ(files.current.name, path);
  EXPECT_EQ(files.current.format, kFormatIntelHex);
  EXPECT_NE(files.current.date, kUnknownDate);
  ASSERT_EQ(host.recent.size(), 1u);
  EXPECT_EQ(host.recent[0].name, path);
  EXPECT_EQ(host.history, (std::vector<std::string>{dir.path()}));
  EXPECT_EQ(files.dialog.last_directory, dir.path());
  EXPECT_EQ(messages.cursor_changes.front(), true);  // hourglass from the dialog to the end
  EXPECT_EQ(messages.cursor_changes.back(), false);
}

// The buffer keeps the file it held, and so does the record of it; the log
// says which line broke the load and why.
TEST_F(CommandsTest, FailedLoadKeepsTheCurrentFile) {
  files.current.name = "/old";
  files.current.buffer_file_name = "/old";
  runner.answer.file_name = Write("bad.hex", ":040010001122334442\r\n:040020001122334443\r\n");
  LoadCommand(files, runner);
  EXPECT_EQ(LogTexts().at(2), "line 2: checksum 43, expected 32");
  EXPECT_EQ(LogTexts().at(3), "File loading error! File not loaded.");
  EXPECT_EQ(LogTexts().size(), 4u);  // no active simulator: no checksum line
  EXPECT_EQ(files.current.name, "/old");
  EXPECT_EQ(files.current.buffer_file_name, "/old");
  EXPECT_TRUE(host.recent.empty());

  // A file that breaks the format in its first record is refused before
  // loading: named with its line, nothing loaded.
  log.lines.clear();
  runner.answer.file_name = Write("first.hex", ":040010001122334443\r\n");
  LoadCommand(files, runner);
  EXPECT_EQ(LogTexts(),
            (std::vector<std::string>{"Loading file: " + runner.answer.file_name,
                                      "Not a valid IntelHEX file: line 1: checksum 43, expected 42",
                                      "File loading error! File not loaded."}));
  EXPECT_EQ(files.current.name, "/old");

  runner.ok = false;  // a cancelled dialog changes nothing
  log.lines.clear();
  LoadCommand(files, runner);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(CommandsTest, ManualBinaryLoadUsesTheRange) {
  options.ManualFormatSelect = true;
  runner.answer.file_name = Write("b.bin", std::string(3000, '\x42'));
  runner.answer.auto_format = false;
  runner.answer.format_choice = 0;
  runner.answer.range_start = 0x100;
  runner.answer.range_end = 0x1FF;
  LoadCommand(files, runner);
  EXPECT_EQ(buffer.RBUFFER(0xFF), 0xFF);
  EXPECT_EQ(buffer.RBUFFER(0x100 + 2999), 0x42);
  EXPECT_EQ(files.current.start, 0x100);
  EXPECT_EQ(files.current.end, 0x100 + 2999);
  EXPECT_EQ(files.current.size, 3000);
}

TEST_F(CommandsTest, FilterIndexFollowsTheFormatBetweenLoadAndSave) {
  Fill(0, std::vector<std::uint8_t>(16, 1));
  runner.answer.file_name = Path("s.hex");
  runner.answer.filter_index = 2;  // Intel HEX in the save list
  runner.answer.range_start = 0;
  runner.answer.range_end = 15;
  SaveCommand(files, runner);
  EXPECT_EQ(runner.save_setups[0].filter.substr(0, 20), "Binary (*.*)|*.*|Int");
  EXPECT_EQ(LogTexts(),
            (std::vector<std::string>{"Saving file: " + Path("s.hex"), "File format: IntelHEX",
                                      "Save file successful!"}));
  EXPECT_EQ(files.current.size, 16);
  EXPECT_EQ(files.current.format, kFormatIntelHex);

  runner.answer.filter_index = 3;  // Intel HEX in the load list
  LoadCommand(files, runner);
  EXPECT_EQ(runner.load_setups[0].filter_index, 3);
  runner.answer.filter_index = 3;
  SaveCommand(files, runner);
  EXPECT_EQ(runner.save_setups[1].filter_index, 2);
  EXPECT_TRUE(dialogs.asked.empty());  // the dialog confirmed the overwrite
}

// The save masks of the options are the masks both dialogs filter with.
TEST_F(CommandsTest, BothDialogsFilterWithTheOptionsSaveMasks) {
  FileMasks masks;
  masks.Save[1] = "*.IHX";
  masks.Save[6] = "*.TXT";
  files.UseMasks(&masks);
  runner.ok = false;
  LoadCommand(files, runner);
  SaveCommand(files, runner);
  for (const std::string& filter : {runner.load_setups[0].filter, runner.save_setups[0].filter}) {
    SCOPED_TRACE(filter);
    EXPECT_NE(filter.find("|IntelHEX (*.IHX)|*.IHX|"), std::string::npos);
    EXPECT_NE(filter.find("|ASCII SPACE (*.TXT)|*.TXT|"), std::string::npos);
    EXPECT_EQ(filter.find("*.HEX"), std::string::npos);
  }
  // Executables are only loaded: their entry follows the saved formats in
  // the load dialog, so every stored filter index keeps its meaning, and the
  // format list ends with them.
  const std::string& load = runner.load_setups[0].filter;
  EXPECT_TRUE(
      load.ends_with("|ASCII SPACE (*.TXT)|*.TXT|ELF (*.elf *.axf *.out)|*.elf *.axf *.out|"))
      << load;
  EXPECT_EQ(runner.save_setups[0].filter.find("ELF"), std::string::npos);
  ASSERT_EQ(runner.load_setups[0].formats.size(), 8u);
  EXPECT_EQ(runner.load_setups[0].formats.back(), "ELF");
}

// The ELF entry of the format list loads the file as an executable.
TEST_F(CommandsTest, TheElfEntryOfTheListLoadsAnExecutable) {
  options.ManualFormatSelect = true;
  runner.answer = {Write("x.elf", std::string("\x7F"
                                              "ELF",
                                              4)),
                   1,
                   false,
                   7,
                   0,
                   0};
  LoadCommand(files, runner);
  EXPECT_EQ(LogTexts().at(1), "File format: ELF");
  EXPECT_EQ(files.dialog.last_format_choice, 7);
}

TEST_F(CommandsTest, SaveCommandCancelledMidwayIsLoggedAsCancelled) {
  Fill(0, std::vector<std::uint8_t>(10000, 7));
  runner.answer = {Path("c.bin"), 1, true, 0, 0, 9999};
  progress.cancel_at_poll = 1;
  SaveCommand(files, runner);
  EXPECT_EQ(LogTexts().back(), "Saving file cancelled by user!. File was not saved all.");
  EXPECT_EQ(Read(Path("c.bin")).size(), 2048u);
  EXPECT_TRUE(files.current.name.empty());
  EXPECT_EQ(files.current.buffer_file_name, Path("c.bin"));
}

TEST_F(CommandsTest, LoadNamedFileAndReloads) {
  const std::string path = Write("n.mot", "S1070010112233443E\r\nS9030000FC\r\n");
  files.LoadNamedFile(path);
  EXPECT_EQ(buffer.RBUFFER(0x10), 0x11);
  EXPECT_EQ(files.current.format, kFormatMotorola);
  EXPECT_EQ(LogTexts().at(1), "File format: Motorola");

  buffer.FILLBUFFER(0);
  files.ReloadCurrentFile();
  EXPECT_EQ(buffer.RBUFFER(0x10), 0x11);
  files.ReloadRecentFile(1);  // the recent-file entry
  EXPECT_EQ(host.recent.size(), 3u);

  std::filesystem::remove(path);
  dialogs.informs.clear();
  files.ReloadCurrentFile();
  EXPECT_EQ(dialogs.informs, (std::vector<std::string>{"File access error. (Press any key...)"}));
}

// A reload's range reaches no further than the active logical simulator's
// last device address: a start beyond it loads at 0. Without an active
// logical simulator the buffer's end is the bound.
TEST_F(CommandsTest, ReloadStartsAtZeroBeyondTheLastDeviceAddress) {
  const std::string path = Write("w.bin", std::vector<std::uint8_t>(16, 0xA5));
  struct Case {
    DeviceWindow device;
    std::int32_t start;
    std::int32_t loaded_at;
  };
  const Case cases[] = {
      {{true, 0, 0x7FF, 0x3FF}, 0x500, 0},
      {{true, 0, 0x7FF, 0x3FF}, 0x100, 0x100},
      {{}, 0x500, 0x500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    ASSERT_GT(buffer.BSIZE, 0x500 + 16);
    buffer.FILLBUFFER(0);
    host.device = c.device;
    host.recent = {{path, kFormatBinary, c.start, c.start + 15}};
    files.ReloadRecentFile(1);
    EXPECT_EQ(buffer.RBUFFER(c.loaded_at), 0xA5);
    EXPECT_EQ(buffer.RBUFFER(c.loaded_at + 15), 0xA5);
  }
}

// A recent-file entry without a stored range loads into the whole buffer and
// is recorded with that range: the File line shows real addresses and the
// file's size, and the next reload from the list loads the whole file again
// (a word buffer once halved the -1s into a two-byte range).
TEST_F(CommandsTest, RecentEntryWithoutRangeIsRecordedWithTheWholeBuffer) {
  const std::string path = Write("r.bin", std::vector<std::uint8_t>(64, 0x5A));
  for (const bool x16 : {false, true}) {
    SCOPED_TRACE(x16 ? "x16" : "x8");
    buffer.CURRVIEW = x16 ? kViewX16 : kViewX8;
    const std::int32_t last_byte = x16 ? buffer.BSIZE * 2 - 1 : buffer.BSIZE - 1;
    host.recent = {{path, kFormatBinary, -1, -1}};
    files.current = {};
    files.ReloadRecentFile(1);
    EXPECT_EQ(files.current.start, 0);
    EXPECT_EQ(files.current.end, last_byte);
    EXPECT_EQ(files.current.size, 64);
    ASSERT_FALSE(host.recent.empty());
    EXPECT_EQ(host.recent.front().start, 0);
    EXPECT_EQ(host.recent.front().end, last_byte);

    buffer.FILLBUFFER(0);
    files.ReloadRecentFile(1);  // the entry just recorded
    EXPECT_EQ(buffer.RBUFFER(x16 ? 31 : 63), 0x5A);
  }
}

TEST_F(CommandsTest, ChangeWatchAsksOnceAndHonoursTheReloadType) {
  const std::string path = Write("w.bin", std::string("\x01\x02", 2));
  ASSERT_EQ(files.LoadNamedFile(path), kTransferDone);
  auto touch = [&] {
    std::filesystem::last_write_time(
        path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
  };
  options.ReloadType = 0;
  dialogs.window_answer = 0;  // No
  files.RefreshCurrentFileInfo();
  EXPECT_TRUE(dialogs.windows.empty());  // unchanged
  touch();
  files.RefreshCurrentFileInfo();
  files.RefreshCurrentFileInfo();
  ASSERT_EQ(dialogs.windows.size(), 1u);
  EXPECT_EQ(dialogs.windows[0].caption, "kestrosim");
  EXPECT_EQ(dialogs.windows[0].question,
            "Another application has updated file\r\n" + path + "\r\nDo you wish to reload it?");

  options.ReloadType = 2;  // Ignore: asks nothing, keeps the old date
  touch();
  const auto date = files.current.date;
  files.RefreshCurrentFileInfo();
  EXPECT_EQ(files.current.date, date);

  options.ReloadType = 1;  // Auto-reload
  Write("w.bin", "CD");
  touch();
  touch();
  files.RefreshCurrentFileInfo();
  EXPECT_EQ(buffer.RBUFFER(0), 'C');
  EXPECT_EQ(dialogs.windows.size(), 1u);
}

}  // namespace
}  // namespace ks::test
