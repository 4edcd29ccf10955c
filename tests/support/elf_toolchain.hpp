#pragma once

// ELF executables built at test time by the machine's own toolchain (gcc,
// ld), and the image objcopy makes of them: the oracle of the ELF loader.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/file_contents.hpp"
#include "support/temp_folder.hpp"

namespace ks::test {

// Code and read-only data in .text, an initialised variable whose bytes are
// loaded after the code but which the program uses elsewhere, and a .bss.
inline constexpr const char* kFirmwareSource = R"(int counter = 0x11223344;
const char banner[] = "kestro";
int scratch[16];
int step(int x) { scratch[x & 15] = x; return counter + x; }
void reset_entry(void) { counter = step(banner[0]); }
)";

// .text at 0x1000; .data loaded at 0x1100 (a gap after the code) and run at
// 0x20000000; .bss after .data in the same segment (memory size > file size).
inline constexpr std::uint64_t kFirmwareText = 0x1000;
inline constexpr std::uint64_t kFirmwareDataLoad = 0x1100;
inline constexpr std::uint64_t kFirmwareDataRun = 0x20000000;
inline constexpr const char* kFirmwareScript = R"(ENTRY(reset_entry)
PHDRS { text PT_LOAD; data PT_LOAD; }
SECTIONS {
  .text 0x1000 : { *(.text*) *(.rodata*) } :text
  .data 0x20000000 : AT(0x1100) { *(.data*) } :data
  .bss : { *(.bss*) *(COMMON) } :data
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
)";

// Runs a shell command, its output kept in `log`; true when it exits with 0.
inline bool RunTool(const TempFolder& dir, const std::string& command, std::string* log = nullptr) {
  const std::string out = dir.File("tool.log");
  const int status = std::system((command + " >" + out + " 2>&1").c_str());
  if (log != nullptr) *log = ReadBytes(out);
  return status == 0;
}

inline bool HaveTool(const TempFolder& dir, const std::string& name) {
  return RunTool(dir, "command -v " + name);
}

// The firmware as an object file (`link` false) or linked, 32- or 64-bit
// x86. Its path, or "" with `skip` saying which tool is missing, or with
// `failure` saying what went wrong with tools that are there.
inline std::string BuildFirmware(const TempFolder& dir, bool wide, bool link, std::string& skip,
                                 std::string& failure) {
  for (const char* tool : {"gcc", "ld"})
    if (!HaveTool(dir, tool)) {
      skip = std::string(tool) + " is not installed";
      return {};
    }
  const std::string bits = wide ? "64" : "32";
  dir.Write("fw.c", kFirmwareSource);
  dir.Write("fw.ld", kFirmwareScript);
  const std::string object = dir.File("fw" + bits + ".o");
  std::string log;
  if (!RunTool(dir,
               "gcc -c -m" + bits +
                   " -O1 -ffreestanding -fno-pic -fno-common -fno-asynchronous-unwind-tables"
                   " -fno-stack-protector " +
                   dir.File("fw.c") + " -o " + object,
               &log)) {
    // Without the multilib packages gcc cannot make 32-bit code.
    if (!wide)
      skip = "gcc cannot build 32-bit code here: " + log;
    else
      failure = "gcc failed: " + log;
    return {};
  }
  if (!link) return object;
  const std::string exe = dir.File("fw" + bits + ".elf");
  if (!RunTool(dir,
               "ld -n -m " + std::string(wide ? "elf_x86_64" : "elf_i386") + " -T " +
                   dir.File("fw.ld") + " " + object + " -o " + exe,
               &log)) {
    failure = "ld failed: " + log;
    return {};
  }
  return exe;
}

// objcopy's binary image of an ELF file: from its lowest load address to its
// highest, the gaps filled with `fill`. Empty with `failure` set when
// objcopy fails. `input` names the BFD format when objcopy cannot tell it.
inline std::vector<std::uint8_t> ObjcopyImage(const TempFolder& dir, const std::string& elf,
                                              const std::string& input, std::uint8_t fill,
                                              std::string& failure) {
  const std::string out = elf + ".objcopy";
  char gap[8];
  std::snprintf(gap, sizeof gap, "0x%02X", fill);
  std::string log;
  if (!RunTool(dir,
               "objcopy " + (input.empty() ? "" : "-I " + input + " ") + "-O binary --gap-fill " +
                   gap + " " + elf + " " + out,
               &log)) {
    failure = "objcopy failed: " + log;
    return {};
  }
  const std::string bytes = ReadBytes(out);
  return {bytes.begin(), bytes.end()};
}

}  // namespace ks::test
