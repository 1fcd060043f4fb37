// The LAYOUT objects of DWG files: every field through the write and read policies, and the
// paper layouts of a drawing through a written file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DWGRecordPolicies.h"
#include "WritersTestSupport.h"
#include "formats/dwg/DWGLayoutRecord.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/PlotSettings.h"
#include "model/entities/Line.h"
#include "platform/Clock.h"
#include "platform/Streams.h"
#include "readers/cad/dwg/DWGImage.h"
#include "writers/CADtoDWG.h"

namespace {

// The count of viewports comes from R2004 only.
TEST(DWGLayoutRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  kvtest::ExpectEveryFieldBack<TdwgLayoutFields>(
      [](auto& io, TdwgLayoutFields& F) { DescribeLayout(io, F); }, {}, {},
      {acR2000, acR2004, acR2007, acR2010});
}

// Paper layouts with something on them keep their names, order, plot settings and paper-space
// blocks through a file.
TEST(DWGLayoutRecord, PaperLayoutsComeBackFromAWrittenFile) {
  auto Written = kvtest::NewDrawing();
  TkvDXFConverter* Doc = Written->GetConverter();
  const std::vector<std::string> Sheets = {"Sheet A", "Plan 2"};
  for (const std::string& Name : Sheets) {
    auto L = MakeEntity<TkvDXFLayout>();
    L->SetName(Name);
    TkvDXFLayout* Added = L.get();
    ASSERT_GE(Doc->AddLayout(std::move(L)), 0);
    // A layout with nothing on its sheet is not kept.
    auto Line = MakeEntity<TkvDXFLine>();
    Line->SetPoint1({10, 5, 0});
    Doc->AssignHandle(Line.get());
    Doc->Loads(AddChild(Added->GetPaperSpaceBlock(), std::move(Line)));
    TkvPlotSettingsData& D = *Added->GetPlotSettings()->GetPData();
    D.PaperSize = Name + " paper";
    D.PlotPaperSize = {420, 297};
  }
  Written->SetCurrentLayout(Written->GetLayout(1));

  auto Read = kvtest::DWGWrittenAndRead(Written.get());
  ASSERT_EQ(Read->GetLayoutsCount(), 3);
  EXPECT_EQ(Read->GetLayout(0)->GetName(), "Model");
  for (size_t I = 0; I < Sheets.size(); ++I) {
    SCOPED_TRACE(Sheets[I]);
    TkvDXFLayout* L = Read->GetLayout(int32_t(I + 1));
    EXPECT_EQ(L->GetName(), Sheets[I]);
    const TkvPlotSettingsData& D = L->GetPlotSettings()->GetData();
    EXPECT_EQ(D.PaperSize, Sheets[I] + " paper");
    EXPECT_EQ(D.PlotPaperSize.X, 420);
    EXPECT_EQ(D.PlotPaperSize.Y, 297);
    ASSERT_NE(L->PeekPaperSpaceBlock(), nullptr);
    EXPECT_EQ(L->PeekPaperSpaceBlock()->GetLayout(), L);
  }
}

} // namespace
