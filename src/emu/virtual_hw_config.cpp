/*
 * Parses the virtual hardware text into port and unit specs, then builds a virtual bus from them.
 * ParseVirtualHw splits the text at semicolons and hands each lpt item to ParsePort, which reads
 * the address and options and passes each unit to ParseUnit. Each new port is checked against
 * those already accepted, for overlapping addresses and for the limit of eight listed ports.
 * BuildVirtualBus adds the ports in the order given, so the listed ones become LPT1, LPT2 and so
 * on, and attaches a unit object to each channel that names a model.
 */
#include "emu/virtual_hw_config.hpp"

#include <cctype>
#include <cstdlib>
#include <memory>

#include "common/strings.hpp"
#include "emu/torvan_a_unit.hpp"
#include "emu/torvan_b_unit.hpp"

namespace ks::emu {
namespace {

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// This always yields at least one part, each one trimmed: an empty text gives one empty part, and
// "a;;b" gives "a", "", "b".
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = s.find(sep);
    parts.push_back(TrimBlanks(s.substr(0, at)));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

// Splits a unit list at the commas outside braces (a fault plan in braces
// has commas of its own).
std::vector<std::string_view> SplitUnits(std::string_view s) {
  std::vector<std::string_view> parts;
  int depth = 0;
  std::size_t start = 0;
  // The loop runs one past the end, so the last part is pushed without a separate step. An
  // unclosed brace keeps the depth above zero, so later commas stay in the same part, and a stray
  // closing brace at depth zero is ignored.
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || (s[i] == ',' && depth == 0)) {
      parts.push_back(TrimBlanks(s.substr(start, i - start)));
      start = i + 1;
    } else if (s[i] == '{') {
      ++depth;
    } else if (s[i] == '}' && depth > 0) {
      --depth;
    }
  }
  return parts;
}

bool ParseAddress(std::string_view s, std::uint16_t& out) {
  const std::string t = Lower(s);
  int base = 10;
  std::size_t start = 0;
  // Only a 0x prefix followed by at least one character selects hexadecimal; a bare "0x" falls
  // through to decimal and fails at the x.
  if (t.size() > 2 && t[0] == '0' && t[1] == 'x') base = 16, start = 2;
  if (start >= t.size() || t.size() - start > 6) return false;
  unsigned long v = 0;
  for (std::size_t i = start; i < t.size(); ++i) {
    const char c = t[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return false;
    v = v * static_cast<unsigned long>(base) + static_cast<unsigned long>(d);
  }
  // Zero is refused, and 0xFBF8 plus the highest register offset 0x407 reaches exactly 0xFFFF.
  // Decimal 888 and 0x378 give the same address.
  if (v == 0 || v > 0xFBF8) return false;  // the ECP registers must fit below 0x10000
  out = static_cast<std::uint16_t>(v);
  return true;
}

// A unit, with an optional fault plan "{...}" after a B model. `error` is
// set only for a bad fault plan.
bool ParseUnit(std::string_view s, VirtualUnitSpec& unit, std::string& error) {
  FaultPlan faults;
  // For "B512{refuse:3}" the brace is at index 4, and the plan is the 8 characters "refuse:3". A
  // found brace proves the text is not empty, so back() is valid.
  if (const std::size_t open = s.find('{'); open != std::string_view::npos) {
    if (s.back() != '}') return false;
    const std::string_view plan = s.substr(open + 1, s.size() - open - 2);
    if (!ParseFaultPlan(plan, faults, error)) return false;
    s = TrimBlanks(s.substr(0, open));
    // Only a leading b is checked here; a name such as "bx" passes this test and is refused below
    // with no error text.
    if (Lower(s).rfind('b', 0) != 0) {
      error = "a fault plan needs a B unit";
      return false;
    }
  }
  const std::string t = Lower(s);
  // An empty or "-" text leaves the channel empty (model 0), and BuildVirtualBus skips it.
  if (t == "-" || t.empty())
    unit = {};
  else if (t == "a")
    unit = {'A', static_cast<std::uint32_t>(TorvanAUnit::kMemorySize)};
  else if (t == "b" || t == "b512")
    unit = {'B', 524288, std::move(faults)};
  else if (t == "b256")
    unit = {'B', 262144, std::move(faults)};
  else
    return false;
  return true;
}

// Two ports collide when their eight-register windows at base or at base+0x400 intersect. For
// 0x378 and 0x778 the difference is 0x400, so they overlap, and an equal base gives a difference
// of 0.
bool Overlaps(std::uint16_t a, std::uint16_t b) {
  const int d = a > b ? a - b : b - a;
  return d < 8 || (d >= 0x400 - 7 && d < 0x400 + 8);
}

bool ParsePort(std::string_view item, VirtualPortSpec& port, std::string& error) {
  std::string_view head = item, units;
  if (const std::size_t eq = item.find('='); eq != std::string_view::npos) {
    head = TrimBlanks(item.substr(0, eq));
    units = TrimBlanks(item.substr(eq + 1));
  }
  const std::vector<std::string_view> fields = Split(head, ':');  // "lpt", address, options
  if (fields.size() < 2 || !ParseAddress(fields[1], port.base)) {
    error = "bad port address in \"" + std::string(item) + "\"";
    return false;
  }
  for (std::size_t i = 2; i < fields.size(); ++i) {
    const std::string o = Lower(fields[i]);
    if (o == "spp")
      port.kind = PortKind::kStandard;
    else if (o == "ps2")
      port.kind = PortKind::kBidirectional;
    else if (o == "ecp")
      port.kind = PortKind::kEcp;
    else if (o == "mirror")
      port.kind = PortKind::kEcpMirror;
    else if (o == "echo")
      port.kind = PortKind::kEchoStatus;
    else if (o == "unlisted")
      port.listed = false;
    else {
      error =
          "unknown port option \"" + std::string(fields[i]) + "\" in \"" + std::string(item) + "\"";
      return false;
    }
  }
  if (!units.empty()) {
    const std::vector<std::string_view> list = SplitUnits(units);
    if (list.size() > 2) {
      error = "more than two units on one port in \"" + std::string(item) + "\"";
      return false;
    }
    // When only one unit is given, channel 2 keeps its default empty spec. An empty plan_error
    // tells an unknown unit name apart from a bad fault plan.
    for (std::size_t c = 0; c < list.size(); ++c) {
      std::string plan_error;
      if (!ParseUnit(list[c], port.units[c], plan_error)) {
        if (!plan_error.empty()) {
          error = plan_error + " in \"" + std::string(item) + "\"";
          return false;
        }
        error = "unknown unit \"" + std::string(list[c]) + "\" (A, B256, B512 or -) in \"" +
                std::string(item) + "\"";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool ParseVirtualHw(std::string_view text, VirtualHwConfig& out, std::string& error) {
  // `out` is cleared first and assigned only at the end, so any failure leaves it empty.
  out = {};
  VirtualHwConfig config;
  int listed = 0;
  for (std::string_view item : Split(text, ';')) {
    if (item.empty()) continue;
    const std::string kind = Lower(item.substr(0, item.find(':')));
    // The kind is the text before the first colon, compared without regard to case; com items are
    // skipped with no checks.
    if (kind == "com") continue;
    if (kind != "lpt" || item.find(':') == std::string_view::npos) {
      error = "unknown item \"" + std::string(item) + "\" (expected lpt:ADDRESS=UNITS)";
      return false;
    }
    VirtualPortSpec port;
    if (!ParsePort(item, port, error)) return false;
    for (const VirtualPortSpec& other : config.ports) {
      if (Overlaps(other.base, port.base)) {
        error = "port address of \"" + std::string(item) + "\" overlaps another port";
        return false;
      }
    }
    // Unlisted ports do not count toward the eight, because the counter advances only for listed
    // ones.
    if (port.listed && ++listed > 8) {
      error = "more than eight listed parallel ports";
      return false;
    }
    config.ports.push_back(port);
  }
  out = std::move(config);
  return true;
}

void BuildVirtualBus(const VirtualHwConfig& config, VirtualLptBus& bus) {
  for (const VirtualPortSpec& spec : config.ports) {
    VirtualLptPort& port = bus.AddPort(spec.base, spec.kind, spec.listed);
    // Channels 1 and 2 map to units[0] and units[1]. B units run on the bus's clock and get their
    // fault plan before they are attached.
    for (int c = 1; c <= 2; ++c) {
      const VirtualUnitSpec& u = spec.units[static_cast<std::size_t>(c - 1)];
      if (u.model == 'A')
        port.Attach(c, std::make_unique<TorvanAUnit>(c));
      else if (u.model == 'B') {
        auto unit = std::make_unique<TorvanBUnit>(c, u.memory, bus.BusClock());
        unit->SetFaults(u.faults);
        port.Attach(c, std::move(unit));
      }
    }
  }
}

}  // namespace ks::emu
