/*
 * Prepares a command line for an already running instance and announces it. Parameters are
 * normalized, written into the argument block when there are any, then broadcast with a random
 * token. Helpers decide whether the forwarding start must wait for an outcome and turn that
 * outcome into its own exit code, a failed load taking precedence over a failed download.
 */
#include "ipc/forwarding.hpp"

#include <algorithm>

#include "common/exit_codes.hpp"
#include "common/strings.hpp"

namespace ks {
namespace {

// What the forwarded-switch runner compares exactly ("/FILE" and "/SIZE27"
// are prefixes).
constexpr const char* kExactSwitches[] = {"/RESETON", "/RESETOFF", "/DOWNLOAD", "/CLOSE",
                                          "/MINIMIZE"};

bool HasFile(const std::vector<std::string>& params) {
  return std::any_of(params.begin(), params.end(),
                     [](const std::string& p) { return p.starts_with("/FILE"); });
}
bool HasDownload(const std::vector<std::string>& params) {
  return std::find(params.begin(), params.end(), "/DOWNLOAD") != params.end();
}

}  // namespace

std::vector<std::string> PrepareForwardedParameters(const std::vector<std::string>& params,
                                                    const std::string& cwd) {
  std::vector<std::string> out;
  for (const std::string& p : params) {
    const std::string upper = UpperAscii(p);
    if (upper.starts_with("/FILE")) {
      // substr(5) keeps the path's own case; only the switch is upper-cased. For example, "/file
      // data.hex" in cwd "/home/u" becomes "/FILE/home/u/data.hex".
      std::string name = p.substr(5);
      if (!name.empty() && name[0] != '/' && !cwd.empty())
        name = (cwd.back() == '/' ? cwd : cwd + "/") + name;
      out.push_back("/FILE" + name);
    } else if (upper.starts_with("/SIZE27") ||
               std::any_of(std::begin(kExactSwitches), std::end(kExactSwitches),
                           [&](const char* s) { return upper == s; })) {
      // Known switches, including /SIZE27 with its suffix, go out fully upper-cased; anything else
      // passes unchanged.
      out.push_back(upper);
    } else {
      out.push_back(p);
    }
  }
  return out;
}

bool ForwardAwaitsOutcome(const std::vector<std::string>& params) {
  return HasFile(params) || HasDownload(params);
}

int ForwardExitCode(const std::vector<std::string>& params, int outcome) {
  // Definite load or download codes pass through. Any other outcome becomes the code of the step
  // that was asked for; /FILE wins even when /DOWNLOAD is also present.
  if (outcome == kExitOk || outcome == kExitLoadFailed || outcome == kExitDownloadFailed)
    return outcome;
  if (HasFile(params)) return kExitLoadFailed;
  return HasDownload(params) ? kExitDownloadFailed : kExitOk;
}

std::int32_t ForwardCommandLine(TSIM_SIM* block, const std::vector<std::string>& params,
                                ForwardServices& services) {
  std::int32_t value = 0;
  // Value 1 tells the receiver that parameters wait in the block; 0 when there are none, there is
  // no block, or the write failed.
  if (!params.empty() && block != nullptr) value = block->Write(params) ? 1 : 0;
  services.Wait(50);
  std::int32_t token = 0;
  while (token == 0 || token == -1) token = static_cast<std::int32_t>(services.RandomToken());
  services.Wait(150);
  services.Broadcast(token, value);
  return token;
}

}  // namespace ks
