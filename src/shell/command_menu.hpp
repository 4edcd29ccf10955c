#pragma once

// The program's menus as a plain tree ("TCommMenu"): the main menu, the tool
// bar pop-up menu and the recent-files pop-up menu. Items carry their
// command id as tag and help context; the window draws the tree and sends
// clicks back as ids.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "settings/program_options.hpp"

namespace ks {

class TextService;

struct MenuItem {
  int id = 0;  // tag: the command id
  std::string caption;
  std::string hint;
  std::string shortcut;  // text form, "Ctrl+Shift+F2"; empty: none
  int help_context = 0;
  int group = 0;  // group index of a top-level item
  bool enabled = true;
  bool checked = false;
  bool visible = true;
  MenuItem* parent = nullptr;
  std::vector<std::unique_ptr<MenuItem>> items;

  bool IsSeparator() const { return caption == "-"; }
  int Count() const { return static_cast<int>(items.size()); }
  MenuItem& At(int i) const { return *items[static_cast<std::size_t>(i)]; }
};

// Told of changes so that a drawn menu follows the tree.
class MenuListener {
 public:
  virtual ~MenuListener() = default;
  // Items were added or removed below `menu` (or anywhere, when it is a root).
  virtual void MenuStructureChanged(const MenuItem& menu) = 0;
  // Enabled, checked or visible changed.
  virtual void MenuItemChanged(const MenuItem& item) = 0;
};

class CommandMenu {
 public:
  static constexpr int kAppend = 999;

  explicit CommandMenu(const TextService& texts);

  void SetListener(MenuListener* listener) { listener_ = listener; }
  // The text service that translates the captions and hints of later builds.
  void SetTexts(const TextService& texts) { texts_ = &texts; }

  MenuItem& Main() { return main_; }                   // "HlavneMenu"
  MenuItem& ToolbarPopup() { return toolbar_popup_; }  // tag 50
  MenuItem& RecentPopup() { return recent_popup_; }    // at toolbtnFileHistory

  // Creates an item below `parent`: position kAppend appends, another
  // position inserts there. Help context = id. Caption and hint as given
  // (callers translate).
  MenuItem* AddMenuItem(MenuItem& parent, int position, int id, bool checked, bool enabled,
                        std::string_view shortcut, std::string_view hint, std::string_view caption);
  // The top-level item captioned `caption`, created (at `position` when it
  // is below the current count and not kAppend, else appended) when there is
  // none yet.
  MenuItem* AddTopMenu(MenuItem& menu, int position, int id, int group, std::string_view hint,
                       std::string_view caption);
  // A disabled item captioned "-".
  MenuItem* AddSeparator(MenuItem& parent, int position);
  // Searches four levels below `menu` for the tag `id`; at each level an
  // item's children come before the item itself.
  static MenuItem* FindMenuItem(MenuItem& menu, int id);
  // FindMenuItem in the main menu.
  MenuItem* Find(int id) { return FindMenuItem(main_, id); }

  void SetMenuEnabled(int id, bool enabled);
  void SetMenuChecked(int id, bool checked);

  // The main menu: File, Buffer, Options (unless it exists) and Help, and
  // the tool bar pop-up menu.
  void BuildMainMenus();
  // The Device menu, "Save options" in the Options menu, and the recent
  // files.
  void BuildDeviceMenu(const std::vector<RecentFile>& recent);
  // Clears every menu (before a rebuild in another language).
  void Clear();
  // The "Reload" submenu and the recent-files pop-up menu from `recent`.
  void RebuildRecentMenu(const std::vector<RecentFile>& recent);
  // Enables each "Log. sim#" item whose logical simulator is configured.
  void UpdateLogSimItems(const bool configured[4]);

 private:
  // An item of the command table's row `id`, translated.
  MenuItem* AddCommand(MenuItem& parent, int id, bool checked = false, bool enabled = true);
  MenuItem* AddTop(int position, int id);
  void Changed(const MenuItem& menu);
  // Holds the change notices of a build back until its end, then sends one.
  class Batch {
   public:
    explicit Batch(CommandMenu& m) : m_(m) { ++m_.batch_; }
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    CommandMenu& m_;
  };
  int batch_ = 0;
  bool pending_ = false;

  const TextService* texts_;
  MenuListener* listener_ = nullptr;
  MenuItem main_, toolbar_popup_, recent_popup_;
};

}  // namespace ks
