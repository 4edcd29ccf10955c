#pragma once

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

}  // namespace ks
