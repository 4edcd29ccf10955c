#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ipc/shared_block.hpp"

namespace ks {

// Named blocks kept in memory, for running both sides of a channel in one
// process (tests, fuzzing). Every block opened under one name from one
// MemorySharedBlocks is the same memory.
class MemorySharedBlocks final : public SharedBlockFactory {
 public:
  struct Entry {
    std::vector<std::uint8_t> data;
    bool lock_times_out = false;  // another process holds the mutex
    bool fail_mutex = false;      // the mutex cannot be created
    bool fail_block = false;      // the block cannot be created
    int locks = 0;                // locks taken so far
    int held = 0;                 // locks held now
    bool client_active = false;   // a client holds the client lock
  };

  std::unique_ptr<SharedBlock> Open(const std::string& name, std::size_t size,
                                    SharedBlockError& error) override {
    const bool created = entries_.count(name) == 0;
    Entry& e = (*this)[name];
    if (e.fail_mutex || e.fail_block) {
      error.mutex = e.fail_mutex;
      error.code = 5;
      error.detail = (e.fail_mutex ? "MUTEX_" + name : name) + ": refused";
      return nullptr;
    }
    if (created) e.data.assign(size, 0);
    if (e.data.size() != size) {
      error.code = 22;
      error.detail = name + " has the wrong size";
      return nullptr;
    }
    return std::make_unique<Block>(entries_[name], created);
  }
  // Blocks still open keep their memory; the next Open starts afresh.
  void Remove(const std::string& name) override { entries_.erase(name); }
  bool ClientActive(const std::string& name) override {
    return entries_.count(name) != 0 && entries_[name]->client_active;
  }

  Entry& operator[](const std::string& name) {
    auto& e = entries_[name];
    if (!e) e = std::make_shared<Entry>();
    return *e;
  }
  bool Exists(const std::string& name) const { return entries_.count(name) != 0; }

 private:
  class Block final : public SharedBlock {
   public:
    Block(std::shared_ptr<Entry> e, bool created) : e_(std::move(e)), created_(created) {}
    std::span<std::uint8_t> Data() override { return e_->data; }
    LockResult Lock(std::uint32_t) override {
      if (e_->lock_times_out) return LockResult::kTimeout;
      ++e_->locks;
      ++e_->held;
      return LockResult::kLocked;
    }
    void Unlock() override { --e_->held; }
    bool Created() const override { return created_; }

   private:
    std::shared_ptr<Entry> e_;
    bool created_;
  };

  std::map<std::string, std::shared_ptr<Entry>> entries_;
};

}  // namespace ks
