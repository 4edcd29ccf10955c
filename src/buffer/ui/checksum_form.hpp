#pragma once

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <functional>

#include "buffer/checksum_dialog_model.hpp"
#include "common/ui/hex_edit.hpp"
#include "texts/text_service.hpp"

namespace ks::ui {

// The checksum dialog ("TChecksumForm"): range, the 18 result fields, the
// selected field in the active caption colours, insertion of the selected
// value. The decisions are the model's.
class ChecksumForm : public QDialog {
  Q_OBJECT
 public:
  ChecksumForm(const TextService& texts, QWidget* parent = nullptr);
  // Runs modally over the current buffer; the model keeps the inputs.
  void Run(ChecksumDialogModel& model, BufferState& buffer, MessageSink& messages);
  void Load(ChecksumDialogModel& model, BufferState& buffer, MessageSink& messages);

  HexEdit* StartEdit() const { return start_; }
  HexEdit* EndEdit() const { return end_; }
  HexEdit* InsertEdit() const { return insert_; }
  QComboBox* KindCombo() const { return kind_; }
  QComboBox* FormCombo() const { return form_; }
  QComboBox* SizeCombo() const { return size_; }
  QPushButton* CalculateButton() const { return calc_; }
  QPushButton* InsertButton() const { return insert_btn_; }
  QPushButton* CloseButton() const { return close_; }
  QLineEdit* Field(int kind, int form) const {
    return fields_[static_cast<std::size_t>(kind * kChecksumForms + form)];
  }
  // The per-lane group (shown for 16- and 32-bit simulators) and its Sum
  // field of `kind` in `lane` (0..3).
  QWidget* LaneGroup() const { return lane_group_; }
  QLineEdit* LaneField(int lane, int kind) const {
    return lane_fields_[static_cast<std::size_t>(kind * kMaxLanes + lane)];
  }
  static constexpr int kMaxLanes = 4;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The results of each form, the Sum of each byte lane, and the rows that
  // choose what to insert where.
  QGroupBox* BuildResults();
  QGroupBox* BuildLanes();
  QGridLayout* BuildInsertRows();
  void TakeInputs();
  void ShowResults();
  void ShowSelection();
  void Calculate(bool insert);

  const TextService& texts_;
  MessageSink* messages_ = nullptr;
  ChecksumDialogModel* model_ = nullptr;
  BufferState* buffer_ = nullptr;
  HexEdit* start_ = nullptr;
  HexEdit* end_ = nullptr;
  HexEdit* insert_ = nullptr;
  QComboBox* kind_ = nullptr;
  QComboBox* form_ = nullptr;
  QComboBox* size_ = nullptr;
  QPushButton* calc_ = nullptr;
  QPushButton* insert_btn_ = nullptr;
  QPushButton* close_ = nullptr;
  std::array<QLineEdit*, kChecksumKinds * kChecksumForms> fields_{};
  QLineEdit* selected_ = nullptr;
  QWidget* lane_group_ = nullptr;
  std::array<QLabel*, kMaxLanes> lane_heads_{};
  std::array<QLineEdit*, kChecksumKinds * kMaxLanes> lane_fields_{};
};

}  // namespace ks::ui
