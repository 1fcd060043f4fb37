// The W2D and DWF pictures: classic DWF against packages, one layout per section with its name
// rules, the corpus sheet and the fixtures made from it, errors that keep what was read, the
// entity cap of bare W2D files, and cut or damaged copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "TestSupportInk.h"
#include "foundation/kvDWFUnzip.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFVport.h"
#include "model/ExtensionRegistry.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/Insert.h"
#include "model/entities/Line.h"
#include "model/entities/Polyline.h"
#include "model/entities/Text.h"
#include "model/entities/Vertex.h"
#include "platform/Deflate.h"
#include "platform/Exception.h"
#include "platform/Picture.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"
#include "readers/cad/RenderFrameSupport.h"
#include "readers/svg_dwf_stl/DWFImage.h"
#include "readers/svg_dwf_stl/W2DImage.h"

namespace {

std::string ZipLe16(uint32_t V) {
  return {char(V & 0xFF), char((V >> 8) & 0xFF)};
}
std::string ZipLe32(uint32_t V) {
  return ZipLe16(V & 0xFFFF) + ZipLe16(V >> 16);
}

// A zip archive of deflated entries behind APrefix (offsets count from the prefix's start).
std::string ZipArchive(const std::vector<std::pair<std::string, std::string>>& AEntries,
                       const std::string& APrefix = "") {
  std::string Local = APrefix, Central;
  for (const auto& [Name, Data] : AEntries) {
    const std::span<const uint8_t> Raw(reinterpret_cast<const uint8_t*>(Data.data()), Data.size());
    const std::vector<uint8_t> Packed = DeflateRaw(Raw);
    const uint32_t Crc = Crc32(Raw);
    const std::string Common = ZipLe16(20) + ZipLe16(0) + ZipLe16(8) + ZipLe32(0) + ZipLe32(Crc) +
                               ZipLe32(uint32_t(Packed.size())) + ZipLe32(uint32_t(Data.size())) +
                               ZipLe16(uint32_t(Name.size())) + ZipLe16(0);
    Central += ZipLe32(0x02014b50) + ZipLe16(20) + Common + ZipLe16(0) + ZipLe16(0) + ZipLe16(0) +
               ZipLe32(0) + ZipLe32(uint32_t(Local.size())) + Name;
    Local += ZipLe32(0x04034b50) + Common + Name + std::string(Packed.begin(), Packed.end());
  }
  return Local + Central + ZipLe32(0x06054b50) + ZipLe16(0) + ZipLe16(0) +
         ZipLe16(uint32_t(AEntries.size())) + ZipLe16(uint32_t(AEntries.size())) +
         ZipLe32(uint32_t(Central.size())) + ZipLe32(uint32_t(Local.size())) + ZipLe16(0);
}

struct TPackageSection {
  std::string Title; // empty: none
  std::string Href;
  std::string Mime;
  std::string Data;
};

// A package: the manifest, then each section's graphics entry.
std::string DWFPackage(const std::vector<TPackageSection>& ASections,
                       const std::string& APrefix = "") {
  std::string M =
      "<?xml version=\"1.0\"?><dwf:Manifest xmlns:dwf=\"DWF-Manifest:6.0\"><dwf:Sections>";
  std::vector<std::pair<std::string, std::string>> Entries;
  for (const TPackageSection& S : ASections) {
    M += "<dwf:Section type=\"ePlot\"" + (S.Title.empty() ? "" : " title=\"" + S.Title + "\"") +
         "><dwf:Toc><dwf:Resource mime=\"" + S.Mime + "\" href=\"" + S.Href +
         "\"/></dwf:Toc></dwf:Section>";
    Entries.emplace_back(S.Href, S.Data);
  }
  M += "</dwf:Sections></dwf:Manifest>";
  Entries.insert(Entries.begin(), {"manifest.xml", M});
  return ZipArchive(Entries, APrefix);
}

// A W2D stream of one line from (AX,0) to (AX+1,1).
std::string LineStream(int32_t AX) {
  return "(W2D V06.00)L" + std::to_string(AX) + ",0 " + std::to_string(AX + 1) + ",1  ";
}

template <class TImage>
std::unique_ptr<TImage> LoadDWFPicture(const std::string& ABytes, std::string* AError) {
  auto P = NewCADImage<TImage>();
  TMemoryStream S(std::vector<uint8_t>(ABytes.begin(), ABytes.end()));
  try {
    P->LoadFromStream(S);
  } catch (const Exception& E) {
    if (!AError) throw;
    *AError = E.GetMessage();
  }
  return P;
}

std::string ReadAllBytes(const std::filesystem::path& APath) {
  std::ifstream In(APath, std::ios::binary);
  EXPECT_TRUE(In.good()) << APath;
  return std::string(std::istreambuf_iterator<char>(In), {});
}

std::string DWFFixture(const std::string& AName) {
  return ReadAllBytes(std::filesystem::path(KV_TEST_DATA_DIR) / "readers" / "dwf" / AName);
}

// The entities of a block, one line each: class, points.
std::string DescribeBlock(TkvDXFEntity* ABlock) {
  std::ostringstream Out;
  Out.precision(12);
  for (int32_t I = 0; ABlock && I < ABlock->GetCount(); ++I) {
    TkvDXFEntity* E = ABlock->GetEntity(I);
    Out << E->EntName() << " " << E->GetColor();
    if (auto* L = EntityCast<TkvDXFLine>(E))
      Out << " " << L->GetPoint().X << "," << L->GetPoint().Y << " " << L->GetPoint1().X << ","
          << L->GetPoint1().Y;
    if (auto* I = EntityCast<TkvDXFImageEnt>(E))
      Out << " " << I->GetPoint().X << "," << I->GetPoint().Y << " " << I->GetPoint3().X << ","
          << I->GetPoint3().Y << " " << I->GetSize().X << "x" << I->GetSize().Y;
    if (auto* P = EntityCast<TkvDXFPolyline>(E))
      for (int32_t V = 0; V < P->VertexCount(); ++V)
        Out << " " << P->GetVertex(V)->GetPoint().X << "," << P->GetVertex(V)->GetPoint().Y;
    Out << "\n";
  }
  return Out.str();
}

std::string LayoutContents(TkvCADImage& P, int32_t AIndex) {
  TkvDXFLayout* L = P.GetConverter()->GetLayout(AIndex);
  return L ? DescribeBlock(L->GetPaperSpaceBlock()) : "no layout";
}

} // namespace

TEST(DWFImage, ClassicOnlyUpToVersion055) {
  struct TCase {
    std::string Head;
    bool Classic;
  } Cases[] = {{"(DWF V00.55)", true},  {"(DWF V00.30)", true},  {"(DWF V00.56)", false},
               {"(DWF V06.00)", false}, {"(DWF Vab.cd)", false}, {"(DWF V00.5", false},
               {"(W2D V00.55)", false}, {"PK\x03\x04", false}};
  for (const TCase& C : Cases) {
    TMemoryStream S(std::vector<uint8_t>(C.Head.begin(), C.Head.end()));
    EXPECT_EQ(IsClassicDWF(S), C.Classic) << C.Head;
    EXPECT_EQ(S.GetPosition(), 0) << C.Head;
  }
}

TEST(DWFImage, CorpusSheetOpensAsOne2DLayoutAndTheFixturesGiveItsEntities) {
  const auto File = kvtest::CorpusFile("dwf/underlay.dwf");
  ASSERT_FALSE(File.empty());
  auto P = NewCADImage<TkvDWFImage>();
  P->LoadFromFile(File.string());
  TkvDXFConverter* C = P->GetConverter();
  ASSERT_EQ(C->GetLayoutsCount(), 1);
  EXPECT_EQ(C->GetLayout(0)->GetCADSpace(), cs2D);
  EXPECT_EQ(C->GetLayout(0)->GetName(), "Model");
  // The sheet's underlay, a PNG image of 808 x 571 pixels, and its frame: one polyline of five
  // points. Nothing is left out.
  const std::string Frame = "POLYLINE 805306367 2147472716,2080 2147477560,2080 2147477560,5506 "
                            "2147472716,5506 2147472716,2080\n";
  EXPECT_EQ(LayoutContents(*P, 0),
            "IMAGEENT 808 x 571 805306367 2147472715,2081 2147477559,5506 808x571\n" + Frame);
  EXPECT_TRUE(P->GetLoadWarnings().empty());
  EXPECT_LT(P->GetPureExtents().Left, P->GetPureExtents().Right);

  // The fixtures keep the image record's corners but not its data: the frame alone, and the
  // picture says what it left out.
  const std::string Broken = "1 PNG image(s) of the W2D stream do not decode and were not drawn";
  std::string Error;
  auto Bare = LoadDWFPicture<TkvW2DImage>(DWFFixture("sheet.w2d"), &Error);
  EXPECT_EQ(Error, "");
  EXPECT_EQ(DescribeBlock(Bare->GetConverter()->GetSection(csEntities)), Frame);
  EXPECT_EQ(Bare->GetLoadWarnings(), std::vector<std::string>{Broken});
  for (const char* Name : {"classic.dwf", "sheet.dwfx"}) {
    auto D = LoadDWFPicture<TkvDWFImage>(DWFFixture(Name), &Error);
    EXPECT_EQ(Error, "") << Name;
    EXPECT_EQ(D->GetConverter()->GetLayoutsCount(), 1) << Name;
    EXPECT_EQ(LayoutContents(*D, 0), Frame) << Name;
    ASSERT_EQ(D->GetLoadWarnings().size(), 1u) << Name;
    EXPECT_EQ(D->GetLoadWarnings()[0], D->GetConverter()->GetLayout(0)->GetName() + ": " + Broken)
        << Name;
    // A load starts with no warnings of its own.
    D->LoadFromFile(File.string());
    EXPECT_TRUE(D->GetLoadWarnings().empty()) << Name;
  }
}

TEST(DWFImage, OneLayoutPerSectionWithNamesSpacesAndTheFirstErrorLast) {
  const std::string Bytes = DWFPackage({
      {"Model", "a/one.w2d", "application/x-w2d", LineStream(1)},
      {"Sheet", "a/two.w2d", "application/x-w2d", LineStream(2)},
      {"Sheet", "a/three.w2d", "application/x-w2d", "(W2D V06.00)L3,0 4,1 (Color 1,2 3)  "},
      {"", "a\\four.w2d", "application/x-w2d", LineStream(4)},
      {"Solid", "a/five.w3d", "application/x-w3d", ";; HSF V16.50\n"},
  });
  auto P = NewCADImage<TkvDWFImage>();
  for (int Round = 0; Round < 2; ++Round) {
    std::string Error;
    try {
      TMemoryStream S(std::vector<uint8_t>(Bytes.begin(), Bytes.end()));
      P->LoadFromStream(S);
    } catch (const Exception& E) {
      Error = E.GetMessage();
    }
    // The broken third section is the first error, at its offset in that entry; the sections
    // after it were read.
    EXPECT_EQ(Error, "ExtASCII error code at offset 21 of \"a/three.w2d\"");
    TkvDXFConverter* C = P->GetConverter();
    ASSERT_EQ(C->GetLayoutsCount(), 5) << "round " << Round;
    const char* Names[] = {"Model", "Sheet", "Sheet_2", "four.w2d", "Solid"};
    for (int32_t I = 0; I < 5; ++I) {
      EXPECT_EQ(C->GetLayout(I)->GetName(), Names[I]);
      EXPECT_EQ(C->GetLayout(I)->GetCADSpace(), I == 4 ? cs3D : cs2D) << I;
    }
    EXPECT_EQ(LayoutContents(*P, 2), "LINE 805306367 3,0 4,1\n");
    EXPECT_EQ(LayoutContents(*P, 3), "LINE 805306367 4,0 5,1\n");
  }
}

// A W3D stream looking from ACamera at the origin with the up vector AUp.
std::string W3DView(const TFPoint& ACamera, const TFPoint& AUp) {
  std::string S = ";; HSF V16.50 \n}";
  S.push_back('\0');
  for (const double V :
       {ACamera.X, ACamera.Y, ACamera.Z, 0.0, 0.0, 0.0, AUp.X, AUp.Y, AUp.Z, 1.0, 1.0}) {
    const float F = float(V);
    char Bytes[4];
    std::memcpy(Bytes, &F, 4);
    S.append(Bytes, 4);
  }
  S.push_back('\0');
  return S;
}

// The view of a W3D stream: the first section's goes to the document's own active viewport
// (one owner: the viewport table), a later section's to its layout's rotation.
TEST(DWFImage, W3DViewSetsTheActiveViewportOrTheLayoutRotation) {
  std::string Error;
  auto First = LoadDWFPicture<TkvDWFImage>(
      DWFPackage({{"Solid", "s.w3d", "application/x-w3d",
                   W3DView({0, 0, 10}, {0, 1, 0}) + W3DView({10, 0, 0}, {0, 0, -1}).substr(15)}}),
      &Error);
  EXPECT_EQ(Error, "");
  TkvDXFConverter* C = First->GetConverter();
  ASSERT_EQ(C->GetLayoutsCount(), 1);
  EXPECT_EQ(C->GetLayout(0)->GetCADSpace(), cs3D);
  TkvDXFVport* V = C->GetActiveVPort();
  ASSERT_NE(V, nullptr);
  EXPECT_EQ(V->GetViewDirection(), (TFPoint{1, 0, 0}));
  EXPECT_EQ(V->GetViewTwistAngle(), 180);
  EXPECT_EQ(C->GetSection(csVPorts)->GetCount(), 1);
  EXPECT_EQ(C->GetLayout(0)->GetPaperSpaceBlock()->GetCount(), 0);

  auto Later = LoadDWFPicture<TkvDWFImage>(
      DWFPackage({{"Sheet", "a.w2d", "application/x-w2d", LineStream(1)},
                  {"Solid", "s.w3d", "application/x-w3d", W3DView({0, -10, 0}, {1, 0, 0})}}),
      &Error);
  EXPECT_EQ(Error, "");
  C = Later->GetConverter();
  ASSERT_EQ(C->GetLayoutsCount(), 2);
  EXPECT_EQ(C->GetLayout(1)->GetCADSpace(), cs3D);
  const TFMatrix Expected = MakeViewMatrix({0, -1, 0}, 90);
  const TFMatrix Got = C->GetLayout(1)->RotMatrix();
  for (int32_t Row = 0; Row < 4; ++Row)
    EXPECT_EQ(Got.V(Row), Expected.V(Row)) << Row;
  EXPECT_EQ(C->GetActiveVPort()->GetViewDirection(), (TFPoint{0, 0, 1}));
}

// The fixture package: the sheet's W2D stream as the 2D model, and a W3D section (segment with
// a modelling matrix, shells plain and compressed, circle, box, text, view; half of it in a
// compressed tail) as a 3D layout.
TEST(DWFImage, PackageWithA2DAndA3DSection) {
  std::string Error;
  auto P = LoadDWFPicture<TkvDWFImage>(DWFFixture("model3d.dwf"), &Error);
  EXPECT_EQ(Error, "");
  TkvDXFConverter* C = P->GetConverter();
  ASSERT_EQ(C->GetLayoutsCount(), 2);
  EXPECT_EQ(C->GetLayout(0)->GetCADSpace(), cs2D);
  EXPECT_EQ(LayoutContents(*P, 0),
            DescribeBlock(LoadDWFPicture<TkvW2DImage>(DWFFixture("sheet.w2d"), nullptr)
                              ->GetConverter()
                              ->GetSection(csEntities)));
  TkvDXFLayout* L = C->GetLayout(1);
  EXPECT_EQ(L->GetName(), "Model3D");
  EXPECT_EQ(L->GetCADSpace(), cs3D);
  std::string Kinds;
  TFRect Box = BadFRect;
  for (TkvDXFEntity* E : *L->GetPaperSpaceBlock()) {
    Kinds += EntityCast<TkvDXFInsert>(E)     ? "INSERT "
             : EntityCast<TkvDXFPolyline>(E) ? "POLYLINE "
             : EntityCast<TkvDXFLine>(E)     ? "LINE "
             : EntityCast<TkvDXFText>(E)     ? "TEXT "
                                             : "? ";
    ExpandFRectByBox(Box, E->GetBox());
  }
  EXPECT_EQ(Kinds, "INSERT POLYLINE POLYLINE LINE LINE TEXT ");
  auto* Part = EntityCast<TkvDXFInsert>(L->GetPaperSpaceBlock()->GetEntity(0));
  ASSERT_NE(Part, nullptr);
  ASSERT_NE(Part->GetBlock(), nullptr);
  EXPECT_EQ(Part->GetBlock()->GetName(), "part$201");
  EXPECT_EQ(Part->GetPoint(), (TFPoint{10, 0, 0}));
  EXPECT_EQ(Part->GetBlock()->GetCount(), 2);
  auto* Mesh = EntityCast<TkvDXFPolyline>(Part->GetBlock()->GetEntity(1));
  ASSERT_NE(Mesh, nullptr);
  EXPECT_TRUE(Mesh->GetIsPolyFaceMesh());
  EXPECT_EQ(Part->GetColor(), TColor(255));
  const TFMatrix View =
      MakeViewMatrix({1 / std::sqrt(3.0), -1 / std::sqrt(3.0), 1 / std::sqrt(3.0)}, 0);
  for (int32_t Row = 0; Row < 3; ++Row) {
    EXPECT_NEAR(L->RotMatrix().V(Row).X, View.V(Row).X, 1e-6) << Row;
    EXPECT_NEAR(L->RotMatrix().V(Row).Y, View.V(Row).Y, 1e-6) << Row;
    EXPECT_NEAR(L->RotMatrix().V(Row).Z, View.V(Row).Z, 1e-6) << Row;
  }
  // The extents hold the box's cube (0,-0.5,-0.5)-(2,1.5,1.5) and the moved segment.
  EXPECT_NEAR(Box.Right, 11, 1e-6);
  EXPECT_NEAR(Box.Z2, 1.5, 1e-6);
}

TEST(DWFImage, HeadersVersionsAndEmptyPackages) {
  const std::vector<TPackageSection> One = {{"S", "s.w2d", "application/x-w2d", LineStream(7)}};
  struct TCase {
    std::string Bytes;
    const char* Error;
    const char* Contents;
  } Cases[] = {
      {DWFPackage(One, "(DWF V06.00)"), "", "LINE 805306367 7,0 8,1\n"},
      {DWFPackage(One, "(DWF Vab.cd)"), "", "LINE 805306367 7,0 8,1\n"},
      {"(DWF V00.55)L9,0 10,1  ", "", "LINE 805306367 9,0 10,1\n"},
      {DWFPackage({{"S", "s.png", "image/png", "png"}}),
       "There are no W2D files in this DWF package", ""},
      {"(DWF V00.55)", "", ""},
      {"(DWF V0", "There are no W2D files in this DWF package", ""},
  };
  for (const TCase& C : Cases) {
    std::string Error;
    auto P = LoadDWFPicture<TkvDWFImage>(C.Bytes, &Error);
    EXPECT_EQ(Error, C.Error) << C.Bytes.substr(0, 12);
    EXPECT_EQ(LayoutContents(*P, 0), C.Contents) << C.Bytes.substr(0, 12);
  }
}

TEST(DWFImage, W2DFileKeepsItsFirst500000EntitiesAndEntitiesBeforeAnError) {
  std::string Bytes = "(W2D V06.00)";
  const std::string Line = "\x0C" + ZipLe16(1) + ZipLe16(0) + ZipLe16(0) + ZipLe16(1);
  Bytes.reserve(Bytes.size() + Line.size() * 500001 + 2);
  for (int32_t I = 0; I < 500001; ++I)
    Bytes += Line;
  Bytes += "  ";
  std::string Error;
  auto P = LoadDWFPicture<TkvW2DImage>(Bytes, &Error);
  EXPECT_EQ(Error, "");
  EXPECT_EQ(P->GetConverter()->GetSection(csEntities)->GetCount(), 500000);
  EXPECT_EQ(P->GetFileInfo(), "1 entities beyond the first 500000 were not loaded");

  auto Broken =
      LoadDWFPicture<TkvW2DImage>("(W2D V06.00)L0,0 10,10 (ColorMap 1 5         )  ", &Error);
  EXPECT_EQ(Error, "ExtASCII error code at offset 23");
  EXPECT_EQ(DescribeBlock(Broken->GetConverter()->GetSection(csEntities)),
            "LINE 805306367 0,0 10,10\n");
  EXPECT_EQ(Broken->GetPureExtents().Right, 10);
}

TEST(DWFImage, RegisteredAsPicturesOnlyAndDrawingWeightsAtAQuarter) {
  EXPECT_EQ(TPicture::FindGraphicClass("w2d"), &TkvW2DImage::ClassInfo);
  EXPECT_EQ(TPicture::FindGraphicClass("DWF"), &TkvDWFImage::ClassInfo);
  EXPECT_EQ(TPicture::FindGraphicClass("dwfx"), &TkvDWFImage::ClassInfo);
  for (const char* Ext : {"w2d", "dwf", "dwfx"})
    EXPECT_EQ(FindXRefFormat(Ext), nullptr) << Ext;
  double W = 8;
  NewCADImage<TkvW2DImage>()->ScaleLineWeight(W);
  EXPECT_EQ(W, 2);
  NewCADImage<TkvDWFImage>()->ScaleLineWeight(W);
  EXPECT_EQ(W, 0.5);
}

// Cut and damaged copies of the corpus sheet and the fixtures load what is intact or raise.
TEST(DWFImage, CutAndDamagedCopiesLoadOrRaise) {
  const auto File = kvtest::CorpusFile("dwf/underlay.dwf");
  ASSERT_FALSE(File.empty());
  struct TSource {
    std::string Bytes;
    bool Bare;
    size_t Copies;
  } Sources[] = {{ReadAllBytes(File), false, 12},
                 {DWFFixture("sheet.w2d"), true, 64},
                 {DWFFixture("classic.dwf"), false, 48},
                 {DWFFixture("sheet.dwfx"), false, 48},
                 {DWFFixture("model3d.dwf"), false, 48}};
  int32_t Loads = 0;
  for (const TSource& S : Sources) {
    const size_t Step = std::max<size_t>(1, S.Bytes.size() / S.Copies);
    for (size_t Cut = 0; Cut < S.Bytes.size(); Cut += Step) {
      for (int Flip = 0; Flip < 2; ++Flip) {
        std::string Copy = S.Bytes.substr(0, Flip ? S.Bytes.size() : Cut);
        if (Flip) Copy[Cut] = char(~Copy[Cut]);
        std::string Error;
        if (S.Bare)
          LoadDWFPicture<TkvW2DImage>(Copy, &Error);
        else
          LoadDWFPicture<TkvDWFImage>(Copy, &Error);
        ++Loads;
      }
    }
  }
  EXPECT_GT(Loads, 200);
  // A bare stream cut behind its polyline keeps it.
  const std::string Sheet = DWFFixture("sheet.w2d");
  std::string Error;
  auto P = LoadDWFPicture<TkvW2DImage>(Sheet.substr(0, Sheet.find("(EndOfDWF)")) + "  ", &Error);
  EXPECT_EQ(Error, "");
  EXPECT_EQ(P->GetConverter()->GetSection(csEntities)->GetCount(), 1);
}

// The sheet drawn on its paper in the frame of the package's thumbnail (219 x 170 pixels for the
// 11 x 8.5 inch paper; the sheet's descriptor maps stream units to inches by 1/1200 and then
// moves them by -1789559.4558335438 and 0.24999999624537669): the frame of the underlay lies on
// the thumbnail's ink, and so do the underlay's pixels: the thumbnail's lines are drawn.
TEST(DWFImage, CorpusSheetLiesOnItsThumbnail) {
  const auto File = kvtest::CorpusFile("dwf/underlay.dwf");
  ASSERT_FALSE(File.empty());
  TkvDWFUnzip Package;
  Package.LoadFromFile(File.string());
  TMemoryStream Png;
  for (int32_t I = 0; I < int32_t(Package.GetContents().size()); ++I) {
    if (Package.GetFileName(I).ends_with(".png")) {
      ASSERT_TRUE(Package.ExtractFile(I, Png));
    }
  }
  ASSERT_GT(Png.GetSize(), 0);
  TPngImage Thumbnail;
  Thumbnail.LoadFromStream(Png);
  TDC Reference(Thumbnail.GetWidth(), Thumbnail.GetHeight());
  Thumbnail.Draw(Reference, {0, 0, Thumbnail.GetWidth(), Thumbnail.GetHeight()});
  kvtest::TFrame Frame;
  Frame.XMin = 1789559.4558335438 * 1200;
  Frame.XMax = Frame.XMin + 10.999999759704108 * 1200;
  Frame.YMin = -0.24999999624537669 * 1200;
  Frame.YMax = Frame.YMin + 8.4999997597041084 * 1200;
  Frame.Width = Thumbnail.GetWidth();
  Frame.Height = Thumbnail.GetHeight();
  const auto Ours = kvtest::DrawInFrame<TkvDWFImage>(File, Frame);
  const kvtest::TInkScore Score = kvtest::InkIoU(*Ours, Reference, 1);
  // The frame alone gives about 280 pixels of ink and a recall of 0.29; the underlay's lines,
  // drawn pixel for pixel at a tenth of their size, some more than 0.9 of precision allows.
  EXPECT_GT(Score.OursInk, 450);
  EXPECT_GT(Score.Recall, 0.38);
  EXPECT_GT(Score.Precision, 0.7);
  // Its red and its blue lines are there.
  const TPixelView V = Ours->GetPixels();
  int32_t Red = 0, Blue = 0;
  for (int32_t Y = 0; Y < V.Height; ++Y)
    for (int32_t X = 0; X < V.Width; ++X) {
      const uint8_t* P = V.Bits + ptrdiff_t(Y) * V.Stride + X * 4; // B, G, R, A
      Red += P[2] > 150 && P[1] < 120 && P[0] < 120;
      Blue += P[0] > 150 && P[1] < 120 && P[2] < 120;
    }
  EXPECT_GT(Red, 20);
  EXPECT_GT(Blue, 5);
  RecordProperty("IoU", std::to_string(Score.IoU));
  RecordProperty("Precision", std::to_string(Score.Precision));
  RecordProperty("Recall", std::to_string(Score.Recall));
}
