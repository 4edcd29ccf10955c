#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "ipc/shared_block.hpp"

namespace ks {

// Raised by TSharedMem's constructor when the block or its mutex cannot be
// set up; the text says which, and for the block the system error code.
class SharedMemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A named shared block with its mutex "MUTEX_" + name: the base of the
// companion's command channel and of the argument channel.
class TSharedMem {
 public:
  TSharedMem(SharedBlockFactory& factory, std::string name, std::size_t size);
  virtual ~TSharedMem() = default;
  TSharedMem(const TSharedMem&) = delete;
  TSharedMem& operator=(const TSharedMem&) = delete;

  const std::string& Name() const { return name_; }
  std::size_t Size() const { return size_; }
  bool Created() const { return created_; }
  bool Existed() const { return !created_; }
  std::span<std::uint8_t> Data() { return block_->Data(); }
  // True when acquired within `timeout_ms`.
  bool Lock(std::uint32_t timeout_ms) { return block_->Lock(timeout_ms) == LockResult::kLocked; }
  void Unlock() { block_->Unlock(); }
  // For use without the lock: mends a block that was cut short.
  bool Verify() { return block_->Verify(); }
  SharedObjectRepairs TakeRepairs() { return block_->TakeRepairs(); }

 private:
  std::string name_;
  std::size_t size_;
  bool created_ = false;
  std::unique_ptr<SharedBlock> block_;
};

}  // namespace ks
