/*
 * Checks the English language file: normally with the file trailer check, and in language test
 * mode only that it exists as a regular file.
 */
#include "texts/languages_role.hpp"

#include <filesystem>

#include "common/trailer_check.hpp"

namespace ks {

bool TrailerCheckLanguageFile(const std::string& path, bool test_mode) {
  if (test_mode) return std::filesystem::is_regular_file(path);
  return TrailerCheckFile(path) == kTrailerOk;
}

}  // namespace ks
