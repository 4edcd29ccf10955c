// stamp-trailer: appends the trailer check value to a data file, or checks one.
//
//   stamp-trailer [--crlf] IN OUT   copy IN to OUT with the check value appended
//                                   (--crlf: bare LF line ends become CR LF first)
//   stamp-trailer --check FILE      print the check result (0, -2 or 11);
//                                   exit 0 only when it is 0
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

namespace {

int Usage() {
  std::cerr << "usage: stamp-trailer [--crlf] IN OUT\n"
               "       stamp-trailer --check FILE\n";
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

constexpr const char* kHelp =
    "usage: stamp-trailer [--crlf] IN OUT\n"
    "       stamp-trailer --check FILE\n"
    "Copies IN to OUT with the 4-byte trailer check value appended, or checks FILE.\n"
    "\n"
    "  --crlf     turn bare line feeds of IN into CR LF first\n"
    "  --check    print the check result of FILE: 0 (matches), -2 (differs), 11 (unreadable)\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit code: 0 written or matching, 1 not matching, 2 wrong command line or file error.\n";

}  // namespace

int main(int argc, char** argv) {
  if (ks::AnswerHelpOrVersion(argc, argv, "stamp-trailer", kHelp)) return 0;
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
  if (!args.empty() && args[0] == "--crlf") {
    crlf = true;
    args.erase(args.begin());
  }
  if (args.size() != 2) return Usage();

  std::vector<std::uint8_t> data;
  if (!ReadAll(args[0], data)) {
    std::cerr << "stamp-trailer: cannot read " << args[0] << ": " << std::strerror(errno) << "\n";
    return 2;
  }
  if (crlf) data = ToCrLf(data);
  const std::uint32_t value = ks::TrailerValue(data);
  for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));

  const std::string tmp = args[1] + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    out.flush();
    if (!out) {
      std::cerr << "stamp-trailer: cannot write " << args[1] << "\n";
      std::remove(tmp.c_str());
      return 2;
    }
  }
  if (std::rename(tmp.c_str(), args[1].c_str()) != 0) {
    std::cerr << "stamp-trailer: cannot write " << args[1] << ": " << std::strerror(errno) << "\n";
    std::remove(tmp.c_str());
    return 2;
  }
  return 0;
}
