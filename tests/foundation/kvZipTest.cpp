/*
 * Checks zip reading, gzip unpacking and zlib compression against saved files, a corpus package
 * and archives built in memory. BuildTestZip and BuildGzip return strings, StreamOf turns these
 * into the stream under test, and Contents turns an output stream back into a string to compare.
 * Output streams and names are often filled beforehand, so that a test can tell "replaced" from
 * "left alone". The zip tests load an archive first and then extract by index; the gzip and zlib
 * tests call free functions.
 */
#include <gtest/gtest.h>

#include <random>

#include "TestSupport.h"
#include "foundation/kvZip.h"
#include "foundation/kvZipTestArchive.h"
#include "platform/Text.h"

namespace {

// The trailing slash is needed, since file names are appended to this directly.
const std::string kDataDir = std::string(KV_TEST_DATA_DIR) + "/zip/";

// Entry 1 of sample.zip must hold exactly this text, so a change here needs a new archive. It is
// 1790 bytes long: ten lines of 29 bytes and fifty of 30. Its repetition is what makes the
// deflated size smaller than the text.
std::string LinesText() {
  std::string text;
  for (int i = 0; i < 60; ++i)
    text += "line " + std::to_string(i) + " of the deflated entry\n";
  return text;
}

// Takes the whole buffer whatever the stream's position is, so tests check the position
// separately.
std::string Contents(const TMemoryStream& S) {
  return std::string(S.GetData().begin(), S.GetData().end());
}

// Copies by iterator range, so zero bytes inside the string reach the stream.
TMemoryStream StreamOf(const std::string& S) {
  return TMemoryStream(std::vector<uint8_t>(S.begin(), S.end()));
}

std::string FileBytes(const std::string& Name) {
  TMemoryStream s;
  s.LoadFromFile(kDataDir + Name);
  return Contents(s);
}

// ---- zip archives

TEST(kvZip, ArchiveWithLongCommentListsAndExtractsItsEntries) {
  TkvUnzipFile zip;
  zip.LoadFromFile(kDataDir + "sample.zip"); // ends with a 1000-byte archive comment
  ASSERT_EQ(zip.GetContents().size(), 4u);
  EXPECT_EQ(zip.GetFileName(0), "docs/");
  // Bit 0x10 is the DOS directory attribute; other attribute bits are masked out and may vary.
  EXPECT_EQ(zip.GetFileAttr(0) & 0x10, 0x10u);
  EXPECT_EQ(zip.GetFileName(3), "Grüße.txt"); // UTF-8 flag set

  // Lookup ignores case, also outside ASCII, but folds one character to one character: "Ü" finds
  // "ü", while "SS" does not find "ß".
  EXPECT_EQ(zip.GetFileIndexFromFileName("DOCS/deflated.TXT"), 1);
  EXPECT_EQ(zip.GetFileIndexFromFileName("GRÜSSE.txt"), -1);
  EXPECT_EQ(zip.GetFileIndexFromFileName("grÜße.TXT"), 3);
  EXPECT_EQ(zip.GetFileIndexFromFileName("docs/"), -1); // directories are not files
  EXPECT_EQ(zip.GetFileIndexFromFileName("missing"), -1);

  TMemoryStream out;
  ASSERT_TRUE(zip.ExtractFile(1, out));
  // Extraction leaves the output rewound, so a caller can read it at once. GunzipStream differs
  // here and leaves its output at the end.
  EXPECT_EQ(out.GetPosition(), 0);
  EXPECT_EQ(Contents(out), LinesText());
  // The current size is the compressed size of the entry extracted last, not the 1790 bytes it
  // unpacks to.
  EXPECT_EQ(zip.GetCurrentSize(), zip.GetContents()[1]->ComprSize);
  EXPECT_LT(zip.GetCurrentSize(), int32_t(LinesText().size()));

  // A stored entry comes out as it is.
  ASSERT_TRUE(zip.ExtractFile(2, out));
  // The stream still held the 1790 bytes of the entry before, so a size of 200 shows that
  // extraction replaces the content and does not append.
  ASSERT_EQ(out.GetSize(), 200);
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ(out.GetData()[size_t(i)], i);
  EXPECT_EQ(zip.GetCurrentSize(), 200);

  ASSERT_TRUE(zip.ExtractFile(3, out));
  EXPECT_EQ(Contents(out), "hello");

  EXPECT_FALSE(zip.ExtractFile(0, out)); // the directory has no data
}

TEST(kvZip, BadIndexesAreRefused) {
  TkvUnzipFile zip;
  zip.LoadFromFile(kDataDir + "sample.zip");
  TMemoryStream out = StreamOf("keep");
  // The archive has entries 0 to 3, so -1 and 4 are the nearest indexes outside. ExtractFile
  // answers false and leaves the output alone, while the name and attribute getters raise.
  EXPECT_FALSE(zip.ExtractFile(-1, out));
  EXPECT_FALSE(zip.ExtractFile(4, out));
  EXPECT_EQ(Contents(out), "keep");
  EXPECT_THROW(zip.GetFileName(4), EListError);
  EXPECT_THROW(zip.GetFileAttr(-1), EListError);
}

TEST(kvZip, EntriesThatMustNotExtract) {
  const std::string text = LinesText();
  struct TCase {
    const char* What;
    TTestZipEntry Entry;
    bool Untouched; // the output stream keeps its old content
  };
  // Each case bends one field of an otherwise sound entry. An unknown method or a compressed size
  // of 1048576 bytes, far more than the archive holds, must be refused before the output is
  // touched. A wrong CRC or a declared size of 100 for 1790 bytes may leave output behind. An
  // entry with no data also answers false, although nothing in it is corrupt.
  const TCase cases[] = {
      {"corrupted CRC", {.Name = "a", .Data = text, .CrcXor = 1}, false},
      {"stored, corrupted CRC", {.Name = "a", .Data = text, .Method = 0, .CrcXor = 0x100}, false},
      {"declared size below the real one", {.Name = "a", .Data = text, .DeclaredSize = 100}, false},
      {"unsupported method", {.Name = "a", .Data = text, .Method = 12}, true},
      {"data past the end", {.Name = "a", .Data = text, .DeclaredComprSize = 1 << 20}, true},
      {"empty entry", {.Name = "a", .Data = ""}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TMemoryStream in = StreamOf(BuildTestZip({c.Entry}));
    TkvUnzipFile zip;
    zip.LoadFromStream(in);
    ASSERT_EQ(zip.GetContents().size(), 1u);
    TMemoryStream out = StreamOf("keep");
    EXPECT_FALSE(zip.ExtractFile(0, out));
    if (c.Untouched) {
      EXPECT_EQ(Contents(out), "keep");
    }
    // However the extraction fails, the output must not outgrow the real text; the four bytes of
    // "keep" pass as well.
    EXPECT_LE(out.GetSize(), int64_t(text.size()));
  }
  // The corrupted CRC still inflates completely.
  TMemoryStream in = StreamOf(BuildTestZip({{.Name = "a", .Data = text, .CrcXor = 1}}));
  // Here the content is compared too: the CRC is judged after the data is written, so a full
  // output stream does not mean success and callers must look at the result.
  TkvUnzipFile zip;
  zip.LoadFromStream(in);
  TMemoryStream out;
  EXPECT_FALSE(zip.ExtractFile(0, out));
  EXPECT_EQ(Contents(out), text);
}

TEST(kvZip, ZipBombStopsAtTheDeclaredSize) {
  // 4194304 zeros deflate to very little, while the header declares 1000 bytes. The output must
  // stop at the declared size and not follow the data.
  const std::string zeros(4 << 20, '\0');
  TMemoryStream in =
      StreamOf(BuildTestZip({{.Name = "bomb", .Data = zeros, .DeclaredSize = 1000}}));
  TkvUnzipFile zip;
  zip.LoadFromStream(in);
  TMemoryStream out;
  EXPECT_FALSE(zip.ExtractFile(0, out));
  EXPECT_LE(out.GetSize(), 1000);
}

// The data starts after the 30-byte local header, the name and the local extra field: for a.txt at
// 30 + 5 + 13 = 48. Using the central record's extra length of 5 would start at 40, inside the
// extra field, and b.txt would start 9 bytes early.
TEST(kvZip, DataIsPlacedByTheLocalHeader) {
  // The local header carries a longer extra field than the central record.
  TMemoryStream in = StreamOf(BuildTestZip(
      {{.Name = "a.txt",
        .Data = "first entry",
        .LocalExtra = std::string(13, 'x'),
        .CentralExtra = std::string(5, 'y')},
       {.Name = "b.txt", .Data = "second", .Method = 0, .LocalExtra = std::string(9, 'z')}}));
  TkvUnzipFile zip;
  zip.LoadFromStream(in);
  TMemoryStream out;
  ASSERT_TRUE(zip.ExtractFile(0, out));
  EXPECT_EQ(Contents(out), "first entry");
  ASSERT_TRUE(zip.ExtractFile(1, out));
  EXPECT_EQ(Contents(out), "second");
}

TEST(kvZip, NamesWithoutTheUtf8FlagUseTheCodePage) {
  TMemoryStream in =
      StreamOf(BuildTestZip({{.Name = "caf\xE9.txt", .Data = "x"},
                             {.Name = "caf\xC3\xA9.txt", .Data = "y", .Flags = 0x800}}));
  TkvUnzipFile zip;
  {
    // The code page is set only while loading, and the names are checked after the scope has
    // ended, so they must be decoded during the load. Byte E9 is "é" in code page 1252; the second
    // name is the same letter in UTF-8, marked by flag 0x800.
    TACPScope CodePage(1252);
    zip.LoadFromStream(in);
  }
  EXPECT_EQ(zip.GetFileName(0), "café.txt");
  EXPECT_EQ(zip.GetFileName(1), "café.txt");
  // Both entries now have the same name, and the lookup answers the first of them.
  EXPECT_EQ(zip.GetFileIndexFromFileName("CAFÉ.TXT"), 0);
}

TEST(kvZip, NonArchiveLoadsEmpty) {
  // Nothing at all, less than the 22 bytes of an end record, and plenty of bytes without any
  // signature: each loads as an empty archive and raises nothing.
  for (const std::string& s : {std::string(), std::string("PK"), std::string(5000, 'a')}) {
    TMemoryStream in = StreamOf(s);
    TkvUnzipFile zip;
    zip.LoadFromStream(in);
    EXPECT_TRUE(zip.GetContents().empty());
  }
}

TEST(kvZip, TruncatedArchivesFailCleanly) {
  const std::string whole = FileBytes("sample.zip");
  // Cut in the central directory, keeping the end record: the directory reads past the end.
  const size_t end = whole.find("PK\x05\x06");
  ASSERT_NE(end, std::string::npos);
  // Everything from the first central record up to the end record is dropped, while the end record
  // still gives the directory's old place and size.
  const size_t dirStart = whole.find("PK\x01\x02");
  std::string cut = whole.substr(0, dirStart) + whole.substr(end);
  TMemoryStream in = StreamOf(cut);
  TkvUnzipFile zip;
  // EXPECT_THROW would check only the type; catching the error here lets the message be compared
  // too.
  try {
    zip.LoadFromStream(in);
    FAIL() << "no error";
  } catch (const EkvUnzipFile& e) {
    EXPECT_STREQ(e.what(), "Cannot unpack stream");
  }
  TMemoryStream out;
  // The failed load may leave entries listed, so whatever number there is gets tried, and each
  // must answer false.
  for (int32_t i = 0; i < int32_t(zip.GetContents().size()); ++i)
    EXPECT_FALSE(zip.ExtractFile(i, out)); // the archive copy is gone

  // Every prefix either loads (possibly as no archive) or raises the archive error.
  for (size_t len = 0; len <= whole.size(); len += 7) {
    TMemoryStream part = StreamOf(whole.substr(0, len));
    TkvUnzipFile z;
    try {
      z.LoadFromStream(part);
      for (int32_t i = 0; i < int32_t(z.GetContents().size()); ++i)
        z.ExtractFile(i, out);
    } catch (const EkvUnzipFile&) {
    }
  }
  // A loaded archive is replaced by the next load.
  zip.LoadFromFile(kDataDir + "sample.zip");
  EXPECT_EQ(zip.GetContents().size(), 4u);
}

TEST(kvZip, CorpusPackageExtractsEveryEntry) {
  const auto File = kvtest::CorpusFile("dwf/underlay.dwf");
  ASSERT_FALSE(File.empty());
  TkvUnzipFile zip;
  zip.LoadFromFile(File.string());
  ASSERT_EQ(zip.GetContents().size(), 7u);
  TMemoryStream out;
  for (int32_t i = 0; i < 7; ++i) {
    EXPECT_TRUE(zip.ExtractFile(i, out)) << zip.GetFileName(i);
    EXPECT_EQ(out.GetSize(), zip.GetContents()[size_t(i)]->UncomprSize);
  }
}

// ---- gzip

TEST(kvZip, GunzipWithAndWithoutStoredName) {
  TMemoryStream src, dst;
  src.LoadFromFile(kDataDir + "named.svgz");
  // The name is set beforehand because GunzipStream writes it only when the member stores one;
  // plain.gz stores none, so "before" must survive.
  std::string name = "before";
  ASSERT_TRUE(GunzipStream(src, dst, name));
  EXPECT_EQ(name, "drawing.svg");
  EXPECT_EQ(Contents(dst), "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n");
  EXPECT_EQ(dst.GetPosition(), dst.GetSize());

  src.LoadFromFile(kDataDir + "plain.gz");
  name = "before";
  ASSERT_TRUE(GunzipStream(src, dst, name));
  EXPECT_EQ(name, "before");
  EXPECT_EQ(Contents(dst), "PLOT;IN;SP1;PU0,0;PD100,100;\n");
}

// Writes a ten-byte header with method 8, then Fields, the raw deflate data and the trailer: CRC
// and length of the unpacked data, low byte first. Fields goes in as it is, so the caller must
// encode it to match Flags, in the order extra, name, comment, header checksum.
std::string BuildGzip(uint8_t Flags, const std::string& Fields, const std::string& Data) {
  std::string gz = {'\x1F', '\x8B', '\x08', char(Flags), 0, 0, 0, 0, 0, '\x03'};
  gz += Fields + TestRawDeflate(Data);
  PutLE(gz, Crc32(TestBytes(Data)), 4);
  PutLE(gz, Data.size(), 4);
  return gz;
}

TEST(kvZip, GunzipOptionalFields) {
  // FEXTRA, FNAME (a Latin-1 byte), FCOMMENT and FHCRC together, then trailing data.
  std::string fields;
  // The extra field is a two-byte length, 3, followed by "abc". The zeros ending the name and the
  // comment are appended as single chars, since a literal would stop at its zero. "hc" fills the
  // two bytes of the header checksum.
  PutLE(fields, 3, 2);
  fields += std::string("abc") + "d\xE9.svg" + '\0' + "comment" + '\0' + "hc";
  // 0x1E is 0x02 + 0x04 + 0x08 + 0x10, the four optional fields. Because of the trailing bytes,
  // the trailer must be found from where the deflate data ends, not from the end of the input.
  const std::string gz = BuildGzip(0x1E, fields, "payload") + "trailing junk";
  TMemoryStream src = StreamOf(gz), dst;
  std::string name;
  ASSERT_TRUE(GunzipStream(src, dst, name));
  EXPECT_EQ(name, "dé.svg");
  EXPECT_EQ(Contents(dst), "payload");
}

TEST(kvZip, GunzipRefusesBadMembers) {
  const std::string good = FileBytes("plain.gz");
  // The offsets rely on the gzip layout: byte 2 is the method, byte 3 the flags, and the last
  // eight bytes are the CRC followed by the length. So size() - 8 is the CRC's lowest byte, and
  // back() the length's highest.
  std::string badLength = good;
  badLength.back() ^= 1;
  std::string badCrc = good;
  badCrc[good.size() - 8] ^= 1;
  std::string reserved = good;
  reserved[3] = char(0x20);
  std::string method = good;
  method[2] = 7;
  std::string extraTooLong = BuildGzip(0x04, "\xFF\x00", "x");
  const std::pair<const char*, std::string> cases[] = {
      {"trailer length", badLength},
      {"trailer CRC", badCrc},
      {"no trailer", good.substr(0, good.size() - 8)},
      {"half a trailer", good.substr(0, good.size() - 3)},
      {"reserved flag", reserved},
      {"method", method},
      {"short header", good.substr(0, 9)},
      {"extra field past the end", extraTooLong},
      {"empty member", BuildGzip(0, "", "")},
      {"not gzip", std::string(40, 'x')},
      {"empty input", ""},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    TMemoryStream src = StreamOf(bytes), dst;
    std::string name = "kept";
    // A refusal must leave the name alone. The content of dst after a failure is not checked.
    EXPECT_FALSE(GunzipStream(src, dst, name));
    EXPECT_EQ(name, "kept");
  }
}

TEST(kvZip, IsGzipStream) {
  TMemoryStream gz = StreamOf(FileBytes("plain.gz"));
  gz.SetPosition(0);
  EXPECT_TRUE(IsGzipStream(gz));
  EXPECT_EQ(gz.GetPosition(), 0);
  TMemoryStream other = StreamOf("PK\x03\x04");
  EXPECT_FALSE(IsGzipStream(other));
  EXPECT_EQ(other.GetPosition(), 0);
  // With fewer than two bytes there is no signature to compare, and the call raises instead of
  // answering false, so callers must allow for short streams.
  for (const char* shortInput : {"", "\x1F"}) {
    TMemoryStream s = StreamOf(shortInput);
    EXPECT_THROW(IsGzipStream(s), EReadError);
  }
}

// ---- zlib compression

TEST(kvZip, EmptyStreamCompressesToTheEmptyZlibStream) {
  TMemoryStream s;
  EXPECT_TRUE(ZCompressStream(s));
  // The two header bytes, an empty final deflate block (03 00), and the Adler-32 of no data, which
  // is 1, high byte first.
  const std::vector<uint8_t> expected = {0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
  EXPECT_EQ(s.GetData(), expected);
  EXPECT_EQ(s.GetPosition(), 8);
}

TEST(kvZip, CompressionRoundTrips) {
  // The fixed seed gives the same noise in every run; random bytes cover input that deflate can
  // hardly shrink.
  std::mt19937 rng(7);
  std::string noise(100000, '\0');
  for (char& c : noise)
    c = char(rng());
  for (const std::string& input : {std::string("a"), LinesText(), noise}) {
    TMemoryStream s = StreamOf(input);
    ASSERT_TRUE(ZCompressStream(s));
    EXPECT_EQ(s.GetData()[0], 0x78);
    // The zlib form: a two-byte header, the raw deflate data, the Adler-32 of the input.
    TMemoryStream back;
    const TInflateOutcome res =
        InflateRaw(std::span(s.GetData()).subspan(2), int64_t(input.size()), back);
    ASSERT_TRUE(res.Ended);
    // The 6 bytes are the header's two and the checksum's four, so the deflate data must end
    // exactly where the Adler-32 begins.
    EXPECT_EQ(res.Consumed + 6, s.GetData().size());
    EXPECT_EQ(std::string(back.GetData().begin(), back.GetData().end()), input);
  }
}

TEST(kvZip, CompressCheckRaisesForNegativeResults) {
  // Stream end is a positive zlib code and no error, so it comes back unchanged.
  EXPECT_EQ(ZCompressCheck(kZlibStreamEnd), kZlibStreamEnd);
  EXPECT_THROW(ZCompressCheck(kZlibDataError), Exception);
}

} // namespace
