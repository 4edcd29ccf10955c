#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ks {

// Incremental download: each physical unit keeps a record of what the last
// successful download sent to it, and the next download of the same logical
// simulator with the same EPROM type, configuration and device window sends
// the EPROM type, configuration and segment commands as always but only the
// data packets of blocks whose contents changed. Whatever may have left the
// unit holding something else than the record says forgets the record, and
// the download after it sends everything.
//
// What the program cannot see is a unit switched off and on again on the
// same line while the program was not talking to it: it then holds nothing
// of the record, and only a full download fills it again.

// Who the unit is and where it sits. Any difference means another unit, or
// the same one after it lost its memory (a serial adapter plugged in again,
// a new pseudo-terminal under the same name).
struct UnitIdentity {
  int model = 0;
  int port_kind = 0;
  std::string port_name;
  std::uint16_t lpt_address = 0;
  int channel = 0;
  std::uint32_t memory_size = 0;  // as the unit reported it
  std::string device;             // the serial device opened (SerialPort::DeviceIdentity)
  // The connection of a network line (SerialPort::ConnectionNumber; 0 for a
  // local one): another one means another program may have written to the
  // unit in between.
  std::uint64_t connection = 0;
  bool operator==(const UnitIdentity&) const = default;
};

// What a download puts into one unit besides the data.
struct UnitSetup {
  int lsim = 0;  // the logical simulator downloaded
  int lane = 0;  // its byte lane the unit holds
  int eprom_type = -1;
  std::uint8_t configuration = 0;
  std::int32_t dev_start = 0;
  std::int32_t dev_end = -1;
  bool operator==(const UnitSetup&) const = default;
};

// What the last successful download sent to one unit: a hash per data
// packet, in the order they are sent.
struct UnitImageRecord {
  UnitIdentity identity;
  UnitSetup setup;
  std::vector<std::uint64_t> blocks;
};

// Why a download sends every block to a unit (None: only the changed ones).
enum class FullReason {
  None,
  Disabled,         // the setting is off
  FirstGeneration,  // a unit without packets: its image is always written whole
  NothingRecorded,  // no download since the program started
  Scan,             // the simulators were scanned since
  IdentityChanged,  // another unit, or its line is another device now
  Reconnected,      // a network line was connected anew since
  LineError,        // the last download failed on the line
  RefusedPacket,    // a packet was refused or went unanswered and was sent again
  ResetFailed,      // a reset command did not get through
  SetupChanged,     // another EPROM type or configuration byte
  WindowChanged,    // another device window, logical simulator or byte lane
  Cancelled,        // the last download was cancelled
  UserAsked,        // "Full download", or Shift with the download button
};

// A short English text for the log: "simulators scanned".
const char* FullReasonText(FullReason reason);

// What the program knows about one unit's memory: a record, or why there is
// none.
struct UnitMemo {
  std::optional<UnitImageRecord> record;
  FullReason forgotten = FullReason::NothingRecorded;

  // An event that leaves the unit's memory unknown.
  void Forget(FullReason why) {
    record.reset();
    forgotten = why;
  }
};

// The decision for one unit: None when only changed blocks need to go, else
// the reason everything goes. `enabled` is the setting, `full` the user's
// request for a full download; `who` and `setup` describe this download.
FullReason DecideDownload(bool enabled, bool full, const UnitMemo& memo, const UnitIdentity& who,
                          const UnitSetup& setup);

// Hash of one data packet's length, address and data bytes (the checksum
// follows from them). Any one changed byte changes it.
std::uint64_t BlockHash(const std::uint8_t* bytes, int n);

// The memos of the four physical units, 1..4.
class UnitMemos {
 public:
  UnitMemo& operator[](int f) { return memos_[Index(f)]; }
  const UnitMemo& operator[](int f) const { return memos_[Index(f)]; }
  void ForgetAll(FullReason why) {
    for (UnitMemo& m : memos_) m.Forget(why);
  }

 private:
  static std::size_t Index(int f) { return f >= 1 && f <= 4 ? static_cast<std::size_t>(f) : 0; }
  std::array<UnitMemo, 5> memos_;  // [0] absorbs a number out of range
};

}  // namespace ks
