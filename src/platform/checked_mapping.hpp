#pragma once

#include <cstddef>
#include <cstdint>

namespace ks {

// A shared-memory object mapped at a fixed size, its descriptor kept open so
// that the object's size can be checked before use.
//
// Any process of the user may cut the object short (truncate, ftruncate) at
// any moment, and touching a page past its new end raises SIGBUS. A handler,
// installed with the first mapping, catches such a fault inside any
// CheckedMapping: it puts private zero pages in that mapping's place so that
// the access completes, and marks the mapping damaged. Sound() then says so,
// and Restore() gives the object its size back and maps it again at the same
// address. A fault anywhere else goes to the handler that was there before
// (or ends the process, as without ours).
class CheckedMapping {
 public:
  CheckedMapping() = default;
  ~CheckedMapping() { Release(); }
  CheckedMapping(const CheckedMapping&) = delete;
  CheckedMapping& operator=(const CheckedMapping&) = delete;

  // Maps `size` bytes of the object open as `fd` and keeps `fd` (closed here
  // when the mapping fails). 0 or the system error number.
  int Map(int fd, std::size_t size);
  void Release();

  std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  int Fd() const { return fd_; }

  // The object's size now, -1 when it cannot be told.
  std::int64_t ObjectSize() const;
  // The object still has its size and the mapping still shows it.
  bool Sound() const;
  // Gives the object its size again (what was cut off reads as zeros) and
  // maps it anew at the same address. False when the system refuses.
  bool Restore();

 private:
  int fd_ = -1;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  int slot_ = -1;  // in the fault handler's table; -1 when it was full
};

}  // namespace ks
