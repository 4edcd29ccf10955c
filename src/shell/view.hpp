#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/range_bar_values.hpp"
#include "settings/program_options.hpp"

namespace ks {

// Icons and button sets of the message boxes the core may ask for.
enum class BoxIcon { Error, Warning, Information, Question };
enum class BoxButtons { Ok, YesNo, YesNoCancel };

// Button results, numbered as the message box reports them.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// A modal message box. The Qt layer shows a real box; tests answer from a
// script so that nothing blocks.
class BoxRunner {
 public:
  virtual ~BoxRunner() = default;
  virtual int MessageBox(BoxIcon icon, std::string_view caption, std::string_view text,
                         BoxButtons buttons) = 0;
};

struct ScreenSize {
  int width = 1024, height = 768;
};

// The timers of the main window.
enum class TimerId { Main, CheckOtherApp };

// What the main controller asks of its window. Controls are named by the
// names the window gives them (labels "LSimSize", "FileInfoFilename", bars
// "BuffBar", "DevBar", logo "Obrazok" …).
class View : public BoxRunner {
 public:
  virtual void SetLabel(std::string_view name, std::string_view text) = 0;
  virtual void ShowControl(std::string_view name, bool visible) = 0;
  virtual void EnableControl(std::string_view name, bool enabled) = 0;
  virtual void SetBar(std::string_view name, const RangeBarValues& values) = 0;

  virtual void SetCaption(std::string_view text) = 0;
  virtual void SetApplicationTitle(std::string_view text) = 0;
  virtual void SetGeometry(const WindowGeometry& geometry) = 0;
  virtual WindowGeometry Geometry() const = 0;
  virtual void SetSizeLimits(int min_width, int min_height, int max_width, int max_height) = 0;
  // The window height at which the first `count` configured simulator
  // panels show whole; 0 when the view cannot tell.
  virtual int HeightShowingPanels(int /*count*/) { return 0; }
  virtual ScreenSize Screen() const = 0;
  // Width in pixels of `text` in the window's font.
  virtual int TextWidth(std::string_view text) const = 0;

  // Pictures: the application and window icon, the logo images. False when
  // the file could not be loaded.
  virtual bool LoadIcon(const std::string& path) = 0;
  virtual bool LoadLogo(const std::string& path) = 0;
  virtual void ShowLogo(bool visible) = 0;
  virtual bool LogoVisible() const = 0;
  virtual void SetLogoLimits(int width, int height) = 0;

  // Splash window with the application title and the picture; false when the
  // picture did not load (nothing is shown then).
  virtual bool ShowSplash(std::string_view title, const std::string& picture) = 0;
  virtual void CloseSplash() = 0;

  // The window and its menu together.
  virtual void EnableWindow(bool enabled) = 0;
  virtual void StartTimer(TimerId id, int interval_ms) = 0;
  virtual void StopTimer(TimerId id) = 0;
  virtual void SetStatusText(std::string_view text) = 0;
  // Installs the activation and application-message hooks.
  virtual void InstallApplicationHooks() = 0;
  virtual void Refresh() = 0;
  virtual void Minimise() = 0;
  // Asks the window to close; the close request comes back as FormCloseQuery.
  virtual void Close() = 0;
  // Ends the application's event loop (termination request).
  virtual void Terminate() = 0;
};

}  // namespace ks
