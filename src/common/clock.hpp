#pragma once

#include <cstdint>

namespace ks {

// The millisecond tick counter, modulo 2^32, and the way to let time pass.
// The program binds the monotonic system clock; tests bind FakeClock so that a
// ten-second reset delay costs nothing.
class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start, wrapping at 2^32.
  virtual std::uint32_t Ticks() = 0;
  // The same counter where a few milliseconds of lag do not matter and the
  // read must be cheap (throttling checks in hot loops). A clock whose
  // Ticks() is cheap already keeps this default.
  virtual std::uint32_t CoarseTicks() { return Ticks(); }
  // Let up to `ms` milliseconds pass while waiting for something to happen.
  // A real clock sleeps briefly (it may return early); a fake clock jumps.
  virtual void Idle(std::uint32_t ms) = 0;
};

// Wrap-safe tick arithmetic: correct across the 2^32 boundary as long as the
// spans involved are below 2^31 ms (about 24 days).
inline std::uint32_t TicksSince(std::uint32_t start, std::uint32_t now) {
  return now - start;
}
inline bool TickReached(std::uint32_t deadline, std::uint32_t now) {
  return static_cast<std::int32_t>(now - deadline) >= 0;
}

// Time that moves only when told to. Idle() jumps by the requested amount;
// SetAutoAdvance() makes every Ticks() read advance time, for code that
// busy-polls the counter without idling.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::uint32_t start = 0) : now_(start) {}
  std::uint32_t Ticks() override {
    std::uint32_t t = now_;
    now_ += auto_advance_;
    return t;
  }
  void Idle(std::uint32_t ms) override {
    now_ += ms;
    idled_ += ms;
  }
  void Advance(std::uint32_t ms) { now_ += ms; }
  void Set(std::uint32_t now) { now_ = now; }
  void SetAutoAdvance(std::uint32_t ms) { auto_advance_ = ms; }
  std::uint32_t Now() const { return now_; }
  // Total time that passed through Idle(): how long the code chose to wait.
  std::uint64_t Idled() const { return idled_; }

 private:
  std::uint32_t now_;
  std::uint32_t auto_advance_ = 0;
  std::uint64_t idled_ = 0;
};

}  // namespace ks
