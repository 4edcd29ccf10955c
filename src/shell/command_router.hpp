#pragma once

// Routing of command ids: the simulator handler runs first, then the shell
// handler. Each handler is a table of the ids it answers and what it does for
// each; ids whose dialog is not part of this version answer with one
// information box.

#include <functional>
#include <map>
#include <vector>

namespace ks {

class CommandHandlers {
 public:
  using Action = std::function<void()>;

  // `not_available` shows the "Not available in this version." box.
  explicit CommandHandlers(Action not_available) : not_available_(std::move(not_available)) {}

  void On(int id, Action action) { actions_[id] = std::move(action); }
  // The id is answered with the "Not available in this version." box.
  void NotAvailable(int id) {
    actions_[id] = [this] { not_available_(); };
    not_available_ids_.push_back(id);
  }
  bool Handles(int id) const { return actions_.count(id) != 0; }
  // Runs the id's action; false when this handler does not answer it.
  bool Run(int id) const {
    auto it = actions_.find(id);
    if (it == actions_.end()) return false;
    it->second();
    return true;
  }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const auto& [id, action] : actions_) ids.push_back(id);
    return ids;
  }
  const std::vector<int>& NotAvailableIds() const { return not_available_ids_; }

 private:
  Action not_available_;
  std::map<int, Action> actions_;
  std::vector<int> not_available_ids_;
};

// Which handler took a command.
enum class CommandRoute { None, Simulator, Shell };

inline CommandRoute RouteCommand(const CommandHandlers& simulator, const CommandHandlers& shell,
                                 int id) {
  if (simulator.Run(id)) return CommandRoute::Simulator;
  if (shell.Run(id)) return CommandRoute::Shell;
  return CommandRoute::None;
}

// What sent a click. Only menu items, pop-up menus and speed buttons
// dispatch; a bitmap button (and anything else) is ignored.
enum class CommandSender { MenuItem, PopupMenu, SpeedButton, BitmapButton, Other };

constexpr bool SenderDispatches(CommandSender sender) {
  return sender == CommandSender::MenuItem || sender == CommandSender::PopupMenu ||
         sender == CommandSender::SpeedButton;
}

}  // namespace ks
