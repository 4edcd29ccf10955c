// The helper programs write their output files the way the program saves
// its own: a link that someone planted beside the target, under a name a
// tool might use for its temporary file, leads nowhere.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/emulator_process.hpp"
#include "support/file_contents.hpp"
#include "support/temp_folder.hpp"

namespace ks {
namespace {

namespace fs = std::filesystem;

// Runs a helper program from the build with `args`; its exit code.
int RunTool(const std::string& tool, const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<std::string> all = {std::string(KS_BIN_DIR) + "/" + tool};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ToolOutputFiles, LinksBesideTheTargetAreNeverWrittenThrough) {
  struct Row {
    const char* name;
    // Writes `out` in `dir`; the size `out` must then have.
    std::function<std::size_t(const test::TempFolder& dir, const std::string& out)> write;
  };
  const Row rows[] = {
      {"stamp-trailer",
       [](const test::TempFolder& dir, const std::string& out) -> std::size_t {
         const std::string in = dir.Write("in.txt", "abc");
         return RunTool("stamp-trailer", {in, out}) == 0 ? 7 : 0;
       }},
      {"torvan-emu --dump",
       [](const test::TempFolder&, const std::string& out) -> std::size_t {
         test::EmulatorProcess emu(std::string(KS_BIN_DIR) + "/torvan-emu",
                                   {"--memory", "256K", "--dump", out});
         return !emu.Path().empty() && !emu.Stop().empty() ? 262144 : 0;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const test::TempFolder dir("ks-tool-out");
    const std::string victim = dir.Write("victim", "precious");
    const std::string out = dir.File("out.bin");
    fs::create_symlink(victim, out + ".tmp");
    const std::size_t size = row.write(dir, out);
    ASSERT_NE(size, 0u);
    EXPECT_TRUE(test::ReadText(victim) == "precious") << "written through the link";
    EXPECT_TRUE(fs::is_symlink(out + ".tmp"));
    EXPECT_FALSE(fs::is_symlink(out));
    EXPECT_EQ(fs::file_size(out), size);
    // No temporary file stays behind.
    std::set<std::string> expected = {"victim", "out.bin", "out.bin.tmp"};
    if (dir.Entries().count("in.txt") != 0) expected.insert("in.txt");
    EXPECT_EQ(dir.Entries(), expected);
  }
}

}  // namespace
}  // namespace ks
