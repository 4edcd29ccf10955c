#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>

namespace ks::ui {

// Runs watch mode in the Qt event loop: `events` when the watch descriptor
// is readable, `tick` every kTickMs while `idle` says no command runs.
class WatchDriver : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTickMs = 20;

  WatchDriver(int fd, std::function<void()> events, std::function<void()> tick,
              std::function<bool()> idle, QObject* parent = nullptr);

  QTimer* Timer() const { return timer_; }

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
  QTimer* timer_ = nullptr;
};

}  // namespace ks::ui
