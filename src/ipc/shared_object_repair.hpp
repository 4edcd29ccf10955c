#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ks {

class TextService;

// Something found wrong with one of the shared objects and mended, for the
// log: the objects are shared with every process of the user, and any of
// them may cut one short or write over it.
struct SharedObjectRepair {
  enum class Kind {
    kRecreated,   // left behind unusable, nobody used it: made afresh
    kResized,     // cut short (or grown) while in use: given its size back
    kMutexReset,  // its mutex was overwritten: set up afresh
  };
  Kind kind = Kind::kRecreated;
  std::string object;           // the object's name in the system
  std::int64_t found_size = 0;  // kResized: the size it had
  std::uint64_t size = 0;       // kResized: the size it has again
};
using SharedObjectRepairs = std::vector<SharedObjectRepair>;

// The log line telling what was mended.
std::string RepairText(const TextService& texts, const SharedObjectRepair& repair);

}  // namespace ks
