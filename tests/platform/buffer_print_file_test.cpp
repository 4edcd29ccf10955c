#include "platform/buffer_print_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/temp_folder.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(BufferPrintFile, ChoosesTheConfiguredEditorThenVisualThenEditor) {
  struct {
    const char* configured;
    const char* visual;
    const char* editor;
    const char* want;
  } const cases[] = {
      {"/usr/bin/kate", "vi", "nano", "/usr/bin/kate"},
      {"notepad.exe", "gvim", "nano", "gvim"},
      {"", nullptr, "nano", "nano"},
      {"   ", "", "", "xdg-open"},
      {"notepad.exe", nullptr, nullptr, "xdg-open"},
  };
  const auto everything = [](const std::string&) { return true; };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseEditor(c.configured, c.visual, c.editor, everything), c.want) << c.configured;
  // Without the opener, the first editor that is installed; with none, the
  // opener, whose failure names what to install.
  const auto only = [](std::string program) {
    return [program](const std::string& p) { return p == program; };
  };
  EXPECT_EQ(ChooseEditor("", nullptr, nullptr, only("mousepad")), "mousepad");
  EXPECT_EQ(ChooseEditor("", nullptr, nullptr, only("kate")), "kate");
  EXPECT_EQ(ChooseEditor("", nullptr, nullptr, [](const std::string&) { return false; }),
            "xdg-open");
  EXPECT_TRUE(OnPath("sh"));
  EXPECT_FALSE(OnPath("no-such-program-here"));
  EXPECT_FALSE(OnPath("/bin/sh"));  // a path is no name to look up
}

// The dump written into a folder whose name holds spaces and shell
// metacharacters, handed to a fake editor (a script recording its arguments
// and working folder) as one argument, and removed afterwards.
TEST(BufferPrintFile, TheEditorGetsTheFileAsOneArgumentWithoutAShell) {
  test::TempFolder temp;
  const fs::path root = temp.path();
  const fs::path folder = root / "dump dir; $(touch PWNED) `touch PWNED2` 'q' * >x";
  fs::create_directory(folder);
  const fs::path script = root / "fake-editor";
  {
    std::ofstream s(script);
    s << "#!/bin/sh\n"
         "out=\"$(dirname \"$0\")/args.txt\"\n"
         "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; pwd; } > \"$out.tmp\"\n"
         "mv \"$out.tmp\" \"$out\"\n";
  }
  fs::permissions(script, fs::perms::owner_all);

  DumpFile file;
  ASSERT_TRUE(file.Create(folder.string()));
  ASSERT_TRUE(file.Write("line\r\n"));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(file.Path(), (folder / "BUFFPRN.TXT").string());
  struct stat st {};
  ASSERT_EQ(::stat(file.Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  std::string error;
  ASSERT_TRUE(StartEditor(script.string(), file.Path(), error)) << error;
  const fs::path args = root / "args.txt";
  // The script runs on its own; give it up to ten seconds.
  for (int i = 0; i < 1000 && !fs::exists(args); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(args));
  EXPECT_EQ(ReadAll(args), "1\n" + file.Path() + "\n" + folder.string() + "\n");
  for (const char* name : {"PWNED", "PWNED2", "x"}) {
    EXPECT_FALSE(fs::exists(root / name)) << name;
    EXPECT_FALSE(fs::exists(folder / name)) << name;
  }

  // A second print replaces the file; closing the editor window removes it.
  DumpFile again;
  ASSERT_TRUE(again.Create(folder.string()));
  again.Close();
  EXPECT_TRUE(ReadAll(again.Path()).empty());
  RemoveDumpFile(folder.string());
  EXPECT_FALSE(fs::exists(folder / "BUFFPRN.TXT"));
}

TEST(BufferPrintFile, RefusalsLeaveNoFileBehind) {
  test::TempFolder temp;
  const fs::path root = temp.path();
  std::string error;
  for (const std::string program : {"/nonexistent/editor", "kestrosim-no-such-editor", ""}) {
    error.clear();
    EXPECT_FALSE(StartEditor(program, (root / "BUFFPRN.TXT").string(), error)) << program;
    EXPECT_FALSE(error.empty()) << program;
  }

  DumpFile missing;
  EXPECT_FALSE(missing.Create((root / "not there").string()));
  EXPECT_FALSE(missing.Write("x"));

  // A link at the file's place is not followed.
  fs::create_symlink(root / "target", root / "BUFFPRN.TXT");
  DumpFile linked;
  EXPECT_FALSE(linked.Create(root.string()));
  EXPECT_FALSE(fs::exists(root / "target"));
  fs::remove(root / "BUFFPRN.TXT");

  if (::geteuid() != 0) {  // root writes everywhere
    const fs::path closed = root / "closed";
    fs::create_directory(closed);
    fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec);
    DumpFile denied;
    EXPECT_FALSE(denied.Create(closed.string()));
    fs::permissions(closed, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(closed));
  }
}

}  // namespace
}  // namespace ks
