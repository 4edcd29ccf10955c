#pragma once

namespace ks {

// Hook that processes pending window messages in the middle of a long
// operation (the Qt program binds QCoreApplication::processEvents). It is a
// plain function pointer so that calling it with nothing bound, or with
// nothing pending, costs next to nothing.
class Pump {
 public:
  using Fn = void (*)(void* context);
  Pump() = default;
  Pump(Fn fn, void* context) : fn_(fn), context_(context) {}
  void Bind(Fn fn, void* context) {
    fn_ = fn;
    context_ = context;
  }
  void operator()() const {
    if (fn_ != nullptr) fn_(context_);
  }
  bool Bound() const { return fn_ != nullptr; }

 private:
  Fn fn_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace ks
