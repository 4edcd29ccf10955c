/*
 * Tests AddToDirectoryHistory, which updates a newest-first list of folders and returns whether
 * the list changed. Existence is checked through a caller-supplied predicate, so these tests use
 * made-up paths. Entered text is trimmed of blanks and a trailing separator and matched regardless
 * of letter case. The list is capped at 18 entries.
 */
#include "files/directory_history.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace ks {
namespace {

using History = std::vector<std::string>;

TEST(DirectoryHistory, AddsMovesAndDropsAsTheDialogsExpect) {
  const std::set<std::string> existing = {"/a", "/b", "/c", "/Work/Img", "/"};
  // Only the paths in existing count as present; "/gone" does not.
  const auto exists = [&](const std::string& d) { return existing.count(d) > 0; };
  struct Case {
    const char* what;
    History before;
    const char* dir;
    History after;
    bool changed;
  };
  // " /b/ " is trimmed to "/b", but "/" keeps its only separator. "/Work/Img" replaces "/work/img"
  // in the front position with its own spelling.
  const std::vector<Case> cases = {
      {"new folder goes first", {"/a", "/b"}, "/c", {"/c", "/a", "/b"}, true},
      {"listed folder moves first", {"/a", "/b", "/c"}, "/c", {"/c", "/a", "/b"}, true},
      {"first entry again changes nothing", {"/a", "/b"}, "/a", {"/a", "/b"}, false},
      {"missing folder is not added", {"/a"}, "/gone", {"/a"}, false},
      {"empty text is not added", {"/a"}, "  ", {"/a"}, false},
      {"trailing separator and blanks are one entry", {"/a", "/b"}, " /b/ ", {"/b", "/a"}, true},
      {"other letter case is the same entry, new spelling kept",
       {"/a", "/work/img"},
       "/Work/Img",
       {"/Work/Img", "/a"},
       true},
      {"root keeps its separator", {"/a"}, "/", {"/", "/a"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    History h = c.before;
    EXPECT_EQ(AddToDirectoryHistory(h, c.dir, exists), c.changed);
    EXPECT_EQ(h, c.after);
  }
}

TEST(DirectoryHistory, KeepsEighteenNewestFirstWithoutDuplicates) {
  const auto exists = [](const std::string&) { return true; };
  History h;
  // Twenty adds into a list capped at 18 drop /d1 and /d2, leaving /d20 first and /d3 last.
  for (int i = 1; i <= 20; ++i) AddToDirectoryHistory(h, "/d" + std::to_string(i), exists);
  ASSERT_EQ(h.size(), 18u);
  EXPECT_EQ(h.front(), "/d20");
  EXPECT_EQ(h.back(), "/d3");
  // A folder from the middle of a full list moves up; nothing falls off.
  AddToDirectoryHistory(h, "/d10/", exists);
  // "/d10/" is stored as "/d10" and moved from the middle to the front. The size stays 18, so the
  // last entry is unchanged.
  ASSERT_EQ(h.size(), 18u);
  EXPECT_EQ(h.front(), "/d10");
  EXPECT_EQ(h.back(), "/d3");
  // A set of the same size proves the move left no duplicate entry.
  EXPECT_EQ(std::set<std::string>(h.begin(), h.end()).size(), 18u);
}

}  // namespace
}  // namespace ks
