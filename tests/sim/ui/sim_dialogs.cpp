// The simulator dialogs and panels: drags between slots, the refusal to
// close without a complete logical simulator, the address-window edits, and
// keyboard-only use.
#include "sim/ui/sim_dialogs.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "common/ui/hex_edit.hpp"
#include "common/ui/range_bar.hpp"
#include "shell/ui/modal_windows.hpp"
#include "sim/eprom_catalogue.hpp"
#include "texts/text_service.hpp"

using namespace ks;

namespace {

struct NullHost : LogicalSetupHost {
  void RescanHardware() override {}
  void LogLine(const std::string&) override {}
  void EraseBuffer(int) override {}
  void BuffersErased() override {}
  void SwitchResetOff(int) override {}
};

SimulatorState TwoUnits() {
  SimulatorState s;
  s.FSim[1].Present = s.FSim[2].Present = true;
  s.FSim[1].Port.Name = s.FSim[2].Port.Name = "LPT1";
  s.FSim[2].Channel = 2;
  return s;
}

// Presses on `from`, moves past the drag distance and releases over `to`,
// all as mouse events to the pressed widget, as a real drag delivers them.
void Drag(QWidget* from, QWidget* to, QPoint at = QPoint(100, 30)) {
  // The press point is fixed, and `at` only sets where in `to` the release lands; the first
  // 8-pixel move starts the gesture before it travels to the target.
  const QPoint start(100, 30);
  QTest::mousePress(from, Qt::LeftButton, {}, start);
  QTest::mouseMove(from, start + QPoint(8, 8));
  // The target goes through global coordinates into `from`'s own, because every event goes to the
  // pressed widget even when the release is over another one.
  const QPoint target = from->mapFromGlobal(to->mapToGlobal(at));
  QTest::mouseMove(from, target);
  QTest::mouseRelease(from, Qt::LeftButton, {}, target);
}

}  // namespace

class SimDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // Covers the three drop targets a unit panel can meet: an empty slot, the other slot of the same
  // logical simulator, and the unassigned area.
  void draggingUnitsFillsSwapsAndReleasesSlots() {
    TextService texts;
    SimulatorState sims = TwoUnits();
    NullHost host;
    LogicalSetupModel model;
    model.Open(sims);
    ui::LogicalSetupDialog dialog(texts);
    dialog.Load(model, sims, host);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Two present units give three configurations; row 2 leaves one logical simulator, so panel 1
    // shows and panel 2 stays hidden.
    QCOMPARE(dialog.ConfigList()->count(), 3);
    dialog.ConfigList()->setCurrentRow(2);  // "1x Word"
    ui::LogicalPanel* l1 = dialog.Panel(1);
    QVERIFY(l1->isVisible());
    QVERIFY(!dialog.Panel(2)->isVisible());
    // Before any slot is filled, Erase is checked and Save is off; Save stays off until a logical
    // simulator is complete.
    QVERIFY(dialog.EraseButton()->isChecked());
    QVERIFY(!dialog.SaveButton()->isEnabled());

    // Unit 2 from the list into the high byte, unit 1 into the low byte.
    Drag(dialog.Unassigned()->Unit(2), l1->Slots()->Unit(1));
    // One drop updates both directions in the model: slot 1 of logical simulator 1 holds unit 2,
    // and unit 2 points back to logical simulator 1. With slot 2 still empty, Save stays off.
    QCOMPARE(int(model.Board().lsims[1].Slots[1]), 2);
    QCOMPARE(int(model.Board().units[2].LogicalSim), 1);
    QVERIFY(!dialog.Unassigned()->Unit(2)->isVisible());
    QVERIFY(!dialog.SaveButton()->isEnabled());
    Drag(dialog.Unassigned()->Unit(1), l1->Slots()->Unit(2));
    QCOMPARE(int(model.Board().lsims[1].Slots[2]), 1);
    // Filling the second slot completes logical simulator 1, and only then does Save become
    // enabled; each slot widget's tag shows the unit it holds, here 2 in slot 1.
    QVERIFY(model.Board().lsims[1].Complete);
    QVERIFY(dialog.SaveButton()->isEnabled());
    QCOMPARE(l1->Slots()->Unit(1)->Tag(), 2);

    // Between the two slots: the lanes swap.
    Drag(l1->Slots()->Unit(1), l1->Slots()->Unit(2));
    // Swap traced: slots 1 and 2 held units 2 and 1 and now hold 1 and 2.
    QCOMPARE(int(model.Board().lsims[1].Slots[1]), 1);
    QCOMPARE(int(model.Board().lsims[1].Slots[2]), 2);

    // Onto the list's background: released.
    Drag(l1->Slots()->Unit(2), dialog.Unassigned());
    // Release clears the slot and the unit's back link to 0 and shows the unit's panel in the list
    // again; tag 0 marks the empty slot.
    QCOMPARE(int(model.Board().lsims[1].Slots[2]), 0);
    QCOMPARE(int(model.Board().units[2].LogicalSim), 0);
    QVERIFY(dialog.Unassigned()->Unit(2)->isVisible());
    QCOMPARE(l1->Slots()->Unit(2)->Tag(), 0);
    // Anywhere in the "Unassigned simulators" box, down to its bottom.
    QWidget* box = dialog.Unassigned()->parentWidget();
    // The drop lands 4 pixels above the box's bottom edge, so a release anywhere in the box frees
    // the slot; slot 1 is then refilled with unit 1 for the click check.
    QVERIFY(box->height() > 3 * 72);
    Drag(l1->Slots()->Unit(1), box, QPoint(box->width() / 2, box->height() - 4));
    QCOMPARE(int(model.Board().lsims[1].Slots[1]), 0);
    Drag(dialog.Unassigned()->Unit(1), l1->Slots()->Unit(1));
    QCOMPARE(int(model.Board().lsims[1].Slots[1]), 1);

    // A click that does not move is no drag.
    QTest::mouseClick(l1->Slots()->Unit(1), Qt::LeftButton, {}, QPoint(100, 30));
    // A press and release at one point leaves slot 1 holding unit 1.
    QCOMPARE(int(model.Board().lsims[1].Slots[1]), 1);
  }

  // In demo mode, unit 3 is absent from the state but its panel still appears in the unassigned
  // list, with an enabled, unchecked Present box.
  void demoModeShowsAbsentUnitsWithAPresentBox() {
    TextService texts;
    SimulatorState sims = TwoUnits();
    sims.DemoMode = true;
    NullHost host;
    LogicalSetupModel model;
    model.Open(sims);
    ui::LogicalSetupDialog dialog(texts);
    dialog.Load(model, sims, host);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    ui::UnitPanel* absent = dialog.Unassigned()->Unit(3);
    QVERIFY(absent->isVisible());
    QVERIFY(absent->PresentBox()->isVisible());
    QVERIFY(absent->PresentBox()->isEnabled());
    QVERIFY(!absent->PresentBox()->isChecked());
    QCOMPARE(absent->PresentBox()->text(), QString("Present"));
    QCOMPARE(dialog.ConfigList()->count(), 3);
    QTest::mouseClick(absent->PresentBox(), Qt::LeftButton);
    // Ticking the box marks unit 3 present in the model; the list keeps three entries, but entry 1
    // now reads "3x Byte".
    QVERIFY(model.Board().units[3].Present);
    QCOMPARE(dialog.ConfigList()->count(), 3);  // "None", "3x Byte", "1xWord, 1x Byte"
    QCOMPARE(dialog.ConfigList()->item(1)->text(), QString("3x Byte"));
    QCOMPARE(int(sims.FSim[3].Present), 0);  // the dialog's copy only
  }

  // With no logical simulator complete, neither Escape nor a force-enabled Save closes the dialog;
  // each refusal shows the inform text once, and only Cancel ends Run with false.
  void refusesToCloseWhileNothingIsComplete() {
    TextService texts;
    SimulatorState sims = TwoUnits();
    NullHost host;
    LogicalSetupModel model;
    model.Open(sims);
    ui::LogicalSetupDialog dialog(texts);
    QStringList shown;
    dialog.SetInform([&](const QString& text) { shown << text; });
    bool saved = true;
    // A zero-delay timer queues the key presses so they run inside Run's modal loop, once the
    // dialog is up.
    QTimer::singleShot(0, &dialog, [&] {
      QTest::keyClick(&dialog, Qt::Key_Escape);
      QVERIFY(dialog.isVisible());
      dialog.SaveButton()->setEnabled(true);  // even when pressed it refuses
      dialog.SaveButton()->click();
      QVERIFY(dialog.isVisible());
      dialog.CancelButton()->click();
    });
    saved = dialog.Run(model, sims, host);
    QVERIFY(!saved);
    // Two refusals give two messages, and Cancel gives none; unit 1 is still unassigned in the
    // caller's state.
    QCOMPARE(shown, QStringList({"Unassigned logic simulator.", "Unassigned logic simulator."}));
    QCOMPARE(int(sims.FSim[1].LogicalSim), 0);
  }

  // The program's end (a termination signal) closes it without a box, also
  // while nothing is complete.
  void dismissedWhileNothingIsComplete() {
    TextService texts;
    SimulatorState sims = TwoUnits();
    NullHost host;
    LogicalSetupModel model;
    model.Open(sims);
    ui::LogicalSetupDialog dialog(texts);
    QStringList shown;
    dialog.SetInform([&](const QString& text) { shown << text; });
    // DismissModalWindow returns true when it closed an open modal window; once Run has returned
    // there is none left, so the second call returns false. No inform text is shown.
    QTimer::singleShot(0, &dialog, [] { QVERIFY(ui::DismissModalWindow()); });
    QVERIFY(!dialog.Run(model, sims, host));
    QCOMPARE(shown, QStringList());
    QVERIFY(!ui::DismissModalWindow());
  }

  // Starts from a saved setup: configuration "2x Byte", with unit 1 alone in logical simulator 1
  // and unit 2 alone in logical simulator 2, both complete, so Save is allowed from the start.
  void keyboardOnlyConfiguresAndSaves() {
    TextService texts;
    SimulatorState sims = TwoUnits();
    sims.FSim[1].ConfigIndex = 1;  // "2x Byte"
    sims.LSim[1].Slots[1] = 1;
    sims.LSim[2].Slots[1] = 2;
    sims.FSim[1].LogicalSim = 1;
    sims.FSim[2].LogicalSim = 2;
    sims.LSim[1].Complete = sims.LSim[2].Complete = true;
    NullHost host;
    LogicalSetupModel model;
    model.Open(sims);
    ui::LogicalSetupDialog dialog(texts);
    // The focus path is recorded and checked once the dialog has closed.
    QList<QWidget*> path;
    // The first focus plus six Tabs records seven widgets. Return on the configuration list then
    // saves, which makes Run return true; the Cancel click only runs if the dialog stayed open.
    QTimer::singleShot(0, &dialog, [&] {
      (void)QTest::qWaitForWindowActive(&dialog);
      path << QApplication::focusWidget();
      for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        path << QApplication::focusWidget();
      }
      dialog.ConfigList()->setFocus();
      QTest::keyClick(dialog.ConfigList(), Qt::Key_Return);
      if (dialog.isVisible()) dialog.CancelButton()->click();
    });
    QVERIFY(dialog.Run(model, sims, host));
    const QList<QWidget*> expected{
        dialog.ConfigList(),  dialog.ScanButton(), dialog.DemoButton(),  dialog.UnassignButton(),
        dialog.EraseButton(), dialog.SaveButton(), dialog.CancelButton()};
    QCOMPARE(path, expected);
    // Saving writes back the configuration index and both completeness flags unchanged.
    QCOMPARE(sims.FSim[1].ConfigIndex, 1);
    QVERIFY(sims.LSim[1].Complete && sims.LSim[2].Complete);
  }

  // A 27256 type in a 64 KiB buffer at word width, with the device ending at 0x7FFF.
  void advancedOptionsClampAndAdjustTheWindow() {
    TextService texts;
    logsimtype l;
    SetEpromType(l, 4);  // 27256
    l.BufSize = 0x10000;
    l.DevEnd = 0x7FFF;
    l.Width = slovo;
    AdvancedOptionsModel model;
    model.Load(l, false);
    ui::AdvancedOptionsDialog dialog(texts);
    QStringList shown;
    dialog.SetInform([&](const QString& text) { shown << text; });
    dialog.Load(model, 2, l);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The address edits show five zero-padded hex digits.
    QCOMPARE(dialog.BufStartEdit()->text(), QString("00000"));
    QCOMPARE(dialog.DevEndEdit()->text(), QString("07FFF"));
    // The EPROM group's first label names two chips for the 16-bit width.
    QCOMPARE(dialog.findChild<QGroupBox*>("EpromGroup")->findChildren<QLabel*>().at(0)->text(),
             QString("EPROM 2x 27256 (32k x16)"));
    // A digit that would pass the maximum is refused; focus stays.
    QVERIFY(dialog.DevStartEdit()->hasFocus());
    dialog.DevStartEdit()->selectAll();
    // The last 0 would make 0x8000, which the edit refuses, so "800" stays and focus does not
    // move.
    QTest::keyClicks(dialog.DevStartEdit(), "8000");
    QCOMPARE(dialog.DevStartEdit()->text(), QString("800"));
    QVERIFY(dialog.DevStartEdit()->hasFocus());
    dialog.DevStartEdit()->selectAll();
    QTest::keyClicks(dialog.DevStartEdit(), "1000");
    QTest::keyClick(dialog.DevStartEdit(), Qt::Key_Tab);
    QVERIFY(dialog.DevEndEdit()->hasFocus());
    dialog.DevEndEdit()->selectAll();
    // Start is 0x1000 and the typed end 0x800 lies below it. On Tab, the end is raised to 0x1000,
    // "Values were adjusted." is shown once, the model and the device bar's first begin value
    // follow, and focus moves on to buffer start.
    QTest::keyClicks(dialog.DevEndEdit(), "800");
    QTest::keyClick(dialog.DevEndEdit(), Qt::Key_Tab);
    QCOMPARE(shown, QStringList({"Values were adjusted."}));
    QCOMPARE(dialog.DevEndEdit()->text(), QString("01000"));
    QCOMPARE(model.DevEnd(), 0x1000);
    QCOMPARE(dialog.DeviceBar()->Values().begin[0], 0x1000);
    QVERIFY(dialog.BufStartEdit()->hasFocus());
    // "Set defaults", then Enter confirms.
    dialog.DefaultsButton()->click();
    QCOMPARE(dialog.DevEndEdit()->text(), QString("07FFF"));
    QTest::keyClick(dialog.BufStartEdit(), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    model.Apply(l);
    QCOMPARE(l.DevStart, 0);
    QCOMPARE(l.DevEnd, 0x7FFF);
  }

  void advancedOptionsEscapeCancels() {
    TextService texts;
    logsimtype l;
    l.BufSize = 524288;
    AdvancedOptionsModel model;
    model.Load(l, false);
    ui::AdvancedOptionsDialog dialog(texts);
    QWidget* focused = nullptr;
    QTimer::singleShot(0, &dialog, [&] {
      (void)QTest::qWaitForWindowActive(&dialog);
      focused = QApplication::focusWidget();
      // If no widget has focus, the key goes to the dialog itself, so Escape still reaches it.
      QTest::keyClick(focused != nullptr ? focused : &dialog, Qt::Key_Escape);
    });
    QVERIFY(!dialog.Run(model, 1, l));
    // Run returns false on Escape, and the first focus was the device start edit.
    QCOMPARE(focused, static_cast<QWidget*>(dialog.DevStartEdit()));
  }

  void selectEpromByKeyboard() {
    TextService texts;
    logsimtype l;
    SetEpromType(l, 3);  // 27128
    ui::SelectEpromDialog dialog(texts);
    QTimer::singleShot(0, &dialog, [&] {
      // With a 65536-byte limit, six types are listed and type 3 starts selected on row 3; Down
      // then Return picks row 4, which Run returns.
      QCOMPARE(dialog.List()->count(), 6);  // 64 KiB units: up to 27512
      QCOMPARE(dialog.List()->item(5)->text(), QString("27512 (64k x8)"));
      QCOMPARE(dialog.List()->currentRow(), 3);
      QTest::keyClick(dialog.List(), Qt::Key_Down);
      QTest::keyClick(dialog.List(), Qt::Key_Return);
    });
    QCOMPARE(dialog.Run(l, 65536), 4);
    QTimer::singleShot(0, &dialog, [&] {
      // A 524288-byte limit lists ten types; Escape makes Run return -1.
      QCOMPARE(dialog.List()->count(), 10);
      QCOMPARE(dialog.List()->item(7)->text(), QString("27100 (128k x8)"));
      QTest::keyClick(dialog.List(), Qt::Key_Escape);
    });
    QCOMPARE(dialog.Run(l, 524288), -1);
  }

  void physicalDialogMarksASlotPresentThroughTheSlotDialog() {
    TextService texts;
    SimulatorState sims = TwoUnits();
    PhysicalSetupModel model;
    model.Open(sims);
    ui::PhysicalSetupDialog dialog(texts);
    int rescans = 0;
    QString after_tab;
    // The inner lambda is queued before Change is clicked, so it can run while the slot dialog
    // opened by Change is up. Two Downs select the third slot row, Tab reaches the PresentBox,
    // Space ticks it and Return closes the slot dialog.
    QTimer::singleShot(0, &dialog, [&] {
      QTimer::singleShot(0, &dialog, [&] {
        QDialog* slot_dialog = dialog.SlotDialog();
        if (slot_dialog == nullptr) return;
        (void)QTest::qWaitForWindowActive(slot_dialog);
        auto* list = slot_dialog->findChild<QListWidget*>("SlotList");
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Tab);
        if (QWidget* w = QApplication::focusWidget()) after_tab = w->objectName();
        auto* present = slot_dialog->findChild<QCheckBox*>("PresentBox");
        QTest::keyClick(present, Qt::Key_Space);  // "&Present"
        QTest::keyClick(present, Qt::Key_Return);
        if (slot_dialog->isVisible()) slot_dialog->reject();
      });
      dialog.ChangeButton()->click();
      dialog.RescanButton()->click();  // the scan found unit 4 as well
      auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
      ok->setFocus();
      QTest::keyClick(ok, Qt::Key_Return);
      if (dialog.isVisible()) dialog.reject();
    });
    // The scan function copies the model's units and adds unit 4; Rescan calls it once.
    QVERIFY(dialog.Run(model, [&] {
      ++rescans;
      fsimtype found = model.units;
      found[4].Present = true;
      return found;
    }));
    QCOMPARE(after_tab, QString("PresentBox"));
    // Unit 3 is present in the model through the slot dialog, and Save copies both 3 and 4 into
    // the caller's state.
    QVERIFY(model.units[3].Present);
    QVERIFY(model.Save(sims));
    QVERIFY(sims.FSim[3].Present);
    QVERIFY(sims.FSim[4].Present);
    QCOMPARE(rescans, 1);
  }
};

QTEST_MAIN(SimDialogsTest)
#include "sim_dialogs.moc"
