/*
 * Builds and drives the checksum dialog over a ChecksumDialogModel. The constructor lays out the
 * range edits, a kind-by-form matrix of read-only result fields, a per-lane Sum group and the rows
 * that choose what to insert, then wires the buttons and lists to the model. Load binds the model,
 * buffer and message sink, lets the model open over the buffer, and copies its values into the
 * controls. Run wraps Load around the modal loop and then clears the model and buffer pointers.
 * Calculate copies the controls back into the model and redraws the results. An event filter on
 * each control turns Return into a forward focus move, and arrow keys in the two lists into moves
 * of the highlighted matrix field.
 */
#include "buffer/ui/checksum_form.hpp"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "common/help_contexts.hpp"
#include "common/ui/help_context.hpp"
#include "common/ui/qt_text.hpp"
#include "texts/ui/qt_translate.hpp"

namespace ks::ui {
namespace {

// A kind list item: the translated text cut before its first colon.
QString KindItem(const TextService& texts, const char* english) {
  // The list shows only the part before the first colon, so a text "Abc: def" becomes "Abc"; a
  // text without a colon is kept whole.
  const QString t = Tr(texts, english);
  const qsizetype colon = t.indexOf(':');
  return colon < 0 ? t : t.left(colon);
}

// These pieces name the result fields: kind index 2 with form index 1 gives "HexEditByteCYNeg",
// and a lane field gets "LaneEdit", the kind piece and the lane number. Their order must match the
// kind and form indices the model uses.
constexpr std::array<const char*, kChecksumKinds> kFieldNames = {"Byte",   "Word",  "ByteCY",
                                                                 "WordCY", "CCITT", "XModem"};
constexpr std::array<const char*, kChecksumForms> kFormNames = {"Sum", "Neg", "Suppl"};

// A read-only result field of the dialog.
QLineEdit* ResultField(QWidget* parent, const QString& name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  // No focus, so neither Tab nor the Return chain of the event filter ever stops on a result.
  e->setFocusPolicy(Qt::NoFocus);
  e->setAlignment(Qt::AlignHCenter);
  e->setMaximumWidth(70);
  return e;
}

}  // namespace

ChecksumForm::ChecksumForm(const TextService& texts, QWidget* parent)
    : QDialog(parent), texts_(texts) {
  SetHelpContext(this, kHelpOnLastCommand);
  setObjectName("ChecksumForm");
  setWindowTitle(Tr(texts, "Checksum"));
  auto* col = new QVBoxLayout(this);

  auto* range = new QGridLayout;
  col->addLayout(range);
  // Each address edit takes at most six hex digits. Its label is its buddy, so the label's
  // mnemonic focuses it, and a third column shows the "h" suffix.
  auto make_edit = [&](const char* name, const char* label, int row) {
    auto* e = new HexEdit(this);
    e->setObjectName(name);
    e->SetMaxDigits(6);
    auto* l = new QLabel(Tr(texts, label), this);
    l->setBuddy(e);
    range->addWidget(l, row, 0);
    range->addWidget(e, row, 1);
    range->addWidget(new QLabel("h", this), row, 2);
    return e;
  };
  start_ = make_edit("HexEditStart", "From address:", 0);
  end_ = make_edit("HexEditEnd", "To address:", 1);

  col->addWidget(BuildResults());

  col->addWidget(BuildLanes());

  // BuildInsertRows must run before the connections below, because it creates the three lists they
  // attach to.
  col->addLayout(BuildInsertRows());

  auto* buttons = new QHBoxLayout;
  col->addLayout(buttons);
  calc_ = new QPushButton(Tr(texts, "Calculate"), this);
  calc_->setObjectName("btnOk");
  insert_btn_ = new QPushButton(Tr(texts, "Calculate && &insert"), this);
  insert_btn_->setObjectName("btnInsert");
  close_ = new QPushButton(Tr(texts, "Close"), this);
  close_->setObjectName("btnCancel");
  for (QPushButton* b : {calc_, insert_btn_, close_}) {
    // With auto-default off, a button does not become the default just by holding focus, so Return
    // is left to the event filter's focus chain.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  connect(calc_, &QPushButton::clicked, this, [this] { Calculate(false); });
  connect(insert_btn_, &QPushButton::clicked, this, [this] { Calculate(true); });
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  // The model pointer is null before Load and after Run, so list changes then are ignored. A
  // current index of -1 (no item) is clamped to 0 before it reaches the model.
  auto reselect = [this] {
    if (model_ == nullptr) return;
    model_->kind = std::max(0, kind_->currentIndex());
    model_->form = std::max(0, form_->currentIndex());
    ShowSelection();
  };
  connect(kind_, &QComboBox::currentIndexChanged, this, reselect);
  connect(form_, &QComboBox::currentIndexChanged, this, reselect);
  connect(size_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (model_ != nullptr) model_->size_index = std::max(0, i);
  });

  // The Tab chain follows the same order as the Return chain in eventFilter, but it continues
  // through the three buttons.
  setTabOrder(start_, end_);
  setTabOrder(end_, kind_);
  setTabOrder(kind_, form_);
  setTabOrder(form_, size_);
  setTabOrder(size_, insert_);
  setTabOrder(insert_, calc_);
  setTabOrder(calc_, insert_btn_);
  setTabOrder(insert_btn_, close_);
  // The dialog sees the keys before its controls.
  for (QWidget* w : std::initializer_list<QWidget*>{start_, end_, kind_, form_, size_, insert_,
                                                    calc_, insert_btn_, close_})
    w->installEventFilter(this);
}

// Row 0 holds the form captions, and each later row holds one kind. The field for kind k and form
// f is stored at k * kChecksumForms + f, the same formula Field reads with. With three forms, kind
// 2 and form 1 land at index 7.
QGroupBox* ChecksumForm::BuildResults() {
  const TextService& texts = texts_;
  auto* results = new QGroupBox(this);
  auto* grid = new QGridLayout(results);
  for (int f = 0; f < kChecksumForms; ++f)
    grid->addWidget(new QLabel(Tr(texts, kChecksumFormTexts[static_cast<std::size_t>(f)]), results),
                    0, f + 1, Qt::AlignHCenter);
  for (int k = 0; k < kChecksumKinds; ++k) {
    grid->addWidget(new QLabel(Tr(texts, kChecksumRowLabels[static_cast<std::size_t>(k)]), results),
                    k + 1, 0);
    for (int f = 0; f < kChecksumForms; ++f) {
      QLineEdit* e = ResultField(results, QString("HexEdit%1%2")
                                              .arg(kFieldNames[static_cast<std::size_t>(k)],
                                                   kFormNames[static_cast<std::size_t>(f)]));
      fields_[static_cast<std::size_t>(k * kChecksumForms + f)] = e;
      grid->addWidget(e, k + 1, f + 1);
    }
  }
  return results;
}

// Lanes are numbered from 0. The field for kind k in lane l is stored at k * kMaxLanes + l, so
// kind 1 in lane 3 lands at 7. The heads are kept so ShowResults can hide the lanes it does not
// use.
QGroupBox* ChecksumForm::BuildLanes() {
  const TextService& texts = texts_;
  // The Sum of each kind per byte lane: what each EPROM of a 16- or 32-bit
  // simulator holds on its own.
  auto* lanes = new QGroupBox(Tr(texts, "Per byte lane (Sum):"), this);
  lanes->setObjectName("LaneGroup");
  lane_group_ = lanes;
  auto* lane_grid = new QGridLayout(lanes);
  for (int lane = 0; lane < kMaxLanes; ++lane) {
    auto* head = new QLabel(Tr(texts, "Lane %1").arg(lane), lanes);
    lane_heads_[static_cast<std::size_t>(lane)] = head;
    lane_grid->addWidget(head, 0, lane + 1, Qt::AlignHCenter);
  }
  for (int k = 0; k < kChecksumKinds; ++k) {
    lane_grid->addWidget(
        new QLabel(Tr(texts, kChecksumRowLabels[static_cast<std::size_t>(k)]), lanes), k + 1, 0);
    for (int lane = 0; lane < kMaxLanes; ++lane) {
      QLineEdit* e = ResultField(
          lanes, QString("LaneEdit%1%2").arg(kFieldNames[static_cast<std::size_t>(k)]).arg(lane));
      lane_fields_[static_cast<std::size_t>(k * kMaxLanes + lane)] = e;
      lane_grid->addWidget(e, k + 1, lane + 1);
    }
  }
  return lanes;
}

QGridLayout* ChecksumForm::BuildInsertRows() {
  const TextService& texts = texts_;
  auto* ins = new QGridLayout;
  kind_ = new QComboBox(this);
  kind_->setObjectName("TypCombo");
  for (const char* t : kChecksumKindTexts) kind_->addItem(KindItem(texts, t));
  form_ = new QComboBox(this);
  form_->setObjectName("FormaCombo");
  for (const char* t : kChecksumFormTexts) form_->addItem(Tr(texts, t));
  size_ = new QComboBox(this);
  size_->setObjectName("VelkostBox");
  // The order sets the meaning of size_index: 0 is Word and 1 is Byte.
  size_->addItem(Tr(texts, "Word"));
  size_->addItem(Tr(texts, "Byte"));
  insert_ = new HexEdit(this);
  insert_->setObjectName("HexEditInsert");
  insert_->SetMaxDigits(6);
  auto* kl = new QLabel(Tr(texts, "Insert checksum:"), this);
  kl->setBuddy(kind_);
  ins->addWidget(kl, 0, 0);
  ins->addWidget(kind_, 0, 1);
  ins->addWidget(form_, 0, 2);
  auto* sl = new QLabel(Tr(texts, "Size:"), this);
  sl->setBuddy(size_);
  ins->addWidget(sl, 1, 0);
  ins->addWidget(size_, 1, 1);
  auto* il = new QLabel(Tr(texts, "Insert to address:"), this);
  il->setBuddy(insert_);
  ins->addWidget(il, 2, 0);
  ins->addWidget(insert_, 2, 1);
  ins->addWidget(new QLabel("h", this), 2, 2);
  return ins;
}

// The model opens over the buffer first, so start, end, insert and the list indices are its values
// before they are copied into the controls.
void ChecksumForm::Load(ChecksumDialogModel& model, BufferState& buffer, MessageSink& messages) {
  model_ = &model;
  messages_ = &messages;
  buffer_ = &buffer;
  model.Open(buffer);
  // A negative maximum address becomes 0, so each edit gets a valid 0..top range.
  const std::int64_t top = std::max<std::int64_t>(model.MaxAddress(), 0);
  for (HexEdit* e : {start_, end_, insert_}) e->SetLimits(0, top);
  start_->SetValue(model.start);
  end_->SetValue(model.end);
  insert_->SetValue(model.insert);
  {
    // The blockers keep the list handlers from writing back into the model and redrawing the
    // selection while it is only being loaded.
    const QSignalBlocker b1(kind_), b2(form_), b3(size_);
    kind_->setCurrentIndex(model.kind);
    form_->setCurrentIndex(model.form);
    size_->setCurrentIndex(model.size_index);
  }
  // The results are filled before the highlight is placed. The range start gets focus with its
  // text selected, ready to be overwritten.
  ShowResults();
  ShowSelection();
  start_->setFocus(Qt::OtherFocusReason);
  start_->selectAll();
}

// exec blocks until the dialog closes. Clearing the pointers afterwards makes the event filter,
// the list handlers and Calculate ignore anything that arrives later.
void ChecksumForm::Run(ChecksumDialogModel& model, BufferState& buffer, MessageSink& messages) {
  Load(model, buffer, messages);
  exec();
  model_ = nullptr;
  buffer_ = nullptr;
}

// The edits are limited in Load to 0..top, so their values fit the model's 32-bit fields.
void ChecksumForm::TakeInputs() {
  model_->start = static_cast<std::int32_t>(start_->Value());
  model_->end = static_cast<std::int32_t>(end_->Value());
  model_->insert = static_cast<std::int32_t>(insert_->Value());
  model_->kind = std::max(0, kind_->currentIndex());
  model_->form = std::max(0, form_->currentIndex());
  model_->size_index = std::max(0, size_->currentIndex());
}

// Every field shows its result as four hex digits and follows ResultsEnabled. The lane group
// disappears when LanesShown is 0. When LanesShown is 2, lanes 0 and 1 are shown, while lanes 2
// and 3 are hidden but still filled.
void ChecksumForm::ShowResults() {
  for (int k = 0; k < kChecksumKinds; ++k)
    for (int f = 0; f < kChecksumForms; ++f) {
      QLineEdit* e = Field(k, f);
      e->setText(FromCore(Hex4(model_->Result(k, f))));
      e->setEnabled(model_->ResultsEnabled());
    }
  const int shown = model_->LanesShown();
  lane_group_->setVisible(shown > 0);
  for (int lane = 0; lane < kMaxLanes; ++lane) {
    const bool used = lane < shown;
    lane_heads_[static_cast<std::size_t>(lane)]->setVisible(used);
    for (int k = 0; k < kChecksumKinds; ++k) {
      QLineEdit* e = LaneField(lane, k);
      e->setVisible(used);
      e->setText(FromCore(Hex4(model_->LaneResult(lane, k, kFormSum))));
      e->setEnabled(model_->ResultsEnabled());
    }
  }
}

void ChecksumForm::ShowSelection() {
  // The previous field gets the default palette back before the highlight moves. selected_ is null
  // until the first call.
  if (selected_ != nullptr) selected_->setPalette(QPalette());
  selected_ = Field(model_->kind, model_->form);
  // The colours of an active window caption.
  QPalette p = selected_->palette();
  const QPalette app = QApplication::palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    // Base and Text are set for every colour group, so the highlight also shows while the dialog
    // is inactive or the field is disabled.
    p.setColor(group, QPalette::Base, app.color(QPalette::Active, QPalette::Highlight));
    p.setColor(group, QPalette::Text, app.color(QPalette::Active, QPalette::HighlightedText));
  }
  selected_->setPalette(p);
  // The form list is usable only while both lists have a current item.
  form_->setEnabled(kind_->currentIndex() >= 0 && form_->currentIndex() >= 0);
}

void ChecksumForm::Calculate(bool insert) {
  if (model_ == nullptr) return;
  TakeInputs();
  // Both kinds of calculation show the hourglass and take no second click
  // while they work.
  for (QPushButton* b : {calc_, insert_btn_, close_}) b->setEnabled(false);
  // Written is the starting value, so a plain calculation always goes on to refresh the fields.
  auto outcome = ChecksumDialogModel::InsertOutcome::Written;
  if (insert) {
    outcome = model_->CalculateAndInsert(*buffer_, *messages_, texts_);
  } else {
    messages_->BusyCursor(true);
    model_->Calculate(*buffer_);
    messages_->BusyCursor(false);
  }
  for (QPushButton* b : {calc_, insert_btn_, close_}) b->setEnabled(true);
  // When the insertion does not write, the focus goes to the insert address so it can be
  // corrected. The old results stay on screen.
  if (outcome != ChecksumDialogModel::InsertOutcome::Written) {
    insert_->setFocus(Qt::OtherFocusReason);
    insert_->selectAll();
    return;
  }
  // The range is read back from the model, so the edits show the range it actually used.
  start_->SetValue(model_->start);
  end_->SetValue(model_->end);
  ShowResults();
  close_->setFocus(Qt::OtherFocusReason);
}

bool ChecksumForm::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses are handled, and only while a model is bound.
  if (event->type() != QEvent::KeyPress || model_ == nullptr)
    return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const bool in_lists = watched == kind_ || watched == form_;
  // Return and Enter move the focus along start, end, the lists, size, insert address and
  // Calculate. From either list the move goes straight to size. From the buttons there is no next
  // control, so the key falls through to the normal handling and presses the button.
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    QWidget* next = nullptr;
    if (watched == start_)
      next = end_;
    else if (watched == end_)
      next = kind_;
    else if (in_lists)
      next = size_;
    else if (watched == size_)
      next = insert_;
    else if (watched == insert_)
      next = calc_;
    if (next != nullptr) {
      next->setFocus(Qt::TabFocusReason);
      if (auto* e = qobject_cast<QLineEdit*>(next)) e->selectAll();
      return true;
    }
    return QDialog::eventFilter(watched, event);
  }
  // Escape, Tab and Backtab pass through, so the dialog still closes and the focus still moves.
  // Any other key is swallowed, so typing cannot change a list. The lists are then set from the
  // model with their signals blocked, so reselect does not write the same values back.
  if (in_lists) {
    // Every key there moves the selection in the matrix or is dropped.
    using A = ChecksumDialogModel::Arrow;
    switch (key->key()) {
      case Qt::Key_Up: model_->Move(A::Up); break;
      case Qt::Key_Down: model_->Move(A::Down); break;
      case Qt::Key_Left: model_->Move(A::Left); break;
      case Qt::Key_Right: model_->Move(A::Right); break;
      case Qt::Key_Escape:
      case Qt::Key_Tab:
      case Qt::Key_Backtab: return QDialog::eventFilter(watched, event);
      default: break;
    }
    {
      const QSignalBlocker b1(kind_), b2(form_);
      kind_->setCurrentIndex(model_->kind);
      form_->setCurrentIndex(model_->form);
    }
    ShowSelection();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace ks::ui
