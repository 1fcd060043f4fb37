// The DWG reader over the real files of the corpus: every file opens or fails with the reader's
// own error; the object map and the header variables agree with the DXF twin that the same
// program wrote beside the drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "DWGTestSupport.h"
#include "model/DXFConv.h"
#include "readers/cad/dwg/DWGErrors.h"
#include "readers/cad/dxf/DXFImage.h"

// Names of this file apart from those of the other tests compiled with it.
namespace dwgcorpus_test {

using namespace kvtest;

namespace {

// A reader that keeps the handles of its object map.
class TMapReader : public TdwgReader {
public:
  using TdwgReader::TdwgReader;
  static inline std::vector<uint64_t> Handles;
  static inline uint64_t Seed = 0;
  void ReadSections() override {
    TdwgReader::ReadSections();
    Seed = GetMaxHandle();
    Handles.clear();
    for (int32_t I = 0; I <= ObjectMap().Count(); ++I)
      Handles.push_back(ObjectMap().GetMapElement(I).Handle);
  }
};

class TMapImage : public TkvDWGImage {
protected:
  std::unique_ptr<TdwgReader> CreateReader(TkvDWGVersion AVersion, TStream& AStream) override {
    return std::make_unique<TMapReader>(GetConverter(), AStream);
  }
};

std::string Version(const std::filesystem::path& AFile) {
  const std::vector<uint8_t> B = ReadFileBytes(AFile);
  return std::string(B.begin(), B.begin() + std::min<size_t>(6, B.size()));
}

// Header values in which a twin differs from its drawing: the program that wrote the twin
// computed the extents again, and the peer reads from the DWG what we read.
bool IsKnownDifference(const std::string& AFile, std::string_view AVariable) {
  static const std::set<std::pair<std::string, std::string>> Known = {
      {"example_2000.dwg", "EXTMIN"},
      {"example_2000.dwg", "EXTMAX"},
      {"sample_2000.dwg", "EXTMIN"},
      {"sample_2000.dwg", "EXTMAX"},
      {"2007_Arc.dwg", "EXTMAX"},
      {"2007_Line.dwg", "EXTMIN"},
      {"2007_Line.dwg", "EXTMAX"},
      {"2007_Text.dwg", "EXTMIN"}, // the DWG's extents are still
                                   // the empty box
      {"2007_Text.dwg", "EXTMAX"},
  };
  return Known.count({AFile, std::string(AVariable)}) > 0;
}

// R13 to R2013: the object map's files.
bool IsReadVersion(const std::string& AVersion) {
  return AVersion >= "AC1012" && AVersion <= "AC1027";
}

// R9 to R12 (and AC2.10, read as R9).
bool IsR12Version(const std::string& AVersion) {
  return (AVersion >= "AC1001" && AVersion <= "AC1009") || AVersion == "AC2.10";
}

// The handles of a DXF file: the values of its group-5 lines (upper-case hexadecimal).
std::set<uint64_t> DXFHandles(const std::filesystem::path& AFile) {
  std::ifstream F(AFile, std::ios::binary);
  std::set<uint64_t> H;
  std::string Code, Value;
  while (std::getline(F, Code) && std::getline(F, Value)) {
    auto Trim = [](std::string& S) {
      while (!S.empty() && (S.back() == '\r' || S.back() == ' '))
        S.pop_back();
      S.erase(0, S.find_first_not_of(' '));
    };
    Trim(Code);
    Trim(Value);
    if (Code == "5" && !Value.empty() &&
        Value.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos)
      H.insert(std::stoull(Value, nullptr, 16));
  }
  return H;
}

} // namespace

TEST(DWGCorpus, EveryFileOpensOrFailsWithTheReadersError) {
  for (const auto& File : CorpusFiles("dwg", {".dwg"})) {
    SCOPED_TRACE(File.filename().string());
    const std::string V = Version(File);
    auto P = NewCADImage<TkvDWGImage>();
    std::string Error;
    try {
      P->LoadFromFile(File.string());
    } catch (const EdwgError& E) {
      Error = E.what();
    }
    if (IsReadVersion(V) || IsR12Version(V)) {
      EXPECT_EQ(Error, "");
      EXPECT_GE(P->GetConverter()->GetLayoutsCount(), 1);
      ASSERT_NE(P->GetCurrentLayout(), nullptr);
    } else if (V == "AC1032")
      EXPECT_EQ(Error, "Unsupported new DWG version ID: \"AC1032\"");
    else
      EXPECT_NE(Error, "");
  }
}

TEST(DWGCorpus, MapAndHeaderAgreeWithTheDXFTwin) {
  for (const auto& File : CorpusFiles("dwg", {".dwg"})) {
    std::filesystem::path Twin = File;
    Twin.replace_extension(".dxf");
    if (!std::filesystem::exists(Twin) || !IsReadVersion(Version(File))) continue;
    SCOPED_TRACE(File.filename().string());
    auto D = NewCADImage<TMapImage>();
    try {
      D->LoadFromFile(File.string());
    } catch (const std::exception& E) {
      ADD_FAILURE() << E.what();
      continue;
    }
    const std::set<uint64_t> Map(TMapReader::Handles.begin(), TMapReader::Handles.end());
    // The program that wrote the twin gave its new objects handles from the drawing's seed on.
    std::vector<uint64_t> Missing;
    for (uint64_t H : DXFHandles(Twin))
      if (H < TMapReader::Seed && !Map.count(H)) Missing.push_back(H);
    EXPECT_TRUE(Missing.empty()) << Missing.size() << " handles of the DXF file are not in the map";

    auto X = NewCADImage<TkvCADdxfImage>();
    X->LoadFromFile(Twin.string());
    const TkvHeadVarStruct& A = D->GetConverter()->GetHeadVarStruct();
    const TkvHeadVarStruct& B = X->GetConverter()->GetHeadVarStruct();
    std::ostringstream Diff;
    const std::string Name = File.filename().string();
    auto Near = [&](const char* AName, double U, double V) {
      if (std::fabs(U - V) > 1e-9 * std::max(1.0, std::fabs(V)) && !IsKnownDifference(Name, AName))
        Diff << AName << ": " << U << " vs " << V << "\n";
    };
    auto NearPoint = [&](const char* AName, const TFPoint& U, const TFPoint& V) {
      Near(AName, U.X, V.X);
      Near(AName, U.Y, V.Y);
      Near(AName, U.Z, V.Z);
    };
    NearPoint("EXTMIN", A.ExtMim, B.ExtMim);
    NearPoint("EXTMAX", A.ExtMax, B.ExtMax);
    NearPoint("INSBASE", A.InsBase, B.InsBase);
    Near("LTSCALE", A.LTScale, B.LTScale);
    Near("TEXTSIZE", A.TextSize, B.TextSize);
    Near("PDMODE", A.PointDisplayMode, B.PointDisplayMode);
    Near("PDSIZE", A.PointDisplaySize, B.PointDisplaySize);
    Near("FILLETRAD", A.FilletRadius, B.FilletRadius);
    Near("CELTSCALE", A.CELTScale, B.CELTScale);
    Near("TILEMODE", A.TileMode, B.TileMode);
    Near("INSUNITS", A.InsUnits, B.InsUnits);
    Near("CELWEIGHT", A.CELWeight, B.CELWeight);
    Near("DIMSCALE", A.DimProps.Scale, B.DimProps.Scale);
    Near("DIMASZ", A.DimProps.Asz, B.DimProps.Asz);
    Near("DIMTXT", A.DimProps.Txt, B.DimProps.Txt);
    Near("DIMGAP", A.DimProps.Gap, B.DimProps.Gap);
    Near("DIMLWD", A.DimProps.LwD, B.DimProps.LwD);
    Near("DIMLWE", A.DimProps.LwE, B.DimProps.LwE);
    EXPECT_EQ(Diff.str(), "");
  }
}

TEST(DWGCorpus, CopiesCutShortFailCleanly) {
  for (const char* Name : {"sample_2000.dwg", "example_r14.dwg", "2004_Line.dwg", "2007_Line.dwg",
                           "2010_Text.dwg", "2013_Text.dwg"}) {
    const std::vector<uint8_t> Whole = DWGCorpusBytes(Name);
    for (const double Part : {0.02, 0.3, 0.6, 0.95, 0.999}) {
      SCOPED_TRACE(std::string(Name) + " " + std::to_string(Part));
      std::vector<uint8_t> Cut(Whole.begin(), Whole.begin() + ptrdiff_t(Whole.size() * Part));
      std::string Error;
      auto P = LoadDWG(Cut, &Error);
      EXPECT_FALSE(TkvCADImage::IsLoading());
      EXPECT_EQ(P->GetConverter()->GetStatus(), stDefault);
    }
  }
}

} // namespace dwgcorpus_test
