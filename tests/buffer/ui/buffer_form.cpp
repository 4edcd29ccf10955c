// The buffer editor window: keyboard-only editing in both presentations,
// the buffer tools' buttons following the presentation, wheel scrolling,
// function keys reaching the program, and pumping switched off while the
// window is open.
#include "buffer/ui/buffer_form.hpp"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QtTest>

#include "buffer/buffer_state.hpp"
#include "common/ui/reset_speed_button.hpp"
#include "support/buffer_rig.hpp"
#include "support/recording_sinks.hpp"

using namespace ks;

namespace {

// Records what the form asks of its host instead of acting on it; RunAction only notes the action,
// so nothing in the buffer changes through it.
class RecordingHost final : public BufferEditorHost {
 public:
  explicit RecordingHost(BufferState& b) : buffer(b) {}
  BufferState& buffer;
  std::vector<EditorAction> actions;
  // Appended in order on every EnablePump call, so {false, true} means switched off at opening and
  // back on at closing.
  std::vector<bool> pumping;  // each switch
  int closed = 0, downloads = 0;
  bool reset = false;
  BufferState& Buffer() override { return buffer; }
  void RunAction(EditorAction a, HexGridModel&, const std::function<void()>&) override {
    actions.push_back(a);
  }
  bool ResetOn() override { return reset; }
  void ToggleReset() override { reset = !reset; }
  void Download() override { ++downloads; }
  void EnablePump(bool on) override { pumping.push_back(on); }
  void Closed() override { ++closed; }
};

}  // namespace

class BufferFormTest : public QObject {
  Q_OBJECT

  struct Fixture : test::BufferRig {
    // Members are built in declaration order: buf in the BufferRig base first, then host holding a
    // reference to it, then form, all before the constructor body calls form.Open.
    RecordingHost host{buf};
    ui::BufferForm form{texts};
    explicit Fixture(std::uint8_t view, std::int64_t size = 0x1000, bool sample = false,
                     std::shared_ptr<const SymbolTable> symbols = nullptr) {
      buf.SETBUFFSIZE(size);
      buf.FILLBUFFER(0xFF);
      // Bytes 0..0xFF get (a*37+11)&0xFF, e.g. a=1 gives 0x30, so neighbouring cells differ in the
      // pictures; the text then overwrites part of them from 0x40.
      if (sample) {  // a reset vector, some code-like bytes and a text
        const char text[] = "KESTROSIM sample image (c) 2026 -- patch me!";
        for (std::int32_t a = 0; a < 0x100; ++a)
          buf.WBUFFER(a, static_cast<std::uint8_t>((a * 37 + 11) & 0xFF));
        for (std::int32_t i = 0; text[i] != 0; ++i)
          buf.WBUFFER(0x40 + i, static_cast<std::uint8_t>(text[i]));
      }
      buf.CURRVIEW = view;
      buf.BSIZE = view == kViewX16 ? buf.CBSIZE / 2 : buf.CBSIZE;
      // Cleared after the setup writes so that a test can tell whether the form's own edits set
      // it.
      buf.BUFFCHANGED = false;
      // With sample the download range runs 0x30..0x9F, which the picture test checks at 0x2F,
      // 0x30 and 0x7F; otherwise it is 0x10..0x1F.
      BufferEditorOpening o = EditorOpeningFor(buf, texts, "a.hex", true, 0, 0x800,
                                               sample ? 0x30 : 0x10, sample ? 0x9F : 0x1F, symbols);
      form.Open(o, host, false);
      QApplication::setActiveWindow(&form);
    }
    // Keys always goes to the grid, while Key goes to whatever has focus, so Tab, F9 and Return
    // act wherever focus has moved.
    void Keys(const QString& text) { QTest::keyClicks(form.Grid(), text); }
    void Key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
      QTest::keyClick(QApplication::focusWidget(), k, m);
    }
  };

 private slots:
  void opensWithTitleInfoAndPumpingOff() {
    Fixture f(kViewX8, 1536);
    QCOMPARE(f.form.windowTitle(), QString(" View/Edit Buffer - a.hex"));
    QCOMPARE(f.form.InfoLabel()->text(), QString("Buffer size: 1.512 kBytes"));
    QCOMPARE(f.form.ModeLabel()->text(), QString("Mode: view"));
    // Pumping is switched off once while the window is open, and it is switched back on, with
    // Closed called once, after Escape.
    QCOMPARE(f.host.pumping, std::vector<bool>{false});
    QVERIFY(f.form.Button8()->isChecked());
    QVERIFY(!f.form.Button16()->isChecked());
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    f.Key(Qt::Key_Escape);
    QVERIFY(!f.form.isVisible());
    QCOMPARE(f.host.pumping, (std::vector<bool>{false, true}));
    QCOMPARE(f.host.closed, 1);
  }

  void keyboardOnlyEditingInBothPresentations() {
    Fixture f(kViewX16);
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    QCOMPARE(QApplication::focusWidget(), f.form.Grid());
    // In view mode typed digits are ignored and the buffer stays unchanged until F10 switches to
    // edit mode.
    f.Keys("12");  // view mode: nothing
    QVERIFY(!f.buf.BUFFCHANGED);
    f.Key(Qt::Key_F10);
    QCOMPARE(f.form.ModeLabel()->text(), QString("Mode: edit"));
    f.Keys("1234");
    // Four hex digits fill one 16-bit element and move the cursor on to element 1.
    QCOMPARE(f.buf.RBUFFERW(0), std::uint16_t{0x1234});
    QCOMPARE(f.form.Model()->grid.AktualnaAdresa(), 1);
    QVERIFY(f.buf.BUFFCHANGED);
    f.Key(Qt::Key_Down);
    f.Key(Qt::Key_Tab);  // to the text grid
    f.Keys("AB");
    // Down moved from element 1 to 9, one row of eight words, and "AB" in the text grid is one
    // word; the cursor then stands on element 10, shown as A.
    QCOMPARE(f.buf.RBUFFERW(2 * 9), std::uint16_t{0x4142});
    QCOMPARE(f.form.AddressEdit()->text(), QString("A"));
    // F11 to 8-bit: the cursor doubles, typing goes on in bytes.
    f.Key(Qt::Key_F11);
    QVERIFY(f.form.Button8()->isChecked());
    // The element address doubles from 10 to byte 20 when the view turns to 8 bits.
    QCOMPARE(f.form.Model()->grid.AktualnaAdresa(), 20);
    QCOMPARE(f.form.InfoLabel()->text(), QString("Buffer size: 4.0 kBytes"));
    f.Key(Qt::Key_Tab);  // back to the value grid
    f.Keys("5a");
    QCOMPARE(f.buf.RBUFFER(20), std::uint8_t{0x5A});
    QCOMPARE(f.form.Model()->grid.AktualnaAdresa(), 21);
    // Pasting text that is not hexadecimal writes nothing past the refusal.
    QApplication::clipboard()->setText("7zz");
    f.Key(Qt::Key_V, Qt::ControlModifier);
    // Only the 7 gets in, as the high digit of byte 21 whose low digit keeps the F from the fill;
    // the refused rest leaves byte 22 alone.
    QCOMPARE(f.buf.RBUFFER(21), std::uint8_t{0x7F});
    QCOMPARE(f.buf.RBUFFER(22), std::uint8_t{0xFF});
    QVERIFY(f.halt.messages.empty());
  }

  // The tools from fill to checksum are enabled only in the buffer's own 16-bit view: F11 to 8-bit
  // disables them while Print and Erase stay, and clicking the 16-bit button enables them again.
  void bufferToolsOnlyInTheBuffersOwnPresentation() {
    Fixture f(kViewX16);
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    const EditorAction tools[] = {EditorAction::Fill,    EditorAction::Copy, EditorAction::Move,
                                  EditorAction::Swap,    EditorAction::Find, EditorAction::Replace,
                                  EditorAction::Checksum};
    for (auto a : tools) QVERIFY(f.form.Button(a)->isEnabled());
    f.Key(Qt::Key_F2);
    f.Key(Qt::Key_F2, Qt::ControlModifier);
    f.Key(Qt::Key_F11);
    for (auto a : tools) QVERIFY(!f.form.Button(a)->isEnabled());
    QVERIFY(f.form.Button(EditorAction::Print)->isEnabled());
    QVERIFY(f.form.Button(EditorAction::Erase)->isEnabled());
    f.Key(Qt::Key_F2);  // disabled: does not reach the program
    f.Key(Qt::Key_F12);
    f.Key(Qt::Key_F6);
    f.form.Button16()->click();
    for (auto a : tools) QVERIFY(f.form.Button(a)->isEnabled());
    f.Key(Qt::Key_F12);
    // Only keys whose actions are enabled reach the host, in the order pressed, which yields these
    // four.
    QCOMPARE(f.host.actions,
             (std::vector<EditorAction>{EditorAction::Fill, EditorAction::Erase,
                                        EditorAction::Print, EditorAction::Checksum}));
  }

  void wheelScrollsAndGoToShowsTheAddress() {
    Fixture f(kViewX8);  // 256 rows
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    QWidget* vp = f.form.Grid()->viewport();
    // An angle delta of -240 is two standard wheel notches downward; the top row moving to 6 means
    // three rows per notch, and the scroll bar follows the model.
    QWheelEvent down(QPointF(10, 40), vp->mapToGlobal(QPointF(10, 40)), QPoint(), QPoint(0, -240),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(vp, &down);
    QCOMPARE(f.form.Model()->grid.TopRow(), 6);
    QCOMPARE(f.form.Grid()->verticalScrollBar()->value(), 6);
    f.form.Grid()->verticalScrollBar()->setValue(100);
    QCOMPARE(f.form.Model()->grid.TopRow(), 100);
    f.Key(Qt::Key_F9);
    QCOMPARE(QApplication::focusWidget(), f.form.AddressEdit());
    f.form.AddressEdit()->selectAll();
    QTest::keyClicks(f.form.AddressEdit(), "FF5");
    f.Key(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.form.Grid());
    QCOMPARE(f.form.Model()->grid.AktualnaAdresa(), 0xFF5);
    // 0xFF5 lies in the last of the 256 rows; the top row stops at 256 - 17 instead of putting
    // that row at the top.
    QCOMPARE(f.form.Model()->grid.TopRow(), 256 - 17);
    QCOMPARE(f.form.Grid()->verticalScrollBar()->value(), 256 - 17);
  }

  // The download range drawn in its colour, other cells on the window
  // colour, in both presentations; with KS_SCREENSHOT_DIR set the pictures
  // are saved there as buffer-editor-8bit.png and buffer-editor-16bit.png.
  void picturesWithTheDownloadRangeMarked() {
    for (std::uint8_t view : {kViewX8, kViewX16}) {
      Fixture f(view, 0x1000, true);
      QVERIFY(QTest::qWaitForWindowActive(&f.form));
      // The cursor is put on element 5 and edit mode is turned on before the picture, which is
      // then checked for the active cell colour there.
      f.form.Model()->grid.GoToAddress(0x05);
      f.form.RunAction(EditorAction::ToggleEdit);
      f.form.Grid()->Refresh();
      f.form.adjustSize();
      const QImage shot = f.form.grab().toImage();
      // The grabbed image is in device pixels while widget coordinates are logical, so each
      // sampled point is scaled by the device pixel ratio.
      const qreal dpr = shot.devicePixelRatio();
      const auto colour_at = [&](std::int32_t element) {
        const QRect cell = f.form.Grid()->CellRect(GridColumn::Hex, element);
        // The gap right of the digits: no text, no cursor.
        const QPoint p = f.form.Grid()->viewport()->mapTo(
            &f.form, cell.topRight() + QPoint(-2, cell.height() / 2));
        return shot.pixelColor(QPoint(int(p.x() * dpr), int(p.y() * dpr)));
      };
      // 0x30 and 0x7F lie in the download range, and 0x2F, just before its start, must show the
      // base colour.
      QCOMPARE(colour_at(0x30), f.form.Grid()->download_color);
      QCOMPARE(colour_at(0x7F), f.form.Grid()->download_color);
      QCOMPARE(colour_at(0x2F), f.form.Grid()->palette().color(QPalette::Base));
      QCOMPARE(colour_at(0x05), f.form.Grid()->active_cell_color);
      // Every column fits: the text column ends inside the viewport.
      const std::int32_t last = f.form.Model()->grid.CellsPerRow() - 1;
      // The last text cell must end left of the viewport's width, so no column is cut off after
      // adjustSize.
      QVERIFY(f.form.Grid()->CellRect(GridColumn::Ascii, last).right() <
              f.form.Grid()->viewport()->width());
      const char* name = view == kViewX8 ? "/buffer-editor-8bit.png" : "/buffer-editor-16bit.png";
      if (const char* dir = std::getenv("KS_SCREENSHOT_DIR"); dir != nullptr && dir[0] != '\0')
        QVERIFY(shot.save(QString(dir) + name));
    }
  }

  // With the symbols of an executable: the label names the cursor's place,
  // F9 goes to the field that takes a name or an address, Return goes there
  // and hands the keyboard back to the grid; a name that is not there says
  // so. Without symbols neither shows and F9 keeps the address field.
  void symbolsNameTheCursorAndTakeTheGoToField() {
    {
      Fixture plain(kViewX8);
      QVERIFY(QTest::qWaitForWindowActive(&plain.form));
      QVERIFY(!plain.form.SymbolLabel()->isVisible());
      QVERIFY(!plain.form.SymbolEdit()->isVisible());
      plain.Key(Qt::Key_F9);
      QCOMPARE(QApplication::focusWidget(), plain.form.AddressEdit());
    }
    // Each entry gives start, size and name; reset_entry covers 0x100..0x17F and counter
    // 0x200..0x20F, which decides the offsets expected below.
    auto symbols = std::make_shared<const SymbolTable>(std::vector<ElfSymbol>{
        {0x000, 0x40, "vectors", false},
        {0x040, 0x2C, "banner", false},
        {0x100, 0x80, "reset_entry", true},
        {0x180, 0x60, "step", true},
        {0x200, 0x10, "counter", false},
    });
    Fixture f(kViewX8, 0x1000, true, symbols);
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    QVERIFY(f.form.SymbolLabel()->isVisible());
    QVERIFY(f.form.SymbolEdit()->isVisible());
    f.form.Model()->grid.GoToAddress(0x11A);
    // Right moves the cursor from 0x11A to 0x11B, 0x1B into reset_entry, hence the label.
    f.Key(Qt::Key_Right);
    QCOMPARE(f.form.SymbolLabel()->text(), QString("reset_entry+0x1B"));

    f.Key(Qt::Key_F9);
    QCOMPARE(QApplication::focusWidget(), f.form.SymbolEdit());
    QTest::keyClicks(f.form.SymbolEdit(), "step");
    f.Key(Qt::Key_Return);
    // A name goes to its symbol's start, where the label shows the name alone with no offset, and
    // the address field follows.
    QCOMPARE(f.form.Model()->grid.AktualnaAdresa(), 0x180);
    QCOMPARE(QApplication::focusWidget(), f.form.Grid());
    QCOMPARE(f.form.SymbolLabel()->text(), QString("step"));
    QCOMPARE(f.form.AddressEdit()->Value(), 0x180);

    f.Key(Qt::Key_F9);
    f.form.SymbolEdit()->setText("nowhere");
    f.Key(Qt::Key_Return);
    // An unknown name leaves the cursor at 0x180 and is reported in the status label; the same
    // field also takes a number such as 0x204, 4 into counter.
    QCOMPARE(f.form.Model()->grid.AktualnaAdresa(), 0x180);
    QCOMPARE(f.form.StatusLabel()->text(),
             QString("No symbol or address \"nowhere\" in this buffer"));
    f.form.SymbolEdit()->setText("0x204");
    f.Key(Qt::Key_Return);
    QCOMPARE(f.form.Model()->grid.AktualnaAdresa(), 0x204);
    QCOMPARE(f.form.SymbolLabel()->text(), QString("counter+0x4"));
  }

  void resetAndDownloadButtons() {
    Fixture f(kViewX8);
    // The reset button flips the host's flag, which ResetOn then reads back, and the download
    // button calls Download once.
    f.form.ResetButton()->click();
    QVERIFY(f.host.reset);
    QVERIFY(f.form.ResetButton()->ResetOn());
    f.form.DownloadButton()->click();
    QCOMPARE(f.host.downloads, 1);
  }
};

QTEST_MAIN(BufferFormTest)
#include "buffer_form.moc"
