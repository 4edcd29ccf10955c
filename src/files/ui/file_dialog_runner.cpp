#include "files/ui/file_dialog_runner.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "common/ui/qt_text.hpp"
#include "files/format_table.hpp"

namespace ks::ui {
namespace {

QString Hex(std::int32_t v) {
  return QString::number(static_cast<unsigned>(v), 16).toUpper();
}

std::int32_t ParseHex(const QLineEdit* e, std::int32_t fallback, std::int32_t max) {
  bool ok = false;
  const std::int64_t v = e->text().toLongLong(&ok, 16);
  if (!ok) return fallback;
  return static_cast<std::int32_t>(v > max ? max : v);
}

}  // namespace

FileExtensionPanel::FileExtensionPanel(const FileDialogSetup& setup, bool save,
                                       const TextService& texts, QWidget* parent)
    : QGroupBox(FromCore(setup.panel_caption), parent), save_(save), max_(setup.range_max) {
  auto* layout = new QFormLayout(this);
  const auto hex6 = new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{1,6}"), this);
  if (!save) {
    auto_ = new QCheckBox(FromCore(texts.Translate("Automatic file format recognition")), this);
    auto_->setObjectName("checkAutoFileFormat");
    auto_->setChecked(setup.auto_format);
    layout->addRow(auto_);
    formats_ = new QComboBox(this);
    formats_->setObjectName("cbVyberTyp");
    for (const auto& f : setup.formats) formats_->addItem(FromCore(f));
    formats_->setCurrentIndex(setup.format_choice >= 0 && setup.format_choice < formats_->count()
                                  ? setup.format_choice
                                  : 0);
    layout->addRow(formats_);
    connect(auto_, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(formats_, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabled(); });
  }
  start_ = new QLineEdit(Hex(setup.range_start), this);
  start_->setObjectName("HexEdStart");
  end_ = new QLineEdit(Hex(setup.range_end), this);
  end_->setObjectName("HexEdEnd");
  for (QLineEdit* e : {start_, end_}) {
    e->setValidator(hex6);
    e->setMaxLength(6);
  }
  layout->addRow(new QLabel(FromCore(texts.Translate("Buffer Start:")), this), start_);
  layout->addRow(new QLabel(FromCore(texts.Translate("Buffer End:")), this), end_);
  UpdateEnabled();
}

void FileExtensionPanel::UpdateEnabled() {
  if (save_) {
    start_->setEnabled(true);
    end_->setEnabled(true);
    return;
  }
  const bool manual = !auto_->isChecked();
  formats_->setEnabled(manual);
  // The range applies to files that carry no addresses of their own.
  const FileFormatRow* row = FindFileFormat(formats_->currentIndex());
  const bool ranged = manual && row != nullptr && !row->CarriesAddresses();
  start_->setEnabled(ranged);
  end_->setEnabled(ranged);
}

void FileExtensionPanel::Fill(FileDialogAnswer& answer) const {
  if (!save_) {
    answer.auto_format = auto_->isChecked();
    answer.format_choice = formats_->currentIndex();
  }
  answer.range_start = ParseHex(start_, 0, max_);
  answer.range_end = ParseHex(end_, max_, max_);
}

QStringList QtFileDialogRunner::NameFilters(const std::string& filter) {
  QStringList out;
  const QStringList parts = FromCore(filter).split('|');
  for (int i = 0; i + 1 < parts.size(); i += 2)
    if (!parts[i].isEmpty()) out << parts[i];
  return out;
}

bool QtFileDialogRunner::Run(const FileDialogSetup& setup, FileDialogAnswer& answer, bool save) {
  QFileDialog dialog(parent_, FromCore(setup.title), FromCore(setup.initial_dir));
  dialog.setObjectName(save ? "SaveDlgPrj" : "OpenDlgPrj");
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QStringList filters = NameFilters(setup.filter);
  dialog.setNameFilters(filters);
  if (setup.filter_index >= 1 && setup.filter_index <= filters.size())
    dialog.selectNameFilter(filters[setup.filter_index - 1]);
  if (!setup.file_name.empty()) dialog.selectFile(FromCore(setup.file_name));

  auto* panel = new FileExtensionPanel(setup, save, texts_, &dialog);
  panel->setObjectName("TformExtDlg");
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
    grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());
  else if (dialog.layout() != nullptr)
    dialog.layout()->addWidget(panel);

  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  answer.file_name = ToCore(dialog.selectedFiles().first());
  answer.filter_index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  if (answer.filter_index < 1) answer.filter_index = 1;
  panel->Fill(answer);
  return true;
}

bool QtFileDialogRunner::RunLoadDialog(const FileDialogSetup& setup, FileDialogAnswer& answer) {
  return Run(setup, answer, false);
}

bool QtFileDialogRunner::RunSaveDialog(const FileDialogSetup& setup, FileDialogAnswer& answer) {
  return Run(setup, answer, true);
}

bool QtFileDialogRunner::AskNewSegment(std::uint16_t& segment) {
  QInputDialog dialog(parent_);
  dialog.setObjectName("SegmentDialog");
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setLabelText(FromCore(texts_.Translate("Please enter a new segment: ")));
  dialog.setTextValue("0");
  if (auto* edit = dialog.findChild<QLineEdit*>()) {
    edit->setMaxLength(4);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,4}"), edit));
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  bool ok = false;
  const unsigned v = dialog.textValue().toUInt(&ok, 16);
  segment = ok ? static_cast<std::uint16_t>(v) : 0;
  return true;
}

}  // namespace ks::ui
