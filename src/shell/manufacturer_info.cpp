/*
 * Reads the maker's details from a sectioned text file that ends in a 4-byte trailer.
 * ReadManufacturerInfo checks, in this order, that the file opens, that it passes the trailer
 * check and that the program version holds a "/". It then reads the whole file without its trailer
 * and looks up each key of the MANUFACTURER section through ReadMfrValue, which scans the text
 * from its start on every call. The fields of `info` are written only after "SIMver" equals the
 * program's version number; every earlier return leaves them as they were.
 */
#include "shell/manufacturer_info.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "common/strings.hpp"
#include "common/trailer_check.hpp"

namespace ks {
namespace {

// Keeps at most `capacity` characters: a 30-character maker name read with capacity 20 keeps its
// first 20, and shorter strings pass unchanged.
std::string Cut(std::string s, std::size_t capacity) {
  if (s.size() > capacity) s.resize(capacity);
  return s;
}

// The name part of a path (after the last "/" or "\").
std::string PictureNamePart(const std::string& s) {
  const auto slash = s.find_last_of("/\\");
  // With no separator the whole string is the name: "pics\logo.bmp" gives "logo.bmp", and
  // "logo.bmp" stays as it is.
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

}  // namespace

std::string VersionNumberOf(std::string_view program_version) {
  const auto slash = program_version.find('/');
  if (slash == std::string_view::npos) return {};
  std::string_view number = program_version.substr(0, slash);
  // Only one trailing "T" is dropped: "1.18T/05.2007" gives "1.18".
  if (!number.empty() && number.back() == 'T') number.remove_suffix(1);
  return std::string(number);
}

std::string ReadMfrValue(std::string_view content, std::string_view section, std::string_view key) {
  const std::string header = "[" + UpperAscii(section) + "]";
  const std::string wanted = UpperAscii(key);
  std::string_view rest = content, line;
  bool in_section = false;
  while (NextLine(rest, line)) {
    if (UpperAscii(TrimBlanks(line)) == header) {
      in_section = true;
      break;
    }
  }
  if (!in_section) return {};
  while (NextLine(rest, line)) {
    if (!line.empty() && line.front() == '[') return {};
    const auto eq = line.find('=');
    // The file's key is neither trimmed nor upper-cased, so "ID" matches only a line that starts
    // with exactly "ID="; a line starting with "[" ends the search with an empty result.
    if (eq == std::string_view::npos || line.substr(0, eq) != wanted) continue;
    std::string value;
    std::string_view v = line.substr(eq + 1);
    for (std::size_t i = 0; i < v.size();) {
      if (v.compare(i, 4, "<BR>") == 0) {
        value += "\r\n";
        i += 4;
      } else {
        value += v[i++];
      }
    }
    return value;
  }
  return {};
}

int ReadManufacturerInfo(const std::string& path, std::string_view program_version,
                         ManufacturerInfo& info) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return kMfrMissing;
  if (TrailerCheckFile(path) != kTrailerOk) return kMfrCorrupted;
  if (program_version.find('/') == std::string_view::npos) return kMfrBadProgramVersion;
  const std::string number = VersionNumberOf(program_version);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The trailer is not text.
  content.resize(content.size() >= 4 ? content.size() - 4 : 0);
  constexpr std::string_view kSection = "MANUFACTURER";
  if (ReadMfrValue(content, kSection, "SIMver") != number) return kMfrWrongVersion;
  info.id = Cut(ReadMfrValue(content, kSection, "ID"), 20);
  info.address = Cut(ReadMfrValue(content, kSection, "CustomerSupport"), 255);
  info.phone = Cut(ReadMfrValue(content, kSection, "Phone"), 50);
  info.fax = Cut(ReadMfrValue(content, kSection, "FAX"), 50);
  info.email = Cut(ReadMfrValue(content, kSection, "EMAIL"), 50);
  info.www = Cut(ReadMfrValue(content, kSection, "WWW"), 127);
  // Picture names are taken by their name part only: they always lie in the
  // program directory.
  info.logo = Cut(PictureNamePart(ReadMfrValue(content, kSection, "LOGO")), 12);
  info.icon = Cut(PictureNamePart(ReadMfrValue(content, kSection, "ICON")), 12);
  info.splash = Cut(PictureNamePart(ReadMfrValue(content, kSection, "SPLASH")), 12);
  return kMfrOk;
}

}  // namespace ks
