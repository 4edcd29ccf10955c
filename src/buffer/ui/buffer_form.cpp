/*
 * The buffer editor window: an info and address line, a bar of function-key buttons, the hex grid
 * view and a status line. Open builds the grid cells and the BufferEditorModel, replaces the grid
 * view, fills the symbol completer and turns off the host's pump until done turns it back on.
 * Buttons, function keys and grid requests all go through RunAction. It handles closing, go-to,
 * edit mode and the 8/16-bit switch itself, and hands the rest to the host with a refresh
 * callback. Rebuild refreshes everything that depends on the presentation; UpdateState refreshes
 * only the mode, symbol and address after the cursor moves.
 */
#include "buffer/ui/buffer_form.hpp"

#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "common/ui/reset_speed_button.hpp"

namespace ks::ui {

namespace {

// The tooltip is the translated hint followed by the untranslated key; the button shows the label.
struct ButtonText {
  EditorAction action;
  const char* hint;
  const char* key;
  const char* label;
};

// The function-key buttons in their order on the window.
constexpr ButtonText kButtons[] = {
    {EditorAction::Close, "Close", " (ESC)", "Esc"},
    {EditorAction::Help, "Help", " (F1)", "F1"},
    {EditorAction::Fill, "Fill block", " (F2)", "F2"},
    {EditorAction::Erase, "Erase buffer", " (Ctrl+F2)", "^F2"},
    {EditorAction::RandomFill, "Fill whole buffer with random data", " (Ctrl+Shift+F2)",
     "^\u21e7F2"},
    {EditorAction::Copy, "Copy block", " (F3)", "F3"},
    {EditorAction::Move, "Move block", " (F4)", "F4"},
    {EditorAction::Swap, "Swap block", " (F5)", "F5"},
    {EditorAction::Print, "Print Buffer", " (F6)", "F6"},
    {EditorAction::Find, "Find text", " (F7)", "F7"},
    {EditorAction::Replace, "Replace text", " (F8)", "F8"},
    {EditorAction::GoTo, "Go to address...", " (F9)", "F9"},
    {EditorAction::ToggleEdit, "View/Edit Buffer", " (F10)", "F10"},
    {EditorAction::Checksum, "Checksum", " (F12)", "F12"},
};

}  // namespace

BufferForm::BufferForm(const TextService& texts, QWidget* parent) : QDialog(parent), texts_(texts) {
  auto* top = new QVBoxLayout(this);
  auto* line = new QHBoxLayout;
  info_ = new QLabel(this);
  mode_ = new QLabel(this);
  address_ = new HexEdit(this);
  address_->SetBase(NumBase::ebHex);
  auto* addr_label = new QLabel(QString::fromStdString(texts_.Translate("Current address:")), this);
  b8_ = new QToolButton(this);
  b16_ = new QToolButton(this);
  b8_->setText(QString::fromStdString(texts_.Translate("8 bit")));
  b16_->setText(QString::fromStdString(texts_.Translate("16 bit")));
  // Checkable and mutually exclusive, so they show the current width; they take no focus, so the
  // grid keeps the keyboard.
  for (QToolButton* b : {b8_, b16_}) {
    b->setCheckable(true);
    b->setAutoExclusive(true);
    b->setFocusPolicy(Qt::NoFocus);
  }
  line->addWidget(info_);
  line->addSpacing(12);
  line->addWidget(mode_);
  line->addSpacing(12);
  symbol_ = new QLabel(this);
  line->addWidget(symbol_);
  line->addStretch(1);
  symbol_edit_ = new QLineEdit(this);
  symbol_edit_->setPlaceholderText(QString::fromStdString(texts_.Translate("Symbol or address")));
  symbol_edit_->setToolTip(QString::fromStdString(
      texts_.Translate("Go to a symbol of the executable, or to an address")));
  line->addWidget(symbol_edit_);
  line->addWidget(addr_label);
  line->addWidget(address_);
  line->addWidget(b8_);
  line->addWidget(b16_);
  top->addLayout(line);

  auto* bar = new QHBoxLayout;
  for (const ButtonText& t : kButtons) {
    auto* b = new QToolButton(this);
    b->setText(QString::fromUtf8(t.label));
    b->setToolTip(QString::fromStdString(texts_.Translate(t.hint)) + QString::fromUtf8(t.key));
    // No button takes the focus, so keys keep going to the grid or the address field.
    b->setFocusPolicy(Qt::NoFocus);
    const EditorAction a = t.action;
    connect(b, &QToolButton::clicked, this, [this, a] { RunAction(a); });
    // Kept by action, so Rebuild can enable each button and Button can find it.
    buttons_[a] = b;
    bar->addWidget(b);
  }
  bar->addStretch(1);
  reset_ = new ResetSpeedButton(this);
  reset_->setToolTip(
      QString::fromStdString(texts_.Translate("Turn on/off RESET of current logical simulator")));
  reset_->setFocusPolicy(Qt::NoFocus);
  download_ = new QToolButton(this);
  download_->setText(QStringLiteral("\u21e9"));
  download_->setToolTip(QString::fromStdString(
      texts_.Translate("Transfer data to current logical simulator by current download sequence")));
  download_->setFocusPolicy(Qt::NoFocus);
  bar->addWidget(reset_);
  bar->addWidget(download_);
  top->addLayout(bar);

  grid_holder_ = new QWidget(this);
  auto* holder = new QVBoxLayout(grid_holder_);
  holder->setContentsMargins(0, 0, 0, 0);
  top->addWidget(grid_holder_, 1);
  status_ = new QLabel(this);
  top->addWidget(status_);

  // Only a click on the other width switches; a click on the width already checked does nothing.
  connect(b8_, &QToolButton::clicked, this, [this] {
    if (model_ && model_->grid.Width() != TSirkaSlova::_8bitov)
      RunAction(EditorAction::SwitchPresentation);
  });
  connect(b16_, &QToolButton::clicked, this, [this] {
    if (model_ && model_->grid.Width() != TSirkaSlova::_16bitov)
      RunAction(EditorAction::SwitchPresentation);
  });
  connect(reset_, &QToolButton::clicked, this, [this] {
    if (!host_) return;
    host_->ToggleReset();
    // The button's state is read back from the host rather than flipped here.
    reset_->SetResetOn(host_->ResetOn());
  });
  connect(download_, &QToolButton::clicked, this, [this] {
    if (!host_) return;
    host_->Download();
    // The download may change the buffer, so everything is rebuilt.
    Rebuild();
  });
  connect(address_, &HexEdit::ValueCommitted, this, [this](qint64 v) {
    // An address outside 0..n - 1 leaves the cursor and the grid unchanged.
    if (model_ && model_->grid.GoToAddress(static_cast<std::int32_t>(v))) grid_->Refresh();
    UpdateState();
  });
  connect(address_, &QLineEdit::returnPressed, this, [this] { grid_->setFocus(); });
  connect(symbol_edit_, &QLineEdit::returnPressed, this, &BufferForm::GoToSymbol);
}

BufferForm::~BufferForm() {
  // Hidden while its parts still live: hiding moves the keyboard focus, and
  // the fields' focus handlers read the model, which goes before QDialog's
  // own destructor would hide the window.
  hide();
}

void BufferForm::GoToSymbol() {
  if (!model_) return;
  const std::string target = symbol_edit_->text().toStdString();
  // GoTo takes a symbol name or an address; on success the grid gets the keyboard.
  if (model_->GoTo(target)) {
    grid_->Refresh();
    UpdateState();
    grid_->setFocus();
    return;
  }
  // On failure the field keeps its text and the status line names it.
  status_->setText(QString::fromStdString(
      FormatText(texts_.Translate("No symbol or address \"%s\" in this buffer"), target)));
}

bool BufferForm::Open(const BufferEditorOpening& opening, BufferEditorHost& host, bool modal) {
  host_ = &host;
  cells_ = std::make_unique<BufferGridCells>(host.Buffer(), opening.width);
  auto model = std::make_unique<BufferEditorModel>(*cells_, texts_);
  // When the model refuses the opening, false is returned before the grid view and the model are
  // replaced.
  if (!model->Open(opening)) return false;
  // The previous grid view is deleted before a new one is built over the new model's grid.
  delete grid_;
  model_ = std::move(model);
  grid_ = new HexGridView(model_->grid, *cells_, grid_holder_);
  grid_holder_->layout()->addWidget(grid_);
  connect(grid_, &HexGridView::ActionRequested, this, &BufferForm::RunAction);
  connect(grid_, &HexGridView::CursorChanged, this, &BufferForm::UpdateState);
  setWindowTitle(QString::fromStdString(model_->Caption()));
  const bool symbols = model_->HasSymbols();
  symbol_->setVisible(symbols);
  symbol_edit_->setVisible(symbols);
  symbol_edit_->clear();
  if (symbols) {
    QStringList names;
    for (const std::string& n : model_->SymbolNames()) names << QString::fromStdString(n);
    // Duplicate names are dropped; the completer matches case-sensitively anywhere in a name.
    names.removeDuplicates();
    auto* completer = new QCompleter(names, symbol_edit_);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    completer->setFilterMode(Qt::MatchContains);
    symbol_edit_->setCompleter(completer);
  }
  status_->setText(QString::fromStdString(
      texts_.Translate("Yellow cells: the download range of the active logical simulator")));
  reset_->SetResetOn(host.ResetOn());
  Rebuild();
  grid_->setFocus();
  // The host's pump stays off while the editor is open; done turns it on again.
  host.EnablePump(false);
  // Non-modal returns at once, modal only after the window closes; both return true.
  if (!modal) {
    show();
    return true;
  }
  exec();
  return true;
}

void BufferForm::Rebuild() {
  if (!model_) return;
  const HexGridModel& g = model_->grid;
  // Keeps the cells reading in the grid's current width after a switch.
  cells_->SetWidth(g.Width());
  info_->setText(QString::fromStdString(model_->InfoLine()));
  // The address field accepts 0..n - 1, in elements of the current presentation.
  address_->SetLimits(0, g.Elements() - 1);
  b8_->setChecked(g.Width() == TSirkaSlova::_8bitov);
  b16_->setChecked(g.Width() == TSirkaSlova::_16bitov);
  for (auto& [action, button] : buttons_) button->setEnabled(model_->Enabled(action));
  grid_->Refresh();
  UpdateState();
}

void BufferForm::UpdateState() {
  if (!model_) return;
  mode_->setText(QString::fromStdString(model_->ModeLine()));
  symbol_->setText(QString::fromStdString(model_->SymbolAtCursor()));
  // The field is not overwritten while the user is typing an address into it.
  if (!address_->hasFocus()) address_->SetValue(model_->grid.AktualnaAdresa());
}

QToolButton* BufferForm::Button(EditorAction action) const {
  const auto it = buttons_.find(action);
  // Null for an action without a button, such as the presentation switch.
  return it == buttons_.end() ? nullptr : it->second;
}

void BufferForm::RunAction(EditorAction action) {
  // Disabled actions are ignored, whether they come from a button, a key or the grid.
  if (!model_ || !model_->Enabled(action)) return;
  switch (action) {
    // reject ends in done, which leaves edit mode and gives the pump back to the host.
    case EditorAction::Close: reject(); return;
    case EditorAction::GoTo:
      // With symbols, the field that takes a name as well as an address.
      if (model_->HasSymbols()) {
        symbol_edit_->setFocus();
        symbol_edit_->selectAll();
      } else {
        address_->setFocus();
      }
      return;
    case EditorAction::ToggleEdit:
      model_->grid.ToggleEdit();
      grid_->Refresh();
      UpdateState();
      return;
    case EditorAction::SwitchPresentation:
      // Rebuilt only when the switch happened; it fails when the other presentation would hold
      // fewer than 10 elements.
      if (model_->grid.SwitchPresentation()) Rebuild();
      grid_->setFocus();
      return;
    default:
      // Other actions run in the host over the grid; the callback redraws whenever the host calls
      // it, and the grid is redrawn once more after the host returns.
      host_->RunAction(action, model_->grid, [this] {
        grid_->Refresh();
        UpdateState();
      });
      grid_->Refresh();
      UpdateState();
      return;
  }
}

void BufferForm::keyPressEvent(QKeyEvent* event) {
  // Function keys reach the window from the current-address field too.
  const int key = event->key();
  int fkey = -1;
  if (key == Qt::Key_Escape) fkey = 0;
  // Escape maps to 0 and F1..F12 to 1..12, so F9 gives 9.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) fkey = key - Qt::Key_F1 + 1;
  // Other keys keep the dialog's default handling.
  if (fkey < 0) return QDialog::keyPressEvent(event);
  unsigned mods = kModNone;
  if (event->modifiers() & Qt::ShiftModifier) mods |= kModShift;
  if (event->modifiers() & Qt::ControlModifier) mods |= kModCtrl;
  if (event->modifiers() & Qt::AltModifier) mods |= kModAlt;
  // The modifiers become kMod bits, so Ctrl+F2 becomes ActionForKey(2, kModCtrl).
  RunAction(ActionForKey(fkey, mods));
}

void BufferForm::done(int result) {
  // Edit mode is left before the window closes, whatever the result.
  if (model_ && model_->grid.Editing()) model_->grid.ToggleEdit();
  QDialog::done(result);
  // After the dialog has finished, the host gets its pump back and is told that the editor closed.
  if (host_) {
    host_->EnablePump(true);
    host_->Closed();
  }
}

}  // namespace ks::ui
