#pragma once

namespace ks {

// Marks the stand-in of a subsystem that is not plugged into the program
// yet: it does nothing and fails nothing. Every role object that derives
// from this is one, so the program can list (and tests can check) which of
// its subsystems are missing.
class NullRole {
 public:
  virtual ~NullRole() = default;
};

}  // namespace ks
