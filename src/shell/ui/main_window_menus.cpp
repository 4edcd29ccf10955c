// The main window's menus, tool bars and the windows its menu commands open:
// everything drawn from the menu tree and the tool button table.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <utility>

#include "common/ui/qt_text.hpp"
#include "common/ui/reset_speed_button.hpp"
#include "shell/command_ids.hpp"
#include "shell/command_table.hpp"
#include "shell/ui/about_box.hpp"
#include "shell/ui/help_window.hpp"
#include "shell/ui/main_window.hpp"
#include "shell/ui/pinout_window.hpp"

namespace ks::ui {
namespace {

// Object names of the menus and items tests and scripts look for.
QString MenuObjectName(int id) {
  // Each top menu and a few fixed items get a stable object name; every other id gets "Command"
  // plus its number, so id 42 becomes "Command42".
  switch (id) {
    case kCmdFileMenu: return "FileMenu";
    case kCmdDeviceMenu: return "DeviceMenu";
    case kCmdBufferMenu: return "BufferMenu";
    case kCmdOptionsMenu: return "OptionsMenu";
    case kCmdHelpMenu: return "HelpMenu";
    case kCmdView: return "ViewMenu";
    case kCmdReloadMenu: return "ReloadMenu";
    case kCmdExitWithoutSave: return "ExitWithoutSave";
    default: return QString("Command%1").arg(id);
  }
}

bool IsSubmenu(const MenuItem& item) {
  // Reload and View are drawn as submenus even while they have no children, so they still show as
  // submenus before their entries are added.
  return !item.items.empty() || item.id == kCmdReloadMenu || item.id == kCmdView;
}

// An icon by its freedesktop name, or the style's nearest standard icon.
QIcon ToolIcon(std::string_view name, const QStyle* style) {
  // An empty name gives a null icon without any theme lookup.
  if (name.empty()) return {};
  const QString theme = FromCore(name);
  if (QIcon::hasThemeIcon(theme)) return QIcon::fromTheme(theme);
  // The fallback table is built once, on the first call. A name that is neither in the theme nor
  // in this table gives a null icon, and the button then shows only its text.
  static const std::map<QString, QStyle::StandardPixmap> standard = {
      {"document-open", QStyle::SP_DialogOpenButton},
      {"document-open-recent", QStyle::SP_FileDialogBack},
      {"document-save", QStyle::SP_DialogSaveButton},
      {"accessories-text-editor", QStyle::SP_FileDialogContentsView},
      {"system-reboot", QStyle::SP_BrowserReload},
      {"go-down", QStyle::SP_ArrowDown},
      {"view-refresh", QStyle::SP_BrowserReload},
      {"checksum", QStyle::SP_FileDialogInfoView},
      {"random", QStyle::SP_DialogResetButton},
      {"edit-clear", QStyle::SP_DialogDiscardButton},
      {"preferences-system", QStyle::SP_FileDialogDetailedView},
      {"help-contents", QStyle::SP_DialogHelpButton},
  };
  auto it = standard.find(theme);
  return it == standard.end() ? QIcon() : style->standardIcon(it->second);
}

}  // namespace

void MainWindow::BuildToolBars(QWidget* panel) {
  main_bar_ = new QToolBar(panel);
  main_bar_->setObjectName("MainToolBar");
  main_bar_->setWindowTitle(FromCore(texts_.Translate("Main toolbar")));
  main_bar_->setIconSize(QSize(20, 20));
  additional_bar_ = new QToolBar(panel);
  additional_bar_->setObjectName("AdditionalToolBar");
  additional_bar_->setWindowTitle(FromCore(texts_.Translate("Additional toolbar")));
  additional_bar_->setIconSize(QSize(20, 20));
  // The additional bar starts hidden; SetToolbarVisible shows it later.
  additional_bar_->hide();
  // Each table entry becomes one QAction whose parent is its bar, which is how ToolButton finds it
  // again by name. tool_actions_ keeps a pointer to the entry so that ApplyTexts can translate it
  // again.
  for (const ToolButtonInfo& b : ToolButtonTable()) {
    QToolBar* bar = b.bar == ToolBarKind::Main ? main_bar_ : additional_bar_;
    const QString caption = FromCore(texts_.Translate(b.caption));
    auto* action = new QAction(ToolIcon(b.icon, style()), caption, bar);
    action->setObjectName(FromCore(b.name));
    tool_actions_.emplace_back(action, &b);
    const QString hint = FromCore(ToolButtonHint(b, texts_));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    // Entries with id 0 carry no data. CommandAction skips them, and they are not connected to
    // handleMenuItemClick below.
    if (b.id != 0) action->setData(b.id);
    if (b.name == "SimResetSpeedButton1") {
      // The reset switch draws its own face: a switch and a lamp that is red
      // while the reset is on.
      auto* button = new ResetSpeedButton(bar);
      button->setDefaultAction(action);
      button->SetResetText(FromCore(texts_.Translate("Reset")));
      reset_face_ = button;
      connect(action, &QAction::toggled, button, &ResetSpeedButton::SetResetOn);
      // addWidget returns the action that shows the widget, so the table's visibility is applied
      // to that holder action too.
      bar->addWidget(button)->setVisible(b.visible);
    } else {
      bar->addAction(action);
    }
    action->setVisible(b.visible);
    // The caption decides the style: an untranslated empty caption gives an icon-only button,
    // anything else puts the text beside the icon.
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
      button->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly
                                                   : Qt::ToolButtonTextBesideIcon);
    if (b.name == "SimResetSpeedButton1") {
      reset_button_ = action;
      action->setCheckable(true);
      action->setText(FromCore(texts_.Translate("Reset")));
      // Qt flips a checkable action before it emits triggered. Flipping it back keeps the pressed
      // state as the controller last set it through SetResetButtonState. The command sent is the
      // data that SetResetButtonState stored.
      connect(action, &QAction::triggered, this, [this] {
        // The button shows the reset state; only the controller's refresh
        // changes it.
        reset_button_->setChecked(!reset_button_->isChecked());
        Dispatch(reset_button_->data().toInt());
      });
    } else if (b.name == "ToolBtnWatch") {
      watch_button_ = action;
      action->setCheckable(true);
      // The state is restored the same way, so the button changes only when SetWatchState is
      // called.
      connect(action, &QAction::triggered, this, [this] {
        // Pressed or not as the program reports, like the reset button.
        watch_button_->setChecked(!watch_button_->isChecked());
        Dispatch(kCmdWatchMode);
      });
    } else if (b.name == "toolbtnFileHistory") {
      connect(action, &QAction::triggered, this, &MainWindow::ShowRecentPopup);
    } else if (b.id != 0) {
      connect(action, &QAction::triggered, this, &MainWindow::handleMenuItemClick);
    }
    // The filter on the download button's widget lets eventFilter note whether Shift is held.
    // handleMenuItemClick then turns that click into a full download.
    if (b.id == kCmdDownload) {
      download_button_ = action;
      if (QWidget* button = bar->widgetForAction(action)) button->installEventFilter(this);
    }
  }
  // The tool bars' pop-up menu.
  panel->setContextMenuPolicy(Qt::CustomContextMenu);
  // toolbar_popup_ is created by RenderMenuBar, so the menus must have been drawn before the
  // panel's first right-click.
  connect(panel, &QWidget::customContextMenuRequested, this,
          [this, panel](const QPoint& at) { toolbar_popup_->popup(panel->mapToGlobal(at)); });
  // The alternative logo, shown in the menu bar while both tool bars are
  // hidden.
  alt_logo_ = new QLabel(this);
  alt_logo_->setObjectName("ObrazokAlt");
  alt_logo_->setCursor(Qt::PointingHandCursor);
  // The filter routes the label's events through eventFilter; the pointing cursor marks it as
  // clickable.
  alt_logo_->installEventFilter(this);
  alt_logo_->hide();
  menuBar()->setCornerWidget(alt_logo_);
  // Starts with the reset off, so the button's data is kCmdResetOn and the first click asks for
  // Reset ON.
  SetResetButtonState(false);
}

// Any change of structure redraws the whole menu bar and both pop-up menus, not just the changed
// branch.
void MainWindow::MenuStructureChanged(const MenuItem&) {
  RenderMenuBar();
}

void MainWindow::RenderMenuBar() {
  // The menus are built again when the language's texts are applied.
  ApplyTexts();
  // The map is emptied first because every action in it is about to be removed. Otherwise
  // MenuItemChanged could reach an action that has already been deleted.
  item_actions_.clear();
  // The old menus leave the menu bar at once (so that lookups find the new
  // ones); during a command they are deleted later, as one of their items
  // may be the one whose click led here.
  for (QMenu* old : menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
    // With no command running, no old item can be the current sender, so it is deleted at once.
    if (dispatching_ == 0) {
      delete old;
      continue;
    }
    // Under a hidden holder, so that they are freed with the window even when
    // no event loop runs any more.
    if (retired_menus_ == nullptr) {
      retired_menus_ = new QWidget(this);
      retired_menus_->hide();
    }
    // Passing the old window flags keeps the menu a pop-up window, since setParent without them
    // would reset its flags.
    old->setParent(retired_menus_, old->windowFlags());
    // The names are cleared so that lookups by object name (tests, scripts) find only the new
    // menus while the old ones wait for deletion.
    old->setObjectName(QString());
    for (QMenu* sub : old->findChildren<QMenu*>()) sub->setObjectName(QString());
    old->deleteLater();
  }
  menuBar()->clear();
  for (const auto& top : menus_.Main().items) {
    auto* menu = new QMenu(FromCore(top->caption), menuBar());
    menu->setObjectName(MenuObjectName(top->id));
    menu->menuAction()->setData(top->id);
    menu->menuAction()->setStatusTip(FromCore(top->hint));
    menuBar()->addMenu(menu);
    item_actions_[top.get()] = menu->menuAction();
    ApplyState(menu->menuAction(), *top);
    menu->installEventFilter(this);
    RenderMenu(menu, *top);
  }
  // Both pop-up menus are created once and then reused. Only their actions are replaced, so the
  // tool bar panel's context-menu handler and ShowRecentPopup keep valid pointers.
  for (auto [popup, source, name] :
       {std::tuple{&toolbar_popup_, &menus_.ToolbarPopup(), "ToolbarPopupMenu"},
        std::tuple{&recent_popup_, &menus_.RecentPopup(), "RecentPopupMenu"}}) {
    if (*popup == nullptr) {
      *popup = new QMenu(this);
      (*popup)->setObjectName(name);
      (*popup)->menuAction()->setData(source->id);
      // A pop-up whose source is the View command runs that command each time it is about to show.
      // handleMenuItemClick then reads the id from the menu's own action.
      if (source->id == kCmdView)
        connect(*popup, &QMenu::aboutToShow, this, &MainWindow::handleMenuItemClick);
    }
    // Each action leaves the menu before it is freed; during a command it is freed later, for the
    // same reason as the old menus above.
    for (QAction* a : (*popup)->actions()) {
      (*popup)->removeAction(a);
      if (dispatching_ == 0)
        delete a;
      else
        a->deleteLater();
    }
    RenderMenu(*popup, *source);
  }
}

void MainWindow::RenderMenu(QMenu* menu, const MenuItem& source) {
  // The recursion follows the tree, so menu depth matches the tree's depth. Each drawn item or
  // submenu is recorded in item_actions_ for later state updates.
  for (const auto& item : source.items) {
    if (item->IsSeparator()) {
      menu->addSeparator();
      continue;
    }
    if (IsSubmenu(*item)) {
      QMenu* sub = menu->addMenu(FromCore(item->caption));
      sub->setObjectName(MenuObjectName(item->id));
      sub->menuAction()->setData(item->id);
      sub->menuAction()->setStatusTip(FromCore(item->hint));
      item_actions_[item.get()] = sub->menuAction();
      ApplyState(sub->menuAction(), *item);
      // Opening the View submenu runs its command (the tool bar marks).
      if (item->id == kCmdView)
        connect(sub, &QMenu::aboutToShow, this, &MainWindow::handleMenuItemClick);
      sub->installEventFilter(this);
      // Submenus get the same event filter as the top menus before their children are drawn.
      RenderMenu(sub, *item);
      continue;
    }
    RenderItem(menu, *item);
  }
}

QAction* MainWindow::RenderItem(QMenu* menu, const MenuItem& item) {
  auto* action = new QAction(FromCore(item.caption), menu);
  action->setObjectName(MenuObjectName(item.id));
  action->setData(item.id);
  action->setStatusTip(FromCore(item.hint));
  // Shortcuts are parsed in portable text form (for example "Ctrl+S"), so they do not depend on
  // the system's language. An empty shortcut leaves the action without one.
  if (!item.shortcut.empty())
    action->setShortcut(
        QKeySequence::fromString(FromCore(item.shortcut), QKeySequence::PortableText));
  // An item is checkable only if it is checked when drawn or if it toggles a tool bar. An item
  // drawn unchecked therefore has no check mark to show until the next rebuild, because ApplyState
  // sets the check only on checkable actions.
  action->setCheckable(item.checked || item.id == kCmdMainToolbar ||
                       item.id == kCmdAdditionalToolbar);
  menu->addAction(action);
  item_actions_[&item] = action;
  ApplyState(action, item);
  connect(action, &QAction::triggered, this, &MainWindow::handleMenuItemClick);
  return action;
}

void MainWindow::ApplyState(QAction* action, const MenuItem& item) {
  action->setEnabled(item.enabled);
  action->setVisible(item.visible);
  if (action->isCheckable()) action->setChecked(item.checked);
}

void MainWindow::MenuItemChanged(const MenuItem& item) {
  // Items that have no drawn action, such as separators, are ignored.
  auto it = item_actions_.find(&item);
  if (it != item_actions_.end()) ApplyState(it->second, item);
}

CommandSender MainWindow::SenderKind(QObject* sender) const {
  // A tool bar action is also associated with its bar or button, so that test comes before the
  // pop-up test. A menu bar action is associated only with menus and falls through to MenuItem.
  if (auto* action = qobject_cast<QAction*>(sender)) {
    for (QObject* o : action->associatedObjects())
      if (qobject_cast<QToolBar*>(o) != nullptr || qobject_cast<QToolButton*>(o) != nullptr)
        return CommandSender::SpeedButton;
    if (action->parent() == toolbar_popup_ || action->parent() == recent_popup_)
      return CommandSender::PopupMenu;
    return CommandSender::MenuItem;
  }
  if (qobject_cast<QMenu*>(sender) != nullptr) return CommandSender::PopupMenu;
  if (qobject_cast<QToolButton*>(sender) != nullptr) return CommandSender::SpeedButton;
  if (qobject_cast<QAbstractButton*>(sender) != nullptr) return CommandSender::BitmapButton;
  return CommandSender::Other;
}

void MainWindow::handleMenuItemClick() {
  QObject* from = sender();
  // The sender's kind decides whether a click dispatches at all. The id is then read from the
  // action's data, the menu's own action, or a "tag" property.
  if (!SenderDispatches(SenderKind(from))) return;
  QVariant tag;
  if (auto* action = qobject_cast<QAction*>(from))
    tag = action->data();
  else if (auto* menu = qobject_cast<QMenu*>(from))
    tag = menu->menuAction()->data();
  else
    tag = from->property("tag");
  // A missing tag gives id 0, and then nothing is dispatched.
  int id = tag.isValid() ? tag.toInt() : 0;
  // std::exchange reads and clears the Shift flag together, so it affects only the one click it
  // was recorded for.
  if (from == download_button_ && std::exchange(download_shift_, false)) id = kCmdFullDownload;
  if (id != 0) Dispatch(id);
}

void MainWindow::ShowRecentPopup() {
  QAction* history = ToolButton("toolbtnFileHistory");
  // Without a widget for the history button, the pop-up opens at the centre of the main window.
  QWidget* button = history != nullptr ? main_bar_->widgetForAction(history) : nullptr;
  const QPoint at = button != nullptr ? button->mapToGlobal(button->rect().center())
                                      : mapToGlobal(rect().center());
  recent_popup_->popup(at);
}

QAction* MainWindow::CommandAction(int id) const {
  // Menu items come first; tool buttons are searched only when no menu item has the id. The reset
  // button's data switches between Reset ON and OFF, so which id finds it depends on its state.
  if (QAction* a = MenuAction(id)) return a;
  for (QToolBar* bar : {main_bar_, additional_bar_})
    for (QAction* a : bar->actions())
      if (!a->data().isNull() && a->data().toInt() == id) return a;
  return nullptr;
}

QAction* MainWindow::MenuAction(int id) const {
  // First pass: an item whose root is the menu bar's tree wins over its copies in the pop-up
  // menus. Top-level roots (no parent) and separators are skipped.
  for (const auto& [item, action] : item_actions_)
    if (item->id == id && item->parent != nullptr && !item->IsSeparator()) {
      // The menu bar's item first; the pop-up menus' copies after it.
      const MenuItem* root = item;
      while (root->parent != nullptr) root = root->parent;
      // Walking up to the root tells which tree the item belongs to, so for example a command that
      // is both in a top menu and in the recent-files pop-up returns the menu bar's action.
      if (root == &const_cast<CommandMenu&>(menus_).Main()) return action;
    }
  // Second pass: any drawn item with the id, including pop-up copies and roots. With several
  // matches, the first one in pointer order wins.
  for (const auto& [item, action] : item_actions_)
    if (item->id == id) return action;
  return nullptr;
}

QAction* MainWindow::ToolButton(const QString& name) const {
  // Buttons with a face of their own sit in the bar as widgets; their action
  // is still the bar's child.
  for (QToolBar* bar : {main_bar_, additional_bar_})
    for (QAction* a : bar->findChildren<QAction*>(name, Qt::FindDirectChildrenOnly)) return a;
  return nullptr;
}

QToolBar* MainWindow::ToolBarOf(ToolBarKind bar) const {
  return bar == ToolBarKind::Main ? main_bar_ : additional_bar_;
}

void MainWindow::SetWatchState(bool on, std::string_view text) {
  if (watch_button_ != nullptr) watch_button_->setChecked(on);
  // The status bar label is created on the first call and reused after that. Permanent widgets
  // stay at the right and are not covered by temporary status messages.
  if (watch_label_ == nullptr) {
    watch_label_ = new QLabel(this);
    watch_label_->setObjectName("WatchStatus");
    statusBar()->addPermanentWidget(watch_label_);
  }
  watch_label_->setText(FromCore(text));
  watch_label_->setVisible(!text.empty());
}

void MainWindow::SetResetButtonState(bool on) {
  // Before BuildToolBars there is no button, and the call does nothing.
  if (reset_button_ == nullptr) return;
  reset_button_->setChecked(on);
  // A click turns the reset the other way.
  reset_button_->setData(on ? kCmdResetOff : kCmdResetOn);
}

// --- MenuWindows -------------------------------------------------------------------

void MainWindow::ShowHelpWindow(const std::string& file, const std::string& anchor, bool search) {
  // The help window is created once, owned by the main window, and reopened at each new file and
  // anchor.
  if (help_ == nullptr) help_ = new HelpWindow(texts_, this);
  help_->Open(FromCore(file), FromCore(anchor), search);
}

void MainWindow::ShowAbout(const AboutInfo& about) {
  // Modal and on the stack: the box is destroyed when exec returns.
  AboutBox box(about, texts_, this);
  box.exec();
}

void MainWindow::ShowPinout(std::string_view title, int eprom_code) {
  PinoutWindow window(eprom_code, this);
  window.setWindowTitle(FromCore(title));
  window.exec();
}

bool MainWindow::ToolbarVisible(ToolBarKind bar) const {
  // isHidden is used rather than isVisible, so the answer does not depend on whether the main
  // window itself is shown yet.
  return !ToolBarOf(bar)->isHidden();
}

void MainWindow::SetToolbarVisible(ToolBarKind bar, bool visible) {
  // The bar's visibility must be set first, because the panel's visibility is computed from both
  // bars' current state.
  ToolBarOf(bar)->setVisible(visible);
  // The panel goes when it would hold only the logo.
  tool_panel_->setVisible(!main_bar_->isHidden() || !additional_bar_->isHidden());
}

bool MainWindow::LogosInUse() const {
  // True only while the logo is not hidden and a picture has been loaded.
  return !logo_hidden_ && !logo_->pixmap().isNull();
}

void MainWindow::SetToolButtonLook(bool flat, bool hints, int hint_delay_ms) {
  tool_hints_ = hints;
  // A negative delay is clamped to 0, which makes the hint show at the next timer run.
  hint_delay_ = std::max(hint_delay_ms, 0);
  if (hint_timer_ == nullptr) {
    hint_timer_ = new QTimer(this);
    hint_timer_->setSingleShot(true);
    // The timer fires once per start. The hint appears only if the mouse is still over the same
    // button, just below its lower edge.
    connect(hint_timer_, &QTimer::timeout, this, [this] {
      if (hint_button_ != nullptr && hint_button_->underMouse())
        QToolTip::showText(hint_button_->mapToGlobal(QPoint(0, hint_button_->height())),
                           hint_button_->toolTip(), hint_button_);
    });
  }
  for (QToolBar* bar : {main_bar_, additional_bar_})
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
      // Flat means auto-raise: the button is drawn raised only while the mouse is over it.
      button->setAutoRaise(flat);
      button->installEventFilter(this);  // the hints (see eventFilter)
    }
}

void MainWindow::ShowLogos(bool logo, bool alternative) {
  logo_->setVisible(logo);
  logo_->setEnabled(logo);
  // The alternative logo is rescaled only when it is wanted and a logo exists; otherwise it keeps
  // its earlier picture. Its height is the menu bar's height minus 4, but at least 12 px: a 26 px
  // bar gives 22 px, a 14 px bar gives 12 px.
  if (alternative && !logo_->pixmap().isNull())
    alt_logo_->setPixmap(logo_->pixmap().scaledToHeight(
        std::max(menuBar()->sizeHint().height() - 4, 12), Qt::SmoothTransformation));
  alt_logo_->setVisible(alternative);
  alt_logo_->setEnabled(alternative);
}

}  // namespace ks::ui
