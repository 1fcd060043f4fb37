// A coordinate that no DXF file can hold (NaN, an infinity) fails the save in the same way in
// both DXF writers: the document walker and the metafile converter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>

#include "WritersTestSupport.h"
#include "export/MetafileToDXF.h"
#include "foundation/kvDXFGroups.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Line.h"
#include "platform/Streams.h"
#include "writers/CADtoDXF.h"

namespace {

std::string ReadAll(const std::filesystem::path& AFile) {
  std::ifstream F(AFile, std::ios::binary);
  std::ostringstream S;
  S << F.rdbuf();
  return S.str();
}

// The message of the save's error over a file that exists; the file must be left as it was.
template <class F> std::string SaveError(const std::filesystem::path& AFile, F ASave) {
  kvtest::WriteFileBytes(AFile, "old");
  std::string Message = "(no error)";
  try {
    ASave(AFile.string());
  } catch (const EDXFValueError& E) {
    Message = E.what();
  }
  EXPECT_EQ(ReadAll(AFile), "old") << Message;
  return Message;
}

} // namespace

TEST(DXFNonFinite, BothWritersFailTheSaveNamingTheGroupAndKeepTheOldFile) {
  const std::filesystem::path Dir(KV_TEST_OUTPUT_DIR);
  std::filesystem::create_directories(Dir);
  const std::filesystem::path File = Dir / ("nonfinite_" + std::to_string(getpid()) + ".dxf");
  for (double Bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    // A line whose end has a bad Y (group 21 in both).
    auto P = kvtest::NewDrawing();
    TkvDXFConverter* Doc = P->GetConverter();
    auto L = MakeEntity<TkvDXFLine>();
    L->SetPoint({0, 0, 0});
    L->SetPoint1({1, Bad, 0});
    Doc->AssignHandle(L.get());
    Doc->Loads(AddChild(Doc->GetModelSpaceBlock(), std::move(L)));
    const std::string Walker = SaveError(File, [&](const std::string& AName) {
      auto W = NewExport<TkvCADtoDXF>(P.get());
      W->SaveToFile(AName);
    });

    TkvDXFExport X;
    TdxfExportData D;
    D.Point = {0, 0, 0};
    D.Point1 = {1, Bad, 0};
    X.AddLine(D);
    const std::string Converter =
        SaveError(File, [&](const std::string& AName) { X.SaveToFile(AName); });

    EXPECT_EQ(Walker.rfind("DXF group 21: the value is ", 0), 0u) << Walker;
    EXPECT_EQ(Walker, Converter);
    // The converter is as it was: without the line it saves.
    TStringStream S;
    EXPECT_THROW(X.SaveToStream(S), EDXFValueError);
    X.Clear();
    EXPECT_NO_THROW(X.SaveToStream(S));
  }
  std::filesystem::remove(File);
}

// An insert given a bad point raises at once and leaves no half record in the list.
TEST(DXFNonFinite, AConverterInsertWithABadPointLeavesNothing) {
  TkvDXFExport X;
  X.BeginBlock("B");
  X.EndBlock();
  TdxfExportData D;
  D.Text = "B";
  D.Scale = {1, 1, 1};
  TStringStream Before;
  X.SaveToStream(Before);
  D.Point = {std::numeric_limits<double>::quiet_NaN(), 0, 0};
  EXPECT_THROW(X.Insert(D), EDXFValueError);
  TStringStream After;
  X.SaveToStream(After);
  EXPECT_EQ(After.GetDataString(), Before.GetDataString());
}
