#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ks {

// A hash of the content of the regular file `path`, or nothing when it is
// no regular file or cannot be read whole. Opening does not wait for a
// writer, and no link planted at the name is followed further than a
// normal open would.
std::optional<std::uint64_t> FileDigest(const std::string& path);

}  // namespace ks
