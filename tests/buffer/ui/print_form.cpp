// The print dialog: the focus order of Enter, Down and Up, the values going
// into the model on OK, the dialog staying open while OK is refused, and
// "Browse".
#include "buffer/ui/print_form.hpp"

#include <QApplication>
#include <QtTest>

using namespace ks;

class PrintFormTest : public QObject {
  Q_OBJECT

 private slots:
  void keyboardOnlyWithOkRefusedThenAccepted() {
    TextService texts;
    ui::PrintForm form{texts};
    PrintDialogModel model;
    model.Open(0, 0x10F, TSirkaSlova::_16bitov, 0x100, "kate");
    int asked = 0;
    bool answer = false;
    form.Load(model, [&] {
      ++asked;
      return answer;
    });
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.StartEdit());
    QCOMPARE(form.EndEdit()->text(), QString("00007F"));  // clamped to 0x80 words
    QTest::keyClicks(form.StartEdit(), "10");
    QTest::keyClick(form.StartEdit(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), form.EndEdit());
    QTest::keyClick(form.EndEdit(), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), form.StartEdit());
    QTest::keyClick(form.StartEdit(), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), form.CancelButton());
    form.EndEdit()->setFocus();
    QTest::keyClick(form.EndEdit(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), form.EditorEdit());
    QTest::keyClick(form.EditorEdit(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), form.OkButton());

    form.OkButton()->click();  // refused: stays open
    QCOMPARE(asked, 1);
    QVERIFY(form.isVisible());
    QCOMPARE(model.start, 0x10);
    QCOMPARE(model.end, 0x7F);
    QCOMPARE(model.editor, std::string("kate"));
    answer = true;
    form.OkButton()->click();
    QCOMPARE(asked, 2);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
  }

  // "Browse" asks the file chooser it is given; a chosen file replaces the
  // editor field, a cancelled choice leaves it.
  void browseFillsTheEditorFieldFromTheChooser() {
    TextService texts;
    ui::PrintForm form{texts};
    PrintDialogModel model;
    model.Open(0, 0x10F, TSirkaSlova::_8bitov, 0x200, "kate");
    form.Load(model, [] { return false; });
    QString answer = "/usr/bin/mousepad";
    QWidget* asked_from = nullptr;
    form.SetBrowse([&](QWidget* parent) {
      asked_from = parent;
      return answer;
    });
    form.BrowseButton()->click();
    QCOMPARE(asked_from, static_cast<QWidget*>(&form));
    QCOMPARE(form.EditorEdit()->text(), answer);
    answer.clear();
    form.BrowseButton()->click();
    QCOMPARE(form.EditorEdit()->text(), QString("/usr/bin/mousepad"));
  }
};

QTEST_MAIN(PrintFormTest)
#include "print_form.moc"
