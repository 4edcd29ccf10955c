#pragma once

#include <string>
#include <string_view>

#include "texts/text_service.hpp"

namespace ks {

// The operating system for the start-up log: the kernel's name and version
// and the distribution, e.g. "Linux 6.1 (Debian GNU/Linux 12 (bookworm))".
std::string SystemText();

// The name shown for a processor vendor string; unknown ones as read.
std::string ProcessorVendorName(std::string_view vendor);

// "Processor: <vendor> (<family>/<model>/<stepping>)  Frequency: <n> MHz".
// The clock is measured over `measure_ms` milliseconds of the time-stamp
// counter (0: not measured). Without identification: "Processor: 486 or
// below" on x86, the machine name elsewhere.
std::string ProcessorText(const TextService& texts, int measure_ms = 500);

// The distribution name from os-release text (PRETTY_NAME, else NAME).
std::string OsReleaseName(std::string_view os_release);

}  // namespace ks
