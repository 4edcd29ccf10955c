#include "settings/config_location.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/config_location_linux.hpp"
#include "support/temp_folder.hpp"

namespace ks {
namespace {

TEST(ConfigLocation, ChoosesTheProgramFolderOrThePerUserFolder) {
  struct Case {
    const char* what;
    ConfigLocationInputs in;
    const char* writable;  // the one writable folder
    const char* folder;
    const char* file;
    bool per_user;
  };
  const Case cases[] = {
      {"beside the program",
       {"/opt/ks/bin/kestrosim", "", "", "/home/u"},
       "/opt/ks/bin",
       "/opt/ks/bin",
       "/opt/ks/bin/kestrosim.INI",
       false},
      {"program folder read-only",
       {"/usr/bin/kestrosim", "", "", "/home/u"},
       "",
       "/usr/bin",
       "/home/u/.config/kestrosim/kestrosim.INI",
       true},
      {"XDG config home wins over HOME",
       {"/usr/bin/kestrosim", "", "/cfg", "/home/u"},
       "",
       "/usr/bin",
       "/cfg/kestrosim/kestrosim.INI",
       true},
      {"relative XDG config home is ignored",
       {"/usr/bin/kestrosim", "", "cfg", "/home/u"},
       "",
       "/usr/bin",
       "/home/u/.config/kestrosim/kestrosim.INI",
       true},
      {"KESTROSIM_HOME overrides",
       {"/usr/bin/kestrosim", "/srv/ks", "", "/home/u"},
       "/srv/ks",
       "/srv/ks",
       "/srv/ks/kestrosim.INI",
       false},
      {"KESTROSIM_HOME read-only",
       {"/usr/bin/kestrosim", "/srv/ks/", "", "/home/u"},
       "",
       "/srv/ks/",
       "/home/u/.config/kestrosim/kestrosim.INI",
       true},
      {"the program's own name",
       {"/opt/x/kestro.bin", "", "", ""},
       "/opt/x",
       "/opt/x",
       "/opt/x/kestro.INI",
       false},
      {"nowhere writable",
       {"/usr/bin/kestrosim", "", "", ""},
       "",
       "/usr/bin",
       "/usr/bin/kestrosim.INI",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string writable = c.writable;
    const ConfigLocation loc =
        ResolveConfigLocation(c.in, [&](const std::string& f) { return f == writable; });
    EXPECT_EQ(loc.program_folder, c.folder);
    EXPECT_EQ(loc.file, c.file);
    EXPECT_EQ(loc.per_user, c.per_user);
  }
}

// A per-user file that does not exist yet starts from the one beside the
// program; an existing per-user file, or nothing beside the program, leaves
// nothing to copy.
TEST(ConfigLocation, PerUserFileStartsFromTheOneBesideTheProgram) {
  struct Case {
    const char* what;
    const char* writable;
    std::set<std::string> existing;
    const char* seed;
  };
  const Case cases[] = {
      {"no per-user file yet", "", {"/usr/bin/kestrosim.INI"}, "/usr/bin/kestrosim.INI"},
      {"per-user file exists",
       "",
       {"/usr/bin/kestrosim.INI", "/home/u/.config/kestrosim/kestrosim.INI"},
       ""},
      {"nothing beside the program", "", {}, ""},
      {"program folder writable", "/usr/bin", {"/usr/bin/kestrosim.INI"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string writable = c.writable;
    const ConfigLocation loc = ResolveConfigLocation(
        {"/usr/bin/kestrosim", "", "", "/home/u"},
        [&](const std::string& f) { return f == writable; }, {},
        [&](const std::string& f) { return c.existing.count(f) != 0; });
    EXPECT_EQ(loc.seed, c.seed);
  }
}

// The copy itself: made once, private, and never over a per-user file.
TEST(ConfigLocation, PrepareCopiesTheProgramFoldersFileOnce) {
  test::TempFolder program, config;
  const std::string admin = "[Other options]\r\nSound=3\r\n";
  test::WriteBytes(program.File("kestrosim.INI"), admin);
  const ConfigLocationInputs in{program.File("kestrosim"), "", config.path(), "/nonexistent"};
  auto read_only = [](const std::string&) { return false; };

  const ConfigLocation loc = PrepareConfigLocation(in, read_only);
  EXPECT_EQ(loc.file, config.File("kestrosim/kestrosim.INI"));
  EXPECT_EQ(test::ReadBytes(loc.file), admin);
  struct stat st {};
  ASSERT_EQ(::stat(loc.file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::set<std::string> names;  // no temporary file is left behind
  for (const auto& e : std::filesystem::directory_iterator(config.File("kestrosim")))
    names.insert(e.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"kestrosim.INI"});

  // Once the user's own file exists, the one beside the program is not copied again.
  test::WriteBytes(loc.file, "[Other options]\r\nSound=1\r\n");
  PrepareConfigLocation(in, read_only);
  EXPECT_EQ(test::ReadBytes(loc.file), "[Other options]\r\nSound=1\r\n");
}

// A read-only program folder and no per-user folder that can be made (no
// home, or a read-only one): the file beside the program is still the one
// read. Where a per-user file exists or can be made, that one is used.
TEST(ConfigLocation, WithoutAPerUserFolderTheFileBesideTheProgramIsRead) {
  test::TempFolder program, config;
  test::WriteBytes(program.File("kestrosim.INI"), "[Serial ports]\r\nCOM1=/dev/ttyUSB0\r\n");
  std::filesystem::create_directories(config.File("own/kestrosim"));
  test::WriteBytes(config.File("own/kestrosim/kestrosim.INI"), "[Other options]\r\nSound=1\r\n");
  struct Case {
    const char* what;
    std::string config_home;
    std::string file;
    bool per_user;
  };
  const Case cases[] = {
      {"no per-user folder can be made", config.File("missing/cfg"), program.File("kestrosim.INI"),
       false},
      {"a per-user file of its own", config.File("own"), config.File("own/kestrosim/kestrosim.INI"),
       true},
      {"a per-user folder that can be made", config.File("new"),
       config.File("new/kestrosim/kestrosim.INI"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ConfigLocation loc =
        PrepareConfigLocation({program.File("kestrosim"), "", c.config_home, "/nonexistent"},
                              [](const std::string&) { return false; });
    EXPECT_EQ(loc.file, c.file);
    EXPECT_EQ(loc.per_user, c.per_user);
    EXPECT_TRUE(std::filesystem::is_regular_file(loc.file));
  }
}

// An installed program (<prefix>/bin) finds its data files in
// <prefix>/share/kestrosim when they are not beside it; the configuration
// file does not move with them.
TEST(ConfigLocation, DataFilesBesideTheProgramOrInTheInstalledDataFolder) {
  struct Case {
    const char* what;
    const char* program;
    const char* home_override;
    const char* installed;  // the data folder as seen from the program's folder
    const char* data;       // the one folder that holds data files ("" none)
    const char* writable;   // the one writable folder
    const char* folder;
    const char* file;
  };
  const Case cases[] = {
      {"installed in /usr", "/usr/bin/kestrosim", "", "../share/kestrosim", "/usr/share/kestrosim",
       "", "/usr/share/kestrosim", "/home/u/.config/kestrosim/kestrosim.INI"},
      {"installed under a writable prefix", "/tmp/root/usr/bin/kestrosim", "", "../share/kestrosim",
       "/tmp/root/usr/share/kestrosim", "/tmp/root/usr/bin", "/tmp/root/usr/share/kestrosim",
       "/tmp/root/usr/bin/kestrosim.INI"},
      {"data files beside the program win", "/opt/ks/bin/kestrosim", "", "../share/kestrosim",
       "/opt/ks/bin", "", "/opt/ks/bin", "/home/u/.config/kestrosim/kestrosim.INI"},
      {"data files nowhere: the program folder", "/usr/bin/kestrosim", "", "../share/kestrosim", "",
       "", "/usr/bin", "/home/u/.config/kestrosim/kestrosim.INI"},
      {"an absolute data folder", "/opt/ks/kestrosim", "", "/usr/share/kestrosim/",
       "/usr/share/kestrosim", "/opt/ks", "/usr/share/kestrosim", "/opt/ks/kestrosim.INI"},
      {"KESTROSIM_HOME is the data folder even without data files", "/usr/bin/kestrosim", "/srv/ks",
       "../share/kestrosim", "/usr/share/kestrosim", "/srv/ks", "/srv/ks", "/srv/ks/kestrosim.INI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string data = c.data, writable = c.writable;
    ConfigLocationInputs in{c.program, c.home_override, "", "/home/u"};
    std::vector<std::string> asked;
    const ConfigLocation loc = ResolveConfigLocation(
        in, [&](const std::string& f) { return f == writable; },
        DataFolderLookup{c.installed, [&](const std::string& f) {
                           asked.push_back(f);
                           return f == data;
                         }});
    EXPECT_EQ(loc.program_folder, c.folder);
    EXPECT_EQ(loc.file, c.file);
    for (const std::string& f : asked) EXPECT_EQ(f.find(".."), std::string::npos) << f;
  }
}

// The running program: KESTROSIM_HOME names a writable folder, so the file
// is there, named after this test program.
TEST(ConfigLocation, ThisProcessWithKestrosimHome) {
  test::TempFolder dir;
  const char* old = std::getenv("KESTROSIM_HOME");
  const std::string saved = old ? old : "";
  ::setenv("KESTROSIM_HOME", dir.path().c_str(), 1);
  const ConfigLocation loc = CurrentConfigLocation();
  EXPECT_EQ(loc.program_folder, dir.path());
  EXPECT_EQ(loc.file, dir.File("test_settings.INI"));
  EXPECT_EQ(ConfigFileName(), loc.file);
  if (old)
    ::setenv("KESTROSIM_HOME", saved.c_str(), 1);
  else
    ::unsetenv("KESTROSIM_HOME");
}

}  // namespace
}  // namespace ks
