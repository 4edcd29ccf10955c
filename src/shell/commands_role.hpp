#pragma once

namespace ks {

// The commands of the menus and buttons that the controller does not handle
// itself (load, save, reset, download ...).
class CommandsRole {
 public:
  virtual ~CommandsRole() = default;
  // Routes a command id.
  virtual void DispatchCommand(int id) = 0;
};

}  // namespace ks
