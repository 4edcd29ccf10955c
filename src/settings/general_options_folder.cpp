#include "settings/general_options_folder.hpp"

#include <filesystem>

#include "texts/code_pages.hpp"

namespace ks {
namespace {

constexpr const char* kHelpSetPattern = "kestrosim_??.html";
constexpr const char* kConfiguredHelpPattern = "vero_??.hlp";

std::vector<std::string> RegularFilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // A scan error ends the loop quietly, so an unreadable folder or a failed step yields the names
  // gathered so far, possibly none.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    // A failed type query counts as not a regular file, so the entry is skipped rather than ending
    // the scan.
    if (it->is_regular_file(type_ec)) names.push_back(it->path().filename().string());
  }
  return names;
}

// "\n" in a header value separates lines.
std::string Lines(const std::string& value) {
  return ExpandLineBreaks(value, "\n");
}

}  // namespace

ProgramOptionsFolder::ProgramOptionsFolder(LanguageCheckContext context)
    : context_(std::move(context)) {}

std::vector<std::string> ProgramOptionsFolder::FileNames() {
  return RegularFilesIn(context_.program_dir);
}

std::vector<std::string> ProgramOptionsFolder::HelpFileNames() {
  return RegularFilesIn(std::filesystem::path(context_.program_dir) / "help");
}

std::string ProgramOptionsFolder::HelpPattern() {
  return kHelpSetPattern;
}

std::string ProgramOptionsFolder::HelpPath(const std::string& code) {
  return (std::filesystem::path(context_.program_dir) / ("vero_" + code + ".hlp")).string();
}

std::string ProgramOptionsFolder::HelpCode(const std::string& path) {
  // Only the file name is matched against the pattern, so the folder part of `path` is ignored; a
  // name that does not fit gives the empty code.
  return CodeOfName(std::filesystem::path(path).filename().string(), kConfiguredHelpPattern);
}

bool ProgramOptionsFolder::LanguageFilePasses(const std::string& name,
                                              const LanguageRecord& language) {
  return CheckLanguageFile(context_, name, language.file_format, language.code_page);
}

LanguageContact ProgramOptionsFolder::HeaderContact(const std::string& long_file,
                                                    const LanguageRecord& language) {
  const auto bytes =
      ReadSmallFile((std::filesystem::path(context_.program_dir) / long_file).string());
  // A file that cannot be read gives an empty contact rather than an error.
  if (!bytes) return {};
  const LanguageHeader header = ReadLanguageHeader(
      LanguageFileLines(LanguageFileBody(*bytes, language.file_format), language.code_page));
  // Every contact item is passed through Lines, so a separator inside a header value becomes a
  // real line break.
  return {Lines(header.Value("ContactAddress")), Lines(header.Value("Phone")),
          Lines(header.Value("FAX")), Lines(header.Value("EMAIL")), Lines(header.Value("WWW"))};
}

}  // namespace ks
