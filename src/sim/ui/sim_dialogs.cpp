/*
 * Builds two modal set-up dialogs that act on models the caller passes in. LogicalSetupDialog lays
 * out the unassigned physical units, the configuration list with its tool buttons, and four
 * LogicalPanel widgets. Each drag, toggle, list choice or tool button goes to LogicalSetupModel,
 * and Reload then repaints every widget from the model, so the model holds the state and the
 * widgets only show it. Load or Run must come first, and several handlers return early while
 * model_ is null. PhysicalSetupDialog shows the four units, rescans through a function the caller
 * supplies, and edits the present flags in a nested dialog on a copy.
 */
#include "sim/ui/sim_dialogs.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/help_contexts.hpp"
#include "common/ui/help_context.hpp"
#include "common/ui/hex_edit.hpp"
#include "common/ui/qt_text.hpp"
#include "sim/eprom_catalogue.hpp"
#include "sim/ui/sim_dialog_helpers.hpp"
#include "texts/text_service.hpp"

namespace ks::ui {

using sim_dialogs::DefaultInform;
using sim_dialogs::Tr;

// --- logical configuration --------------------------------------------------------

LogicalSetupDialog::LogicalSetupDialog(const TextService& texts, QWidget* parent)
    : QDialog(parent), texts_(texts) {
  setObjectName("DLGLPresent");
  SetHelpContext(this, kHelpOnLastCommand);
  setWindowTitle(Tr(texts, "Configuration of logical simulators"));
  // By default checks show a real message box; SetInform swaps this out so a check can be seen
  // without a modal box.
  inform_ = [this](const QString& text) { DefaultInform(this, text); };
  // The hook refers to the same TextService as texts_, so that service must outlive the dialog and
  // every panel that keeps the hook.
  TextHook hook = [&texts](std::string_view english) { return texts.Translate(english); };

  auto* row = new QHBoxLayout(this);
  // Unassigned units.
  auto* left = new QGroupBox(Tr(texts, "Unassigned simulators"), this);
  // This marks the group box so that UnitPanel::PlaceAt treats a drop anywhere inside it as a
  // release to the unassigned place {0, 0}.
  left->setProperty(kReleasesUnits, true);
  auto* left_col = new QVBoxLayout(left);
  // Logical simulator 0 with FyzPanel panels gives the list of physical units. Each panel is 155
  // by 72, the same size as the slots of the logical panels built later.
  unassigned_ = new SlotListWidget(UnitPanelType::FyzPanel, 0, 155, 72, left);
  unassigned_->SetMode(PanelMode::EnableSetings);
  unassigned_->SetTextHook(hook);
  // Leaves room for all four units stacked.
  unassigned_->setMinimumHeight(4 * 72);
  // The list fills its box: a unit dropped anywhere in it is released.
  left_col->addWidget(unassigned_, 1);
  row->addWidget(left);

  row->addLayout(BuildMiddle());

  row->addWidget(BuildLogicalPanels(hook), 1);

  ConnectControls();

  // Chains the middle column top to bottom, from the configuration list to "Ignore changes".
  setTabOrder(config_list_, scan_);
  setTabOrder(scan_, demo_);
  setTabOrder(demo_, unassign_);
  setTabOrder(unassign_, erase_);
  setTabOrder(erase_, save_);
  setTabOrder(save_, cancel_);
}

// The configuration list, the tool buttons, and the save and cancel buttons.
QVBoxLayout* LogicalSetupDialog::BuildMiddle() {
  const TextService& texts = texts_;
  // Configuration list and tool buttons.
  auto* middle = new QVBoxLayout;
  auto* config_box = new QGroupBox(Tr(texts, "Configuration"), this);
  auto* config_col = new QVBoxLayout(config_box);
  config_list_ = new QListWidget(config_box);
  config_list_->setObjectName("ConfigList");
  config_list_->setMinimumWidth(130);
  config_list_->setMaximumHeight(90);
  config_col->addWidget(config_list_);
  middle->addWidget(config_box);
  // Each button stretches to the column width and is appended to middle in call order, so the
  // order of the calls below sets the order of the buttons.
  auto tool = [&](const char* english, const char* name) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(Tr(texts, english));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setFocusPolicy(Qt::StrongFocus);
    middle->addWidget(b);
    return b;
  };
  scan_ = tool("Scan HW", "ScanHW");
  demo_ = tool("Demo", "Demo");
  // Reload sets the checked state of Demo and Erase from the model, so after a click each button
  // shows what the model accepted.
  demo_->setCheckable(true);
  unassign_ = tool("Unassign", "Unassign");
  erase_ = tool("Erase buffers", "EraseBuffers");
  erase_->setCheckable(true);
  demo_label_ = new QLabel(Tr(texts, "Demo mode"), this);
  demo_label_->setObjectName("DemoIndicator");
  QFont bold = demo_label_->font();
  bold.setBold(true);
  demo_label_->setFont(bold);
  demo_label_->setStyleSheet("color: red");
  middle->addWidget(demo_label_);
  middle->addStretch(1);
  // Tr strips the carriage-return marks from this multi-line caption. The minimum height of 56
  // leaves room for its lines.
  save_ = new QPushButton(Tr(texts, "Save configuration\\n\\rand \\n\\rreset simulators"), this);
  save_->setObjectName("SaveButton");
  save_->setMinimumHeight(56);
  // As the default button, Enter presses save, which still goes through the check in TryClose.
  save_->setDefault(true);
  cancel_ = new QPushButton(Tr(texts, "Ignore changes"), this);
  cancel_->setObjectName("CancelButton");
  middle->addWidget(save_);
  middle->addWidget(cancel_);
  return middle;
}

// The panels of the four logical simulators.
QGroupBox* LogicalSetupDialog::BuildLogicalPanels(const TextHook& hook) {
  const TextService& texts = texts_;
  // The logical simulators.
  auto* right = new QGroupBox(Tr(texts, "Logical simulators"), this);
  auto* right_col = new QVBoxLayout(right);
  right_col->setSpacing(2);
  // Panel n is stored at index n - 1, which is the index Panel(n) reads back.
  for (int n = 1; n <= 4; ++n) {
    auto* panel = new LogicalPanel(n, PanelMode::EnableSetings, 155, 60, right);
    panel->SetTextHook(hook);
    right_col->addWidget(panel);
    // The model decides whether the drop is valid. Only an accepted drop refreshes the widgets; a
    // refused one leaves them as they were.
    connect(panel, &LogicalPanel::Dragged, this, [this](SlotPlace from, SlotPlace to) {
      if (model_ != nullptr && model_->Drop(from, to)) Reload();
    });
    panels_[static_cast<std::size_t>(n - 1)] = panel;
  }
  right_col->addStretch(1);
  // Matches the four-unit minimum height of the unassigned list.
  right->setMinimumHeight(4 * 72 + 40);
  return right;
}

void LogicalSetupDialog::ConnectControls() {
  // A drag that starts in the unassigned list ends here and goes through the same Drop as a drag
  // from the logical panels.
  connect(unassigned_, &SlotListWidget::Dragged, this, [this](SlotPlace from, SlotPlace to) {
    if (model_ != nullptr && model_->Drop(from, to)) Reload();
  });
  connect(unassigned_, &SlotListWidget::PresentToggled, this, [this](int unit, bool present) {
    if (model_ == nullptr) return;
    model_->SetPresent(unit, present);
    Reload();
  });
  // Reload calls setCurrentRow, which emits this signal. Without the loading_ guard, the model
  // would be told to select the configuration it just reported. clear() emits row -1, which the
  // row_index < 0 test drops.
  connect(config_list_, &QListWidget::currentRowChanged, this, [this](int row_index) {
    if (model_ == nullptr || loading_ || row_index < 0) return;
    model_->SelectConfig(row_index);
    Reload();
  });
  // These four handlers use model_, sims_ and host_ without a check, so they rely on Load having
  // run.
  connect(scan_, &QToolButton::clicked, this, [this] {
    model_->ScanHardware(*sims_, *host_);
    Reload();
  });
  connect(demo_, &QToolButton::clicked, this, [this] {
    model_->Demo(*sims_, *host_);
    Reload();
  });
  connect(unassign_, &QToolButton::clicked, this, [this] {
    model_->Unassign();
    Reload();
  });
  // clicked carries the new checked state of the checkable button.
  connect(erase_, &QToolButton::clicked, this, [this](bool on) {
    model_->SetEraseMark(on);
    Reload();
  });
  // Both buttons go through TryClose. Cancel closes without the completeness check that reject
  // applies to Escape.
  connect(save_, &QPushButton::clicked, this, [this] { TryClose(false); });
  connect(cancel_, &QPushButton::clicked, this, [this] { TryClose(true); });
}

LogicalSetupDialog::~LogicalSetupDialog() {
  // Children losing the focus or their items while the dialog is taken down
  // must not reach it any more.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

// The pointers are not owned; the caller keeps them alive while the dialog runs. saved_ is reset
// so that a second Run does not report an earlier save.
void LogicalSetupDialog::Load(LogicalSetupModel& model, SimulatorState& sims,
                              LogicalSetupHost& host) {
  model_ = &model;
  sims_ = &sims;
  host_ = &host;
  saved_ = false;
  Reload();
  config_list_->setFocus();
}

bool LogicalSetupDialog::Run(LogicalSetupModel& model, SimulatorState& sims,
                             LogicalSetupHost& host) {
  Load(model, sims, host);
  exec();
  // Once model_ is cleared, later signals reach only guarded handlers and Reload, which then do
  // nothing.
  model_ = nullptr;
  return saved_;
}

void LogicalSetupDialog::Reload() {
  if (model_ == nullptr) return;
  loading_ = true;
  const SlotBoard& b = model_->Board();
  const auto configs = model_->Configurations();
  // The list is rebuilt only when the count changes or the last name differs. Otherwise the items
  // are kept, so the current row survives. Example: the same three configurations twice means only
  // setCurrentRow runs.
  if (config_list_->count() != static_cast<int>(configs.size()) ||
      (config_list_->count() > 0 &&
       config_list_->item(config_list_->count() - 1)->text() != Tr(texts_, configs.back().Name))) {
    config_list_->clear();
    for (const AllowedConfig& c : configs) config_list_->addItem(Tr(texts_, c.Name));
  }
  // loading_ is still true here, so the currentRowChanged that follows is not sent back to the
  // model.
  config_list_->setCurrentRow(model_->ConfigItem());
  unassigned_->ShowUnits(b.units, model_->DemoMode());
  for (int n = 1; n <= 4; ++n) {
    LogicalPanel* panel = Panel(n);
    panel->SetRecord(b.lsims[n], b.units);
    panel->setVisible(model_->PanelShown(n));
  }
  demo_->setChecked(model_->DemoMode());
  demo_label_->setVisible(model_->DemoMode());
  erase_->setChecked(model_->EraseMark());
  // CanSave is checked again in TryClose, because accept() can be called without the button.
  save_->setEnabled(model_->CanSave());
  cancel_->setEnabled(model_->CancelEnabled());
  loading_ = false;
}

void LogicalSetupDialog::TryClose(bool by_cancel_button) {
  if (model_ == nullptr) {
    QDialog::reject();
    return;
  }
  // Cancel closes even while CanSave is false, unlike reject below.
  if (by_cancel_button) {
    QDialog::reject();
    return;
  }
  if (!model_->CanSave()) {
    inform_(Tr(texts_, "Unassigned logic simulator."));
    return;
  }
  // saved_ holds Save's result. The dialog closes as accepted either way, so Run can return false
  // after a save attempt.
  saved_ = model_->Save(*sims_, *host_);
  QDialog::accept();
}

// Sends Enter and direct accept() calls through the same checked save path.
void LogicalSetupDialog::accept() {
  TryClose(false);
}

void LogicalSetupDialog::reject() {
  // Escape and the window's close button: no save, but refused while no
  // logical simulator is complete.
  if (model_ != nullptr && !model_->CanSave()) {
    inform_(Tr(texts_, "Unassigned logic simulator."));
    return;
  }
  QDialog::reject();
}

// --- physical simulators ------------------------------------------------------------

PhysicalSetupDialog::PhysicalSetupDialog(const TextService& texts, QWidget* parent)
    : QDialog(parent), texts_(texts) {
  setObjectName("DLGFPresent");
  setWindowTitle(Tr(texts, "Physical simulators"));
  auto* col = new QVBoxLayout(this);
  // With SetPanel panels, ShowUnits shows all four units whatever their assignment, and PlaceAt
  // refuses drops on them.
  units_ = new SlotListWidget(UnitPanelType::SetPanel, 0, 155, 72, this);
  units_->setMinimumHeight(4 * 72);
  // Set-up panels: no reset lamp, nothing to drag.
  units_->SetMode(PanelMode::EnableSetings);
  for (int k = 1; k <= 4; ++k) {
    // Their check boxes carry no text here; the unit labels read "SIM n".
    units_->Unit(k)->SetDemoMode(true);
    // The dialog watches every unit panel; eventFilter below turns a mouse release on one into the
    // slot dialog.
    units_->Unit(k)->installEventFilter(this);
  }
  col->addWidget(units_);
  auto* buttons = new QHBoxLayout;
  rescan_button_ = new QPushButton(Tr(texts, "&Rescan hardware"), this);
  change_ = new QPushButton(Tr(texts, "&Change"), this);
  buttons->addWidget(rescan_button_);
  buttons->addWidget(change_);
  col->addLayout(buttons);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  col->addWidget(box);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The table is replaced as soon as the scan returns, so Cancel does not undo a rescan.
  connect(rescan_button_, &QPushButton::clicked, this, [this] {
    if (model_ == nullptr || !rescan_) return;
    model_->units = rescan_();
    Show();
  });
  // "Change" always opens the slot dialog at unit 1.
  connect(change_, &QPushButton::clicked, this, [this] { EditSlots(1); });
}

bool PhysicalSetupDialog::eventFilter(QObject* watched, QEvent* event) {
  // A click on a panel opens the slot dialog at its unit.
  if (event->type() == QEvent::MouseButtonRelease)
    for (int k = 1; k <= 4; ++k)
      if (watched == units_->Unit(k)) {
        EditSlots(k);
        // Returning true consumes the release, so the panel never handles it.
        return true;
      }
  return QDialog::eventFilter(watched, event);
}

void PhysicalSetupDialog::Load(PhysicalSetupModel& model, std::function<fsimtype()> rescan) {
  model_ = &model;
  rescan_ = std::move(rescan);
  Show();
  rescan_button_->setFocus();
}

bool PhysicalSetupDialog::Run(PhysicalSetupModel& model, std::function<fsimtype()> rescan) {
  Load(model, std::move(rescan));
  const bool ok = exec() == QDialog::Accepted;
  model_ = nullptr;
  return ok;
}

void PhysicalSetupDialog::Show() {
  if (model_ == nullptr) return;
  units_->ShowUnits(model_->units, true);
  // ShowUnits leads to Refresh, which sets the "Present" text, so the box captions are blanked
  // after each ShowUnits.
  for (int k = 1; k <= 4; ++k) units_->Unit(k)->PresentBox()->setText(QString());
}

bool PhysicalSetupDialog::EditSlots(int unit) {
  if (model_ == nullptr) return false;
  // All edits go to this copy; the model changes only on OK.
  fsimtype copy = model_->units;
  QDialog dialog(this);
  slot_dialog_ = &dialog;
  dialog.setObjectName("FSimSet");
  dialog.setWindowTitle(Tr(texts_, "Physical simulator"));
  auto* col = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  list->setObjectName("SlotList");
  // Row r stands for unit r + 1, because the records are indexed 1 to 4.
  for (int k = 1; k <= 4; ++k) list->addItem(Tr(texts_, "Phys. Sim. No.") + QString::number(k));
  list->setMaximumHeight(90);
  auto* present = new QCheckBox(Tr(texts_, "&Present"), &dialog);
  present->setObjectName("PresentBox");
  col->addWidget(list);
  col->addWidget(present);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  col->addWidget(box);
  connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // The lambdas capture copy, list and present by reference. That works because the dialog, which
  // is the connections' context, is destroyed before this function returns.
  connect(list, &QListWidget::currentRowChanged, &dialog, [&](int row) {
    if (row >= 0) present->setChecked(copy[row + 1].Present);
  });
  connect(present, &QCheckBox::toggled, &dialog, [&](bool on) {
    const int row = list->currentRow();
    if (row >= 0) copy[row + 1].Present = on;
  });
  // An out-of-range unit is clamped: EditSlots(0) opens at unit 1 and EditSlots(9) at unit 4.
  // Setting the row fires currentRowChanged, which loads the Present box from the copy.
  list->setCurrentRow(std::clamp(unit, 1, 4) - 1);
  list->setFocus();
  const bool ok = dialog.exec() == QDialog::Accepted;
  slot_dialog_ = nullptr;
  if (ok) {
    model_->units = copy;
    Show();
  }
  return ok;
}

}  // namespace ks::ui
