#pragma once

#include "files/transfer.hpp"

namespace ks {

// Binary load: the file's bytes from the range start upward, growing the
// buffer in 2048-byte steps as far as it can. Sets the loaded size.
TransferResult LoadBinary(Transfer& t, std::int64_t& loaded_size);

// Binary save of the byte range of the transfer state.
TransferResult SaveBinary(Transfer& t);

}  // namespace ks
