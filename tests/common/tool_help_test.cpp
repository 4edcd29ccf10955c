// Every command-line tool answers --help and --version on standard output
// with exit code 0, wherever the option stands.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/version.hpp"
#include "support/temp_folder.hpp"

namespace {

// Holds the exit code with the tool's standard output and its standard error.
struct ToolRun {
  int exit_code = -1;
  std::string out, err;
};

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Standard error goes to a file in a folder that exists only during this call, so the file is read
// before returning. The exit code is -1 when popen fails or the process did not exit normally.
ToolRun Exec(const std::string& tool, const std::string& args) {
  const ks::test::TempFolder dir("ks-tool-help");
  const std::string err = dir.File("err");
  const std::string cmd = std::string(KS_BIN_DIR) + "/" + tool + " " + args + " 2>" + err;
  ToolRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) r.out += buf;
  const int status = pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = ReadFile(err);
  return r;
}

TEST(ToolHelp, HelpAndVersionOnStandardOutput) {
  struct Case {
    const char* tool;
    const char* args;  // where the option stands among others
  };
  // Each tool is run once with the option alone and once after other arguments, to show that
  // --help and --version win wherever they stand.
  const Case cases[] = {
      {"simconv", ""},       {"simconv", "in.hex --to binary"},
      {"torvan-emu", ""},    {"torvan-emu", "--memory 256K"},
      {"stamp-trailer", ""}, {"stamp-trailer", "--crlf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.args);
    const ToolRun help = Exec(c.tool, std::string(c.args) + " --help");
    EXPECT_EQ(help.exit_code, 0);
    // rfind with position 0 tests that the output starts with "usage: " and the tool name.
    EXPECT_EQ(help.out.rfind(std::string("usage: ") + c.tool + " ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    const ToolRun version = Exec(c.tool, std::string(c.args) + " --version");
    EXPECT_EQ(version.exit_code, 0);
    // The version line is the tool name, "(kestrosim)" and the version number.
    EXPECT_EQ(version.out, std::string(c.tool) + " (kestrosim) " + ks::VersionNumber + "\n");
    EXPECT_EQ(version.err, "");
  }
}

}  // namespace
