// The program's own windows around the main window: the scanning window.
#include "program/ui/qt_program_window.hpp"

#include <QPushButton>
#include <QtTest>

#include "shell/ui/main_window.hpp"
#include "texts/text_service.hpp"

using namespace ks;

class QtProgramWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The start-up scan can be broken off: the scanning window's Cancel, and
  // Escape or the break key in it.
  void scanningWindowCancels() {
    TextService texts;
    ui::MainWindow main;
    ui::QtProgramWindow window(main, texts);
    int cancels = 0;
    window.SetScanCancel([&] { ++cancels; });
    window.ShowScanningWindow(true);
    QWidget* scanning = window.ScanningWindow();
    QVERIFY(scanning != nullptr && scanning->isVisible());
    auto* cancel = scanning->findChild<QPushButton*>("scanCancel");
    QVERIFY(cancel != nullptr);
    QCOMPARE(cancel->text(), QString("Cancel"));
    cancel->click();
    QCOMPARE(cancels, 1);
    QTest::keyClick(scanning, Qt::Key_Escape);
    QTest::keyClick(scanning, Qt::Key_Pause);
    QCOMPARE(cancels, 3);
    window.ShowScanningWindow(false);
    QVERIFY(!scanning->isVisible());
  }
};

QTEST_MAIN(QtProgramWindowTest)
#include "qt_program_window.moc"
