/*
 * Builds the load, save and plain open dialogs on Qt's widget-based QFileDialog, with a
 * directory-history panel above and, except for plain open, a format and buffer-range panel below.
 * QtFileDialogRunner::Run creates an ExtendedFileDialog for one mode, runs it modally, and copies
 * the chosen file, the 1-based filter index and the bottom panel's values into a FileDialogAnswer.
 * The dialog's signal handlers keep the typed name's extension in step with the chosen filter and
 * the history combo in step with the current folder. accept() runs the name and range checks
 * before letting the dialog close. The runner also answers the Intel HEX segment question through
 * a small hexadecimal input box.
 */
#include "files/ui/file_dialog_runner.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <vector>

#include "common/ui/qt_text.hpp"
#include "files/format_table.hpp"

namespace ks::ui {
namespace {

// Casting to unsigned first makes a negative value print as its 32-bit two's complement instead of
// with a minus sign; the digits are upper case with no prefix, so 255 gives "FF".
QString Hex(std::int32_t v) {
  return QString::number(static_cast<unsigned>(v), 16).toUpper();
}

// Passed to the history model functions as their test for whether a listed folder still exists.
bool FolderExists(const std::string& dir) {
  return QFileInfo(FromCore(dir)).isDir();
}

// Puts `top` above and `bottom` (may be null) below everything the file
// dialog's own grid layout holds.
void PlacePanels(QFileDialog& dialog, QWidget* top, QWidget* bottom) {
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  // Without a grid the panels are simply appended, top first; with no layout at all nothing is
  // placed.
  if (grid == nullptr) {
    if (dialog.layout() != nullptr) {
      dialog.layout()->addWidget(top);
      if (bottom != nullptr) dialog.layout()->addWidget(bottom);
    }
    return;
  }
  struct Placed {
    QLayoutItem* item;
    int row, column, rows, columns;
  };
  std::vector<Placed> items;
  // Items are taken from the highest index down because takeAt renumbers the items after the one
  // removed; each position is read before its item is taken.
  for (int i = grid->count() - 1; i >= 0; --i) {
    Placed p{nullptr, 0, 0, 0, 0};
    grid->getItemPosition(i, &p.row, &p.column, &p.rows, &p.columns);
    p.item = grid->takeAt(i);
    items.push_back(p);
  }
  // Every item goes back one row lower, which frees row 0 for the top panel.
  for (const Placed& p : items) grid->addItem(p.item, p.row + 1, p.column, p.rows, p.columns);
  // Counted after the re-adding, so the top panel spans every column the dialog uses.
  const int columns = grid->columnCount();
  grid->addWidget(top, 0, 0, 1, columns);
  // rowCount() now points past the last used row, so the bottom panel lands below everything.
  if (bottom != nullptr) grid->addWidget(bottom, grid->rowCount(), 0, 1, columns);
}

}  // namespace

// --- bottom panel ---------------------------------------------------------------

FileExtensionPanel::FileExtensionPanel(const FileDialogSetup& setup, bool save,
                                       const TextService& texts, QWidget* parent)
    : QGroupBox(FromCore(setup.panel_caption), parent),
      save_(save),
      max_(setup.range_max),
      texts_(texts) {
  setObjectName("TformExtDlg");
  const auto tr = [&texts](const char* s) { return FromCore(texts.Translate(s)); };
  auto* grid = new QGridLayout(this);
  // One validator shared by both range fields and owned by the panel; it accepts zero to six hex
  // digits, so an empty field is allowed while typing.
  const auto hex6 = new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,6}"), this);
  // Only a load dialog gets the format list and the check box; in a save dialog auto_ and formats_
  // stay null, which UpdateEnabled and Fill allow for.
  if (!save) {
    auto* label = new QLabel(tr("Format"), this);
    formats_ = new QComboBox(this);
    formats_->setObjectName("cbVyberTyp");
    for (const auto& f : setup.formats) formats_->addItem(FromCore(f));
    // The stored choice is turned into an index by RecallFormatChoice, which is given the number
    // of entries in the list.
    formats_->setCurrentIndex(
        RecallFormatChoice(setup.format_choice, static_cast<int>(formats_->count())));
    label->setBuddy(formats_);
    auto_ = new QCheckBox(tr("Automatic file format recognition"), this);
    auto_->setObjectName("checkAutoFileFormat");
    auto_->setChecked(setup.auto_format);
    grid->addWidget(label, 0, 0);
    grid->addWidget(formats_, 0, 1, 1, 2);
    grid->addWidget(auto_, 0, 3, 1, 3);
    // Toggling recognition and changing the format both re-evaluate which controls are enabled.
    connect(auto_, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(formats_, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabled(); });
  }
  start_ = new QLineEdit(Hex(setup.range_start), this);
  start_->setObjectName("HexEdStart");
  end_ = new QLineEdit(Hex(setup.range_end), this);
  end_->setObjectName("HexEdEnd");
  // Width of seven zeros plus 16 pixels of padding, fixed so six digits always fit.
  const int digits = fontMetrics().horizontalAdvance(QStringLiteral("0000000"));
  int column = 0;
  // Row 1 holds label, edit and an "h" suffix for each field: start in columns 0 to 2, end in 3 to
  // 5; the stretch on column 6 keeps them packed to the left.
  for (auto [edit, caption] :
       {std::pair{start_, "Buffer Start:"}, std::pair{end_, "Buffer End:"}}) {
    edit->setValidator(hex6);
    edit->setMaxLength(6);
    edit->setFixedWidth(digits + 16);
    auto* label = new QLabel(tr(caption), this);
    label->setBuddy(edit);
    grid->addWidget(label, 1, column);
    grid->addWidget(edit, 1, column + 1);
    grid->addWidget(new QLabel(QStringLiteral("h"), this), 1, column + 2);
    column += 3;
  }
  grid->setColumnStretch(6, 1);
  // Run once here so the first enabled state matches the setup before any signal arrives.
  UpdateEnabled();
}

void FileExtensionPanel::UpdateEnabled() {
  // In a save dialog auto_ and formats_ are null, so BottomPanel gets recognition off and format
  // index 0.
  const ExtPanelState s =
      BottomPanel(save_ ? kDialogSave : kDialogLoad, auto_ != nullptr && auto_->isChecked(),
                  formats_ != nullptr ? formats_->currentIndex() : 0, texts_);
  if (formats_ != nullptr) formats_->setEnabled(s.format_group);
  start_->setEnabled(s.range);
  end_->setEnabled(s.range);
}

CloseCheck FileExtensionPanel::Check(const std::string& caption) const {
  // A disabled range is not checked; the result is a default CloseCheck, the same value accept()
  // starts from.
  if (!start_->isEnabled()) return {};
  return CheckRange(ToCore(start_->text()), ToCore(end_->text()), save_, caption, texts_);
}

void FileExtensionPanel::Fill(FileDialogAnswer& answer) const {
  // In a save dialog the format fields of the answer are left as they were.
  if (!save_) {
    answer.auto_format = auto_->isChecked();
    answer.format_choice = formats_->currentIndex();
  }
  // A blank end field means the whole range: with range_max 0xFFFF and an empty end, range_end
  // becomes 0xFFFF.
  answer.range_start = RangeValue(ToCore(start_->text()), max_);
  answer.range_end =
      end_->text().trimmed().isEmpty() ? max_ : RangeValue(ToCore(end_->text()), max_);
}

// --- top panel -------------------------------------------------------------------

FileDialogTopPanel::FileDialogTopPanel(const TextService& texts, QWidget* parent)
    : QWidget(parent) {
  setObjectName("TformSubTop");
  const auto tr = [&texts](const char* s) { return FromCore(texts.Translate(s)); };
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  label_ = new QLabel(tr("Set working directory"), this);
  label_->setObjectName("lblDirHistory");
  history_ = new QComboBox(this);
  history_->setObjectName("ComboDirHistory");
  history_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The combo grows with the row but asks for room for at least 30 characters.
  history_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  history_->setMinimumContentsLength(30);
  label_->setBuddy(history_);
  preview_ = new QToolButton(this);
  preview_->setObjectName("btnPreview");
  preview_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  preview_->setToolTip(tr("View/Edit file"));
  add_ = new QToolButton(this);
  add_->setObjectName("btnAdddirToHistory");
  add_->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
  add_->setToolTip(tr("Add current directory to Directory history"));
  row->addWidget(label_);
  row->addWidget(history_, 1);
  row->addWidget(preview_);
  row->addWidget(add_);
}

// --- the dialog -----------------------------------------------------------------

ExtendedFileDialog::ExtendedFileDialog(FileDialogMode mode, const FileDialogSetup& setup,
                                       FileDialogHost& host, const TextService& texts,
                                       QWidget* parent)
    : QFileDialog(parent, FromCore(setup.title), FromCore(setup.initial_dir)),
      mode_(mode),
      filter_text_(setup.filter),
      host_(host),
      texts_(texts) {
  const bool save = mode == kDialogSave;
  setObjectName(save ? "SaveDlgPrj" : "OpenDlgPrj");
  // The desktop's own dialog has no Qt grid layout, which PlacePanels needs in order to insert the
  // panels.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Loading requires an existing file; saving accepts any name.
  setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  filters_ = QtFileDialogRunner::NameFilters(setup.filter);
  setNameFilters(filters_);
  // filter_index is 1-based; a value outside the list leaves Qt's default selection.
  if (setup.filter_index >= 1 && setup.filter_index <= filters_.size())
    selectNameFilter(filters_[setup.filter_index - 1]);
  if (!setup.file_name.empty()) selectFile(FromCore(setup.file_name));
  const std::string type_label = texts.Translate("Files of &type:");
  // The dialog's own label shows no mnemonic: an "&" would stand there as is.
  if (type_label != "Files of &type:")
    setLabelText(QFileDialog::FileType, FromCore(type_label).remove('&'));

  top_ = new FileDialogTopPanel(texts, this);
  if (mode != kDialogPlainOpen) bottom_ = new FileExtensionPanel(setup, save, texts, this);
  PlacePanels(*this, top_, bottom_);
  // The name line edit of Qt's widget-based dialog is found by its object name; if it is not found
  // it stays null and the handlers that rewrite the name do nothing.
  name_field_ = findChild<QLineEdit*>("fileNameEdit");

  connect(this, &QFileDialog::filterSelected, this, &ExtendedFileDialog::TypeChanged);
  connect(this, &QFileDialog::currentChanged, this, &ExtendedFileDialog::FileChanged);
  // Entering a folder rebuilds the list so that the new folder is listed first.
  connect(this, &QFileDialog::directoryEntered, this, [this] { RebuildHistoryList(); });
  connect(top_->History(), &QComboBox::activated, this, &ExtendedFileDialog::HistoryPicked);
  connect(top_->AddDirectory(), &QToolButton::clicked, this, [this] {
    // The folder is stored with a trailing separator.
    host_.AddToDirectoryHistory(WithTrailingSeparator(ToCore(directory().absolutePath())));
    RebuildHistoryList();
  });
  connect(top_->Preview(), &QToolButton::clicked, this, &ExtendedFileDialog::PreviewFile);
  RebuildHistoryList();
}

void ExtendedFileDialog::RebuildHistoryList() {
  const std::vector<std::string> items =
      BuildHistoryList(ToCore(directory().absolutePath()), host_.DirectoryHistory(), FolderExists);
  QComboBox* combo = top_->History();
  // Signals are blocked while the combo is cleared and refilled, so the programmatic changes emit
  // nothing.
  const QSignalBlocker quiet(combo);
  combo->clear();
  for (const std::string& item : items) combo->addItem(FromCore(item));
  // An empty list leaves the combo disabled.
  combo->setEnabled(combo->count() > 0);
  combo->setCurrentIndex(0);
}

void ExtendedFileDialog::TypeChanged(const QString& filter) {
  if (name_field_ == nullptr) return;
  // indexOf gives -1 for an unknown filter, so the index becomes 0; otherwise it is 1-based,
  // matching setup.filter_index.
  const int index = static_cast<int>(filters_.indexOf(filter)) + 1;
  name_field_->setText(FromCore(
      NameForType(ToCore(name_field_->text()), filter_text_, index, ToCore(last_selected_))));
}

void ExtendedFileDialog::FileChanged(const QString& path) {
  // Only files are remembered; selecting a folder keeps the previous last_selected_.
  if (!QFileInfo(path).isFile()) return;
  last_selected_ = path;
  if (name_field_ == nullptr) return;
  const int index = static_cast<int>(filters_.indexOf(selectedNameFilter())) + 1;
  const QString text = FromCore(
      NameForType(ToCore(name_field_->text()), filter_text_, index, ToCore(last_selected_)));
  // The field is rewritten only when the name really changes, so the user's cursor is not moved to
  // the end on every selection.
  if (text != name_field_->text()) name_field_->setText(text);
}

void ExtendedFileDialog::HistoryPicked(int index) {
  // The entries are read back from the combo so PickHistoryEntry sees exactly what was listed.
  std::vector<std::string> items;
  for (int i = 0; i < top_->History()->count(); ++i)
    items.push_back(ToCore(top_->History()->itemText(i)));
  const HistoryPick pick = PickHistoryEntry(items, index, FolderExists, texts_);
  // Navigating also records the folder in the host's history; otherwise any message from the pick
  // is shown.
  if (!pick.navigate_to.empty()) {
    setDirectory(FromCore(pick.navigate_to));
    host_.AddToDirectoryHistory(pick.navigate_to);
  } else if (!pick.message.empty()) {
    Warn(FromCore(texts_.Translate("Set working directory")), FromCore(pick.message));
  }
  RebuildHistoryList();
}

void ExtendedFileDialog::PreviewFile() {
  // value(0) gives an empty string when nothing is selected, which counts as a missing file.
  const QString file = selectedFiles().value(0);
  const bool exists = !file.isEmpty() && QFileInfo(file).isFile();
  const QString caption = FromCore(texts_.Translate("View file"));
  if (!exists) {
    Warn(caption, FromCore(PreviewWarning(ToCore(file), false, texts_)));
    return;
  }
  std::string error;
  // The host's error text is not shown; the message names the file instead.
  if (!host_.ViewFile(ToCore(file), error))
    Warn(caption, FromCore(FormatText(texts_.Translate("File \"%s\" can not be executed..."),
                                      ToCore(file))));
}

void ExtendedFileDialog::Warn(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Warning, BoxTitle(caption), text, QMessageBox::Ok, this);
  box.setObjectName("fileDialogWarning");
  box.exec();
}

void ExtendedFileDialog::accept() {
  const std::string caption = ToCore(windowTitle());
  CloseCheck check;
  // The name check runs first, and the range check only once the name has passed.
  if (name_field_ != nullptr) check = CheckFileName(ToCore(name_field_->text()), caption, texts_);
  if (check.ok && bottom_ != nullptr) check = bottom_->Check(caption);
  if (!check.ok) {
    Warn(FromCore(check.caption), FromCore(check.message));
    // The field named by the failed check gets focus with its text selected, and the dialog stays
    // open.
    QLineEdit* field = check.focus == CloseFocus::Start ? bottom_->Start()
                       : check.focus == CloseFocus::End ? bottom_->End()
                                                        : name_field_;
    if (field != nullptr) {
      field->setFocus();
      field->selectAll();
    }
    return;
  }
  QFileDialog::accept();
}

// --- the runner -------------------------------------------------------------------

QStringList QtFileDialogRunner::NameFilters(const std::string& filter) {
  // For "Hex (*.hex)|*.hex|Binary|*.bin" the loop gives "Hex (*.hex)" and "Binary (*.bin)"; a
  // trailing part without its mask is dropped, and "|*.txt" gives "*.txt (*.txt)".
  QStringList out;
  const QStringList parts = FromCore(filter).split('|');
  // One entry per pair, so that an entry's position is its filter index; an
  // entry without a name is named by its mask.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString mask = parts[i + 1].trimmed();
    const QString name = parts[i].isEmpty() ? mask : parts[i];
    // Qt reads the patterns from the parentheses of the name.
    out << (name.contains('(') ? name : QString("%1 (%2)").arg(name, mask));
  }
  return out;
}

bool QtFileDialogRunner::Run(FileDialogMode mode, const FileDialogSetup& setup,
                             FileDialogAnswer& answer, QWidget* parent) {
  // The guard resets mode_ to kDialogNone on every way out of Run, including the early return on
  // cancel, so Mode() reports a dialog only while one runs.
  struct ModeScope {
    FileDialogMode& mode;
    ~ModeScope() { mode = kDialogNone; }
  } scope{mode_};
  mode_ = mode;
  // An explicit parent takes precedence over the runner's own.
  QWidget* over = parent != nullptr ? parent : parent_;
  ExtendedFileDialog dialog(mode, setup, *host_, texts_, over);
  const int result = dialog.exec();
  // The window the dialog stood over gets the keyboard back: closed from a
  // field of its own panels (Enter in the range's end), the dialog left no
  // window active, and the main window's shortcuts stayed dead until a click.
  dialog.hide();
  if (over != nullptr && over->window()->isVisible()) over->window()->activateWindow();
  // On cancel, or with nothing selected, the answer is left untouched.
  if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  answer.file_name = ToCore(dialog.selectedFiles().first());
  answer.filter_index = static_cast<int>(dialog.Filters().indexOf(dialog.selectedNameFilter())) + 1;
  // An unmatched filter yields 0, which is raised to 1.
  if (answer.filter_index < 1) answer.filter_index = 1;
  // Only load and save dialogs have the panel with format and range values.
  if (dialog.Bottom() != nullptr) dialog.Bottom()->Fill(answer);
  return true;
}

bool QtFileDialogRunner::RunLoadDialog(const FileDialogSetup& setup, FileDialogAnswer& answer) {
  return Run(kDialogLoad, setup, answer, nullptr);
}

bool QtFileDialogRunner::RunSaveDialog(const FileDialogSetup& setup, FileDialogAnswer& answer) {
  return Run(kDialogSave, setup, answer, nullptr);
}

QString QtFileDialogRunner::RunPlainOpenDialog(const QString& title, const std::string& filter,
                                               QWidget* parent) {
  // A plain open dialog needs only a title and filter; its answer carries just the file name.
  FileDialogSetup setup;
  setup.title = ToCore(title);
  setup.filter = filter;
  setup.filter_index = 1;
  FileDialogAnswer answer;
  if (!Run(kDialogPlainOpen, setup, answer, parent)) return {};
  return FromCore(answer.file_name);
}

bool QtFileDialogRunner::AskNewSegment(std::uint16_t& segment) {
  QInputDialog dialog(parent_);
  dialog.setObjectName("SegmentDialog");
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setLabelText(FromCore(texts_.Translate("Please enter a new segment: ")));
  dialog.setTextValue("0");
  // The input box's line edit is limited to four hex digits, so every accepted value fits in 16
  // bits.
  if (auto* edit = dialog.findChild<QLineEdit*>()) {
    edit->setMaxLength(4);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,4}"), edit));
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  bool ok = false;
  const unsigned v = dialog.textValue().toUInt(&ok, 16);
  // A blank entry fails to parse and gives segment 0 while still counting as answered; only
  // cancelling returns false. "1A2" gives 0x1A2.
  segment = ok ? static_cast<std::uint16_t>(v) : 0;
  return true;
}

}  // namespace ks::ui
