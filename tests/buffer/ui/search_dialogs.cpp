// The search and replace windows: the parameter dialog per mode and view,
// keyboard-only use, the prompt window's buttons, Cancel in the search
// window, and a whole find driven through the real windows.
#include "buffer/ui/search_dialogs.hpp"

#include <QApplication>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "support/recording_dialogs.hpp"
#include "support/recording_sinks.hpp"

using namespace ks;

namespace {

TWordPoleData Pattern(std::initializer_list<std::uint16_t> words) {
  TWordPoleData d;
  for (auto w : words) d.Words[d.Count++] = w;
  return d;
}

// Acts on each modal window as it comes up, in order.
// Plays the user in the modal windows as they come up. Each step takes the
// window it is for and returns false for any other (the search window, which
// is modal too, is up between the dialog and the prompt).
class ModalScript : public QObject {
 public:
  // Polls every 5 ms because each modal window blocks the caller in its own event loop, and the
  // timer still fires inside that loop. On a tick the active modal widget goes to the next step
  // only if it differs from the last window handled, so a window that is still closing is not
  // offered again. A step that returns false, such as the prompt step seeing the search window, is
  // retried on a later tick.
  explicit ModalScript(std::vector<std::function<bool(QWidget*)>> steps)
      : steps_(std::move(steps)) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (w == nullptr || w == last_ || next_ >= steps_.size()) return;
      if (!steps_[next_](w)) return;
      last_ = w;
      ++next_;
    });
    timer_.start(5);
  }
  // Counts the steps that returned true, so a finished script of two steps reports 2.
  std::size_t Done() const { return next_; }

 private:
  std::vector<std::function<bool(QWidget*)>> steps_;
  std::size_t next_ = 0;
  QWidget* last_ = nullptr;
  QTimer timer_;
};

// Records each cursor target in order, so the replace test can check where the editor was sent;
// Redraw does nothing.
class Editor final : public SearchEditor {
 public:
  std::vector<std::int32_t> moves;
  void MoveCursorTo(std::int32_t e) override { moves.push_back(e); }
  void Redraw() override {}
};

}  // namespace

class SearchDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // The same dialog is loaded twice: Mode 0 under kViewX16 gives the find layout with the Ascii
  // label disabled, and Mode 1 under kViewX8 gives the replace layout with that label enabled.
  void parameterDialogFollowsModeAndView() {
    TextService texts;
    ui::SearchParamDialog d(texts);
    TSearchParams params;
    params.Mode = 0;
    SearchParamModel find;
    find.Open(params, kViewX16);
    d.Load(find);
    d.show();
    QCOMPARE(d.windowTitle(), QString("Find text"));
    QVERIFY(!d.ReplaceGroup()->isVisible());
    QVERIFY(!d.OptionsGroup()->isVisible());
    QCOMPARE(d.OkButton()->text(), QString("&Find"));
    for (QLabel* l : d.findChildren<QLabel*>())
      if (l->text() == "Ascii:") QVERIFY(!l->isEnabled());
    // Under x16 the text "AB" is the word 4142.
    d.SearchPattern()->TextEdit()->setFocus();
    // Typed text is shown as hex words: "A" and "B" are 0x41 and 0x42, which make the single x16
    // word 4142.
    QTest::keyClicks(d.SearchPattern()->TextEdit(), "AB");
    QCOMPARE(d.SearchPattern()->HexEdit()->text(), QString("4142"));

    params.Mode = 1;
    params.Backward = true;
    SearchParamModel replace;
    replace.Open(params, kViewX8);
    d.Load(replace);
    QCOMPARE(d.windowTitle(), QString("Replace text"));
    QVERIFY(d.ReplaceGroup()->isVisible());
    QVERIFY(d.PromptBox()->isChecked());
    QVERIFY(d.BackwardButton()->isChecked());
    // The hex field still held "4142" from the first Load, so this checks that Load clears it.
    QCOMPARE(d.SearchPattern()->HexEdit()->text(), QString(""));  // emptied at every opening
    for (QLabel* l : d.findChildren<QLabel*>())
      if (l->text() == "Ascii:") QVERIFY(l->isEnabled());
  }

  // The first Return is refused because the search pattern "4141" is two bytes and the replacement
  // "42" is one. Typing "43" then appends to the kept "42", giving the two bytes 0x42 0x43 that
  // the model receives on the second Return.
  void keyboardOnlyReplaceAndLengthMismatch() {
    TextService texts;
    ui::SearchParamDialog d(texts);
    TSearchParams params;
    params.Mode = 1;
    SearchParamModel m;
    m.Open(params, kViewX8);
    d.Load(m);
    d.show();
    QApplication::setActiveWindow(&d);
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QCOMPARE(QApplication::focusWidget(), d.SearchPattern()->HexEdit());
    QTest::keyClicks(QApplication::focusWidget(), "4141");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // to the text edit
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // to the replacement
    QCOMPARE(QApplication::focusWidget(), d.ReplacePattern()->HexEdit());
    QTest::keyClicks(QApplication::focusWidget(), "42");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(d.isVisible());  // lengths differ: shown again
    QTest::keyClicks(d.ReplacePattern()->HexEdit(), "43");
    QCOMPARE(d.ReplacePattern()->HexEdit()->text(), QString("4243"));
    QTest::keyClick(d.ReplacePattern()->HexEdit(), Qt::Key_Return);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(m.search, Pattern({0x41, 0x41}));
    QCOMPARE(m.replace, Pattern({0x42, 0x43}));
    d.Load(m);
    d.show();
    QTest::keyClick(d.SearchPattern()->HexEdit(), Qt::Key_Escape);
    QCOMPARE(d.result(), int(QDialog::Rejected));
  }

  void promptWindowButtonsPerMode() {
    TextService texts;
    ui::ReplacePromptWindow w(texts);
    w.Prepare(false);
    w.show();
    QVERIFY(!w.Button(PromptAnswer::ReplaceAll)->isVisible());
    QVERIFY(!w.Button(PromptAnswer::Abort)->isVisible());
    // The width changes with the mode: 202 when ReplaceAll and Abort are hidden, 377 when they are
    // shown.
    QCOMPARE(w.width(), 202);
    w.Prepare(true);
    QVERIFY(w.Button(PromptAnswer::ReplaceAll)->isVisible());
    QCOMPARE(w.width(), 377);
    QVERIFY(w.Button(PromptAnswer::Yes)->isDefault());
    QTest::mouseClick(w.Button(PromptAnswer::ReplaceAll), Qt::LeftButton);
    QCOMPARE(int(w.Answer()), int(PromptAnswer::ReplaceAll));
    // "No" has the focus; Enter answers "Yes".
    w.Prepare(false);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Prepare runs again after the window is active, and the next check expects the focus on No.
    // Return still answers Yes because Yes is the default button.
    w.Prepare(false);
    QCOMPARE(QApplication::focusWidget(), w.Button(PromptAnswer::No));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(int(w.Answer()), int(PromptAnswer::Yes));
    w.Prepare(true);
    w.show();
    QTest::keyClick(&w, Qt::Key_Escape);
    QCOMPARE(int(w.Answer()), int(PromptAnswer::Escape));
  }

  void escapeInTheSearchWindowIsACancelRequest() {
    TextService texts;
    QWidget parent;
    ui::QtSearchWindows windows(texts, &parent);
    QVERIFY(windows.OpenSearchWindow());
    QVERIFY(windows.SearchWindow()->isVisible());
    windows.SearchCounter("002000");
    QCOMPARE(windows.SearchWindow()->findChild<QLabel*>("Counter")->text(), QString("002000"));
    // TakeSearchCancel reports a pending request and clears it, so it gives true once and then
    // false. Escape and Cancel both only set the request; the window stays up until
    // CloseSearchWindow.
    QVERIFY(!windows.TakeSearchCancel());
    QTest::keyClick(windows.SearchWindow(), Qt::Key_Escape);
    QVERIFY(windows.SearchWindow()->isVisible());  // the loop closes it
    QVERIFY(windows.TakeSearchCancel());
    QVERIFY(!windows.TakeSearchCancel());
    QTest::mouseClick(windows.SearchWindow()->CancelButton(), Qt::LeftButton);
    QVERIFY(windows.TakeSearchCancel());
    windows.CloseSearchWindow();
    QVERIFY(!windows.SearchWindow()->isVisible());
  }

  void wholeReplaceThroughTheWindows() {
    test::RecordingHalt halt;
    test::RecordingLog log;
    test::RecordingMessages messages;
    test::RecordingDialogs dialogs;
    TextService texts;
    BufferState buf(halt, log, messages, texts);
    // The buffer is 16 zero bytes, with 0x41 in the first three: "AAA" followed by zeros.
    buf.SETBUFFSIZE(16);
    buf.FILLBUFFER(0);
    for (int i = 0; i < 3; ++i) buf.WBUFFER(i, 0x41);
    QWidget parent;
    ui::QtSearchWindows windows(texts, &parent);
    SearchAndReplace search(buf, windows, dialogs, texts);
    Editor editor;
    ModalScript script({
        [](QWidget* w) {  // the parameter dialog: "AA" -> "AB"
          auto* d = qobject_cast<ui::SearchParamDialog*>(w);
          if (d == nullptr) return false;
          QTest::keyClicks(d->SearchPattern()->HexEdit(), "4141");
          d->ReplacePattern()->HexEdit()->setFocus();
          QTest::keyClicks(d->ReplacePattern()->HexEdit(), "4142");
          QTest::keyClick(d->ReplacePattern()->HexEdit(), Qt::Key_Return);
          return true;
        },
        [](QWidget* w) {  // the prompt at 0: Yes
          auto* p = qobject_cast<ui::ReplacePromptWindow*>(w);
          if (p == nullptr) return false;
          QTest::mouseClick(p->Button(PromptAnswer::Yes), Qt::LeftButton);
          return true;
        },
    });
    // Hladaj opens the windows itself, and the script acts inside them, so both steps have run by
    // the time it returns. After the replacement at 0 the bytes read 41 42 41. No later offset
    // matches "AA": offset 1 holds 42 41 and offset 2 holds 41 00. That is why the editor is moved
    // only once, to 0.
    search.Hladaj(true, 3, 0, editor);
    QCOMPARE(script.Done(), std::size_t{2});
    QCOMPARE(int(buf.RBUFFER(0)), 0x41);
    QCOMPARE(int(buf.RBUFFER(1)), 0x42);
    QCOMPARE(int(buf.RBUFFER(2)), 0x41);
    QCOMPARE(editor.moves, std::vector<std::int32_t>{0});
    QCOMPARE(dialogs.shown.back(), std::string("Searching finished..."));
    QVERIFY(!windows.SearchWindow()->isVisible());
  }
};

QTEST_MAIN(SearchDialogsTest)
#include "search_dialogs.moc"
