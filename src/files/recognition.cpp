#include "files/recognition.hpp"

#include <cctype>

#include "files/format_table.hpp"
#include "files/text_reader.hpp"

namespace ks {
namespace {

std::string UpperExtension(const std::string& name) {
  const auto slash = name.rfind('/');
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

bool RecognizeFileFormat(FileSystem& fs, const std::string& name, FileFormat& format,
                         const std::function<bool()>& cancelled) {
  const std::string ext = UpperExtension(name);
  for (const FileFormatRow& row : FileFormats()) {
    if (!row.extension.empty() && ext == row.extension) {
      format = row.code;
      return true;
    }
  }
  int error = 0;
  auto file = fs.OpenRead(name, error);
  if (!file) return false;
  TextReader reader(std::move(file));
  // A first line longer than the reader keeps cannot be read whole anyway:
  // look at what was kept instead of reading on to a line end that a binary
  // file (or an endless device) may never have.
  reader.KeepRestOfCutLine();
  std::string_view line;
  format = kFormatBinary;
  // A file of nothing but line ends can be long (or endless): the user may
  // break it off.
  for (int lines = 1;; ++lines) {
    if (lines % kRecognitionPollLines == 0 && cancelled && cancelled()) return false;
    if (!reader.NextLine(line)) {
      if (reader.Error() != 0) return false;
      return true;  // no non-empty line: Binary
    }
    line = TrimTrailingNonHex(line);
    if (!line.empty()) break;
  }
  bool end = false;
  for (const FileFormatRow& row : FileFormats()) {
    if (row.validate != nullptr && row.validate(line, end)) {
      format = row.code;
      break;
    }
  }
  return true;
}

}  // namespace ks
