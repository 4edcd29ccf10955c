// Loading a language (check values of both files, the short-text table
// sorted, the long-text file scanned) and Translate of a text in the table.
#include "texts/languages.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/trailer_check.hpp"
#include "common/version.hpp"
#include "shell/manufacturer_info.hpp"
#include "support/stamped_texts.hpp"
#include "support/temp_folder.hpp"
#include "texts/language_file.hpp"
#include "texts/language_files_role.hpp"

namespace {

using ks::test::Stamped;

std::string Key(int i) {
  return "Interface text number " + std::to_string(i * 7919 % 100003);
}

// A language of `texts` short texts and 100 long texts of 10 lines.
struct LanguageDir {
  ks::test::TempFolder dir{"ks-bench-lang"};
  explicit LanguageDir(int texts) {
    std::string shorts = ks::test::LanguageFileHeader("simws_de.msg");
    for (int i = 0; i < texts; ++i)
      shorts +=
          "[" + Key(i) + "]\r\n\"Schnittstellentext \xE4\xF6\xFC " + std::to_string(i) + "\"\r\n";
    std::string longs = ks::test::LanguageFileHeader("simwl_de.msg");
    std::string english = ks::test::LanguageFileHeader("siml_en.msg");
    for (int i = 0; i < 100; ++i) {
      std::string block = "[Long text " + std::to_string(i) + "]\r\n\"\r\n";
      for (int l = 0; l < 10; ++l)
        block += "A line of a longer message, number " + std::to_string(l) + "\r\n";
      block += "\"\r\n";
      longs += block;
      english += block;
    }
    dir.Write("simws_de.msg", Stamped(shorts));
    dir.Write("simwl_de.msg", Stamped(longs));
    dir.Write("siml_en.msg", Stamped(english));
  }
};

// Loads a language as the program does at start: the English file's check,
// then the configured language with its files' checks; false when it fell
// back to English or failed.
bool LoadAsTheProgramDoes(ks::TextService& texts, const std::string& dir, const std::string& file1,
                          const std::string& file2, const std::string& version) {
  ks::LanguageFilesRole role({texts, version, [&] { return std::pair{file1, file2}; }, {}, {}, {}});
  return role.CheckLanguageFile(dir + "/siml_en.msg", false) &&
         role.LoadLanguages() == ks::LanguageLoad::Ok && !texts.Language().IsEnglish();
}

void BM_LoadLanguage(benchmark::State& state) {
  LanguageDir d(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ks::TextService texts;
    if (!LoadAsTheProgramDoes(texts, d.dir.path(), "simwl_de.msg", "simws_de.msg", "2.1"))
      state.SkipWithError("language did not load");
    benchmark::DoNotOptimize(texts.TableSize());
  }
}
BENCHMARK(BM_LoadLanguage)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

// The language files the program ships: German (ANSI, code page 1252) and
// French (Unicode), each with the English long-text file.
void BM_LoadShippedLanguage(benchmark::State& state) {
  const std::string code = state.range(0) == 0 ? "de" : "fr";
  for (auto _ : state) {
    ks::TextService texts;
    if (!LoadAsTheProgramDoes(texts, KS_BIN_DIR, "simwl_" + code + ".msg", "simws_" + code + ".msg",
                              ks::VersionNumberOf(ks::ProgramVersion)))
      state.SkipWithError("language did not load");
    benchmark::DoNotOptimize(texts.TableSize());
  }
  state.SetLabel(code);
}
BENCHMARK(BM_LoadShippedLanguage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TranslatePresent(benchmark::State& state) {
  ks::TextService texts;
  texts.SetLanguage(ks::FindLanguage("de"));
  std::vector<std::pair<std::string, std::string>> items;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) items.emplace_back(Key(i), "Schnittstellentext " + std::to_string(i));
  texts.SetTable(items);
  std::vector<std::string> keys;
  for (int i = 0; i < 256; ++i) keys.push_back(Key(i * 37 % n));
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(texts.Translate(keys[i++ & 255]));
}
BENCHMARK(BM_TranslatePresent)->Arg(1000)->Arg(3000)->Unit(benchmark::kNanosecond);

}  // namespace
