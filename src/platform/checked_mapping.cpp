#include "platform/checked_mapping.hpp"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace ks {
namespace {

// The mappings the fault handler may mend. The handler reads the table
// without locks: a range is published by storing its start last, and
// withdrawn by clearing the start first.
struct GuardedRange {
  std::atomic<bool> used{false};
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::size_t> length{0};
  std::atomic<bool> damaged{false};
};
constexpr int kGuardedRanges = 64;
GuardedRange g_guarded[kGuardedRanges];
struct sigaction g_bus_before {};

void PassBusFaultOn(int sig, siginfo_t* info, void* context) {
  const struct sigaction& before = g_bus_before;
  if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
    before.sa_sigaction(sig, info, context);
  } else if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler != SIG_DFL &&
             before.sa_handler != SIG_IGN) {
    before.sa_handler(sig);
  } else {
    // The default action: the access runs again, faults again and ends the
    // process as it would have without this handler.
    signal(SIGBUS, SIG_DFL);
  }
}

void OnBusFault(int sig, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  // si_code > 0: raised by a fault, not sent by someone.
  if (info != nullptr && info->si_code > 0) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardedRange& r : g_guarded) {
      const std::uintptr_t begin = r.begin.load(std::memory_order_acquire);
      const std::size_t length = r.length.load(std::memory_order_relaxed);
      if (begin == 0 || at < begin || at - begin >= length) continue;
      // The object behind it was cut short: private zero pages take its
      // place so that the access completes; the owner mends it later.
      void* again = mmap(reinterpret_cast<void*>(begin), length, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
      if (again != MAP_FAILED) {
        r.damaged.store(true, std::memory_order_release);
        errno = saved_errno;
        return;
      }
      break;
    }
  }
  errno = saved_errno;
  PassBusFaultOn(sig, info, context);
}

void InstallBusFaultHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa {};
    sa.sa_sigaction = OnBusFault;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGBUS, &sa, &g_bus_before);
  });
}

int GuardRange(std::uint8_t* data, std::size_t size) {
  for (int i = 0; i < kGuardedRanges; ++i) {
    bool free_slot = false;
    if (!g_guarded[i].used.compare_exchange_strong(free_slot, true)) continue;
    g_guarded[i].damaged.store(false);
    g_guarded[i].length.store(size, std::memory_order_relaxed);
    g_guarded[i].begin.store(reinterpret_cast<std::uintptr_t>(data), std::memory_order_release);
    return i;
  }
  return -1;
}

}  // namespace

int CheckedMapping::Map(int fd, std::size_t size) {
  Release();
  void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    const int e = errno;
    close(fd);
    return e;
  }
  fd_ = fd;
  data_ = static_cast<std::uint8_t*>(map);
  size_ = size;
  InstallBusFaultHandler();
  slot_ = GuardRange(data_, size_);
  return 0;
}

void CheckedMapping::Release() {
  if (slot_ >= 0) {
    g_guarded[slot_].begin.store(0, std::memory_order_release);
    g_guarded[slot_].used.store(false);
    slot_ = -1;
  }
  if (data_ != nullptr) munmap(data_, size_);
  if (fd_ >= 0) close(fd_);
  data_ = nullptr;
  fd_ = -1;
  size_ = 0;
}

std::int64_t CheckedMapping::ObjectSize() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool CheckedMapping::Sound() const {
  if (data_ == nullptr) return false;
  if (slot_ >= 0 && g_guarded[slot_].damaged.load(std::memory_order_acquire)) return false;
  return ObjectSize() == static_cast<std::int64_t>(size_);
}

bool CheckedMapping::Restore() {
  if (data_ == nullptr) return false;
  if (ObjectSize() != static_cast<std::int64_t>(size_) &&
      ftruncate(fd_, static_cast<off_t>(size_)) != 0)
    return false;
  // Cleared first: a fault after the new mapping is in place marks it again.
  if (slot_ >= 0) g_guarded[slot_].damaged.store(false, std::memory_order_release);
  void* again = mmap(data_, size_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd_, 0);
  if (again == MAP_FAILED) {
    if (slot_ >= 0) g_guarded[slot_].damaged.store(true, std::memory_order_release);
    return false;
  }
  return true;
}

}  // namespace ks
