#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "buffer/buffer_dump.hpp"

namespace ks {

// The dump file "BUFFPRN.TXT" in a folder: created exclusively without
// following a link (a stale file of this user is replaced), written piece by
// piece with nothing held back, removed again when a write fails.
class DumpFile final : public DumpWriter {
 public:
  ~DumpFile() override;
  static std::string PathIn(const std::string& folder);
  bool Create(const std::string& folder);
  bool Write(std::string_view piece) override;
  // Closes the file; false when the last data could not be stored.
  bool Close();
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// Removes the dump file in `folder` if there is one.
void RemoveDumpFile(const std::string& folder);

// The program to open the dump with: the configured one unless it is empty
// or the default of the options ("notepad.exe"), then $VISUAL, $EDITOR, and
// last the first of the desktop's opener and the usual text editors that
// `installed` finds (by default: on PATH). With none installed it is the
// opener, kNoEditorFound says what to install.
bool OnPath(const std::string& program);  // an executable in a folder of PATH
std::string ChooseEditor(const std::string& configured, const char* visual, const char* editor,
                         const std::function<bool(const std::string&)>& installed = OnPath);
inline constexpr const char* kNoEditorFound =
    "no editor found: install xdg-utils (or a text editor), or choose an editor in the general "
    "options";

// Starts `program` (looked up in PATH when it has no "/") with `file` as
// its only argument, in the file's folder, without a shell; the process is
// not waited for. False with the reason in `error` when it cannot be
// started.
bool StartEditor(const std::string& program, const std::string& file, std::string& error);

}  // namespace ks
