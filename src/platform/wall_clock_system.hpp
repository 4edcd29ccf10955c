#pragma once

#include "shell/wall_clock.hpp"

namespace ks {

// The local time of the system.
class SystemWallClock final : public WallClock {
 public:
  std::tm Now() override;
};

}  // namespace ks
