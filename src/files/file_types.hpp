#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "buffer/symbol_table.hpp"
#include "settings/program_options.hpp"

namespace ks {

// Data file formats. 7 and 8 are device-programmer file types: recognised by
// extension, never loaded or saved here. 9 is only loaded. The codes are
// stored (recent files, options): a new format takes the next one.
enum FileFormat : std::uint8_t {
  kFormatBinary = 0,
  kFormatIntelHex = 1,
  kFormatTektronix = 2,
  kFormatMotorola = 3,
  kFormatExormax = 4,
  kFormatMos = 5,
  kFormatAsciiSpace = 6,
  kFormatJedec = 7,
  kFormatPof = 8,
  kFormatElf = 9,  // executables: loaded, never saved
};
inline constexpr int kWorkingFormats = 7;  // codes 0..6

// Outcome of one load or save.
enum TransferResult : std::uint8_t {
  kTransferDone = 0,
  kTransferFailed = 1,
  kTransferCancelled = 2,
};

// The one transfer that can run at a time.
struct TransferState {
  std::string file_name;
  std::int32_t range_start = 0;
  std::int32_t range_end = 0;
  std::int32_t pointer = 0;
  std::int32_t line_count = 0;
  std::int64_t byte_count = 0;
  std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
  std::int32_t highest = 0;
  // Data of the file were left out of the buffer (beyond it, beyond the
  // address range, below the negative offset, or after an end record).
  bool incomplete = false;
  bool output_existed = false;
  // Why a load failed, where the loader can say more than its message box
  // ("line 12: checksum 3A, expected 3B"); logged by the caller.
  std::string error_reason;
  // The start address a file carries (Intel HEX types 03 and 05), as shown.
  std::string start_address;
  // The first line after the end record that still holds data (0: none);
  // those data were left out.
  std::int32_t data_after_end_line = 0;
  // The symbols of a loaded executable; nullptr after other formats.
  std::shared_ptr<const SymbolTable> symbols;
};

inline constexpr std::int64_t kUnknownDate = -1;

// The file last loaded or saved successfully (one copy per logical simulator,
// swapped by the owner when the active one changes).
struct CurrentFileInfo {
  std::string name;
  FileFormat format = kFormatBinary;
  std::int32_t start = 0;
  std::int32_t end = 0;
  std::int64_t size = 0;
  std::int64_t date = kUnknownDate;  // modification time in ns since the epoch
  std::string buffer_file_name;      // also after a cancelled transfer
  // The symbols of the executable the buffer was loaded from (the editor
  // names addresses with them); kept by saves, replaced by the next load.
  std::shared_ptr<const SymbolTable> symbols;
};

// What the main window shows of the last load: size 0 = nothing, -1 = the
// range lowest..highest, otherwise the loaded file's size.
struct LoadedRange {
  std::int64_t size = 0;
  std::int32_t lowest = 0;
  std::int32_t highest = 0;
};

// File dialog memory for the program run.
struct DialogMemory {
  std::string last_directory;  // empty: still the initial placeholder
  int filter_index = 1;        // shared by the Load and Save dialogs
  bool last_was_save = false;
  std::string last_file_name;
  int last_format_choice = 0;  // list entry confirmed last time
};

// Untranslated name of a format code, from the format table
// (files/format_table.hpp, where FormatDisplayName translates). Its file
// masks are options (FileMasks).
std::string_view FileFormatName(int code);

}  // namespace ks
