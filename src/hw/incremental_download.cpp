/*
 * Turns what is known about one unit's memory and the identity and setup of the coming download
 * into the reason, if any, that the unit must get every block. It also gives each reason a short
 * English text for the log, and hashes each data packet so that the next download can compare them
 * block by block.
 */
#include "hw/incremental_download.hpp"

#include "common/fnv_hash.hpp"

namespace ks {

const char* FullReasonText(FullReason reason) {
  switch (reason) {
    case FullReason::None: return "";
    case FullReason::Disabled: return "incremental download is off";
    case FullReason::FirstGeneration: return "TORVAN-A unit";
    case FullReason::NothingRecorded: return "no earlier download";
    case FullReason::Scan: return "simulators scanned";
    case FullReason::IdentityChanged: return "unit or its line changed";
    case FullReason::Reconnected: return "network line connected anew";
    case FullReason::LineError: return "communication error in the last download";
    case FullReason::RefusedPacket: return "packet refused in the last download";
    case FullReason::ResetFailed: return "reset command failed";
    case FullReason::SetupChanged: return "EPROM type or configuration changed";
    case FullReason::WindowChanged: return "device window changed";
    case FullReason::Cancelled: return "last download cancelled";
    case FullReason::UserAsked: return "full download asked for";
  }
  return "";
}

// The order of the checks sets which reason wins. A disabled setting outranks a request for a full
// download, and both outrank a missing record, which reports why the record was forgotten.
FullReason DecideDownload(bool enabled, bool full, const UnitMemo& memo, const UnitIdentity& who,
                          const UnitSetup& setup) {
  if (!enabled) return FullReason::Disabled;
  if (full) return FullReason::UserAsked;
  if (!memo.record) return memo.forgotten;
  const UnitImageRecord& r = *memo.record;
  // The connection is copied over first, so a difference anywhere else gives IdentityChanged. Only
  // then does a differing connection alone give Reconnected: a record made on connection 5,
  // checked against connection 7 with everything else equal, gives Reconnected.
  UnitIdentity same_connection = r.identity;
  same_connection.connection = who.connection;
  if (same_connection != who) return FullReason::IdentityChanged;
  if (r.identity.connection != who.connection) return FullReason::Reconnected;
  if (r.setup.eprom_type != setup.eprom_type || r.setup.configuration != setup.configuration)
    return FullReason::SetupChanged;
  // EPROM type and configuration were checked just above, so only lsim, lane or window differences
  // reach this line.
  if (r.setup != setup) return FullReason::WindowChanged;
  return FullReason::None;
}

std::uint64_t BlockHash(const std::uint8_t* bytes, int n) {
  // A negative length hashes no bytes.
  return Fnv1a64(bytes, n < 0 ? 0 : static_cast<std::size_t>(n));
}

}  // namespace ks
