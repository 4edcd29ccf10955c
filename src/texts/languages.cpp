/*
 * Keeps the program's language state on top of a shared TextService. ResolveLanguage picks the
 * language from the configured file names, LoadShortTexts fills the service's table from file 2,
 * and LoadLongTexts scans the English long-text file and, for a translation, file 1. LongText
 * serves a label from the translation, falls back to English and records labels it cannot find.
 * OpenLanguageReport restores missing-text lists from an earlier report whose recorded file
 * versions still match, and WriteLanguageReport writes the lists out again with the author's
 * contact. UseEnglish resets everything to English when a step fails.
 */
#include "texts/languages.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>

#include "common/replace_file.hpp"
#include "common/strings.hpp"
#include "texts/code_pages.hpp"
#include "texts/language_catalogue.hpp"

namespace ks {

namespace fs = std::filesystem;

namespace {

// Upper bound for a long-text buffer capacity; the largest scanned block plus 8 is clamped to it.
constexpr std::size_t kMaxLongText = 65535;
constexpr const char* kLanguageMessage =
    "Language settings are incorrect or required language files missing!";
constexpr const char* kEnglishStart = "Program will start with English user interface.";

std::string ReplaceAll(std::string text, std::string_view what, std::string_view with) {
  // The search resumes after the inserted text, so a replacement that contains `what` is not
  // matched again.
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

std::int64_t FileTime(const std::string& path) {
  std::error_code ec;
  const auto t = fs::last_write_time(path, ec);
  // -1 stands for "no time". A file that cannot be read therefore never counts as newer than one
  // that was loaded.
  if (ec) return -1;
  return static_cast<std::int64_t>(t.time_since_epoch().count());
}

}  // namespace

Languages::Languages(TextService& texts, Settings settings, Warn warn)
    : texts_(texts), settings_(std::move(settings)), warn_(std::move(warn)) {}

LanguageCheckContext Languages::CheckContext() const {
  return {settings_.program_dir, settings_.test_mode, settings_.version_number};
}

std::string Languages::InDir(const std::string& name) const {
  return (fs::path(settings_.program_dir) / name).string();
}

std::string Languages::TestName(const std::string& name) const {
  return settings_.test_mode ? fs::path(name).replace_extension("tst").string() : name;
}

void Languages::WarnLine(const std::string& file, int line, bool first_load) const {
  if (!warn_) return;
  std::string text = file + " (line " + std::to_string(line) + "):\r\n" + kLanguageMessage;
  if (first_load) text += std::string("\r\n") + kEnglishStart;
  warn_(text);
}

bool Languages::ResolveLanguage() {
  settings_.file1 = std::string(TrimBlanks(settings_.file1));
  const std::string file2(TrimBlanks(settings_.file2));
  // The language is reset to English and file 2 cleared before any test. Every false return
  // therefore leaves English in place, and file 2 is set only once a language is found.
  texts_.SetLanguage(EnglishLanguage());
  settings_.file2.clear();
  if (settings_.file1 == kEnglishLongTexts) return true;
  // In test mode the English file under its test extension also means English.
  if (settings_.test_mode && settings_.file1 == TestName(kEnglishLongTexts)) return true;
  const std::string code1 = CodeOfName(settings_.file1, TestName(kLongTextPattern));
  // Both names must give the same non-empty code under their own patterns, with the test extension
  // in test mode. Otherwise the pair is rejected.
  if (code1.empty() || code1 != CodeOfName(file2, TestName(kShortTextPattern))) return false;
  const LanguageRecord language = FindLanguage(code1);
  // A code with no entry in the language catalogue is rejected the same way.
  if (language.name.empty()) return false;
  texts_.SetLanguage(language);
  settings_.file2 = file2;
  return true;
}

void Languages::UseEnglish() {
  settings_.file1 = kEnglishLongTexts;
  settings_.file2.clear();
  texts_.SetLanguage(EnglishLanguage());
  // Clearing the table and translated_ok_ means neither a stale translation table nor stale long
  // texts are used after the fallback.
  texts_.SetTable({});
  translated_ok_ = false;
}

bool Languages::LoadShortTexts() {
  reloaded_ = false;
  if (texts_.Language().IsEnglish()) {
    // English needs no table, because Translate returns English text without looking it up.
    texts_.SetTable({});
    return true;
  }
  const std::string name = TestName(settings_.file2);
  const std::string path = InDir(name);
  const std::int64_t time = FileTime(path);
  const bool first_load = !loaded_once_;
  if (settings_.test_mode && loaded_once_) {
    // In test mode a reload happens only when file 2 is strictly newer than at its last load. An
    // unchanged file counts as success and leaves the table alone.
    if (file2_time_ >= time) return true;
    reloaded_ = true;
  }
  // The time and loaded_once_ are set before reading. A file that then fails to parse is not
  // retried until its time changes again.
  file2_time_ = time;
  loaded_once_ = true;
  const auto bytes = ReadSmallFile(path);
  if (!bytes) {
    if (settings_.test_mode) WarnLine(name, 0, first_load);
    return false;
  }
  ShortTextParse parsed = ParseShortTexts(LanguageFileLines(
      LanguageFileBody(*bytes, texts_.Language().file_format), texts_.Language().code_page));
  if (!parsed.ok) {
    if (settings_.test_mode) WarnLine(name, parsed.line, first_load);
    return false;
  }
  texts_.SetTable(std::move(parsed.items));
  return true;
}

int Languages::LoadLongTexts() {
  auto bytes = ReadSmallFile(InDir(TestName(kEnglishLongTexts)));
  // In test mode the English long texts come from the test-extension file when it exists, and from
  // the normal file otherwise.
  if (!bytes && settings_.test_mode) bytes = ReadSmallFile(InDir(kEnglishLongTexts));
  if (!bytes ||
      !english_.Scan(LanguageFileLines(LanguageFileBody(*bytes, kAnsiLanguageFiles), 1252)))
    return -1;
  // The capacity is the largest English block plus 8, at most 65535. A largest block of 1000 gives
  // 1008.
  english_capacity_ = std::min(english_.LargestBlock() + 8, kMaxLongText);
  capacity_ = english_capacity_;
  translated_ok_ = false;
  // When file 1 is the English long-text file under any letter case, no translation is scanned.
  if (UpperAscii(TrimBlanks(settings_.file1)) == "SIML_EN.MSG") return 0;
  if (texts_.Language().IsEnglish()) return 0;
  const auto own = ReadSmallFile(InDir(settings_.file1));
  if (!own ||
      !translated_.Scan(LanguageFileLines(LanguageFileBody(*own, texts_.Language().file_format),
                                          texts_.Language().code_page))) {
    if (settings_.test_mode) WarnLine(settings_.file1, own ? translated_.FailLine() : 0, true);
    capacity_ = english_capacity_;
    return -2;
  }
  // With a translation, the capacity grows to cover the larger of the two files' blocks, under the
  // same limit.
  capacity_ = std::max(capacity_, std::min(translated_.LargestBlock() + 8, kMaxLongText));
  translated_ok_ = true;
  return 0;
}

std::optional<std::string> Languages::LongText(std::string_view label) const {
  const std::size_t capacity =
      settings_.test_mode ? std::numeric_limits<std::size_t>::max() : capacity_;
  if (texts_.Language().IsEnglish() || UpperAscii(settings_.file1) == "SIML_EN.MSG")
    return english_.Fetch(label, capacity);
  if (translated_ok_ && translated_.Has(label)) return translated_.Fetch(label, capacity);
  // A label the translation lacks is recorded once. Outside test mode, the English text is served
  // in its place.
  texts_.RecordMissing(kMissingLongTexts, label);
  // Test mode shows a placeholder instead of the English text, so the gap is visible.
  if (settings_.test_mode) return std::string("Text not found, and can not be displayed...");
  return english_.Fetch(label, capacity);
}

std::string Languages::ReportPath() const {
  return InDir(ReplaceAll("lngrp_??.log", "??", texts_.LanguageCode()));
}

std::string Languages::FileVersion(const std::string& path) {
  std::error_code ec;
  const auto ft = fs::last_write_time(path, ec);
  // "FFFFFFFF" means the time could not be read, and "00000000" means a time before the packed
  // format's range.
  if (ec) return "FFFFFFFF";
  const auto sys = std::chrono::file_clock::to_sys(ft);
  const std::time_t t = std::chrono::system_clock::to_time_t(sys);
  std::tm tm{};
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) return "00000000";
  const unsigned date =
      static_cast<unsigned>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  const unsigned time =
      static_cast<unsigned>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  char out[9];
  // The date goes in the upper 16 bits and the time in the lower 16, printed as eight upper-case
  // hex digits.
  std::snprintf(out, sizeof out, "%08X", (date << 16) | time);
  return out;
}

void Languages::OpenLanguageReport() {
  // English has no report; the headings and versions stay empty.
  if (texts_.Language().IsEnglish()) return;
  heading1_ = FormatText("Missing texts in %s:", UpperAscii(settings_.file1));
  heading2_ = FormatText("Missing texts in %s:", UpperAscii(settings_.file2));
  version1_ = FileVersion(InDir(settings_.file1));
  version2_ = FileVersion(InDir(settings_.file2));
  const auto bytes = ReadSmallFile(ReportPath());
  // Without an earlier report, the lists start empty.
  if (!bytes) return;
  const auto lines =
      SplitLines(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  auto load = [&](std::string_view key, const std::string& version, const std::string& heading,
                  int list) {
    auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return UpperAscii(TrimBlanks(l)).starts_with(UpperAscii(key));
    });
    if (line == lines.end()) return;
    const auto eq = line->find('=');
    // The entries of a file are taken over only when the report's "ver=" value equals the file's
    // current version. A changed language file starts its list fresh.
    if (eq == std::string::npos || UpperAscii(TrimBlanks(line->substr(eq + 1))) != version) return;
    auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return UpperAscii(TrimBlanks(l)) == UpperAscii(heading);
    });
    if (at == lines.end()) return;
    for (++at; at != lines.end(); ++at) {
      const std::string_view t = TrimBlanks(*at);
      if (IsCommentOrEmpty(t)) continue;
      // A run of 12 '=' characters, the start of the next block's rule line, ends the entries.
      if (t.starts_with(std::string(12, '='))) break;
      const auto open = t.find('[');
      const auto close = t.rfind(']');
      // The text between the first '[' and the last ']' is recorded, matching the "N. [text]"
      // lines WriteLanguageReport writes.
      if (open != std::string_view::npos && close != std::string_view::npos && close > open)
        texts_.RecordMissing(list, t.substr(open + 1, close - open - 1));
    }
  };
  load("Language file 1:", version1_, heading1_, kMissingLongTexts);
  load("Language file 2:", version2_, heading2_, kMissingShortTexts);
}

bool Languages::WriteLanguageReport(const std::string& date, const std::string& time,
                                    const MakerContact& maker) const {
  // English writes no report and counts as success.
  if (texts_.Language().IsEnglish()) return true;
  const std::string path = ReportPath();
  const std::string eq(78, '='), dash(78, '-');
  std::string out;
  auto line = [&out](std::string_view text) {
    out += text;
    out += '\n';
  };
  line(eq);
  line(settings_.program_name + " LANGUAGE REPORT FILE " +
       UpperAscii(fs::path(path).filename().string()));
  line(dash);
  line("Date: " + date + "  Time: " + time);
  line("Language version: " + texts_.Language().name);
  line("Language file 1:  " + UpperAscii(settings_.file1) + ", ver=" + version1_);
  line("Language file 2:  " + UpperAscii(settings_.file2) + ", ver=" + version2_);
  line("");
  auto block = [&](const std::string& heading, int list) {
    line(eq);
    line(heading);
    line(std::string(31, '-'));
    const auto& missing = texts_.Missing(list);
    if (missing.empty()) line("no missing texts");
    for (std::size_t i = 0; i < missing.size(); ++i)
      line(std::to_string(i + 1) + ". [" + missing[i].text + "]");
    line("");
  };
  block(heading1_, kMissingLongTexts);
  block(heading2_, kMissingShortTexts);
  line(eq);
  // Lists 0 and 1 are the long-text and short-text missing lists.
  if (!texts_.Missing(0).empty() || !texts_.Missing(1).empty())
    line("There are missing texts detected, please contact author\nof current language version:");
  else
    line("Author of current language version:");
  line("");
  auto field = [&](std::string_view label, const std::string& value) {
    if (value.empty()) return;
    std::string padded(label);
    // Labels are padded or cut to seven characters, so values line up.
    padded.resize(7, ' ');
    // A "\n" sequence inside a contact value becomes ", ", keeping each value on one line.
    line(padded + ReplaceAll(value, "\\n", ", "));
  };
  // ANSI-form languages take the author's contact from the caller. Other forms take it from the
  // translated long-text file's header, so that file's header must have been scanned.
  if (texts_.Language().file_format == kAnsiLanguageFiles) {
    line(ReplaceAll(maker.address, "<BR>", "\n"));
    field("Phone: ", maker.phone);
    field("Fax: ", maker.fax);
    field("EMAIL: ", maker.email);
    field("www: ", maker.web);
  } else {
    const LanguageHeader& h = translated_.Header();
    line(h.Value("ContactAddress"));
    field("Phone: ", h.Value("Phone"));
    field("Fax: ", h.Value("FAX"));
    field("EMAIL: ", h.Value("EMAIL"));
    field("www: ", h.Value("WWW"));
  }
  line("");
  line(dash);
  line("- END OF FILE -");
  line(dash);
  return ReplaceFileContents(path, out);
}

}  // namespace ks
