// The main window's logical simulator panels: one per configured
// simulator, the active one marked, its buttons live, double clicks passed on.
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QtTest>

#include "shell/ui/main_window.hpp"
#include "sim/slot_assignment.hpp"
#include "sim/ui/sim_panels.hpp"

using namespace ks;

namespace {

struct RecordingEvents : SimPanelEvents {
  QStringList calls;
  void ActivateLogicalClicked(int n) override { calls << QString("activate %1").arg(n); }
  void SelectEpromClicked(int n) override { calls << QString("eprom %1").arg(n); }
  void AdvancedOptionsClicked(int n) override { calls << QString("advanced %1").arg(n); }
};

// A word simulator over units 2 (high) and 1 (low) and a byte simulator
// over unit 3; the byte one is active.
SimulatorState WordAndByte() {
  SimulatorState s;
  for (int u = 1; u <= 3; ++u) {
    s.FSim[u].Present = true;
    s.FSim[u].Port.Name = "LPT1";
  }
  s.LSim[1].Width = slovo;
  s.LSim[1].Slots[1] = 2;
  s.LSim[1].Slots[2] = 1;
  s.LSim[2].Slots[1] = 3;
  for (logsimtype& l : s.LSim) RecomputeLogical(l, s.FSim);
  s.ActiveLSim = 2;
  return s;
}

}  // namespace

class MainWindowPanelsTest : public QObject {
  Q_OBJECT

 private slots:
  void showsOnePanelPerConfiguredSimulator() {
    ui::MainWindow window;
    RecordingEvents events;
    window.SetPanelEvents(&events);
    window.resize(900, 700);
    window.show();
    window.ShowSimPanels(WordAndByte());
    ui::LogicalPanel* l1 = window.SimPanel(1);
    ui::LogicalPanel* l2 = window.SimPanel(2);
    QVERIFY(l1->isVisible());
    QVERIFY(l2->isVisible());
    QVERIFY(!window.SimPanel(3)->isVisible());
    QVERIFY(!window.SimPanel(4)->isVisible());
    // Stacked from the top in order, a word panel twice as high.
    QCOMPARE(l1->height(), 2 * 70 + 12);
    QCOMPARE(l2->height(), 70 + 12);
    QCOMPARE(l1->y(), 3);
    QCOMPARE(l2->y(), 3 + l1->height());
    // Slot 1 is the high byte: unit 2 shows there.
    QCOMPARE(l1->Slots()->Unit(1)->Tag(), 2);
    QCOMPARE(l1->Slots()->Unit(2)->Tag(), 1);
    QVERIFY(l1->Slots()->Unit(2)->isVisible());
    QVERIFY(!l2->Slots()->Unit(2)->isVisible());
    // Only the active one is marked and has live ">>" buttons.
    QVERIFY(l2->Active());
    QVERIFY(!l1->Active());
    QCOMPARE(l2->Caption()->palette().color(QPalette::Window), QColor(0x00, 0xFF, 0x00));
    QVERIFY(l2->SelectEpromButton()->isEnabled());
    QVERIFY(!l1->SelectEpromButton()->isEnabled());
    QVERIFY(!l1->AdvancedButton()->isEnabled());
    QCOMPARE(l2->Caption()->text(), QString("Logic simulator 2"));

    // A double click on a unit or the caption asks to make it active.
    QTest::mouseDClick(l1->Slots()->Unit(2), Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseDClick(l1->Caption(), Qt::LeftButton);
    l2->SelectEpromButton()->click();
    l2->AdvancedButton()->click();
    QCOMPARE(events.calls, QStringList({"activate 1", "activate 1", "eprom 2", "advanced 2"}));

    // Making the word simulator active moves the mark.
    SimulatorState s = WordAndByte();
    s.ActiveLSim = 1;
    window.ShowSimPanels(s);
    QVERIFY(l1->Active() && !l2->Active());
    QVERIFY(l1->AdvancedButton()->isEnabled());
  }

  // At the least window size the area keeps room for a byte simulator and
  // scrolls (bar and wheel) to the rest; at the height the window asks
  // for two simulators, both show without scrolling and the log keeps its
  // least height.
  void lowWindowScrollsToEverySimulator() {
    ui::MainWindow window;
    window.SetSizeLimits(670, 468, 1920, 1080);
    window.resize(670, 468);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.ShowSimPanels(WordAndByte());
    QCoreApplication::processEvents();
    auto* area = window.findChild<QScrollArea*>("ScrollBox");
    QVERIFY(area != nullptr);
    ui::LogicalPanel* l2 = window.SimPanel(2);
    QVERIFY(area->viewport()->height() >= l2->height() + 3);
    QScrollBar* bar = area->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QVERIFY(bar->isVisible());
    QWheelEvent wheel(QPointF(50, 50), area->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &wheel);
    QVERIFY(bar->value() > 0);

    const int fit = window.HeightShowingPanels(2);
    QVERIFY(fit > 468);
    window.resize(670, fit);
    QTRY_COMPARE(bar->maximum(), 0);
    const QPoint bottom = l2->mapTo(area->viewport(), QPoint(0, l2->height()));
    QVERIFY(bottom.y() <= area->viewport()->height());
    auto* splitter = window.findChild<QSplitter*>("MainSplitter");
    QVERIFY(splitter != nullptr);
    QVERIFY2(splitter->sizes().at(1) >= ui::MainWindow::kLeastLogHeight,
             qPrintable(QString::number(splitter->sizes().at(1))));
  }

  void sequenceBoxAndEpromFollowTheRecord() {
    ui::MainWindow window;
    SimulatorState s = WordAndByte();
    s.LSim[2].ResetDelay = 250;  // shown as nothing
    s.LSim[2].EpromType = 2;     // 2764, 28 pins
    s.LSim[2].PinCount = 28;
    window.ShowSimPanels(s);
    ui::LogicalPanel* l2 = window.SimPanel(2);
    QCOMPARE(l2->Record().PinCount, 28);
    QCOMPARE(l2->SelectEpromButton()->x(), 370 - 20 - 50);
    // It paints without complaint at its size.
    QImage picture(l2->size(), QImage::Format_ARGB32);
    l2->render(&picture);
    QVERIFY(!picture.isNull());
  }
};

QTEST_MAIN(MainWindowPanelsTest)
#include "main_window_panels.moc"
