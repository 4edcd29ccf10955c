#pragma once

#include <ctime>
#include <string>

namespace ks {

// Local date and time for stamps in the log. The program reads the system
// clock; tests fix the time.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual std::tm Now() = 0;
};

class FixedWallClock final : public WallClock {
 public:
  explicit FixedWallClock(std::tm now) : now_(now) {}
  std::tm Now() override { return now_; }
  void Set(std::tm now) { now_ = now; }

 private:
  std::tm now_;
};

// "hh:mm:ss" and "dd.mm.yyyy".
std::string TimeText(const std::tm& t);
std::string DateText(const std::tm& t);

}  // namespace ks
