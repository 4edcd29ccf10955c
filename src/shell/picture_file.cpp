/*
 * Finds a named text picture in picture-file text and returns its block as the lines the message
 * window shows. FindPicture walks the lines using HeaderName and IsQuoteLine, and ReadPicture
 * reads the whole file and passes it to FindPicture.
 */
#include "shell/picture_file.hpp"

#include <cctype>
#include <fstream>
#include <iterator>

#include "common/strings.hpp"

namespace ks {
namespace {

// The picture name of a header line "[NAME …]", or empty.
std::string HeaderName(std::string_view line) {
  line = TrimBlanks(line);
  if (line.size() < 2 || line.front() != '[') return {};
  const auto close = line.find(']');
  if (close == std::string_view::npos) return {};
  // The name is the first word in the brackets: "[ logo small ]" yields "LOGO"; with no blank, the
  // whole bracket text is taken.
  std::string_view inside = TrimBlanks(line.substr(1, close - 1));
  const auto blank = inside.find_first_of(" \t");
  return UpperAscii(TrimBlanks(inside.substr(0, blank)));
}

bool IsQuoteLine(std::string_view line) {
  return TrimBlanks(line) == "\"";
}

}  // namespace

std::optional<std::vector<std::string>> FindPicture(std::string_view content,
                                                    std::string_view name) {
  const std::string wanted = UpperAscii(TrimBlanks(name));
  if (wanted.empty()) return std::nullopt;
  std::string_view rest = content, line;
  while (NextLine(rest, line)) {
    if (!line.empty() && line.front() == ';') continue;
    if (HeaderName(line) != wanted) continue;
    // Skip to the opening quote line.
    bool opened = false;
    while (NextLine(rest, line)) {
      if (!line.empty() && line.front() == ';') continue;
      if (IsQuoteLine(line)) {
        opened = true;
        break;
      }
      // Reaching another header before the quote line ends the search with nullopt, without
      // looking for a later header of the same name.
      if (!HeaderName(line).empty()) return std::nullopt;
    }
    if (!opened) return std::nullopt;
    std::vector<std::string> lines;
    // Comment lines are skipped only outside the block; inside it, a line starting with ";" is
    // kept as picture text.
    while (NextLine(rest, line)) {
      if (IsQuoteLine(line)) return lines;
      // "\n" inside a line starts a new one; every line gets a leading blank.
      std::size_t from = 0;
      for (;;) {
        // Example: the line ab\ncd gives " ab" and " cd"; a trailing \n gives a last piece of one
        // blank, and an empty line gives a single blank.
        const auto at = line.find("\\n", from);
        std::string piece(1, ' ');
        piece.append(
            line.substr(from, at == std::string_view::npos ? line.size() - from : at - from));
        lines.push_back(std::move(piece));
        if (at == std::string_view::npos) break;
        from = at + 2;
      }
    }
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> ReadPicture(const std::string& path,
                                                    std::string_view name) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return FindPicture(content, name);
}

}  // namespace ks
