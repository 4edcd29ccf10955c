#pragma once

namespace ks::ui {

// A window of ours that knows how it is closed without an answer (the
// program is ending: a termination signal closes every open window this
// way).
class Dismissable {
 public:
  virtual ~Dismissable() = default;
  virtual void Dismiss() = 0;
};

}  // namespace ks::ui
