#pragma once

#include <string>

#include "files/file_watch.hpp"

namespace ks {

// FileWatch over inotify. The watch is on the file's folder, filtered by the
// file's name, so the file may be rewritten, replaced by a rename, deleted
// and created again without losing it.
class InotifyFileWatch final : public FileWatch {
 public:
  InotifyFileWatch();
  ~InotifyFileWatch() override;
  InotifyFileWatch(const InotifyFileWatch&) = delete;
  InotifyFileWatch& operator=(const InotifyFileWatch&) = delete;

  bool Watch(const std::string& path) override;
  void Stop() override;
  int Descriptor() const override { return fd_; }
  bool TakeChanges() override;

 private:
  int fd_ = -1;
  int wd_ = -1;
  std::string name_;  // the file's name within the watched folder
};

}  // namespace ks
