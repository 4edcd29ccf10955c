/*
 * Presents one serial port over a local and a network implementation. Each setting goes to both,
 * and Choose picks the network one when the resolved name is a network serial name. Choose runs on
 * every name change and open, and closes the previous choice when the choice changes.
 */
#include "platform/serial_lines.hpp"

#include "hw/serial_url.hpp"

namespace ks {

SerialLines::SerialLines(Resolver resolver)
    : resolver_(std::move(resolver)), local_(resolver_), network_(resolver_) {}

void SerialLines::Choose() {
  // Both hold the same name, so the local one's name stands for both.
  SerialPort* wanted = IsNetworkSerialName(resolver_(local_.PortName()))
                           ? static_cast<SerialPort*>(&network_)
                           : static_cast<SerialPort*>(&local_);
  if (wanted != active_) active_->Close();
  active_ = wanted;
}

void SerialLines::SetPortName(const std::string& name) {
  local_.SetPortName(name);
  network_.SetPortName(name);
  Choose();
}

bool SerialLines::Open() {
  Choose();
  return active_->Open();
}

void SerialLines::BeginUpdate() {
  local_.BeginUpdate();
  network_.BeginUpdate();
}
void SerialLines::EndUpdate() {
  local_.EndUpdate();
  network_.EndUpdate();
}
void SerialLines::SetBaudRate(std::uint32_t baud) {
  local_.SetBaudRate(baud);
  network_.SetBaudRate(baud);
}
void SerialLines::SetDataBits(int bits) {
  local_.SetDataBits(bits);
  network_.SetDataBits(bits);
}
void SerialLines::SetStopBits(int bits) {
  local_.SetStopBits(bits);
  network_.SetStopBits(bits);
}
void SerialLines::SetParity(SerialParity parity) {
  local_.SetParity(parity);
  network_.SetParity(parity);
}
void SerialLines::OnBreak(std::function<void()> handler) {
  local_.OnBreak(handler);
  // The handler is copied to the local port and moved into the network one, so both call it.
  network_.OnBreak(std::move(handler));
}

}  // namespace ks
