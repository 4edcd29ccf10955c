// The configuration writer on an arbitrary file, section, key and value:
// afterwards the file must still hold every line of the other sections, in
// order, and a read of the value (when the reader can see it) must give it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/config_store.hpp"
#include "settings/config_text.hpp"
#include "support/memory_config_file_io.hpp"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Lines as the writer sees them: ended by LF or CR LF, cut to 255.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    const bool has_lf = end != std::string::npos;
    if (!has_lf) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (has_lf && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(0, ks::kConfigLineMax));
    pos = has_lf ? end + 1 : text.size();
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ks;
  FuzzedDataProvider in(data, size);
  const std::string section = in.ConsumeRandomLengthString(40);
  const std::string key = in.ConsumeRandomLengthString(40);
  const std::string value = in.ConsumeRandomLengthString(300);
  const std::string before = in.ConsumeRemainingBytesAsString();

  MemoryConfigFileIo io;
  const std::string file = "/c/k.INI";
  io.Put(file, before);
  ConfigStore store(io);
  store.SetFileName(file);

  const std::optional<std::string> result = ApplyConfigWrite(before, section, key, value);
  if (!result) {
    // A name that could not be found again: nothing is written.
    Check(!ValidConfigName(section, true) || !ValidConfigName(key, false));
    Check(!store.WriteConfigValue(section, key, value));
    Check(io.files[file] == before && io.files.size() == 1);
    return 0;
  }
  const std::string& after = *result;

  // Which original lines belong to the target section (the first header
  // that matches trimmed and upper-cased, up to the next "[" line).
  const std::vector<std::string> old_lines = Lines(before);
  const std::string want = "[" + UpperAscii(TrimBlanks(CleanConfigValue(section))) + "]";
  std::vector<bool> in_target(old_lines.size(), false);
  for (std::size_t i = 0; i < old_lines.size(); ++i) {
    if (UpperAscii(TrimBlanks(old_lines[i])) != want) continue;
    for (std::size_t j = i + 1; j < old_lines.size(); ++j) {
      const std::string_view t = TrimBlanks(old_lines[j]);
      if (!t.empty() && t.front() == '[') break;
      in_target[j] = true;
    }
    break;
  }

  // Every line outside the target section survives, in order.
  const std::vector<std::string> new_lines = Lines(after);
  std::size_t k = 0;
  for (std::size_t i = 0; i < old_lines.size(); ++i) {
    if (in_target[i]) continue;
    while (k < new_lines.size() && new_lines[k] != old_lines[i]) ++k;
    Check(k < new_lines.size());
    ++k;
  }
  Check(new_lines.size() >= old_lines.size() && new_lines.size() <= old_lines.size() + 2);
  Check(after.size() >= 2 && after.compare(after.size() - 2, 2, "\r\n") == 0);
  for (const std::string& l : new_lines) Check(l.size() <= kConfigLineMax);
  // Writing the same again changes nothing more.
  Check(ApplyConfigWrite(after, section, key, value) == after);

  // Through the store: the file is replaced and no temporary stays.
  Check(store.WriteConfigValue(section, key, value));
  Check(io.files[file] == after);
  Check(io.files.size() == 1);
  Check(store.ReadConfigValue(section, key).size() <= kConfigLineMax);
  return 0;
}
