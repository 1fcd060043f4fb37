// Where a reader's message says its read stopped: the line and column of an offset in a text, and
// the name of the file a stream reads.
#include "platform/ReadPlace.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Streams.h"

TEST(ReadPlace, LineAndColumnOfAnOffset) {
  const struct {
    const char* Case;
    std::string Text;
    size_t Offset;
    int64_t Line, Column;
  } Cases[] = {
      {"the start", "abc", 0, 1, 1},
      {"LF", "ab\ncd", 4, 2, 2},
      {"CR LF ends one line", "ab\r\ncd", 5, 2, 2},
      {"a lone CR ends a line", "ab\rcd\re", 6, 3, 1},
      {"empty lines", "\n\n\nx", 3, 4, 1},
      {"on a line end: the end of its line", "ab\ncd", 2, 1, 3},
      {"characters of UTF-8", "x\n\xC3\xA9\xE2\x82\xACz", 7, 2, 3},
      {"bytes of a line that is not UTF-8", "\xE9\xE9z", 2, 1, 3},
      {"past the end: the end", "ab\nc", 99, 2, 2},
      {"an empty text", "", 5, 1, 1},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Case);
    const TTextPlace P = TextPlaceAt(C.Text, C.Offset);
    EXPECT_EQ(P.Line, C.Line);
    EXPECT_EQ(P.Column, C.Column);
  }
}

TEST(ReadPlace, SourceNameIsTheFileNameWithoutItsFolder) {
  TFileStream File(KV_TEST_DATA_DIR "/xml/empty.xml", TFileMode::fmOpenRead);
  EXPECT_EQ(ReadSourceName(File), "empty.xml");
  TMemoryStream Memory;
  EXPECT_EQ(ReadSourceName(Memory), "");
}
