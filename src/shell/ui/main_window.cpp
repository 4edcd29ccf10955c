/*
 * Main window: builds the tool panel with the logo, four logical simulator panels, the address
 * panel and the log pane, and implements the view calls that MainController makes by control name.
 * Controls are found by objectName, or through the labels_ and bars_ maps filled while building.
 * Input goes back to the controller: command ids through Dispatch, panel signals through
 * panel_events_, timer ticks, status tips, F1 and logo clicks through an application-wide event
 * filter, and closing through FormCloseQuery and FormClose. Most handlers do nothing until
 * AttachController sets controller_. Captions made by Caption are recorded so ApplyTexts can
 * translate them again.
 */
#include "shell/ui/main_window.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "common/ui/help_context.hpp"
#include "common/ui/qt_text.hpp"
#include "common/ui/range_bar.hpp"
#include "common/ui/reset_speed_button.hpp"
#include "shell/address_info.hpp"
#include "shell/command_table.hpp"
#include "shell/main_controller.hpp"
#include "shell/ui/elided_label.hpp"
#include "shell/ui/log_pane.hpp"
#include "shell/ui/splash_window.hpp"
#include "sim/panel_layout.hpp"
#include "sim/ui/sim_panels.hpp"
#include "texts/text_service.hpp"
#include "texts/ui/language_charset.hpp"

namespace ks::ui {
namespace {

// Shown in every value label until the controller first sets it.
constexpr const char* kPlaceholder = "-----";

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmMain");

  // The menus come from the menu tree; the program rebuilds it in its
  // language when it starts.
  menus_.SetListener(this);
  // The listener is set before building, so the menu tree can call back into this window. The
  // device menu starts with no entries.
  menus_.BuildMainMenus();
  menus_.BuildDeviceMenu({});

  auto* central = new QWidget(this);
  auto* outer = new QVBoxLayout(central);
  outer->setContentsMargins(6, 2, 6, 2);
  outer->setSpacing(4);

  outer->addWidget(BuildToolPanel(central));

  // Simulators and address information side by side, the log below.
  auto* splitter = new QSplitter(Qt::Vertical, central);
  splitter_ = splitter;
  splitter->setObjectName("MainSplitter");
  auto* upper = new QWidget(splitter);
  upper_ = upper;
  // The simulators above the address information, each as wide as the
  // window: a logical simulator panel needs the whole width.
  auto* upper_row = new QVBoxLayout(upper);
  upper_row->setContentsMargins(0, 0, 0, 0);
  // The simulator box takes the height left over; the address panel keeps its fixed height.
  upper_row->addWidget(BuildSimulatorsBox(upper), 1);
  upper_row->addWidget(BuildAddressPanel(), 0);
  splitter->addWidget(upper);

  splitter->addWidget(BuildLogBox(splitter));
  // Space gained when the window grows goes to the log, not to the upper part.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  outer->addWidget(splitter, 1);
  setCentralWidget(central);
  statusBar()->setObjectName("StatusBar");

  main_timer_ = new QTimer(this);
  main_timer_->setObjectName("TimerFrmmain");
  // A tick is ignored while no controller is attached.
  connect(main_timer_, &QTimer::timeout, this, [this] {
    if (controller_ != nullptr) controller_->HandleTimer();
  });
  other_timer_ = new QTimer(this);
  other_timer_->setObjectName("TCheckOtherApp");
  connect(other_timer_, &QTimer::timeout, this, [this] {
    if (controller_ != nullptr) controller_->CheckOtherAppTimer();
  });
}

// The tool bar panel with the logo at its right end.
QWidget* MainWindow::BuildToolPanel(QWidget* parent) {
  auto* tool_panel = new QWidget(parent);
  tool_panel->setObjectName("ToolBarPanel");
  tool_panel_ = tool_panel;
  auto* tool_row = new QHBoxLayout(tool_panel);
  tool_row->setContentsMargins(0, 0, 5, 0);
  // BuildToolBars must create main_bar_ and additional_bar_, since they are added to the row right
  // after it.
  BuildToolBars(tool_panel);
  tool_row->addWidget(main_bar_);
  tool_row->addWidget(additional_bar_);
  // The stretch pushes the logo to the right end of the row.
  tool_row->addStretch(1);
  logo_ = new QLabel(tool_panel);
  logo_->setObjectName("Obrazok");
  logo_->setScaledContents(false);
  logo_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  logo_->setCursor(Qt::PointingHandCursor);
  // Lets eventFilter see clicks on the logo and pass them to ObrazokClick.
  logo_->installEventFilter(this);
  tool_row->addWidget(logo_);
  return tool_panel;
}

// The logical simulator panels under their caption, in a scroll area.
QFrame* MainWindow::BuildSimulatorsBox(QWidget* parent) {
  auto* sim_box = new QFrame(parent);
  sim_box->setObjectName("SimulatorsPanel");
  sim_box->setFrameShape(QFrame::StyledPanel);
  auto* sim_col = new QVBoxLayout(sim_box);
  // Caption records the label, so its text follows language changes.
  auto* sim_caption = Caption("Logical simulators", sim_box);
  sim_caption->setObjectName("SimCaption");
  QFont bold = sim_caption->font();
  bold.setBold(true);
  sim_caption->setFont(bold);
  sim_col->addWidget(sim_caption);
  sim_area_ = new QScrollArea(sim_box);
  sim_area_->setObjectName("ScrollBox");
  sim_area_->setWidgetResizable(true);
  auto* panels = new QWidget(sim_area_);
  panels->setObjectName("SimPanels");
  panels_box_ = panels;
  // One panel per logical simulator, shown while it is configured.
  for (int n = 1; n <= 4; ++n) {
    auto* panel = new LogicalPanel(n, PanelMode::OnlyShow, 155, 70, panels);
    panel->SetTextHook(
        [texts = texts_](std::string_view english) { return texts.Translate(english); });
    panel->hide();
    connect(panel, &LogicalPanel::DoubleClicked, this, [this](int lsim) {
      if (panel_events_ != nullptr) panel_events_->ActivateLogicalClicked(lsim);
    });
    connect(panel, &LogicalPanel::SelectEpromClicked, this, [this](int lsim) {
      if (panel_events_ != nullptr) panel_events_->SelectEpromClicked(lsim);
    });
    connect(panel, &LogicalPanel::AdvancedClicked, this, [this](int lsim) {
      if (panel_events_ != nullptr) panel_events_->AdvancedOptionsClicked(lsim);
    });
    sim_panels_[static_cast<std::size_t>(n - 1)] = panel;
  }
  sim_area_->setWidget(panels);
  sim_col->addWidget(sim_area_, 1);
  return sim_box;
}

// The log window under its caption.
QWidget* MainWindow::BuildLogBox(QWidget* parent) {
  auto* log_box = new QWidget(parent);
  auto* log_col = new QVBoxLayout(log_box);
  log_col->setContentsMargins(0, 0, 0, 0);
  log_col->setSpacing(1);
  auto* log_caption = Caption("Log window", log_box);
  log_caption->setObjectName("LogCaption");
  QFont bold = log_caption->font();
  bold.setBold(true);
  log_caption->setFont(bold);
  log_caption->setFrameShape(QFrame::Panel);
  log_caption->setFrameShadow(QFrame::Raised);
  log_col->addWidget(log_caption);
  // Creating log_ also marks the window as built, which ApplyTexts checks before touching any
  // control.
  log_ = new LogPane(log_box);
  log_col->addWidget(log_, 1);
  return log_box;
}

MainWindow::~MainWindow() = default;

// Keeps the label with its English key so ApplyTexts can translate it again.
QLabel* MainWindow::Caption(const char* english, QWidget* parent) {
  auto* label = new QLabel(FromCore(texts_.Translate(english)), parent);
  captions_.emplace_back(label, english);
  return label;
}

void MainWindow::ApplyTexts() {
  // The menus are first built before the rest of the window exists.
  if (log_ == nullptr) return;
  ApplyLanguageCharset(this, texts_.Language());
  for (const auto& [label, english] : captions_)
    label->setText(FromCore(texts_.Translate(english)));
  main_bar_->setWindowTitle(FromCore(texts_.Translate("Main toolbar")));
  additional_bar_->setWindowTitle(FromCore(texts_.Translate("Additional toolbar")));
  // Each tool action's caption is translated again, and its hint is rebuilt through ToolButtonHint
  // for both the tooltip and the status tip.
  for (const auto& [action, button] : tool_actions_) {
    action->setText(FromCore(texts_.Translate(button->caption)));
    const QString hint = FromCore(ToolButtonHint(*button, texts_));
    action->setToolTip(hint);
    action->setStatusTip(hint);
  }
  // Either reset control may be absent, so each is checked before it is updated.
  if (reset_button_ != nullptr) reset_button_->setText(FromCore(texts_.Translate("Reset")));
  if (reset_face_ != nullptr) reset_face_->SetResetText(FromCore(texts_.Translate("Reset")));
  log_->ApplyTexts();
}

QWidget* MainWindow::BuildAddressPanel() {
  auto* box = new QFrame(this);
  box->setObjectName("FileInfoPanel");
  box->setFrameShape(QFrame::StyledPanel);
  // As high as its lines: the room left over goes to the simulators.
  box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* grid = new QGridLayout(box);
  grid->setHorizontalSpacing(10);
  const char* heads[] = {"Size", "Org.", "Start", "End"};
  for (int c = 0; c < 4; ++c) {
    auto* h = Caption(heads[c], box);
    QFont f = h->font();
    f.setBold(true);
    h->setFont(f);
    grid->addWidget(h, 0, c + 1);
  }
  const char* rows[] = {"Simulator:", "Buffer:", "File:"};
  using namespace address_control;
  // A null name leaves that cell empty, as for the file's Org. column. Every other name becomes
  // the label's objectName and its key in labels_ for SetLabel.
  const char* names[3][4] = {{kSimSize, kSimOrg, kSimStart, kSimEnd},
                             {kBuffSize, kBuffOrg, kBuffStart, kBuffEnd},
                             {kFileSize, nullptr, kFileStart, kFileEnd}};
  // The TypeWriter hint lets Qt pick another monospaced font when Courier New is missing, so the
  // digits in the value columns line up.
  QFont mono("Courier New");
  mono.setStyleHint(QFont::TypeWriter);
  for (int r = 0; r < 3; ++r) {
    grid->addWidget(Caption(rows[r], box), r + 1, 0);
    for (int c = 0; c < 4; ++c) {
      if (names[r][c] == nullptr) continue;
      auto* l = new QLabel(kPlaceholder, box);
      l->setObjectName(names[r][c]);
      l->setFont(mono);
      labels_[names[r][c]] = l;
      grid->addWidget(l, r + 1, c + 1);
    }
  }
  auto* file_caption = Caption("File name:", box);
  grid->addWidget(file_caption, 4, 0);
  // A long path is shortened in the middle rather than widening the column.
  auto* file_name = new ElidedLabel(box);
  file_name->setObjectName(kFileName);
  file_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
  labels_[kFileName] = file_name;
  // The file name spans columns 1 to 4, the width of all four value columns.
  grid->addWidget(file_name, 4, 1, 1, 4);
  const char* bar_names[] = {kBuffBar, kDevBar};
  const char* bar_captions[] = {"Buffer:", "Device:"};
  for (int i = 0; i < 2; ++i) {
    grid->addWidget(Caption(bar_captions[i], box), 5 + i, 0);
    auto* bar = new RangeBar(box);
    bar->setObjectName(bar_names[i]);
    bars_[bar_names[i]] = bar;
    grid->addWidget(bar, 5 + i, 1, 1, 4);
  }
  grid->setRowStretch(7, 1);
  return box;
}

// Returns null for an unknown name; SetLabel then changes nothing.
QLabel* MainWindow::Label(const QString& name) const {
  auto it = labels_.find(name);
  return it == labels_.end() ? nullptr : it->second;
}

RangeBar* MainWindow::Bar(const QString& name) const {
  auto it = bars_.find(name);
  return it == bars_.end() ? nullptr : it->second;
}

// findChild searches all descendants by objectName and returns the first match, or null, in which
// case ShowControl and EnableControl do nothing.
QWidget* MainWindow::Find(std::string_view name) const {
  return findChild<QWidget*>(FromCore(name));
}

// --- View ----------------------------------------------------------------------

int MainWindow::MessageBox(BoxIcon icon, std::string_view caption, std::string_view text,
                           BoxButtons buttons) {
  // When a box handler is set, the whole call goes to it and its result is returned unchanged.
  if (boxes_ != nullptr) return boxes_->MessageBox(icon, caption, text, buttons);
  // Over the window when it is shown; otherwise (while starting, parked)
  // centred on the screen.
  QMessageBox box(isVisible() ? this : nullptr);
  box.setWindowTitle(BoxTitle(FromCore(caption)));
  QString body = FromCore(text);
  // The text may use CR LF line ends; they are reduced to LF for the box.
  body.replace("\r\n", "\n");
  box.setText(body);
  switch (icon) {
    case BoxIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case BoxIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case BoxIcon::Information: box.setIcon(QMessageBox::Information); break;
    case BoxIcon::Question: box.setIcon(QMessageBox::Question); break;
  }
  switch (buttons) {
    case BoxButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case BoxButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case BoxButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  // Yes, No and OK map to the program's ids; any other result, including Cancel, becomes
  // kIdCancel.
  switch (box.exec()) {
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    case QMessageBox::Ok: return kIdOk;
    default: return kIdCancel;
  }
}

void MainWindow::SetLabel(std::string_view name, std::string_view text) {
  QLabel* l = Label(FromCore(name));
  // An ElidedLabel takes the full text, so its tooltip and shortened display stay in step. A
  // dynamic_cast of null gives null, so a missing label falls through to the null check.
  if (auto* elided = dynamic_cast<ElidedLabel*>(l))
    elided->SetFullText(FromCore(text));
  else if (l != nullptr)
    l->setText(FromCore(text));
}

void MainWindow::ShowControl(std::string_view name, bool visible) {
  if (QWidget* w = Find(name)) w->setVisible(visible);
}

void MainWindow::EnableControl(std::string_view name, bool enabled) {
  if (QWidget* w = Find(name)) w->setEnabled(enabled);
}

void MainWindow::SetBar(std::string_view name, const RangeBarValues& values) {
  if (RangeBar* b = Bar(FromCore(name))) b->SetValues(values);
}

void MainWindow::SetCaption(std::string_view text) {
  setWindowTitle(FromCore(text));
}

void MainWindow::SetApplicationTitle(std::string_view text) {
  // The title is also kept in app_title_ and used as the window's icon text.
  app_title_ = text;
  setWindowIconText(FromCore(text));
}

void MainWindow::Dispatch(int id) {
  if (controller_ == nullptr) return;
  // A counter rather than a flag, so it stays correct when a handler starts a modal loop during
  // which another command is dispatched.
  ++dispatching_;
  controller_->HandleMenuItemClick(id);
  --dispatching_;
}

void MainWindow::SetGeometry(const WindowGeometry& g) {
  // A place off every screen parks the window (while the program starts):
  // it is hidden rather than moved there, as window managers pull such
  // windows back into a corner of the screen. The next place on a screen
  // brings it back.
  const QRect place(g.Left, g.Top, std::max(g.Width, 1), std::max(g.Height, 1));
  bool on_screen = false;
  for (const QScreen* s : QGuiApplication::screens())
    on_screen = on_screen || s->geometry().intersects(place);
  // With no screens at all, every place counts as on screen and the window is moved there.
  if (!on_screen && !QGuiApplication::screens().isEmpty()) {
    // Visibility is remembered only when parking starts, so a second park while already hidden
    // does not overwrite it with false.
    if (!parked_) show_after_park_ = isVisible();
    parked_ = true;
    hide();
    // The size is still applied while parked, so the window comes back at the requested size.
    resize(g.Width, g.Height);
    return;
  }
  move(g.Left, g.Top);
  resize(g.Width, g.Height);
  if (parked_) {
    parked_ = false;
    if (show_after_park_) show();
    show_after_park_ = false;
  }
}

WindowGeometry MainWindow::Geometry() const {
  return {x(), y(), width(), height()};
}

void MainWindow::SetSizeLimits(int min_width, int min_height, int max_width, int max_height) {
  setMinimumSize(min_width, min_height);
  // The maximum is never below the minimum. For example, min 600 with max 0 gives max 600, which
  // fixes the width at 600.
  setMaximumSize(std::max(max_width, min_width), std::max(max_height, min_height));
  // A window smaller than the new minimum is enlarged at once.
  if (width() < min_width || height() < min_height)
    resize(std::max(width(), min_width), std::max(height(), min_height));
}

ScreenSize MainWindow::Screen() const {
  // screen() can be null before the window is first shown, so the primary screen is used; with no
  // screen at all the size is the default ScreenSize.
  const QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  if (s == nullptr) return {};
  return {s->geometry().width(), s->geometry().height()};
}

int MainWindow::TextWidth(std::string_view text) const {
  // The pixel width of the text in the window's own font.
  return QFontMetrics(font()).horizontalAdvance(FromCore(text));
}

bool MainWindow::LoadIcon(const std::string& path) {
  QPixmap pixmap;
  if (!pixmap.load(FromCore(path))) return false;
  const QIcon icon(pixmap);
  // Also set as the application icon, so other windows without their own icon show it too.
  QApplication::setWindowIcon(icon);
  setWindowIcon(icon);
  return true;
}

bool MainWindow::LoadLogo(const std::string& path) {
  QPixmap pixmap;
  if (!pixmap.load(FromCore(path))) return false;
  logo_->setPixmap(pixmap);
  return true;
}

void MainWindow::ShowLogo(bool visible) {
  // Kept apart from isVisible(), which is also false while the whole window is hidden or parked.
  logo_hidden_ = !visible;
  logo_->setVisible(visible);
}

bool MainWindow::LogoVisible() const {
  return !logo_hidden_;
}

void MainWindow::SetLogoLimits(int width, int height) {
  logo_->setMaximumSize(width, height);
  // Only shrinks an oversized picture, keeping its aspect ratio; a smaller picture is left as it
  // is.
  if (!logo_->pixmap().isNull() &&
      (logo_->pixmap().width() > width || logo_->pixmap().height() > height))
    logo_->setPixmap(
        logo_->pixmap().scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool MainWindow::ShowSplash(std::string_view title, const std::string& picture) {
  // Created on first use as a separate top-level window. When SetPicture fails, false is returned
  // and the splash is not shown.
  if (splash_ == nullptr) splash_ = new SplashWindow(nullptr);
  splash_->setWindowTitle(FromCore(title));
  if (!splash_->SetPicture(FromCore(picture))) return false;
  splash_->show();
  splash_->raise();
  // Lets the splash paint before start-up work keeps the event loop busy.
  QCoreApplication::processEvents();
  return true;
}

void MainWindow::CloseSplash() {
  if (splash_ == nullptr) return;
  splash_->close();
  // deleteLater defers the deletion to the event loop. The pointer is cleared, so the next
  // ShowSplash creates a new splash.
  splash_->deleteLater();
  splash_ = nullptr;
}

void MainWindow::EnableWindow(bool enabled) {
  // Only the contents and the menu bar are disabled; the window frame still moves and can be
  // closed.
  centralWidget()->setEnabled(enabled);
  menuBar()->setEnabled(enabled);
}

void MainWindow::StartTimer(TimerId id, int interval_ms) {
  // Any id other than Main selects the other-app timer.
  QTimer* t = id == TimerId::Main ? main_timer_ : other_timer_;
  t->start(interval_ms);
}

void MainWindow::StopTimer(TimerId id) {
  (id == TimerId::Main ? main_timer_ : other_timer_)->stop();
}

void MainWindow::SetStatusText(std::string_view text) {
  statusBar()->showMessage(FromCore(text));
}

void MainWindow::InstallApplicationHooks() {
  // Connects once, however often it is called.
  if (hooks_installed_) return;
  hooks_installed_ = true;
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
    // Runs on every activation of the application.
    if (s == Qt::ApplicationActive && controller_ != nullptr) controller_->HandleAppActivate();
  });
}

void MainWindow::Refresh() {
  update();
}

void MainWindow::Minimise() {
  showMinimized();
}

void MainWindow::Close() {
  close();
}

void MainWindow::Terminate() {
  QCoreApplication::quit();
}

bool MainWindow::event(QEvent* e) {
  // Status tips from actions and widgets go to the controller's ShowHint and are consumed, so the
  // status bar does not show them by itself.
  if (e->type() == QEvent::StatusTip && controller_ != nullptr) {
    const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
    // An empty tip (the pointer left an item) clears the previous hint.
    controller_->ShowHint(ToCore(tip));
    return true;
  }
  return QMainWindow::event(e);
}

void MainWindow::AttachController(MainController* controller) {
  controller_ = controller;
  // Installed on the application, so the filter sees events for every object, including dialogs
  // and menus, for F1 and the tool hints.
  qApp->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
  // F1 in a window that carries a help context (a dialog): the help there.
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1 &&
      controller_ != nullptr && watched->isWidgetType()) {
    // A context of 0 means the widget has none, and the key goes on as usual.
    if (const int context = HelpContextOf(static_cast<QWidget*>(watched)); context != 0) {
      controller_->HelpRequest(context);
      return true;
    }
  }
  // A tool button's hint: after the configured delay, or never.
  if (auto* button = qobject_cast<QToolButton*>(watched);
      button != nullptr && hint_timer_ != nullptr) {
    switch (e->type()) {
      case QEvent::ToolTip: return true;  // the style's own delay is not ours
      case QEvent::Enter:
        if (tool_hints_ && !button->toolTip().isEmpty()) {
          hint_button_ = button;
          // With tool hints off, or a button without a tooltip, no hint is shown at all.
          hint_timer_->start(hint_delay_);
        }
        break;
      case QEvent::Leave:
      case QEvent::MouseButtonPress:
        hint_timer_->stop();
        hint_button_ = nullptr;
        QToolTip::hideText();
        break;
      default: break;
    }
  }
  // F1 in an open menu: the help of the highlighted item.
  if (auto* menu = qobject_cast<QMenu*>(watched);
      menu != nullptr && e->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1 && controller_ != nullptr) {
    const QAction* item = menu->activeAction();
    // An item's data holds its help context; with no item highlighted, the menu's own action is
    // used. The menu closes before the help opens.
    const int context = item != nullptr ? item->data().toInt() : menu->menuAction()->data().toInt();
    menu->close();
    if (context != 0) controller_->HelpRequest(context);
    // F1 is consumed even when no help context was found.
    return true;
  }
  // Shift with a click on the download button.
  if (download_button_ != nullptr && watched == main_bar_->widgetForAction(download_button_) &&
      (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease))
    download_shift_ = (static_cast<QMouseEvent*>(e)->modifiers() & Qt::ShiftModifier) != 0;
  // Either logo passes a mouse release to ObrazokClick, and the event is consumed.
  if ((watched == logo_ || watched == alt_logo_) && e->type() == QEvent::MouseButtonRelease &&
      controller_ != nullptr) {
    controller_->ObrazokClick();
    return true;
  }
  return QMainWindow::eventFilter(watched, e);
}

void MainWindow::closeEvent(QCloseEvent* e) {
  // Without a controller, nothing prevents the close.
  if (controller_ == nullptr) {
    e->accept();
    return;
  }
  // A stopped controller closes without being asked.
  if (controller_->Stopped()) {
    e->accept();
    return;
  }
  // A refused close keeps the window open.
  if (!controller_->FormCloseQuery()) {
    e->ignore();
    return;
  }
  // FormClose runs before the close is accepted.
  controller_->FormClose();
  e->accept();
}

}  // namespace ks::ui
