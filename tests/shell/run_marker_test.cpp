/*
 * Tests the POSIX run marker and the private runtime directory that holds it. PosixRunMarker
 * creates its file with mode 0600 and refuses a symbolic link or a directory at its path.
 * CloseAndDelete succeeds once per Create, even when the file is already gone. RunMarkerFolder
 * gives each registry suffix its own folder. EnsurePrivateDir creates a fresh directory with mode
 * 0700 and refuses one open to others or a link.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "headless_driver.hpp"
#include "platform/runtime_dir.hpp"
#include "support/temp_folder.hpp"

namespace ks::test {
namespace {

TEST(RunMarker, CreatedExclusivelyAndRemoved) {
  TempFolder dir;
  const std::string path = dir.File("simu$$0~.tmp");
  PosixRunMarker marker;
  ASSERT_TRUE(marker.Create(path));
  EXPECT_TRUE(marker.IsOpen());
  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(marker.CloseAndDelete());
  EXPECT_FALSE(std::filesystem::exists(path));
  // Nothing is open after the first close, so a second close fails.
  EXPECT_FALSE(marker.CloseAndDelete());
}

// Programs kept apart (another registry) have markers of their own; a
// marker another program removed is no error at close.
TEST(RunMarker, OnePerRegistryAndGoneIsFine) {
  TempFolder dir;
  // An empty registry name keeps the base folder, and labA. maps to the labA subfolder without its
  // trailing dot.
  EXPECT_EQ(RunMarkerFolder(dir.path(), ""), dir.path());
  const std::string a = RunMarkerFolder(dir.path(), "labA."),
                    b = RunMarkerFolder(dir.path(), "labB.");
  EXPECT_EQ(a, dir.File("labA"));
  EXPECT_NE(a, b);
  PosixRunMarker first, second;
  ASSERT_TRUE(first.Create(a + "/simu$$0~.tmp"));
  ASSERT_TRUE(second.Create(b + "/simu$$0~.tmp"));
  EXPECT_TRUE(second.CloseAndDelete());
  std::filesystem::remove(a + "/simu$$0~.tmp");
  EXPECT_TRUE(first.CloseAndDelete());
}

TEST(RunMarker, ReplacesAStaleFileButNeverFollowsALink) {
  TempFolder dir;
  const auto path = dir / "marker";
  WriteFile(path, "stale");
  PosixRunMarker marker;
  ASSERT_TRUE(marker.Create(path.string()));
  // The stale file is reused but emptied.
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  marker.CloseAndDelete();

  const auto target = dir / "victim";
  WriteFile(target, "keep");
  std::filesystem::create_symlink(target, path);
  // Create refuses a link at the path and leaves the target's four bytes unchanged.
  EXPECT_FALSE(marker.Create(path.string()));
  EXPECT_EQ(std::filesystem::file_size(target), 4u);
  EXPECT_TRUE(std::filesystem::is_symlink(path));

  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  // A directory at the path cannot be created as a file, so the result is -1.
  EXPECT_EQ(CreateExclusiveFile(path.string()), -1);
}

TEST(RuntimeDir, PrivateDirectoryRules) {
  TempFolder dir;
  const std::string fresh = dir.File("rt");
  EXPECT_EQ(EnsurePrivateDir(fresh), fresh);
  struct stat st {};
  ASSERT_EQ(lstat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // An existing directory open to others, or a link to one, is refused.
  const std::string open_dir = dir.File("open");
  std::filesystem::create_directory(open_dir);
  chmod(open_dir.c_str(), 0755);
  EXPECT_EQ(EnsurePrivateDir(open_dir), "");
  const std::string link = dir.File("link");
  std::filesystem::create_directory_symlink(fresh, link);
  EXPECT_EQ(EnsurePrivateDir(link), "");

  // The program's directory comes from XDG_RUNTIME_DIR when it is usable.
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  // The old value is saved and restored, so later tests see the same environment.
  const std::string saved = old ? old : "";
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  EXPECT_EQ(PerUserRuntimeDir(), dir.File("kestrosim"));
  if (old)
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace ks::test
