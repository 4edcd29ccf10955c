/*
 * Computes the pixel geometry of the main window's logical simulator panels: the panel height for
 * a width, the slot under a y position, the EPROM drawing and the two ">>" buttons beside the
 * download-sequence box, and the stacking of configured panels together with the log pane's
 * height. Every function is pure and works only from its arguments and the size constants.
 */
#include "sim/panel_layout.hpp"

namespace ks {

PanelHeights LogicalPanelHeights(mixtype width, int unit_height, int current_height,
                                 int current_row) {
  switch (width) {
    case bajt: return {unit_height + 12, 38};
    case slovo: return {2 * unit_height + 12, 68};
    // Any width other than byte or word, the double word included, keeps the caller's current
    // height and row.
    default: return {current_height, current_row};
  }
}

int SlotAtY(int y, int unit_height, int shown) {
  if (y < 0 || unit_height <= 0) return 0;
  // With unit_height 40, y 0..39 gives slot 1 and y 85 gives slot 3.
  const int slot = y / unit_height + 1;
  // Slots beyond the shown count, or beyond 4, give 0.
  return slot <= shown && slot <= 4 ? slot : 0;
}

EpromDrawing EpromDrawingAt(int pin_count, int sequence_row) {
  const int per_side = pin_count / 2;
  // Offset of the button from the sequence box: 60 for up to 24 pins, 50 for up to 28, otherwise
  // 40.
  int offset = 40;
  if (pin_count <= 24)
    offset = 60;
  else if (pin_count <= 28)
    offset = 50;
  EpromDrawing d{};
  d.pins_per_side = per_side;
  const int button_x = kSequenceX - kMoreButtonWidth - offset;
  d.select_button = {button_x, sequence_row + 6, kMoreButtonWidth, 20};
  // For 32 pins: per_side 16, offset 40, button_x 370 - 20 - 40 = 310, body_width 16 * 9 + 4 =
  // 148, body x = 310 - 5 - 148 = 157.
  const int body_width = per_side * kPinPitch + 4;
  // The chip stands 5 pixels left of the button and grows leftwards with
  // its pin count.
  d.body = {button_x - 5 - body_width, sequence_row - 12, body_width, kEpromBodyHeight};
  return d;
}

PanelRect AdvancedButtonAt(int sequence_row) {
  return {kSequenceX + kSequenceWidth + 4, sequence_row + 6, kMoreButtonWidth, 20};
}

PanelArrangement ArrangeSimPanels(int area_width, int window_height,
                                  const std::array<bool, 4>& configured,
                                  const std::array<int, 4>& heights, int panel_width) {
  PanelArrangement a;
  int top = 3;
  const int left = (area_width - panel_width) / 2 - 7;
  for (std::size_t i = 0; i < 4; ++i) {
    if (!configured[i]) continue;
    // Unconfigured simulators keep an all-zero rect, whose width 0 marks them hidden.
    a.panels[i] = {left, top, panel_width, heights[i]};
    top += heights[i];
  }
  a.total_height = top;
  int total = 0;
  for (std::size_t i = 0; i < 4; ++i)
    if (configured[i]) total += heights[i];
  const int spare = window_height - total;
  // For a window 700 high with panels totalling 250, spare is 450 and the log gets 290; a spare of
  // 300 gives the fixed 140.
  a.log_height = spare < 301 ? 140 : spare - 160;
  return a;
}

}  // namespace ks
