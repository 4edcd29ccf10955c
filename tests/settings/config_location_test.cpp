#include "settings/config_location.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/config_location_linux.hpp"
#include "temp_folder.hpp"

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
