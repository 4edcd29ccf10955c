#pragma once

// The program's help: help sets (one HTML file per language, a section per
// command id and per dialog), which set the configuration and "/H" choose,
// where a help context leads, and the search over the section titles.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command_line.hpp"

namespace ks {

// The language code of a help variant: E "en", S and SK "sk", SL "sl".
std::string_view HelpLanguage(HelpVariant variant);
// The variant a configured help file names ("vero_sk.hlp" -> SK); E for
// anything else.
HelpVariant VariantOfHelpFile(std::string_view help_file);
// The help set of `language` in the program folder.
std::string HelpSetPath(const std::string& program_dir, std::string_view language);
// The help set to use: that of `variant` when it exists, else the English
// one.
std::string ChooseHelpSet(const std::string& program_dir, HelpVariant variant);

// The anchor of a help context ("id3").
std::string HelpAnchor(int context);

struct HelpSection {
  std::string anchor;
  std::string title;
};

// The sections (headings that carry an id) and every anchor of a help file.
struct HelpIndex {
  std::vector<HelpSection> sections;
  std::set<std::string> anchors;
};

HelpIndex ReadHelpIndex(std::string_view html);
// The anchor a help context opens; empty (the contents) when the file has
// no place for it.
std::string ResolveHelpContext(const HelpIndex& index, int context);
// Sections whose title contains every word of `key`, without regard to
// letter case, in file order. An empty key finds every section.
std::vector<HelpSection> SearchHelp(const HelpIndex& index, std::string_view key);

}  // namespace ks
