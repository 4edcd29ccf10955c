#include "platform/posix_shared_blocks.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/shared_objects.hpp"

namespace ks {
namespace {

constexpr std::uint32_t kMutexMagic = 0x4B534D58;  // "KSMX"
constexpr int kInitLockMs = 3000;

struct MutexBlock {
  std::uint32_t magic;
  pthread_mutex_t mutex;
};

enum class MapOutcome { kMapped, kMissing, kStale, kRefused, kFailed };

// Opens the object `name` of exactly `size` bytes, creating it when `create`.
MapOutcome MapObject(const std::string& name, bool create, std::size_t size, void*& map,
                     int& code) {
  const int fd = shm_open(name.c_str(), create ? (O_RDWR | O_CREAT | O_EXCL) : O_RDWR, 0600);
  if (fd < 0) {
    code = errno;
    return code == ENOENT ? MapOutcome::kMissing : MapOutcome::kFailed;
  }
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  if (ok && create)
    ok = fchmod(fd, 0600) == 0 && ftruncate(fd, static_cast<off_t>(size)) == 0 &&
         fstat(fd, &st) == 0;
  if (!ok) {
    code = errno;
    close(fd);
    return MapOutcome::kFailed;
  }
  if (!OwnPrivateObject(st)) {
    close(fd);
    code = EACCES;
    return MapOutcome::kRefused;
  }
  if (static_cast<std::size_t>(st.st_size) != size) {
    close(fd);
    code = EINVAL;
    return MapOutcome::kStale;
  }
  map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  code = errno;
  close(fd);
  if (map == MAP_FAILED) {
    map = nullptr;
    return MapOutcome::kFailed;
  }
  return MapOutcome::kMapped;
}

class PosixSharedBlock final : public SharedBlock {
 public:
  PosixSharedBlock(std::uint8_t* data, std::size_t size, MutexBlock* mutex, bool created)
      : data_(data), size_(size), mutex_(mutex), created_(created) {}
  ~PosixSharedBlock() override {
    munmap(data_, size_);
    munmap(mutex_, sizeof(MutexBlock));
  }
  std::span<std::uint8_t> Data() override { return {data_, size_}; }
  LockResult Lock(std::uint32_t timeout_ms) override {
    // A holder that died inside leaves slots half written; they are read
    // with their lengths clamped, so the block stays usable.
    return LockSharedMutex(mutex_->mutex, timeout_ms);
  }
  void Unlock() override { pthread_mutex_unlock(&mutex_->mutex); }
  bool Created() const override { return created_; }

 private:
  std::uint8_t* data_;
  std::size_t size_;
  MutexBlock* mutex_;
  bool created_;
};

bool InitMutex(MutexBlock* m) {
  if (InitSharedMutex(m->mutex) != 0) return false;
  m->magic = kMutexMagic;
  return true;
}

}  // namespace

namespace {
constexpr std::size_t kMaxTag = 64;

bool TagCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}
}  // namespace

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

std::string PosixSharedBlocks::ObjectName(const std::string& name) const {
  return "/ks" + std::to_string(geteuid()) + "_" + tag_ + name;
}

void PosixSharedBlocks::Remove(const std::string& name) {
  shm_unlink(ObjectName(name).c_str());
  shm_unlink(ObjectName("MUTEX_" + name).c_str());
  shm_unlink(ObjectName(name + ".init").c_str());
}

bool PosixSharedBlocks::ClientActive(const std::string& name) {
  const int fd = shm_open(ClientLockObject(name).c_str(), O_RDONLY | O_NONBLOCK, 0);
  if (fd < 0) return false;
  struct stat st {};
  bool held = false;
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
  auto fail = [&](bool mutex, int code, std::string detail) -> std::unique_ptr<SharedBlock> {
    error.mutex = mutex;
    error.code = code;
    error.detail = std::move(detail) + (code != 0 ? std::string(": ") + std::strerror(code) : "");
    return nullptr;
  };
  for (char c : name)
    if (c == '/' || c == '\0') return fail(false, EINVAL, "unusable block name");

  const std::string init = ObjectName(name + ".init");
  const int init_fd = shm_open(init.c_str(), O_RDWR | O_CREAT, 0600);
  struct stat st {};
  if (init_fd < 0) return fail(true, errno, "cannot open " + init);
  if (fstat(init_fd, &st) != 0 || !OwnPrivateObject(st)) {
    close(init_fd);
    return fail(true, EACCES, init + " belongs to another user or is open to others");
  }
  if (!FlockWithin(init_fd, LOCK_EX, kInitLockMs)) {
    close(init_fd);
    return fail(true, ETIMEDOUT, "the init lock of " + name + " stays taken");
  }
  struct Closer {
    int fd;
    ~Closer() { close(fd); }  // releases the init lock
  } closer{init_fd};

  // The mutex first.
  const std::string mutex_name = ObjectName("MUTEX_" + name);
  void* mutex_map = nullptr;
  int code = 0;
  MapOutcome m = MapObject(mutex_name, false, sizeof(MutexBlock), mutex_map, code);
  if (m == MapOutcome::kMapped && static_cast<MutexBlock*>(mutex_map)->magic != kMutexMagic) {
    munmap(mutex_map, sizeof(MutexBlock));
    m = MapOutcome::kStale;
  }
  if (m == MapOutcome::kStale) {
    note_ += mutex_name + " was no mutex of ours; created afresh. ";
    shm_unlink(mutex_name.c_str());
    m = MapOutcome::kMissing;
  }
  if (m == MapOutcome::kMissing) {
    m = MapObject(mutex_name, true, sizeof(MutexBlock), mutex_map, code);
    if (m == MapOutcome::kMapped && !InitMutex(static_cast<MutexBlock*>(mutex_map))) {
      munmap(mutex_map, sizeof(MutexBlock));
      shm_unlink(mutex_name.c_str());
      return fail(true, EINVAL, "cannot initialise " + mutex_name);
    }
  }
  if (m != MapOutcome::kMapped) return fail(true, code, "cannot use " + mutex_name);
  auto* mutex = static_cast<MutexBlock*>(mutex_map);

  // Then the block.
  const std::string block_name = ObjectName(name);
  void* block_map = nullptr;
  bool created = false;
  MapOutcome b = MapObject(block_name, false, size, block_map, code);
  if (b == MapOutcome::kStale) {
    note_ += block_name + " had the wrong size; created afresh. ";
    shm_unlink(block_name.c_str());
    b = MapOutcome::kMissing;
  }
  if (b == MapOutcome::kMissing) {
    b = MapObject(block_name, true, size, block_map, code);
    created = b == MapOutcome::kMapped;
  }
  if (b != MapOutcome::kMapped) {
    munmap(mutex_map, sizeof(MutexBlock));
    return fail(false, code, "cannot use " + block_name);
  }
  return std::make_unique<PosixSharedBlock>(static_cast<std::uint8_t*>(block_map), size, mutex,
                                            created);
}

}  // namespace ks
