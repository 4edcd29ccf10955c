#pragma once

#include <QDialog>

#include "hw/detection_hooks.hpp"
#include "hw/scan_ports_model.hpp"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace ks {
class TextService;
}

namespace ks::ui {

// "Scan on port(s)": the serial and parallel ports to probe and the special
// address. The rules live in ScanPortsModel; this only shows and forwards.
class ScanPortsDialog : public QDialog, public ScanPortsRunner {
  Q_OBJECT
 public:
  ScanPortsDialog(const TextService& texts, QWidget* parent = nullptr);

  bool Run(ScanPortsModel& model) override;
  // Shows `model` without running the dialog (Run does this first).
  void Load(ScanPortsModel& model);

  QListWidget* ComList() const { return com_list_; }
  QListWidget* LptList() const { return lpt_list_; }
  QCheckBox* AutodetectBox() const { return autodetect_; }
  QLineEdit* SpecialEdit() const { return special_edit_; }
  QLabel* SpecialLabel() const { return special_label_; }
  QPushButton* ScanButton() const { return scan_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  void Refresh();
  void ItemChanged(QListWidgetItem* item);

  const TextService& texts_;
  ScanPortsModel* model_ = nullptr;
  bool refreshing_ = false;
  QListWidget* com_list_ = nullptr;
  QListWidget* lpt_list_ = nullptr;
  QCheckBox* autodetect_ = nullptr;
  QLabel* special_label_ = nullptr;
  QLineEdit* special_edit_ = nullptr;
  QPushButton* scan_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace ks::ui
