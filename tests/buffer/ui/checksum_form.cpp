// The checksum dialog: keyboard-only use with Enter moving the focus, the
// results of a calculation, the selected field following the kind and form
// lists and the arrow keys, and the refusals of "Calculate & insert".
#include "buffer/ui/checksum_form.hpp"

#include <QApplication>
#include <QtTest>

#include "support/buffer_rig.hpp"
#include "support/recording_sinks.hpp"

using namespace ks;

class ChecksumFormTest : public QObject {
  Q_OBJECT

  struct Fixture : test::BufferRig {
    ChecksumDialogModel model;
    ui::ChecksumForm form{texts};
    Fixture() {
      buf.SETBUFFSIZE(0x40);
      const char* nine = "123456789";
      for (int i = 0; i < 9; ++i) buf.WBUFFER(i, static_cast<std::uint8_t>(nine[i]));
      form.Load(model, buf, messages);
      form.show();
      QApplication::setActiveWindow(&form);
    }
    // The one field drawn in the highlight colours.
    std::vector<QLineEdit*> Highlighted() {
      std::vector<QLineEdit*> out;
      const QColor hl = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
      for (int k = 0; k < kChecksumKinds; ++k)
        for (int f = 0; f < kChecksumForms; ++f)
          if (form.Field(k, f)->palette().color(QPalette::Base) == hl)
            out.push_back(form.Field(k, f));
      return out;
    }
  };

 private slots:
  void calculatesByKeyboardWithEnterMovingTheFocus() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    QCOMPARE(QApplication::focusWidget(), f.form.StartEdit());
    for (int k = 0; k < kChecksumKinds; ++k) {
      QCOMPARE(f.form.Field(k, kFormSum)->text(), QString("0000"));
      QVERIFY(!f.form.Field(k, kFormSum)->isEnabled());
    }
    QTest::keyClick(f.form.StartEdit(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.form.EndEdit());
    QTest::keyClicks(f.form.EndEdit(), "8");
    QTest::keyClick(f.form.EndEdit(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.form.KindCombo());
    QTest::keyClick(f.form.KindCombo(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.form.SizeCombo());
    QTest::keyClick(f.form.SizeCombo(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.form.InsertEdit());
    QTest::keyClick(f.form.InsertEdit(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.form.CalculateButton());
    QTest::keyClick(f.form.CalculateButton(), Qt::Key_Space);
    const char* want[kChecksumKinds] = {"01DD", "D4D0", "01DD", "D4D0", "BEEF", "D52E"};
    for (int k = 0; k < kChecksumKinds; ++k) {
      QCOMPARE(f.form.Field(k, kFormSum)->text(), QString(want[k]));
      QVERIFY(f.form.Field(k, kFormSuppl)->isEnabled());
    }
    QCOMPARE(f.form.Field(kSumCCITT, kFormNeg)->text(), QString("4110"));
    QCOMPARE(f.form.Field(kSumCCITT, kFormSuppl)->text(), QString("4111"));
    QCOMPARE(QApplication::focusWidget(), f.form.CloseButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!f.form.isVisible());
    // Reopened: the inputs are kept, the results cleared.
    f.form.Load(f.model, f.buf, f.messages);
    QCOMPARE(f.form.EndEdit()->Value(), qint64(8));
    QCOMPARE(f.form.Field(kSumByte, kFormSum)->text(), QString("0000"));
  }

  // The lane group appears for a 16- or 32-bit simulator with one column per
  // lane and shows each lane's Sum after a calculation.
  void laneGroupFollowsTheSimulatorWidth() {
    Fixture f;
    QVERIFY(f.form.LaneGroup()->isHidden());
    struct {
      int lanes;
      std::vector<const char*> byte_sums;  // "123456789" split by lane
    } cases[] = {{2, {"0109", "00D4"}}, {4, {"009F", "0068", "006A", "006C"}}};
    for (const auto& c : cases) {
      f.model.lanes = c.lanes;
      f.form.Load(f.model, f.buf, f.messages);
      QVERIFY(!f.form.LaneGroup()->isHidden());
      for (int lane = 0; lane < ui::ChecksumForm::kMaxLanes; ++lane)
        QCOMPARE(f.form.LaneField(lane, kSumByte)->isHidden(), lane >= c.lanes);
      f.form.EndEdit()->SetValue(8);
      QTest::mouseClick(f.form.CalculateButton(), Qt::LeftButton);
      for (int lane = 0; lane < c.lanes; ++lane)
        QCOMPARE(f.form.LaneField(lane, kSumByte)->text(),
                 QString(c.byte_sums[static_cast<std::size_t>(lane)]));
    }
    f.model.lanes = 1;
    f.form.Load(f.model, f.buf, f.messages);
    QVERIFY(f.form.LaneGroup()->isHidden());
  }

  void selectionFollowsTheListsAndTheArrowKeys() {
    Fixture f;
    QCOMPARE(f.Highlighted(), std::vector<QLineEdit*>{f.form.Field(kSumByte, kFormSum)});
    f.form.KindCombo()->setCurrentIndex(kSumCCITT);
    f.form.FormCombo()->setCurrentIndex(kFormNeg);
    QCOMPARE(f.Highlighted(), std::vector<QLineEdit*>{f.form.Field(kSumCCITT, kFormNeg)});
    f.form.KindCombo()->setFocus();
    QTest::keyClick(f.form.KindCombo(), Qt::Key_Down);
    QTest::keyClick(f.form.KindCombo(), Qt::Key_Down);  // wraps to Byte
    QTest::keyClick(f.form.KindCombo(), Qt::Key_Left);
    QTest::keyClick(f.form.KindCombo(), Qt::Key_Left);  // wraps to Suppl.
    QCOMPARE(f.form.KindCombo()->currentIndex(), int(kSumByte));
    QCOMPARE(f.form.FormCombo()->currentIndex(), int(kFormSuppl));
    QCOMPARE(f.Highlighted(), std::vector<QLineEdit*>{f.form.Field(kSumByte, kFormSuppl)});
    // Other keys there change nothing.
    QTest::keyClick(f.form.KindCombo(), Qt::Key_X);
    QCOMPARE(f.form.KindCombo()->currentIndex(), int(kSumByte));
    QCOMPARE(f.form.KindCombo()->itemText(kSumCCITT), QString("CCITT"));
  }

  // The picture of the dialog after a calculation shows the selected field
  // in the highlight colour. With KS_SCREENSHOT_DIR set it is saved there as
  // checksum-dialog.png.
  void pictureAfterACalculation() {
    Fixture f;
    f.form.EndEdit()->SetValue(8);
    f.form.KindCombo()->setCurrentIndex(kSumCCITT);
    QTest::mouseClick(f.form.CalculateButton(), Qt::LeftButton);
    f.form.adjustSize();
    const QImage shot = f.form.grab().toImage();
    QLineEdit* sel = f.form.Field(kSumCCITT, kFormSum);
    const QPoint inside = sel->mapTo(&f.form, QPoint(3, sel->height() / 2));
    const qreal dpr = shot.devicePixelRatio();
    QCOMPARE(shot.pixelColor(QPoint(int(inside.x() * dpr), int(inside.y() * dpr))),
             QApplication::palette().color(QPalette::Active, QPalette::Highlight));
    if (const char* dir = std::getenv("KS_SCREENSHOT_DIR"); dir != nullptr && dir[0] != '\0')
      QVERIFY(shot.save(QString(dir) + "/checksum-dialog.png"));
  }

  void insertRefusalsAndInsertion() {
    Fixture f;
    f.form.EndEdit()->SetValue(8);
    // Inside the counted range: the error box, focus on the insert field.
    f.form.InsertEdit()->SetValue(4);
    QTest::mouseClick(f.form.InsertButton(), Qt::LeftButton);
    QCOMPARE(f.messages.boxes.size(), std::size_t{1});
    QCOMPARE(
        QString::fromStdString(f.messages.boxes[0].text),
        QString("Address to insert checksum value must be outside checksum counting interval"));
    QCOMPARE(QApplication::focusWidget(), f.form.InsertEdit());
    QCOMPARE(f.form.Field(kSumByte, kFormSum)->text(), QString("0000"));
    // A word at the last byte does not fit: focus only, no message.
    f.form.InsertEdit()->SetValue(0x3F);
    f.form.CloseButton()->setFocus();
    QTest::mouseClick(f.form.InsertButton(), Qt::LeftButton);
    QCOMPARE(f.messages.boxes.size(), std::size_t{1});
    QCOMPARE(QApplication::focusWidget(), f.form.InsertEdit());
    // Outside: the selected value (CRC-CCITT Sum) written low byte first.
    f.form.KindCombo()->setCurrentIndex(kSumCCITT);
    f.form.InsertEdit()->SetValue(0x10);
    QTest::mouseClick(f.form.InsertButton(), Qt::LeftButton);
    QCOMPARE(int(f.buf.RBUFFER(0x10)), 0xEF);
    QCOMPARE(int(f.buf.RBUFFER(0x11)), 0xBE);
    QCOMPARE(f.form.Field(kSumCCITT, kFormSum)->text(), QString("BEEF"));
  }
};

QTEST_MAIN(ChecksumFormTest)
#include "checksum_form.moc"
