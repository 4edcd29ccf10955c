#pragma once

#include <QGroupBox>

#include "files/load_save_commands.hpp"
#include "files/transfer.hpp"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLineEdit;
class QWidget;

namespace ks::ui {

// The extension panel under the file dialogs: automatic recognition, the
// format list and the buffer range (hexadecimal, at most 6 digits).
class FileExtensionPanel : public QGroupBox {
  Q_OBJECT
 public:
  FileExtensionPanel(const FileDialogSetup& setup, bool save, const TextService& texts,
                     QWidget* parent = nullptr);

  QCheckBox* AutoFormat() const { return auto_; }
  QComboBox* Formats() const { return formats_; }
  QLineEdit* Start() const { return start_; }
  QLineEdit* End() const { return end_; }
  // The confirmed values into `answer` (file name and filter left alone).
  void Fill(FileDialogAnswer& answer) const;
  // Follows the rules: the format group only while the check box is off,
  // the range only while "Binary" is chosen (always when saving).
  void UpdateEnabled();

 private:
  bool save_;
  std::int32_t max_;
  QCheckBox* auto_ = nullptr;
  QComboBox* formats_ = nullptr;
  QLineEdit* start_ = nullptr;
  QLineEdit* end_ = nullptr;
};

// A first Qt form of the Load and Save dialogs: a QFileDialog with the
// extension panel, and the segment question of interactive Intel HEX loads.
class QtFileDialogRunner : public FileDialogRunner, public SegmentPrompt {
 public:
  explicit QtFileDialogRunner(QWidget* parent, const TextService& texts)
      : parent_(parent), texts_(texts) {}
  bool RunLoadDialog(const FileDialogSetup& setup, FileDialogAnswer& answer) override;
  bool RunSaveDialog(const FileDialogSetup& setup, FileDialogAnswer& answer) override;
  bool AskNewSegment(std::uint16_t& segment) override;

  // Qt name filters ("name (mask)") of a filter text "name (mask)|mask|...".
  static QStringList NameFilters(const std::string& filter);

 private:
  bool Run(const FileDialogSetup& setup, FileDialogAnswer& answer, bool save);

  QWidget* parent_;
  const TextService& texts_;
};

}  // namespace ks::ui
