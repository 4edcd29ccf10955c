/*
 * Provides the start-up services on POSIX: the single-instance check, forwarding a command line to
 * the first instance, running marks for companions, and window messages. The first instance holds
 * an exclusive flock on a per-user shared-memory object for its whole life and puts its pid in a
 * shared block. A later instance waits on a named semaphore, writes its arguments into the block,
 * posts a message to that pid, and waits again until TakeSecondInstance has read them. Running
 * marks are shared-memory objects held with shared flocks; the last holder, or a checker that
 * finds one unheld, removes it.
 */
#include "platform/posix_entry_services.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "common/exit_codes.hpp"
#include "ipc/companion_role.hpp"
#include "platform/shared_objects.hpp"

namespace ks {
namespace one_instance {

// Writes the count and up to kSlots arguments into fixed slots. Each argument is cut to
// kSlotSize-1 bytes and zero-padded, so it stays terminated. A block of the wrong size is left
// untouched.
void WriteParameters(std::span<std::uint8_t> block, const std::vector<std::string>& args) {
  if (block.size() != kBlockSize) return;
  const std::int32_t count = static_cast<std::int32_t>(std::min<std::size_t>(args.size(), kSlots));
  std::memcpy(block.data() + kCountOffset, &count, 4);
  for (int i = 0; i < kSlots; ++i) {
    std::uint8_t* slot = block.data() + kSlotsOffset + static_cast<std::size_t>(i) * kSlotSize;
    std::memset(slot, 0, kSlotSize);
    if (i < count) {
      const std::string& a = args[static_cast<std::size_t>(i)];
      std::memcpy(slot, a.data(), std::min(a.size(), kSlotSize - 1));
    }
  }
}

std::vector<std::string> ReadParameters(std::span<const std::uint8_t> block) {
  std::vector<std::string> out;
  if (block.size() != kBlockSize) return out;
  std::int32_t count = 0;
  std::memcpy(&count, block.data() + kCountOffset, 4);
  // The count comes from another process, so it is clamped to 0..kSlots; strnlen bounds each slot
  // even without a terminator.
  count = std::clamp(count, 0, kSlots);
  for (int i = 0; i < count; ++i) {
    const char* slot = reinterpret_cast<const char*>(block.data() + kSlotsOffset +
                                                     static_cast<std::size_t>(i) * kSlotSize);
    out.emplace_back(slot, strnlen(slot, kSlotSize - 1));
  }
  return out;
}

}  // namespace one_instance

namespace {

// sem_timedwait wants an absolute CLOCK_REALTIME deadline. For example, now 5.9 s plus 250 ms
// gives 1.15e9 ns, which carries to 6 s and 150000000 ns.
bool TimedWait(sem_t* s, std::uint32_t ms) {
  timespec until{};
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += static_cast<time_t>(ms / 1000);
  until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) until.tv_sec += 1, until.tv_nsec -= 1000000000L;
  int rc;
  do rc = sem_timedwait(s, &until);
  while (rc != 0 && errno == EINTR);
  return rc == 0;
}

// A named semaphore of this user that others cannot open.
bool OwnSemaphore(const std::string& name) {
  struct stat st {};
  // Relies on glibc storing a named semaphore as /dev/shm/sem.<name without its leading slash>. It
  // requires a regular file of this user with no group or other permission bits.
  const std::string file = "/dev/shm/sem." + name.substr(1);
  return lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 077) == 0;
}

}  // namespace

PosixEntryServices::PosixEntryServices(std::string tag, std::string program_file)
    : tag_(std::move(tag)),
      program_file_(std::move(program_file)),
      blocks_(tag_),
      messages_(tag_),
      random_(static_cast<std::uint32_t>(getpid()) ^ static_cast<std::uint32_t>(time(nullptr)) ^
              std::random_device{}()) {}

PosixEntryServices::~PosixEntryServices() {
  CloseRunningSemaphore();
  if (semaphore_ != SEM_FAILED) sem_close(semaphore_);
  // The first instance's objects go with it; the next start makes them anew.
  if (!owned_semaphore_.empty()) {
    sem_unlink(owned_semaphore_.c_str());
    shm_unlink(owned_instance_.c_str());
  }
  if (instance_fd_ >= 0) close(instance_fd_);
}

std::string PosixEntryServices::MarkObjectName(const std::string& tag, std::string_view name) {
  // For example, euid 1000, tag sim and name Run give /ks1000_simRun.mark, so marks are per user.
  return "/ks" + std::to_string(geteuid()) + "_" + tag + std::string(name) + ".mark";
}

bool PosixEntryServices::MarkHeld(const std::string& object) {
  const int fd = shm_open(object.c_str(), O_RDONLY | O_NONBLOCK, 0);
  if (fd < 0) return false;
  struct stat st {};
  bool held = false;
  if (fstat(fd, &st) == 0 && st.st_uid == geteuid()) {
    // A holder's shared lock makes the exclusive try fail with EWOULDBLOCK. Getting the lock means
    // nobody holds the mark, so it is removed. An object of another user counts as not held.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
      held = errno == EWOULDBLOCK;
    else
      shm_unlink(object.c_str());  // nobody holds it any more
  }
  close(fd);
  return held;
}

unsigned PosixEntryServices::RegisterWindowMessage(std::string_view name) {
  // Only the simulator's own message name is supported. Any other name, or a failed Listen (whose
  // reason goes to the notes), yields 0.
  if (name != kSimMessageText) return 0;
  if (!messages_.Listen()) {
    notes_ += "Window messages are not available: " + messages_.Error() + ". ";
    return 0;
  }
  message_id_ = PosixAppMessages::kSimMessageId;
  return message_id_;
}

void PosixEntryServices::CreateRunningSemaphore(std::string_view name) {
  CloseRunningSemaphore();
  const std::string object = MarkObject(name);
  // A checker that found the mark unheld, or the last holder closing it,
  // may remove it between our open and our flock: then the lock is on a
  // nameless object, and we start over.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The lock is shared so several holders can coexist, while MarkHeld's exclusive try fails as
    // long as any of them lives.
    const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || flock(fd, LOCK_SH | LOCK_NB) != 0) {
      close(fd);
      return;
    }
    if (SameObject(fd, object)) {
      running_fd_ = fd;
      running_object_ = object;
      return;
    }
    close(fd);
  }
}

// The exclusive try succeeds only when no other process holds a shared lock, and only then is the
// mark unlinked.
void PosixEntryServices::CloseRunningSemaphore() {
  if (running_fd_ < 0) return;
  // The last holder removes the mark.
  if (flock(running_fd_, LOCK_EX | LOCK_NB) == 0 && SameObject(running_fd_, running_object_))
    shm_unlink(running_object_.c_str());
  close(running_fd_);
  running_fd_ = -1;
}

void PosixEntryServices::CreateArgumentChannel() {
  try {
    // A failure here is noted rather than fatal. arguments_ stays null, so ForwardAwaitsOutcome
    // returns false.
    arguments_ = std::make_unique<TSIM_SIM>(blocks_);
  } catch (const SharedMemError& e) {
    notes_ += std::string(e.what()) + ". ";
  }
}

void PosixEntryServices::ForwardCommandLine(const std::vector<std::string>& args) {
  std::error_code ec;
  const std::string cwd = std::filesystem::current_path(ec).string();
  forwarded_ = PrepareForwardedParameters(args, cwd);
  forward_token_ = ks::ForwardCommandLine(arguments_.get(), forwarded_, *this);
}

bool PosixEntryServices::ForwardAwaitsOutcome() const {
  return arguments_ != nullptr && ks::ForwardAwaitsOutcome(forwarded_);
}

int PosixEntryServices::AwaitForwardOutcome(std::uint32_t timeout_ms, int stop_fd,
                                            std::string& why) {
  const auto give_up = [&](std::string reason) {
    why = std::move(reason);
    return ForwardExitCode(forwarded_, kForwardNotRun);
  };
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    AppMessage m;
    while (messages_.Receive(m)) {
      if (m.id != kForwardOutcomeMessage || m.first != forward_token_) continue;
      if (m.second == kForwardNotRun)
        return give_up("the running instance did not carry out the command line");
      const int code = ForwardExitCode(forwarded_, m.second);
      if (code == kExitLoadFailed) why = "the running instance could not load the file";
      if (code == kExitDownloadFailed) why = "the running instance's download failed";
      return code;
    }
    // The first instance holds the instance lock while it lives.
    if (instance_fd_ >= 0 && flock(instance_fd_, LOCK_EX | LOCK_NB) == 0) {
      // Getting the lock shows the first instance has ended; it is released at once so this
      // process does not keep it.
      flock(instance_fd_, LOCK_UN);
      return give_up("the running instance ended");
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t spent =
        (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    // Measured on the monotonic clock. For example, start 10.900 s and now 12.100 s give 2000 -
    // 800 = 1200 ms.
    if (spent >= timeout_ms) return give_up("no answer from the running instance in time");
    pollfd fds[2] = {{messages_.Fd(), POLLIN, 0}, {stop_fd, POLLIN, 0}};
    // Wakes every 100 ms even without traffic, so the lock and the deadline are rechecked; the
    // stop descriptor is watched only when given.
    const int n = poll(fds, stop_fd >= 0 ? 2 : 1, 100);
    if (n > 0 && stop_fd >= 0 && (fds[1].revents & POLLIN) != 0)
      return give_up("stopped by a signal");
  }
}

bool PosixEntryServices::CompanionRunning(std::string_view semaphore) {
  return MarkHeld(MarkObject(semaphore));
}

void PosixEntryServices::Wait(std::uint32_t ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // nanosleep writes the remaining time back into ts, so an interrupted sleep resumes only for
  // what is left.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void PosixEntryServices::Broadcast(std::int32_t token, std::int32_t value) {
  messages_.Broadcast(AppMessage{message_id_, token, value});
}

bool PosixEntryServices::AcquireSingleInstance(const std::vector<std::string>& args) {
  using namespace one_instance;
  if (guard_placed_) throw std::logic_error("Drop only one of these components on your form !");
  guard_placed_ = true;
  const std::string prefix = "/ks" + std::to_string(geteuid()) + "_" + tag_ + program_file_;
  const std::string sem_name = prefix + "Sem";
  // The first instance holds the instance lock for its whole life; a process
  // that finds it free is the first one, whatever a crashed one left behind.
  instance_fd_ = shm_open((prefix + ".instance").c_str(), O_RDWR | O_CREAT, 0600);
  struct stat st {};
  // If the lock object cannot be opened or belongs to another user, the check is skipped and this
  // process runs as a first instance.
  if (instance_fd_ < 0 || fstat(instance_fd_, &st) != 0 || st.st_uid != geteuid()) return true;
  SharedBlockError error;
  instance_block_ = blocks_.Open(program_file_, kBlockSize, error);
  if (!instance_block_ || !instance_block_->Verify()) {
    instance_block_.reset();
    notes_ += "No single-instance block: " + error.detail + ". ";
    return true;
  }
  const bool first = flock(instance_fd_, LOCK_EX | LOCK_NB) == 0;
  if (!first) {
    // Only a semaphore passing OwnSemaphore is opened. The first wait succeeds once the first
    // instance has posted, and the handle then read is that instance's pid.
    semaphore_ = OwnSemaphore(sem_name) ? sem_open(sem_name.c_str(), 0) : SEM_FAILED;
    if (semaphore_ != SEM_FAILED && TimedWait(semaphore_, kWaitMs) && instance_block_->Verify()) {
      std::int32_t handle = 0;
      std::memcpy(&handle, instance_block_->Data().data() + kHandleOffset, 4);
      WriteParameters(instance_block_->Data(), args);
      messages_.PostTo(handle, AppMessage{kOneInstanceMessage, 0, 0});
      // This wait ends when TakeSecondInstance posts after reading the arguments. Posting back
      // restores the count for the next newcomer, and false tells this process not to run.
      if (TimedWait(semaphore_, kWaitMs)) {
        sem_post(semaphore_);
        sem_close(semaphore_);
        semaphore_ = SEM_FAILED;
        instance_block_.reset();
        return false;
      }
    }
    // No answer: this process goes on as a first instance would.
    return true;
  }
  // A semaphore left by an ended first instance is removed, then a new one is created exclusively,
  // owner-only, with count 0.
  sem_unlink(sem_name.c_str());
  const mode_t old = umask(077);
  semaphore_ = sem_open(sem_name.c_str(), O_CREAT | O_EXCL, 0600, 0);
  umask(old);
  if (semaphore_ == SEM_FAILED) {
    notes_ += "Unable to create semaphore. ";
    return true;
  }
  owned_semaphore_ = sem_name;
  owned_instance_ = prefix + ".instance";
  // The pid is stored before the post below, so a second instance that gets past its first wait
  // reads this pid, not an old one.
  const std::int32_t handle = static_cast<std::int32_t>(getpid());
  if (instance_block_->Verify())
    std::memcpy(instance_block_->Data().data() + kHandleOffset, &handle, 4);
  sem_post(semaphore_);
  return true;
}

SharedObjectRepairs PosixEntryServices::TakeRepairs() {
  SharedObjectRepairs repairs;
  if (instance_block_) repairs = instance_block_->TakeRepairs();
  return repairs;
}

std::vector<std::string> PosixEntryServices::TakeSecondInstance() {
  // Without a block or semaphore there is nothing to hand over. Otherwise the post releases the
  // waiting second instance even when Verify fails and no parameters are read.
  if (!instance_block_ || semaphore_ == SEM_FAILED) return {};
  std::vector<std::string> params;
  if (instance_block_->Verify()) params = one_instance::ReadParameters(instance_block_->Data());
  sem_post(semaphore_);
  return params;
}

}  // namespace ks
