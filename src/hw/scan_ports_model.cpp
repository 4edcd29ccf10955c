/*
 * Implements the scan dialog's rules without widgets: addresses are shown as upper-case
 * hexadecimal, autodetect forces every parallel item checked and locks them, the special address
 * is read from at most four hexadecimal digits, and the scan result collects the checked serial
 * names. The dialog writes user changes here and redraws from what these methods return.
 */
#include "hw/scan_ports_model.hpp"

#include <charconv>

namespace ks {

std::string HexText(std::uint32_t value) {
  char buf[9];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, 16);
  // A failed conversion gives an empty string; nine bytes hold the eight digits of the largest
  // 32-bit value.
  std::string out(buf, ec == std::errc{} ? end : buf);
  for (char& c : out)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string ScanPortsModel::LptText(const LptItem& item) {
  return "LPT" + std::to_string(item.entry) + " " + HexText(item.address) + "h";
}

std::string ScanPortsModel::SpecialText() const {
  if (special_address_ > 0)
    return "Special (" + HexText(static_cast<std::uint32_t>(special_address_)) + "h)";
  return "Special ";
}

void ScanPortsModel::SetAutodetect(bool on) {
  autodetect_ = on;
  if (on)
    for (LptItem& item : Lpt) item.checked = true;
}

void ScanPortsModel::SetLptChecked(std::size_t index, bool checked) {
  // Out-of-range indexes and any change while autodetect is on are ignored, so a locked item stays
  // checked.
  if (index < Lpt.size() && !autodetect_) Lpt[index].checked = checked;
}

void ScanPortsModel::SetSpecialChecked(bool checked) {
  special_checked_ = checked;
}

bool ScanPortsModel::SetSpecialAddressText(const std::string& text) {
  if (text.empty()) {
    special_address_ = 0;
    return true;
  }
  // Capping the length at four digits keeps the value within 0..FFFF; "2BC" parses to 700.
  if (text.size() > 4) return false;
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  // A partial parse such as "2BG" is refused too, leaving the previous address in place.
  if (ec != std::errc{} || end != text.data() + text.size()) return false;
  special_address_ = static_cast<std::int32_t>(v);
  return true;
}

std::string ScanPortsModel::SpecialAddressText() const {
  return special_address_ > 0 ? HexText(static_cast<std::uint32_t>(special_address_))
                              : std::string();
}

std::vector<std::string> ScanPortsModel::CheckedComPorts() const {
  std::vector<std::string> out;
  for (const ComItem& c : Com)
    if (c.checked) out.push_back(c.name);
  return out;
}

}  // namespace ks
