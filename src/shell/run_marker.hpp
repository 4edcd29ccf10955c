#pragma once

#include <string>

namespace ks {

// The run marker: an empty file created at the deferred start and held open
// until the window closes. The program creates it exclusively in the per-user
// runtime directory; tests record the calls.
class RunMarkerFile {
 public:
  virtual ~RunMarkerFile() = default;
  virtual bool Create(const std::string& path) = 0;
  virtual bool IsOpen() const = 0;
  // Closes and deletes it; false when either failed.
  virtual bool CloseAndDelete() = 0;
};

}  // namespace ks
