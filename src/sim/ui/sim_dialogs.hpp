#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QVBoxLayout>
#include <array>
#include <functional>

#include "common/ui/dismissable.hpp"
#include "sim/address_window.hpp"
#include "sim/logical_setup.hpp"
#include "sim/ui/sim_panels.hpp"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

namespace ks {
class TextService;
}

namespace ks::ui {

class HexEdit;
class RangeBar;

// Shows an information box; tests put a recorder in its place.
using InformHook = std::function<void(const QString& text)>;

// "Configuration of logical simulators": the unassigned units, the list of
// allowed configurations, the four logical simulators with their slots, and
// the save and cancel buttons. Works on the model's copies; the program's
// tables change only through Save (and through "Scan HW" and "Demo", which
// act at once).
class LogicalSetupDialog : public QDialog, public Dismissable {
  Q_OBJECT
 public:
  LogicalSetupDialog(const TextService& texts, QWidget* parent = nullptr);
  // Closed as "Ignore changes" closes it, also while no logical simulator
  // is complete (Escape and the close button are refused then).
  void Dismiss() override { QDialog::reject(); }
  ~LogicalSetupDialog() override;

  // Runs the dialog modally; true when it was closed with the save button
  // (the model has then written the tables back).
  bool Run(LogicalSetupModel& model, SimulatorState& sims, LogicalSetupHost& host);
  // Sets up the widgets without running (tests, pictures).
  void Load(LogicalSetupModel& model, SimulatorState& sims, LogicalSetupHost& host);
  void SetInform(InformHook hook) { inform_ = std::move(hook); }

  SlotListWidget* Unassigned() const { return unassigned_; }
  LogicalPanel* Panel(int lsim) const { return panels_[static_cast<std::size_t>(lsim - 1)]; }
  QListWidget* ConfigList() const { return config_list_; }
  QPushButton* SaveButton() const { return save_; }
  QPushButton* CancelButton() const { return cancel_; }
  QToolButton* ScanButton() const { return scan_; }
  QToolButton* DemoButton() const { return demo_; }
  QToolButton* UnassignButton() const { return unassign_; }
  QToolButton* EraseButton() const { return erase_; }

 public slots:
  void accept() override;
  void reject() override;

 private:
  QVBoxLayout* BuildMiddle();
  QGroupBox* BuildLogicalPanels(const TextHook& hook);
  void ConnectControls();
  void Reload();
  void TryClose(bool by_cancel_button);

  const TextService& texts_;
  LogicalSetupModel* model_ = nullptr;
  SimulatorState* sims_ = nullptr;
  LogicalSetupHost* host_ = nullptr;
  InformHook inform_;
  bool saved_ = false;
  bool loading_ = false;
  SlotListWidget* unassigned_ = nullptr;
  std::array<LogicalPanel*, 4> panels_{};
  QListWidget* config_list_ = nullptr;
  QLabel* demo_label_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QToolButton* scan_ = nullptr;
  QToolButton* demo_ = nullptr;
  QToolButton* unassign_ = nullptr;
  QToolButton* erase_ = nullptr;
};

// The physical simulators dialog: the four physical slots "SIM 1" .. "SIM 4",
// "&Rescan hardware", "&Change" (the slot dialog), OK and Cancel.
class PhysicalSetupDialog : public QDialog {
  Q_OBJECT
 public:
  PhysicalSetupDialog(const TextService& texts, QWidget* parent = nullptr);
  // `rescan` runs a full scan and returns the new table. True for OK.
  bool Run(PhysicalSetupModel& model, std::function<fsimtype()> rescan);
  void Load(PhysicalSetupModel& model, std::function<fsimtype()> rescan);
  SlotListWidget* Units() const { return units_; }
  QPushButton* RescanButton() const { return rescan_button_; }
  QPushButton* ChangeButton() const { return change_; }
  // The slot dialog on a copy of the four records, opened at `unit`; true
  // when it was confirmed (the copy then replaces the panels' records).
  bool EditSlots(int unit);
  // The slot dialog while it runs (tests drive it).
  QDialog* SlotDialog() const { return slot_dialog_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Show();

  const TextService& texts_;
  PhysicalSetupModel* model_ = nullptr;
  std::function<fsimtype()> rescan_;
  SlotListWidget* units_ = nullptr;
  QPushButton* rescan_button_ = nullptr;
  QPushButton* change_ = nullptr;
  QDialog* slot_dialog_ = nullptr;
};

// "Advanced options" of one logical simulator: the device and buffer
// windows in clamped hexadecimal edits with their bars, "Set defaults", the
// OE and CE levels and the download sequence.
class AdvancedOptionsDialog : public QDialog {
  Q_OBJECT
 public:
  AdvancedOptionsDialog(const TextService& texts, QWidget* parent = nullptr);
  ~AdvancedOptionsDialog() override;
  bool Run(AdvancedOptionsModel& model, int lsim, const logsimtype& record);
  void Load(AdvancedOptionsModel& model, int lsim, const logsimtype& record);
  void SetInform(InformHook hook) { inform_ = std::move(hook); }

  HexEdit* BufStartEdit() const { return buf_start_; }
  HexEdit* DevStartEdit() const { return dev_start_; }
  HexEdit* DevEndEdit() const { return dev_end_; }
  QPushButton* DefaultsButton() const { return defaults_; }
  RangeBar* DeviceBar() const { return dev_bar_; }
  RangeBar* BufferBar() const { return buf_bar_; }

 public slots:
  void accept() override;

 private:
  QGroupBox* BuildEpromBox(const QFont& bold);
  QGroupBox* BuildSequenceBox();
  void ShowValues();
  void ShowBars();
  void CheckWindow();
  void TakeEdits();

  const TextService& texts_;
  AdvancedOptionsModel* model_ = nullptr;
  InformHook inform_;
  QLabel* eprom_ = nullptr;
  QLabel* caption_ = nullptr;
  QLabel* dev_size_ = nullptr;
  QLabel* buf_size_ = nullptr;
  HexEdit* buf_start_ = nullptr;
  HexEdit* dev_start_ = nullptr;
  HexEdit* dev_end_ = nullptr;
  RangeBar* dev_bar_ = nullptr;
  RangeBar* buf_bar_ = nullptr;
  LevelCombo* oe_ = nullptr;
  LevelCombo* ce_ = nullptr;
  ResetChoiceCombo* before_ = nullptr;
  ResetChoiceCombo* after_ = nullptr;
  QComboBox* delay_ = nullptr;
  QPushButton* defaults_ = nullptr;
  bool checking_ = false;
};

// "Select EPROM": the types the units can hold, by long name, the current
// one selected. Double click or Enter confirms, Escape cancels.
class SelectEpromDialog : public QDialog {
  Q_OBJECT
 public:
  SelectEpromDialog(const TextService& texts, QWidget* parent = nullptr);
  // The chosen catalogue code, or -1 when cancelled. `anchor` is the global
  // point the list's bottom right corner goes to (none when null).
  int Run(const logsimtype& record, std::int32_t memory, QPoint anchor = {});
  void Load(const logsimtype& record, std::int32_t memory);
  QListWidget* List() const { return list_; }
  int Chosen() const;

 private:
  const TextService& texts_;
  QListWidget* list_ = nullptr;
  std::vector<int> codes_;
};

}  // namespace ks::ui
