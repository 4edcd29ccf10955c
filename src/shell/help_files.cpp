/*
 * Picks the HTML help file for a language and indexes it for help contexts and title search. A
 * variant maps to a language code, and the code maps to help/kestrosim_<code>.html under the
 * program folder; the English file is used when the chosen one is not a regular file.
 * ReadHelpIndex scans the HTML once with regular expressions, and ResolveHelpContext and
 * SearchHelp work only on the index it returns.
 */
#include "shell/help_files.hpp"

#include <filesystem>
#include <regex>

#include "common/strings.hpp"

namespace ks {

// The final return covers a value outside the listed enumerators.
std::string_view HelpLanguage(HelpVariant variant) {
  switch (variant) {
    case HelpVariant::E: return "en";
    case HelpVariant::S:
    case HelpVariant::SK: return "sk";
    case HelpVariant::SL: return "sl";
  }
  return "en";
}

HelpVariant VariantOfHelpFile(std::string_view help_file) {
  // Only the upper-cased file name counts, so "dir/vero_sl.hlp" gives SL; the suffix test needs at
  // least seven characters.
  const std::string name = UpperAscii(std::filesystem::path(help_file).filename().string());
  if (name.size() >= 7 && name.compare(name.size() - 7, 7, "_SK.HLP") == 0) return HelpVariant::SK;
  if (name.size() >= 7 && name.compare(name.size() - 7, 7, "_SL.HLP") == 0) return HelpVariant::SL;
  return HelpVariant::E;
}

std::string HelpSetPath(const std::string& program_dir, std::string_view language) {
  return (std::filesystem::path(program_dir) / "help" /
          ("kestrosim_" + std::string(language) + ".html"))
      .string();
}

std::string ChooseHelpSet(const std::string& program_dir, HelpVariant variant) {
  std::string path = HelpSetPath(program_dir, HelpLanguage(variant));
  std::error_code ec;
  // A filesystem error counts as absent through the error_code overload; the English path is
  // returned without checking that it exists.
  if (std::filesystem::is_regular_file(path, ec)) return path;
  return HelpSetPath(program_dir, "en");
}

std::string HelpAnchor(int context) {
  return "id" + std::to_string(context);
}

namespace {

// Tags are stripped first, then five entities are decoded in turn; "&amp;lt;" ends as "<" because
// the first pass leaves "&lt;".
std::string PlainText(std::string text) {
  static const std::regex tags("<[^>]*>");
  text = std::regex_replace(text, tags, "");
  const std::pair<const char*, const char*> entities[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}};
  for (const auto& [from, to] : entities)
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
      text.replace(at, std::string_view(from).size(), to);
  return std::string(TrimBlanks(text));
}

}  // namespace

HelpIndex ReadHelpIndex(std::string_view html) {
  HelpIndex index;
  const std::string text(html);
  // Any id attribute preceded by whitespace counts as an anchor, whatever the element.
  static const std::regex anchor(R"re(\sid="([^"]+)")re");
  for (std::sregex_iterator it(text.begin(), text.end(), anchor), end; it != end; ++it)
    index.anchors.insert((*it)[1].str());
  // Only h1 to h3 headings with an id become sections, each closed by a tag of the same level; the
  // lazy body stops at the first such close tag and may span lines.
  static const std::regex heading(R"re(<h([1-3])[^>]*\sid="([^"]+)"[^>]*>([\s\S]*?)</h\1>)re",
                                  std::regex::icase);
  for (std::sregex_iterator it(text.begin(), text.end(), heading), end; it != end; ++it)
    index.sections.push_back({(*it)[2].str(), PlainText((*it)[3].str())});
  return index;
}

std::string ResolveHelpContext(const HelpIndex& index, int context) {
  const std::string anchor = HelpAnchor(context);
  // Context 3 gives "id3", which is returned only when some element carries id="id3".
  return index.anchors.count(anchor) != 0 ? anchor : std::string();
}

std::vector<HelpSection> SearchHelp(const HelpIndex& index, std::string_view key) {
  std::vector<std::string> words;
  std::string word;
  // The appended blank flushes the last word; a blank or empty key yields no words, so every
  // section matches.
  for (char c : std::string(key) + " ") {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(UpperAscii(word));
      word.clear();
    } else {
      word += c;
    }
  }
  std::vector<HelpSection> found;
  for (const HelpSection& s : index.sections) {
    const std::string title = UpperAscii(s.title);
    bool all = true;
    for (const std::string& w : words) all = all && title.find(w) != std::string::npos;
    if (all) found.push_back(s);
  }
  return found;
}

}  // namespace ks
