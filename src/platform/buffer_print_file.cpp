/*
 * Writes a dump to a file in a folder and opens it in an editor. DumpFile makes the file through
 * CreateExclusiveFile, writes each piece in full, and removes the file when a write or the final
 * close fails. ChooseEditor picks the program, checking installed programs only when neither the
 * configured value nor the environment gives one. StartEditor spawns that program on the file and
 * reaps it on a detached thread.
 */
#include "platform/buffer_print_file.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/runtime_dir.hpp"

extern char** environ;

namespace ks {

DumpFile::~DumpFile() {
  Close();
}

std::string DumpFile::PathIn(const std::string& folder) {
  return folder + "/" + kDumpFileName;
}

// Close first so a descriptor from an earlier Create is released; path_ is set even when creation
// fails.
bool DumpFile::Create(const std::string& folder) {
  Close();
  path_ = PathIn(folder);
  fd_ = CreateExclusiveFile(path_);
  return fd_ >= 0;
}

bool DumpFile::Write(std::string_view piece) {
  if (fd_ < 0) return false;
  while (!piece.empty()) {
    const ssize_t n = ::write(fd_, piece.data(), piece.size());
    // A short write moves on by n and loops, e.g. 10 bytes with n = 4 leave 6; an interrupted one
    // is retried.
    if (n < 0 && errno == EINTR) continue;
    // A failed or zero write closes and unlinks the file, so no partial dump remains, and later
    // Writes return false.
    if (n <= 0) {
      ::close(fd_);
      fd_ = -1;
      ::unlink(path_.c_str());
      return false;
    }
    piece.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool DumpFile::Close() {
  if (fd_ < 0) return true;
  const bool ok = ::close(fd_) == 0;
  fd_ = -1;
  // A failed close may mean the last data was not stored, so the file goes as in Write.
  if (!ok) ::unlink(path_.c_str());
  return ok;
}

void RemoveDumpFile(const std::string& folder) {
  if (!folder.empty()) ::unlink(DumpFile::PathIn(folder).c_str());
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  // Names with a slash are not searched for here.
  if (path == nullptr || program.empty() || program.find('/') != std::string::npos) return false;
  const std::string folders = path;
  // Running to at == size visits the empty entry after a trailing colon, e.g. "/bin:" checks /bin,
  // then ".".
  for (std::size_t at = 0; at <= folders.size();) {
    std::size_t end = folders.find(':', at);
    if (end == std::string::npos) end = folders.size();
    const std::string dir = end > at ? folders.substr(at, end - at) : ".";
    if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

std::string ChooseEditor(const std::string& configured, const char* visual, const char* editor,
                         const std::function<bool(const std::string&)>& installed) {
  const bool blank = configured.find_first_not_of(' ') == std::string::npos;
  if (!blank && configured != "notepad.exe") return configured;
  if (visual != nullptr && *visual != '\0') return visual;
  if (editor != nullptr && *editor != '\0') return editor;
  // The desktop's opener first, then text editors of the common desktops.
  for (const char* program : {"xdg-open", "gnome-text-editor", "gedit", "kate", "kwrite",
                              "mousepad", "pluma", "xed", "leafpad"})
    if (installed(program)) return program;
  return "xdg-open";
}

bool StartEditor(const std::string& program, const std::string& file, std::string& error) {
  if (program.empty()) {
    error = "no program";
    return false;
  }
  const std::string folder =
      file.substr(0, file.rfind('/') == std::string::npos ? 0 : file.rfind('/'));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()),
                          nullptr};
  pid_t pid = 0;
  // posix_spawnp returns its error number rather than setting errno, hence strerror(rc).
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error = std::strerror(rc);
    return false;
  }
  // Reap it whenever it ends, without making anybody wait.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace ks
