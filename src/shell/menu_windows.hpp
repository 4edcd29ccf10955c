#pragma once

// What the menus' commands ask of the window: the drawn menus and tool
// bars, the help window, the about box and the EPROM pin-out window.

#include <string>
#include <string_view>

#include "shell/command_menu.hpp"
#include "shell/command_table.hpp"

namespace ks {

struct AboutInfo {
  std::string title;       // the program's title
  std::string version;     // "1.18/05.2007"
  std::string build_date;  // "2026-12-13"
  std::string maker;       // the manufacturer information, lines separated by CR LF
  std::string logo;        // picture file; empty: none
};

// The check marks of the tool bar items and which logo shows, from the tool
// bars' visibility. The logos change only when `logos_in_use` (either of the
// two is shown at all): the logo while a tool bar is visible, else the
// alternative one.
struct ViewMarks {
  bool main_checked = false;
  bool additional_checked = false;
  bool logos_change = false;
  bool show_logo = false;
  bool show_alternative_logo = false;
};

constexpr ViewMarks ComputeViewMarks(bool main_visible, bool additional_visible,
                                     bool logos_in_use) {
  ViewMarks m;
  m.main_checked = main_visible;
  m.additional_checked = additional_visible;
  m.logos_change = logos_in_use;
  if (logos_in_use) {
    m.show_logo = main_visible || additional_visible;
    m.show_alternative_logo = !m.show_logo;
  }
  return m;
}

class MenuWindows {
 public:
  virtual ~MenuWindows() = default;
  // The window's menu tree; the window draws whatever it holds.
  virtual CommandMenu& Menus() = 0;
  // The help window with `file` at `anchor` (empty: its contents), or on its
  // search page.
  virtual void ShowHelpWindow(const std::string& file, const std::string& anchor, bool search) = 0;
  virtual void ShowAbout(const AboutInfo& about) = 0;
  // Modal; `eprom_code` the catalogue code to show first (-1: none active).
  virtual void ShowPinout(std::string_view title, int eprom_code) = 0;
  virtual bool ToolbarVisible(ToolBarKind bar) const = 0;
  virtual void SetToolbarVisible(ToolBarKind bar, bool visible) = 0;
  // Whether either logo is in use at all, and which one shows.
  virtual bool LogosInUse() const = 0;
  virtual void ShowLogos(bool logo, bool alternative) = 0;
  // The tool buttons drawn flat or raised, and whether they show their hints
  // and after how many milliseconds.
  virtual void SetToolButtonLook(bool flat, bool hints, int hint_delay_ms) = 0;
};

}  // namespace ks
