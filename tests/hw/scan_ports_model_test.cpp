#include "hw/scan_ports_model.hpp"

#include <gtest/gtest.h>

namespace ks {
namespace {

TEST(ScanPortsModel, AutodetectSpecialAddressAndResult) {
  ScanPortsModel m;
  m.Com = {{"COM1", "COM1", true}, {"COM2", "COM2", false}};
  m.Lpt = {{1, 0x378, true}, {3, 0x3BC, true}};
  EXPECT_EQ(ScanPortsModel::LptText(m.Lpt[1]), "LPT3 3BCh");
  EXPECT_EQ(m.SpecialText(), "Special ");
  EXPECT_FALSE(m.SpecialEditVisible());

  // Autodetect on: the parallel items cannot be changed.
  m.SetLptChecked(0, false);
  EXPECT_TRUE(m.Lpt[0].checked);
  m.SetAutodetect(false);
  m.SetLptChecked(0, false);
  EXPECT_FALSE(m.Lpt[0].checked);

  m.SetSpecialChecked(true);
  EXPECT_TRUE(m.SpecialEditVisible());
  EXPECT_TRUE(m.SetSpecialAddressText("2bc"));
  EXPECT_EQ(m.SpecialText(), "Special (2BCh)");
  EXPECT_FALSE(m.SetSpecialAddressText("10000"));  // above FFFF
  EXPECT_FALSE(m.SetSpecialAddressText("x1"));
  EXPECT_EQ(m.SpecialAddress(), 0x2BC);
  EXPECT_EQ(m.ChosenSpecialAddress(), 0x2BC);
  EXPECT_EQ(m.CheckedComPorts(), std::vector<std::string>{"COM1"});

  // Turning autodetect back on checks every parallel item and drops the
  // special address from the result.
  m.SetAutodetect(true);
  EXPECT_TRUE(m.Lpt[0].checked);
  EXPECT_EQ(m.ChosenSpecialAddress(), 0);
  m.SetAutodetect(false);
  m.SetSpecialChecked(false);
  EXPECT_EQ(m.ChosenSpecialAddress(), 0);
}

}  // namespace
}  // namespace ks
