// The paper layouts of DWG drawings against those of their DXF twins: the same layout names, the
// same kinds and counts of entities on each sheet, the same viewports, and extents that agree.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "DWGTestSupport.h"
#include "TestSupportInk.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/PlotSettings.h"
#include "model/Viewport.h"
#include "readers/cad/dwg/DWGImage.h"
#include "readers/cad/dxf/DXFImage.h"

// Names of this file apart from those of the other tests compiled with it.
namespace dwgpaper_test {

using namespace kvtest;

namespace {

struct TSheet {
  std::string Kinds; // "KIND count" per kind, in name order
  std::vector<std::string> Viewports;
  TFRect Box = BadFRect;
  bool Paper = false;
};

std::string Num(double A) {
  std::ostringstream S;
  S.precision(6);
  S << std::fixed << (std::abs(A) < 5e-7 ? 0.0 : A);
  return S.str();
}

// The paper layouts of a drawing by name.
std::map<std::string, TSheet> Sheets(TkvCADImage& APicture) {
  std::map<std::string, TSheet> M;
  TkvDXFConverter* C = APicture.GetConverter();
  for (int32_t I = 0; I < C->GetLayoutsCount(); ++I) {
    TkvDXFLayout* L = C->GetLayout(I);
    if (!L || L->IsModel()) continue;
    TSheet& S = M[L->GetName()];
    std::map<std::string, int32_t> Kinds;
    if (TkvDXFBlock* B = L->GetPaperSpaceBlock())
      for (int32_t J = 0; J < B->GetCount(); ++J) {
        TkvDXFEntity* E = B->GetEntity(J);
        ++Kinds[TkvDXFEntity::EntNameOfClass(E->GetClass().GetClassName())];
        if (auto* V = EntityCast<TkvDXFViewport>(E))
          S.Viewports.push_back(Num(V->GetPSpaceCenter().X) + "," + Num(V->GetPSpaceCenter().Y) +
                                " " + Num(V->GetPSpaceWidth()) + "x" + Num(V->GetPSpaceHeight()));
      }
    for (const auto& [K, N] : Kinds)
      S.Kinds += K + " " + std::to_string(N) + " ";
    S.Box = L->GetBox();
    S.Paper = L->UsingPlotSettings();
  }
  return M;
}

std::string Describe(const std::map<std::string, TSheet>& A) {
  std::ostringstream S;
  for (const auto& [Name, Sheet] : A) {
    S << Name << ": " << Sheet.Kinds << "| paper " << Sheet.Paper << " | box ";
    if (IsBadFRect(Sheet.Box))
      S << "none";
    else
      S << Num(Sheet.Box.Left) << "," << Num(Sheet.Box.Bottom) << " " << Num(Sheet.Box.Right) << ","
        << Num(Sheet.Box.Top);
    for (const std::string& V : Sheet.Viewports)
      S << " | viewport " << V;
    S << "\n";
  }
  return S.str();
}

} // namespace

// Every paper layout of the twins: names, entities by kind, viewports, sheet and extents. The
// R13 and R14 twins keep their layouts as proxy objects, so those DWGs are held against the
// R2000 twin of the same drawing.
TEST(DWGPaperLayouts, SheetsAgreeWithTheDXFTwins) {
  const std::pair<const char*, const char*> Rows[] = {
      {"example_2000", "example_2000"}, {"example_2004", "example_2004"},
      {"example_2007", "example_2007"}, {"example_2010", "example_2010"},
      {"example_2013", "example_2013"}, {"example_r14", "example_2000"},
      {"example_r13", "example_2000"},  {"sample_2000", "sample_2000"}};
  for (const auto& [Name, Twin] : Rows) {
    SCOPED_TRACE(Name);
    std::string Error;
    auto D = LoadDWG(DWGCorpusBytes(std::string(Name) + ".dwg"), &Error);
    EXPECT_EQ(Error, "");
    auto X = NewCADImage<TkvCADdxfImage>();
    X->LoadFromFile(CorpusFile(std::string("dwg/") + Twin + ".dxf").string());
    const auto A = Sheets(*D), B = Sheets(*X);
    EXPECT_EQ(Describe(A), Describe(B));
    for (const auto& [Layout, Sheet] : B) {
      const auto It = A.find(Layout);
      if (It == A.end() || IsBadFRect(Sheet.Box) || IsBadFRect(It->second.Box)) continue;
      for (auto Side : {&TFRect::Left, &TFRect::Right, &TFRect::Top, &TFRect::Bottom})
        EXPECT_NEAR(It->second.Box.*Side, Sheet.Box.*Side, 1e-6) << Layout;
    }
  }
}

// Layout1 of the R2000 drawing, shown as the viewer shows it (the layout fitted to the window):
// the DWG draws its sheet and viewport where the DXF twin draws them.
TEST(DWGPaperLayouts, Layout1DrawsLikeItsTwin) {
  std::string Error;
  auto D = LoadDWG(DWGCorpusBytes("example_2000.dwg"), &Error);
  auto X = NewCADImage<TkvCADdxfImage>();
  X->LoadFromFile(CorpusFile("dwg/example_2000.dxf").string());
  std::unique_ptr<TDC> Drawn[2];
  int32_t I = 0;
  for (TkvCADImage* P : {static_cast<TkvCADImage*>(D.get()), static_cast<TkvCADImage*>(X.get())}) {
    TkvDXFLayout* L = P->GetConverter()->LayoutByName("Layout1");
    ASSERT_NE(L, nullptr);
    P->SetCurrentLayout(L);
    P->SetBackgroundColor(0xFFFFFF);
    P->SetDefaultColor(0);
    Drawn[I] = std::make_unique<TDC>(240, 160);
    Drawn[I]->FillRect({0, 0, 240, 160}, TBrushSpec::Solid(0xFFFFFF));
    Drawn[I]->SetAntialias(false);
    P->Draw(*Drawn[I], {0, 0, 240, 160});
    ++I;
  }
  const TInkScore S = InkIoU(*Drawn[0], *Drawn[1], 1);
  EXPECT_GT(S.RefInk, 500);
  EXPECT_GT(S.IoU, 0.95);
}

} // namespace dwgpaper_test
