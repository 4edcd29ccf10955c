#pragma once

#include <QFrame>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "shell/command_menu.hpp"
#include "shell/command_router.hpp"
#include "shell/menu_windows.hpp"
#include "shell/view.hpp"
#include "sim/panel_events.hpp"
#include "sim/sim_records.hpp"
#include "texts/text_service.hpp"

class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QTimer;
class QToolBar;
class QWidget;

namespace ks {
class MainController;
struct ToolButtonInfo;
}  // namespace ks

namespace ks::ui {

class HelpWindow;
class LogPane;
class RangeBar;
class LogicalPanel;
class ResetSpeedButton;
class SplashWindow;

// The program's main window ("frmMain"): menu bar, tool bar panel with the
// logo, the simulator panel area, the address and file information with the
// two range bars, the log pane and the status bar. It shows what the
// controller asks through View and passes its events to the controller.
class MainWindow : public QMainWindow, public View, public MenuWindows, private MenuListener {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // Also watches every window of the program for F1 (see eventFilter).
  void AttachController(MainController* controller);
  // Message boxes go here instead of to a modal QMessageBox (tests).
  void SetBoxRunner(BoxRunner* boxes) { boxes_ = boxes; }

  LogPane* LogPaneWidget() const { return log_; }
  QLabel* Label(const QString& name) const;
  RangeBar* Bar(const QString& name) const;
  const std::string& AppTitle() const { return app_title_; }
  // The tool bar's reset button: pressed while the active simulator's reset
  // is on; a click then sends Reset OFF, otherwise Reset ON.
  void SetResetButtonState(bool on);
  // The watch mode tool button, pressed while watching, and the watch text
  // kept at the right of the status bar (hidden when empty).
  void SetWatchState(bool on, std::string_view text);
  // The logical simulator panels: each configured simulator's record, the
  // active one marked, arranged in the panel area ("RefreshSimPanels").
  void ShowSimPanels(const SimulatorState& sims);
  void SetPanelEvents(SimPanelEvents* events) { panel_events_ = events; }
  LogicalPanel* SimPanel(int lsim) const { return sim_panels_[static_cast<std::size_t>(lsim - 1)]; }
  // Places the panels and sizes the log ("ArrangeSimPanels").
  void ArrangeSimPanels();
  // The least height of the log pane under the simulators.
  static constexpr int kLeastLogHeight = 140;
  // The menu item or tool button of a command id (the first one found).
  QAction* CommandAction(int id) const;
  // The menu item of a command id in the menu bar or the pop-up menus.
  QAction* MenuAction(int id) const;
  QAction* ToolButton(const QString& name) const;
  QToolBar* ToolBarOf(ToolBarKind bar) const;
  QMenu* RecentPopup() const { return recent_popup_; }
  QMenu* ToolbarPopup() const { return toolbar_popup_; }
  HelpWindow* Help() const { return help_; }

  // --- MenuWindows
  CommandMenu& Menus() override { return menus_; }
  void ShowHelpWindow(const std::string& file, const std::string& anchor, bool search) override;
  void ShowAbout(const AboutInfo& about) override;
  void ShowPinout(std::string_view title, int eprom_code) override;
  bool ToolbarVisible(ToolBarKind bar) const override;
  void SetToolbarVisible(ToolBarKind bar, bool visible) override;
  bool LogosInUse() const override;
  void ShowLogos(bool logo, bool alternative) override;
  void SetToolButtonLook(bool flat, bool hints, int hint_delay_ms) override;
  int HintDelay() const { return hint_delay_; }

 public slots:
  // The click handler of every menu item and button: dispatches the sender's
  // tag when the sender is a menu item, a pop-up menu or a speed button.
  void handleMenuItemClick();

  // --- View
  int MessageBox(BoxIcon icon, std::string_view caption, std::string_view text,
                 BoxButtons buttons) override;
  void SetLabel(std::string_view name, std::string_view text) override;
  void ShowControl(std::string_view name, bool visible) override;
  void EnableControl(std::string_view name, bool enabled) override;
  void SetBar(std::string_view name, const RangeBarValues& values) override;
  void SetCaption(std::string_view text) override;
  void SetApplicationTitle(std::string_view text) override;
  void SetGeometry(const WindowGeometry& geometry) override;
  WindowGeometry Geometry() const override;
  void SetSizeLimits(int min_width, int min_height, int max_width, int max_height) override;
  int HeightShowingPanels(int count) override;
  ScreenSize Screen() const override;
  int TextWidth(std::string_view text) const override;
  bool LoadIcon(const std::string& path) override;
  bool LoadLogo(const std::string& path) override;
  void ShowLogo(bool visible) override;
  bool LogoVisible() const override;
  void SetLogoLimits(int width, int height) override;
  bool ShowSplash(std::string_view title, const std::string& picture) override;
  void CloseSplash() override;
  void EnableWindow(bool enabled) override;
  void StartTimer(TimerId id, int interval_ms) override;
  void StopTimer(TimerId id) override;
  void SetStatusText(std::string_view text) override;
  void InstallApplicationHooks() override;
  void Refresh() override;
  void Minimise() override;
  void Close() override;
  void Terminate() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* BuildToolPanel(QWidget* parent);
  QFrame* BuildSimulatorsBox(QWidget* parent);
  QWidget* BuildLogBox(QWidget* parent);
  QWidget* BuildAddressPanel();
  // A fixed caption, shown in the current language and again after the
  // language's texts are applied.
  QLabel* Caption(const char* english, QWidget* parent);
  // The window's own captions, tool buttons and log pop-up in the program's
  // current language (the menus follow their tree).
  void ApplyTexts();
  void BuildToolBars(QWidget* panel);
  void Dispatch(int id);
  QWidget* Find(std::string_view name) const;
  // --- MenuListener: the drawn menus follow the tree.
  void MenuStructureChanged(const MenuItem& menu) override;
  void MenuItemChanged(const MenuItem& item) override;
  void RenderMenuBar();
  void RenderMenu(QMenu* menu, const MenuItem& source);
  QAction* RenderItem(QMenu* menu, const MenuItem& item);
  static void ApplyState(QAction* action, const MenuItem& item);
  CommandSender SenderKind(QObject* sender) const;
  void ShowRecentPopup();

  MainController* controller_ = nullptr;
  BoxRunner* boxes_ = nullptr;
  LogPane* log_ = nullptr;
  QLabel* logo_ = nullptr;
  QScrollArea* sim_area_ = nullptr;
  QTimer* main_timer_ = nullptr;
  QTimer* other_timer_ = nullptr;
  SplashWindow* splash_ = nullptr;
  bool logo_hidden_ = false;
  bool hooks_installed_ = false;
  bool parked_ = false;           // hidden while placed off screen
  bool show_after_park_ = false;  // ... and shown again when placed back
  std::string app_title_;
  std::map<QString, QLabel*> labels_;
  std::map<QString, RangeBar*> bars_;
  QAction* reset_button_ = nullptr;
  // The download button and whether Shift was held as it was clicked: that
  // click asks for a full download.
  QAction* download_button_ = nullptr;
  bool download_shift_ = false;
  TextService texts_ = TextService::Program();
  QAction* watch_button_ = nullptr;
  QLabel* watch_label_ = nullptr;
  CommandMenu menus_{texts_};
  std::vector<std::pair<QLabel*, const char*>> captions_;
  std::vector<std::pair<QAction*, const ToolButtonInfo*>> tool_actions_;
  ResetSpeedButton* reset_face_ = nullptr;
  std::map<const MenuItem*, QAction*> item_actions_;
  QToolBar* main_bar_ = nullptr;
  QToolBar* additional_bar_ = nullptr;
  // The tool buttons' hints: shown by hint_timer_ after hint_delay_ ms over
  // hint_button_, not at all while tool_hints_ is off.
  bool tool_hints_ = true;
  int hint_delay_ = 450;
  QTimer* hint_timer_ = nullptr;
  QWidget* hint_button_ = nullptr;
  QWidget* tool_panel_ = nullptr;
  QLabel* alt_logo_ = nullptr;
  QMenu* recent_popup_ = nullptr;
  QMenu* toolbar_popup_ = nullptr;
  HelpWindow* help_ = nullptr;
  QWidget* retired_menus_ = nullptr;
  int dispatching_ = 0;  // a command runs (its menu item may be the sender)
  SimPanelEvents* panel_events_ = nullptr;
  std::array<LogicalPanel*, 4> sim_panels_{};
  std::array<bool, 4> configured_{};
  QWidget* panels_box_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QWidget* upper_ = nullptr;
  // The upper part's height with the simulator area `sim_area_height` high.
  int UpperHeightFor(int sim_area_height) const;
  void RelayoutUpper();  // the splitter's upper part: simulators and addresses
};

}  // namespace ks::ui
