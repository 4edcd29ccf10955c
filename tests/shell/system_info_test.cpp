/*
 * Tests the texts that describe the processor and operating system. Known vendor strings map to
 * names, unknown ones come back as given, and the distribution name is taken from os-release text.
 */
#include "platform/system_info.hpp"

#include <gtest/gtest.h>

namespace ks {
namespace {

TEST(SystemInfo, VendorNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"GenuineIntel", "Intel"},        {"AuthenticAMD", "AMD"},
      {"AMD ISBETTER", "AMD ISBETTER"}, {"AMD is better", "AMD enginnering"},
      {"CentaurHauls", "IDT"},          {"CyrixInstead", "Cyrix/IBM"},
      {"HygonGenuine", "HygonGenuine"},
  };
  for (const auto& [vendor, name] : cases) EXPECT_EQ(ProcessorVendorName(vendor), name) << vendor;
}

TEST(SystemInfo, DistributionName) {
  // PRETTY_NAME wins over NAME and its quotes are dropped. Without either key the name is empty.
  EXPECT_EQ(
      OsReleaseName("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
      "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(OsReleaseName("NAME=Alpine\n"), "Alpine");
  EXPECT_EQ(OsReleaseName(""), "");
}

TEST(SystemInfo, TextsForTheWelcomeBlock) {
  const std::string system = SystemText();
  // The system text must begin with Linux and a space, checked by rfind at position 0.
  EXPECT_EQ(system.rfind("Linux ", 0), 0u) << system;
  TextService texts;
  const std::string cpu = ProcessorText(texts, 0);  // no clock measurement
  EXPECT_EQ(cpu.rfind("Processor: ", 0), 0u) << cpu;
  EXPECT_EQ(cpu.find("Frequency"), std::string::npos);
}

}  // namespace
}  // namespace ks
