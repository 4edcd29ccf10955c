// The trailer check and the text service on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/trailer_check.hpp"
#include "texts/text_service.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int r = ks::TrailerCheckBytes(std::span(data, size));
  if (r != ks::kTrailerOk && r != ks::kTrailerMismatch && r != ks::kTrailerUnreadable)
    __builtin_trap();

  std::string_view text(reinterpret_cast<const char*>(data), size);
  ks::TextService texts;
  const std::string t = texts.Translate(text);
  if (t.size() > 2 * size) __builtin_trap();  // "\n" -> CR LF never grows a text more
  // Split the input into a format and arguments on NUL bytes.
  std::string_view parts[6];
  std::size_t n = 0, start = 0;
  for (std::size_t i = 0; i <= size && n < 6; ++i) {
    if (i == size || data[i] == 0) {
      parts[n++] = text.substr(start, i - start);
      start = i + 1;
    }
  }
  const std::string f = ks::FormatText(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
  (void)f;
  return 0;
}
