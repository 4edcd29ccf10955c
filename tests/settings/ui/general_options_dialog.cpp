// The "General options" dialog: keyboard-only use, a mask without wildcards
// refused with the focus on its field, OK taking every page's fields,
// Cancel taking none, the lists filled after showing, and a picture of each
// page.
#include "settings/ui/general_options_dialog.hpp"

#include <QApplication>
#include <QGroupBox>
#include <QRadioButton>
#include <QtTest>

#include "support/recording_sinks.hpp"

using namespace ks;

namespace {

// German and Russian beside the program, both passing their checks.
class Folder final : public OptionsFolder {
 public:
  // Two language pairs, an L and an S file each. With English, the tests expect three rows in the
  // language list, and one Down from English selects German, although Russian is listed first
  // here.
  std::vector<std::string> FileNames() override {
    return {"simwl_ru.msg", "simws_ru.msg", "simwl_de.msg", "simws_de.msg"};
  }
  std::vector<std::string> HelpFileNames() override {
    return {"kestrosim_en.html", "kestrosim_de.html"};
  }
  std::string HelpPattern() override { return "kestrosim_??.html"; }
  std::string HelpPath(const std::string& code) override { return "/p/vero_" + code + ".hlp"; }
  // The directory is cut off at the last '/'. For "/p/vero_en.hlp", CodeOfName gets "vero_en.hlp"
  // with the matching pattern. A path with no '/' gives npos + 1, which is 0, so the whole string
  // is used.
  std::string HelpCode(const std::string& path) override {
    return CodeOfName(path.substr(path.rfind('/') + 1), "vero_??.hlp");
  }
  // Every language file passes its check and every header gives the same contact, so selecting
  // German puts that contact's e-mail into the contact field.
  bool LanguageFilePasses(const std::string&, const LanguageRecord&) override { return true; }
  LanguageContact HeaderContact(const std::string&, const LanguageRecord&) override {
    return {"Hans Muster\nBerlin", "+49 30 1234", "", "hans@example.org", ""};
  }
};

}  // namespace

class GeneralOptionsDialogTest : public QObject {
  Q_OBJECT

  struct Fixture {
    // Members are built in declaration order, so the texts exist before the dialog that reads
    // them. They are destroyed in reverse order, so the dialog goes before the model and folder it
    // was loaded from.
    TextService texts;
    Folder folder;
    test::RecordingMessages messages;
    ProgramOptions options;
    GeneralOptionsModel model;
    ui::GeneralOptionsDialog dialog{texts, ProgramChecks()};
    int help_asked = 0;

    Fixture() {
      // This path is what HelpPath("en") of the Folder returns, so HelpCode can read the code "en"
      // back from it.
      options.HelpFile = "/p/vero_en.hlp";
      model.Open(options);
      GeneralOptionsContext c;
      c.folder = &folder;
      c.messages = &messages;
      c.own_contact = {"Kestro support", "+1 555 0100", "", "support@example.com",
                       "https://example.com"};
      // The lambda captures this, so it is only valid while the Fixture lives; the Fixture also
      // owns the dialog that holds it.
      c.help = [this] { ++help_asked; };
      dialog.Load(model, c);
      // Key sends its clicks to whatever widget has focus, so the dialog is shown and made the
      // active window first. Each test still waits for activation before sending keys.
      dialog.show();
      QApplication::setActiveWindow(&dialog);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
      QTest::keyClick(QApplication::focusWidget(), key, mods);
    }
    // Each Ctrl+Tab moves to the next page until the wanted index is current. Precondition: page
    // is an existing page index.
    void ToPage(int page) {
      while (dialog.Pages()->currentIndex() != page) Key(Qt::Key_Tab, Qt::ControlModifier);
    }
  };

 private slots:
  void hexAsAMaskIsRefusedWithTheFocusOnTheField() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.dialog));
    // Focus starts on the first mask field, and one Tab reaches the second one.
    QCOMPARE(QApplication::focusWidget(), f.dialog.MaskEdit(0));
    f.Key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.dialog.MaskEdit(1));  // IntelHex
    f.dialog.MaskEdit(1)->selectAll();
    // selectAll followed by typing replaces the whole mask with "HEX", which has no wildcard.
    QTest::keyClicks(f.dialog.MaskEdit(1), "HEX");
    f.Key(Qt::Key_Tab);  // on to the next mask, then another page
    f.ToPage(kPageSound);
    f.dialog.findChild<QRadioButton*>("rbtnWinSound")->setFocus();
    // The mask is checked only when Return triggers OK. After that, exactly one error box is
    // recorded, the dialog stays open, and it goes back to the file page with the focus on the
    // refused field.
    f.Key(Qt::Key_Return);
    QVERIFY(f.dialog.isVisible());
    QCOMPARE(f.dialog.Pages()->currentIndex(), int(kPageFileOptions));
    QCOMPARE(QApplication::focusWidget(), f.dialog.MaskEdit(1));
    QCOMPARE(f.messages.boxes.size(), std::size_t(1));
    QCOMPARE(f.messages.boxes[0].caption, std::string("Error"));
    QCOMPARE(f.messages.boxes[0].text, std::string(kMaskWildcardText));
    // Corrected, OK closes.
    QTest::keyClicks(f.dialog.MaskEdit(1), "*.HEX");
    f.Key(Qt::Key_Return);
    QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
    // The model ends up with exactly "*.HEX", so the typed text replaced the refused text instead
    // of being added to it.
    QCOMPARE(f.model.fields.masks[1], std::string("*.HEX"));
  }

  void okTakesEveryPageByKeyboardAndAppliesThem() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.dialog));
    // QTRY_COMPARE keeps polling because the list is filled after the dialog is shown, not during
    // Load.
    QTRY_COMPARE(f.dialog.LanguageList()->count(), 3);  // filled once shown
    f.ToPage(kPageLanguage);
    f.dialog.LanguageList()->setFocus();
    QCOMPARE(f.dialog.LanguageList()->currentRow(), 0);  // English
    QVERIFY(!f.dialog.ContactEmail()->text().isEmpty());
    // Row 0 already shows a contact. Down selects German, whose contact comes from
    // Folder::HeaderContact.
    f.Key(Qt::Key_Down);  // German
    QVERIFY(f.dialog.ContactEmail()->text().contains("hans@example.org"));
    f.ToPage(kPageSound);
    f.dialog.findChild<QRadioButton*>("rbtnWinSound")->setFocus();
    f.Key(Qt::Key_Down);
    // Two Downs from the WinSound button move the radio choice two buttons on. Apply later stores
    // that choice as SoundType 2.
    f.Key(Qt::Key_Down);
    f.ToPage(kPageOther);
    f.dialog.findChild<QCheckBox*>("checkFlatStyle")->setFocus();
    f.Key(Qt::Key_Space);  // flat off
    f.Key(Qt::Key_Return);
    QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
    // Accepting changes only the model's fields. Apply copies them into ProgramOptions and reports
    // that a restart notice is due.
    QCOMPARE(f.dialog.LanguageList()->count(), 0);  // emptied when closed
    const OptionsApplied applied = f.model.Apply(f.options);
    QVERIFY(applied.restart_notice);
    QCOMPARE(f.options.LanguageFileL, std::string("simwl_de.msg"));
    QCOMPARE(f.options.LanguageFileS, std::string("simws_de.msg"));
    QCOMPARE(f.options.SoundType, 2);
    QVERIFY(!f.options.FlatToolButtons);
  }

  void cancelAfterEditingEveryPageTakesNothing() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.dialog));
    QTRY_COMPARE(f.dialog.LanguageList()->count(), 3);  // filled once shown
    // A copy taken before any edit. After Cancel the model must still compare equal to it.
    const GeneralOptionsFields opened = f.model.fields;
    // These edits use setters instead of keys, changing one control on each page without moving
    // between pages.
    f.dialog.MaskEdit(0)->setText("*.XYZ");
    f.dialog.findChild<QRadioButton*>("rbEraseBeforeY")->setChecked(true);
    f.dialog.LanguageList()->setCurrentRow(2);
    f.dialog.HelpList()->setCurrentRow(1);
    f.dialog.findChild<QRadioButton*>("rbtnNoneSound")->setChecked(true);
    // Unchecking "Show hints" disables the delay field.
    QVERIFY(f.dialog.HintDelay()->isEnabled());
    f.dialog.ShowHints()->setChecked(false);
    QVERIFY(!f.dialog.HintDelay()->isEnabled());
    // The last radio button of the save-options group, whatever its name.
    f.dialog.findChild<QGroupBox*>("radioSaveOptions")
        ->findChildren<QRadioButton*>()
        .last()
        ->setChecked(true);
    f.dialog.MaskEdit(0)->setFocus();
    // Escape rejects the dialog. Afterwards the result is Rejected, the fields equal the opened
    // copy, and no message box was shown.
    f.Key(Qt::Key_Escape);
    QCOMPARE(f.dialog.result(), int(QDialog::Rejected));
    QVERIFY(f.model.fields == opened);
    QVERIFY(f.messages.boxes.empty());
  }

  // The rows of the check table become check boxes of the "Other" page,
  // opened from and taken back into the model.
  void checkTableRowsAreCheckBoxesOnTheOtherPage() {
    // Each row gives an object name, a caption and an accessor that returns a reference to one
    // ProgramOptions flag. The model and the dialog can then read and write that flag without
    // naming the field.
    static const OptionCheck rows[] = {
        {"checkOne", "Check file association",
         [](ProgramOptions& o) -> bool& { return o.CheckFileAssociation; }},
        {"checkTwo", "Split buttons",
         [](ProgramOptions& o) -> bool& { return o.SplitButtonsVisible; }},
    };
    TextService texts;
    test::RecordingMessages messages;
    ProgramOptions options;
    // Only this flag is set. The test expects checkTwo to be checked on opening, which it takes
    // from SplitButtonsVisible as ProgramOptions starts.
    options.CheckFileAssociation = false;
    GeneralOptionsModel model(rows);
    model.Open(options);
    // The dialog gets the same rows as the model, so the boxes it builds line up with the flags
    // the model reads.
    ui::GeneralOptionsDialog dialog(texts, rows);
    GeneralOptionsContext c;
    c.messages = &messages;
    dialog.Load(model, c);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* one = dialog.findChild<QCheckBox*>("checkOne");
    QVERIFY(one != nullptr);
    QVERIFY(!one->isChecked());
    QVERIFY(dialog.findChild<QCheckBox*>("checkTwo")->isChecked());
    dialog.Pages()->setCurrentIndex(kPageOther);
    QVERIFY(one->isVisible());
    one->setFocus();
    // Space turns checkOne on and Return accepts. Apply then writes true to CheckFileAssociation
    // and leaves SplitButtonsVisible true.
    QTest::keyClick(one, Qt::Key_Space);
    QTest::keyClick(one, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    model.Apply(options);
    QVERIFY(options.CheckFileAssociation);
    QVERIFY(options.SplitButtonsVisible);
  }

  void helpButtonAsksForHelp() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.dialog));
    // The button calls the context's help callback exactly once and does not close the dialog.
    QTest::mouseClick(f.dialog.findChild<QPushButton*>("btnHelp"), Qt::LeftButton);
    QCOMPARE(f.help_asked, 1);
    QVERIFY(f.dialog.isVisible());
  }

  // With KS_SCREENSHOT_DIR set, a picture of each page is saved there as
  // options-<page>.png.
  void pictureOfEachPage() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.dialog));
    QTRY_COMPARE(f.dialog.LanguageList()->count(), 3);  // filled once shown
    // names[page] labels the picture of that page; the six entries match the loop bound.
    const char* names[] = {"file", "hex", "language", "sound", "other", "save"};
    const char* dir = std::getenv("KS_SCREENSHOT_DIR");
    for (int page = 0; page < 6; ++page) {
      f.dialog.Pages()->setCurrentIndex(page);
      const QImage shot = f.dialog.grab().toImage();
      // A null image fails the test whether or not a directory is set, so every page is rendered
      // even when nothing is saved.
      QVERIFY(!shot.isNull());
      // If the variable is unset or empty, nothing is saved.
      if (dir != nullptr && dir[0] != '\0')
        QVERIFY(shot.save(QString(dir) + "/options-" + names[page] + ".png"));
    }
  }
};

// Creates the QApplication and runs each private slot as a test. The moc include supplies the
// Q_OBJECT code for the class in this file.
QTEST_MAIN(GeneralOptionsDialogTest)
#include "general_options_dialog.moc"
