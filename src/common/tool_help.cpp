#include "common/tool_help.hpp"

#include <cstring>

#include "common/version.hpp"

namespace ks {

bool AnswerHelpOrVersion(int argc, const char* const* argv, const char* name, const char* help,
                         std::FILE* out) {
  // Arguments are checked in order, so whichever of "--help" or "--version" comes first is
  // answered; the flush writes the text out before the tool exits.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(help, out);
      std::fflush(out);
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fprintf(out, "%s (kestrosim) %s\n", name, VersionNumber);
      std::fflush(out);
      return true;
    }
  }
  return false;
}

}  // namespace ks
