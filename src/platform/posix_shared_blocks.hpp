#pragma once

#include <string>

#include "ipc/shared_block.hpp"

namespace ks {

// The tag inserted into the names of the program's shared objects:
// KESTROSIM_REGISTRY followed by ".", so that processes with different values
// never meet (test runs side by side); empty when it is unset or could not
// be part of an object's name.
std::string SharedObjectTag();
// Why KESTROSIM_REGISTRY cannot name objects ("" when it is unset, empty or
// usable). A process given a value it cannot use must not fall back to the
// user's default objects: it would meet programs it was meant to be kept
// apart from.
std::string SharedObjectTagProblem();

// Named blocks as POSIX shared-memory objects of mode 0600 whose names begin
// with the user id and a tag ("/ks<uid>_<tag><name>"), so that only this
// user's processes with the same tag meet. Each block's mutex is a robust,
// recursive, process-shared mutex in an object of its own
// ("…MUTEX_<name>"); both are set up under the flock of an init object
// ("…<name>.init") so that two processes starting together agree.
//
// Every process that has a block open holds a shared flock on its mutex
// object. The last one to close it removes the three objects, the way named
// objects vanish with their last user elsewhere; objects that a crashed
// process left behind are found unused by the next open. One of ours with
// the wrong size or no mutex in it is made afresh when unused and mended in
// place when in use (SharedBlock::TakeRepairs says which); one that another
// user owns or others may open is refused.
class PosixSharedBlocks final : public SharedBlockFactory {
 public:
  explicit PosixSharedBlocks(std::string tag = {}) : tag_(std::move(tag)) {}
  std::unique_ptr<SharedBlock> Open(const std::string& name, std::size_t size,
                                    SharedBlockError& error) override;

  std::string ObjectName(const std::string& name) const;
  // Removes the objects of `name`: the block, its mutex and its init lock.
  void Remove(const std::string& name) override;
  // A client holds the lock object ClientLockObject(name).
  bool ClientActive(const std::string& name) override;
  // The object a client of the block `name` holds locked for its exchange.
  std::string ClientLockObject(const std::string& name) const {
    return ObjectName(name + ".client");
  }

 private:
  std::string tag_;
};

}  // namespace ks
