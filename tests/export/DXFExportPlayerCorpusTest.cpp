// Every corpus drawing with a reference frame, drawn by the renderer into a metafile and played
// by the converter's player: the figures, drawn back, show what the platform's metafile player
// draws of the same metafile.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <regex>
#include <sstream>

#include "TestSupport.h"
#include "TestSupportInk.h"
#include "export/DXFExport.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "platform/Metafile.h"
#include "platform/Numbers.h"
#include "readers/cad/dxf/DXFImage.h"

namespace {

// Takes the first width and the first height found in the text by pattern, without parsing the
// JSON. A missing file, a missing number or a zero gives false, and the caller then skips the
// drawing.
bool ReadFrameSize(const std::filesystem::path& AJson, int32_t& W, int32_t& H) {
  std::ifstream In(AJson);
  std::stringstream S;
  S << In.rdbuf();
  const std::string T = S.str();
  std::smatch M;
  if (!std::regex_search(T, M, std::regex("\"width\"\\s*:\\s*([0-9]+)"))) return false;
  W = std::stoi(M[1]);
  if (!std::regex_search(T, M, std::regex("\"height\"\\s*:\\s*([0-9]+)"))) return false;
  H = std::stoi(M[1]);
  return W > 0 && H > 0;
}

// Figures have Y growing upward with the page below zero, so a point at 10,-20 is the pixel 10,20.
TPoint Pixel(const TFPoint& P) {
  return {RoundToInt(P.X), RoundToInt(-P.Y)};
}

// Points of an arc of the centre C: circular (angles in degrees, radius R) or elliptic (major
// axis M, ratio R, angles in radians).
std::vector<TPoint> ArcPoints(const TFPoint& C, const TFPoint& M, double R, double A0, double A1,
                              bool AElliptic) {
  if (!AElliptic) {
    A0 *= std::numbers::pi / 180;
    A1 *= std::numbers::pi / 180;
  }
  // Makes the arc run forward from A0: 350 to 10 degrees becomes 350 to 370. Equal angles become a
  // full turn.
  while (A1 <= A0)
    A1 += 2 * std::numbers::pi;
  std::vector<TPoint> Out;
  // 97 points, both ends included, so a full turn closes on its first point.
  for (int I = 0; I <= 96; ++I) {
    const double T = A0 + (A1 - A0) * I / 96;
    // The minor axis is M turned by 90 degrees and scaled by R: with M = 10,0 and R = 0.5 a
    // quarter turn ends at C + 0,5.
    const TFPoint P = AElliptic ? TFPoint{C.X + M.X * std::cos(T) - R * M.Y * std::sin(T),
                                          C.Y + M.Y * std::cos(T) + R * M.X * std::sin(T), 0}
                                : TFPoint{C.X + R * std::cos(T), C.Y + R * std::sin(T), 0};
    Out.push_back(Pixel(P));
  }
  return Out;
}

// The figures drawn with thin pens, fills solid; texts are left out (the pictures draw their
// texts as outlines).
void DrawFigures(const TkvDXFExport& X, TDC& DC) {
  for (const auto& F : X.Figures()) {
    const TdxfExportData& D = F->Data();
    TPenSpec Pen;
    Pen.Color = TColor(D.Color);
    DC.SetPen(Pen);
    DC.SetBrush(TBrushSpec::Clear());
    std::vector<TPoint> L;
    if (auto* H = dynamic_cast<const TkvExpDXFHatch*>(F.get())) {
      DC.SetBrush(TBrushSpec::Solid(TColor(D.Color)));
      // The null pen keeps the fill from growing by an outline.
      DC.SetPen(TPenSpec{PS_NULL});
      std::vector<TPoint> All;
      std::vector<int32_t> Counts;
      if (H->GetBoundaryType() == hbtCircle || H->GetBoundaryType() == hbtEllipse) {
        All = ArcPoints(D.Point, D.Point1, D.Radius, 0,
                        H->GetBoundaryType() == hbtCircle ? 360 : 2 * std::numbers::pi,
                        H->GetBoundaryType() == hbtEllipse);
        Counts.push_back(int32_t(All.size()));
      } else {
        // All loops go into one PolyPolygon call, since an inner loop can cut a hole only when it
        // is filled together with the outer one. Empty loops add no count.
        for (int32_t B = 0; B < H->GetBndAmount(); ++B) {
          const int32_t N = H->GetPointsNumber(B);
          for (int32_t I = 0; I < N; ++I)
            All.push_back(Pixel(H->GetPoint(B, I)));
          if (N) Counts.push_back(N);
        }
      }
      if (!Counts.empty()) DC.PolyPolygon(All.data(), Counts.data(), Counts.size());
      continue;
    }
    if (auto* P = dynamic_cast<const TkvExpDXFPolyline*>(F.get())) {
      for (const TFPoint& Q : P->Points())
        L.push_back(Pixel(Q));
      // Flag value 1 marks a closed polyline; repeating the first point draws the closing side.
      if ((D.Flags & 1) && !L.empty()) L.push_back(L.front());
      // A Bezier chain has one start point and three more per curve, so 4, 7 or 10 points qualify;
      // other counts are joined by straight lines.
      if (dynamic_cast<const TkvExpDXFPolyBezier*>(F.get()) && L.size() >= 4 &&
          (L.size() - 1) % 3 == 0)
        DC.PolyBezier(L.data(), L.size());
      else
        DC.Polyline(L.data(), L.size());
      continue;
    }
    if (dynamic_cast<const TkvExpDXFLine*>(F.get())) {
      L = {Pixel(D.Point), Pixel(D.Point1)};
    } else if (dynamic_cast<const TkvExpDXFRectangle*>(F.get())) {
      L = {Pixel(D.Point), Pixel({D.Point1.X, D.Point.Y, 0}), Pixel(D.Point1),
           Pixel({D.Point.X, D.Point1.Y, 0}), Pixel(D.Point)};
    } else if (auto* E = dynamic_cast<const TkvExpDXFEllipse*>(F.get())) {
      L = E->IsEllipse() ? ArcPoints(D.Point, D.Point1, D.Radius, 0, 2 * std::numbers::pi, true)
                         : ArcPoints(D.Point, {}, D.Radius, 0, 360, false);
    } else if (auto* A = dynamic_cast<const TkvExpDXFArc*>(F.get())) {
      L = ArcPoints(D.Point, D.Point1, D.Radius, D.StartAngle, D.EndAngle,
                    A->GetType() == atEllipse);
    } else if (dynamic_cast<const TkvExpDXFPixel*>(F.get())) {
      const TPoint Q = Pixel(D.Point);
      DC.SetPixel(Q.X, Q.Y, TColor(D.Color));
    }
    // Pixels were drawn above and leave L empty, as do texts and other kinds without a branch.
    if (L.size() > 1) DC.Polyline(L.data(), L.size());
  }
}

} // namespace

TEST(DXFExportPlayerCorpus, PlayedFiguresDrawWhatTheMetafileDraws) {
  const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "emf_dxf";
  std::filesystem::create_directories(Out);
  std::vector<std::filesystem::path> Files = kvtest::CorpusFiles("dxf", {".dxf"});
  for (const auto& P : kvtest::CorpusFiles("dwg", {".dxf"}))
    Files.push_back(P);
  int Compared = 0;
  const TDeviceMetrics Screen = GetScreenMetrics();
  for (const auto& File : Files) {
    const std::string Name = File.stem().string();
    int32_t W = 0, H = 0;
    const auto Json = kvtest::CorpusRoot() / "ref" / "dxf" / (Name + ".json");
    if (!std::filesystem::exists(Json) || !ReadFrameSize(Json, W, H)) continue;
    SCOPED_TRACE(Name);
    auto Picture = NewCADImage<TkvCADdxfImage>();
    try {
      Picture->LoadFromFile(File.string());
    } catch (const std::exception&) {
      // broken files keep what was read
    }
    Picture->SetCurrentLayout(Picture->GetConverter()->GetLayout(0));
    // DrawFigures uses thin pens and leaves texts out, so the picture is drawn without line
    // weights and with its texts as outlines; otherwise the two canvases would differ by design.
    Picture->SetIsShowLineWeight(false);
    Picture->SetTTFMode(ttfPolyPolygon);
    // A metafile's frame is measured in hundredths of a millimetre: at 0.25 mm per pixel, 800
    // pixels are 800 * 0.25 * 100 = 20000.
    std::unique_ptr<TMetafile> M = Picture->ExportToMetafile(
        RoundToInt(W * Screen.MmPerPixelX() * 100), RoundToInt(H * Screen.MmPerPixelY() * 100));
    ASSERT_TRUE(M);
    TDC Ref(W, H);
    Ref.SetAntialias(false);
    // The reference is played from the same metafile data, so an error of the renderer appears in
    // both pictures and does not count against the converter.
    PlayEnhMetafile(Ref, M->GetData(), {0, 0, W, H});
    TkvDXFExport X;
    X.LoadFromMetafile(*M);
    TDC Ours(W, H);
    Ours.SetAntialias(false);
    DrawFigures(X, Ours);
    // Written before the score is checked, so the pictures are there to look at when it is too
    // low.
    EXPECT_TRUE(Ours.SaveToPngFile((Out / (Name + "_figures.png")).string()));
    EXPECT_TRUE(Ref.SaveToPngFile((Out / (Name + "_emf.png")).string()));
    M->SaveToFile((Out / (Name + ".emf")).string());
    const kvtest::TInkScore Score = kvtest::InkIoU(Ours, Ref, 1);
    // Glyphs filled in their pen's colour keep the fill alone, without the pen's one-pixel edge:
    // a page of small texts loses that much ink.
    const double Floor = Name == "mtext_complex_inline_codes" ? 0.85 : 0.9;
    EXPECT_GE(Score.IoU, Floor) << "precision " << Score.Precision << " recall " << Score.Recall
                                << " ink " << Score.OursInk << "/" << Score.RefInk << " figures "
                                << X.Figures().size();
    ++Compared;
  }
  // Drawings without a reference are skipped silently; this keeps the test from passing when none
  // or few are found.
  EXPECT_GT(Compared, 30);
}
