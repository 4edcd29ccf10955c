#pragma once

namespace ks {
namespace emu {
class VirtualLptBus;
}

// KESTROSIM_VIRTUAL_DUMP=prefix: the virtual units' summary in prefix.txt
// and each unit's memory in prefix-BASE-CHANNEL.bin (nothing without the
// variable or without virtual units). The files are replaced, so a link
// planted at one of the names is not written through.
void DumpVirtualUnits(emu::VirtualLptBus* bus);

}  // namespace ks
