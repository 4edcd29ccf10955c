// The fill, copy/move/swap and erase dialogs, and the pattern field in them:
// keyboard-only use, the refusal of end below start, the pattern typed in
// both edits.
#include "buffer/ui/block_dialogs.hpp"

#include <QApplication>
#include <QClipboard>
#include <QtTest>

#include "support/buffer_rig.hpp"
#include "support/recording_dialogs.hpp"
#include "support/recording_sinks.hpp"

using namespace ks;

class BlockDialogsTest : public QObject {
  Q_OBJECT

  struct Buffer : test::BufferRig {
    test::RecordingDialogs dialogs;
    // BSIZE counts elements of the view: under kViewX16 it is half of CBSIZE, so 0x40 bytes give
    // 0x20 words and the last element 0x1F that the swap test expects in the end field.
    explicit Buffer(std::int64_t size, std::uint8_t view = kViewX8) {
      buf.SETBUFFSIZE(size);
      buf.CURRVIEW = view;
      buf.BSIZE = view == kViewX16 ? buf.CBSIZE / 2 : buf.CBSIZE;
    }
  };

  // Waits until the dialog really is the active window, because the focus checks and the key
  // clicks sent to focusWidget need it to hold the keyboard.
  static void Show(QDialog& d) {
    d.show();
    QApplication::setActiveWindow(&d);
    QVERIFY(QTest::qWaitForWindowActive(&d));
  }

 private slots:
  // Each private slot is one test; every test builds its own Buffer, dialog and model, so no state
  // passes from one test to the next.
  void fillByKeyboardOnly() {
    Buffer b(0x100);
    ui::BlockDialog d(BlockDialogKind::Fill, b.texts);
    BlockDialogModel model(BlockDialogKind::Fill);
    model.Open(b.buf);
    d.Load(model, b.dialogs);
    Show(d);
    QCOMPARE(QApplication::focusWidget(), d.StartEdit());
    // The start field opens with all its text selected, so typing "10" replaces the shown value
    // instead of adding to it.
    QCOMPARE(d.StartEdit()->selectedText(), d.StartEdit()->text());
    QTest::keyClicks(d.StartEdit(), "10");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), d.EndEdit());
    QTest::keyClicks(d.EndEdit(), "14");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), d.Pattern()->HexEdit());
    QTest::keyClicks(d.Pattern()->HexEdit(), "123");  // 12 30
    QCOMPARE(d.Pattern()->HexEdit()->text(), QString("1230"));
    QTest::keyClick(d.Pattern()->HexEdit(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), d.Pattern()->TextEdit());
    // Return in the pattern's text edit accepts the whole dialog, so no button has to be reached
    // by Tab.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(model.start, 0x10);
    QCOMPARE(model.end, 0x14);
    BlockOperations ops(b.buf, b.dialogs, b.messages, b.texts);
    QVERIFY(model.Run(ops, b.buf));
    // The range 0x10..0x14 is inclusive, five bytes, so the two-byte pattern 12 30 is laid twice
    // and then cut after its first byte.
    const std::uint8_t want[] = {0x12, 0x30, 0x12, 0x30, 0x12};
    for (int i = 0; i < 5; ++i) QCOMPARE(int(b.buf.RBUFFER(0x10 + i)), int(want[i]));
    // 0x15, one past the end, keeps the 0xFF it held before the fill.
    QCOMPARE(int(b.buf.RBUFFER(0x15)), 0xFF);
  }

  // With KS_SCREENSHOT_DIR set, a picture of the fill dialog with a pattern
  // typed is saved there as fill-dialog.png.
  void pictureOfTheFillDialog() {
    Buffer b(0x8000);
    ui::BlockDialog d(BlockDialogKind::Fill, b.texts);
    BlockDialogModel model(BlockDialogKind::Fill);
    model.Open(b.buf);
    d.Load(model, b.dialogs);
    Show(d);
    d.StartEdit()->SetValue(0x100);
    d.EndEdit()->SetValue(0x1FF);
    d.Pattern()->TextEdit()->setFocus();
    QTest::keyClicks(d.Pattern()->TextEdit(), "KESTRO");
    QCOMPARE(d.Pattern()->HexEdit()->text(), QString("4B455354524F"));
    const QImage shot = d.grab().toImage();
    // The null check runs even with no directory set, so a failed render is still caught; an empty
    // variable counts as unset.
    QVERIFY(!shot.isNull());
    if (const char* dir = std::getenv("KS_SCREENSHOT_DIR"); dir != nullptr && dir[0] != '\0')
      QVERIFY(shot.save(QString(dir) + "/fill-dialog.png"));
  }

  void endBelowStartKeepsTheDialogOpenAndEscapeCancels() {
    Buffer b(0x100);
    ui::BlockDialog d(BlockDialogKind::Copy, b.texts);
    BlockDialogModel model(BlockDialogKind::Copy);
    model.Open(b.buf);
    d.Load(model, b.dialogs);
    Show(d);
    QVERIFY(d.DestinationEdit() != nullptr);
    // Start 0x20 and end 5 put the end below the start: Return is refused with a warning sound and
    // the dialog stays up until Escape rejects it.
    QTest::keyClicks(d.StartEdit(), "20");
    d.EndEdit()->setFocus();
    d.EndEdit()->selectAll();
    QTest::keyClicks(d.EndEdit(), "5");
    QTest::keyClick(d.EndEdit(), Qt::Key_Return);
    QVERIFY(d.isVisible());
    QCOMPARE(b.dialogs.sounds, std::vector<int>{kSoundWarning});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Rejected));
  }

  void swapHasNoDestinationAndFieldsClampToTheBuffer() {
    Buffer b(0x40, kViewX16);  // 0x20 words
    ui::BlockDialog d(BlockDialogKind::Swap, b.texts);
    BlockDialogModel model(BlockDialogKind::Swap);
    model.Open(b.buf);
    d.Load(model, b.dialogs);
    Show(d);
    QVERIFY(d.DestinationEdit() == nullptr);
    QCOMPARE(d.EndEdit()->Value(), qint64(0x1F));
    // A value beyond the buffer cannot be typed or pasted.
    d.EndEdit()->selectAll();
    // Pasting "FFFF" over the selection is refused as a whole, so the end field keeps 0x1F.
    QApplication::clipboard()->setText("FFFF");
    QTest::keyClick(d.EndEdit(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(d.EndEdit()->Value(), qint64(0x1F));
  }

  void patternFieldRefusesNonHexAndRemovesWholeWords() {
    Buffer b(0x100, kViewX16);
    ui::BlockDialog d(BlockDialogKind::Fill, b.texts);
    BlockDialogModel model(BlockDialogKind::Fill);
    model.Open(b.buf);
    d.Load(model, b.dialogs);
    Show(d);
    ui::WordPole* p = d.Pattern();
    p->TextEdit()->setFocus();
    // In the 16-bit view each pair of characters is one word, so Backspace removes "CD" together
    // and four hex digits with it.
    QTest::keyClicks(p->TextEdit(), "ABCD");
    QCOMPARE(p->HexEdit()->text(), QString("41424344"));
    QTest::keyClick(p->TextEdit(), Qt::Key_Backspace);  // caret after "CD"
    QCOMPARE(p->TextEdit()->text(), QString("AB"));
    QCOMPARE(p->HexEdit()->text(), QString("4142"));
    p->HexEdit()->setFocus();
    p->HexEdit()->setCursorPosition(4);
    // A paste with any non-hex character is refused whole, as is the typed Z, leaving the text at
    // 4142.
    QApplication::clipboard()->setText("12x4");
    QTest::keyClick(p->HexEdit(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(p->HexEdit()->text(), QString("4142"));
    QTest::keyClick(p->HexEdit(), Qt::Key_Z);
    QCOMPARE(p->HexEdit()->text(), QString("4142"));
    // A single digit typed at the end is padded to a whole word, here F000.
    QTest::keyClick(p->HexEdit(), Qt::Key_F);
    QCOMPARE(p->HexEdit()->text(), QString("4142F000"));
  }

  void eraseShowsTheBlankValueForTheView() {
    Buffer b(0x20, kViewX16);
    ui::EraseDialog d(b.texts);
    EraseDialogModel model;
    model.Open(b.buf);
    d.Load(model);
    Show(d);
    // The blank value follows the view: FFFF for 16-bit words, and FF after switching to 8-bit and
    // opening the model again.
    QCOMPARE(d.ValueEdit()->text(), QString("FFFF"));
    QTest::keyClicks(d.ValueEdit(), "1234");
    QTest::keyClick(d.ValueEdit(), Qt::Key_Return);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    BlockOperations ops(b.buf, b.dialogs, b.messages, b.texts);
    QVERIFY(model.Run(ops));
    // The word 0x1234 is stored low byte first: 34 at address 0, 12 at address 1.
    QCOMPARE(int(b.buf.RBUFFER(0)), 0x34);
    QCOMPARE(int(b.buf.RBUFFER(1)), 0x12);
    b.buf.CURRVIEW = kViewX8;
    model.Open(b.buf);
    d.Load(model);
    QCOMPARE(d.ValueEdit()->text(), QString("FF"));
  }
};

QTEST_MAIN(BlockDialogsTest)
#include "block_dialogs.moc"
