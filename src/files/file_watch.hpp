#pragma once

#include <string>

namespace ks {

// A watch on one file on disk. It follows the file's name, not its inode: a
// build that writes a new file and renames it over the old one is seen like
// one that rewrites it in place. Changes are collected until TakeChanges().
class FileWatch {
 public:
  virtual ~FileWatch() = default;
  // Watches `path` instead of whatever was watched before; false when the
  // watch cannot be set up (its folder is missing or unreadable).
  virtual bool Watch(const std::string& path) = 0;
  virtual void Stop() = 0;
  // A descriptor that becomes readable when changes wait (-1: none), for the
  // caller's event loop.
  virtual int Descriptor() const = 0;
  // Consumes what waits; true when something happened to the watched file
  // (written, closed after writing, created, renamed onto or away, deleted,
  // its attributes changed).
  virtual bool TakeChanges() = 0;
};

}  // namespace ks
