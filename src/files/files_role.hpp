#pragma once

#include <cstdint>
#include <string>

namespace ks {

// What the address display needs of the current file.
struct CurrentFileSummary {
  std::string name;
  std::int32_t start = 0, end = 0, size = 0;  // buffer byte range and file size
};

// The data files as the main window uses them.
class FilesRole {
 public:
  virtual ~FilesRole() = default;
  virtual void CreateFileDialog() = 0;
  virtual void RefreshCurrentFileInfo() = 0;
  // False when no file is current.
  virtual bool DescribeCurrentFile(CurrentFileSummary& file) = 0;
  // Stores the current file information as the active simulator's (after a
  // buffer-changing command).
  virtual void StoreActiveFileInfo() = 0;
};

}  // namespace ks
