/*
 * Derives the program's identity from its path and builds the about text from it.
 */
#include "shell/program_state.hpp"

#include <filesystem>

#include "common/strings.hpp"

namespace ks {

ProgramIdentity::ProgramIdentity(const StartupInfo& info) {
  const std::filesystem::path path(info.program_path);
  program_dir = path.parent_path().string();
  program_name = UpperAscii(path.stem().string());
  // Example: "/opt/app/prog.bin" gives directory "/opt/app", name "PROG" and, when no
  // configuration file is given, "/opt/app/prog.INI".
  config_file = !info.config_file.empty()
                    ? info.config_file
                    : std::filesystem::path(info.program_path).replace_extension(".INI").string();
}

std::string AboutText(const ProgramIdentity& identity, const TextService& texts) {
  const ManufacturerInfo& m = identity.maker;
  std::string text = identity.title + "\r\n\r\n" + m.address;
  auto add = [&](const char* label, const std::string& value) {
    // A contact with an empty value is left out, so no bare label appears; each line starts with
    // CRLF.
    if (!value.empty()) text += "\r\n" + texts.Translate(label) + " " + value;
  };
  add("Phone:", m.phone);
  add("FAX:", m.fax);
  add("E-mail:", m.email);
  add("WWW:", m.www);
  return text;
}

}  // namespace ks
