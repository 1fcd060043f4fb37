// The texts of a line type in the fixed text area of a DWG: each text element keeps a text of its
// own inside the area, with "\U+" escapes while they fit, else "?", and cut only between whole
// characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Text.h"
#include "writers/DWGLineTypeTexts.h"

namespace {

// The text that starts at AStart: up to its zero, which must lie inside the area.
std::string TextAt(const TkvDWGLineTypeTextArea& AArea, size_t AStart) {
  std::string T;
  for (size_t I = AStart;; ++I) {
    if (I >= AArea.Bytes.size()) {
      ADD_FAILURE() << "the text at " << AStart << " runs past the area";
      return T;
    }
    if (AArea.Bytes[I] == 0) return T;
    T += char(AArea.Bytes[I]);
  }
}

std::vector<std::string> TextsOf(const TkvDWGLineTypeTextArea& AArea, size_t ASize) {
  EXPECT_LE(AArea.Bytes.size(), ASize);
  std::vector<std::string> T;
  for (uint16_t S : AArea.Starts)
    T.push_back(TextAt(AArea, S));
  return T;
}

std::string Repeated(const std::string& A, size_t ACount) {
  std::string R;
  for (size_t I = 0; I < ACount; ++I)
    R += A;
  return R;
}

} // namespace

TEST(DWGLineTypeTexts, EachTextKeepsItsOwnPlaceInTheArea) {
  const std::string Zh = "\xD0\x96";            // Ж
  const std::string Smile = "\xF0\x9F\x98\x80"; // U+1F600
  const std::string Day = "\xE6\x97\xA5";       // 日, two bytes in 932
  const std::string E = "\xC3\xA9";             // é, which 932 lacks
  struct TCase {
    const char* Name;
    uint32_t CodePage;
    size_t Size;
    std::vector<std::string> Texts;
    std::vector<std::string> Held; // the bytes of each text in the area
  };
  const TCase Cases[] = {
      {"escapes fit",
       1251,
       256,
       {"\xD0\x93\xD0\xB0\xD0\xB7", "x\xC3\xA9\xE4\xB8\xADy"},
       {"\xC3\xE0\xE7", "x\\U+00E9\\U+4E2Dy"}},
      {"the first escapes that fit",
       1252,
       30,
       {Zh + Zh, Zh + Zh, Zh + Zh},
       {"\\U+0416\\U+0416", "??", "??"}},
      {"a later text's escapes that fit", 1252, 15, {Zh + Zh + Zh, Zh}, {"???", "\\U+0416"}},
      {"a surrogate pair that fits exactly", 1252, 16, {"a" + Smile}, {"a\\U+D83D\\U+DE00"}},
      {"a surrogate pair one byte short", 1252, 15, {"a" + Smile}, {"a?"}},
      {"shares of what is left",
       1252,
       256,
       {Repeated("x", 300), "ab", Repeated("y", 300)},
       {Repeated("x", 125), "ab", Repeated("y", 126)}},
      {"a cut between double-byte characters",
       932,
       256,
       {Repeated(Day, 200)},
       {Repeated("\x93\xFA", 127)}},
      {"lacked characters when even those overflow",
       932,
       8,
       {"a" + E + Repeated(Day, 9)},
       {"a?\x93\xFA\x93\xFA"}},
      {"no texts", 1252, 256, {}, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TkvDWGLineTypeTextArea A = LayOutLineTypeTexts(C.Texts, C.CodePage, C.Size);
    EXPECT_EQ(TextsOf(A, C.Size), C.Held);
  }
}

// As many text elements as a line type holds, each too long for its share: every one still
// starts inside the area and ends there.
TEST(DWGLineTypeTexts, TheMostTextsFitTheArea) {
  const std::vector<std::string> Texts(255, "long text");
  const TkvDWGLineTypeTextArea A = LayOutLineTypeTexts(Texts, 1252, 256);
  const std::vector<std::string> Held = TextsOf(A, 256);
  ASSERT_EQ(Held.size(), Texts.size());
  for (const std::string& H : Held)
    EXPECT_EQ(Texts[0].substr(0, H.size()), H);
}
