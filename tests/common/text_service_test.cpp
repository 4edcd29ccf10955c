/*
 * Checks how TextService translates English texts and how FormatText fills up to five string
 * arguments. Any format it cannot fill is returned unchanged.
 */
#include "texts/text_service.hpp"

#include <gtest/gtest.h>

namespace ks {
namespace {

TEST(Translate, EnglishAppliesTheTextRules) {
  TextService texts;
  struct Case {
    const char* in;
    const char* out;
  };
  // \n becomes CRLF, \# drops the rest of the text, <!!...!!> markers are removed, and any other
  // backslash is kept.
  const Case cases[] = {
      {"Save\\# for speed button", "Save"},
      {"Line one\\nLine two", "Line one\r\nLine two"},
      {"Open<!!not translated!!> file", "Open file"},
      {"<!!not translated!!>", ""},
      {"A\\n\\#note\\n", "A\r\n"},
      {"back\\slash", "back\\slash"},
      {"ends in \\", "ends in \\"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(texts.Translate(c.in), c.out) << c.in;
}

TEST(FormatText, StringArgumentsAndFailures) {
  struct Case {
    const char* format;
    const char* out;
  };
  // After an indexed %1:s, a plain %s takes the next index, so "%1:s %0:s %s" yields two, a.hex,
  // two. A sixth %s has no argument, so the whole format is returned unchanged.
  const Case cases[] = {
      {"File %s loaded", "File a.hex loaded"},
      {"%s-%s-%s-%s-%s", "a.hex-two-three-four-five"},
      {"%s %s %s %s %s %s", "%s %s %s %s %s %s"},  // a sixth argument does not exist
      {"100%% of %s", "100% of a.hex"},
      {"[%8s]", "[   a.hex]"},
      {"[%-8s]", "[a.hex   ]"},
      {"[%.3s]", "[a.h]"},
      {"%1:s %0:s %s", "two a.hex two"},
      {"%d items", "%d items"},  // not a string conversion: unchanged
      {"broken %", "broken %"},
      {"no arguments", "no arguments"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatText(c.format, "a.hex", "two", "three", "four", "five"), c.out) << c.format;
  // Arguments that are not passed read as empty strings.
  EXPECT_EQ(FormatText("%s|%s|%s", "x"), "x||");
}

}  // namespace
}  // namespace ks
