/*
 * Keeps the registry of running applications and arbitrates LPT ports through a shared block
 * guarded by a platform lock. CreateObject opens the shared objects, makes a liveness mark and
 * enters this application. RegisterApplication must come first, with a nonzero identity, before
 * any port call. UnregisterApplication undoes both. When the objects cannot be opened, the same
 * calls fall back to the in-process LocalLptArbiter (object_ true, shared_ false); a refused open
 * leaves no object at all. Port acquire, release and owner query first purge entries whose
 * liveness mark is gone.
 */
#include "ipc/app_registry.hpp"

#include <cstdio>

namespace ks {
namespace {

// Output longer than the 256-byte buffer is cut by snprintf. Each caller passes a single %lld
// value.
std::string Format(const char* format, long long a) {
  char text[256];
  std::snprintf(text, sizeof text, format, a);
  return text;
}

std::string CreationError(int code) {
  char text[160];
  std::snprintf(text, sizeof text, "Error creating shared memory %s (%d)", AppRegistry::kBlockName,
                code);
  return text;
}

// Holds the registry lock for a scope.
class Locked {
 public:
  // The lock result is kept so that the destructor unlocks only a lock that was actually taken.
  Locked(RegistryPlatform& p, std::uint32_t timeout) : p_(p), r_(p.Lock(timeout)) {}
  ~Locked() {
    if (r_ == LockResult::kLocked) p_.Unlock();
  }
  bool Ok() const { return r_ == LockResult::kLocked; }

 private:
  RegistryPlatform& p_;
  LockResult r_;
};

}  // namespace

// random_ is seeded from std::random_device, so the hidden name also has a part that does not come
// from the clock.
AppRegistry::AppRegistry(RegistryPlatform& platform, LptPorts& ports, Clock& clock)
    : platform_(platform),
      ports_(ports),
      driver_(ports.Driver()),
      clock_(clock),
      random_(std::random_device{}()) {}

void AppRegistry::ReportRepairs() {
  for (const SharedObjectRepair& r : platform_.TakeRepairs())
    if (repair_hook_) repair_hook_(r);
}

// DestroyObject removes the mark and closes the objects, but it neither removes the registry entry
// nor releases ports. Another application's next port call purges the entry once its mark is gone.
AppRegistry::~AppRegistry() {
  if (object_) DestroyObject();
}

void AppRegistry::CreateObject(std::int32_t identity) {
  identity_ = identity;
  // The hidden name joins the current tick count with a random value and is later checked by
  // IsAlive in other processes.
  std::uniform_int_distribution<std::int32_t> pick(0, 2147483646);
  char name[64];
  std::snprintf(name, sizeof name, "ApphiddenWindowUniqueName_%d_%d",
                static_cast<int>(clock_.Ticks()), static_cast<int>(pick(random_)));
  hidden_name_ = name;

  const RegistryOpenResult open = platform_.Open();
  ReportRepairs();
  if (!open.ok) {
    setup_error_ = open.error;
    Diagnose(CreationError(open.code));
    // Beside processes that use objects it cannot work with, the
    // application does not arbitrate on its own either: no object at all.
    refused_ = open.refuse;
    // A failed but not refused open leaves object_ true and shared_ false, which is local mode. A
    // refused open leaves no object, and the identity is cleared.
    object_ = !refused_;
    if (refused_) identity_ = 0;
    return;
  }
  object_ = true;
  opened_ = true;
  // A failed mark also ends in local mode: the objects are closed and shared_ stays false.
  if (const int err = platform_.CreateAliveMark(hidden_name_); err != 0) {
    setup_error_ = "cannot create the liveness mark " + hidden_name_;
    Diagnose(CreationError(err));
    platform_.Close();
    opened_ = false;
    return;
  }
  mark_ = true;
  shared_ = true;

  Locked lock(platform_, kLockTimeoutMs);
  ReportRepairs();
  // On a lock time-out shared_ stays true but no entry is made. entered_ stays false, and
  // RegisterApplication makes the entry later.
  if (!lock.Ok()) {
    Diagnose("MUTEX timeout.");
    return;
  }
  RegistryBlock block = Block();
  // The header is initialized only when this call created the block. An existing block is only
  // sanitized.
  if (open.created) block.InitHeader();
  block.Sanitize();
  int own = block.FindIdentity(identity_);
  if (own < 0) {
    // With the registry full the entry is not made. RegisterApplication reaches the same limit and
    // returns false.
    if (block.Count() >= registry::kMaxEntries) {
      Diagnose(
          Format("Maximum of %lld running applications are allowed. There was try\r\nto exceed "
                 "maximum number of running "
                 "applications.",
                 registry::kMaxEntries));
      return;
    }
    own = block.Count();
    block.SetCount(own + 1);
  }
  // The mark handle and hidden name stored here are what CleanUpDeadEntries checks to decide
  // whether this process still lives.
  block.FillEntry(own, identity_, platform_.MarkHandle(), hidden_name_);
  entered_ = true;
}

void AppRegistry::DestroyObject() {
  if (opened_) {
    Locked lock(platform_, kLockTimeoutMs);
    ReportRepairs();
    if (!lock.Ok()) Diagnose("MUTEX timeout.");
    // The mark is destroyed even when the lock timed out.
    if (mark_) platform_.DestroyAliveMark();
  }
  mark_ = false;
  if (opened_) platform_.Close();
  opened_ = false;
  object_ = shared_ = entered_ = false;
  identity_ = 0;
  // Resetting the local arbiter forgets every port held in local mode.
  local_ = LocalLptArbiter{};
}

// Tries numbers 1 to 4 and stops at the first success. If activation fails for 1 and 2 but
// succeeds for 3, there are three releases and three activations. The result of LptBaseAddress is
// not used here.
bool AppRegistry::ActivateDriver() {
  bool active = false;
  for (int n = 1; n <= 4 && !active; ++n) {
    driver_.ReleaseDriver();
    ports_.LptBaseAddress(n);
    active = driver_.ActivateDriver();
  }
  return active;
}

bool AppRegistry::RegisterApplication(std::int32_t main_window) {
  // A zero identity is rejected before any object is created.
  if (main_window == 0) return false;
  if (!object_) CreateObject(main_window);
  if (!object_) return false;  // refused
  if (!shared_) {
    const bool active = ActivateDriver();
    if (!active) Diagnose("Driver activation failed.");
    return active;
  }
  Locked lock(platform_, kLockTimeoutMs);
  ReportRepairs();
  if (!lock.Ok()) return false;
  RegistryBlock block = Block();
  block.Sanitize();
  if (block.FindIdentity(identity_) < 0) {
    if (block.Count() >= registry::kMaxEntries) {
      Diagnose(Format("Maximum of %lld running applications are allowed.", registry::kMaxEntries));
      return false;
    }
    // The entry could not be made when the object was created (lock time-out): make it now.
    const int own = block.Count();
    block.SetCount(own + 1);
    block.FillEntry(own, identity_, platform_.MarkHandle(), hidden_name_);
    entered_ = true;
  }
  if (!ActivateDriver()) {
    Diagnose("Driver activation failed.");
    return false;
  }
  // The driver flag is set only from 0 to 1, never changed otherwise here.
  if (block.DriverFlag() == 0) block.SetDriverFlag(1);
  return true;
}

void AppRegistry::CleanUpDeadEntries(RegistryBlock& block) {
  block.Sanitize();
  int e = 0;
  // Count() is read again on each pass, and e stays put after a removal, so the entry now at e is
  // checked next.
  while (e < block.Count()) {
    const std::int32_t id = block.Identity(e);
    // Empty identities and this application's own entry are never removed, even if their mark
    // cannot be seen.
    if (id == 0 || id == identity_ || platform_.IsAlive(block.HiddenName(e))) {
      ++e;
      continue;
    }
    for (int s = 0; s < registry::kLptSlots; ++s) {
      const int lpt = block.Lpt(e, s);
      // The entry's ports are freed in slot order up to the first empty slot.
      if (lpt == 0) break;
      driver_.ReleaseLPTport(lpt);
    }
    block.RemoveEntry(e);
  }
}

int AppRegistry::AcquireLptPort(std::uint16_t address) {
  if (!object_) return -1;
  if (!shared_) {
    const int lpt = ports_.LptNumberOf(address);
    // In local mode the driver claim is made only for a known port that nobody holds locally, and
    // only when LPT detection is not disabled.
    if (lpt != 0 && local_.QueryLptPortOwner(address) == 0 && !ports_.DisableLptDetect())
      driver_.AcquireLPTport(lpt);
    return local_.AcquireLptPort(address);
  }
  Locked lock(platform_, kLockTimeoutMs);
  ReportRepairs();
  if (!lock.Ok()) {
    Diagnose("MUTEX timeout.");
    return -1;
  }
  RegistryBlock block = Block();
  CleanUpDeadEntries(block);
  const int lpt = ports_.LptNumberOf(address);
  // An address that maps to no LPT number counts as success with nothing acquired.
  if (lpt == 0) return 0;
  int own = block.FindIdentity(identity_);
  if (own < 0 && entered_ && block.Count() < registry::kMaxEntries) {
    // The entry is gone although this application never left (the block
    // was cut short or wiped under it): it is made again.
    own = block.Count();
    block.SetCount(own + 1);
    block.FillEntry(own, identity_, platform_.MarkHandle(), hidden_name_);
  }
  // A port this entry already holds returns success without touching the driver.
  if (own >= 0 && block.Holds(own, lpt)) return 0;

  const int owner = block.OwnerOf(lpt);
  last_lpt_ = lpt;
  driver_.ReleaseLPTport(lpt);
  driver_.ReleaseDriver();
  const std::uint16_t base = ports_.LptBaseAddress(lpt);
  bool ok = false;
  // The claim goes ahead only when the own entry exists and the port is free or already owned by
  // it. Otherwise the result is -1 with a diagnostic.
  if (base != 0 && base != 0xFFFF && own >= 0 && (owner < 0 || owner == own)) {
    // Claimed at the driver only when it is going to be ours: claiming a port
    // another application holds could wait on that application.
    if (!ports_.DisableLptDetect()) driver_.AcquireLPTport(lpt);
    ok = owner == own || block.AddLpt(own, lpt);
    // When AddLpt fails, the driver claim just made is undone, so the driver and the block agree.
    if (!ok) driver_.ReleaseLPTport(lpt);
  }
  if (ok) return 0;
  Diagnose(Format("Port LPT%lld acquiring failed!.", lpt));
  return -1;
}

bool AppRegistry::ReleaseOwn(RegistryBlock& block, int own, int lpt) {
  // True only when the driver release returns 0 and the port is also removed from the entry. A
  // nonzero driver result leaves the entry unchanged.
  if (driver_.ReleaseLPTport(lpt) != 0) return false;
  if (block.RemoveLpt(own, lpt)) return true;
  driver_.ReleaseLPTport(lpt);
  return false;
}

int AppRegistry::ReleaseLptPortByAddress(std::uint16_t address) {
  if (!object_) return -1;
  if (!shared_) {
    const int lpt = ports_.LptNumberOf(address);
    // In local mode the driver release happens only when the local arbiter reports this process as
    // owner (1).
    if (lpt != 0 && local_.QueryLptPortOwner(address) == 1) driver_.ReleaseLPTport(lpt);
    return local_.ReleaseLptPortByAddress(address);
  }
  Locked lock(platform_, kLockTimeoutMs);
  ReportRepairs();
  if (!lock.Ok()) {
    Diagnose("MUTEX timeout.");
    return -1;
  }
  RegistryBlock block = Block();
  CleanUpDeadEntries(block);
  const int lpt = ports_.LptNumberOf(address);
  if (lpt == 0) return 0;
  const int owner = block.OwnerOf(lpt);
  // Releasing an unknown or unowned port counts as success. A port owned by another entry gives
  // -1.
  if (owner < 0) return 0;
  const int own = block.FindIdentity(identity_);
  if (owner == own && ReleaseOwn(block, own, lpt)) return 0;
  Diagnose(Format("Port LPT%lld release failed!.", lpt));
  return -1;
}

int AppRegistry::QueryLptPortOwner(std::uint16_t address) {
  if (!object_) return -1;
  if (!shared_) return local_.QueryLptPortOwner(address);
  Locked lock(platform_, kLockTimeoutMs);
  ReportRepairs();
  if (!lock.Ok()) {
    Diagnose("MUTEX timeout.");
    // Unlike acquire and release, a lock time-out here reports the port as free (0).
    return 0;
  }
  RegistryBlock block = Block();
  CleanUpDeadEntries(block);
  const int owner = block.OwnerOf(ports_.LptNumberOf(address));
  if (owner < 0) return 0;
  // 1 means this application owns the port, -1 means another does, and 0 means nobody does.
  return owner == block.FindIdentity(identity_) ? 1 : -1;
}

bool AppRegistry::UnregisterApplication() {
  if (!object_) return false;
  if (!shared_) {
    // A copy of the held list is iterated, since each release changes what local_ holds.
    for (std::uint16_t address : std::vector<std::uint16_t>(local_.Held()))
      ReleaseLptPortByAddress(address);
    driver_.ReleaseDriver();
    DestroyObject();
    return true;
  }
  {
    Locked lock(platform_, kLockTimeoutMs);
    ReportRepairs();
    if (lock.Ok()) {
      RegistryBlock block = Block();
      block.Sanitize();
      const int own = block.FindIdentity(identity_);
      if (own < 0) {
        Diagnose(Format("Invalid App handle \"%lld\" during driver deactivation.", identity_));
        return false;
      }
      for (int lpt = 1; lpt <= 8; ++lpt)
        if (block.Holds(own, lpt)) ReleaseOwn(block, own, lpt);
      driver_.ReleaseDriver();
      // With fewer than two entries this is the last application, so the driver flag is cleared.
      if (block.Count() < 2) block.SetDriverFlag(0);
      if (block.DriverFlag() != 0) {
        // While the flag is still set, any ports left in the entry's slots are released from the
        // last slot to the first.
        for (int s = registry::kLptSlots - 1; s >= 0; --s) {
          const int lpt = block.Lpt(own, s);
          if (lpt != 0) ReleaseOwn(block, own, lpt);
        }
      }
      block.RemoveEntry(own);
    }
  }
  // The objects are destroyed even when the lock could not be taken.
  DestroyObject();
  return true;
}

}  // namespace ks
