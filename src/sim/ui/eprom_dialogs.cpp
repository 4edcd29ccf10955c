// The dialogs of one logical simulator's EPROM: "Advanced options" (the
// download window, levels and reset sequence) and "Select EPROM".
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
#include "common/ui/range_bar.hpp"
#include "sim/eprom_catalogue.hpp"
#include "sim/ui/sim_dialog_helpers.hpp"
#include "sim/ui/sim_dialogs.hpp"
#include "texts/text_service.hpp"

namespace ks::ui {

using sim_dialogs::DefaultInform;
using sim_dialogs::Hex5;
using sim_dialogs::Tr;

// --- advanced options ------------------------------------------------------------------

AdvancedOptionsDialog::AdvancedOptionsDialog(const TextService& texts, QWidget* parent)
    : QDialog(parent), texts_(texts) {
  setObjectName("FrmLSimAdv");
  setWindowTitle(Tr(texts, "Advanced options"));
  // Messages go through this member, so something else can replace the default message box.
  inform_ = [this](const QString& text) { DefaultInform(this, text); };
  auto* col = new QVBoxLayout(this);
  caption_ = new QLabel(this);
  QFont bold = caption_->font();
  bold.setBold(true);
  caption_->setFont(bold);
  col->addWidget(caption_);

  // The group builders create the edits and combos that the connects and tab order below refer to,
  // so they must run first.
  col->addWidget(BuildEpromBox(bold));

  col->addWidget(BuildSequenceBox());

  auto* buttons = new QHBoxLayout;
  defaults_ = new QPushButton(Tr(texts, "Set\\n\\rdefaults"), this);
  defaults_->setObjectName("Defaults");
  defaults_->setMinimumHeight(40);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->addWidget(defaults_);
  buttons->addStretch(1);
  buttons->addWidget(box);
  col->addLayout(buttons);
  // OK goes to the accept override, which commits the combos. Cancel skips that, but addresses
  // typed so far have already reached the model through textEdited.
  connect(box, &QDialogButtonBox::accepted, this, &AdvancedOptionsDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // model_ is set only between Load and the end of Run, so the button is only used while the
  // dialog runs.
  connect(defaults_, &QPushButton::clicked, this, [this] {
    model_->SetDefaults();
    ShowValues();
  });
  for (HexEdit* e : {buf_start_, dev_start_, dev_end_}) {
    // Each keystroke pushes all three addresses to the model and redraws the bars, without the
    // window check.
    connect(e, &QLineEdit::textEdited, this, [this] {
      TakeEdits();
      ShowBars();
    });
  }
  // Committing a device address runs the full window check; committing the buffer start only
  // pushes and redraws.
  connect(dev_start_, &HexEdit::ValueCommitted, this, [this] { CheckWindow(); });
  connect(dev_end_, &HexEdit::ValueCommitted, this, [this] { CheckWindow(); });
  connect(buf_start_, &HexEdit::ValueCommitted, this, [this] {
    TakeEdits();
    ShowBars();
  });
  setTabOrder(dev_start_, dev_end_);
  setTabOrder(dev_end_, buf_start_);
  setTabOrder(buf_start_, oe_);
  setTabOrder(oe_, ce_);
  setTabOrder(ce_, before_);
  setTabOrder(before_, delay_);
  setTabOrder(delay_, after_);
  setTabOrder(after_, defaults_);
}

// The EPROM's window: device and buffer addresses, their bars, OE and CE.
QGroupBox* AdvancedOptionsDialog::BuildEpromBox(const QFont& bold) {
  const TextService& texts = texts_;
  auto* eprom_box = new QGroupBox(this);
  eprom_box->setObjectName("EpromGroup");
  eprom_ = new QLabel(eprom_box);
  eprom_->setFont(bold);
  auto* grid = new QGridLayout(eprom_box);
  grid->addWidget(eprom_, 0, 0, 1, 6);
  const char* heads[] = {"Start", "End", "Size"};
  for (int c = 0; c < 3; ++c) grid->addWidget(new QLabel(Tr(texts, heads[c]), eprom_box), 1, c + 1);
  grid->addWidget(new QLabel(Tr(texts, "Device"), eprom_box), 2, 0);
  grid->addWidget(new QLabel(Tr(texts, "Buffer"), eprom_box), 3, 0);
  auto make_edit = [&](const char* name) {
    auto* e = new HexEdit(eprom_box);
    e->setObjectName(name);
    // Five hex digits allow values up to 0xFFFFF.
    e->SetMaxDigits(5);
    e->setMaximumWidth(70);
    return e;
  };
  dev_start_ = make_edit("DevStart");
  dev_end_ = make_edit("DevEnd");
  buf_start_ = make_edit("BufStart");
  dev_size_ = new QLabel(eprom_box);
  buf_size_ = new QLabel(eprom_box);
  QFont mono("Courier New");
  mono.setStyleHint(QFont::TypeWriter);
  dev_size_->setFont(mono);
  buf_size_->setFont(mono);
  grid->addWidget(dev_start_, 2, 1);
  grid->addWidget(dev_end_, 2, 2);
  grid->addWidget(dev_size_, 2, 3);
  grid->addWidget(buf_start_, 3, 1);
  grid->addWidget(buf_size_, 3, 3);
  grid->addWidget(new QLabel(Tr(texts, "Adresses"), eprom_box), 4, 0);
  dev_bar_ = new RangeBar(eprom_box);
  dev_bar_->setObjectName("DevBar");
  buf_bar_ = new RangeBar(eprom_box);
  buf_bar_->setObjectName("BuffBar");
  // Range 1 of the buffer bar is the download range drawn inside the EPROM range.
  buf_bar_->SetRangeStyle(1, QColor(0, 0, 128), QColor(0xFF, 0xFF, 0x00), 4, 4);
  grid->addWidget(dev_bar_, 4, 1, 1, 3);
  grid->addWidget(buf_bar_, 5, 1, 1, 3);
  grid->addWidget(new QLabel(Tr(texts, "OE"), eprom_box), 2, 4);
  grid->addWidget(new QLabel(Tr(texts, "CE"), eprom_box), 3, 4);
  oe_ = new LevelCombo(eprom_box);
  oe_->setObjectName("OE");
  ce_ = new LevelCombo(eprom_box);
  ce_->setObjectName("CE");
  grid->addWidget(oe_, 2, 5);
  grid->addWidget(ce_, 3, 5);
  return eprom_box;
}

// The reset before and after the download, and the delay between.
QGroupBox* AdvancedOptionsDialog::BuildSequenceBox() {
  const TextService& texts = texts_;
  auto* seq_box = new QGroupBox(Tr(texts, "Download sequention"), this);
  auto* seq = new QGridLayout(seq_box);
  seq->addWidget(new QLabel(Tr(texts, "Reset before"), seq_box), 0, 0);
  seq->addWidget(new QLabel(Tr(texts, "Delay"), seq_box), 0, 1);
  seq->addWidget(new QLabel(Tr(texts, "Reset after"), seq_box), 0, 2);
  before_ = new ResetChoiceCombo(seq_box);
  before_->setObjectName("ResBefore");
  delay_ = new QComboBox(seq_box);
  delay_->setObjectName("Delay");
  for (const std::string& d : DelayTexts()) delay_->addItem(FromCore(d));
  after_ = new ResetChoiceCombo(seq_box);
  after_->setObjectName("ResAfter");
  seq->addWidget(before_, 1, 0);
  seq->addWidget(delay_, 1, 1);
  seq->addWidget(after_, 1, 2);
  return seq_box;
}

AdvancedOptionsDialog::~AdvancedOptionsDialog() {
  // The focused edit commits its value when it loses the focus while the
  // dialog is taken down; that must not reach the dialog any more.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

void AdvancedOptionsDialog::Load(AdvancedOptionsModel& model, int lsim, const logsimtype& record) {
  model_ = &model;
  // The pointer is kept for every slot of the dialog until Run clears it.
  caption_->setText(Tr(texts_, "Logic simulator ") + QString::number(lsim));
  eprom_->setText(Tr(texts_, "EPROM") + " " +
                  FromCore(EpromLongName(record.Width, record.EpromType)));
  dev_size_->setText(Hex5(model.DevSize()) + "h");
  buf_size_->setText(Hex5(model.BufSize()) + "h");
  oe_->SetLevel(model.oe);
  ce_->SetLevel(model.ce);
  delay_->setCurrentIndex(model.delay_index);
  before_->setCurrentIndex(model.reset_before);
  after_->setCurrentIndex(model.reset_after);
  // When the window cannot be edited, the device addresses and levels are disabled and the focus
  // goes to the buffer start.
  const bool editable = model.WindowEditable();
  for (QWidget* w : std::initializer_list<QWidget*>{dev_start_, dev_end_, oe_, ce_})
    w->setEnabled(editable);
  ShowValues();
  (editable ? static_cast<QWidget*>(dev_start_) : buf_start_)->setFocus();
}

bool AdvancedOptionsDialog::Run(AdvancedOptionsModel& model, int lsim, const logsimtype& record) {
  Load(model, lsim, record);
  const bool ok = exec() == QDialog::Accepted;
  // Cleared after exec, so CheckWindow and accept ignore any signal that comes late.
  model_ = nullptr;
  return ok;
}

void AdvancedOptionsDialog::ShowValues() {
  // Limits first, then the values.
  buf_start_->SetLimits(0, model_->BufStartMax());
  dev_start_->SetLimits(0, model_->DevStartMax());
  dev_end_->SetLimits(0, model_->DevEndMax());
  buf_start_->SetValue(model_->BufStart());
  dev_end_->SetValue(model_->DevEnd());
  dev_start_->SetValue(model_->DevStart());
  ShowBars();
}

void AdvancedOptionsDialog::ShowBars() {
  // The device bar shows one range over the whole device. The buffer bar shows the EPROM's place
  // in the buffer and the download part of it.
  RangeBarValues d;
  d.whole = model_->DevSize();
  d.begin[0] = model_->DeviceRange().begin;
  d.end[0] = model_->DeviceRange().end;
  dev_bar_->SetValues(d);
  RangeBarValues b;
  b.whole = model_->BufSize();
  b.begin[0] = model_->BufferEpromRange().begin;
  b.end[0] = model_->BufferEpromRange().end;
  b.begin[1] = model_->BufferDownloadRange().begin;
  b.end[1] = model_->BufferDownloadRange().end;
  buf_bar_->SetValues(b);
}

void AdvancedOptionsDialog::TakeEdits() {
  // Buffer start first, then the device window, all three taken whatever was edited.
  model_->SetBufStart(buf_start_->Value());
  model_->SetDevStart(dev_start_->Value());
  model_->SetDevEnd(dev_end_->Value());
}

void AdvancedOptionsDialog::CheckWindow() {
  // The guard stops re-entry: the message box takes the focus, which can make an edit commit again
  // and call back here.
  if (model_ == nullptr || checking_) return;
  checking_ = true;
  TakeEdits();
  if (model_->CheckWindow()) {
    // Only DevEnd is shown again after an adjustment; the bars are redrawn from the model either
    // way.
    dev_end_->SetValue(model_->DevEnd());
    inform_(Tr(texts_, "Values were adjusted."));
  }
  ShowBars();
  checking_ = false;
}

void AdvancedOptionsDialog::accept() {
  if (model_ == nullptr) return;
  // The last typed addresses are checked even when their edit never committed.
  CheckWindow();
  model_->oe = oe_->Level();
  model_->ce = ce_->Level();
  model_->delay_index = delay_->currentIndex();
  model_->reset_before = before_->currentIndex();
  model_->reset_after = after_->currentIndex();
  QDialog::accept();
}

// --- select EPROM -------------------------------------------------------------------------

SelectEpromDialog::SelectEpromDialog(const TextService& texts, QWidget* parent)
    : QDialog(parent, Qt::Dialog), texts_(texts) {
  setObjectName("FrmLSimDev");
  setWindowTitle(Tr(texts, "Select EPROM"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(2, 2, 2, 2);
  list_ = new QListWidget(this);
  list_->setObjectName("EpromList");
  QFont mono("Courier New");
  mono.setStyleHint(QFont::TypeWriter);
  list_->setFont(mono);
  col->addWidget(list_);
  // A double click or Enter accepts the current row.
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  connect(list_, &QListWidget::itemActivated, this, &QDialog::accept);
}

void SelectEpromDialog::Load(const logsimtype& record, std::int32_t memory) {
  list_->clear();
  // codes_ runs parallel to the list rows, so Chosen maps a row back to its catalogue code.
  codes_ = SelectableEproms(memory);
  int current = 0;
  for (std::size_t i = 0; i < codes_.size(); ++i) {
    list_->addItem(FromCore(EpromLongName(record.Width, codes_[i])));
    // When the record's type is not selectable for this memory, the first row is preselected.
    if (codes_[i] == record.EpromType) current = static_cast<int>(i);
  }
  list_->setCurrentRow(current);
  const int rows = static_cast<int>(codes_.size());
  // Sized so every row shows without scrolling.
  list_->setMinimumSize(list_->sizeHintForColumn(0) + 30, rows * list_->sizeHintForRow(0) + 6);
  list_->setFocus();
  adjustSize();
}

int SelectEpromDialog::Chosen() const {
  const int row = list_->currentRow();
  // -1 when no row is current.
  return row >= 0 && row < static_cast<int>(codes_.size()) ? codes_[static_cast<std::size_t>(row)]
                                                           : -1;
}

int SelectEpromDialog::Run(const logsimtype& record, std::int32_t memory, QPoint anchor) {
  Load(record, memory);
  // A null anchor keeps the default place; otherwise the dialog's bottom-right corner goes to the
  // anchor.
  if (!anchor.isNull()) move(anchor - QPoint(width(), height()));
  return exec() == QDialog::Accepted ? Chosen() : -1;
}

}  // namespace ks::ui
