#pragma once

#include "shell/command_router.hpp"

namespace ks {

// The commands of the menus and buttons that the controller does not handle
// itself (load, save, reset, download ...).
class CommandsRole {
 public:
  virtual ~CommandsRole() = default;
  // Routes a command id: the simulator handler first, then the shell
  // handler. Says which one took it.
  virtual CommandRoute DispatchCommand(int id) = 0;
};

}  // namespace ks
