#pragma once

#include <array>
#include <cstdint>

#include "common/types.hpp"

namespace ks {

// How a logical simulator panel is used: shown in the main window, or
// edited in the configuration dialog.
enum class PanelMode { OnlyShow, EnableSetings };

struct PanelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  bool operator==(const PanelRect&) const = default;
};

// Sizes of the parts of a logical simulator panel.
inline constexpr int kPanelBorder = 4;
inline constexpr int kSequenceX = 370;  // left edge of the download-sequence box
inline constexpr int kSequenceWidth = 220;
inline constexpr int kSequenceHeight = 32;
inline constexpr int kEpromBodyHeight = 48;
inline constexpr int kPinPitch = 9;
inline constexpr int kMoreButtonWidth = 20;

// Height of a logical simulator panel and the top of its download-sequence
// row for a width, given the height of one unit panel (`unit_height`). A byte
// panel is one unit panel high plus 12, a word panel two plus 12; a double
// word panel keeps `current_height` and `current_row`.
struct PanelHeights {
  int height;
  int sequence_row;
};
PanelHeights LogicalPanelHeights(mixtype width, int unit_height, int current_height,
                                 int current_row);

// The slot (1..4) of a slot list at `y` below the list's top, for a list of
// unit panels `unit_height` high showing `shown` slots; 0 outside them.
int SlotAtY(int y, int unit_height, int shown);

// The EPROM drawing left of the download-sequence box: the left ">>" button
// (its place depends on the pin count) and the chip's body, which ends 5
// pixels left of that button and extends leftwards, with pin_count / 2 pin
// marks 9 pixels apart along its top and bottom.
struct EpromDrawing {
  PanelRect select_button;  // the left ">>" ("Select EPROM")
  PanelRect body;
  int pins_per_side;
};
EpromDrawing EpromDrawingAt(int pin_count, int sequence_row);
// The right ">>" ("Advanced options"), right of the sequence box.
PanelRect AdvancedButtonAt(int sequence_row);

// Places the panels of the configured logical simulators in the main
// window's panel area: stacked from top 3 in order 1..4, centred in the
// area (left = (area width - panel width) / 2 - 7), and the log pane's
// height: 140 when the window height minus the panels' total height is
// below 301, else that difference minus 160.
struct PanelArrangement {
  std::array<PanelRect, 4> panels{};  // of logical simulators 1..4; w 0 = hidden
  int log_height = 140;
  int total_height = 0;  // panels stacked, from top 3
};
PanelArrangement ArrangeSimPanels(int area_width, int window_height,
                                  const std::array<bool, 4>& configured,
                                  const std::array<int, 4>& heights, int panel_width);

}  // namespace ks
