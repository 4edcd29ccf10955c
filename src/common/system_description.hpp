#pragma once

#include <string>

namespace ks {

// The processor and operating system lines of the welcome block.
class SystemDescription {
 public:
  virtual ~SystemDescription() = default;
  virtual std::string ProcessorText() = 0;
  virtual std::string SystemText() = 0;
};

}  // namespace ks
