#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "common/clock.hpp"
#include "hw/lpt_arbiter.hpp"
#include "hw/lpt_ports.hpp"
#include "ipc/registry_block.hpp"
#include "ipc/registry_platform.hpp"

namespace ks {

// Receives the registry's diagnostic texts. The program discards them.
using RegistryDiagnosticHook = std::function<void(const std::string&)>;
// Receives what was found broken in the shared objects and mended.
using RegistryRepairHook = std::function<void(const SharedObjectRepair&)>;

// The shared registry of running applications and the arbitration of the
// parallel ports among them. Up to 16 applications register in one shared
// block; each lists the LPT numbers it holds. An entry whose process is gone
// (its liveness mark vanished) is removed, and its ports freed, by the next
// acquire, release or owner query of any application.
//
// When the shared objects cannot be used (created by another user, wrong
// permissions, no runtime folder) the registry runs on its own: ports are
// arbitrated within this process only and SetupError() says why. When other
// processes use objects this one cannot work with (Refused()), it does not
// run on its own: it registers nothing and activates no driver, and the
// program does not start.
class AppRegistry final : public LptArbiter {
 public:
  static constexpr std::uint32_t kLockTimeoutMs = 3000;
  static constexpr const char* kBlockName = "Unique_Zelkor_and_Sim_memblock_name";
  static constexpr const char* kMutexName = "Unique_Zelkor_and_Sim_mutex_name";

  AppRegistry(RegistryPlatform& platform, LptPorts& ports, Clock& clock);
  ~AppRegistry() override;
  AppRegistry(const AppRegistry&) = delete;
  AppRegistry& operator=(const AppRegistry&) = delete;

  void SetDiagnosticHook(RegistryDiagnosticHook hook) { hook_ = std::move(hook); }
  void SetRepairHook(RegistryRepairHook hook) { repair_hook_ = std::move(hook); }

  // Joins the registry and activates the port driver; the result is whether
  // the driver is active. `main_window` identifies this application (nonzero).
  bool RegisterApplication(std::int32_t main_window);
  // Releases the held ports and the driver and leaves the registry.
  bool UnregisterApplication();

  int AcquireLptPort(std::uint16_t address) override;
  int ReleaseLptPortByAddress(std::uint16_t address) override;
  int QueryLptPortOwner(std::uint16_t address) override;

  bool Registered() const { return object_; }
  bool Shared() const { return object_ && shared_; }
  const std::string& SetupError() const { return setup_error_; }
  bool Refused() const { return refused_; }
  const std::string& HiddenWindowName() const { return hidden_name_; }

 private:
  void CreateObject(std::int32_t identity);
  void DestroyObject();
  bool ActivateDriver();
  void CleanUpDeadEntries(RegistryBlock& block);
  bool ReleaseOwn(RegistryBlock& block, int own, int lpt);
  void Diagnose(const std::string& text) const {
    if (hook_) hook_(text);
  }
  // Passes on what the platform mended (it does so while locking).
  void ReportRepairs();
  RegistryBlock Block() { return RegistryBlock(platform_.Block()); }

  RegistryPlatform& platform_;
  LptPorts& ports_;
  PortDriver& driver_;
  Clock& clock_;
  RegistryDiagnosticHook hook_;
  RegistryRepairHook repair_hook_;
  std::mt19937 random_;

  bool object_ = false;
  bool shared_ = false;
  bool opened_ = false;
  bool mark_ = false;
  bool refused_ = false;
  bool entered_ = false;  // the own entry was made
  std::int32_t identity_ = 0;
  std::string hidden_name_;
  int last_lpt_ = 0;
  std::string setup_error_;
  LocalLptArbiter local_;
};

}  // namespace ks
