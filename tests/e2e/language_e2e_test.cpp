// The program in its users' languages, as a whole: started with the German
// files it writes German messages; a text the German file lacks is shown in
// English and reported once in "lngrp_de.log", also after a second run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/file_contents.hpp"
#include "support/program_home.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using ks::test::Count;
using ks::test::ReadText;

// The registry of this test's runs, cleared of what they left when the
// test ends, whatever its outcome.
std::string RegistryTag() {
  return "lang" + std::to_string(getpid());
}
struct SharedObjectsCleanup {
  ~SharedObjectsCleanup() { ks::test::RemoveSharedObjects(RegistryTag()); }
};

// Runs kestrosim in `home` until its deferred start is done (it then saves a
// picture of its window and closes); its exit code, its log in `log`.
int RunOnce(const fs::path& home, std::string& log) {
  const fs::path log_file = home / "log.txt";
  const std::string tag = RegistryTag();  // this process's, not the child's
  const pid_t pid = fork();
  if (pid == 0) {
    ks::test::UseProgramEnvironment(home, tag);
    setenv("KESTROSIM_SCREENSHOT", (home / "window.png").c_str(), 1);
    unsetenv("KESTROSIM_VIRTUAL_HW");
    ks::test::RedirectOutput(log_file);
    ks::test::ExecProgram(std::string(KS_BIN_DIR) + "/kestrosim", {}, 120);
  }
  const int code = ks::test::WaitExit(pid);
  log = ReadText(log_file);
  return code;
}

TEST(LanguageEndToEnd, GermanFilesSpeakGermanAndReportALackingTextOnce) {
  const SharedObjectsCleanup cleanup;
  ks::test::TempFolder folder{"ks-e2e-lang"};
  const fs::path home = folder.path();
  ks::test::FurnishProgramHome(KS_BIN_DIR, home);
  fs::copy_file(fs::path(KS_BIN_DIR) / "simwl_de.msg", home / "simwl_de.msg");
  // The shipped German short texts without one that the start writes to the
  // log, stored as the build stores them.
  std::string texts = ReadText(fs::path(KS_BIN_DIR) / ".." / "data-src" / "simws_de.msg");
  const std::string lacking = "[Program found none simulator.]\n";
  const auto at = texts.find(lacking);
  ASSERT_NE(at, std::string::npos);
  texts.erase(at, texts.find('\n', at + lacking.size()) + 1 - at);
  std::ofstream(home / "simws_de.utf8", std::ios::binary) << texts;
  const std::string stamp = std::string(KS_BIN_DIR) + "/stamp-trailer --code-page 1252 '" +
                            (home / "simws_de.utf8").string() + "' '" +
                            (home / "simws_de.msg").string() + "'";
  ASSERT_EQ(std::system(stamp.c_str()), 0);
  std::ofstream(home / "kestrosim.INI", std::ios::binary)
      << "[Language options]\r\nLanguage_file_l=simwl_de.msg\r\nLanguage_file_s=simws_de.msg\r\n";

  for (int run = 0; run < 2; ++run) {
    std::string log;
    ASSERT_EQ(RunOnce(home, log), 0) << log;
    EXPECT_NE(log.find("Hinweis: Der KESTRO-LPT-Porttreiber ist nicht aktiv."), std::string::npos)
        << log;
    EXPECT_NE(log.find("Statistik"), std::string::npos) << log;
    EXPECT_NE(log.find("Program found none simulator."), std::string::npos) << log;
    EXPECT_EQ(log.find("Language settings are incorrect"), std::string::npos) << log;
  }
  const std::string report = ReadText(home / "lngrp_de.log");
  EXPECT_EQ(Count(report, "[Program found none simulator.]"), 1u) << report;
  EXPECT_NE(report.find("1. [Program found none simulator.]"), std::string::npos) << report;
  EXPECT_EQ(Count(report, ". ["), 1u) << report;  // nothing else is lacking
}

}  // namespace
