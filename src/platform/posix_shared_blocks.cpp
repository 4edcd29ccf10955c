/*
 * Opens named shared blocks for the factory. Open builds the three object names from the user id
 * and tag, takes the init object's flock, and lets PosixSharedBlock set up first the mutex object
 * and then the block object, letting go of them on any failure before the init lock is released.
 * SetUpMutex decides whether this process is alone by trying an exclusive flock on the mutex
 * object. That decision governs whether a wrongly sized object is unlinked and made afresh or
 * mended in place, and the method ends holding a shared flock that marks the block as in use. Lock
 * checks the mapping after every successful lock, repairs gather until TakeRepairs hands them out,
 * and the destructor removes all three objects under the init lock when no other process holds the
 * shared flock.
 */
#include "platform/posix_shared_blocks.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/checked_mapping.hpp"
#include "platform/shared_mutex_object.hpp"
#include "platform/shared_objects.hpp"

namespace ks {
namespace {

constexpr std::uint32_t kBlockMutexMagic = 0x4B534D58;  // "KSMX"
// Milliseconds that Open and RemoveWhenLast wait for the init object's flock before giving up.
constexpr int kBlockInitLockMs = 3000;

// The three object names of one block, all built by PosixSharedBlocks::ObjectName, so they carry
// the same user id and tag.
struct BlockNames {
  std::string block;
  std::string mutex;
  std::string init;
};

// Always returns false, so a caller can return it directly. A nonzero code appends ": " and
// strerror's text, so "cannot use X" with ENOENT gains the no-such-file text, while code 0 leaves
// the detail as given.
bool FillError(SharedBlockError& error, bool mutex, int code, std::string detail) {
  error.mutex = mutex;
  error.code = code;
  error.detail = std::move(detail) + (code != 0 ? std::string(": ") + std::strerror(code) : "");
  return false;
}

class PosixSharedBlock final : public SharedBlock {
 public:
  PosixSharedBlock(BlockNames names, std::size_t size) : names_(std::move(names)), size_(size) {}
  // Destruction is the close: RemoveWhenLast removes the objects only when no other process still
  // holds them open.
  ~PosixSharedBlock() override { RemoveWhenLast(); }

  std::span<std::uint8_t> Data() override { return {block_.Data(), block_.Size()}; }
  LockResult Lock(std::uint32_t timeout_ms) override {
    const LockResult r = mutex_.Lock(timeout_ms, repairs_);
    // The mapping is checked only on a successful lock; if it cannot be made sound, the mutex is
    // dropped at once so the caller never holds it over a broken block.
    if (r == LockResult::kLocked && !Verify()) {
      mutex_.Unlock();
      return LockResult::kFailed;
    }
    return r;
  }
  void Unlock() override { mutex_.Unlock(); }
  bool Created() const override { return created_; }
  bool Verify() override;
  // Swapping leaves the list empty, so each repair is reported once.
  SharedObjectRepairs TakeRepairs() override {
    SharedObjectRepairs r;
    r.swap(repairs_);
    return r;
  }

  // The set-up steps of Open, which holds the init lock.
  bool SetUpMutex(SharedBlockError& error);
  bool SetUpBlock(SharedBlockError& error);
  // Lets go of the objects without removing them.
  void Detach() {
    mutex_.Release();
    block_.Release();
  }

 private:
  // The damaged name is unlinked so that the following create makes a new object, and the
  // recreation is recorded for TakeRepairs.
  void Recreated(const std::string& object) {
    shm_unlink(object.c_str());
    repairs_.push_back({SharedObjectRepair::Kind::kRecreated, object, 0, 0});
  }
  void RemoveWhenLast();

  BlockNames names_;
  std::size_t size_;
  SharedMutexObject mutex_{kBlockMutexMagic};
  CheckedMapping block_;
  bool alone_ = false;  // no other process had the objects open
  bool created_ = false;
  SharedObjectRepairs repairs_;
};

bool PosixSharedBlock::Verify() {
  if (block_.Sound()) return true;
  if (block_.Data() == nullptr) return false;
  // The size is read before Restore, since afterwards it equals size_ again and the comparison
  // below could not tell which process changed it back.
  const std::int64_t found = block_.ObjectSize();
  if (!block_.Restore()) return false;
  // The process that gives it its size back tells; the others only map it
  // anew.
  if (found != static_cast<std::int64_t>(size_))
    repairs_.push_back({SharedObjectRepair::Kind::kResized, names_.block, found, size_});
  return true;
}

bool PosixSharedBlock::SetUpMutex(SharedBlockError& error) {
  using State = OwnObject::State;
  // Opens without creating; the state tells whether the object exists with the expected size,
  // exists with another size, or is missing.
  OwnObject o = OpenOwnObject(names_.mutex, SharedMutexObject::kSize, false);
  if (o.state == State::kOpen || o.state == State::kWrongSize) {
    // The exclusive non-blocking flock succeeds only when no process holds the shared flock that
    // every open block keeps, so success means nobody else uses the objects.
    alone_ = flock(o.fd, LOCK_EX | LOCK_NB) == 0;
    // Closing the descriptor drops the exclusive flock; the name is unlinked so the create below
    // makes one of the right size.
    if (alone_ && o.state == State::kWrongSize) {
      close(o.fd);
      Recreated(names_.mutex);
      o.state = State::kMissing;
    }
  }
  bool fresh = false;
  if (o.state == State::kMissing) {
    o = OpenOwnObject(names_.mutex, SharedMutexObject::kSize, true);
    // An object created here cannot be in anyone else's use, so fresh tells Attach to set it up
    // rather than check it.
    fresh = alone_ = true;
  }
  // A create that also failed, or any other state, ends the open with the code OpenOwnObject
  // reported.
  if (o.state != State::kOpen && o.state != State::kWrongSize)
    return FillError(error, true, o.code, "cannot use " + names_.mutex);
  if (const int e = mutex_.Attach(o.fd, names_.mutex, names_.init, fresh); e != 0)
    return FillError(error, true, e, "cannot set up " + names_.mutex);
  // An existing mutex that fails its check is set up anew. The repair is recorded as recreated
  // when unused, resized when others use a wrongly sized object, and otherwise as a reset.
  if (!fresh && !mutex_.Sound()) {
    if (!mutex_.SetUp()) return FillError(error, true, EINVAL, "cannot set up " + names_.mutex);
    using Kind = SharedObjectRepair::Kind;
    const Kind kind = alone_                         ? Kind::kRecreated
                      : o.state == State::kWrongSize ? Kind::kResized
                                                     : Kind::kMutexReset;
    repairs_.push_back({kind, names_.mutex, o.size, SharedMutexObject::kSize});
  }
  // Held while the block is open: it tells that the objects are in use.
  if (flock(mutex_.Fd(), LOCK_SH) != 0)
    return FillError(error, true, errno, "cannot lock " + names_.mutex);
  return true;
}

bool PosixSharedBlock::SetUpBlock(SharedBlockError& error) {
  using State = OwnObject::State;
  OwnObject o = OpenOwnObject(names_.block, size_, false);
  // Only an unused block is replaced; alone_ comes from SetUpMutex, which is why Open sets up the
  // mutex first.
  if (o.state == State::kWrongSize && alone_) {
    close(o.fd);
    Recreated(names_.block);
    o.state = State::kMissing;
  }
  if (o.state == State::kMissing) {
    o = OpenOwnObject(names_.block, size_, true);
    // created_ is set only when this call made the object, and Created() reports it.
    created_ = o.state == State::kOpen;
  }
  if (o.state != State::kOpen && o.state != State::kWrongSize)
    return FillError(error, false, o.code, "cannot use " + names_.block);
  if (const int e = block_.Map(o.fd, size_); e != 0)
    return FillError(error, false, e, "cannot map " + names_.block);
  // Cut short (or grown) while others use it: they keep it, so it gets its
  // size back in place.
  if (o.state == State::kWrongSize && !Verify())
    return FillError(error, false, EINVAL, "cannot restore the size of " + names_.block);
  return true;
}

void PosixSharedBlock::RemoveWhenLast() {
  // Without an attached mutex, there is no flock to test and nothing to remove.
  if (!mutex_.Attached()) return;
  bool timed_out = false;
  std::string why;
  // An init object that is gone went with objects that are no longer ours.
  const int init_fd = HoldObjectLock(names_.init, kBlockInitLockMs, timed_out, why, false);
  // Without the init lock nothing is removed; the objects stay for a later open to find unused.
  if (init_fd < 0) return;
  // No other process holds the user lock, and the names are still ours.
  if (flock(mutex_.Fd(), LOCK_EX | LOCK_NB) == 0 && SameObject(mutex_.Fd(), names_.mutex)) {
    // The block is unlinked only when its name still refers to the object mapped here.
    if (block_.Fd() >= 0 && SameObject(block_.Fd(), names_.block)) shm_unlink(names_.block.c_str());
    shm_unlink(names_.mutex.c_str());
    shm_unlink(names_.init.c_str());
  }
  close(init_fd);
}

}  // namespace

namespace {
constexpr std::size_t kMaxTag = 64;

// The cast to unsigned char keeps isalnum defined for negative char values. The allowed set
// excludes '/', so a tag cannot split an object name.
bool TagCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}
}  // namespace

// Reads KESTROSIM_REGISTRY on each call. For example, "run-1" gives "run-1.", while "a/b" fails
// the check and gives "".
std::string SharedObjectTag() {
  const char* env = std::getenv("KESTROSIM_REGISTRY");
  const std::string tag = env != nullptr ? env : "";
  return !tag.empty() && SharedObjectTagProblem().empty() ? tag + "." : std::string();
}

std::string SharedObjectTagProblem() {
  const char* env = std::getenv("KESTROSIM_REGISTRY");
  const std::string tag = env != nullptr ? env : "";
  if (tag.empty()) return {};  // unset: the user's one registry
  if (tag.size() > kMaxTag)
    return "KESTROSIM_REGISTRY is longer than " + std::to_string(kMaxTag) + " characters";
  if (!std::all_of(tag.begin(), tag.end(), TagCharacter))
    return "KESTROSIM_REGISTRY may hold only letters, digits, '-', '.' and '_'";
  return {};
}

// For example, effective uid 1000, tag "t." and name "ports" give "/ks1000_t.ports": one leading
// slash and no other, as shm_open names take.
std::string PosixSharedBlocks::ObjectName(const std::string& name) const {
  return "/ks" + std::to_string(geteuid()) + "_" + tag_ + name;
}

// Unlinks all three names whether or not they exist or are in use; processes that have them open
// keep their objects until they close them.
void PosixSharedBlocks::Remove(const std::string& name) {
  shm_unlink(ObjectName(name).c_str());
  shm_unlink(ObjectName("MUTEX_" + name).c_str());
  shm_unlink(ObjectName(name + ".init").c_str());
}

bool PosixSharedBlocks::ClientActive(const std::string& name) {
  // A missing lock object means no client; opening never creates it.
  const int fd = shm_open(ClientLockObject(name).c_str(), O_RDONLY | O_NONBLOCK, 0);
  if (fd < 0) return false;
  struct stat st {};
  bool held = false;
  // Only this user's private object counts. Getting the exclusive flock means nobody holds it, so
  // it is given back at once; EWOULDBLOCK means a client holds it, and any other error counts as
  // not held.
  if (fstat(fd, &st) == 0 && OwnPrivateObject(st)) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
      flock(fd, LOCK_UN);
    else
      held = errno == EWOULDBLOCK;
  }
  close(fd);
  return held;
}

std::unique_ptr<SharedBlock> PosixSharedBlocks::Open(const std::string& name, std::size_t size,
                                                     SharedBlockError& error) {
  // A '/' or NUL in the name would break the single-component object name.
  for (char c : name)
    if (c == '/' || c == '\0') {
      FillError(error, false, EINVAL, "unusable block name");
      return nullptr;
    }
  BlockNames names{ObjectName(name), ObjectName("MUTEX_" + name), ObjectName(name + ".init")};
  bool timed_out = false;
  std::string why;
  // The init flock is held across set-up, so two processes opening together do not both create or
  // repair.
  const int init_fd = HoldObjectLock(names.init, kBlockInitLockMs, timed_out, why);
  if (init_fd < 0) {
    // errno is saved before any string building can change it.
    const int e = errno;
    if (timed_out)
      FillError(error, true, ETIMEDOUT, "the init lock of " + name + " stays taken");
    else
      FillError(error, true, e, why);
    return nullptr;
  }
  auto block = std::make_unique<PosixSharedBlock>(std::move(names), size);
  // The mutex comes first, because its exclusive-flock test decides whether the block may be
  // replaced.
  const bool ok = block->SetUpMutex(error) && block->SetUpBlock(error);
  // A failed set-up lets go of the objects without removing them, while the init lock is still
  // held.
  if (!ok) block->Detach();
  close(init_fd);  // releases the init lock
  if (!ok) return nullptr;
  return block;
}

}  // namespace ks
