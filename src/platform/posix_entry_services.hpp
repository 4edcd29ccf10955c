#pragma once

#include <semaphore.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ipc/argument_channel.hpp"
#include "ipc/forwarding.hpp"
#include "platform/posix_app_messages.hpp"
#include "platform/posix_shared_blocks.hpp"
#include "shell/process_entry.hpp"

namespace ks {

// The single-instance block: the first instance's handle, a parameter count
// and ten zero-terminated strings of up to 300 characters.
namespace one_instance {
inline constexpr std::size_t kBlockSize = 3018;
inline constexpr std::size_t kHandleOffset = 0;
inline constexpr std::size_t kCountOffset = 4;
inline constexpr std::size_t kSlotsOffset = 8;
inline constexpr std::size_t kSlotSize = 301;
inline constexpr int kSlots = 10;
inline constexpr std::uint32_t kWaitMs = 10000;
void WriteParameters(std::span<std::uint8_t> block, const std::vector<std::string>& args);
// What a second instance wrote: count clamped to 10, each string ends at its
// terminator or at 300 characters.
std::vector<std::string> ReadParameters(std::span<const std::uint8_t> block);
}  // namespace one_instance

// The process entry's objects on Linux. The semaphores whose existence tells
// that a program runs are presence marks: objects held with a shared flock by
// the processes that "hold the semaphore", so that a crashed process leaves
// none behind. Window messages go through PosixAppMessages; the argument
// channel and the single-instance block are shared blocks of the same tag.
class PosixEntryServices final : public EntryServices, private ForwardServices {
 public:
  // `tag` keeps test runs apart (KESTROSIM_REGISTRY); `program_file` is the
  // program's file name, which names the single-instance objects.
  PosixEntryServices(std::string tag, std::string program_file);
  ~PosixEntryServices() override;

  unsigned RegisterWindowMessage(std::string_view name) override;
  void CreateRunningSemaphore(std::string_view name) override;
  void CloseRunningSemaphore() override;
  void CreateArgumentChannel() override;
  void ForwardCommandLine(const std::vector<std::string>& args) override;
  bool CompanionRunning(std::string_view semaphore) override;
  bool IsNtFamily() override { return true; }
  bool AcquireSingleInstance(const std::vector<std::string>& args) override;

  // After a forward that asked for a load or a download (see
  // ForwardAwaitsOutcome): waits up to `timeout_ms` for the running
  // instance's outcome, and returns the exit code it calls for. Gives up
  // early when the first instance ends, or when `stop_fd` (may be -1)
  // becomes readable (a termination signal). `why` says why it failed.
  int AwaitForwardOutcome(std::uint32_t timeout_ms, int stop_fd, std::string& why);
  // Whether the last forward asked for an outcome to wait for.
  bool ForwardAwaitsOutcome() const;

  PosixAppMessages& Messages() { return messages_; }
  TSIM_SIM* Arguments() { return arguments_.get(); }
  unsigned MessageId() const { return message_id_; }
  // The first instance got message 1324: the second instance's parameters,
  // and the semaphore released again.
  std::vector<std::string> TakeSecondInstance();
  // Lines for the log about objects that could not be set up.
  const std::string& Notes() const { return notes_; }
  // What was found broken in the single-instance block and mended (the
  // argument channel's own are taken from Arguments()).
  SharedObjectRepairs TakeRepairs();

  // Whether some process holds the presence mark `name` (also for simctl).
  static bool MarkHeld(const std::string& object);
  std::string MarkObject(std::string_view name) const { return MarkObjectName(tag_, name); }
  static std::string MarkObjectName(const std::string& tag, std::string_view name);

 private:
  void Wait(std::uint32_t ms) override;
  std::uint32_t RandomToken() override { return random_(); }
  void Broadcast(std::int32_t token, std::int32_t value) override;

  std::string tag_;
  std::string program_file_;
  PosixSharedBlocks blocks_;
  PosixAppMessages messages_;
  std::unique_ptr<TSIM_SIM> arguments_;
  std::mt19937 random_;
  unsigned message_id_ = 0;
  int running_fd_ = -1;
  std::string running_object_;
  int instance_fd_ = -1;
  sem_t* semaphore_ = SEM_FAILED;
  std::unique_ptr<SharedBlock> instance_block_;
  std::string notes_;
  bool guard_placed_ = false;
  std::string owned_semaphore_;  // set in the first instance
  std::string owned_instance_;
  std::vector<std::string> forwarded_;  // the last command line forwarded
  std::int32_t forward_token_ = 0;
};

}  // namespace ks
