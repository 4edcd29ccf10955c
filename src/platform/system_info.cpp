/*
 * Builds the start-up log lines for the system and the processor. SystemText joins the kernel
 * name, the first two numeric parts of its release and the distribution name, read from
 * /etc/os-release and, when that gives nothing, from /usr/lib/os-release. On x86, ProcessorText
 * reads the CPUID vendor string and signature and maps the vendor through ProcessorVendorName. It
 * then counts time-stamp counter ticks against the monotonic clock to estimate the frequency. On
 * other machines it gives uname's machine name.
 */
#include "platform/system_info.hpp"

#include <sys/utsname.h>
#include <time.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "common/strings.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define KS_HAVE_CPUID 1
#endif

namespace ks {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A missing or unreadable file gives an empty string, and OsReleaseName turns that into an empty
// name.
std::string ReadFileText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::string OsReleaseName(std::string_view text) {
  std::string pretty, name;
  for (std::string_view line; NextLine(text, line);) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    // Strips one pair of matching double or single quotes; a mismatched or lone quote stays, and
    // escapes are not undone.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    // A later line with the same key overrides an earlier one.
    if (key == "PRETTY_NAME") pretty = value;
    if (key == "NAME") name = value;
  }
  return pretty.empty() ? name : pretty;
}

std::string SystemText() {
  utsname u{};
  std::string text = "Linux";
  if (uname(&u) == 0) {
    text = u.sysname;
    // Major.minor of the release, e.g. "6.1" of "6.1.0-18-amd64".
    std::string release = u.release;
    std::size_t dots = 0, end = 0;
    // Digits always pass, and a dot passes only while it is the first one, since ++dots < 2 fails
    // at the second. The release is therefore cut just before its second dot or its first other
    // character.
    while (end < release.size() && (std::isdigit(static_cast<unsigned char>(release[end])) ||
                                    (release[end] == '.' && ++dots < 2)))
      ++end;
    text += " " + release.substr(0, end);
  }
  std::string distro = OsReleaseName(ReadFileText("/etc/os-release"));
  if (distro.empty()) distro = OsReleaseName(ReadFileText("/usr/lib/os-release"));
  if (!distro.empty()) text += " (" + distro + ")";
  return text;
}

std::string ProcessorVendorName(std::string_view vendor) {
  static const struct {
    const char* id;
    const char* name;
  } kVendors[] = {
      {"genuineintel", "Intel"},
      {"genuine tmx86", "Transmeta"},
      {"umc umc umc", "UMC"},
      {"authenticamd", "AMD"},
      {"amd is better", "AMD enginnering"},
      {"dei", "AMD"},
      {"nexgenerationamd", "AMD K6"},
      {"cyrixinstead", "Cyrix/IBM"},
      {"nexgendriven", "NexGen"},
      {"centaurhauls", "IDT"},
      {"riseriserise", "Rise Technology"},
  };
  // The table holds lower-case ids, so the match ignores case. A vendor that is not listed is
  // returned in its original case.
  const std::string low = Lower(vendor);
  for (const auto& v : kVendors)
    if (low == v.id) return v.name;
  return std::string(vendor);
}

std::string ProcessorText(const TextService& texts, int measure_ms) {
  const std::string prefix = texts.Translate("Processor: ");
#ifdef KS_HAVE_CPUID
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid gives 0 when CPUID is missing or the leaf is above the highest one supported.
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return prefix + texts.Translate("486 or below");
  char vendor[13] = {};
  // The twelve vendor bytes come in the order EBX, EDX, ECX, and the thirteenth element stays zero
  // to end the string.
  std::memcpy(vendor, &ebx, 4);
  std::memcpy(vendor + 4, &edx, 4);
  std::memcpy(vendor + 8, &ecx, 4);
  unsigned family = 0, model = 0, stepping = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
    // Each field is four bits wide, so family, model and stepping each lie in 0..15.
    family = (eax >> 8) & 0xF;
    model = (eax >> 4) & 0xF;
    stepping = eax & 0xF;
  }
  const std::string name = ProcessorVendorName(vendor);
  std::string text = prefix + name + " (" + std::to_string(family) + "/" + std::to_string(model) +
                     "/" + std::to_string(stepping) + ")";
  // For family 4 the measurement is only made when the vendor name is one of the three listed
  // here.
  const bool skip =
      family == 4 && name != "AMD" && name != "AMD enginnering" && name != "Cyrix/IBM";
  if (measure_ms > 0 && !skip) {
    timespec pause{0, 10 * 1000000L};
    nanosleep(&pause, nullptr);
    timespec t0{}, t1{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    const unsigned long long c0 = __rdtsc();
    // measure_ms 500 gives {0, 500000000}, and 1500 gives {1, 500000000}.
    timespec wait{measure_ms / 1000, static_cast<long>(measure_ms % 1000) * 1000000L};
    nanosleep(&wait, nullptr);
    const unsigned long long c1 = __rdtsc();
    clock_gettime(CLOCK_MONOTONIC, &t1);
    // Divide by the time that really passed, not the time asked for.
    const double us = (t1.tv_sec - t0.tv_sec) * 1e6 + (t1.tv_nsec - t0.tv_nsec) / 1e3;
    char mhz[64];
    // Ticks per microsecond equal MHz: 1.2e9 ticks over 500000 us print as 2400.000000 MHz, and an
    // interval of zero or less prints 0.
    std::snprintf(mhz, sizeof mhz, "%f MHz", us > 0 ? static_cast<double>(c1 - c0) / us : 0.0);
    text += "  " + texts.Translate("Frequency: ") + mhz;
  }
  return text;
#else
  (void)measure_ms;
  utsname u{};
  // Without CPUID the measurement time is unused, and only uname's machine field is shown.
  return prefix + (uname(&u) == 0 ? std::string(u.machine) : std::string("unknown"));
#endif
}

}  // namespace ks
