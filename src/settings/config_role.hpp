#pragma once

#include <string>

#include "settings/program_options.hpp"

namespace ks {

// The configuration file: read at start, written on close.
class ConfigRole {
 public:
  virtual ~ConfigRole() = default;
  virtual bool LoadOptions(const std::string& file, ProgramOptions& options) = 0;
  // Returns the number of failures (not reported to the user).
  virtual int ReadCommonBlock(const std::string& file) = 0;
  // False when the file could not be written.
  virtual bool SaveOptions(const std::string& file, const ProgramOptions& options) = 0;
  virtual bool SaveSimulatorConfig(const std::string& file) = 0;
};

}  // namespace ks
