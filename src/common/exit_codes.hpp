#pragma once

namespace ks {

// The program's exit codes, for scripts that start it with switches. Runs
// without a start-up file load or download end with kExitOk.
inline constexpr int kExitOk = 0;
// Start-up ended before the program was ready (data files missing or
// corrupted, buffer not allocated).
inline constexpr int kExitStartFailed = 1;
// The file of "/FILE" could not be loaded (also: its load was cancelled).
inline constexpr int kExitLoadFailed = 2;
// The download of "/DOWNLOAD" failed, was cancelled or was refused (demo
// mode, no simulator).
inline constexpr int kExitDownloadFailed = 3;
// An internal error stopped the program (an address outside the buffer).
inline constexpr int kExitHalted = 4;
// The command line does not fit (more than 30 arguments, or one longer than
// 200 characters): refused whole, nothing was done.
inline constexpr int kExitCommandLine = 5;

}  // namespace ks
