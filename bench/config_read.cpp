// Start-up reads of the configuration file: every key of a 12 KB file, read
// through the store's window on a real file, and the option and simulator
// loaders that do the same at start-up.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix_config_file_io.hpp"
#include "settings/config_store.hpp"
#include "settings/options_file.hpp"
#include "settings/sim_config_file.hpp"
#include "support/temp_folder.hpp"

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// A configuration file as a long-used installation has it: all option
// sections, full recent lists with long paths, four physical and four
// logical simulator sections.
struct Fixture {
  // Declared before file, so the folder exists when the file's path is taken inside it.
  ks::test::TempFolder folder{"ks-bench"};
  std::string file = folder.File("kestrosim.INI");
  // Every (section, key) pair written, in file order; the padding notes are not in it.
  Keys keys;

  Fixture() {
    std::string text;
    // Appends a section header and its key lines with CRLF endings, and records each key for the
    // read loops.
    auto section = [&](const std::string& name,
                       const std::vector<std::pair<std::string, std::string>>& kv) {
      text += "[" + name + "]\r\n";
      for (const auto& [k, v] : kv) {
        text += k + "=" + v + "\r\n";
        keys.emplace_back(name, k);
      }
    };
    section("Window size", {{"Left", "20"}, {"Top", "20"}, {"Width", "1024"}, {"Height", "768"}});
    // Project Mask has an empty value, so the found counter counts it as missing. Latest project
    // points at this same file.
    section("Other options", {{"Save options on exit", "2"},
                              {"Save buffer content", "0"},
                              {"Latest project", file},
                              {"Project Mask", ""},
                              {"Check file association", "1"},
                              {"Sound", "1"},
                              {"External editor", "/usr/bin/mousepad"},
                              {"Main buttons visible", "1"},
                              {"Split buttons visible", "1"},
                              {"Flat tool buttons", "1"},
                              {"Tool buttons hint", "1"},
                              {"Tool buttons hint delay", "450"}});
    section("Language options",
            {{"Language_file_s", "simws_de.msg"}, {"Language_file_l", "simwl_de.msg"}});
    section("Help", {{"Help file", "/opt/kestrosim/vero_en.hlp"}});
    section("Hex load oprions", {{"Erase mode", "Y"},
                                 {"Erase value", "255"},
                                 {"Offset mode", "N"},
                                 {"Interactive mode", "N"}});
    // The Files section gets 1 + 7 + 14 + 18 + 1 = 41 keys. Its paths sit under one deep directory
    // so that the values are long.
    std::vector<std::pair<std::string, std::string>> files{{"Startup dir from history", "1"}};
    const std::string deep = "/home/developer/projects/target-board/firmware/build/release/";
    for (int n = 1; n <= 7; ++n)
      files.push_back({"Project" + std::to_string(n), deep + "p" + std::to_string(n) + ".prj"});
    for (int n = 1; n <= 7; ++n) {
      files.push_back({"File" + std::to_string(n), deep + "image_" + std::to_string(n) + ".hex"});
      files.push_back({"File format" + std::to_string(n), "1, 0, 524287"});
    }
    for (int n = 1; n <= 18; ++n)
      files.push_back({"Directory" + std::to_string(n), deep + "d" + std::to_string(n) + "/"});
    files.push_back({"Reload type", "2"});
    section("Files", files);
    section("SPECIAL_PORT", {{"ADDRESS", "0"}, {"CHECK", "0"}});
    // Four RorORI sections numbered 0 to 3 and four LogSIM sections numbered 1 to 4, as their
    // names are written.
    for (int n = 0; n < 4; ++n)
      section(
          "RorORI options" + std::to_string(n),
          {{"Present", "N"}, {"Type", "B"}, {"Size", "524288"}, {"Config", "0"}, {"Port", "Demo"}});
    for (int n = 1; n <= 4; ++n)
      section("LogSIM options" + std::to_string(n), {{"Present", "N"},
                                                     {"BWD", "Byte"},
                                                     {"Size", "9"},
                                                     {"E_OE", "L"},
                                                     {"E_CE", "L"},
                                                     {"Pos1", "0"},
                                                     {"Pos2", "0"},
                                                     {"Pos3", "0"},
                                                     {"Pos4", "0"},
                                                     {"SeqD1", "Y"},
                                                     {"SeqR1", "Y"},
                                                     {"SeqD2", "Y"},
                                                     {"SeqR2", "N"},
                                                     {"Delay", "100"},
                                                     {"File", deep + "image_1.hex"},
                                                     {"SimSize", "524288"},
                                                     {"BuffStart", "0"},
                                                     {"DevStart", "0"},
                                                     {"DevEnd", "524287"}});
    // Pad with a remark-like section to 12 KB, the size the window holds.
    text += "[Notes]\r\n";
    while (text.size() < 12 * 1024 - 80) text += "note=" + std::string(70, 'n') + "\r\n";
    // Each note line is 77 bytes, so the padding stops once text reaches 12208 bytes, at most
    // 12284, below 12288. Binary mode writes the CRLF endings unchanged.
    std::ofstream(file, std::ios::binary) << text;
  }
};

// A function-local static, built on the first call and kept for the process. The file is written
// once and shared by all three benchmarks.
Fixture& Shared() {
  static Fixture f;
  return f;
}

// One store, as the program keeps it: the window stays valid, every read
// still checks the file's stamp.
void BM_ReadAllKeysWarm(benchmark::State& state) {
  Fixture& f = Shared();
  ks::PosixConfigFileIo io;
  ks::ConfigStore store(io);
  // The file name is set before any read.
  store.SetFileName(f.file);
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    // Counts keys whose value reads back non-empty.
    for (const auto& [section, key] : f.keys) found += !store.ReadConfigValue(section, key).empty();
    benchmark::DoNotOptimize(found);
  }
  // The counters report the last iteration's count against the number of keys written and the
  // file's size on disk.
  state.counters["found"] = static_cast<double>(found);
  state.counters["keys"] = static_cast<double>(f.keys.size());
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(f.file));
}
BENCHMARK(BM_ReadAllKeysWarm)->Unit(benchmark::kMicrosecond);

// A new store each time: the first read fills the window from the file.
void BM_ReadAllKeysCold(benchmark::State& state) {
  Fixture& f = Shared();
  ks::PosixConfigFileIo io;
  for (auto _ : state) {
    // Built inside the loop, so no iteration reuses what an earlier store read.
    ks::ConfigStore store(io);
    store.SetFileName(f.file);
    std::size_t found = 0;
    for (const auto& [section, key] : f.keys) found += !store.ReadConfigValue(section, key).empty();
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_ReadAllKeysCold)->Unit(benchmark::kMicrosecond);

// What start-up does: the options, then the simulator setup after detection.
void BM_StartupLoad(benchmark::State& state) {
  Fixture& f = Shared();
  ks::PosixConfigFileIo io;
  for (auto _ : state) {
    // A fresh store and options object on each iteration, as at a new start of the program.
    ks::ConfigStore store(io);
    ks::ProgramOptions options;
    ks::LoadOptions(store, f.file, "/opt/kestrosim", options);
    ks::SimulatorState sim;
    // Its result goes to DoNotOptimize, so the call is kept.
    benchmark::DoNotOptimize(ks::LoadSimulatorConfig(store, f.file, sim));
  }
}
BENCHMARK(BM_StartupLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
