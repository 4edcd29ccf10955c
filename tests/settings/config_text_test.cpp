/*
 * Tests the text functions behind the configuration store: reading an integer setting, finding one
 * value, and rewriting a file's text so that one key holds a new value. FindConfigValue searches a
 * text that begins with a prefix and is given the offset where the file itself starts, so nothing
 * in the prefix counts as a section. ApplyConfigWrite takes only the file's text and returns the
 * whole new text, or an empty result when the section or key could not be found again by a later
 * read.
 */
#include "settings/config_text.hpp"

#include <gtest/gtest.h>

namespace ks {
namespace {

// Accepted forms are decimal numbers with an optional sign and surrounding blanks, and hexadecimal
// numbers after "$" or "0x", within the full 32-bit signed range; anything beyond that range, or
// with text left over, fails.
TEST(ConfigText, ParseConfigInt) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"450", true, 450},
      {" 12 ", true, 12},
      {"-5", true, -5},
      {"+7", true, 7},
      {"$2BC", true, 0x2BC},
      {"$ff", true, 255},
      {"0x378", true, 0x378},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"abc", false, 0},
      {"12abc", false, 0},
      {"1 2", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"1.5", false, 0},
      {"$FFFFFFFFF", false, 0},
  };
  for (const Case& c : cases) {
    // The value is checked only when parsing succeeds, so these cases make no claim about what a
    // failing parse leaves in v.
    std::int32_t v = 12345;
    EXPECT_EQ(ParseConfigInt(c.text, v), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(ConfigText, FindValueRules) {
  // The prefix is the path, the 15-character marker and CR LF CR LF, 19 bytes after the path, as
  // in the store's read window; start points just past it.
  const std::string prefix = "/x/k.INI[endoffilename]\r\n\r\n";
  const std::string file =
      "[Files]\r\n"
      "  File1 = /a/b.hex  \r\n"
      "noequals\r\n"
      "EMPTY=\r\n"
      "[Other]\r\n"
      "Sound=3\r\n"
      "[files]\r\n"
      "File2=lower\r\n";
  const std::string text = prefix + file;
  const std::size_t start = prefix.size();
  // Keys match in any case, and blanks around a key and its value are dropped.
  EXPECT_EQ(FindConfigValue(text, start, "Files", "file1"), "/a/b.hex");
  EXPECT_EQ(FindConfigValue(text, start, "Files", "EMPTY"), "");
  EXPECT_EQ(FindConfigValue(text, start, "Files", "Sound"), "");  // stops at [Other]
  EXPECT_EQ(FindConfigValue(text, start, "Other", "sound"), "3");
  // Section names match case-sensitively when reading: "files" finds the second, lower-case block,
  // and "FILES" finds none.
  EXPECT_EQ(FindConfigValue(text, start, "files", "File2"), "lower");
  EXPECT_EQ(FindConfigValue(text, start, "FILES", "File1"), "");
  // The marker in front of the file is not a section of the file.
  EXPECT_EQ(FindConfigValue(text, start, "endoffilename", "File1"), "");
  // A value is cut to 255 characters.
  const std::string long_text = prefix + "[S]\r\nK=" + std::string(300, 'v') + "\r\n";
  // The 300 characters of the value come back as the first 255.
  EXPECT_EQ(FindConfigValue(long_text, start, "S", "K"), std::string(255, 'v'));
}

// One writing case: the file text before, the section, key and value written, and the text
// expected after.
struct WriteCase {
  const char* what;
  const char* before;
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

// The writer matches headers in any case and with trailing blanks, changes only the first matching
// block, and rewrites every line end as CR LF.
TEST(ConfigText, ApplyConfigWrite) {
  const WriteCase cases[] = {
      {"empty file gets the section", "", "Files", "File1", "a", "[Files]\r\nFile1=a\r\n"},
      {"replace an existing key, any case", "[Files]\r\nfile1 = old\r\nFile2=b\r\n", "Files",
       "File1", "new", "[Files]\r\nFile1=new\r\nFile2=b\r\n"},
      {"insert before the next section", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n", "A", "z", "3",
       "[A]\r\nx=1\r\nz=3\r\n[B]\r\ny=2\r\n"},
      {"append to the last section", "[A]\r\nx=1\r\n", "A", "z", "3", "[A]\r\nx=1\r\nz=3\r\n"},
      {"append a missing section", "[A]\r\nx=1\r\n", "B", "y", "2", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
      {"header in other case and with blanks", "[files] \r\nFile1=a\r\n", "Files", "File1", "b",
       "[files] \r\nFile1=b\r\n"},
      {"only the first matching section", "[A]\r\n[B]\r\n[A]\r\nk=1\r\n", "A", "k", "2",
       "[A]\r\nk=2\r\n[B]\r\n[A]\r\nk=1\r\n"},
      {"LF line ends become CR LF, last line gets one", "[A]\nx=1\n[B]\ny=2", "B", "z", "3",
       "[A]\r\nx=1\r\n[B]\r\ny=2\r\nz=3\r\n"},
      {"key trimmed, value as given", "[A]\r\n", "A", "  k  ", " v ", "[A]\r\nk= v \r\n"},
      {"line breaks in a value cannot make lines", "[A]\r\n", "A", "k", "x\r\n[B]\r\ny=1",
       "[A]\r\nk=x  [B]  y=1\r\n"},
      {"lone CR inside a line is kept", "[A]\r\nq=a\rb\r\n", "A", "k", "1",
       "[A]\r\nq=a\rb\r\nk=1\r\n"},
      {"_END_ does not stop the writer", "[A]\r\n_END_\r\n[B]\r\ny=1\r\n", "B", "y", "2",
       "[A]\r\n_END_\r\n[B]\r\ny=2\r\n"},
  };
  for (const WriteCase& c : cases)
    EXPECT_EQ(ApplyConfigWrite(c.before, c.section, c.key, c.value), c.after) << c.what;
}

// Keys and sections that could not be found again are not written.
TEST(ConfigText, RefusesNamesThatWouldNotReadBack) {
  // A line may hold at most 255 characters, so a 255-character key plus "=" makes 256 and is
  // refused, as is a 254-character section, whose brackets also make 256.
  for (const std::string& key : {std::string(""), std::string("  "), std::string("a=b"),
                                 std::string("[x"), std::string("a\nb"), std::string(255, 'k')})
    EXPECT_FALSE(ApplyConfigWrite("[A]\r\n", "A", key, "v")) << key;
  for (const std::string& section : {std::string("a\r\nb"), std::string(254, 's')})
    EXPECT_FALSE(ApplyConfigWrite("", section, "k", "v"));
  // A section with blanks around it is written trimmed, so it is found again.
  EXPECT_EQ(ApplyConfigWrite("", " B ", "k", "1"), "[B]\r\nk=1\r\n");
  // Both the new header and the search for an existing one use the trimmed name "B".
  EXPECT_EQ(ApplyConfigWrite("[B]\r\nk=1\r\n", " B ", "k", "2"), "[B]\r\nk=2\r\n");
}

TEST(ConfigText, WriterCutsLinesAndValuesTo255) {
  const std::string long_line = "[A]\r\n" + std::string(300, 'x') + "\r\n";
  // The 300-character line is cut to 255, and the 400-character value to 253, so that "k=" and the
  // value together make 255.
  const std::string out = *ApplyConfigWrite(long_line, "A", "k", std::string(400, 'v'));
  EXPECT_EQ(out, "[A]\r\n" + std::string(255, 'x') + "\r\nk=" + std::string(253, 'v') + "\r\n");
  // Writing again changes nothing: copying is idempotent.
  EXPECT_EQ(ApplyConfigWrite(out, "A", "k", std::string(400, 'v')), out);
}

}  // namespace
}  // namespace ks
