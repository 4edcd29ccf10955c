#pragma once

#include <cstdint>

#include "files/transfer.hpp"

namespace ks {

// ELF executable load: the file bytes of every loadable segment at its load
// address (less the negative offset), the buffer growing as for the text
// formats; .bss and the gaps between segments are left as they are. The file
// is read and checked whole before the first byte is placed, so a damaged
// file leaves the buffer unchanged and says why in the state's error_reason.
// The symbols go to the state's symbol table. Sets the size loaded.
TransferResult LoadElf(Transfer& t, std::int64_t& loaded_size);

}  // namespace ks
