#pragma once

#include <cstdint>

namespace ks {

class PortDriver;

// The PortIn/PortOut slots through which every parallel-port access goes.
// Plain function pointers with a context, so a call costs one indirect call
// and the whole program can be switched between drivers and the inert
// binding in one place.
class PortIo {
 public:
  using InFn = std::uint8_t (*)(void* context, std::uint16_t address);
  using OutFn = void (*)(void* context, std::uint16_t address, std::uint8_t value);

  PortIo() { BindInert(); }

  std::uint8_t PortIn(std::uint16_t address) const { return in_(context_, address); }
  void PortOut(std::uint16_t address, std::uint8_t value) const { out_(context_, address, value); }

  void Bind(InFn in, OutFn out, void* context) {
    in_ = in;
    out_ = out;
    context_ = context;
  }
  // Calls the driver's InPortb/OutPortb.
  void BindDriverCalls(PortDriver& driver);
  // Reads return 0, writes do nothing.
  void BindInert();
  bool IsInert() const;

 private:
  InFn in_ = nullptr;
  OutFn out_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace ks
