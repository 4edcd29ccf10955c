// The Qt file dialog runner: the extension panel's rules, full passes
// through the load, save and plain open dialogs with their panels, and the
// segment question.
#include "files/ui/file_dialog_runner.hpp"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>
#include <filesystem>

#include "files/directory_history.hpp"
#include "shell/ui/qt_translations.hpp"
#include "support/language_texts.hpp"
#include "support/temp_folder.hpp"
#include "texts/language_catalogue.hpp"

using namespace ks;
using namespace ks::ui;

namespace {

// The history kept as the program keeps it, and the files "viewed".
class FakeDialogHost final : public FileDialogHost {
 public:
  // Holds the history as the shared AddToDirectoryHistory leaves it; the history test checks its
  // size and front entry.
  std::vector<std::string> history;
  std::vector<std::string> viewed;
  // Returns the stored list, so each dialog sees what earlier adds left in it.
  std::vector<std::string> DirectoryHistory() override { return history; }
  void AddToDirectoryHistory(const std::string& dir) override {
    // The non-throwing is_directory overload makes a missing or unreadable path count as no
    // directory, so the helper can decide from a plain false.
    ks::AddToDirectoryHistory(history, dir, [](const std::string& d) {
      std::error_code ec;
      return std::filesystem::is_directory(d, ec);
    });
  }
  // Records the file and reports success without opening it; the message argument is left as it
  // came.
  bool ViewFile(const std::string& file, std::string&) override {
    viewed.push_back(file);
    return true;
  }
};

// Captions of `panel` wider or taller than the control that shows them.
QStringList Clipped(QWidget& panel) {
  // Labels are measured against minimumSizeHint for width but sizeHint for height; one pixel of
  // slack on each side absorbs rounding in layout.
  QStringList out;
  for (QLabel* l : panel.findChildren<QLabel*>()) {
    if (!l->isVisible() || l->text().isEmpty()) continue;
    if (l->width() + 1 < l->minimumSizeHint().width() || l->height() + 1 < l->sizeHint().height())
      out << l->text();
  }
  // Buttons are reported by object name and text, so a clipped icon-only button still shows up in
  // the list.
  for (QAbstractButton* b : panel.findChildren<QAbstractButton*>()) {
    if (!b->isVisible()) continue;
    const QSize need = b->sizeHint();
    if (b->width() + 1 < need.width() || b->height() + 1 < need.height())
      out << b->objectName() + ":" + b->text();
  }
  // A line edit needs its text's pixel advance plus 8 for frame and margins: text 60 pixels wide
  // needs a field at least 68 wide.
  for (QLineEdit* e : panel.findChildren<QLineEdit*>())
    if (e->isVisible() && e->width() < e->fontMetrics().horizontalAdvance(e->text()) + 8)
      out << e->objectName();
  return out;
}

// Keeps combo order, so comparisons check the order of entries as well as their texts.
QStringList Items(const QComboBox* combo) {
  QStringList out;
  for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
  return out;
}

}  // namespace

class TestFileDialogRunner : public QObject {
  Q_OBJECT

 private:
  TextService texts_;

  // Filter index 3 is 1-based and selects the third name filter, IntelHEX; range_max 0x7FF is the
  // ceiling that the end field is clipped to.
  FileDialogSetup LoadSetup() const {
    FileDialogSetup s;
    s.title = texts_.Translate("Load file");
    s.filter = BuildFilter(texts_, FileMasks{}, true);
    s.filter_index = 3;
    s.panel_caption = texts_.Translate("Selected file format");
    s.auto_format = true;
    // One name per working format, so a combo index equals the FileFormat value, as the tests rely
    // on when they call setCurrentIndex with a format constant.
    for (int i = 0; i < kWorkingFormats; ++i) s.formats.emplace_back(FileFormatName(i));
    s.range_start = 0;
    s.range_end = 0x7FF;
    s.range_max = 0x7FF;
    return s;
  }

  // Runs `fn` on the modal widget of type W as soon as it is shown.
  template <typename W = QWidget, typename Fn>
  void WhenModal(Fn fn) {
    // A zero-delay timer fires only once the event loop runs, which is inside the dialog's exec;
    // until a modal widget of type W exists, the lambda reschedules itself on each pass.
    QTimer::singleShot(0, this, [this, fn] {
      auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
      if (w == nullptr) {
        WhenModal<W>(fn);
        return;
      }
      // fn runs within the modal loop, so its accept or reject makes the blocking Run call return.
      fn(w);
    });
  }

  // Runs `fn` on the next modal message box, which it is to close.
  template <typename Fn>
  void WhenBox(Fn fn) {
    // Must be armed before the action that opens the box, because that action blocks until the box
    // closes; the accept is what lets it return.
    WhenModal<QMessageBox>([fn](QMessageBox* box) {
      fn(box);
      box->accept();
    });
  }

  // Filter 1 is Binary and the name ends in .BIN, so a change of file type shows up as a changed
  // extension.
  FileDialogSetup SaveSetup(const std::string& dir) const {
    FileDialogSetup s;
    s.title = texts_.Translate("Save buffer");
    s.filter = BuildFilter(texts_, FileMasks{}, false);
    s.filter_index = 1;  // Binary
    s.initial_dir = dir;
    s.file_name = "DATA.BIN";
    s.panel_caption = texts_.Translate("Advanced save options");
    s.range_start = 0;
    s.range_end = 0x7FF;
    s.range_max = 0x7FF;
    return s;
  }

 private slots:
  // With auto-format checked the format combo and range fields are disabled; unchecking it enables
  // the combo, and the range follows only for the binary format.
  void panelEnablesFieldsByTheRules() {
    FileExtensionPanel load(LoadSetup(), false, texts_);
    QVERIFY(!load.Formats()->isEnabled());
    QVERIFY(!load.Start()->isEnabled());
    load.AutoFormat()->setChecked(false);
    QVERIFY(load.Formats()->isEnabled());
    load.Formats()->setCurrentIndex(kFormatBinary);
    QVERIFY(load.Start()->isEnabled());
    QVERIFY(load.End()->isEnabled());
    load.Formats()->setCurrentIndex(kFormatIntelHex);
    QVERIFY(!load.Start()->isEnabled());

    load.Formats()->setCurrentIndex(kFormatBinary);
    load.Start()->setText("100");
    // 0xFFFFFF exceeds range_max, so Fill yields 0x7FF.
    load.End()->setText("FFFFFF");  // clipped to the last buffer address
    FileDialogAnswer a;
    load.Fill(a);
    QCOMPARE(a.auto_format, false);
    // kFormatBinary is combo entry 0, so the binary choice reads back as 0.
    QCOMPARE(a.format_choice, 0);
    QCOMPARE(a.range_start, 0x100);
    QCOMPARE(a.range_end, 0x7FF);
    // Six characters bound a hexadecimal address field.
    QCOMPARE(load.Start()->maxLength(), 6);

    // The true argument builds the save panel: no auto-format or format controls, and the range is
    // enabled from the start.
    FileExtensionPanel save(LoadSetup(), true, texts_);
    QVERIFY(save.AutoFormat() == nullptr);
    QVERIFY(save.Formats() == nullptr);
    QVERIFY(save.Start()->isEnabled());
  }

  void nameFiltersComeFromTheFilterText() {
    const QStringList f = QtFileDialogRunner::NameFilters(BuildFilter(texts_, FileMasks{}, true));
    // Entry 2 is filter index 3, matching LoadSetup's choice.
    QCOMPARE(f.size(), 9);
    QCOMPARE(f[0], QString("All files (*.*)"));
    QCOMPARE(f[2], QString("IntelHEX (*.HEX)"));
    QCOMPARE(f[8], QString("ELF (*.elf *.axf *.out)"));  // Qt reads the three patterns
    // Positions stay filter indexes, also past an entry without a name.
    const std::string odd = "|*.A|B files|*.B";
    // Two entries come back, so the nameless first pair keeps its slot; "B files" sits at position
    // 1, plus 1 gives filter index 2, whose mask is *.B.
    const QStringList g = QtFileDialogRunner::NameFilters(odd);
    QCOMPARE(g.size(), 2);
    QCOMPARE(FilterMask(odd, static_cast<int>(g.indexOf("B files (*.B)")) + 1), std::string("*.B"));
  }

  void loadDialogYieldsTheChoices() {
    const ks::test::TempFolder dir("ks-file-dialog");
    const QString file = QString::fromStdString(dir.Write("prog.hex", ":00000001FF\r\n"));
    FileDialogSetup setup = LoadSetup();
    setup.initial_dir = dir.path();

    // Armed before RunLoadDialog, which blocks until the lambda accepts.
    WhenModal([file](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      QVERIFY(d != nullptr);
      QCOMPARE(d->windowTitle(), QString("Load file"));
      // Filter index 3 from the setup opens as the IntelHEX filter.
      QCOMPARE(d->selectedNameFilter(), QString("IntelHEX (*.HEX)"));
      auto* panel = d->findChild<FileExtensionPanel*>();
      QVERIFY(panel != nullptr);
      panel->AutoFormat()->setChecked(false);
      panel->Formats()->setCurrentIndex(kFormatMotorola);
      d->selectFile(file);
      // Calling it through QDialog reaches the public slot.
      static_cast<QDialog*>(d)->accept();  // QFileDialog::accept is protected
    });
    QtFileDialogRunner runner(nullptr, texts_);
    FileDialogAnswer a;
    QVERIFY(runner.RunLoadDialog(setup, a));
    QCOMPARE(QString::fromStdString(a.file_name), file);
    // The filter was never changed, so the setup's index comes back.
    QCOMPARE(a.filter_index, 3);
    QCOMPARE(a.auto_format, false);
    QCOMPARE(a.format_choice, int{kFormatMotorola});

    // A rejected dialog makes RunLoadDialog return false.
    WhenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    QVERIFY(!runner.RunLoadDialog(setup, a));
  }

  // A translated "Files of &type:" shows without its "&": the dialog's own
  // label has no mnemonic.
  void translatedTypeLabelShowsNoAmpersand() {
    TextService german;
    german.SetLanguage(FindLanguage("de"));
    // A one-entry table is enough to translate the file type label.
    german.SetTable({{"Files of &type:", "Datei&typ:"}});
    QString label;
    WhenModal([&label](QWidget* w) {
      label = qobject_cast<QFileDialog*>(w)->labelText(QFileDialog::FileType);
      qobject_cast<QDialog*>(w)->reject();
    });
    QtFileDialogRunner runner(nullptr, german);
    FileDialogAnswer a;
    QVERIFY(!runner.RunLoadDialog(LoadSetup(), a));
    QCOMPARE(label, QString("Dateityp:"));
  }

  // Keyboard only: Down in the type list changes the typed name's
  // extension; a reversed range is refused with the warning and the focus on
  // the start field; a good one is confirmed with Enter.
  void saveDialogAdjustsTheNameAndRefusesAReversedRange() {
    const ks::test::TempFolder dir("ks-save-dialog");
    QtFileDialogRunner runner(nullptr, texts_);
    QString warning;
    bool stayed_open = false, start_focused = false;
    // The whole keyboard session runs inside the modal loop of RunSaveDialog.
    WhenModal([&](QWidget* w) {
      auto* d = qobject_cast<ExtendedFileDialog*>(w);
      QVERIFY(d != nullptr);
      // Mode reports the open dialog's kind and falls back to kDialogNone once it closes.
      QCOMPARE(int{runner.Mode()}, int{kDialogSave});
      QVERIFY(d->Bottom()->Formats() == nullptr);
      QCOMPARE(d->FileNameField()->text(), QString("DATA.BIN"));
      auto* types = d->findChild<QComboBox*>("fileTypeCombo");
      QVERIFY(types != nullptr);
      types->setFocus();
      // Down moves from filter 1 (Binary) to filter 2, whose extension HEX replaces BIN in the
      // typed name.
      QTest::keyClick(types, Qt::Key_Down);
      QCOMPARE(d->FileNameField()->text(), QString("DATA.HEX"));

      QLineEdit* start = d->Bottom()->Start();
      QLineEdit* end = d->Bottom()->End();
      start->clear();
      QTest::keyClicks(start, "100");
      end->clear();
      QTest::keyClicks(end, "FF");
      // Armed before Enter: start 0x100 exceeds end 0xFF, and the warning box blocks inside
      // keyClick.
      WhenBox([&](QMessageBox* box) { warning = box->windowTitle() + "|" + box->text(); });
      QTest::keyClick(start, Qt::Key_Return);
      // Read after keyClick returns, i.e. after the box was closed, to prove the dialog stayed up
      // with the start text selected.
      stayed_open = d->isVisible() && QApplication::activeModalWidget() == d;
      start_focused = d->focusWidget() == start && start->selectedText() == "100";
      start->clear();
      // 0x10 is not above 0xFF, so this Enter accepts the dialog.
      QTest::keyClicks(start, "10");
      QTest::keyClick(start, Qt::Key_Return);
    });
    FileDialogAnswer a;
    QVERIFY(runner.RunSaveDialog(SaveSetup(dir.path()), a));
    QCOMPARE(warning, QString("Save project|Buffer start address value must be lower or equal "
                              "to buffer end value."));
    QVERIFY(stayed_open);
    QVERIFY(start_focused);
    // The name is joined to the dialog's folder with the extension the type change gave it.
    QCOMPARE(QString::fromStdString(a.file_name), QString::fromStdString(dir.File("DATA.HEX")));
    QCOMPARE(a.filter_index, 2);
    QCOMPARE(a.range_start, 0x10);
    QCOMPARE(a.range_end, 0xFF);
    QCOMPARE(int{runner.Mode()}, int{kDialogNone});
  }

  // Adding folders through the panel's button keeps 18, newest first, without
  // duplicates; picking an entry changes the dialog's folder; a folder that
  // has gone is refused with a message.
  void historyComboKeepsEighteenAndNavigates() {
    const ks::test::TempFolder root("ks-history");
    std::vector<QString> dirs;
    // Twenty folders, two more than the history holds, so the oldest fall out.
    for (int i = 1; i <= 20; ++i) {
      const std::string d = root.File("d" + std::to_string(i));
      std::filesystem::create_directory(d);
      dirs.push_back(QString::fromStdString(d));
    }
    FakeDialogHost host;
    QtFileDialogRunner runner(nullptr, texts_);
    runner.SetHost(&host);
    FileDialogSetup setup = LoadSetup();
    setup.initial_dir = root.path();
    QStringList after_adding, after_again, after_pick;
    QString folder_after_pick, gone_warning, folder_after_gone;
    WhenModal([&](QWidget* w) {
      auto* d = qobject_cast<ExtendedFileDialog*>(w);
      QVERIFY(d != nullptr);
      QComboBox* combo = d->Top()->History();
      QCOMPARE(combo->objectName(), QString("ComboDirHistory"));
      // At first only the initial folder is listed, shown with a trailing slash.
      QCOMPARE(Items(combo), QStringList{QString::fromStdString(root.path()) + "/"});
      // Adding d1 to d20 in turn pushes the initial folder, d1 and d2 out, leaving d20 down to d3.
      for (const QString& dir : dirs) {
        d->setDirectory(dir);
        d->Top()->AddDirectory()->click();
      }
      after_adding = Items(combo);
      // Re-adding the folder already at the front changes nothing.
      d->Top()->AddDirectory()->click();  // the newest once more
      d->setDirectory(dirs[9]);
      // d10 sits at position 10 and moves to the front; the count stays 18, so nothing is dropped.
      d->Top()->AddDirectory()->click();  // one from the middle
      after_again = Items(combo);

      combo->setFocus();
      // After the move the list is d10, d20, ...; Down picks item 1, d20, which then moves to the
      // front.
      QTest::keyClick(combo, Qt::Key_Down);  // item 1: the folder before
      folder_after_pick = d->directory().absolutePath();
      after_pick = Items(combo);

      // The oldest entry's folder goes away, then it is picked.
      std::filesystem::remove(dirs[2].toStdString());
      WhenBox([&](QMessageBox* box) { gone_warning = box->text(); });
      // Emitting activated stands for picking the entry: the folder check fails, a message names
      // it, and the dialog stays in d20.
      emit combo->activated(static_cast<int>(combo->count()) - 1);
      folder_after_gone = d->directory().absolutePath();
      d->reject();
    });
    FileDialogAnswer a;
    QVERIFY(!runner.RunLoadDialog(setup, a));

    QStringList expected;
    // The combo shows a trailing slash; the host stores paths without it.
    for (int i = 19; i >= 2; --i) expected << dirs[static_cast<std::size_t>(i)] + "/";
    QCOMPARE(after_adding, expected);
    QCOMPARE(host.history.size(), std::size_t{18});
    expected.move(10, 0);  // d10 moved to the front, nothing dropped
    QCOMPARE(after_again, expected);
    QCOMPARE(folder_after_pick, dirs[19]);
    QCOMPARE(after_pick.first(), dirs[19] + "/");
    QCOMPARE(QString::fromStdString(host.history.front()), dirs[19]);
    QVERIFY2(gone_warning.contains(dirs[2]), qPrintable(gone_warning));
    QCOMPARE(folder_after_gone, dirs[19]);
    QCOMPARE(host.history.size(), std::size_t{18});  // the gone one stays listed
  }

  void viewButtonOpensOrWarns() {
    const ks::test::TempFolder dir("ks-view");
    const std::string file = dir.Write("a.hex", ":00000001FF\r\n");
    FakeDialogHost host;
    QtFileDialogRunner runner(nullptr, texts_);
    runner.SetHost(&host);
    FileDialogSetup setup = LoadSetup();
    setup.initial_dir = dir.path();
    QString warning;
    WhenModal([&](QWidget* w) {
      auto* d = qobject_cast<ExtendedFileDialog*>(w);
      QVERIFY(d != nullptr);
      // The first click names a file that does not exist and must warn; the second, after an
      // existing file is selected, must reach ViewFile.
      d->FileNameField()->setText("missing.hex");
      WhenBox([&](QMessageBox* box) { warning = box->windowTitle() + "|" + box->text(); });
      d->Top()->Preview()->click();
      d->selectFile(QString::fromStdString(file));
      d->Top()->Preview()->click();
      d->reject();
    });
    FileDialogAnswer a;
    QVERIFY(!runner.RunLoadDialog(setup, a));
    // The title is "View file" and the text starts with the typed name resolved against the
    // dialog's folder.
    QVERIFY2(warning.startsWith("View file|" + QString::fromStdString(dir.File("missing.hex"))),
             qPrintable(warning));
    QVERIFY(warning.contains("File not found."));
    // Only the existing file reached the host.
    QCOMPARE(host.viewed, std::vector<std::string>{file});
  }

  void plainOpenDialogHasNoBottomPanelAndEscapeCancels() {
    QtFileDialogRunner runner(nullptr, texts_);
    bool checked = false;
    WhenModal([&](QWidget* w) {
      auto* d = qobject_cast<ExtendedFileDialog*>(w);
      QVERIFY(d != nullptr);
      // The plain open dialog keeps the top panel but has no extension panel.
      QCOMPARE(int{runner.Mode()}, int{kDialogPlainOpen});
      QVERIFY(d->Bottom() == nullptr);
      QVERIFY(d->Top() != nullptr);
      QCOMPARE(d->windowTitle(), QString("Browse files"));
      // "Program files|*" gains its pattern in brackets; a name already holding "(*.*)" gets no
      // second one.
      QCOMPARE(d->nameFilters(), (QStringList{"Program files (*)", "All files (*.*)"}));
      checked = true;
      d->reject();
    });
    QVERIFY(
        runner.RunPlainOpenDialog("Browse files", "Program files|*|All files (*.*)|*.*").isEmpty());
    QVERIFY(checked);

    // Escape in a field of the bottom panel cancels the load dialog.
    WhenModal([](QWidget* w) {
      auto* d = qobject_cast<ExtendedFileDialog*>(w);
      QVERIFY(d != nullptr);
      d->Bottom()->AutoFormat()->setChecked(false);
      d->Bottom()->Start()->setFocus();
      // Escape is sent from a bottom-panel field, not from the file list.
      QTest::keyClick(d->Bottom()->Start(), Qt::Key_Escape);
    });
    FileDialogAnswer a;
    QVERIFY(!runner.RunLoadDialog(LoadSetup(), a));
    // Mode is reset even when the dialog ends by Escape.
    QCOMPARE(int{runner.Mode()}, int{kDialogNone});
  }

  // Both dialogs at their opening size: the top panel above the file list,
  // the extension panel below it, no caption or field cut off. With
  // KS_SCREENSHOT_DIR set the pictures are saved there.
  void panelsAreInPlaceAndNotClipped_data() {
    // Each row runs the test once, with no language code meaning English.
    QTest::addColumn<QString>("code");
    QTest::newRow("English") << QString();
    QTest::newRow("German") << QString("de");
  }
  void panelsAreInPlaceAndNotClipped() {
    QFETCH(QString, code);
    // The program's texts and Qt's own (the file list, its buttons) in the
    // language.
    texts_ = ks::test::LanguageTexts(code.toStdString());
    QTranslator qt_texts;
    if (!code.isEmpty()) ks::ui::InstallQtTranslations(qt_texts, code.toStdString());
    // Removes the Qt translator and restores English texts on every exit, including a failing
    // QVERIFY that returns early.
    const auto english = qScopeGuard([this, &qt_texts] {
      QCoreApplication::removeTranslator(&qt_texts);
      texts_ = TextService();
    });
    const ks::test::TempFolder dir("ks-pictures");
    dir.Write("DEMO.HEX", ":00000001FF\r\n");
    dir.Write("PROG.BIN", "\x01\x02");
    FakeDialogHost host;
    // Three entries fill the history combo so its width is exercised.
    host.history = {dir.path(), "/usr/share", "/tmp"};
    FileDialogSetup load = LoadSetup();
    load.initial_dir = dir.path();
    // Binary chosen by hand enables the range fields, so they are laid out and measured too.
    load.auto_format = false;
    load.format_choice = kFormatBinary;
    load.filter_index = 1;
    load.file_name = "DEMO.HEX";
    FileDialogSetup save = SaveSetup(dir.path());
    for (auto [mode, setup, file] : {std::tuple{kDialogLoad, load, "file-open.png"},
                                     std::tuple{kDialogSave, save, "file-save.png"}}) {
      ExtendedFileDialog d(mode, setup, host, texts_);
      // The size hint is the opening size the checks apply to.
      d.resize(d.sizeHint());
      d.show();
      QVERIFY(QTest::qWaitForWindowExposed(&d));
      // An empty list means every caption and field fits in this language.
      QCOMPARE(Clipped(*d.Top()), QStringList());
      QCOMPARE(Clipped(*d.Bottom()), QStringList());
      auto* list = d.findChild<QWidget*>("splitter");  // places and file list
      QVERIFY(list != nullptr);
      // The splitter's corner is mapped into dialog coordinates to set it against the panels'
      // geometry.
      const QPoint list_top = list->mapTo(&d, QPoint(0, 0));
      QVERIFY(d.Top()->geometry().bottom() < list_top.y());
      QVERIFY(d.Bottom()->geometry().top() > list_top.y() + list->height());
      QVERIFY(d.Bottom()->geometry().bottom() <= d.height());
      // The opening size must stay within 1024 by 740.
      QVERIFY2(d.width() <= 1024 && d.height() <= 740,
               qPrintable(QString("%1x%2").arg(d.width()).arg(d.height())));
      const QString pictures = qEnvironmentVariable("KS_SCREENSHOT_DIR");
      if (!pictures.isEmpty()) {
        // The folder's files are listed by a background thread.
        auto* files = d.findChild<QAbstractItemView*>("treeView");
        QVERIFY(files != nullptr);
        // Waits for the background listing to show both files before grabbing.
        QTRY_VERIFY(files->model()->rowCount(files->rootIndex()) == 2);
        QString name = file;
        // Non-English pictures get the code appended, e.g. file-open-de.png.
        if (!code.isEmpty()) name.replace(".png", "-" + code + ".png");
        QVERIFY(d.grab().save(pictures + "/" + name));
      }
    }
  }

  void segmentQuestionReadsHex() {
    QtFileDialogRunner runner(nullptr, texts_);
    WhenModal([](QWidget* w) {
      auto* d = qobject_cast<QInputDialog*>(w);
      QVERIFY(d != nullptr);
      QCOMPARE(d->labelText(), QString("Please enter a new segment: "));
      // The answer is read as hexadecimal without regard to case: "1a2" gives 0x1A2, i.e. 418.
      d->setTextValue("1a2");
      d->accept();
    });
    std::uint16_t seg = 0;
    QVERIFY(runner.AskNewSegment(seg));
    QCOMPARE(seg, std::uint16_t{0x1A2});
    // Rejecting makes AskNewSegment return false.
    WhenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    QVERIFY(!runner.AskNewSegment(seg));
  }
};

// Creates the application object and runs each private slot as a test, in declaration order.
QTEST_MAIN(TestFileDialogRunner)
#include "file_dialog_runner.moc"
