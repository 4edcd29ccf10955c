#pragma once

#include <cstdio>

namespace ks {

// The command-line tools' common options: when an argument is "--help" or
// "--version", writes `help` or "NAME (kestrosim) VERSION" to `out` and
// returns true (the tool then ends with exit code 0); otherwise returns false.
bool AnswerHelpOrVersion(int argc, const char* const* argv, const char* name, const char* help,
                         std::FILE* out = stdout);

}  // namespace ks
