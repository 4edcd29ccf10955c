// The main window's simulator area: one panel per configured logical
// simulator, stacked and scrolled, and the log below taking what they leave.
#include <QLayout>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <algorithm>

#include "shell/ui/main_window.hpp"
#include "sim/panel_layout.hpp"
#include "sim/slot_assignment.hpp"
#include "sim/ui/sim_panels.hpp"

namespace ks::ui {

void MainWindow::ShowSimPanels(const SimulatorState& sims) {
  for (int n = 1; n <= 4; ++n) {
    LogicalPanel* panel = SimPanel(n);
    const logsimtype& l = sims.LSim[n];
    panel->SetRecord(l, sims.FSim);
    panel->SetActive(sims.ActiveLSim == n);
    configured_[static_cast<std::size_t>(n - 1)] = FilledSlots(l) > 0;
  }
  ArrangeSimPanels();
}

void MainWindow::ArrangeSimPanels() {
  std::array<int, 4> heights{};
  for (std::size_t i = 0; i < 4; ++i) heights[i] = sim_panels_[i]->height();
  const PanelArrangement a = ks::ArrangeSimPanels(sim_area_->viewport()->width(), height(),
                                                  configured_, heights, LogicalPanel::kShowWidth);
  int least = 0;  // the lowest configured panel's height
  for (std::size_t i = 0; i < 4; ++i) {
    LogicalPanel* panel = sim_panels_[i];
    panel->setVisible(configured_[i]);
    if (configured_[i]) panel->move(std::max(a.panels[i].x, 0), a.panels[i].y);
    if (configured_[i] && (least == 0 || heights[i] < least)) least = heights[i];
  }
  panels_box_->setMinimumSize(LogicalPanel::kShowWidth, a.total_height + 3);
  // The area keeps room for a byte simulator's panel and scrolls to the
  // others when the window is too low for all of them.
  const int frames = 2 * sim_area_->frameWidth();
  sim_area_->setMinimumHeight(std::min(a.total_height, 3 + least) + 3 + frames);
  // The log takes what the panels leave of the window, never less than its
  // least height, and never room the panels need.
  const QList<int> sizes = splitter_->sizes();
  if (sizes.size() == 2 && sizes[0] + sizes[1] > 0) {
    const int total = sizes[0] + sizes[1];
    const int upper_need = UpperHeightFor(a.total_height + 3 + frames);
    const int log =
        std::min({a.log_height, std::max(kLeastLogHeight, total - upper_need), total - 1});
    splitter_->setSizes({total - log, log});
  }
}

int MainWindow::UpperHeightFor(int sim_area_height) const {
  // The upper part's least height holds the area at its least height.
  const int area_least = sim_area_->minimumHeight() > 0 ? sim_area_->minimumHeight()
                                                        : sim_area_->minimumSizeHint().height();
  return upper_->minimumSizeHint().height() - area_least + std::max(sim_area_height, area_least);
}

void MainWindow::RelayoutUpper() {
  // The boxes between the area and the window cache their least sizes.
  for (QWidget* w : {sim_area_->parentWidget(), upper_, static_cast<QWidget*>(splitter_)}) {
    w->updateGeometry();
    if (QLayout* l = w->layout()) l->invalidate();
  }
}

int MainWindow::HeightShowingPanels(int count) {
  int panels = 3;
  for (std::size_t i = 0; i < 4 && count > 0; ++i) {
    if (!configured_[i]) continue;
    panels += sim_panels_[i]->height();
    --count;
  }
  // The window's least height with the area that high and the log at its
  // least height, from the layouts (the window may not be laid out yet).
  const int least = sim_area_->minimumHeight();
  sim_area_->setMinimumHeight(panels + 3 + 2 * sim_area_->frameWidth());
  QWidget* log_box = splitter_->widget(1);
  const int log_least = log_box->minimumHeight();
  log_box->setMinimumHeight(kLeastLogHeight);
  RelayoutUpper();
  // Around the splitter: the menu bar, the tool row, the status bar and the
  // margins, as laid out (estimated from their hints before the first show).
  layout()->activate();
  const int around = isVisible()
                         ? height() - splitter_->height()
                         : menuBar()->sizeHint().height() + statusBar()->sizeHint().height() +
                               centralWidget()->minimumSizeHint().height() -
                               splitter_->minimumSizeHint().height();
  const int h = around + splitter_->minimumSizeHint().height();
  sim_area_->setMinimumHeight(least);
  log_box->setMinimumHeight(log_least);
  RelayoutUpper();
  return h;
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  ArrangeSimPanels();
}

}  // namespace ks::ui
