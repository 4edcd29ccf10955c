// stamp-trailer: appends the trailer check value to a data file, or checks one.
//
//   stamp-trailer [--crlf] IN OUT   copy IN to OUT with the check value appended
//                                   (--crlf: bare LF line ends become CR LF first)
//   stamp-trailer --check FILE      print the check result (0, -2 or 11);
//                                   exit 0 only when it is 0
//   stamp-trailer --code-page N IN OUT
//                                   UTF-8 IN written in Windows code page N
//                                   (1250, 1251, 1252) with CR LF line ends,
//                                   then stamped as above
//   stamp-trailer --unicode IN OUT  UTF-8 IN written as UTF-16LE behind FF FE
//                                   with CR LF line ends and the 16-bit sum of
//                                   the Unicode language files appended
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "common/tool_help.hpp"
#include "common/trailer_check.hpp"
#include "platform/posix_file_system.hpp"
#include "texts/code_pages.hpp"
#include "texts/language_file.hpp"

namespace {

constexpr const char* kUsage =
    "usage: stamp-trailer [--crlf] IN OUT\n"
    "       stamp-trailer --check FILE\n"
    "       stamp-trailer --code-page N IN OUT\n"
    "       stamp-trailer --unicode IN OUT\n";

int Usage() {
  std::cerr << kUsage;
  return 2;
}

bool ReadAll(const std::string& path, std::vector<std::uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::vector<std::uint8_t> ToCrLf(const std::vector<std::uint8_t>& in) {
  std::vector<std::uint8_t> out;
  out.reserve(in.size() + in.size() / 16);
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r')) out.push_back('\r');
    out.push_back(in[i]);
  }
  return out;
}

const std::string kHelp =
    std::string(kUsage) +
    "Copies IN to OUT with the 4-byte trailer check value appended, or checks FILE.\n"
    "\n"
    "  --crlf     turn bare line feeds of IN into CR LF first\n"
    "  --code-page N  write the UTF-8 text IN in Windows code page N (1250, 1251, 1252)\n"
    "             with CR LF line ends before stamping\n"
    "  --unicode  write the UTF-8 text IN as UTF-16LE behind FF FE with CR LF line ends\n"
    "             and append the 16-bit sum of Unicode language files instead\n"
    "  --check    print the check result of FILE: 0 (matches), -2 (differs), 11 (unreadable)\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit code: 0 written or matching, 1 not matching, 2 wrong command line or file error,\n"
    "3 a character of IN has no place in the chosen code page or IN is not UTF-8.\n";

}  // namespace

int main(int argc, char** argv) {
  if (ks::AnswerHelpOrVersion(argc, argv, "stamp-trailer", kHelp.c_str())) return 0;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--check") {
    std::ifstream probe(args[1], std::ios::binary);
    if (!probe) {
      std::cerr << "stamp-trailer: cannot read " << args[1] << ": " << std::strerror(errno) << "\n";
      std::cout << ks::kTrailerUnreadable << "\n";
      return 2;
    }
    const int result = ks::TrailerCheckFile(args[1]);
    std::cout << result << "\n";
    return result == ks::kTrailerOk ? 0 : 1;
  }

  bool crlf = false;
  bool unicode = false;
  int code_page = 0;
  if (!args.empty() && args[0] == "--crlf") {
    crlf = true;
    args.erase(args.begin());
  } else if (!args.empty() && args[0] == "--unicode") {
    unicode = crlf = true;
    args.erase(args.begin());
  } else if (args.size() >= 2 && args[0] == "--code-page") {
    if (args[1] != "1250" && args[1] != "1251" && args[1] != "1252") return Usage();
    code_page = std::stoi(args[1]);
    crlf = true;
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() != 2) return Usage();

  std::vector<std::uint8_t> data;
  if (!ReadAll(args[0], data)) {
    std::cerr << "stamp-trailer: cannot read " << args[0] << ": " << std::strerror(errno) << "\n";
    return 2;
  }
  if (crlf) data = ToCrLf(data);
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  if (unicode) {
    auto units = ks::Utf8ToUtf16Le(text);
    if (!units) {
      std::cerr << "stamp-trailer: " << args[0] << " is not UTF-8 text\n";
      return 3;
    }
    data = {0xFF, 0xFE};
    data.insert(data.end(), units->begin(), units->end());
    const std::uint16_t sum = ks::UnicodeSum(data);
    data.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    data.push_back(static_cast<std::uint8_t>(sum >> 8));
  } else {
    if (code_page != 0) {
      auto ansi = ks::Utf8ToAnsi(text, code_page);
      if (!ansi) {
        std::cerr << "stamp-trailer: " << args[0] << " has text that code page " << code_page
                  << " cannot hold\n";
        return 3;
      }
      data.assign(ansi->begin(), ansi->end());
    }
    const std::uint32_t value = ks::TrailerValue(data);
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }

  // As the program saves files: a temporary file of its own beside OUT,
  // renamed over it (never a fixed name someone could plant a link at).
  std::string why;
  if (!ks::WriteFileAsSaved(args[1], data.data(), data.size(), why)) {
    std::cerr << "stamp-trailer: cannot write " << args[1] << ": " << why << "\n";
    return 2;
  }
  return 0;
}
