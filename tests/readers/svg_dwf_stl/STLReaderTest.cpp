// STL files: binary or ASCII by their bytes, facets as grey 3D faces of the model, the errors
// of broken ASCII facets with the faces before them kept, and the corpus against the peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TestSupportInk.h"
#include "foundation/kvColors.h"
#include "foundation/kvConsts.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/ExtensionRegistry.h"
#include "model/entities/STLFace.h"
#include "platform/Exception.h"
#include "platform/Picture.h"
#include "platform/Streams.h"
#include "readers/svg_dwf_stl/STLImage.h"

namespace {

struct TFacet {
  float V[9];
};

void PutUInt32(std::string& S, uint32_t V) {
  for (int I = 0; I < 4; ++I)
    S += char((V >> (8 * I)) & 0xFF);
}

void PutFloat(std::string& S, float F) {
  uint32_t U;
  std::memcpy(&U, &F, 4);
  PutUInt32(S, U);
}

// A binary STL: a header of text, AStoredCount, then the facets (normal 0, attribute 0).
std::string BinarySTL(const std::vector<TFacet>& AFacets, uint32_t AStoredCount) {
  std::string S = "binary fixture";
  S.resize(80, ' ');
  PutUInt32(S, AStoredCount);
  for (const TFacet& F : AFacets) {
    for (int K = 0; K < 3; ++K)
      PutFloat(S, 0);
    for (float V : F.V)
      PutFloat(S, V);
    S += std::string(2, '\0');
  }
  return S;
}

std::string AsciiFacet(const char* AVertices = "vertex 0 0 0\nvertex 1 0 0\nvertex 0 1 1\n") {
  return std::string("facet normal 0 0 1\nouter loop\n") + AVertices + "endloop\nendfacet\n";
}

// A stream that lends no view of its bytes: the reader must read them through the stream.
class TStlViewlessStream : public TStream {
public:
  explicit TStlViewlessStream(const std::string& ABytes)
      : FBytes(std::vector<uint8_t>(ABytes.begin(), ABytes.end())) {}
  int64_t Read(void* Buffer, int64_t Count) override { return FBytes.Read(Buffer, Count); }
  int64_t Write(const void* Buffer, int64_t Count) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override { return FBytes.Seek(Offset, Origin); }
  int64_t GetSize() override { return FBytes.GetSize(); }

private:
  TMemoryStream FBytes;
};

std::unique_ptr<TkvSTLImage> LoadSTL(const std::string& ABytes, std::string* AError = nullptr,
                                     bool AViewless = false) {
  auto P = NewCADImage<TkvSTLImage>();
  TMemoryStream S(std::vector<uint8_t>(ABytes.begin(), ABytes.end()));
  TStlViewlessStream V(ABytes);
  try {
    P->LoadFromStream(AViewless ? static_cast<TStream&>(V) : S);
  } catch (const Exception& E) {
    if (!AError) throw;
    *AError = E.GetMessage();
  }
  return P;
}

std::vector<TkvSTL3dFace*> Faces(TkvSTLImage& P) {
  std::vector<TkvSTL3dFace*> R;
  TkvDXFLayout* Model = P.GetConverter()->GetLayout(0);
  for (int32_t I = 0; I < Model->GetCount(); ++I)
    if (auto* F = EntityCast<TkvSTL3dFace>(Model->GetEntity(I))) R.push_back(F);
  return R;
}

const TFacet cTilted{{0, 0, 0, 1, 0, 0, 0, 1, 1}};
const TFacet cFlat{{0, 0, 0, 2, 0, 0, 0, 2, 0}};
const TFacet cZero{{0, 0, 0, 0, 0, 0, 0, 0, 0}};

} // namespace

TEST(STLReader, FixturesGiveTheirFacesAndErrors) {
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  const float Inf = std::numeric_limits<float>::infinity();
  const std::string TwoBinary = BinarySTL({cTilted, cFlat}, 2);
  struct TCase {
    const char* Name;
    std::string Bytes;
    size_t Faces;
    const char* Error;
  } Cases[] = {
      {"binary whose stored count is too large", BinarySTL({cTilted, cFlat}, 7), 2, ""},
      {"binary whose stored count is too small", BinarySTL({cTilted, cFlat, cTilted}, 1), 3, ""},
      // Every byte below 127: only the stored count tells that it is binary.
      {"all-zero binary mesh", BinarySTL({cZero, cZero, cZero}, 3), 3, ""},
      {"binary with a NaN and an infinite facet",
       BinarySTL({cTilted, {{0, NaN, 0, 1, 1, 1, 2, 2, 2}}, {{0, 0, 0, 1, 1, 1, 2, 2, Inf}}}, 3), 1,
       ""},
      {"binary cut in its last record", TwoBinary.substr(0, TwoBinary.size() - 7), 1, ""},
      {"binary header only", TwoBinary.substr(0, 84), 0, ""},
      {"lower-case ASCII with one facet", "solid s\n" + AsciiFacet() + "endsolid s\n", 1, ""},
      {"ASCII with CR LF, blanks and upper case",
       "SOLID S\r\n  FACET NORMAL 0 0 1\r\n OUTER LOOP\r\n VERTEX 0 0 0\r\n VERTEX 1 0 0\r\n"
       " VERTEX 0 1 0\r\n ENDLOOP\r\n ENDFACET\r\nENDSOLID\r\n",
       1, ""},
      {"two solids",
       "solid a\n" + AsciiFacet() + "endsolid a\nsolid b\n" + AsciiFacet() + AsciiFacet() +
           "endsolid b\n",
       3, ""},
      {"a facet without its outer loop",
       "solid s\nfacet normal 0 0 1\nvertex 0 0 0\nendfacet\n" + AsciiFacet() + "endsolid\n", 1,
       ""},
      {"a normal of two numbers", "solid s\n" + AsciiFacet() + "facet normal 0 1\n", 1,
       "Invalid Normal at line 9"},
      {"a vertex of four numbers",
       "solid s\n" + AsciiFacet() + AsciiFacet("vertex 0 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"), 1,
       "Invalid Vertex at line 11"},
      {"a vertex line of another keyword",
       "solid s\n" + AsciiFacet("vertex 0 0 0\npoint 1 0 0\nvertex 0 1 0\n"), 0,
       "Invalid Vertex at line 5"},
      {"no endloop",
       "solid s\n" + AsciiFacet() + "facet normal 0 0 1\nouter loop\nvertex 0 0 0\n" +
           "vertex 1 0 0\nvertex 0 1 0\nendfacet\n",
       1, "End of Loop Not Found at line 14"},
      {"no endfacet (the face is already in)",
       "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
       "endloop\nendsolid\n",
       1, "End of Facet Not found at line 8"},
      {"ASCII cut inside a loop",
       "solid s\n" + AsciiFacet() + "facet normal 0 0 1\nouter loop\nvert", 1,
       "Invalid Vertex at line 11"},
      {"ASCII cut after its vertices",
       "solid s\n" + AsciiFacet() + "facet normal 0 0 1\nouter loop\n" +
           "vertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n",
       1, "End of Loop Not Found at line 14"},
      {"words where numbers belong read as 0",
       "solid s\n" + AsciiFacet("vertex a b c\nvertex 1 0 0\nvertex 0 1 0\n"), 1, ""},
      {"empty file", "", 0, ""},
      {"short binary-looking file read as text", std::string(60, '\xff'), 0, ""},
      {"text of another kind", "# notes\nsome words\n", 0, "The file is not an STL file"},
  };
  for (const TCase& C : Cases)
    for (bool Viewless : {false, true}) {
      SCOPED_TRACE(std::string(C.Name) + (Viewless ? ", stream without a view" : ""));
      std::string Error;
      auto P = LoadSTL(C.Bytes, &Error, Viewless);
      EXPECT_EQ(Faces(*P).size(), C.Faces);
      EXPECT_EQ(Error, C.Error);
      // The loading state ends on every path, the error's too.
      EXPECT_NE(P->GetConverter()->GetStatus(), stLoading);
    }
}

// Binary records are read some thousands at a time: the faces at both sides of each step, and
// the last one before a cut record, keep their own corners.
// Large enough for the heap reserve's helper threads to run beside the reading.
TEST(STLReader, BinaryMeshAcrossReadStepsKeepsEveryFacet) {
  constexpr int N = 4 * 4096 + 3;
  std::vector<TFacet> Facets(N);
  for (int I = 0; I < N; ++I)
    Facets[size_t(I)] = {{float(I), 0, 0, float(I) + 1, 0, 0, float(I), 1, 1}};
  std::string Bytes = BinarySTL(Facets, N);
  Bytes.resize(Bytes.size() - 20);
  for (bool Viewless : {false, true}) {
    SCOPED_TRACE(Viewless ? "stream without a view" : "memory stream");
    auto P = LoadSTL(Bytes, nullptr, Viewless);
    const auto F = Faces(*P);
    ASSERT_EQ(F.size(), size_t(N - 1));
    for (int I : {0, 4095, 4096, 8191, 8192, 16383, N - 2})
      EXPECT_EQ(F[size_t(I)]->GetPoint(), (TFPoint{double(I), 0, 0})) << I;
    const TFRect Box = P->GetConverter()->GetLayout(0)->GetBox();
    EXPECT_EQ(Box.Right, N - 1);
    EXPECT_EQ(Box.Z2, 1);
  }
}

TEST(STLReader, FaceTakesTheCornersGreyThroughLayerZero) {
  auto P = LoadSTL(BinarySTL({{{1, 2, 3, 4, 5, 6, 7, 8, 9.5f}}}, 1));
  const auto F = Faces(*P);
  ASSERT_EQ(F.size(), 1u);
  EXPECT_EQ(F[0]->GetPoint(), (TFPoint{1, 2, 3}));
  EXPECT_EQ(F[0]->GetPoint1(), (TFPoint{4, 5, 6}));
  EXPECT_EQ(F[0]->GetPoint2(), (TFPoint{7, 8, 9.5}));
  EXPECT_EQ(F[0]->GetPoint3(), (TFPoint{7, 8, 9.5}));
  EXPECT_EQ(ColorCADToIndex(F[0]->GetColorCAD()), 256);
  ASSERT_NE(F[0]->GetLayer(), nullptr);
  EXPECT_EQ(F[0]->GetLayer()->GetName(), "0");
  EXPECT_EQ(ColorCADToColor(F[0]->GetLayer()->GetColorCAD()), TColor(0x808080));
  // ASCII coordinates pass through 32-bit floats as binary ones do.
  auto A = LoadSTL("solid\n" + AsciiFacet("vertex 0.1 0 0\nvertex 1 0 0\nvertex 0 1 0\n"));
  EXPECT_EQ(Faces(*A).at(0)->GetPoint().X, double(0.1f));
  EXPECT_TRUE(P->IsSolidModel());
  EXPECT_NE(P->GetConverter()->GetLayout(0)->GetHandle(), 0u);
}

TEST(STLReader, SolidMeshTurnsToTheDefault3DViewFlatMeshKeepsThePlan) {
  const TFMatrix Plan = NewCADImage<TkvSTLImage>()->GetRotMatrix();
  auto Solid = LoadSTL(BinarySTL({cTilted}, 1));
  EXPECT_NE(Solid->GetRotMatrix().EX, Plan.EX);
  auto Flat = LoadSTL(BinarySTL({cFlat}, 1));
  EXPECT_EQ(Flat->GetRotMatrix().EX, Plan.EX);
  EXPECT_EQ(Flat->GetRotMatrix().EZ, Plan.EZ);
  const TFRect Box = Solid->GetConverter()->GetLayout(0)->GetBox();
  EXPECT_DOUBLE_EQ(Box.Z2 - Box.Z1, 1);
  // Every layout has plot settings made from its extents.
  ASSERT_NE(Solid->GetConverter()->GetLayout(0)->GetPlotSettings(), nullptr);
}

namespace {

// A picture that is loading while an STL opens (as an external reference would).
class TOtherLoad : public TkvSTLImage {
public:
  int Stops = 0;
  void StopLoading() override { ++Stops; }
};

} // namespace

TEST(STLReader, LoadInsideAnotherLoadLeavesItRunningAndGivesItsSlotBack) {
  auto Other = NewCADImage<TOtherLoad>();
  TLoadingPictureSlot::TScope OtherLoading(Other.get());
  auto P = LoadSTL(BinarySTL({cTilted}, 1));
  EXPECT_EQ(TLoadingPictureSlot::Get(), Other.get());
  EXPECT_EQ(Other->Stops, 0);
  std::string Error;
  LoadSTL("solid\nfacet normal 1\n", &Error);
  EXPECT_EQ(Error, "Invalid Normal at line 2");
  EXPECT_EQ(TLoadingPictureSlot::Get(), Other.get());
}

TEST(STLReader, RegisteredForFilesClipboardAndExternalReferences) {
  const TGraphicClass Class = TPicture::FindGraphicClass("stl");
  ASSERT_NE(Class, nullptr);
  EXPECT_EQ(Class, &TkvSTLImage::ClassInfo);
  EXPECT_EQ(FindXRefFormat("STL"), &TkvSTLImage::ImageClassInfo);
}

namespace {

std::string CorpusBytes(const std::string& AName) {
  std::ifstream In(std::filesystem::path(KV_CORPUS_DIR) / "stl" / AName, std::ios::binary);
  EXPECT_TRUE(In.good()) << AName;
  return std::string(std::istreambuf_iterator<char>(In), {});
}

TFPoint Minus(const TFPoint& A, const TFPoint& B) {
  return {A.X - B.X, A.Y - B.Y, A.Z - B.Z};
}

} // namespace

// Facet counts, extents and volumes as the peer mesh tool prints them (its volume sums the
// facets' signed volumes about the first corner of the first facet).
TEST(STLReader, CorpusMeshesMatchThePeerTool) {
  struct TCase {
    const char* Name;
    size_t Facets;
    TFPoint Min, Max;
    double Volume;
  } Cases[] = {
      {"block.stl",
       12,
       {-1.968504, -1.968504, -1.968504},
       {1.968504, 1.968504, 1.968504},
       61.023746},
      {"block_binary.stl",
       12,
       {-1.968504, -1.968504, -1.968504},
       {1.968504, 1.968504, 1.968504},
       61.023746},
      {"block_with_hole.stl",
       11,
       {-1.968504, -1.968504, -1.968504},
       {1.968504, 1.968504, 1.968504},
       61.023746},
      {"hourglass.stl", 2146, {-0.017, -0.017, -0.035}, {0.017, 0.017, 0.035}, 0.000008},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto P = LoadSTL(CorpusBytes(C.Name));
    const auto F = Faces(*P);
    ASSERT_EQ(F.size(), C.Facets);
    const TFRect Box = P->GetConverter()->GetLayout(0)->GetBox();
    EXPECT_NEAR(Box.Left, C.Min.X, 1e-6);
    EXPECT_NEAR(Box.Right, C.Max.X, 1e-6);
    EXPECT_NEAR(std::min(Box.Top, Box.Bottom), C.Min.Y, 1e-6);
    EXPECT_NEAR(std::max(Box.Top, Box.Bottom), C.Max.Y, 1e-6);
    EXPECT_NEAR(Box.Z1, C.Min.Z, 1e-6);
    EXPECT_NEAR(Box.Z2, C.Max.Z, 1e-6);
    const TFPoint O = F[0]->GetPoint();
    double Volume = 0;
    for (const TkvSTL3dFace* Face : F) {
      const TFPoint A = Minus(Face->GetPoint(), O), B = Minus(Face->GetPoint1(), O),
                    D = Minus(Face->GetPoint2(), O);
      Volume += A.X * (B.Y * D.Z - B.Z * D.Y) - A.Y * (B.X * D.Z - B.Z * D.X) +
                A.Z * (B.X * D.Y - B.Y * D.X);
    }
    EXPECT_NEAR(Volume / 6, C.Volume, 1e-6); // the peer sums in single precision
    // Drawn in its 3D view, grey face edges on white (stl_render/NAME.png in the test output).
    P->SetBackgroundColor(0xFFFFFF);
    TDC DC(160, 160);
    P->Draw(DC, {0, 0, 160, 160});
    const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "stl_render";
    std::filesystem::create_directories(Out);
    EXPECT_TRUE(DC.SaveToPngFile((Out / (std::string(C.Name) + ".png")).string()));
    int64_t Ink = 0;
    for (uint64_t W : kvtest::InkMask(DC, 32).Bits)
      Ink += std::popcount(W);
    EXPECT_GT(Ink, 160 * 160 / 40); // the edges of the faces
  }
}

// Cut copies and copies with flipped bytes load what is intact or raise the reader's error.
TEST(STLReader, CorpusCopiesCutShortOrFlippedLoadOrFailCleanly) {
  for (const char* Name : {"block.stl", "block_binary.stl", "block_with_hole.stl"}) {
    SCOPED_TRACE(Name);
    const std::string Bytes = CorpusBytes(Name);
    size_t Last = 0;
    // Eleven cuts spread over the file, each also the place of a flipped byte.
    for (size_t K = 0; K <= 10; ++K) {
      const size_t Cut = Bytes.size() * K / 10;
      SCOPED_TRACE(Cut);
      std::string Error;
      auto P = LoadSTL(Bytes.substr(0, Cut), &Error);
      const size_t N = Faces(*P).size();
      EXPECT_GE(N, Last); // a longer prefix keeps the faces of a shorter one
      Last = N;
      std::string Flipped = Bytes;
      Flipped[std::min(Cut, Bytes.size() - 1)] ^= 0x5A;
      LoadSTL(Flipped, &Error);
    }
    EXPECT_EQ(Faces(*LoadSTL(Bytes)).size(), Last);
  }
}
