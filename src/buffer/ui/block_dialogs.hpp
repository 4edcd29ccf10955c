#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "buffer/block_ops.hpp"
#include "buffer/ui/word_pole.hpp"
#include "common/ui/hex_edit.hpp"
#include "texts/text_service.hpp"

namespace ks::ui {

// The fill, copy, move and swap dialogs: one window whose rows follow the
// kind. It runs the model's checks; the operation runs after it closes.
class BlockDialog : public QDialog {
  Q_OBJECT
 public:
  BlockDialog(BlockDialogKind kind, const TextService& texts, QWidget* parent = nullptr);
  // Shows the model's values; true when confirmed (the model then holds them).
  bool Run(BlockDialogModel& model, DialogService& dialogs);
  void Load(BlockDialogModel& model, DialogService& dialogs);

  HexEdit* StartEdit() const { return start_; }
  HexEdit* EndEdit() const { return end_; }
  HexEdit* DestinationEdit() const { return dest_; }
  WordPole* Pattern() const { return pattern_; }
  QPushButton* OkButton() const { return ok_; }

 public slots:
  void accept() override;

 private:
  BlockDialogKind kind_;
  const TextService& texts_;
  BlockDialogModel* model_ = nullptr;
  DialogService* dialogs_ = nullptr;
  HexEdit* start_ = nullptr;
  HexEdit* end_ = nullptr;
  HexEdit* dest_ = nullptr;
  WordPole* pattern_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// "Erase buffer": one value for the whole buffer.
class EraseDialog : public QDialog {
  Q_OBJECT
 public:
  explicit EraseDialog(const TextService& texts, QWidget* parent = nullptr);
  bool Run(EraseDialogModel& model);
  void Load(EraseDialogModel& model);
  HexEdit* ValueEdit() const { return value_; }

 public slots:
  void accept() override;

 private:
  EraseDialogModel* model_ = nullptr;
  HexEdit* value_ = nullptr;
};

}  // namespace ks::ui
