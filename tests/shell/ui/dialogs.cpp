// Wiring of the progress window (TInfoForm) and the message window
// (TSureWindowForm) to their core objects.
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include "shell/headless_driver.hpp"
#include "shell/ui/log_pane.hpp"
#include "shell/ui/main_window.hpp"
#include "shell/ui/message_window.hpp"
#include "shell/ui/progress_window.hpp"
#include "shell/ui/qt_translations.hpp"

using namespace ks;
using namespace ks::test;

// Each private slot is one Qt test. QTEST_MAIN runs the slots with a real application, so windows
// are actually shown and keys are delivered.
class DialogsTest : public QObject {
  Q_OBJECT

  struct ProgressSetup {
    // Members are built in declaration order. The core is therefore constructed after the services
    // it takes, and the window after the core and main window it attaches to. The window is also
    // destroyed first.
    Trace trace;
    RecordingView boxes{trace};
    TextService texts;
    Pump pump;
    ui::MainWindow main;
    ProgressCore core{texts, pump, boxes};
    ui::ProgressWindow window{core, &main};
  };

 private slots:
  // A file operation is used so that CloseProgress shows no stop notice. While it runs, the main
  // window's central widget is disabled, but the progress window and its button stay usable.
  void spaceCancelsAndTheWindowStaysUntilClose() {
    ProgressSetup s;
    s.main.show();
    s.core.Pointers().file_operation = true;
    s.core.OpenProgress();
    QVERIFY(s.window.isVisible());
    QVERIFY(!s.main.centralWidget()->isEnabled());
    QVERIFY(s.window.isEnabled());
    QVERIFY(s.window.CancelButton()->isEnabled());
    QCOMPARE(s.window.windowTitle(), QString(" Info"));
    QCOMPARE(s.window.CancelButton()->text(), QString("Cancel"));
    QCOMPARE(s.window.NameLabel(1)->text(), QString("Device pointer"));

    // Space sets the operation break and shows the cancel line, but only CloseProgress hides the
    // window.
    QTest::keyClick(&s.window, Qt::Key_Space);
    QCOMPARE(s.window.Line(1)->text(), QString("Access canceled by user"));
    QVERIFY(s.core.OperationBreak());
    s.window.close();  // refused while the operation runs
    QVERIFY(s.window.isVisible());

    s.core.CloseProgress();
    QVERIFY(!s.window.isVisible());
    QVERIFY(s.main.centralWidget()->isEnabled());
    QVERIFY(s.boxes.boxes.empty());
    // TakeCancel clears the break, so it is taken only once.
    QVERIFY(s.core.TakeCancel());
    QVERIFY(!s.core.TakeCancel());
  }

  void cancelByButtonAndEscape() {
    // Way 0 is the button, 1 is Escape and 2 is Return. Each sets the break without closing the
    // window, and a fresh setup per way keeps an earlier break from passing the check.
    for (int way = 0; way < 3; ++way) {
      ProgressSetup s;
      s.core.Pointers().file_operation = true;
      s.core.OpenProgress();
      if (way == 0) s.window.CancelButton()->click();
      if (way == 1) QTest::keyClick(&s.window, Qt::Key_Escape);
      if (way == 2) QTest::keyClick(&s.window, Qt::Key_Return);
      QVERIFY2(s.core.OperationBreak(), std::to_string(way).c_str());
      QVERIFY(s.window.isVisible());
      s.core.CloseProgress();
    }
  }

  void pointersAndGaugeAreShown() {
    ProgressSetup s;
    s.core.OpenProgress();
    auto& p = s.core.Pointers();
    p.device_start = 0;
    p.device_end = 0x200;
    p.device = 0x100;
    // 0x100 of the range 0 to 0x200 is half, so the gauge shows 50 with its text. The value label
    // shows the pointer as six hex digits.
    s.core.UpdateProgress();
    QCOMPARE(s.window.ValueLabel(1)->text(), QString("000100"));
    QCOMPARE(s.window.Gauge()->value(), 50);
    QVERIFY(s.window.Gauge()->isTextVisible());
    // A device operation that did not succeed ends with the stop notice.
    s.core.CloseProgress();
    // Neither file_operation nor device_ok was set here, so closing gives exactly one box.
    QCOMPARE(s.boxes.boxes.size(), size_t(1));
    QCOMPARE(QString::fromStdString(s.boxes.boxes[0].text), QString("Process stopped by user."));
  }

  void messageWindowWithoutQuestionShowsOnlyOk() {
    // Without yes_no, the Yes button carries the ok text and No is hidden. The result is -1 even
    // though the button was clicked.
    ui::MessageWindow w(nullptr, nullptr);
    MessageWindowRequest r;
    r.caption = "Information";
    r.message = "Saved.";
    r.ok = "OK";
    r.yes = "&Yes";
    r.no = "&No";
    // Checks are taken inside the running window and verified after it closed,
    // so that a failed check cannot leave the modal window open.
    bool visible = false, no_visible = true;
    QString ok_text;
    // A zero timer fires once Run's modal loop is running, so the lambda acts inside the open
    // window.
    QTimer::singleShot(0, &w, [&] {
      visible = w.isVisible();
      no_visible = w.NoButton()->isVisible();
      ok_text = w.YesButton()->text();
      w.YesButton()->click();
    });
    QCOMPARE(w.Run(r), -1);
    QVERIFY(visible);
    QVERIFY(!no_visible);
    QCOMPARE(ok_text, QString("OK"));
  }

  // A notice without a question closes on any key ("press any key"); a
  // modifier alone does not close it, and a question waits for its answer.
  void messageWindowNoticeClosesOnAnyKey() {
    ui::MessageWindow w(nullptr, nullptr);
    MessageWindowRequest r;
    r.message = "Addresses out of range ( press any key... )";
    r.ok = "OK";
    bool open_after_shift = false;
    QTimer::singleShot(0, &w, [&] {
      QTest::keyClick(&w, Qt::Key_Shift);
      open_after_shift = w.isVisible();
      QTest::keyClick(&w, Qt::Key_X);
    });
    QCOMPARE(w.Run(r), -1);
    QVERIFY(open_after_shift);
    QVERIFY(!w.isVisible());

    r.question = "Continue?";
    r.yes_no = true;
    bool open_after_x = false;
    QTimer::singleShot(0, &w, [&] {
      QTest::keyClick(&w, Qt::Key_X);
      open_after_x = w.isVisible();
      // X did not close the question, and No gives 0.
      w.NoButton()->click();
    });
    QCOMPARE(w.Run(r), 0);
    QVERIFY(open_after_x);
  }

  // Qt's own texts follow the program's language where the system has
  // Qt's translation; English needs none.
  void qtTextsFollowTheLanguage() {
    QTranslator none;
    // English installs no translator. The de and fr cases need Qt's translation files on the
    // system.
    QVERIFY(!ui::InstallQtTranslations(none, "en"));
    for (const char* code : {"de", "fr"}) {
      QTranslator translator;
      QVERIFY2(ui::InstallQtTranslations(translator, code), code);
      QVERIFY(QCoreApplication::translate("QFileDialog", "Look in:") != QString("Look in:"));
      QCoreApplication::removeTranslator(&translator);
    }
    // Once each translator is removed, the English text comes back.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Look in:"));
  }

  void messageWindowQuestionAnswers() {
    ui::MessageWindow w(nullptr, nullptr);
    MessageWindowRequest r;
    r.caption = "Continue?";
    r.question = "Overwrite the file?";
    r.yes_no = true;
    r.yes = "&Yes";
    r.no = "&No";
    r.picture = {" +--+", " |  |", " +--+"};
    struct Case {
      const char* name;
      std::function<void()> act;
      int result;
    };
    const Case cases[] = {
        {"yes", [&] { w.YesButton()->click(); }, 1},
        {"no", [&] { w.NoButton()->click(); }, 0},
        {"escape", [&] { QTest::keyClick(&w, Qt::Key_Escape); }, -1},
        {"enter on No", [&] { QTest::keyClick(&w, Qt::Key_Return); }, -1},
    };
    for (const auto& c : cases) {
      bool no_visible = false;
      QString picture;
      QTimer::singleShot(0, &w, [&] {
        no_visible = w.NoButton()->isVisible();
        picture = w.PictureLabel()->text();
        c.act();
      });
      QCOMPARE(w.Run(r), c.result);
      QVERIFY2(no_visible, c.name);
      // The picture lines are joined with newlines and shown unchanged in all four cases.
      QCOMPARE(picture, QString(" +--+\n |  |\n +--+"));
    }
    // Without a picture the label shrinks to nothing.
    r.picture.clear();
    // Prepare sets up the window without running it, so sizes can be read directly. With no
    // message either, the message label is hidden.
    w.Prepare(r);
    QCOMPARE(w.PictureLabel()->size(), QSize(1, 1));
    QVERIFY(!w.MessageLabel()->isVisibleTo(&w));
  }

  // A message that fits the screen keeps its lines; a longer one wraps and
  // the window stays within four fifths of the screen.
  void messageWindowWrapsOnlyWhatDoesNotFit() {
    ui::MessageWindow w(nullptr, nullptr);
    MessageWindowRequest r;
    r.caption = "Continue";
    r.ok = "OK";
    const int max_width = [] {
      const int screen = QGuiApplication::primaryScreen()->geometry().width();
      // Above 650 pixels the limit is four fifths of the screen, so 1920 gives 1920 - 384 = 1536.
      // Smaller screens use their full width.
      return screen > 650 ? screen - screen / 5 : screen;
    }();
    struct Case {
      std::string message;
      int lines;  // 0: more than one
    };
    const Case cases[] = {
        {"Communication line is wrong probably.", 1},
        {"Data file is loaded.\r\nBuffer was erased before loading.", 2},
        {std::string(40, 'x') + " " + std::string(300, 'y') + " " + std::string(40, 'z'), 0},
    };
    for (const Case& c : cases) {
      r.message = c.message;
      int height = 0, width = 0, text_width = 0, window_width = 0;
      QTimer::singleShot(0, &w, [&] {
        QLabel* m = w.MessageLabel();
        height = m->height();
        width = m->width();
        QString text = m->text();
        text_width = 0;
        for (const QString& line : text.split('\n'))
          text_width = std::max(text_width, m->fontMetrics().horizontalAdvance(line));
        window_width = w.width();
        // Clicking Yes ends Run, after the sizes were read in the running window.
        w.YesButton()->click();
      });
      w.Run(r);
      const int line = w.MessageLabel()->fontMetrics().lineSpacing();
      if (c.lines > 0) {
        // A height below lines+1 line spacings means no wrap, and the label is at least as wide as
        // its longest line.
        QVERIFY2(height < (c.lines + 1) * line, c.message.c_str());
        QVERIFY2(width >= text_width, c.message.c_str());
      } else {
        // The 300-character word forces at least two lines, while the window stays within the
        // limit.
        QVERIFY(height >= 2 * line);
        QVERIFY(window_width <= max_width);
      }
    }
  }

  // File names in the locale's encoding (UTF-8) show as written in every
  // view: log, address display, message windows and boxes, progress window.
  void fileNamesShowAsWritten() {
    const std::string name = "/tmp/Prüfung/čaj-жук.hex";  // UTF-8 bytes
    const QString shown = QString::fromUtf8(name.c_str());
    QVERIFY(shown.contains(QChar(0x00FC)) && shown.contains(QChar(0x010D)) &&
            shown.contains(QChar(0x0436)));

    // A fixed wall clock keeps the log model's time independent of the real clock.
    FixedWallClock wall(MakeTime(2026, 1, 1, 8, 0, 0));
    LogModel log(wall);
    ui::LogPane pane;
    log.SetView(&pane);
    log.LogLine("Loading " + name);
    QCOMPARE(pane.toPlainText(), "Loading " + shown + "\n");

    ProgressSetup s;
    // The file name label shows the full name, with its suffix, as its tooltip.
    s.main.SetLabel("FileInfoFilename", name + "**");
    QCOMPARE(s.main.Label("FileInfoFilename")->toolTip(), shown + "**");
    s.core.Pointers().file_operation = true;
    s.core.OpenProgress();
    s.core.ProgressMessage("Loading " + name);
    QCOMPARE(s.window.Line(1)->text(), "Loading " + shown);
    s.core.CloseProgress();

    ui::MessageWindow w(nullptr, nullptr);
    MessageWindowRequest r;
    r.caption = name;
    r.message = "File " + name + " was saved.";
    r.ok = "OK";
    w.Prepare(r);
    QCOMPARE(w.MessageLabel()->text(), "File " + shown + " was saved.");
    QCOMPARE(w.windowTitle(), shown);

    ui::MainWindow box_owner;  // no box runner: a real message box
    QString box_text;
    // The timer reads the text of the active modal box and closes it. If no box is active,
    // box_text stays empty and the check fails.
    QTimer::singleShot(0, &box_owner, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        box_text = box->text();
        box->close();
      }
    });
    box_owner.MessageBox(BoxIcon::Information, "KESTROSIM", "Can't open " + name, BoxButtons::Ok);
    QCOMPARE(box_text, "Can't open " + shown);
  }

  // A box with an empty caption has a blank title: an empty one would show
  // the program's name in the title bar.
  void emptyCaptionGivesABlankTitle() {
    ui::MainWindow box_owner;
    QString title = "not shown";
    QTimer::singleShot(0, &box_owner, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        title = box->windowTitle();
        box->close();
      }
    });
    box_owner.MessageBox(BoxIcon::Information, "", "Values were adjusted.", BoxButtons::Ok);
    // The title is not empty, yet it is blank after trimming.
    QVERIFY(!title.isEmpty());
    QCOMPARE(title.trimmed(), QString());
  }
};

QTEST_MAIN(DialogsTest)
#include "dialogs.moc"
