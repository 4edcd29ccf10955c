/*
 * Turns the active simulator, the buffer and the current file into the texts and range bars of the
 * main window's address display. ComputeAddressDisplay builds an AddressDisplay without touching
 * the window. ShowAddressInfo gives it the buffer state's fields and writes each label, then both
 * bars, into a View. Labels show the simulator's raw word values, while the bars scale them to
 * buffer bytes.
 */
#include "shell/address_info.hpp"

#include <cstdio>

#include "buffer/buffer_state.hpp"
#include "common/types.hpp"

namespace ks {

std::string Hex5(std::int64_t value) {
  char s[24];
  // Narrowing to 32 bits first makes negative values wrap rather than sign-extend, so 0x1FF gives
  // "001FF" and -1 gives "FFFFFFFF".
  std::snprintf(s, sizeof s, "%05llX",
                static_cast<unsigned long long>(static_cast<std::uint32_t>(value)));
  return s;
}

AddressDisplay ComputeAddressDisplay(const ActiveSimulatorInfo& sim, std::int32_t buffer_size,
                                     std::uint8_t currview, const CurrentFileSummary& file,
                                     bool buffer_changed) {
  using namespace address_control;
  AddressDisplay d;
  auto add = [&](const char* name, std::string text) {
    d.labels.emplace_back(name, std::move(text));
  };
  add(kSimSize, Hex5(sim.eprom_size));
  add(kBuffSize, Hex5(buffer_size));
  add(kFileSize, Hex5(file.size));
  add(kSimOrg, sim.width == bajt ? "x8" : sim.width == slovo ? "x16" : "x32");
  add(kBuffOrg, currview == kViewX16 ? "x16" : "x8");
  add(kSimStart, Hex5(sim.dev_start));
  add(kSimEnd, Hex5(sim.dev_end));
  add(kBuffStart, Hex5(sim.buf_start));
  // An empty buffer gives -1 here, shown as "FFFFFFFF".
  add(kBuffEnd, Hex5(static_cast<std::int64_t>(buffer_size) - 1));
  add(kFileStart, Hex5(file.start));
  add(kFileEnd, Hex5(file.end));
  // The mark of a changed buffer goes with a file; without one there is
  // nothing to mark.
  add(kFileName, file.name + (buffer_changed && !file.name.empty() ? "**" : ""));

  // Device words become buffer bytes with the width factor.
  const std::int64_t f = BytesPerWord(sim.width);
  auto clamp = [](std::int64_t v) {
    // The word-to-byte products are done in 64 bits and pinned to the int32 range the bars hold.
    return static_cast<std::int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
  };
  d.buff_bar.whole = buffer_size;
  d.buff_bar.begin[0] = file.start;
  // With no file the end is one before the start, so the file range is empty.
  d.buff_bar.end[0] = file.name.empty() ? file.start - 1 : file.end;
  d.buff_bar.begin[1] = clamp(sim.buf_start * f);
  // With buf_start 0x100, eprom_size 0x800 and two bytes per word this spans 0x200 to 0x11FF.
  d.buff_bar.end[1] = clamp((static_cast<std::int64_t>(sim.buf_start) + sim.eprom_size) * f - 1);
  d.buff_bar.begin[2] = clamp((static_cast<std::int64_t>(sim.buf_start) + sim.dev_start) * f);
  // dev_end is an inclusive word, so the range ends on the last byte of that word.
  d.buff_bar.end[2] = clamp((static_cast<std::int64_t>(sim.buf_start) + sim.dev_end + 1) * f - 1);
  d.dev_bar.whole = clamp(sim.eprom_size * f);
  d.dev_bar.begin[0] = clamp(sim.dev_start * f);
  d.dev_bar.end[0] = clamp((static_cast<std::int64_t>(sim.dev_end) + 1) * f - 1);
  return d;
}

void ShowAddressInfo(View& view, const ActiveSimulatorInfo& sim, const CurrentFileSummary& file,
                     const BufferState& buffer) {
  const AddressDisplay d =
      ComputeAddressDisplay(sim, buffer.CBSIZE, buffer.CURRVIEW, file, buffer.BUFFCHANGED);
  for (const auto& [name, text] : d.labels) view.SetLabel(name, text);
  view.SetBar(address_control::kBuffBar, d.buff_bar);
  view.SetBar(address_control::kDevBar, d.dev_bar);
}

}  // namespace ks
