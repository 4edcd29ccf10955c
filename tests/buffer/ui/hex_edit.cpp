// The numeric edit field: typing, pasting, cutting and leaving it.
#include "common/ui/hex_edit.hpp"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace ks;

class HexEditTest : public QObject {
  Q_OBJECT

  // A window with the field and a second edit to move the focus to.
  struct Form {
    QWidget window;
    ui::HexEdit* edit = new ui::HexEdit(&window);
    QLineEdit* other = new QLineEdit(&window);
    Form() {
      auto* col = new QVBoxLayout(&window);
      col->addWidget(edit);
      col->addWidget(other);
      window.show();
      QApplication::setActiveWindow(&window);
      edit->setFocus();
    }
  };

 private slots:
  void refusesATypedDigitBeyondTheMaximum() {
    Form f;
    f.edit->SetLimits(0, 0xFF);
    f.edit->setText("");
    QTest::keyClicks(f.edit, "ff");
    QCOMPARE(f.edit->text(), QString("FF"));
    QTest::keyClick(f.edit, Qt::Key_1);  // 0xFF1 is beyond 0xFF
    QCOMPARE(f.edit->text(), QString("FF"));
    QTest::keyClick(f.edit, Qt::Key_G);  // not a digit
    QCOMPARE(f.edit->text(), QString("FF"));
    QVERIFY(f.edit->hasFocus());
  }

  void pasteAndCutAreCheckedLikeTyping() {
    Form f;
    f.edit->SetLimits(0, 0xFFFF);
    f.edit->SetMaxDigits(4);
    f.edit->SetValue(0x12);
    QCOMPARE(f.edit->text(), QString("0012"));
    f.edit->selectAll();
    QApplication::clipboard()->setText("xyz");
    QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.edit->text(), QString("0012"));
    QApplication::clipboard()->setText("beef");
    f.edit->selectAll();
    QTest::keyClick(f.edit, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(f.edit->text(), QString("BEEF"));
    // Cutting everything leaves an empty field, which counts as 0.
    f.edit->selectAll();
    QTest::keyClick(f.edit, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(f.edit->text(), QString(""));
    QCOMPARE(f.edit->Value(), 0);
  }

  void cutOrDeleteThatLeavesAValueBelowTheMinimumIsRefused() {
    Form f;
    f.edit->SetLimits(0x10, 0xFF);
    f.edit->SetValue(0x1F);
    f.edit->setCursorPosition(1);
    QTest::keyClick(f.edit, Qt::Key_Backspace);  // would leave "F" = 0xF
    QCOMPARE(f.edit->text(), QString("1F"));
    f.edit->setCursorPosition(1);
    QTest::keyClick(f.edit, Qt::Key_Delete);  // would leave "1"
    QCOMPARE(f.edit->text(), QString("1F"));
  }

  void leavingTheFieldShowsTheClampedValueInItsFormat() {
    Form f;
    f.edit->SetLimits(0, 0xFFFFF);
    f.edit->SetMaxDigits(5);
    f.edit->setText("");
    QTest::keyClicks(f.edit, "abc");
    QSignalSpy committed(f.edit, &ui::HexEdit::ValueCommitted);
    f.other->setFocus();
    QCOMPARE(f.edit->text(), QString("00ABC"));
    QCOMPARE(committed.count(), 1);
    QCOMPARE(committed.at(0).at(0).toLongLong(), 0xABC);
    // New limits clamp the shown value at once.
    f.edit->SetLimits(0, 0x7FF);
    QCOMPARE(f.edit->text(), QString("007FF"));
  }
};

QTEST_MAIN(HexEditTest)
#include "hex_edit.moc"
