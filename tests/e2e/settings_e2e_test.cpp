// The configuration file as the whole program meets it: written by another
// editor, longer than what is read, or in a program folder nobody may write.
// Each run names a serial unit only in the file's [Serial ports], so the
// download tells whether the file was read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/emulator_process.hpp"
#include "support/file_contents.hpp"
#include "support/program_home.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

// Takes write access away from a folder: by its mode, and for root, who
// passes mode checks, by marking it immutable where the file system can.
// Gives it back when it goes.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const fs::path& dir) : dir_(dir) {
    ::chmod(dir_.c_str(), 0555);
    if (::access(dir_.c_str(), W_OK) == 0) SetImmutable(true);
  }
  ~ReadOnlyFolder() {
    if (immutable_) SetImmutable(false);
    ::chmod(dir_.c_str(), 0755);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  bool Locked() const { return ::access(dir_.c_str(), W_OK) != 0; }

 private:
  void SetImmutable(bool on) {
    const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) immutable_ = on;
    }
    ::close(fd);
  }

  fs::path dir_;
  bool immutable_ = false;
};

std::string ServedBy(const std::string& unit, const char* eol) {
  return std::string("[Serial ports]") + eol + "COM1=" + unit + eol;
}

TEST(SettingsEndToEnd, TheConfigurationFileIsReadOrWhatIsNotReadIsSaid) {
  const std::string beyond = "are not read (1 in all): [Serial ports] COM1";
  const std::string not_saved = "cannot be written: settings will not be saved.";
  struct Case {
    const char* what;
    std::function<std::string(const std::string& unit)> ini;
    bool read_only;  // no folder for the settings can be written
    int rc;
    std::string says;  // a log line the run must hold ("" none)
  };
  const Case cases[] = {
      {"LF line ends", [](const std::string& unit) { return ServedBy(unit, "\n"); }, false, 0, ""},
      {"the serial ports beyond the read limit",
       [](const std::string& unit) {
         // Lines without "=" hold no setting: only the serial port is beyond.
         std::string filler;
         while (filler.size() < 13000) filler += "; " + std::string(100, '-') + "\r\n";
         return filler + ServedBy(unit, "\r\n");
       },
       false, 3, beyond},
      {"read-only program folder and no per-user folder",
       [](const std::string& unit) { return ServedBy(unit, "\r\n"); }, true, 0, not_saved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ks::test::TempFolder base("ks-e2e-ini");
    const fs::path program = base / "program";
    ks::test::FurnishProgramHome(KS_BIN_DIR, program);
    std::vector<std::uint8_t> image(256);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 5);
    ks::test::WriteIntelHex(base / "image.hex", image);
    ks::test::EmulatorProcess unit(std::string(KS_BIN_DIR) + "/torvan-emu",
                                   {"--dump", (base / "unit.bin").string()});
    ASSERT_FALSE(unit.Path().empty());
    ks::test::WriteBytes((program / "kestrosim.INI").string(), c.ini(unit.Path()));
    std::optional<ReadOnlyFolder> locked;
    if (c.read_only) {
      locked.emplace(program);
      // The last row: the others have run.
      if (!locked->Locked()) GTEST_SKIP() << "the program folder cannot be made read-only";
    }

    const std::string registry =
        "ini" + std::to_string(getpid()) + "-" + std::to_string(&c - cases);
    const fs::path log = base / "log.txt";
    const pid_t pid = fork();
    if (pid == 0) {
      ks::test::UseProgramEnvironment(program, registry);
      unsetenv("KESTROSIM_VIRTUAL_HW");
      // A per-user folder whose parent is missing cannot be made.
      if (c.read_only) setenv("XDG_CONFIG_HOME", (base / "missing" / "config").c_str(), 1);
      ks::test::RedirectOutput(log);
      ks::test::ExecProgram(
          std::string(KS_BIN_DIR) + "/kestrosim",
          {"/TVBCOM", "/FILE" + (base / "image.hex").string(), "/SIZE27512", "/DOWNLOAD"}, 120);
    }
    const int rc = ks::test::WaitExit(pid);
    unit.Stop();
    ks::test::RemoveSharedObjects(registry);
    const std::string text = ks::test::ReadText(log);
    EXPECT_EQ(rc, c.rc) << text;
    EXPECT_EQ(text.find("Download complete ") != std::string::npos, c.rc == 0) << text;
    for (const std::string& line : {beyond, not_saved})
      EXPECT_EQ(text.find(line) != std::string::npos, line == c.says) << line << "\n" << text;
  }
}

}  // namespace
