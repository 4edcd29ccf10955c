#pragma once

#include <QComboBox>
#include <QPoint>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "sim/panel_layout.hpp"
#include "sim/sim_records.hpp"
#include "sim/slot_assignment.hpp"

class QCheckBox;
class QLabel;

namespace ks::ui {

// A widget with this property set to true releases a unit dropped on it
// (the box around the unassigned units).
inline constexpr char kReleasesUnits[] = "ksReleasesUnits";

// Where a unit panel is used: a slot of a logical simulator, the list of
// unassigned units, the physical simulators dialog.
enum class UnitPanelType { LogPanel, FyzPanel, SetPanel };

// The translation hook shared by the panels: English text in, shown text
// out. Without one the English text is kept.
using TextHook = std::function<std::string(std::string_view)>;

class SlotListWidget;

// One physical simulator ("TFSimPanel"): the unit drawn as a rectangle with
// its connector, model and memory, its port, the byte-lane label, in the
// main window the reset lamp, and in demo mode a "Present" check box. In an
// editable list it can be dragged onto another slot or the unassigned list.
class UnitPanel : public QWidget {
  Q_OBJECT
 public:
  UnitPanel(int slot, QWidget* parent = nullptr);

  // Unit number shown (0 = empty slot) and its record.
  void SetUnit(int tag, const presenttype& record);
  int Tag() const { return tag_; }
  const presenttype& Record() const { return record_; }
  int Slot() const { return slot_; }
  void SetType(UnitPanelType type);
  UnitPanelType Type() const { return type_; }
  void SetMode(PanelMode mode);
  void SetDemoMode(bool demo);
  void SetReset(bool on);
  void SetLaneLabel(const std::string& english) { lane_ = english; }
  void SetSimLabel(const std::string& english) { sim_label_ = english; }
  void SetTextHook(TextHook hook) { hook_ = std::move(hook); }
  // Colour of texts and outlines (the inactive colour for a logical
  // simulator that is not active).
  void SetTextColour(const QColor& colour);
  // The place this panel stands for when something is dropped on it or it
  // is dragged: {logical simulator, slot} or {0, unit} in the list.
  SlotPlace Place() const;
  bool Draggable() const;
  QCheckBox* PresentBox() const { return present_; }

  void Refresh();

 signals:
  // The user ticked or cleared "Present" (demo mode).
  void PresentToggled(int unit, bool present);
  // This panel was dragged and released over `to`.
  void Dragged(ks::SlotPlace from, ks::SlotPlace to);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QString T(std::string_view english) const;
  // The place under a point of this panel's coordinates, if any.
  bool PlaceAt(const QPoint& pos, SlotPlace& place) const;

  int slot_;
  int tag_ = 0;
  presenttype record_;
  UnitPanelType type_ = UnitPanelType::SetPanel;
  PanelMode mode_ = PanelMode::OnlyShow;
  bool demo_ = false;
  bool reset_ = false;
  std::string lane_;
  std::string sim_label_ = "SIM ";
  TextHook hook_;
  QColor text_colour_;
  QCheckBox* present_ = nullptr;
  QPoint press_pos_;
  bool pressed_ = false;
  bool dragging_ = false;
};

// Four unit panels stacked ("TLSimLista"): the slots of one logical
// simulator, or the list of unassigned units (which is a drop target itself).
class SlotListWidget : public QWidget {
  Q_OBJECT
 public:
  SlotListWidget(UnitPanelType type, int lsim, int unit_width, int unit_height,
                 QWidget* parent = nullptr);

  UnitPanel* Unit(int slot) const { return units_[static_cast<std::size_t>(slot - 1)]; }
  int LogicalSim() const { return lsim_; }
  UnitPanelType Type() const { return type_; }
  void SetMode(PanelMode mode);
  void SetTextHook(TextHook hook);
  void SetTextColour(const QColor& colour);
  // A logical simulator's slots: the units of `record` from `units`, one
  // to four shown as its width says, labelled with their byte lanes.
  void ShowLogical(const logsimtype& record, const fsimtype& units);
  // The unassigned list: unit k shown while it is present (or in demo mode)
  // and assigned to nothing. The physical dialog's list shows all four.
  void ShowUnits(const fsimtype& units, bool demo);
  void SetReset(bool on);
  int UnitHeight() const { return unit_height_; }

 signals:
  void Dragged(ks::SlotPlace from, ks::SlotPlace to);
  void PresentToggled(int unit, bool present);

 private:
  UnitPanelType type_;
  int lsim_;
  int unit_width_, unit_height_;
  std::array<UnitPanel*, 4> units_{};
};

// One logical simulator ("TLSimPanel"): its caption, its slots and, in the
// main window, the EPROM drawing with the "Select EPROM" button, the
// download-sequence box and the "Advanced options" button.
class LogicalPanel : public QWidget {
  Q_OBJECT
 public:
  LogicalPanel(int lsim, PanelMode mode, int unit_width, int unit_height,
               QWidget* parent = nullptr);

  int LogicalSim() const { return lsim_; }
  PanelMode Mode() const { return mode_; }
  // Writes the panel's copy of the record and the units it shows; lays the
  // panel out (no event is fired).
  void SetRecord(const logsimtype& record, const fsimtype& units);
  const logsimtype& Record() const { return record_; }
  void SetActive(bool active);
  bool Active() const { return active_; }
  void SetTextHook(TextHook hook);
  SlotListWidget* Slots() const { return list_; }
  QLabel* Caption() const { return caption_; }
  QToolButton* SelectEpromButton() const { return select_; }
  QToolButton* AdvancedButton() const { return advanced_; }
  // "Complete" of the record shown.
  bool Complete() const { return record_.Complete; }

  static constexpr int kShowWidth = 620;
  static constexpr int kSetWidth = 330;

 signals:
  void DoubleClicked(int lsim);
  void SelectEpromClicked(int lsim);
  void AdvancedClicked(int lsim);
  void Dragged(ks::SlotPlace from, ks::SlotPlace to);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Layout();
  QString T(std::string_view english) const;
  QColor TextColour() const;

  int lsim_;
  PanelMode mode_;
  int unit_height_;
  logsimtype record_;
  fsimtype units_;
  bool active_ = false;
  int sequence_row_ = 38;
  TextHook hook_;
  QLabel* caption_ = nullptr;
  SlotListWidget* list_ = nullptr;
  QToolButton* select_ = nullptr;
  QToolButton* advanced_ = nullptr;
};

// "H"/"L" choice of a chip-select level ("TEPROMXE").
class LevelCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit LevelCombo(QWidget* parent = nullptr);
  lhtype Level() const { return currentIndex() == 0 ? highl : lowl; }
  void SetLevel(lhtype level) { setCurrentIndex(level == highl ? 0 : 1); }
};

// "On"/"Off"/"Don't Care" of a reset switch ("TLSimReset"); the index is the
// encoded choice.
class ResetChoiceCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit ResetChoiceCombo(QWidget* parent = nullptr);
};

}  // namespace ks::ui
