/*
 * Builds the Qt windows a search works through: the parameter dialog, a wait window with a counter
 * and Cancel, and the Yes/No/All/Abort question shown at a match. QtSearchWindows creates each
 * window on first use and keeps it for later searches, so each open or load resets the state left
 * from the last run. The parameter dialog copies a SearchParamModel into its widgets in Load and
 * copies them back in accept, and it stays open while the model's Accept refuses. During a search,
 * SearchCounter uses a timer to decide whether this look is due, and Pump acts on that decision by
 * processing events at most every kLookIntervalMs.
 */
#include "buffer/ui/search_dialogs.hpp"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

#include "common/help_contexts.hpp"
#include "common/ui/help_context.hpp"
#include "common/ui/qt_text.hpp"
#include "texts/ui/qt_translate.hpp"

namespace ks::ui {
namespace {

// A pattern group: the field with its "Hex:" and "Ascii:" labels.
WordPole* PatternGroup(QGroupBox* group, const TextService& texts, const char* name,
                       QList<QLabel*>& ascii) {
  // The field spans both label rows, and each Ascii label is collected so that Load can enable or
  // disable it.
  auto* g = new QGridLayout(group);
  auto* pole = new WordPole(group);
  pole->setObjectName(name);
  g->addWidget(new QLabel(Tr(texts, "Hex:"), group), 0, 0);
  auto* a = new QLabel(Tr(texts, "Ascii:"), group);
  ascii.push_back(a);
  g->addWidget(a, 1, 0);
  g->addWidget(pole, 0, 1, 2, 1);
  return pole;
}

}  // namespace

SearchParamDialog::SearchParamDialog(const TextService& texts, QWidget* parent)
    : QDialog(parent), texts_(texts) {
  setObjectName("SrchParamForm");
  auto* col = new QVBoxLayout(this);
  auto* find_group = new QGroupBox(Tr(texts, "&Text to find:"), this);
  // Both groups append to ascii_labels_, so it ends up holding two labels, the find label first.
  search_ = PatternGroup(find_group, texts, "wpSearch", ascii_labels_);
  col->addWidget(find_group);
  replace_group_ = new QGroupBox(Tr(texts, "&Replace with:"), this);
  replace_ = PatternGroup(replace_group_, texts, "wpReplace", ascii_labels_);
  col->addWidget(replace_group_);

  options_group_ = new QGroupBox(Tr(texts, "Options:"), this);
  auto* ol = new QVBoxLayout(options_group_);
  prompt_ = new QCheckBox(Tr(texts, "&Prompt on replace"), options_group_);
  ol->addWidget(prompt_);
  col->addWidget(options_group_);

  auto* row = new QHBoxLayout;
  auto* dir = new QGroupBox(Tr(texts, "Direction:"), this);
  auto* dl = new QVBoxLayout(dir);
  forward_ = new QRadioButton(Tr(texts, "Forwar&d"), dir);
  backward_ = new QRadioButton(Tr(texts, "&Backward"), dir);
  dl->addWidget(forward_);
  dl->addWidget(backward_);
  auto* origin = new QGroupBox(Tr(texts, "Origin:"), this);
  auto* orl = new QVBoxLayout(origin);
  from_cursor_ = new QRadioButton(Tr(texts, "&From cursor"), origin);
  entire_ = new QRadioButton(Tr(texts, "&Entire scope"), origin);
  orl->addWidget(from_cursor_);
  orl->addWidget(entire_);
  row->addWidget(dir);
  row->addWidget(origin);
  col->addLayout(row);

  auto* box = new QDialogButtonBox(this);
  // ok_ is kept so that Load can relabel it Find or Replace for the mode.
  ok_ = box->addButton(Tr(texts, "&Find"), QDialogButtonBox::AcceptRole);
  box->addButton(Tr(texts, "Cancel"), QDialogButtonBox::RejectRole);
  ok_->setDefault(true);
  col->addWidget(box);
  // accepted goes to the overridden accept, so the model check runs before the dialog closes.
  connect(box, &QDialogButtonBox::accepted, this, &SearchParamDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // Pattern fields follow the screen's resolution.
  const QScreen* screen = QApplication::primaryScreen();
  // Screens of 110 logical DPI or more get the larger pattern fields, and with no primary screen
  // the smaller size is used.
  const bool large = screen != nullptr && screen->logicalDotsPerInch() >= 110;
  for (WordPole* p : {search_, replace_}) p->setFixedSize(large ? QSize(312, 56) : QSize(262, 48));
}

void SearchParamDialog::Load(SearchParamModel& model) {
  model_ = &model;
  // Replace mode shows the replacement and options groups and find mode hides them, but both
  // pattern fields still get the type and are cleared.
  const bool replace = model.ReplaceMode();
  setWindowTitle(Tr(texts_, replace ? "Replace text" : "Find text"));
  SetHelpContext(this, replace ? kHelpReplace : kHelpFind);
  ok_->setText(Tr(texts_, replace ? "&Replace" : "&Find"));
  replace_group_->setVisible(replace);
  options_group_->setVisible(replace);
  for (WordPole* p : {search_, replace_}) {
    p->SetType(model.PatternType());
    // Both patterns start empty on every Load, and the model's stored search and replace are not
    // shown.
    p->Clear();
  }
  for (QLabel* l : ascii_labels_) l->setEnabled(model.AsciiLabelsEnabled());
  prompt_->setChecked(model.prompt);
  (model.backward ? backward_ : forward_)->setChecked(true);
  (model.entire_scope ? entire_ : from_cursor_)->setChecked(true);
  // adjustSize refits the dialog after groups have been shown or hidden.
  adjustSize();
  search_->setFocus(Qt::OtherFocusReason);
}

bool SearchParamDialog::Run(SearchParamModel& model) {
  Load(model);
  const bool ok = exec() == QDialog::Accepted;
  // With model_ cleared after exec, a later accept only closes the dialog and writes nothing into
  // the model.
  model_ = nullptr;
  return ok;
}

void SearchParamDialog::accept() {
  // With no bound model, accept just closes the dialog.
  if (model_ == nullptr) return QDialog::accept();
  model_->search = search_->Data();
  model_->replace = replace_->Data();
  model_->prompt = prompt_->isChecked();
  model_->backward = backward_->isChecked();
  model_->entire_scope = entire_->isChecked();
  // When the model refuses, the widgets keep their values and the dialog stays open, although the
  // model already holds the copied values.
  if (!model_->Accept()) return;  // shown again
  QDialog::accept();
}

WaitWindow::WaitWindow(const QString& caption, const QString& text, const QString& cancel,
                       QWidget* parent)
    : QDialog(parent) {
  // The window is application-modal, but the owner shows it with show() rather than exec, so the
  // running loop keeps going while it pumps events.
  SetHelpContext(this, kHelpSearchWindow);
  setWindowTitle(caption);
  setWindowModality(Qt::ApplicationModal);
  auto* col = new QVBoxLayout(this);
  col->addWidget(new QLabel(text, this));
  counter_ = new QLabel(this);
  counter_->setObjectName("Counter");
  col->addWidget(counter_);
  cancel_button_ = new QPushButton(cancel, this);
  col->addWidget(cancel_button_, 0, Qt::AlignHCenter);
  // Cancel goes through the overridden reject, which only records a request, so the window stays
  // open until its owner hides it.
  connect(cancel_button_, &QPushButton::clicked, this, &WaitWindow::reject);
}

ReplacePromptWindow::ReplacePromptWindow(const TextService& texts, QWidget* parent)
    : QDialog(parent), texts_(texts) {
  setObjectName("ReplaceForm");
  setWindowTitle(" " + Tr(texts, "Question"));
  auto* col = new QVBoxLayout(this);
  question_ = new QLabel(this);
  col->addWidget(question_);
  auto* row = new QHBoxLayout;
  col->addLayout(row);
  yes_ = new QPushButton(Tr(texts, "&Yes"), this);
  no_ = new QPushButton(Tr(texts, "&No"), this);
  all_ = new QPushButton(Tr(texts, "Replace &All"), this);
  abort_ = new QPushButton(Tr(texts, "Abort search"), this);
  // Auto-default is turned off on every button, so a button with focus doesn't become the Enter
  // target.
  for (QPushButton* b : {yes_, no_, all_, abort_}) {
    row->addWidget(b);
    b->setAutoDefault(false);
  }
  // "No" takes the focus (Space answers it), Enter answers "Yes".
  yes_->setDefault(true);
  // answer builds one slot per button: the slot stores the answer, then Abort rejects and the
  // other answers accept.
  auto answer = [this](PromptAnswer a) {
    return [this, a] {
      answer_ = a;
      if (a == PromptAnswer::Abort)
        reject();
      else
        accept();
    };
  };
  connect(yes_, &QPushButton::clicked, this, answer(PromptAnswer::Yes));
  connect(no_, &QPushButton::clicked, this, answer(PromptAnswer::No));
  connect(all_, &QPushButton::clicked, this, answer(PromptAnswer::ReplaceAll));
  connect(abort_, &QPushButton::clicked, this, answer(PromptAnswer::Abort));
}

void ReplacePromptWindow::Prepare(bool replace_mode) {
  // Escape is the answer left when the window closes without a button, as when the Escape key runs
  // QDialog::reject.
  answer_ = PromptAnswer::Escape;
  question_->setText(Tr(texts_, replace_mode ? "Replace?" : "Find next?"));
  all_->setVisible(replace_mode);
  abort_->setVisible(replace_mode);
  // The width follows the mode: 377 when all four buttons are shown, 202 when only Yes and No are.
  setFixedWidth(replace_mode ? 377 : 202);
  no_->setFocus(Qt::OtherFocusReason);
}

PromptAnswer ReplacePromptWindow::Ask(bool replace_mode) {
  Prepare(replace_mode);
  // The result of exec is ignored, and the answer is whatever the button slot stored, or Escape.
  exec();
  return answer_;
}

// Escape has no button, so it and any other value give nullptr.
QPushButton* ReplacePromptWindow::Button(PromptAnswer a) const {
  switch (a) {
    case PromptAnswer::Yes: return yes_;
    case PromptAnswer::No: return no_;
    case PromptAnswer::ReplaceAll: return all_;
    case PromptAnswer::Abort: return abort_;
    default: return nullptr;
  }
}

QtSearchWindows::QtSearchWindows(const TextService& texts, QWidget* parent)
    : texts_(texts), parent_(parent) {}
QtSearchWindows::~QtSearchWindows() = default;

SearchParamDialog* QtSearchWindows::ParamDialog() {
  // The dialog is created once and reused, and each Load resets its checkbox, radio buttons and
  // patterns.
  if (!params_) params_ = std::make_unique<SearchParamDialog>(texts_, parent_);
  return params_.get();
}

bool QtSearchWindows::RunParamDialog(SearchParamModel& model) {
  return ParamDialog()->Run(model);
}

bool QtSearchWindows::OpenSearchWindow() {
  if (!search_window_)
    search_window_ =
        std::make_unique<WaitWindow>(Tr(texts_, "Search"), Tr(texts_, "Searching in progress..."),
                                     Tr(texts_, "Cancel"), parent_);
  // The counter is blanked and any leftover cancel request is dropped before the window shows, so
  // a Cancel from the previous search can't stop this one.
  search_window_->SetCounter("");
  search_window_->TakeCancel();
  search_window_->show();
  // With the timer invalidated, the first SearchCounter after opening is always a due look.
  last_look_.invalidate();
  return true;
}

void QtSearchWindows::CloseSearchWindow() {
  if (search_window_) search_window_->hide();
}

void QtSearchWindows::SearchCounter(std::string_view text) {
  // For example, if the timer started 25 ms ago, a look is due because 25 >= 20, but at 5 ms it
  // isn't and the counter keeps its old text.
  look_due_ = !last_look_.isValid() || last_look_.elapsed() >= kLookIntervalMs;
  // The counter is rewritten only on a due look and only while the window is visible.
  if (look_due_ && search_window_ && search_window_->isVisible())
    search_window_->SetCounter(FromCore(text));
}

void QtSearchWindows::Pump() {
  if (!look_due_) return;
  // The timer restarts here rather than in SearchCounter, so the interval is measured from the
  // last time events were processed.
  look_due_ = false;
  last_look_.start();
  // processEvents delivers Cancel clicks and repaints, and the request is read later through
  // TakeSearchCancel.
  QCoreApplication::processEvents();
}

bool QtSearchWindows::TakeSearchCancel() {
  // Taking the request clears it, so each Cancel is reported once, and the result is false before
  // the window exists.
  return search_window_ && search_window_->TakeCancel();
}

PromptAnswer QtSearchWindows::ReplacePrompt(bool replace_mode) {
  if (!prompt_) prompt_ = std::make_unique<ReplacePromptWindow>(texts_, parent_);
  return prompt_->Ask(replace_mode);
}

void QtSearchWindows::OpenReplaceAllWindow() {
  if (!replace_all_window_)
    replace_all_window_ = std::make_unique<WaitWindow>(" " + Tr(texts_, "Replace all"),
                                                       Tr(texts_, "Replacing all in progress..."),
                                                       Tr(texts_, "Cancel"), parent_);
  // Any leftover cancel request is dropped before showing, as for the search window, but this
  // window has no counter to reset.
  replace_all_window_->TakeCancel();
  replace_all_window_->show();
}

void QtSearchWindows::CloseReplaceAllWindow() {
  if (replace_all_window_) replace_all_window_->hide();
}

bool QtSearchWindows::TakeReplaceAllCancel() {
  return replace_all_window_ && replace_all_window_->TakeCancel();
}

}  // namespace ks::ui
