#pragma once

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "ipc/registry_block.hpp"
#include "ipc/registry_platform.hpp"

namespace ks {

// The registry's shared objects kept in memory, for running several
// registries in one process (tests, fuzzing). Platforms made over the same
// MemoryRegistryShared see one block and one liveness list.
struct MemoryRegistryShared {
  std::array<std::uint8_t, registry::kBlockSize> block{};
  bool created = false;
  std::set<std::string> alive;
  bool lock_times_out = false;
};

class MemoryRegistryPlatform final : public RegistryPlatform {
 public:
  MemoryRegistryPlatform(MemoryRegistryShared& shared, std::int32_t handle)
      : s_(shared), handle_(handle) {}
  RegistryOpenResult Open() override {
    RegistryOpenResult r;
    r.ok = true;
    r.created = !s_.created;
    s_.created = true;
    return r;
  }
  std::span<std::uint8_t> Block() override { return s_.block; }
  LockResult Lock(std::uint32_t) override {
    return s_.lock_times_out ? LockResult::kTimeout : LockResult::kLocked;
  }
  void Unlock() override {}
  void Close() override {}
  int CreateAliveMark(const std::string& name) override {
    mark_ = name;
    s_.alive.insert(name);
    return 0;
  }
  void DestroyAliveMark() override { s_.alive.erase(mark_); }
  bool IsAlive(const std::string& name) override { return s_.alive.count(name) != 0; }
  std::int32_t MarkHandle() override { return handle_; }
  // The process "dies": its mark goes away.
  void Die() { s_.alive.erase(mark_); }

 private:
  MemoryRegistryShared& s_;
  std::int32_t handle_;
  std::string mark_;
};

}  // namespace ks
