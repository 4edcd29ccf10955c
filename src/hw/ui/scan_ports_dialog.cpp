/*
 * Qt dialog over a ScanPortsModel. The constructor builds the widgets once, and Run binds a model,
 * shows the dialog modally and unbinds it. Every user change is written into the model first;
 * Refresh then rebuilds both lists, the autodetect box and the special edit's visibility from the
 * model, so the widgets hold no state of their own. The refreshing_ flag stops the signals that
 * this rebuild fires from writing back into the model.
 */
#include "hw/ui/scan_ports_dialog.hpp"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "common/ui/qt_text.hpp"
#include "texts/text_service.hpp"
#include "texts/ui/qt_translate.hpp"

namespace ks::ui {
ScanPortsDialog::ScanPortsDialog(const TextService& texts, QWidget* parent)
    : QDialog(parent), texts_(texts) {
  setModal(true);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(Tr(texts, "Available COM port(s)")), 0, 0);
  grid->addWidget(new QLabel(Tr(texts, "Available LPT port(s)")), 0, 1);
  com_list_ = new QListWidget;
  lpt_list_ = new QListWidget;
  grid->addWidget(com_list_, 1, 0);
  grid->addWidget(lpt_list_, 1, 1);
  autodetect_ = new QCheckBox(Tr(texts, "Autodetect LPT port(s)"));
  grid->addWidget(autodetect_, 2, 1);
  auto* special_row = new QHBoxLayout;
  special_label_ = new QLabel(Tr(texts, "Special address"));
  special_edit_ = new QLineEdit;
  special_edit_->setMaxLength(4);
  special_edit_->setValidator(
      new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,4}"), special_edit_));
  special_row->addWidget(special_label_);
  special_row->addWidget(special_edit_);
  grid->addLayout(special_row, 3, 1);

  scan_ = new QPushButton(Tr(texts, "&Scan"));
  cancel_ = new QPushButton(Tr(texts, "Cancel"));
  scan_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(scan_);
  buttons->addWidget(cancel_);
  auto* top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addLayout(buttons);

  connect(scan_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(com_list_, &QListWidget::itemChanged, this, &ScanPortsDialog::ItemChanged);
  connect(lpt_list_, &QListWidget::itemChanged, this, &ScanPortsDialog::ItemChanged);
  connect(autodetect_, &QCheckBox::toggled, this, [this](bool on) {
    // Refresh calls setChecked, which emits toggled again; the guard keeps that echo from reaching
    // the model.
    if (refreshing_ || model_ == nullptr) return;
    model_->SetAutodetect(on);
    Refresh();
  });
  connect(special_edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (model_ == nullptr) return;
    // textEdited fires only for user edits and not for setText, so no guard is needed here; text
    // the model refuses leaves the address unchanged. The refresh then relabels the special item,
    // for example "Special (2BCh)".
    model_->SetSpecialAddressText(ToCore(text));
    Refresh();
  });
}

void ScanPortsDialog::Load(ScanPortsModel& model) {
  model_ = &model;
  setWindowTitle(Tr(texts_, "Scan on port(s)"));
  // Refresh never touches the edit's text, so it is loaded from the model only here.
  special_edit_->setText(FromCore(model.SpecialAddressText()));
  Refresh();
}

bool ScanPortsDialog::Run(ScanPortsModel& model) {
  Load(model);
  const bool scan = exec() == QDialog::Accepted;
  // Clearing the model makes any late queued refresh or signal do nothing after the dialog closes.
  model_ = nullptr;
  return scan;
}

void ScanPortsDialog::Refresh() {
  if (model_ == nullptr) return;
  refreshing_ = true;
  const ScanPortsModel& m = *model_;
  com_list_->clear();
  for (const auto& c : m.Com) {
    auto* item = new QListWidgetItem(FromCore(c.display), com_list_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(c.checked ? Qt::Checked : Qt::Unchecked);
  }
  lpt_list_->clear();
  for (const auto& l : m.Lpt) {
    auto* item = new QListWidgetItem(FromCore(ScanPortsModel::LptText(l)), lpt_list_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(l.checked ? Qt::Checked : Qt::Unchecked);
  }
  // The special item is always the last row, at index Lpt.size(); ItemChanged relies on this to
  // tell it apart from the parallel items.
  auto* special = new QListWidgetItem(FromCore(m.SpecialText()), lpt_list_);
  special->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
  special->setCheckState(m.SpecialChecked() ? Qt::Checked : Qt::Unchecked);
  // Disabling the list while autodetect is on also disables the special item inside it.
  lpt_list_->setEnabled(m.LptListEnabled());
  autodetect_->setChecked(m.Autodetect());
  special_label_->setVisible(m.SpecialEditVisible());
  special_edit_->setVisible(m.SpecialEditVisible());
  refreshing_ = false;
}

void ScanPortsDialog::ItemChanged(QListWidgetItem* item) {
  if (refreshing_ || model_ == nullptr) return;
  // Refresh is queued because it clears the list and would delete this item while its signal is
  // still running; a parallel item that the model kept locked is checked again by that refresh.
  const bool checked = item->checkState() == Qt::Checked;
  if (item->listWidget() == com_list_) {
    const int row = com_list_->row(item);
    if (row >= 0 && static_cast<std::size_t>(row) < model_->Com.size())
      model_->Com[static_cast<std::size_t>(row)].checked = checked;
  } else {
    const int row = lpt_list_->row(item);
    // With two parallel entries, row 2 is the special item.
    if (static_cast<std::size_t>(row) == model_->Lpt.size())
      model_->SetSpecialChecked(checked);
    else if (row >= 0)
      model_->SetLptChecked(static_cast<std::size_t>(row), checked);
  }
  // Refresh outside the item's own signal.
  QMetaObject::invokeMethod(
      this, [this] { Refresh(); }, Qt::QueuedConnection);
}

}  // namespace ks::ui
