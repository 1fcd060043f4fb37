#pragma once
// Our picture of an SVG file in a frame of its units, and the same file as rsvg-convert
// (librsvg2-bin) draws it, compared by ink (or by colour, MaxRegionColourError).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "TestSupportInk.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFConv.h"
#include "platform/DC.h"
#include "platform/PngImage.h"
#include "readers/svg_dwf_stl/SVGImage.h"

namespace kvtest {

// The frame x .. x + w, y .. y + h of SVG units (Y down), APixW x APixH pixels, white ground,
// default colour black, no smoothing.
inline std::unique_ptr<TDC> DrawSVGFrame(TkvSVGImage& P, double X, double Y, double W, double H,
                                         int32_t APixW, int32_t APixH) {
  P.SetCurrentLayout(P.GetConverter()->GetModelLayout());
  P.SetBackgroundColor(0xFFFFFF);
  P.SetDefaultColor(0);
  P.SetCustomDraw(false);
  // Drawing units are SVG units with Y mirrored: the frame spans x .. x + w, -(y + h) .. -y.
  const double S = APixW / W;
  TFMatrix M = MakeScaleMatrix(S, -S, S);
  M = MultiplyMatrices(MakeTranslationMatrix(-X, Y, 0), M);
  M = MultiplyMatrices(M, MakeTranslationMatrix(-0.5, -0.5, 0));
  P.SetDrawMatrix(M);
  auto C = std::make_unique<TDC>(APixW, APixH);
  C->SetAntialias(false);
  P.Draw(*C, {0, 0, APixW, APixH});
  return C;
}

struct TPeerPictures {
  std::unique_ptr<TDC> Ours, Peer; // Peer null when rsvg-convert drew none
};

// The SVG file AFile (whose root is AW x AH units) drawn by us and by rsvg-convert at AScale
// pixels a unit; both pictures are kept in the test output folder (svg_peer/NAME.png,
// NAME_rsvg.png).
inline TPeerPictures DrawFileWithRsvg(const std::string& AName, const std::filesystem::path& AFile,
                                      double AW, double AH, double AScale = 1) {
  const std::filesystem::path Dir = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "svg_peer";
  std::filesystem::create_directories(Dir);
  const std::filesystem::path Ref = Dir / (AName + "_rsvg.png");
  std::filesystem::remove(Ref);
  const int32_t PW = int32_t(AW * AScale + 0.5), PH = int32_t(AH * AScale + 0.5);
  const std::string Cmd = "rsvg-convert -b white -w " + std::to_string(PW) + " -h " +
                          std::to_string(PH) + " -o '" + Ref.string() + "' '" + AFile.string() +
                          "' >/dev/null 2>&1";
  if (std::system(Cmd.c_str()) != 0 || !std::filesystem::exists(Ref)) {
    ADD_FAILURE() << "rsvg-convert did not draw " << AName << " (package librsvg2-bin)";
    return {};
  }
  TPngImage Png;
  Png.LoadFromFile(Ref.string());
  TPeerPictures R;
  R.Peer = std::make_unique<TDC>(Png.GetWidth(), Png.GetHeight());
  Png.Draw(*R.Peer, {0, 0, Png.GetWidth(), Png.GetHeight()});
  auto P = NewCADImage<TkvSVGImage>();
  P->LoadFromFile(AFile.string());
  R.Ours = DrawSVGFrame(*P, 0, 0, AW, AH, Png.GetWidth(), Png.GetHeight());
  EXPECT_TRUE(R.Ours->SaveToPngFile((Dir / (AName + ".png")).string()));
  return R;
}

// The same of the text ASvg, kept as svg_peer/NAME.svg.
inline TPeerPictures DrawWithRsvg(const std::string& AName, const std::string& ASvg, double AW,
                                  double AH, double AScale = 1) {
  const std::filesystem::path Dir = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "svg_peer";
  std::filesystem::create_directories(Dir);
  const std::filesystem::path File = Dir / (AName + ".svg");
  std::ofstream(File, std::ios::binary) << ASvg;
  return DrawFileWithRsvg(AName, File, AW, AH, AScale);
}

inline TInkScore CompareWithRsvg(const std::string& AName, const std::string& ASvg, double AW,
                                 double AH, double AScale = 1) {
  const TPeerPictures P = DrawWithRsvg(AName, ASvg, AW, AH, AScale);
  if (!P.Peer) return {0, 0, 0, 0, 0};
  return InkIoU(*P.Ours, *P.Peer, 1);
}

} // namespace kvtest
