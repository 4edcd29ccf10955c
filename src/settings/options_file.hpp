#pragma once

#include <string>

#include "settings/config_store.hpp"
#include "settings/program_options.hpp"

namespace ks {

// How the program uses the configuration file:
//
//   start-up   ConfigLocation loc = CurrentConfigLocation();        (platform)
//              options.StartupDirectory = <current directory>;
//              LoadOptions(store, loc.file, loc.program_folder, options);
//              if the file exists: ReadCommonBlock(io, loc.file, options);
//   detection  ReadSpecialPort(store, options.SpecialPort);
//              LoadSimulatorConfig(store, loc.file, sim)   (no start-up switches)
//   closing    options.Window = <current geometry>;
//              SaveOptions(store, loc.file, options);
//              SaveSimulatorConfig(store, loc.file, sim, options.SpecialPort)
//                                                           (no start-up switches)
//
// One PosixConfigFileIo and one ConfigStore over it live as long as the
// program.

// Reads every option of the configuration file `file` into `options`; the
// file becomes the store's file. Missing or unusable values give the
// defaults. `program_dir` is the program's folder (the help file is looked
// for there). Never fails: a missing or unreadable file leaves the defaults.
void LoadOptions(ConfigStore& store, const std::string& file, const std::string& program_dir,
                 ProgramOptions& options);

// Writes every option into `file` with one replacement of the file. False
// when the file could not be written (it is then unchanged).
bool SaveOptions(ConfigStore& store, const std::string& file, const ProgramOptions& options);

// The name part of a path ("" for "." and ".."), and a name with its
// extension replaced.
std::string NamePart(const std::string& path);
std::string WithExtension(const std::string& name, const std::string& ext);

}  // namespace ks
