// The text readers of the shell: values of the manufacturer file and the
// pictures of the picture file, over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/log_model.hpp"
#include "shell/manufacturer_info.hpp"
#include "shell/picture_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The first line names what to look up; the rest is the file.
  const auto nl = text.find('\n');
  const std::string_view name = text.substr(0, nl == std::string_view::npos ? 0 : nl);
  const std::string_view content = nl == std::string_view::npos ? text : text.substr(nl + 1);

  const std::string value = ks::ReadMfrValue(content, "MANUFACTURER", name);
  if (value.size() > content.size() * 2) __builtin_trap();  // "<BR>" only grows by half
  if (auto picture = ks::FindPicture(content, name)) {
    for (const auto& line : *picture)
      if (line.empty() || line[0] != ' ') __builtin_trap();
  }
  (void)ks::VersionNumberOf(name);

  // The log's trimming over lines cut from the input.
  ks::FixedWallClock clock(std::tm{});
  ks::LogModel log(clock);
  for (std::size_t i = 0; i < 400 && !content.empty(); ++i) {
    const std::size_t at = (i * 97) % content.size();
    log.LogLine(content.substr(at, 300), i % 3 == 0, i % 5 == 0, i % 7 != 0);
  }
  if (log.Length() > ks::LogModel::kMaxLength) __builtin_trap();
  return 0;
}
