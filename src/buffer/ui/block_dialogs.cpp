/*
 * Builds and runs the Qt dialogs for the block commands and for erasing the buffer, over their
 * models. The block dialog's constructor lays out its rows by kind; Load copies the model's values
 * and limits into the fields, and Run binds the model only while exec runs. On OK, accept writes
 * the fields back and lets the model check them. If the check fails, the model's start and end are
 * shown again and the window stays open. The erase dialog follows the same Load, Run and accept
 * order with a single value.
 */
#include "buffer/ui/block_dialogs.hpp"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "common/help_contexts.hpp"
#include "common/ui/help_context.hpp"
#include "common/ui/qt_text.hpp"
#include "texts/ui/qt_translate.hpp"

namespace ks::ui {
namespace {

// Untranslated captions, which the constructor passes through Tr; a kind outside the enum gives an
// empty title.
const char* Caption(BlockDialogKind kind) {
  switch (kind) {
    case BlockDialogKind::Fill: return "Fill block";
    case BlockDialogKind::Copy: return "Copy block";
    case BlockDialogKind::Move: return "Move block";
    case BlockDialogKind::Swap: return "Swap block";
  }
  return "";
}

// An address row: label, edit, "h".
HexEdit* AddressRow(QGridLayout* grid, int row, const QString& label, const char* name,
                    QWidget* parent) {
  auto* edit = new HexEdit(parent);
  edit->setObjectName(name);
  auto* l = new QLabel(label, parent);
  // The buddy lets the label's mnemonic move the focus to the edit.
  l->setBuddy(edit);
  grid->addWidget(l, row, 0);
  grid->addWidget(edit, row, 1);
  grid->addWidget(new QLabel("h", parent), row, 2);
  return edit;
}

}  // namespace

BlockDialog::BlockDialog(BlockDialogKind kind, const TextService& texts, QWidget* parent)
    : QDialog(parent), kind_(kind), texts_(texts) {
  SetHelpContext(this, kHelpOnLastCommand);
  // Every kind but Fill shares the copy form's object name.
  setObjectName(kind == BlockDialogKind::Fill ? "FillBlockForm" : "CopyBlockForm");
  setWindowTitle(Tr(texts, Caption(kind)));
  auto* col = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  col->addLayout(grid);
  start_ = AddressRow(grid, 0, Tr(texts, "Block start:"), "HexEditStart", this);
  end_ = AddressRow(grid, 1, Tr(texts, "Block end:"), "HexEditEnd", this);
  QWidget* last = end_;
  // Only copy and move get a destination row; swap keeps just the start and end.
  if (kind == BlockDialogKind::Copy || kind == BlockDialogKind::Move) {
    dest_ = AddressRow(grid, 2, Tr(texts, "Destination:"), "HexEditDestination", this);
    last = dest_;
  }
  if (kind == BlockDialogKind::Fill) {
    auto* group = new QGroupBox(Tr(texts, "Fill String:"), this);
    auto* g = new QGridLayout(group);
    pattern_ = new WordPole(group);
    pattern_->setObjectName("FillPattern");
    g->addWidget(new QLabel(Tr(texts, "Hex:"), group), 0, 0);
    g->addWidget(new QLabel(Tr(texts, "Ascii:"), group), 1, 0);
    // The pattern field spans both rows, beside the Hex and Ascii labels.
    g->addWidget(pattern_, 0, 1, 2, 1);
    col->addWidget(group);
    last = pattern_;
  }
  auto* box = new QDialogButtonBox(this);
  ok_ = box->addButton(Tr(texts, "OK"), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = box->addButton(Tr(texts, "Cancel"), QDialogButtonBox::RejectRole);
  ok_->setDefault(true);
  col->addWidget(box);
  connect(box, &QDialogButtonBox::accepted, this, &BlockDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Tab order runs start, end, then the destination or the pattern's hex and text edits, then OK
  // and Cancel; `last` holds the field that comes before OK.
  setTabOrder(start_, end_);
  if (dest_ != nullptr) setTabOrder(end_, dest_);
  if (pattern_ != nullptr) {
    setTabOrder(end_, pattern_->HexEdit());
    setTabOrder(pattern_->HexEdit(), pattern_->TextEdit());
    last = pattern_->TextEdit();
  }
  setTabOrder(last, ok_);
  setTabOrder(ok_, cancel);
}

void BlockDialog::Load(BlockDialogModel& model, DialogService& dialogs) {
  model_ = &model;
  dialogs_ = &dialogs;
  // A negative MaxAddress is raised to 0, so the limits never invert.
  const std::int64_t top = std::max<std::int64_t>(model.MaxAddress(), 0);
  for (HexEdit* e : {start_, end_, dest_}) {
    if (e == nullptr) continue;
    e->SetLimits(0, top);
  }
  start_->SetValue(model.start);
  end_->SetValue(model.end);
  if (dest_ != nullptr) dest_->SetValue(model.destination);
  if (pattern_ != nullptr) {
    pattern_->SetType(model.PatternType());
    // The fill pattern starts empty at each opening, in the model's element type.
    pattern_->Clear();
  }
  start_->setFocus(Qt::OtherFocusReason);
  // Selected, so typing replaces the proposed start.
  start_->selectAll();
}

bool BlockDialog::Run(BlockDialogModel& model, DialogService& dialogs) {
  Load(model, dialogs);
  const bool ok = exec() == QDialog::Accepted;
  // Cleared, so an accept outside Run only closes the window and writes into no model.
  model_ = nullptr;
  return ok;
}

void BlockDialog::accept() {
  if (model_ == nullptr) return QDialog::accept();
  model_->start = static_cast<std::int32_t>(start_->Value());
  model_->end = static_cast<std::int32_t>(end_->Value());
  if (dest_ != nullptr) model_->destination = static_cast<std::int32_t>(dest_->Value());
  if (pattern_ != nullptr) model_->pattern = pattern_->Data();
  // Accept may change start and end; on refusal those values are shown again, while the
  // destination and the pattern stay as typed.
  if (!model_->Accept(*dialogs_)) {
    start_->SetValue(model_->start);
    end_->SetValue(model_->end);
    return;  // stays open
  }
  QDialog::accept();
}

EraseDialog::EraseDialog(const TextService& texts, QWidget* parent) : QDialog(parent) {
  SetHelpContext(this, kHelpOnLastCommand);
  setObjectName("EraseBufferForm");
  setWindowTitle(Tr(texts, "Erase buffer"));
  auto* col = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  col->addLayout(grid);
  value_ = AddressRow(grid, 0, Tr(texts, "Erase value:"), "HexEditValue", this);
  value_->SetLimits(0, 0xFFFF);
  auto* box = new QDialogButtonBox(this);
  QPushButton* ok = box->addButton(Tr(texts, "OK"), QDialogButtonBox::AcceptRole);
  box->addButton(Tr(texts, "Cancel"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  col->addWidget(box);
  connect(box, &QDialogButtonBox::accepted, this, &EraseDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void EraseDialog::Load(EraseDialogModel& model) {
  model_ = &model;
  value_->SetMaxDigits(model.Digits());
  // Four digits allow 0..FFFF; any other count allows 0..FF.
  value_->SetLimits(0, model.Digits() == 4 ? 0xFFFF : 0xFF);
  value_->SetValue(model.value);
  value_->setFocus(Qt::OtherFocusReason);
  value_->selectAll();
}

bool EraseDialog::Run(EraseDialogModel& model) {
  Load(model);
  const bool ok = exec() == QDialog::Accepted;
  model_ = nullptr;
  return ok;
}

void EraseDialog::accept() {
  // The value is stored only while a model is bound; the window closes either way.
  if (model_ != nullptr) model_->value = static_cast<std::uint16_t>(value_->Value());
  QDialog::accept();
}

}  // namespace ks::ui
