// "Scan on port(s)": the widgets follow the model and the user's choice
// reaches it.
#include "hw/ui/scan_ports_dialog.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "texts/text_service.hpp"

using namespace ks;

// Drives the dialog against a model that has two serial ports and two parallel ports. Each test
// loads or runs the model, then checks the widgets and what the model holds afterwards.
class ScanPortsDialogTest : public QObject {
  Q_OBJECT

  static ScanPortsModel TwoOfEach() {
    ScanPortsModel m;
    m.Com = {{"COM1", "COM1 (/dev/ttyS0)", true}, {"COM2", "COM2 (/dev/ttyUSB0)", true}};
    m.Lpt = {{1, 0x378, true}, {2, 0x278, true}};
    return m;
  }

 private slots:
  void showsThePortsAndAutodetectLocksTheParallelList() {
    TextService texts;
    ui::ScanPortsDialog dialog(texts);
    ScanPortsModel m = TwoOfEach();
    dialog.Load(m);
    QCOMPARE(dialog.windowTitle(), QString("Scan on port(s)"));
    QCOMPARE(dialog.ComList()->count(), 2);
    QCOMPARE(dialog.ComList()->item(1)->text(), QString("COM2 (/dev/ttyUSB0)"));
    // The parallel list holds one item per port, followed by the "Special " item.
    QCOMPARE(dialog.LptList()->count(), 3);
    QCOMPARE(dialog.LptList()->item(0)->text(), QString("LPT1 378h"));
    QCOMPARE(dialog.LptList()->item(2)->text(), QString("Special "));
    QVERIFY(dialog.AutodetectBox()->isChecked());
    QVERIFY(!dialog.LptList()->isEnabled());
    QVERIFY(dialog.SpecialEdit()->isHidden());
    QCOMPARE(dialog.ScanButton()->text(), QString("&Scan"));
  }

  void choicesReachTheModelOnScan() {
    TextService texts;
    ui::ScanPortsDialog dialog(texts);
    ScanPortsModel m = TwoOfEach();
    // This fallback rejects the dialog after five seconds, so Run returns even if a check inside
    // the callback fails first.
    QTimer::singleShot(5000, &dialog, &QDialog::reject);  // a failed check must not hang the test
    // This runs once Run has started the dialog's event loop. Each processEvents call lets a
    // check-state change reach the model before the next step.
    QTimer::singleShot(0, &dialog, [&] {
      dialog.AutodetectBox()->setChecked(false);
      QVERIFY(dialog.LptList()->isEnabled());
      dialog.LptList()->item(1)->setCheckState(Qt::Unchecked);
      QCoreApplication::processEvents();
      dialog.LptList()->item(2)->setCheckState(Qt::Checked);
      QCoreApplication::processEvents();
      QVERIFY(!dialog.SpecialEdit()->isHidden());
      // The edit field accepts only hex digits, so the "z" is refused and the item shows 2BCh.
      QTest::keyClicks(dialog.SpecialEdit(), "2bcz");  // the z is refused
      QCOMPARE(dialog.LptList()->item(2)->text(), QString("Special (2BCh)"));
      dialog.ComList()->item(0)->setCheckState(Qt::Unchecked);
      QCoreApplication::processEvents();
      dialog.ScanButton()->click();
    });
    // Run returns true only when Scan is clicked, and the changes made in the dialog are written
    // back into m.
    QVERIFY(dialog.Run(m));
    QCOMPARE(m.ChosenSpecialAddress(), 0x2BC);
    QVERIFY(m.Lpt[0].checked);
    QVERIFY(!m.Lpt[1].checked);
    QCOMPARE(m.CheckedComPorts(), std::vector<std::string>{"COM2"});
  }

  void cancelReportsNoScan() {
    TextService texts;
    ui::ScanPortsDialog dialog(texts);
    ScanPortsModel m = TwoOfEach();
    // Clicking Cancel makes Run return false.
    QTimer::singleShot(0, &dialog, [&] { dialog.CancelButton()->click(); });
    QVERIFY(!dialog.Run(m));
  }
};

QTEST_MAIN(ScanPortsDialogTest)
#include "scan_ports_dialog.moc"
