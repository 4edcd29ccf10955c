// The simulator dialogs as a user sees them: every caption fits its control
// (no clipped text) and the dialog fits a small screen. With KS_PICTURES_DIR
// set the pictures are saved there (scripts/screenshot-simulators.sh).
#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>
#include <QtTest>

#include "sim/eprom_catalogue.hpp"
#include "sim/ui/sim_dialogs.hpp"
#include "support/language_texts.hpp"
#include "texts/text_service.hpp"

using namespace ks;

namespace {

// A LogicalSetupHost whose callbacks do nothing, so the dialog can be loaded without hardware or a
// log.
struct NullHost : LogicalSetupHost {
  void RescanHardware() override {}
  void LogLine(const std::string&) override {}
  void EraseBuffer(int) override {}
  void BuffersErased() override {}
  void SwitchResetOff(int) override {}
};

// Captions wider than the control that shows them, by object or text.
QStringList Clipped(QWidget& dialog) {
  QStringList out;
  for (QLabel* l : dialog.findChildren<QLabel*>()) {
    // Hidden labels, empty labels and pixmap labels are skipped; the others count as clipped when
    // narrower than their minimum size hint or lower than their size hint, with one pixel of
    // slack.
    if (!l->isVisible() || l->text().isEmpty() || !l->pixmap().isNull()) continue;
    if (l->width() + 1 < l->minimumSizeHint().width() || l->height() + 1 < l->sizeHint().height())
      out << l->text();
  }
  // Buttons are measured against their full size hint in both directions, with the same one-pixel
  // slack.
  for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) {
    if (!b->isVisible() || b->text().isEmpty()) continue;
    const QSize need = b->sizeHint();
    if (b->width() + 1 < need.width() || b->height() + 1 < need.height()) out << b->text();
  }
  return out;
}

// The picture's file name in a language: "name.png", "name-de.png".
QString InLanguage(const char* file, const QString& code) {
  QString name = file;
  // English passes an empty code, so its file name stays unchanged.
  if (!code.isEmpty()) name.replace(".png", "-" + code + ".png");
  return name;
}

void Check(QWidget& dialog, const QString& file) {
  // adjustSize before show gives the dialog its preferred size, which is what the clipping and
  // screen checks then measure.
  dialog.adjustSize();
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QCOMPARE(Clipped(dialog), QStringList());
  // The whole dialog must fit in 1024 by 740; on failure the message prints the actual size.
  QVERIFY2(dialog.width() <= 1024 && dialog.height() <= 740,
           qPrintable(QString("%1x%2").arg(dialog.width()).arg(dialog.height())));
  const QString dir = qEnvironmentVariable("KS_PICTURES_DIR");
  // Pictures are saved only when KS_PICTURES_DIR is set, and a failed save fails the test.
  if (!dir.isEmpty()) QVERIFY(dialog.grab().save(dir + "/" + file));
}

SimulatorState ThreeUnits() {
  SimulatorState s;
  for (int u = 1; u <= 3; ++u) {
    s.FSim[u].Present = true;
    s.FSim[u].Port.Name = u < 3 ? "LPT1" : "LPT2";
    s.FSim[u].Port.LptAddress = u < 3 ? 0x378 : 0x278;
    // Unit 2 uses channel 2, and unit 3 sits on another LPT port with 256 KiB, so the dialogs show
    // rows that differ.
    s.FSim[u].Channel = static_cast<std::uint8_t>(u == 2 ? 2 : 1);
  }
  s.FSim[3].MemorySize = 262144;
  return s;
}

}  // namespace

class DialogPicturesTest : public QObject {
  Q_OBJECT

 private slots:
  // Each dialog in each language the program comes with: a translation may
  // be longer than its English text.
  static void Languages() {
    QTest::addColumn<QString>("code");
    QTest::newRow("English") << QString();
    QTest::newRow("German") << QString("de");
    QTest::newRow("French") << QString("fr");
  }

  void logicalConfigurationWhileAUnitIsPlaced_data() { Languages(); }
  void logicalConfigurationWhileAUnitIsPlaced() {
    QFETCH(QString, code);
    TextService texts = test::LanguageTexts(code.toStdString());
    // For a translated language this caption must actually change, which shows the texts were
    // loaded.
    QVERIFY(code.isEmpty() || texts.Translate("Logic simulator ") != "Logic simulator ");
    SimulatorState sims = ThreeUnits();
    NullHost host;
    LogicalSetupModel model;
    model.Open(sims);
    model.SelectConfig(2);  // "1xWord, 1x Byte"
    // Places unassigned unit 2 in slot 1 of simulator 1 and unit 3 in slot 1 of simulator 2, so
    // the dialog opens with units in slots.
    QVERIFY(model.Drop({0, 2}, {1, 1}));
    QVERIFY(model.Drop({0, 3}, {2, 1}));
    ui::LogicalSetupDialog dialog(texts);
    dialog.Load(model, sims, host);
    Check(dialog, InLanguage("logical-configuration.png", code));
  }

  void advancedOptions_data() { Languages(); }
  void advancedOptions() {
    QFETCH(QString, code);
    TextService texts = test::LanguageTexts(code.toStdString());
    logsimtype l;
    l.Width = slovo;
    // The window values lie inside the 27256 and the 0x10000 buffer, so the dialog shows a setup
    // that differs from the defaults.
    SetEpromType(l, 4);  // 27256
    l.BufSize = 0x10000;
    l.BufStart = 0x4000;
    l.DevStart = 0x100;
    l.DevEnd = 0x5FFF;
    AdvancedOptionsModel model;
    model.Load(l, false);
    ui::AdvancedOptionsDialog dialog(texts);
    dialog.Load(model, 1, l);
    Check(dialog, InLanguage("advanced-options.png", code));
  }

  void selectEprom_data() { Languages(); }
  void selectEprom() {
    QFETCH(QString, code);
    TextService texts = test::LanguageTexts(code.toStdString());
    logsimtype l;
    l.Width = slovo;
    SetEpromType(l, 5);
    ui::SelectEpromDialog dialog(texts);
    dialog.Load(l, 524288);
    // Ten EPROM entries are expected for a 524288-byte buffer.
    QCOMPARE(dialog.List()->count(), 10);
    Check(dialog, InLanguage("select-eprom.png", code));
    // Every name shows whole.
    QVERIFY(dialog.List()->viewport()->width() >= dialog.List()->sizeHintForColumn(0));
  }

  void physicalSimulators_data() { Languages(); }
  void physicalSimulators() {
    QFETCH(QString, code);
    TextService texts = test::LanguageTexts(code.toStdString());
    PhysicalSetupModel model;
    model.Open(ThreeUnits());
    ui::PhysicalSetupDialog dialog(texts);
    // The dialog receives a callback that returns the model's current units.
    dialog.Load(model, [&] { return model.units; });
    Check(dialog, InLanguage("physical-simulators.png", code));
  }
};

QTEST_MAIN(DialogPicturesTest)
#include "dialog_pictures.moc"
