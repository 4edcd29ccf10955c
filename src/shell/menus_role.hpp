#pragma once

#include "common/null_role.hpp"

namespace ks {

// The menus, the interface texts and the help file.
class MenusRole {
 public:
  virtual ~MenusRole() = default;
  virtual void ApplyInterfaceTexts() = 0;
  virtual void SelectHelpFile() = 0;
  virtual void BuildMenus() = 0;
  // Enables each "Log. sim#" item whose logical simulator is configured.
  virtual void UpdateLogSimMenuItems() = 0;
  virtual void ShowHelp(int context) = 0;
};

// Menus not plugged in: the window keeps its built-in menus and texts, and
// help shows nothing.
class NullMenus final : public MenusRole, public NullRole {
 public:
  void ApplyInterfaceTexts() override {}
  void SelectHelpFile() override {}
  void BuildMenus() override {}
  void UpdateLogSimMenuItems() override {}
  void ShowHelp(int) override {}
};

}  // namespace ks
