// The Qt file dialog runner: the extension panel's rules and a full pass
// through the load dialog and the segment question.
#include "files/ui/file_dialog_runner.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include "support/temp_folder.hpp"

using namespace ks;
using namespace ks::ui;

class TestFileDialogRunner : public QObject {
  Q_OBJECT

 private:
  TextService texts_;

  FileDialogSetup LoadSetup() const {
    FileDialogSetup s;
    s.title = "Load file";
    s.filter = BuildFilter(texts_, true);
    s.filter_index = 3;
    s.panel_caption = "Selected file format";
    s.auto_format = true;
    for (int i = 0; i < kWorkingFormats; ++i) s.formats.emplace_back(FileFormatName(i));
    s.range_start = 0;
    s.range_end = 0x7FF;
    s.range_max = 0x7FF;
    return s;
  }

  // Runs `fn` on the modal widget as soon as it is shown.
  template <typename Fn>
  void WhenModal(Fn fn) {
    QTimer::singleShot(0, this, [this, fn] {
      QWidget* w = QApplication::activeModalWidget();
      if (w == nullptr) {
        WhenModal(fn);
        return;
      }
      fn(w);
    });
  }

 private slots:
  void panelEnablesFieldsByTheRules() {
    FileExtensionPanel load(LoadSetup(), false, texts_);
    QVERIFY(!load.Formats()->isEnabled());
    QVERIFY(!load.Start()->isEnabled());
    load.AutoFormat()->setChecked(false);
    QVERIFY(load.Formats()->isEnabled());
    load.Formats()->setCurrentIndex(kFormatBinary);
    QVERIFY(load.Start()->isEnabled());
    QVERIFY(load.End()->isEnabled());
    load.Formats()->setCurrentIndex(kFormatIntelHex);
    QVERIFY(!load.Start()->isEnabled());

    load.Formats()->setCurrentIndex(kFormatBinary);
    load.Start()->setText("100");
    load.End()->setText("FFFFFF");  // clipped to the last buffer address
    FileDialogAnswer a;
    load.Fill(a);
    QCOMPARE(a.auto_format, false);
    QCOMPARE(a.format_choice, 0);
    QCOMPARE(a.range_start, 0x100);
    QCOMPARE(a.range_end, 0x7FF);
    QCOMPARE(load.Start()->maxLength(), 6);

    FileExtensionPanel save(LoadSetup(), true, texts_);
    QVERIFY(save.AutoFormat() == nullptr);
    QVERIFY(save.Formats() == nullptr);
    QVERIFY(save.Start()->isEnabled());
  }

  void nameFiltersComeFromTheFilterText() {
    const QStringList f = QtFileDialogRunner::NameFilters(BuildFilter(texts_, true));
    QCOMPARE(f.size(), 8);
    QCOMPARE(f[0], QString("All files (*.*)"));
    QCOMPARE(f[2], QString("IntelHEX (*.HEX)"));
  }

  void loadDialogYieldsTheChoices() {
    const ks::test::TempFolder dir("ks-file-dialog");
    const QString file = QString::fromStdString(dir.Write("prog.hex", ":00000001FF\r\n"));
    FileDialogSetup setup = LoadSetup();
    setup.initial_dir = dir.path();

    WhenModal([file](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      QVERIFY(d != nullptr);
      QCOMPARE(d->windowTitle(), QString("Load file"));
      QCOMPARE(d->selectedNameFilter(), QString("IntelHEX (*.HEX)"));
      auto* panel = d->findChild<FileExtensionPanel*>();
      QVERIFY(panel != nullptr);
      panel->AutoFormat()->setChecked(false);
      panel->Formats()->setCurrentIndex(kFormatMotorola);
      d->selectFile(file);
      static_cast<QDialog*>(d)->accept();  // QFileDialog::accept is protected
    });
    QtFileDialogRunner runner(nullptr, texts_);
    FileDialogAnswer a;
    QVERIFY(runner.RunLoadDialog(setup, a));
    QCOMPARE(QString::fromStdString(a.file_name), file);
    QCOMPARE(a.filter_index, 3);
    QCOMPARE(a.auto_format, false);
    QCOMPARE(a.format_choice, int{kFormatMotorola});

    WhenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    QVERIFY(!runner.RunLoadDialog(setup, a));
  }

  void segmentQuestionReadsHex() {
    QtFileDialogRunner runner(nullptr, texts_);
    WhenModal([](QWidget* w) {
      auto* d = qobject_cast<QInputDialog*>(w);
      QVERIFY(d != nullptr);
      QCOMPARE(d->labelText(), QString("Please enter a new segment: "));
      d->setTextValue("1a2");
      d->accept();
    });
    std::uint16_t seg = 0;
    QVERIFY(runner.AskNewSegment(seg));
    QCOMPARE(seg, std::uint16_t{0x1A2});
    WhenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    QVERIFY(!runner.AskNewSegment(seg));
  }
};

QTEST_MAIN(TestFileDialogRunner)
#include "file_dialog_runner.moc"
