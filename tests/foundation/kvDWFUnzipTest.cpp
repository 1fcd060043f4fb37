/*
 * Builds zip packages in memory, loads them through TkvDWFUnzip and checks what the manifest turns
 * into. Loading reads the zip directory, then matches manifest resources against its entries;
 * drawing resources become sections that hold an index into the entries, and that index is what
 * extraction takes. Other tests cover a real package, repeated loads, packages without sections
 * and truncated data.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "foundation/kvDWFUnzip.h"
#include "foundation/kvZipTestArchive.h"

namespace {

// Copies by iterators, so the zero bytes inside an archive are kept.
TMemoryStream StreamOfText(const std::string& S) {
  return TMemoryStream(std::vector<uint8_t>(S.begin(), S.end()));
}

// Of these resources only three become sections: graphics, second and body. The thumbnail and
// descriptor are not drawings, missing.w2d has no zip entry, one resource has no href, and
// dwf:Other is not a section.
const char* const kManifest =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- package -->
<dwf:Manifest xmlns:dwf="DWF-Manifest:6.0" version="6.0">
 <dwf:SECTIONS>
  <dwf:Section title="Sheet 1">
   <dwf:Toc>
    <dwf:Resource mime="Application/X-w2d" href="/SHEET1/Graphics.PNG"/>
    <dwf:Resource href="sheet1/second.w2d"/>
    <dwf:Resource href="sheet1/thumb.png"/>
    <dwf:Resource mime="text/xml" href="sheet1/descriptor.xml"/>
    <dwf:Resource mime="application/x-w2d" href="sheet1/missing.w2d"/>
    <dwf:Resource mime="application/x-w2d"/>
   </dwf:Toc>
  </dwf:Section>
  <dwf:Section title=""><dwf:Toc><dwf:Resource href="model/body.w3d"/></dwf:Toc></dwf:Section>
  <dwf:Section title="Empty"/>
  <dwf:Other title="Not a section"><dwf:Toc><dwf:Resource href="sheet1/second.w2d"/></dwf:Toc></dwf:Other>
 </dwf:SECTIONS>
</dwf:Manifest>
)";

// The order of entries matters, because the tests address them by position: 1 is the manifest, 2
// graphics, 3 second, 4 the thumbnail, 5 the descriptor, 6 body and 7 the unlisted file. Method 8
// is deflate and 0 is stored; attribute 0x10 marks a directory.
std::string BuildPackage(const std::string& Manifest, uint16_t ManifestMethod = 8) {
  return BuildTestZip({{.Name = "sheet1/", .Data = "", .Attr = 0x10},
                       {.Name = "manifest.xml", .Data = Manifest, .Method = ManifestMethod},
                       {.Name = "sheet1/graphics.png", .Data = std::string(3000, 'g')},
                       {.Name = "sheet1/second.w2d", .Data = std::string(500, 's')},
                       {.Name = "sheet1/thumb.png", .Data = "png"},
                       {.Name = "sheet1/descriptor.xml", .Data = "<d/>"},
                       {.Name = "model/body.w3d", .Data = "w3d data", .Method = 0},
                       {.Name = "unlisted.w2d", .Data = "x"}});
}

TEST(kvDWFUnzip, CorpusPackageListsItsSheet) {
  const auto File = kvtest::CorpusFile("dwf/underlay.dwf");
  ASSERT_FALSE(File.empty());
  TkvDWFUnzip dwf;
  dwf.LoadFromFile(File.string());
  ASSERT_EQ(dwf.GetLayouts().Count(), 1);
  EXPECT_EQ(dwf.GetLayouts()[0], "Underlay_R2013-Model");
  ASSERT_EQ(dwf.GetEPlotSections().size(), 1u);
  const TkvEPlotSection& s = *dwf.GetEPlotSections()[0];
  EXPECT_EQ(s.FileExt, feW2D);
  EXPECT_EQ(s.LayoutIndex, 0);
  ASSERT_GE(s.Graphic.size(), 4u);
  EXPECT_EQ(s.Graphic.substr(s.Graphic.size() - 4), ".w2d");
  EXPECT_EQ(s.IndInZip, 5);
  EXPECT_EQ(dwf.GetFileName(s.IndInZip), s.Graphic);
  EXPECT_EQ(s.FileLength, 66537);
  // The total counts compressed bytes, so with one section it equals that entry's packed size, not
  // the 66537 bytes it unpacks to.
  EXPECT_EQ(dwf.GetTotalSize(), dwf.GetContents()[size_t(s.IndInZip)]->ComprSize);

  TMemoryStream w2d;
  ASSERT_TRUE(dwf.ExtractFile(s.IndInZip, w2d));
  EXPECT_EQ(w2d.GetSize(), 66537);
  EXPECT_EQ(std::string(w2d.GetData().begin(), w2d.GetData().begin() + 12), "(W2D V06.00)");
}

TEST(kvDWFUnzip, ManifestSectionsAndResources) {
  for (uint16_t method : {uint16_t(8), uint16_t(0)}) { // the manifest deflated and stored
    SCOPED_TRACE(method);
    TMemoryStream in = StreamOfText(BuildPackage(kManifest, method));
    TkvDWFUnzip dwf;
    dwf.LoadFromStream(in);
    // A section without children ("Empty") adds no title.
    ASSERT_EQ(dwf.GetLayouts().Count(), 1);
    EXPECT_EQ(dwf.GetLayouts()[0], "Sheet 1");

    const TkvEPlotSections& sections = dwf.GetEPlotSections();
    ASSERT_EQ(sections.size(), 3u);
    // The mime type wins over the extension; a leading '/' and letter case do not matter.
    EXPECT_EQ(sections[0]->Graphic, "sheet1/graphics.png");
    EXPECT_EQ(sections[0]->FileExt, feW2D);
    // An index into the zip entries, directory and manifest included, not into the sections.
    EXPECT_EQ(sections[0]->IndInZip, 2);
    EXPECT_EQ(sections[0]->FileLength, 3000);
    EXPECT_EQ(sections[0]->LayoutIndex, 0);
    EXPECT_TRUE(sections[0]->Title.empty());
    EXPECT_EQ(sections[1]->Graphic, "sheet1/second.w2d");
    EXPECT_EQ(sections[1]->FileExt, feW2D);
    EXPECT_EQ(sections[1]->LayoutIndex, 0);
    EXPECT_EQ(sections[2]->Graphic, "model/body.w3d");
    EXPECT_EQ(sections[2]->FileExt, feW3D);
    // A section with an empty title adds no layout, so its resource has no layout to point to.
    EXPECT_EQ(sections[2]->LayoutIndex, -1);

    const TkvZIPContents& entries = dwf.GetContents();
    // Only the three entries that became sections are summed; the thumbnail and descriptor are
    // left out.
    EXPECT_EQ(dwf.GetTotalSize(),
              entries[2]->ComprSize + entries[3]->ComprSize + entries[6]->ComprSize);
    EXPECT_EQ(GetEntryFileExt(*entries[4]), fePNG); // named but not listed
    // A mime type that is present but unknown, here text/xml, is not backed up by the extension,
    // though ".xml" alone would give feXML.
    EXPECT_EQ(GetEntryFileExt(*entries[5]), feUndefined);
    EXPECT_EQ(GetEntryFileExt(*entries[7]), feUndefined); // not in the manifest

    TMemoryStream out;
    ASSERT_TRUE(dwf.ExtractFile(sections[2]->IndInZip, out));
    EXPECT_EQ(std::string(out.GetData().begin(), out.GetData().end()), "w3d data");
  }
}

// One object is loaded three times. If layouts, sections or the total were not reset, the second
// pass would see two layouts and six sections.
TEST(kvDWFUnzip, EveryLoadStartsAfresh) {
  TkvDWFUnzip dwf;
  for (int i = 0; i < 2; ++i) {
    TMemoryStream in = StreamOfText(BuildPackage(kManifest));
    dwf.LoadFromStream(in);
    EXPECT_EQ(dwf.GetLayouts().Count(), 1);
    EXPECT_EQ(dwf.GetEPlotSections().size(), 3u);
  }
  const int32_t total = dwf.GetTotalSize();
  TMemoryStream in = StreamOfText(BuildPackage(kManifest));
  dwf.LoadFromStream(in);
  EXPECT_EQ(dwf.GetTotalSize(), total);
}

TEST(kvDWFUnzip, PackagesWithoutSections) {
  const std::string cases[] = {
      "<Manifest><Other/></Manifest>",
      "<Manifest><Sections/></Manifest>",
      "<Manifest><Sections><Section title='T'><Toc><Resource href='sheet1/thumb.png'/></Toc>"
      "</Section></Sections></Manifest>",
      "not xml at all",
      "",
  };
  // A manifest that is empty or not XML must not raise: the package loads with no sections and a
  // zero total, as does one that lists only an image.
  for (const std::string& manifest : cases) {
    SCOPED_TRACE(manifest);
    TMemoryStream in = StreamOfText(BuildPackage(manifest));
    TkvDWFUnzip dwf;
    dwf.LoadFromStream(in);
    EXPECT_TRUE(dwf.GetEPlotSections().empty());
    EXPECT_EQ(dwf.GetTotalSize(), 0);
  }
  // No manifest at all: a plain archive.
  TMemoryStream in = StreamOfText(BuildTestZip({{.Name = "a.w2d", .Data = "w"}}));
  TkvDWFUnzip dwf;
  dwf.LoadFromStream(in);
  EXPECT_EQ(dwf.GetContents().size(), 1u);
  EXPECT_TRUE(dwf.GetEPlotSections().empty());
}

TEST(kvDWFUnzip, TruncatedPackageRaises) {
  const std::string whole = BuildPackage(kManifest);
  // Finds the end-of-directory record from the back and the first central directory record from
  // the front by their zip signatures.
  const size_t end = whole.rfind("PK\x05\x06");
  const size_t dir = whole.find("PK\x01\x02");
  // The end record survives but the central directory is cut after its third record.
  size_t third = dir;
  for (int i = 0; i < 3; ++i)
    third = whole.find("PK\x01\x02", third + 1);
  // The loop leaves the position of the fourth record, so three stay whole and 20 bytes of the
  // fourth remain, less than its 46-byte fixed header.
  TMemoryStream in = StreamOfText(whole.substr(0, third + 20) + whole.substr(end));
  TkvDWFUnzip dwf;
  try {
    dwf.LoadFromStream(in);
    FAIL() << "no error";
  } catch (const EkvUnzipFile& e) {
    EXPECT_STREQ(e.what(), "Cannot unpack stream");
  }
  // The manifest was read from the three entries before the cut; their data is gone now.
  ASSERT_EQ(dwf.GetContents().size(), 3u);
  // The directory, manifest and graphics entries came before the cut, so one section exists
  // despite the exception. Extracting it returns false instead of raising.
  ASSERT_EQ(dwf.GetEPlotSections().size(), 1u);
  TMemoryStream out;
  EXPECT_FALSE(dwf.ExtractFile(dwf.GetEPlotSections()[0]->IndInZip, out));

  // Cuts the package at every eleventh byte. A load may succeed or raise EkvUnzipFile; another
  // exception type would fail the test.
  for (size_t len = 0; len < whole.size(); len += 11) {
    TMemoryStream part = StreamOfText(whole.substr(0, len));
    TkvDWFUnzip d;
    try {
      d.LoadFromStream(part);
    } catch (const EkvUnzipFile&) {
    }
  }
}

TEST(kvDWFUnzip, ResourceKindByName) {
  // Only an extension in the last path part counts, so a dot in a directory name is ignored with
  // either slash.
  const std::pair<const char*, TkvDWFFileExt> cases[] = {
      {"a.w2d", feW2D},
      {"dir/A.W3D", feW3D},
      {"x.Png", fePNG},
      {"manifest.xml", feXML},
      {"a.w2d.bak", feUndefined},
      {"dir.w2d/file", feUndefined},
      {"dir.w2d\\file", feUndefined},
      {"c:name", feUndefined},
      {"", feUndefined},
  };
  for (const auto& [name, kind] : cases)
    EXPECT_EQ(GetDWFFileExtByName(name), kind) << name;
  EXPECT_EQ(GetDWFFileExtByMime("APPLICATION/X-W3D"), feW3D);
  // PNG is known by extension but not by mime type.
  EXPECT_EQ(GetDWFFileExtByMime("image/png"), feUndefined);
}

} // namespace
