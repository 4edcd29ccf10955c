#pragma once

#include <QFileDialog>
#include <QGroupBox>
#include <QWidget>
#include <memory>

#include "files/file_dialog_model.hpp"
#include "files/load_save_commands.hpp"
#include "files/transfer.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace ks::ui {

// The extension panel under the file dialogs ("TformExtDlg"): automatic
// recognition, the format list and the buffer range (hexadecimal, at most 6
// digits). What is shown and enabled comes from BottomPanel().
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
  // The check of the range fields at confirmation.
  CloseCheck Check(const std::string& caption) const;

 private:
  bool save_;
  std::int32_t max_;
  const TextService& texts_;
  QCheckBox* auto_ = nullptr;
  QComboBox* formats_ = nullptr;
  QLineEdit* start_ = nullptr;
  QLineEdit* end_ = nullptr;
};

// The panel above the file dialogs ("TformSubTop"): the directory history
// and the "View/Edit file" and "Add current directory" buttons.
class FileDialogTopPanel : public QWidget {
  Q_OBJECT
 public:
  FileDialogTopPanel(const TextService& texts, QWidget* parent = nullptr);
  QComboBox* History() const { return history_; }
  QToolButton* Preview() const { return preview_; }
  QToolButton* AddDirectory() const { return add_; }

 private:
  QLabel* label_ = nullptr;
  QComboBox* history_ = nullptr;
  QToolButton* preview_ = nullptr;
  QToolButton* add_ = nullptr;
};

// A QFileDialog (never the desktop's own, so the panels can be placed) with
// the top panel above and, unless it is a plain open dialog, the extension
// panel below; it adjusts the typed name's extension on a type change and
// refuses a confirmation the panels' checks reject.
class ExtendedFileDialog : public QFileDialog {
  Q_OBJECT
 public:
  ExtendedFileDialog(FileDialogMode mode, const FileDialogSetup& setup, FileDialogHost& host,
                     const TextService& texts, QWidget* parent = nullptr);

  FileDialogTopPanel* Top() const { return top_; }
  FileExtensionPanel* Bottom() const { return bottom_; }  // nullptr in a plain open dialog
  QLineEdit* FileNameField() const { return name_field_; }
  const QStringList& Filters() const { return filters_; }
  // Refills the history combo (the dialog's folder first).
  void RebuildHistoryList();

 public slots:
  void accept() override;

 private:
  void TypeChanged(const QString& filter);
  void FileChanged(const QString& path);
  void HistoryPicked(int index);
  void PreviewFile();
  void Warn(const QString& caption, const QString& text);

  FileDialogMode mode_;
  std::string filter_text_;
  FileDialogHost& host_;
  const TextService& texts_;
  QStringList filters_;
  FileDialogTopPanel* top_ = nullptr;
  FileExtensionPanel* bottom_ = nullptr;
  QLineEdit* name_field_ = nullptr;
  QString last_selected_;
};

// The Load and Save dialogs, the plain open dialog of "Browse" buttons and
// the segment question of interactive Intel HEX loads.
class QtFileDialogRunner : public FileDialogRunner, public SegmentPrompt {
 public:
  explicit QtFileDialogRunner(QWidget* parent, const TextService& texts)
      : parent_(parent), texts_(texts) {}
  bool RunLoadDialog(const FileDialogSetup& setup, FileDialogAnswer& answer) override;
  bool RunSaveDialog(const FileDialogSetup& setup, FileDialogAnswer& answer) override;
  bool AskNewSegment(std::uint16_t& segment) override;
  // A plain open dialog (no bottom panel); the chosen file, or empty when
  // cancelled.
  QString RunPlainOpenDialog(const QString& title, const std::string& filter,
                             QWidget* parent = nullptr);

  // The history and viewer the top panel uses (none until attached).
  void SetHost(FileDialogHost* host) { host_ = host != nullptr ? host : &null_host_; }
  // The dialog open now, kDialogNone when none is.
  FileDialogMode Mode() const { return mode_; }

  // Qt name filters ("name (mask)") of a filter text "name (mask)|mask|...";
  // a name without its mask gets it added.
  static QStringList NameFilters(const std::string& filter);

 private:
  bool Run(FileDialogMode mode, const FileDialogSetup& setup, FileDialogAnswer& answer,
           QWidget* parent);

  QWidget* parent_;
  const TextService& texts_;
  NullFileDialogHost null_host_;
  FileDialogHost* host_ = &null_host_;
  FileDialogMode mode_ = kDialogNone;
};

}  // namespace ks::ui
