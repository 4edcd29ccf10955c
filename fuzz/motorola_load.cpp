// The S-record loader, as Motorola or (bit 0 of the first byte) Exormax.
#include "file_fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  ks::fuzz::LoadOnce(data, size, (data[0] & 1) ? ks::kFormatExormax : ks::kFormatMotorola);
  return 0;
}
