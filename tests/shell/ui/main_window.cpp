// The main window's wiring: View calls reach the widgets, the close event
// asks the controller, the exit command and hints go to the controller, and
// the log pane shows what the log model writes.
#include "shell/ui/main_window.hpp"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include "common/ui/range_bar.hpp"
#include "files/load_save_commands.hpp"
#include "files/ui/file_dialog_runner.hpp"
#include "shell/command_ids.hpp"
#include "shell/command_line.hpp"
#include "shell/headless_driver.hpp"
#include "shell/progress_state.hpp"
#include "shell/ui/log_pane.hpp"
#include "shell/ui/progress_window.hpp"
#include "shell/ui/window_program.hpp"
#include "support/temp_folder.hpp"

using namespace ks;
using namespace ks::test;

class MainWindowTest : public QObject {
  Q_OBJECT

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
  void startShowsTitleLogoWelcomeAndLimits() {
    WindowProgram p;
    p.Start();
    QVERIFY(p.controller->Ready());
    QCOMPARE(p.window.windowTitle(),
             QString("KESTROSIM - universal control program for KESTRO simulators. 1.18/05.2007"));
    // The stamped logo (a PNG followed by its 4-byte check value) loads.
    auto* logo = p.window.findChild<QLabel*>("Obrazok");
    QVERIFY(logo != nullptr);
    QVERIFY(!logo->pixmap().isNull());
    QVERIFY(logo->isVisible());
    QVERIFY(logo->pixmap().width() <= 79 && logo->pixmap().height() <= 35);
    QVERIFY(p.window.LogPaneWidget()->toPlainText().startsWith(
        "Welcome to Tamrik simulators control program KESTROSIM."));
    QVERIFY(p.window.minimumWidth() == 670 || p.window.minimumWidth() == 788);
    QVERIFY(p.window.width() >= p.window.minimumWidth());
    QVERIFY(p.window.centralWidget()->isEnabled());
    QVERIFY(p.window.menuBar()->isEnabled());
    // A click on the logo opens the about box.
    QTest::mouseClick(logo, Qt::LeftButton);
    QVERIFY(!p.boxes.boxes.empty());
    QCOMPARE(QString::fromStdString(p.boxes.boxes.back().caption), QString("About"));
  }

  // Every window translates through the program's one text service: a
  // window built after a language is loaded shows it at once, one built
  // before shows it when the language's texts are applied (menus rebuilt).
  void windowsShowTheProgramsLanguage() {
    TextService program = TextService::Program();
    // English again for the other tests, also when a comparison fails.
    const auto english = qScopeGuard([&program] {
      program.SetLanguage(EnglishLanguage());
      program.SetTable({});
    });
    ui::MainWindow early;
    program.SetLanguage(FindLanguage("de"));
    program.SetTable({{"Log window", "Protokollfenster"},
                      {"&Copy", "&Kopieren"},
                      {"Load\\# for speed button", "Laden"},
                      {"Analyzing format and loading file from disk to buffer by selected format",
                       "Datei laden"},
                      {"Buffer:", "Puffer:"}});
    auto check = [](ui::MainWindow& w) {
      QCOMPARE(w.findChild<QLabel*>("LogCaption")->text(), QString("Protokollfenster"));
      QCOMPARE(w.LogPaneWidget()->CopyAction()->text(), QString("&Kopieren"));
      QCOMPARE(w.ToolButton("ToolBtnLoad")->text(), QString("Laden"));
      QCOMPARE(w.ToolButton("ToolBtnLoad")->toolTip(), QString("Datei laden (F3)"));
      int puffer = 0;
      for (QLabel* l : w.findChildren<QLabel*>()) puffer += l->text() == "Puffer:" ? 1 : 0;
      QCOMPARE(puffer, 2);  // the buffer row and the buffer bar's caption
    };
    {
      ui::MainWindow late;
      check(late);
    }
    QCOMPARE(early.findChild<QLabel*>("LogCaption")->text(), QString("Log window"));
    early.Menus().BuildMainMenus();
    check(early);
  }

  void viewCallsReachTheWidgets() {
    ui::MainWindow w;
    w.SetLabel("LSimSize", "08000");
    QCOMPARE(w.Label("LSimSize")->text(), QString("08000"));
    RangeBarValues v;
    v.whole = 100;
    v.begin[0] = 10;
    v.end[0] = 59;
    w.SetBar("BuffBar", v);
    QCOMPARE(w.Bar("BuffBar")->Values(), v);
    QCOMPARE(ui::RangeBar::Span(v, 0, 200), std::make_pair(20, 118));
    QCOMPARE(ui::RangeBar::Span(v, 1, 200).second, -1);  // not drawn
    w.EnableWindow(false);
    QVERIFY(!w.centralWidget()->isEnabled());
    QVERIFY(!w.menuBar()->isEnabled());
    w.StartTimer(TimerId::Main, 200);
    auto* timer = w.findChild<QTimer*>("TimerFrmmain");
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 200);
    w.StopTimer(TimerId::Main);
    QVERIFY(!timer->isActive());
    w.SetGeometry({40, 50, 700, 500});
    QCOMPARE(w.Geometry().Width, 700);
    QVERIFY(w.TextWidth("WW") > 0);
    QVERIFY(!w.LoadLogo("/nonexistent/logo.png"));
  }

  void splashTakesThePictureSize() {
    ui::MainWindow w;
    QVERIFY(!w.ShowSplash("KESTROSIM", "/nonexistent/splash.png"));
    QVERIFY(w.ShowSplash("KESTROSIM", KS_BIN_DIR "/kestrosp.png"));
    auto* splash = qobject_cast<QWidget*>([] {
      for (QWidget* t : QApplication::topLevelWidgets())
        if (t->objectName() == "SplashForm" && t->isVisible()) return t;
      return static_cast<QWidget*>(nullptr);
    }());
    QVERIFY(splash != nullptr);
    QCOMPARE(splash->size(), QPixmap(KS_BIN_DIR "/kestrosp.png").size());
    auto* status = splash->findChild<QLabel*>("SplashStatus");
    QCOMPARE(status->geometry().bottom() + 1, splash->height() - 20);
    w.CloseSplash();
  }

  void closeAsksTheController() {
    WindowProgram p;
    p.services.options.SaveOptionsOnExit = 2;
    p.Start();
    p.boxes.answers.push_back(kIdCancel);
    p.window.close();
    QVERIFY(p.window.isVisible());  // Cancel keeps it open
    QVERIFY(!p.controller->Stopped());
    p.boxes.answers.push_back(kIdYes);
    p.window.close();
    QVERIFY(!p.window.isVisible());
    QVERIFY(p.controller->Stopped());
    QVERIFY(std::find(p.trace.begin(), p.trace.end(), "SaveOptions") != p.trace.end());
  }

  // The window manager's close while a download runs (delivered by the
  // download's own event processing): the window stays until the download
  // has ended, then closes.
  void closeDuringADownloadWaitsForItsEnd() {
    WindowProgram p;
    p.services.options.SaveOptionsOnExit = 0;
    p.Start();
    bool visible_inside = false, stopped_inside = true;
    p.services.during_operation = [&] {
      p.window.close();
      visible_inside = p.window.isVisible();
      stopped_inside = p.controller->Stopped();
    };
    p.window.CommandAction(kCmdDownload)->trigger();
    QVERIFY(visible_inside);
    QVERIFY(!stopped_inside);
    QVERIFY(!p.window.isVisible());
    QVERIFY(p.controller->Stopped());
    const auto at = [&](const std::string& e) {
      return std::find(p.trace.begin(), p.trace.end(), e) - p.trace.begin();
    };
    QVERIFY(at("HoldCancel on") < at("operation ends"));
    QVERIFY(at("operation ends") < at("DeleteRunMarker"));
    QVERIFY(at("DeleteRunMarker") < static_cast<std::ptrdiff_t>(p.trace.size()));
  }

  void exitCommandClosesWithoutSaving() {
    WindowProgram p;
    p.services.options.SaveOptionsOnExit = 1;
    p.Start();
    auto* exit = p.window.findChild<QAction*>("ExitWithoutSave");
    QVERIFY(exit != nullptr);
    exit->trigger();
    QVERIFY(!p.window.isVisible());
    QCOMPARE(p.controller->Mode(), CloseMode::WithoutSave);
    QVERIFY(std::find(p.trace.begin(), p.trace.end(), "SaveOptions") == p.trace.end());
  }

  void commandKeysAndButtonsReachTheController() {
    WindowProgram p;
    p.Start();
    struct Command {
      int id;
      QKeySequence key;
    };
    for (const Command& c :
         {Command{3, Qt::Key_F3}, Command{4, Qt::Key_F2}, Command{422, Qt::Key_F7},
          Command{17, Qt::Key_F8}, Command{18, Qt::Key_F9}}) {
      QAction* a = p.window.CommandAction(c.id);
      QVERIFY(a != nullptr);
      QCOMPARE(a->shortcut(), c.key);
      p.trace.clear();
      a->trigger();
      QVERIFY(std::find(p.trace.begin(), p.trace.end(),
                        "DispatchCommand " + std::to_string(c.id)) != p.trace.end());
    }
    // The reset button sends Reset ON while reset is off, and OFF while on.
    auto* reset = p.window.findChild<QAction*>("SimResetSpeedButton1");
    QVERIFY(reset != nullptr);
    p.window.SetResetButtonState(false);
    p.trace.clear();
    reset->trigger();
    QVERIFY(std::find(p.trace.begin(), p.trace.end(), "DispatchCommand 422") != p.trace.end());
    p.window.SetResetButtonState(true);
    p.trace.clear();
    reset->trigger();
    QVERIFY(std::find(p.trace.begin(), p.trace.end(), "DispatchCommand 17") != p.trace.end());
    QVERIFY(reset->isChecked());  // the state comes back from the controller's refresh only

    // The download button clicked: a download; with Shift: a full download,
    // and the next plain click is a plain download again.
    auto* download = p.window.findChild<QAction*>("ToolBtnRead");
    QVERIFY(download != nullptr);
    QWidget* button = p.window.findChild<QToolBar*>("MainToolBar")->widgetForAction(download);
    QVERIFY(button != nullptr);
    for (const auto& [modifiers, id] :
         {std::pair{Qt::KeyboardModifiers(), kCmdDownload},
          std::pair{Qt::KeyboardModifiers(Qt::ShiftModifier), kCmdFullDownload},
          std::pair{Qt::KeyboardModifiers(), kCmdDownload}}) {
      p.trace.clear();
      QTest::mouseClick(button, Qt::LeftButton, modifiers);
      QCOMPARE(
          std::count_if(p.trace.begin(), p.trace.end(),
                        [](const std::string& t) { return t.rfind("DispatchCommand", 0) == 0; }),
          1);
      QVERIFY(std::find(p.trace.begin(), p.trace.end(), "DispatchCommand " + std::to_string(id)) !=
              p.trace.end());
    }
    QAction* full = p.window.CommandAction(kCmdFullDownload);
    QVERIFY(full != nullptr);
    QCOMPARE(full->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F9));
  }

  void hintsGoToTheStatusBar() {
    WindowProgram p;
    p.Start();
    QStatusTipEvent tip("Load a file into the buffer");
    QApplication::sendEvent(&p.window, &tip);
    QCOMPARE(p.window.statusBar()->currentMessage(), QString(" Load a file into the buffer"));
    // Leaving the item sends an empty tip: the hint goes away.
    QStatusTipEvent none("");
    QApplication::sendEvent(&p.window, &none);
    QVERIFY(p.window.statusBar()->currentMessage().trimmed().isEmpty());
  }

  // Every visible tool button shows a caption or an icon, also where the
  // desktop has no icon theme (a button without either is invisible).
  void everyVisibleToolButtonShowsSomething() {
    WindowProgram p;
    p.Start();
    for (const ToolButtonInfo& b : ToolButtonTable()) {
      if (!b.visible) continue;
      auto* action = p.window.findChild<QAction*>(QString::fromUtf8(b.name.data(), b.name.size()));
      QVERIFY2(action != nullptr, b.name.data());
      auto* button = qobject_cast<QToolButton*>(p.window.ToolBarOf(b.bar)->widgetForAction(action));
      if (button == nullptr) continue;  // drawn by a widget of its own
      QVERIFY2(!button->icon().isNull() || !button->text().isEmpty(), b.name.data());
    }
  }

  // The general options' tool-button look: flat or raised buttons, and the
  // hint shown after the configured delay or not at all.
  void toolButtonLookAndHints() {
    WindowProgram p;
    p.Start();
    QToolBar* bar = p.window.ToolBarOf(ToolBarKind::Main);
    const QList<QToolButton*> buttons = bar->findChildren<QToolButton*>();
    QVERIFY(!buttons.isEmpty());
    p.window.SetToolButtonLook(false, true, 0);
    for (QToolButton* b : buttons) QVERIFY(!b->autoRaise());
    p.window.SetToolButtonLook(true, true, 0);
    for (QToolButton* b : buttons) QVERIFY(b->autoRaise());
    QToolButton* button = nullptr;
    for (QToolButton* b : buttons)
      if (b->isVisible() && !b->toolTip().isEmpty()) button = b;
    QVERIFY(button != nullptr);
    auto enter = [button] {
      QCursor::setPos(button->mapToGlobal(button->rect().center()));
      button->setAttribute(Qt::WA_UnderMouse);
      QEnterEvent e(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
      QApplication::sendEvent(button, &e);
    };
    auto leave = [button] {
      QCursor::setPos(button->mapToGlobal(QPoint(-50, -50)));
      QEvent e(QEvent::Leave);
      QApplication::sendEvent(button, &e);
      button->setAttribute(Qt::WA_UnderMouse, false);
    };
    enter();
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), button->toolTip());
    leave();
    QTRY_VERIFY(!QToolTip::isVisible());  // Qt lets a hint fade out
    // Hints off: the style's own tool-tip request is refused too.
    p.window.SetToolButtonLook(true, false, 0);
    enter();
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(button, &help);
    QCoreApplication::processEvents();
    QVERIFY(!QToolTip::isVisible());
    leave();
  }

  // While the program starts the window is placed off screen: it stays out
  // of sight instead of showing in a corner, and the boxes of the start-up
  // appear in the middle of the screen.
  void offScreenPlacementHidesTheWindowAndCentresBoxes() {
    ui::MainWindow w;
    w.show();
    w.SetGeometry({8000, 7000, 800, 600});
    QVERIFY(!w.isVisible());
    QRect box;
    WhenModal([&](QWidget* m) {
      box = m->frameGeometry();
      m->close();
    });
    w.MessageBox(BoxIcon::Error, "KESTROSIM", "Language file is missing or corrupted!",
                 BoxButtons::Ok);
    const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
    QVERIFY2((box.center() - middle).manhattanLength() <= 4,
             qPrintable(QString("box at %1,%2").arg(box.x()).arg(box.y())));
    w.SetGeometry({51, 51, 700, 500});
    QVERIFY(w.isVisible());
    QCOMPARE(w.pos(), QPoint(51, 51));
    QCOMPARE(w.size(), QSize(700, 500));
  }

  // A file dialog and the progress window of the load that follows leave
  // the keyboard with the main window: its shortcuts work at once, also when
  // the progress window does not raise the main window (partial scan).
  void shortcutsWorkAfterTheLoadDialog() {
    WindowProgram p;
    p.Start();
    QVERIFY(QTest::qWaitForWindowActive(&p.window));
    p.window.LogPaneWidget()->setFocus();
    Pump pump;
    ProgressCore progress(p.texts, pump, p.boxes);
    ui::ProgressWindow progress_window(progress, &p.window);
    CommandLine line({"/TVBCOM"});
    line.ParseCommandLine();
    progress.SetScanSwitches(&line.Switches);
    p.services.on_dispatch = [&](int id) {
      if (id != kCmdLoad) return;
      QDialog dialog(&p.window);
      QTimer::singleShot(0, &dialog, &QDialog::accept);
      dialog.exec();
      progress.Pointers().file_operation = true;
      progress.OpenProgress();
      QCoreApplication::processEvents();
      progress.CloseProgress();
    };
    QTest::keyClick(&p.window, Qt::Key_F3);
    QVERIFY(std::find(p.trace.begin(), p.trace.end(), "DispatchCommand 3") != p.trace.end());
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::activeWindow(), &p.window);
    QVERIFY(p.window.focusWidget() != nullptr);
    for (const auto& [key, id] : {std::pair{Qt::Key_F2, 4}, std::pair{Qt::Key_F7, 422}}) {
      p.trace.clear();
      QTest::keyClick(QApplication::focusWidget(), key);
      QVERIFY2(std::find(p.trace.begin(), p.trace.end(), "DispatchCommand " + std::to_string(id)) !=
                   p.trace.end(),
               std::to_string(id).c_str());
    }
    // Alt+F opens the File menu.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
    auto* file_menu = p.window.findChild<QMenu*>("FileMenu");
    QVERIFY(file_menu->isVisible());
    file_menu->close();
  }

  // Saving with the cursor in the range's end field, confirmed with Enter:
  // the main window has the keyboard again and its shortcuts work at once.
  void shortcutsWorkAfterSavingFromTheEndField() {
    WindowProgram p;
    p.Start();
    QVERIFY(QTest::qWaitForWindowActive(&p.window));
    const TempFolder out("ks-save-keys");
    TextService texts;
    ui::QtFileDialogRunner runner(&p.window, texts);
    bool saved = false;
    p.services.on_dispatch = [&](int id) {
      if (id != kCmdSave) return;
      FileDialogSetup setup;
      setup.title = "Save buffer";
      setup.filter = "Binary (*.BIN)|*.BIN";
      setup.initial_dir = out.path();
      setup.range_end = 0x100;
      setup.range_max = 0xFFFF;
      QTimer::singleShot(100, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (d == nullptr) return;
        if (auto* name = d->findChild<QLineEdit*>("fileNameEdit")) name->setText("image.bin");
        auto* panel = d->findChild<ui::FileExtensionPanel*>();
        if (panel == nullptr) return;
        QTest::mouseClick(panel->End(), Qt::LeftButton);
        panel->End()->selectAll();
        QTest::keyClicks(panel->End(), "FF");
        QTest::keyClick(panel->End(), Qt::Key_Return);
      });
      FileDialogAnswer answer;
      saved = runner.RunSaveDialog(setup, answer);
    };
    QTest::keyClick(&p.window, Qt::Key_F2);
    QVERIFY(saved);
    QVERIFY(QTest::qWaitForWindowActive(&p.window));
    for (const auto& [key, mods, id] :
         {std::tuple{Qt::Key_F3, Qt::NoModifier, 3}, std::tuple{Qt::Key_F5, Qt::NoModifier, 271},
          std::tuple{Qt::Key_F2, Qt::ControlModifier, 64}}) {
      p.trace.clear();
      QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget()
                                                               : static_cast<QWidget*>(&p.window);
      QTest::keyClick(target, key, mods);
      QVERIFY2(std::find(p.trace.begin(), p.trace.end(), "DispatchCommand " + std::to_string(id)) !=
                   p.trace.end(),
               std::to_string(id).c_str());
    }
  }

  // A long path in "File name:" is shortened in the middle, the whole path in
  // its tooltip; the address column keeps its width.
  void longFileNameIsElidedInTheMiddle() {
    ui::MainWindow w;
    w.resize(800, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* sims = w.findChild<QWidget*>("SimulatorsPanel");
    auto* info = w.findChild<QWidget*>("FileInfoPanel");
    const int sims_width = sims->width();
    const int info_width = info->width();
    const QString path =
        "/home/user/" + QString("a-rather-long-folder-name/").repeated(12) + "image.hex**";
    w.SetLabel("FileInfoFilename", path.toStdString());
    QCoreApplication::processEvents();
    QCOMPARE(sims->width(), sims_width);
    QCOMPARE(info->width(), info_width);
    QLabel* label = w.Label("FileInfoFilename");
    QCOMPARE(label->toolTip(), path);
    QVERIFY2(label->text().startsWith("/home/user/") && label->text().endsWith("image.hex**") &&
                 label->text().contains(QChar(0x2026)),
             qPrintable(label->text()));
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width());
    // A short name is shown whole.
    w.SetLabel("FileInfoFilename", "/data/rom.hex");
    QCOMPARE(label->text(), QString("/data/rom.hex"));
  }

  void logPaneShowsBoldPartialLinesAndTrims() {
    FixedWallClock wall(MakeTime(2026, 1, 1, 8, 0, 0));
    LogModel log(wall);
    ui::LogPane pane;
    log.SetView(&pane);
    log.LogLine("Welcome", false, true);
    log.LogLine("Download ... ", false, false, false);
    log.LogLine("O.K.");
    QCOMPARE(pane.toPlainText(), QString("Welcome\nDownload ... O.K.\n"));
    QTextCursor c(pane.document());
    c.setPosition(1);
    QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
    c.setPosition(10);
    QCOMPARE(c.charFormat().fontWeight(), int(QFont::Normal));
    QCOMPARE(pane.document()->firstBlock().blockFormat().textIndent(), 4.0);

    for (int i = 0; i < 600; ++i) log.LogLine(std::string(98, 'x'));
    // The pane holds what the model holds (CR LF shown as one line break).
    QString model = QString::fromStdString(log.Text());
    model.replace("\r\n", "\n");
    QCOMPARE(pane.toPlainText(), model);
    QVERIFY(log.Length() < LogModel::kMaxLength);
  }

  // The newest line stays in view: after lines written before the window
  // was shown, after new lines, after the pane got smaller; a user who
  // scrolled away stays where he is.
  void logPaneFollowsTheNewestLineUnlessScrolledAway() {
    ui::LogPane pane;
    pane.resize(300, 100);
    QScrollBar* bar = pane.verticalScrollBar();
    auto add = [&](int from, int to) {
      for (int i = from; i < to; ++i)
        pane.Append("line " + std::to_string(i) + "\r\n", false, i == 0);
      QApplication::processEvents();
    };
    add(0, 50);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QApplication::processEvents();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    add(50, 60);
    QCOMPARE(bar->value(), bar->maximum());
    pane.resize(300, 60);  // the window's layout gives the pane less room
    QApplication::processEvents();
    QCOMPARE(bar->value(), bar->maximum());
    bar->setValue(0);
    add(60, 70);
    QCOMPARE(bar->value(), 0);
    bar->setValue(bar->maximum());
    add(70, 80);
    QCOMPARE(bar->value(), bar->maximum());
  }

  void logPanePopup() {
    ui::LogPane pane;
    pane.setPlainText("first line\nsecond line");
    pane.UpdatePopup();
    QVERIFY(!pane.CopyAction()->isEnabled());
    QCOMPARE(pane.CopyAction()->text(), QString("&Copy"));
    QCOMPARE(pane.SelectAllAction()->text(), QString("&Select all"));
    pane.SelectAllAction()->trigger();
    pane.UpdatePopup();
    QVERIFY(pane.CopyAction()->isEnabled());
    pane.CopyAction()->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QString("first line\nsecond line"));
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window.moc"
