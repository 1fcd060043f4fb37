// What the readers' messages say a file is, and how its bytes may appear in them.
#include <gtest/gtest.h>

#include <string>

#include "readers/cad/common/FileKind.h"

// An empty kind means the bytes name no format. Near misses stand beside the hits: "BMW notes"
// opens with BM but lacks the zero bytes of the bitmap row, and "AC10" stops short of a full
// version. Rows with zero bytes pass a length, since a bare literal would end at the first zero.
TEST(FileKind, FirstBytesNameTheFormat) {
  const struct {
    std::string Head;
    const char* Kind;
  } Cases[] = {
      {"\x89PNG\r\n\x1A\n", "a PNG picture"},
      {"\xFF\xD8\xFF\xE0", "a JPEG picture"},
      {"GIF89a", "a GIF picture"},
      {std::string("BM\x36\x10\0\0\0\0\0\0", 10), "a BMP picture"},
      {"BMW notes\n", ""},
      {"%PDF-1.7\n", "a PDF document"},
      {"PK\x03\x04", "a ZIP archive"},
      {"\x1F\x8B\x08", "a gzip archive"},
      {"(DWF V06.00)", "a DWF drawing"},
      {"AC1015", "a DWG drawing"},
      {"AC2.10", "a DWG drawing"},
      {"AC10", ""},
      {std::string("AutoCAD Binary DXF\r\n\x1A\0", 22), "a DXF drawing"},
      {"\xEF\xBB\xBF\n  0\r\nSECTION\r\n", "a DXF drawing"},
      {"999\nmade by hand\n", "a DXF drawing"},
      {"<?xml version=\"1.0\"?>\n<!-- a drawing -->\n<svg width=\"2\"/>", "an SVG drawing"},
      {"<?xml version=\"1.0\"?>\n<root/>", "an XML file"},
      {"hello world\n", ""},
      {"", ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Head);
    EXPECT_EQ(FileKindOf(C.Head), C.Kind);
  }
  EXPECT_EQ(NotAFileOf("\x89PNG", "DWG"), "the file is a PNG picture, not a DWG file");
  EXPECT_EQ(NotAFileOf("hello", "DXF"), "the file is not a DXF file");
}

TEST(FileKind, OnlyTextReachesAMessage) {
  const struct {
    std::string Text;
    // Empty where the text holds a line break, a zero byte, a control character, a replacement
    // character or broken UTF-8.
    const char* Printable;
    const char* Quoted;
  } Cases[] = {
      {"AC1015", "AC1015", "\"AC1015\""},
      {"tab\tand", "tab\tand", "bytes 74 61 62 09 61 6E 64"},
      {"tab\tand blank", "tab\tand ...", "bytes 74 61 62 09 61 6E 64 20"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "bytes C3 A9 74 C3 A9"},
      {"line\r\n", "", "bytes 6C 69 6E 65 0D 0A"},
      {std::string("a\0b", 3), "", "bytes 61 00 62"},
      {"\xC3\x28", "", "bytes C3 28"},
      {"\xEF\xBF\xBD", "", "bytes EF BF BD"},
      {"\xC2\x85", "", "bytes C2 85"},
      {"0123456789", "01234567...", "\"0123456789\""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Quoted);
    // With a limit of 8, "0123456789" is cut to "01234567...". The hexadecimal form also stops
    // after eight bytes, while a quoted text is given whole.
    EXPECT_EQ(PrintableText(C.Text, 8), C.Printable);
    EXPECT_EQ(QuotedOrHexBytes(C.Text), C.Quoted);
  }
}
