/*
 * Builds and edits three menu trees (the main menu, the tool bar pop-up and the recent-files
 * pop-up) from rows of the command table. Each caption and hint is translated through the text
 * service when its item is made. Every structural change goes through Changed. Changed either
 * tells the listener at once or, inside a Batch, marks the change as pending, so the outermost
 * Batch sends one notice for the main menu when it ends. Enabled and checked changes bypass
 * batching and are reported item by item.
 */
#include "shell/command_menu.hpp"

#include "shell/command_ids.hpp"
#include "shell/command_table.hpp"
#include "texts/text_service.hpp"

namespace ks {
namespace {

// FindMenuItem starts at depth 1, so items one to four levels below the root are checked and a
// fifth-level item is never found.
constexpr int kMaxFindDepth = 4;

// Depth-first search that returns the first match. An item's whole subtree is searched before its
// own id is compared, so a descendant with the same id wins over its ancestor.
MenuItem* FindBelow(MenuItem& menu, int id, int depth) {
  for (auto& item : menu.items) {
    if (depth < kMaxFindDepth)
      if (MenuItem* found = FindBelow(*item, id, depth + 1)) return found;
    if (item->id == id) return item.get();
  }
  return nullptr;
}

}  // namespace

// The tool bar pop-up root carries the View command's id and help context.
CommandMenu::CommandMenu(const TextService& texts) : texts_(&texts) {
  toolbar_popup_.id = kCmdView;
  toolbar_popup_.help_context = kCmdView;
}

// Inside a batch only the fact of a change is kept; the batch's end reports the main menu rather
// than this argument. Without a listener the notice is lost.
void CommandMenu::Changed(const MenuItem& menu) {
  if (batch_ > 0) {
    pending_ = true;
    return;
  }
  if (listener_ != nullptr) listener_->MenuStructureChanged(menu);
}

CommandMenu::Batch::~Batch() {
  // Only the outermost batch, and only after some change, notifies. pending_ is cleared before the
  // listener is called.
  if (--m_.batch_ > 0 || !m_.pending_) return;
  m_.pending_ = false;
  if (m_.listener_ != nullptr) m_.listener_->MenuStructureChanged(m_.main_);
}

MenuItem* CommandMenu::AddMenuItem(MenuItem& parent, int position, int id, bool checked,
                                   bool enabled, std::string_view shortcut, std::string_view hint,
                                   std::string_view caption) {
  auto item = std::make_unique<MenuItem>();
  item->id = id;
  item->help_context = id;
  item->checked = checked;
  item->enabled = enabled;
  item->shortcut = shortcut;
  item->hint = hint;
  item->caption = caption;
  item->parent = &parent;
  MenuItem* raw = item.get();
  // Negative positions, kAppend and positions past the end all append. For example, position 5 in
  // a menu of three items makes it the fourth item.
  if (position == kAppend || position < 0 || position >= parent.Count())
    parent.items.push_back(std::move(item));
  else
    parent.items.insert(parent.items.begin() + position, std::move(item));
  Changed(parent);
  return raw;
}

MenuItem* CommandMenu::AddTopMenu(MenuItem& menu, int position, int id, int group,
                                  std::string_view hint, std::string_view caption) {
  // Top menus are matched by caption, not by id. A repeat call returns the existing item and
  // ignores the other arguments, including group.
  for (auto& item : menu.items)
    if (item->caption == caption) return item.get();
  // Example: with File, Buffer, Options and Help present, position 1 puts Device after File. With
  // only one item present, the same call appends.
  const int at = position != kAppend && position < menu.Count() ? position : kAppend;
  MenuItem* item = AddMenuItem(menu, at, id, false, true, "", hint, caption);
  item->group = group;
  return item;
}

MenuItem* CommandMenu::AddSeparator(MenuItem& parent, int position) {
  return AddMenuItem(parent, position, 0, false, false, "", "", "-");
}

MenuItem* CommandMenu::FindMenuItem(MenuItem& menu, int id) {
  return FindBelow(menu, id, 1);
}

void CommandMenu::SetMenuEnabled(int id, bool enabled) {
  // Only the main menu is searched, and the listener hears only of a real change.
  if (MenuItem* item = Find(id); item != nullptr && item->enabled != enabled) {
    item->enabled = enabled;
    if (listener_ != nullptr) listener_->MenuItemChanged(*item);
  }
}

void CommandMenu::SetMenuChecked(int id, bool checked) {
  // Unlike SetMenuEnabled, both the main menu and the tool bar pop-up are searched, since the tool
  // bar toggles appear in both.
  for (MenuItem* root : {&main_, &toolbar_popup_}) {
    MenuItem* item = FindMenuItem(*root, id);
    if (item == nullptr || item->checked == checked) continue;
    item->checked = checked;
    if (listener_ != nullptr) listener_->MenuItemChanged(*item);
  }
}

MenuItem* CommandMenu::AddCommand(MenuItem& parent, int id, bool checked, bool enabled) {
  const CommandInfo* c = FindCommand(id);
  MenuItem* item = AddMenuItem(parent, kAppend, id, checked, enabled, c->shortcut,
                               texts_->Translate(c->hint), texts_->Translate(c->caption));
  // Rows marked hidden become invisible items. Inside a batch the per-item notice is skipped.
  if (c->hidden) {
    item->visible = false;
    if (listener_ != nullptr && batch_ == 0) listener_->MenuItemChanged(*item);
  }
  return item;
}

MenuItem* CommandMenu::AddTop(int position, int id) {
  const CommandInfo* c = FindCommand(id);
  return AddTopMenu(main_, position, id, 1, texts_->Translate(c->hint),
                    texts_->Translate(c->caption));
}

void CommandMenu::BuildMainMenus() {
  // One batch wraps the whole build, so the listener gets a single structure notice at its end.
  Batch batch(*this);
  MenuItem* file = AddTop(0, kCmdFileMenu);
  AddCommand(*file, kCmdLoad);
  AddCommand(*file, kCmdReloadMenu, false, false);  // enabled when the list is built
  AddSeparator(*file, kAppend);
  AddCommand(*file, kCmdSave);
  AddSeparator(*file, kAppend);
  AddCommand(*file, kCmdExitWithoutSave);

  MenuItem* buffer = AddTop(kAppend, kCmdBufferMenu);
  for (int id : {kCmdEditBuffer, kCmdFillBlock, kCmdCopyBlock, kCmdMoveBlock, kCmdSwapBlock,
                 kCmdEraseBuffer, kCmdRandomFill, kCmdChecksum})
    AddCommand(*buffer, id);

  // Options is created only when absent, so an Options menu that already exists keeps its items
  // and nothing is added to it here.
  if (Find(kCmdOptionsMenu) == nullptr) {
    MenuItem* options = AddTop(kAppend, kCmdOptionsMenu);
    AddCommand(*options, kCmdGeneralOptions);
    MenuItem* view = AddCommand(*options, kCmdView);
    AddCommand(*view, kCmdMainToolbar, true);
    AddCommand(*options, kCmdLogFile);
    AddSeparator(*options, kAppend);
  }

  AddTop(kAppend, kCmdHelpMenu);
  MenuItem* help = Find(kCmdHelpMenu);
  AddCommand(*help, kCmdHelpContents);
  AddCommand(*help, kCmdHelpSearch);
  AddCommand(*help, kCmdEpromPinout);
  AddCommand(*help, kCmdAbout);

  // The tool bar pop-up menu: both tool bars, checked.
  toolbar_popup_.items.clear();
  AddCommand(toolbar_popup_, kCmdMainToolbar, true);
  AddCommand(toolbar_popup_, kCmdAdditionalToolbar, true);
}

void CommandMenu::BuildDeviceMenu(const std::vector<RecentFile>& recent) {
  Batch batch(*this);
  // Inserted at index 1, after File, when the main menu has more than one item; otherwise
  // appended.
  MenuItem* device = AddTop(1, kCmdDeviceMenu);
  for (int id : {kCmdLogicalConfig, kCmdResetOn, kCmdResetOff, kCmdDownload, kCmdFullDownload})
    AddCommand(*device, id);
  AddSeparator(*device, kAppend);
  // Only the first logical simulator item starts enabled; UpdateLogSimItems later sets all four
  // from the configuration.
  for (int lsim = 1; lsim <= 4; ++lsim) AddCommand(*device, LogSimCommand(lsim), false, lsim == 1);
  AddCommand(*device, kCmdInternalInfo);
  AddCommand(*device, kCmdServiceMode);

  // The Options menu may have been built before; "Save options" joins it.
  MenuItem* options = AddTop(3, kCmdOptionsMenu);
  AddCommand(*options, kCmdSaveOptions);

  RebuildRecentMenu(recent);
}

void CommandMenu::Clear() {
  Batch batch(*this);
  main_.items.clear();
  toolbar_popup_.items.clear();
  recent_popup_.items.clear();
  Changed(main_);
}

void CommandMenu::RebuildRecentMenu(const std::vector<RecentFile>& recent) {
  Batch batch(*this);
  MenuItem* reload = Find(kCmdReloadMenu);
  // Without a Reload item nothing changes, and the recent pop-up keeps its old items.
  if (reload == nullptr) return;
  reload->enabled = true;
  reload->items.clear();
  const std::string hint = texts_->Translate(kRecentHint);
  // An empty list still yields one disabled placeholder, so the submenu never opens empty.
  if (recent.empty()) {
    AddMenuItem(*reload, kAppend, kCmdReloadRecentFirst, false, false, "", hint,
                texts_->Translate("<no files>"));
  } else {
    // At most kMaxRecentFiles entries are shown. Entry n gets id kCmdReloadMenu + n and the
    // caption "&n   name", with the digit as its access key.
    const int count = static_cast<int>(recent.size()) < kMaxRecentFiles
                          ? static_cast<int>(recent.size())
                          : kMaxRecentFiles;
    for (int n = 1; n <= count; ++n)
      AddMenuItem(
          *reload, kAppend, kCmdReloadMenu + n, false, true, "", hint,
          FormatText("&%s   %s", std::to_string(n), recent[static_cast<std::size_t>(n - 1)].Name));
  }
  Changed(*reload);
  // The pop-up menu at the tool button holds copies of the submenu's items.
  recent_popup_.items.clear();
  // Copies keep id, caption, hint and enabled state but not shortcut, checked flag or children. A
  // click in either menu therefore sends the same id.
  for (const auto& item : reload->items) {
    auto copy = std::make_unique<MenuItem>();
    copy->id = item->id;
    copy->help_context = item->id;
    copy->caption = item->caption;
    copy->hint = item->hint;
    copy->enabled = item->enabled;
    copy->parent = &recent_popup_;
    recent_popup_.items.push_back(std::move(copy));
  }
  Changed(recent_popup_);
}

// configured[0] belongs to simulator 1. Each SetMenuEnabled call notifies at once.
void CommandMenu::UpdateLogSimItems(const bool configured[4]) {
  for (int lsim = 1; lsim <= 4; ++lsim) SetMenuEnabled(LogSimCommand(lsim), configured[lsim - 1]);
}

}  // namespace ks
