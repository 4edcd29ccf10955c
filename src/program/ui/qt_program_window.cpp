/*
 * Maps the program's window interface onto a Qt MainWindow. Simple calls go straight to the
 * window. Each dialog or form is built on first request as a child of the window and kept in a
 * unique_ptr, so later requests reuse the same object along with its state. The scanning window is
 * a separate parentless tool window. Its Cancel button, Escape and Pause all call the callback set
 * through SetScanCancel, and do nothing while none is set. One file dialog runner serves the file
 * dialogs, the segment question and the print form's Browse button.
 */
#include "program/ui/qt_program_window.hpp"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "buffer/ui/block_dialogs.hpp"
#include "buffer/ui/buffer_form.hpp"
#include "buffer/ui/checksum_form.hpp"
#include "buffer/ui/print_form.hpp"
#include "buffer/ui/search_dialogs.hpp"
#include "common/ui/qt_text.hpp"
#include "files/ui/file_dialog_runner.hpp"
#include "hw/ui/scan_ports_dialog.hpp"
#include "settings/ui/general_options_dialog.hpp"
#include "shell/ui/main_window.hpp"
#include "sim/ui/sim_dialogs.hpp"
#include "texts/ui/qt_translate.hpp"

namespace ks::ui {

QtProgramWindow::QtProgramWindow(MainWindow& window, const TextService& texts)
    : window_(window), texts_(texts) {}

QtProgramWindow::~QtProgramWindow() = default;

View& QtProgramWindow::MainView() {
  return window_;
}

void QtProgramWindow::ShowAndRaise() {
  window_.show();
  window_.raise();
}

void QtProgramWindow::SetResetButtonState(bool on) {
  window_.SetResetButtonState(on);
}

void QtProgramWindow::ShowWatchState(bool on, std::string_view text) {
  window_.SetWatchState(on, text);
}

namespace {

// The scanning window: Escape and the break key cancel the scan, as its
// Cancel button does.
class ScanningWindowWidget final : public QWidget {
 public:
  // There is no parent, so the window is top-level. Qt::Tool with WindowStaysOnTopHint keeps it
  // above the other windows.
  explicit ScanningWindowWidget(std::function<void()> cancel)
      : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), cancel_(std::move(cancel)) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // All other keys get QWidget's default handling.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Pause) {
      cancel_();
      return;
    }
    QWidget::keyPressEvent(e);
  }

 private:
  std::function<void()> cancel_;
};

}  // namespace

void QtProgramWindow::ShowScanningWindow(bool visible) {
  if (!visible) {
    // Hiding keeps the widget, so a later scan shows the same window again without rebuilding it.
    if (scanning_window_) scanning_window_->hide();
    return;
  }
  if (!scanning_window_) {
    // A small tool window of its own: the main window is not shown yet at
    // start-up.
    const QString caption = Tr(texts_, "Scanning ports for simulators...");
    // scan_cancel_ is looked up at the time of the key press or click. A callback set after the
    // window was built therefore still takes effect.
    scanning_window_ = std::make_unique<ScanningWindowWidget>([this] {
      if (scan_cancel_) scan_cancel_();
    });
    scanning_window_->setObjectName("scanningWindow");
    scanning_window_->setWindowTitle(caption);
    // The layout, label and button are parented to the scanning window, so they are deleted along
    // with it.
    auto* layout = new QVBoxLayout(scanning_window_.get());
    auto* label = new QLabel(caption, scanning_window_.get());
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    auto* cancel = new QPushButton(Tr(texts_, "Cancel"), scanning_window_.get());
    cancel->setObjectName("scanCancel");
    QObject::connect(cancel, &QPushButton::clicked, scanning_window_.get(), [this] {
      if (scan_cancel_) scan_cancel_();
    });
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    layout->setContentsMargins(24, 16, 24, 16);
    scanning_window_->adjustSize();
  }
  scanning_window_->show();
  scanning_window_->raise();
  // The scan runs on this thread: paint the window now, before it starts.
  scanning_window_->repaint();
}

QtFileDialogRunner& QtProgramWindow::FileDialogRunnerObject() {
  if (!file_dialogs_) {
    file_dialogs_ = std::make_unique<QtFileDialogRunner>(&window_, texts_);
    // file_dialog_host_ may still be null at this point; SetFileDialogHost passes the host on
    // later.
    file_dialogs_->SetHost(file_dialog_host_);
  }
  return *file_dialogs_;
}

void QtProgramWindow::SetFileDialogHost(FileDialogHost& host) {
  file_dialog_host_ = &host;
  // This covers both orders. A runner built before the host was set receives it here, and one
  // built afterwards picks it up in FileDialogRunnerObject.
  if (file_dialogs_) file_dialogs_->SetHost(&host);
}

FileDialogRunner& QtProgramWindow::FileDialogs() {
  return FileDialogRunnerObject();
}
SegmentPrompt& QtProgramWindow::SegmentQuestion() {
  // This is the same runner object that FileDialogs returns.
  return FileDialogRunnerObject();
}

ScanPortsRunner& QtProgramWindow::PortDialog() {
  if (!scan_dialog_) scan_dialog_ = std::make_unique<ScanPortsDialog>(texts_, &window_);
  return *scan_dialog_;
}

MenuWindows& QtProgramWindow::MenuSide() {
  return window_;
}

void QtProgramWindow::ShowSimPanels(const SimulatorState& sims) {
  window_.ShowSimPanels(sims);
}

void QtProgramWindow::SetPanelEvents(SimPanelEvents* events) {
  window_.SetPanelEvents(events);
}

bool QtProgramWindow::RunLogicalSetup(LogicalSetupModel& model, SimulatorState& sims,
                                      LogicalSetupHost& host) {
  if (!logical_dialog_) logical_dialog_ = std::make_unique<LogicalSetupDialog>(texts_, &window_);
  return logical_dialog_->Run(model, sims, host);
}

bool QtProgramWindow::RunPhysicalSetup(PhysicalSetupModel& model,
                                       std::function<fsimtype()> rescan) {
  if (!physical_dialog_) physical_dialog_ = std::make_unique<PhysicalSetupDialog>(texts_, &window_);
  return physical_dialog_->Run(model, std::move(rescan));
}

bool QtProgramWindow::RunAdvancedOptions(AdvancedOptionsModel& model, int lsim,
                                         const logsimtype& record) {
  if (!advanced_dialog_)
    advanced_dialog_ = std::make_unique<AdvancedOptionsDialog>(texts_, &window_);
  return advanced_dialog_->Run(model, lsim, record);
}

int QtProgramWindow::RunSelectEprom(int lsim, const logsimtype& record, std::int32_t memory) {
  if (!eprom_dialog_) eprom_dialog_ = std::make_unique<SelectEpromDialog>(texts_, &window_);
  // Its bottom right corner at the panel's "Select EPROM" button's.
  QPoint anchor;
  // If there is no panel for lsim, the anchor stays at QPoint(0, 0). Otherwise, mapping (width,
  // height) gives the button's bottom right corner in screen coordinates.
  if (LogicalPanel* panel = window_.SimPanel(lsim))
    anchor = panel->SelectEpromButton()->mapToGlobal(
        QPoint(panel->SelectEpromButton()->width(), panel->SelectEpromButton()->height()));
  return eprom_dialog_->Run(record, memory, anchor);
}

bool QtProgramWindow::RunBlockDialog(BlockDialogModel& model, DialogService& dialogs) {
  // There is one dialog per kind, indexed by the kind's integer value, so that value must lie
  // within the four slots.
  auto& d = block_dialogs_[static_cast<int>(model.Kind())];
  // Each dialog is built with its kind, so a slot only ever serves that kind.
  if (!d) d = std::make_unique<BlockDialog>(model.Kind(), texts_, &window_);
  return d->Run(model, dialogs);
}

bool QtProgramWindow::RunEraseDialog(EraseDialogModel& model) {
  if (!erase_dialog_) erase_dialog_ = std::make_unique<EraseDialog>(texts_, &window_);
  return erase_dialog_->Run(model);
}

void QtProgramWindow::RunChecksumDialog(ChecksumDialogModel& model, BufferState& buffer,
                                        MessageSink& messages) {
  if (!checksum_form_) checksum_form_ = std::make_unique<ChecksumForm>(texts_, &window_);
  checksum_form_->Run(model, buffer, messages);
}

SearchWindows* QtProgramWindow::SearchDialogs() {
  if (!search_windows_) search_windows_ = std::make_unique<QtSearchWindows>(texts_, &window_);
  return search_windows_.get();
}

bool QtProgramWindow::RunBufferEditor(const BufferEditorOpening& opening, BufferEditorHost& host) {
  if (!buffer_form_) buffer_form_ = std::make_unique<BufferForm>(texts_, &window_);
  return buffer_form_->Open(opening, host);
}

PrintDialogRunner& QtProgramWindow::PrintDialog() {
  if (!print_form_) {
    print_form_ = std::make_unique<PrintForm>(texts_, &window_);
    // "Browse" chooses the editor program in the program's own open dialog.
    print_form_->SetBrowse([this](QWidget* parent) {
      // The filter is a sequence of description|pattern pairs: "Program files" with *, then "All
      // files (*.*)" with *.*.
      return FileDialogRunnerObject().RunPlainOpenDialog(
          Tr(texts_, "Browse files"),
          texts_.Translate("Program files") + "|*|" + texts_.Translate("All files") + " (*.*)|*.*",
          parent);
    });
  }
  return *print_form_;
}

bool QtProgramWindow::RunGeneralOptions(GeneralOptionsModel& model,
                                        const GeneralOptionsContext& context) {
  if (!options_dialog_)
    options_dialog_ = std::make_unique<GeneralOptionsDialog>(texts_, model.Checks(), &window_);
  return options_dialog_->Run(model, context);
}

}  // namespace ks::ui
