/*
 * Tests SerialPortNames, which maps COM names to device paths from three sources: explicit pairs,
 * a semicolon-separated environment string and the system's device list. It also tests ComNumber,
 * which reads the number from a COM name.
 */
#include "hw/serial_names.hpp"

#include <gtest/gtest.h>

namespace ks {
namespace {

TEST(SerialPortNames, SourcesInOrderOfPrecedence) {
  const std::vector<std::string> system = {"/dev/ttyS0", "/dev/ttyUSB0"};
  {
    // With only the system list, the devices are numbered COM1, COM2 and so on, in the order
    // given. Names are matched without regard to case.
    SerialPortNames names({}, std::nullopt, system);
    EXPECT_EQ(names.Ports(), (std::vector<std::string>{"COM1", "COM2"}));
    EXPECT_EQ(names.DevicePath("com2"), "/dev/ttyUSB0");
    EXPECT_EQ(names.Display("COM1"), "COM1 (/dev/ttyS0)");
  }
  {
    // The environment replaces the system's list entirely.
    SerialPortNames names({}, std::string("COM7=/tmp/a;junk;COM8=/dev/pts/4;COMX=/x;COM9="),
                          system);
    EXPECT_EQ(names.Ports(), (std::vector<std::string>{"COM7", "COM8"}));
    EXPECT_EQ(names.DevicePath("COM1"), "");
    EXPECT_EQ(names.DevicePath("COM8"), "/dev/pts/4");
  }
  {
    // An explicit pair overrides only the path of its own name. An invalid name such as "bogus"
    // adds no port.
    SerialPortNames names({{"com2", "/dev/ttyACM0"}, {"bogus", "/x"}}, std::nullopt, system);
    EXPECT_EQ(names.DevicePath("COM2"), "/dev/ttyACM0");
    EXPECT_EQ(names.Ports().size(), 2u);
  }
  SerialPortNames names({}, std::nullopt, {});
  EXPECT_EQ(names.DevicePath("/dev/ttyUSB3"), "/dev/ttyUSB3");  // a path is taken as is
  EXPECT_EQ(names.Display("COM4"), "COM4");
}

TEST(SerialPortNames, ComNumbers) {
  struct Case {
    const char* name;
    int number;
  };
  // Only 1 to 255, with digits alone after "COM" in either case, give a number; anything else
  // gives 0.
  for (auto c : {Case{"COM1", 1}, Case{"com12", 12}, Case{"COM255", 255}, Case{"COM0", 0},
                 Case{"COM256", 0}, Case{"COM", 0}, Case{"LPT1", 0}, Case{"COM1x", 0}})
    EXPECT_EQ(ComNumber(c.name), c.number) << c.name;
}

}  // namespace
}  // namespace ks
