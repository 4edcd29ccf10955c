/*
 * Tests InotifyFileWatch on a real temporary folder. The first test sets a watch on one file path,
 * then changes the file or what is around it. After each change, TakeChanges() must report whether
 * that change touched the watched file, and must then report nothing until the next change. The
 * second test moves the watch to another folder and then stops it: after Watch moves, changes
 * queued for the old file must be gone, and after Stop later changes must not be reported.
 */
#include "platform/inotify_file_watch.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "support/temp_folder.hpp"

namespace ks {
namespace {

// inotify queues an event when the system call that causes it returns, so
// each change is visible to TakeChanges() right after it: no waiting.
TEST(InotifyFileWatchTest, SeesEveryWayTheFileChangesAndNothingElse) {
  test::TempFolder dir("ks-watch");
  const std::string file = dir.File("rom.hex");
  // `seen` is what TakeChanges() must return right after `change` runs; false cases check that
  // events beside the file, or mere reads, are not reported.
  struct Case {
    const char* name;
    std::function<void()> change;
    bool seen;
  } cases[] = {
      {"rewritten in place", [&] { test::WriteBytes(file, "new"); }, true},
      {"appended", [&] { std::ofstream(file, std::ios::app) << "more"; }, true},
      {"replaced by a rename",
       [&] {
         test::WriteBytes(dir.File("rom.tmp"), "renamed");
         std::filesystem::rename(dir.File("rom.tmp"), file);
       },
       true},
      {"another file in the folder", [&] { test::WriteBytes(dir.File("other.hex"), "x"); }, false},
      {"read only",
       [&] {
         std::ifstream in(file);
         std::string s;
         in >> s;
       },
       false},
      {"truncated to zero", [&] { std::filesystem::resize_file(file, 0); }, true},
      {"made unreadable", [&] { ::chmod(file.c_str(), 0); }, true},
      {"deleted", [&] { std::filesystem::remove(file); }, true},
      {"replaced by a folder", [&] { std::filesystem::create_directory(file); }, true},
  };
  // Written before the watch is set, so its creation is not among the changes taken below.
  test::WriteBytes(file, "old");
  InotifyFileWatch watch;
  ASSERT_GE(watch.Descriptor(), 0);
  ASSERT_TRUE(watch.Watch(file));
  EXPECT_FALSE(watch.TakeChanges());
  // The cases run in table order and build on one another: each acts on the file as the previous
  // one left it, so the chmod to 0 comes before the delete, and the folder takes the place of a
  // file already removed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    EXPECT_EQ(watch.TakeChanges(), c.seen);
    EXPECT_FALSE(watch.TakeChanges());  // consumed
  }
}

TEST(InotifyFileWatchTest, StopsAndMovesToAnotherFile) {
  test::TempFolder a("ks-watch"), b("ks-watch");
  InotifyFileWatch watch;
  // A missing parent folder makes Watch fail, while the next watch, on a file not yet created in
  // an existing folder, is accepted.
  EXPECT_FALSE(watch.Watch(a.File("gone/rom.bin")));  // no such folder
  ASSERT_TRUE(watch.Watch(a.File("rom.bin")));
  // This change is queued for the old file; the Watch call that follows must discard it.
  test::WriteBytes(a.File("rom.bin"), "1");
  ASSERT_TRUE(watch.Watch(b.File("rom.bin")));  // what waited for the old one is dropped
  EXPECT_FALSE(watch.TakeChanges());
  test::WriteBytes(a.File("rom.bin"), "2");
  EXPECT_FALSE(watch.TakeChanges());
  test::WriteBytes(b.File("rom.bin"), "2");
  EXPECT_TRUE(watch.TakeChanges());
  watch.Stop();
  test::WriteBytes(b.File("rom.bin"), "3");
  EXPECT_FALSE(watch.TakeChanges());
}

}  // namespace
}  // namespace ks
