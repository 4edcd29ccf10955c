/*
 * Connects watch mode to the Qt event loop. When fd is non-negative, a socket notifier calls
 * events whenever the descriptor becomes readable. A timer owned by this object fires every
 * kTickMs and calls tick only while idle returns true.
 */
#include "program/ui/watch_driver.hpp"

namespace ks::ui {

WatchDriver::WatchDriver(int fd, std::function<void()> events, std::function<void()> tick,
                         std::function<bool()> idle, QObject* parent)
    : QObject(parent) {
  if (fd >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this,
            [events = std::move(events)] { events(); });
  }
  timer_ = new QTimer(this);
  timer_->setObjectName("WatchTimer");
  connect(timer_, &QTimer::timeout, this, [tick = std::move(tick), idle = std::move(idle)] {
    if (idle()) tick();
  });
  timer_->start(kTickMs);
}

}  // namespace ks::ui
