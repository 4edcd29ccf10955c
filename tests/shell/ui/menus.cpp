// The menus and tool bars the main window draws from the menu tree: clicks,
// keys, hints, the reset button's id, the windows the Help menu opens, and
// the address display's control names.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QtTest>
#include <set>

#include "buffer/search.hpp"
#include "buffer/ui/block_dialogs.hpp"
#include "buffer/ui/checksum_form.hpp"
#include "buffer/ui/print_form.hpp"
#include "buffer/ui/search_dialogs.hpp"
#include "shell/address_info.hpp"
#include "shell/command_ids.hpp"
#include "shell/command_table.hpp"
#include "shell/headless_driver.hpp"
#include "shell/main_controller.hpp"
#include "shell/ui/help_window.hpp"
#include "shell/ui/main_window.hpp"
#include "shell/ui/pinout_window.hpp"
#include "shell/ui/window_program.hpp"
#include "sim/ui/sim_dialogs.hpp"

using namespace ks;
using namespace ks::test;

// The window program, started: the menus and tool bars are built.
struct MenuProgram : WindowProgram {
  // Starting in the constructor means every test gets a program whose menus, tool bars and
  // shortcuts already exist, so none of them has to remember to call Start() first.
  MenuProgram() { Start(); }
  // Looks for the exact trace entry, e.g. id 3 gives "DispatchCommand 3". Tests clear the trace
  // before each action, so a hit belongs to that action and not to start-up.
  bool Dispatched(int id) const {
    return std::find(trace.begin(), trace.end(), "DispatchCommand " + std::to_string(id)) !=
           trace.end();
  }
};

class MenusTest : public QObject {
  Q_OBJECT

 private slots:
  // A push button wired to the same click handler must not dispatch, while the menu action with
  // the same tag does. Both carry the same command id, so the only difference is the kind of
  // widget that sends the click.
  void bitmapButtonsDoNotDispatch() {
    MenuProgram p;
    QPushButton bitmap("Load", &p.window);
    // Gives the button the same command id that the Load menu item carries, so only the sender's
    // kind differs.
    bitmap.setProperty("tag", kCmdLoad);
    connect(&bitmap, &QPushButton::clicked, &p.window, &ui::MainWindow::handleMenuItemClick);
    bitmap.show();
    QTest::mouseClick(&bitmap, Qt::LeftButton);
    QVERIFY(!p.Dispatched(kCmdLoad));
    // The same tag on a menu item dispatches.
    p.window.MenuAction(kCmdLoad)->trigger();
    QVERIFY(p.Dispatched(kCmdLoad));
  }

  // Waits for the window to be active because Qt fires window shortcuts only in the active window;
  // without the wait the key checks could fail.
  void keysReachTheirCommands() {
    MenuProgram p;
    QVERIFY(QTest::qWaitForWindowActive(&p.window));
    struct Key {
      QKeySequence key;
      int id;
    };
    for (const Key& k : {Key{Qt::Key_F3, kCmdLoad}, Key{Qt::Key_F2, kCmdSave},
                         Key{Qt::Key_F9, kCmdDownload}, Key{Qt::ALT | Qt::Key_1, kCmdLogSim1},
                         Key{Qt::Key_F7, kCmdResetOn}, Key{Qt::Key_F1, kCmdHelpContents},
                         Key{Qt::CTRL | Qt::SHIFT | Qt::Key_F2, kCmdRandomFill}}) {
      // The trace is cleared before each key so that an earlier key's dispatch cannot satisfy the
      // check.
      p.trace.clear();
      QTest::keySequence(&p.window, k.key);
      QVERIFY2(p.Dispatched(k.id), qPrintable(k.key.toString()));
    }
    // Every shortcut of the table whose item is shown and enabled (all
    // "Log. sim#" items enabled here) reaches its command; Alt+Q closes.
    for (int lsim = 1; lsim <= 4; ++lsim)
      p.window.Menus().SetMenuEnabled(LogSimCommand(lsim), true);
    // Walks the whole command table. It skips items without a shortcut and hidden items, and it
    // skips the exit item because that item would close the window before the remaining keys were
    // tried.
    for (const CommandInfo& c : CommandTable()) {
      if (c.shortcut.empty() || c.hidden || c.id == kCmdExitWithoutSave) continue;
      p.trace.clear();
      QTest::keySequence(&p.window, QKeySequence::fromString(QString::fromUtf8(
                                        c.shortcut.data(), static_cast<int>(c.shortcut.size()))));
      QVERIFY2(p.Dispatched(c.id), c.shortcut.data());
    }
    // The hidden service item's key does nothing visible.
    p.trace.clear();
    // The status text is saved first so the test can show that the hidden service key leaves it
    // unchanged.
    const QString status = p.window.statusBar()->currentMessage();
    QTest::keySequence(&p.window, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    QVERIFY(!p.Dispatched(kCmdServiceMode));
    QVERIFY(p.boxes.boxes.empty());
    QCOMPARE(QApplication::activeWindow(), &p.window);
    QCOMPARE(p.window.statusBar()->currentMessage(), status);
    // Alt+Q is sent last because it closes the window without saving, and no other key could be
    // checked afterwards.
    QTest::keySequence(&p.window, QKeySequence(Qt::ALT | Qt::Key_Q));
    QCOMPARE(p.controller->Mode(), CloseMode::WithoutSave);
    QVERIFY(!p.window.isVisible());
  }

  // Alt+letter opens each menu.
  void altLetterOpensTheMenus() {
    // A fresh program is built for each letter, so a menu left open or a focus change from one
    // iteration cannot affect the next.
    for (const auto& [key, name] :
         {std::pair{Qt::Key_F, "FileMenu"}, std::pair{Qt::Key_D, "DeviceMenu"},
          std::pair{Qt::Key_B, "BufferMenu"}, std::pair{Qt::Key_P, "OptionsMenu"},
          std::pair{Qt::Key_H, "HelpMenu"}}) {
      MenuProgram p;
      QVERIFY(QTest::qWaitForWindowActive(&p.window));
      QTest::keyClick(&p.window, key, Qt::AltModifier);
      auto* menu = p.window.findChild<QMenu*>(name);
      QVERIFY2(menu != nullptr && menu->isVisible(), name);
      menu->close();
    }
  }

  // F1 on a highlighted menu item opens the help at its id; a help request
  // of 99999 at the last dispatched command's.
  void helpContextsOfItems() {
    MenuProgram p;
    QVERIFY(QTest::qWaitForWindowActive(&p.window));
    auto* device = p.window.findChild<QMenu*>("DeviceMenu");
    device->popup(p.window.mapToGlobal(QPoint(40, 40)));
    // Highlights Download without triggering it, so F1 reports that item's help context (18)
    // rather than running the command, and the menu closes.
    device->setActiveAction(p.window.MenuAction(kCmdDownload));
    QTest::keyClick(device, Qt::Key_F1);
    QVERIFY(std::find(p.trace.begin(), p.trace.end(), "ShowHelp 18") != p.trace.end());
    QVERIFY(!device->isVisible());
    // Save becomes the last dispatched command, so the last-command help request must resolve to
    // Save's context, which the trace shows as "ShowHelp 4".
    p.window.MenuAction(kCmdSave)->trigger();
    p.controller->HelpRequest(kHelpOnLastCommand);
    QCOMPARE(QString::fromStdString(p.trace.back()), QString("ShowHelp 4"));
  }

  // F1 in a dialog opens the help at the dialog's context: its own for the
  // search and print windows, the command that opened it (99999) for the
  // block, checksum and configuration dialogs.
  void f1InADialogOpensItsHelp() {
    MenuProgram p;
    // Copy block is triggered first so that it is the last dispatched command. The block, erase,
    // checksum and configuration dialogs then all report its context, 62.
    p.window.MenuAction(kCmdCopyBlock)->trigger();
    const TextService& t = p.texts;
    ui::BlockDialog copy(BlockDialogKind::Copy, t, &p.window);
    ui::EraseDialog erase(t, &p.window);
    ui::ChecksumForm checksum(t, &p.window);
    ui::LogicalSetupDialog logical(t, &p.window);
    ui::PrintForm print(t, &p.window);
    ui::WaitWindow wait("Search", "Searching in progress...", "Cancel", &p.window);
    ui::SearchParamDialog find(t, &p.window), replace(t, &p.window);
    // Loads one search dialog in mode 0 and the other in mode 1. The expected contexts differ by
    // mode: 433 for mode 0 and 432 for mode 1.
    for (std::uint8_t mode : {0, 1}) {
      TSearchParams params;
      params.Mode = mode;
      SearchParamModel model;
      model.Open(params, kViewX8);
      (mode == 0 ? find : replace).Load(model);
    }
    const std::pair<QDialog*, const char*> cases[] = {
        {&copy, "ShowHelp 62"},    {&erase, "ShowHelp 62"},    {&checksum, "ShowHelp 62"},
        {&logical, "ShowHelp 62"}, {&print, "ShowHelp 431"},   {&wait, "ShowHelp 342"},
        {&find, "ShowHelp 433"},   {&replace, "ShowHelp 432"},
    };
    // Each dialog is checked on its own: the trace is cleared and its last entry must be exactly
    // the expected help line.
    for (const auto& [dialog, help] : cases) {
      p.trace.clear();
      QTest::keyClick(dialog, Qt::Key_F1);
      QVERIFY2(!p.trace.empty() && p.trace.back() == help, help);
    }
  }

  // Each shortcut string goes into a set; an insert that returns false means two actions share a
  // key. Separators and submenu actions are skipped.
  void noTwoActionsShareAShortcutAndItemsHaveHints() {
    MenuProgram p;
    std::set<QString> keys;
    for (QAction* a : p.window.findChildren<QAction*>()) {
      if (a->isSeparator() || a->menu() != nullptr) continue;
      for (const QKeySequence& k : a->shortcuts())
        QVERIFY2(keys.insert(k.toString()).second, qPrintable(k.toString()));
      // Only visible items with a command id in their data and with text must have a status tip.
      if (a->isVisible() && !a->data().isNull() && !a->text().isEmpty())
        QVERIFY2(!a->statusTip().isEmpty(), qPrintable(a->text()));
    }
    // A set holds each string at most once, so these counts prove that F3 and Alt+4 are present.
    QVERIFY(keys.count("F3") == 1 && keys.count("Alt+4") == 1);
    // A hint reaches the status bar.
    QAction* load = p.window.MenuAction(kCmdLoad);
    // The status bar shows the tip with a leading space, the same prefix the main window adds to
    // status tips.
    load->showStatusText(&p.window);
    QCOMPARE(p.window.statusBar()->currentMessage(),
             " Analyzing format and loading file from disk to buffer by selected format");
  }

  // The button's data holds the command that the next click sends: ResetOff while reset is on and
  // ResetOn while it is off. Triggering it must not change the checked state.
  void resetButtonTogglesItsId() {
    MenuProgram p;
    QAction* reset = p.window.ToolButton("SimResetSpeedButton1");
    QVERIFY(reset != nullptr);
    for (bool on : {true, false, true}) {
      p.window.SetResetButtonState(on);
      QCOMPARE(reset->data().toInt(), on ? kCmdResetOff : kCmdResetOn);
      p.trace.clear();
      reset->trigger();
      QVERIFY(p.Dispatched(on ? kCmdResetOff : kCmdResetOn));
      QCOMPARE(reset->isChecked(), on);  // only the controller's refresh changes it
    }
  }

  // The watch button sends its command and shows only what the program
  // reports; the status bar keeps the watched file beside the hints.
  void watchButtonAndStatus() {
    MenuProgram p;
    QAction* watch = p.window.ToolButton("ToolBtnWatch");
    QVERIFY(watch != nullptr);
    QVERIFY(watch->isCheckable());
    QVERIFY(!watch->isChecked());
    QVERIFY(!watch->toolTip().isEmpty());
    p.trace.clear();
    // Triggering dispatches the watch command but leaves the button unchecked, because only
    // SetWatchState changes the checked state.
    watch->trigger();
    QVERIFY(p.Dispatched(kCmdWatchMode));
    QVERIFY(!watch->isChecked());
    struct {
      bool on;
      const char* text;
    } states[] = {{true, "Watching: /work/rom.hex"}, {true, "Watching: no file"}, {false, ""}};
    // The label shows exactly the given text and is visible only when the text is non-empty. For
    // example, the off state with "" hides it.
    for (const auto& st : states) {
      p.window.SetWatchState(st.on, st.text);
      QCOMPARE(watch->isChecked(), st.on);
      QLabel* label = p.window.findChild<QLabel*>("WatchStatus");
      QVERIFY(label != nullptr);
      QCOMPARE(label->text(), QString(st.text));
      QCOMPARE(label->isVisible(), st.text[0] != '\0');
    }
    // A hint shown meanwhile does not take the watch text away.
    p.window.SetWatchState(true, "Watching: /work/rom.hex");
    // A hint written to the status bar must not overwrite the separate watch label.
    p.window.SetStatusText(" a hint");
    QCOMPARE(p.window.findChild<QLabel*>("WatchStatus")->text(),
             QString("Watching: /work/rom.hex"));
  }

  void menusFollowTheTree() {
    MenuProgram p;
    // Log. sim 2 starts disabled, and SetMenuEnabled switches it on by its command id.
    QAction* lsim2 = p.window.MenuAction(kCmdLogSim2);
    QVERIFY(!lsim2->isEnabled());
    p.window.Menus().SetMenuEnabled(kCmdLogSim2, true);
    QVERIFY(lsim2->isEnabled());
    // A rebuilt recent list shows in the submenu and the pop-up menu.
    p.window.Menus().RebuildRecentMenu({{"/d/a.hex", 1, 0, 9}, {"/d/b.hex", 1, 0, 9}});
    auto* reload = p.window.findChild<QMenu*>("ReloadMenu");
    QCOMPARE(reload->actions().size(), 2);
    QCOMPARE(reload->actions()[0]->text(), QString("&1   /d/a.hex"));
    QCOMPARE(p.window.RecentPopup()->actions().size(), 2);
    p.trace.clear();
    p.window.RecentPopup()->actions()[1]->trigger();
    // The test expects the second recent entry to dispatch id 16002.
    QVERIFY(p.Dispatched(16002));
    // Opening the View submenu runs command 50.
    p.trace.clear();
    auto* view = p.window.findChild<QMenu*>("ViewMenu");
    // Emitting aboutToShow simulates opening the submenu without showing it, and that alone must
    // dispatch the View command.
    emit view->aboutToShow();
    QVERIFY(p.Dispatched(kCmdView));
    // The tool bars.
    QVERIFY(p.window.ToolbarVisible(ToolBarKind::Main));
    QVERIFY(!p.window.ToolbarVisible(ToolBarKind::Additional));
    // Hiding the main tool bar also hides its surrounding panel widget.
    p.window.SetToolbarVisible(ToolBarKind::Main, false);
    QVERIFY(!p.window.ToolbarVisible(ToolBarKind::Main));
    QVERIFY(!p.window.findChild<QWidget*>("ToolBarPanel")->isVisible());
  }

  void addressControlNamesResolve() {
    ui::MainWindow w;
    // Every control name listed for the address display must resolve to a label or a bar on a bare
    // window.
    for (const char* name : address_control::kLabels) QVERIFY2(w.Label(name) != nullptr, name);
    for (const char* name : address_control::kBars) QVERIFY2(w.Bar(name) != nullptr, name);
    // And the display names only those.
    const AddressDisplay d = ComputeAddressDisplay({}, 0, 0, {}, false);
    for (const auto& [name, text] : d.labels)
      QVERIFY2(w.Label(QString::fromStdString(name)), name.c_str());
  }

  void helpAboutAndPinoutWindows() {
    ui::MainWindow w;
    // The help file is opened at anchor "id18". The later checks depend on that file's content:
    // the download text and two results for "reset".
    w.ShowHelpWindow(KS_BIN_DIR "/help/kestrosim_en.html", "id18", true);
    ui::HelpWindow* help = w.Help();
    QVERIFY(help != nullptr && help->isVisible());
    QVERIFY(help->Browser()->toPlainText().contains("Download (F9)"));
    help->SearchField()->setText("reset");
    QCOMPARE(help->Results()->count(), 2);
    help->close();

    // The expected pin counts come only from what each constructor argument and type selection
    // produce: 32 for 8, 24 after choosing the type with data 0, and 24 for -1.
    ui::PinoutWindow pinout(8);
    QCOMPARE(pinout.Picture()->PinCount(), 32);
    pinout.Types()->setCurrentIndex(pinout.Types()->findData(0));
    QCOMPARE(pinout.Picture()->PinCount(), 24);
    ui::PinoutWindow none(-1);
    QCOMPARE(none.Picture()->PinCount(), 24);

    bool about_shown = false;
    // The zero timer fires inside the about box's modal loop. It records whether the box and its
    // licence text are as expected, then closes the box so that ShowAbout returns.
    QTimer::singleShot(0, [&] {
      QWidget* m = QApplication::activeModalWidget();
      about_shown = m != nullptr && m->objectName() == "AboutBox" &&
                    m->findChild<QLabel*>("AboutLicences")->text().contains("Qt");
      if (m != nullptr) m->close();
    });
    w.ShowAbout({"KESTROSIM", "1.18/05.2007", "2026-12-13", "Kestro\r\nLane 7", ""});
    QVERIFY(about_shown);
  }
};

QTEST_MAIN(MenusTest)
#include "menus.moc"
