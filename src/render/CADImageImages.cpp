// Draw procedures of raster images: the clip of the image entity, the picture stretched into its
// box when it lies square on the screen, otherwise drawn onto its parallelogram through the
// vector-graphics layer (in tiles when that layer runs out of memory).
#include <algorithm>
#include <cmath>

#include "fonts/GDIPLUSGraphics.h"
#include "fonts/GDIPLUSImage.h"
#include "fonts/kvBitmap.h"
#include "foundation/kvStringListsRegions.h"
#include "model/DXFConv.h"
#include "model/entities/ImageEnt.h"
#include "platform/Bitmap.h"
#include "platform/Exception.h"
#include "platform/Metafile.h"
#include "platform/Picture.h"
#include "render/CADImage.h"
#include "render/kvSelection.h"

namespace {

// Degrees counter-clockwise on the screen (Y grows downwards), in [0, 360).
double ScreenAngle(const TPoint& AFrom, const TPoint& ATo) {
  // The Y difference is negated because screen Y grows downwards: from (0, 0) to (0, -10) gives 90
  // degrees. Subtracting as doubles avoids integer overflow for far-off points.
  const double A = std::atan2(-(double(ATo.Y) - AFrom.Y), double(ATo.X) - AFrom.X) * 180 /
                   3.14159265358979323846;
  return A < 0 ? A + 360 : A;
}

uint32_t OpaqueARGB(TColor C) {
  // TColor has red in the low byte and ARGB has it in bits 16 to 23, so red and blue change
  // places: 0x0000FF becomes 0xFFFF0000.
  return 0xFF000000u | ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
}

// A bitmap copy of any graphic, at its own size.
std::unique_ptr<TBitmap> BitmapOf(TGraphic& AGraphic) {
  // A bitmap is copied in its own format. Other graphics are drawn on white in 32 bits, and the
  // result is null when their size is empty or beyond the limits, which callers must check.
  if (auto* B = dynamic_cast<TBitmap*>(&AGraphic)) {
    auto Copy = std::make_unique<TBitmap>();
    Copy->Assign(*B);
    return Copy;
  }
  const int32_t W = AGraphic.GetWidth(), H = AGraphic.GetHeight();
  // The sides are checked before the product, which is formed in 64 bits so that large sides
  // cannot wrap round to a small count.
  if (W <= 0 || H <= 0 || W > MaxGraphicSide || H > MaxGraphicSide ||
      int64_t(W) * H > MaxGraphicPixels)
    return nullptr;
  auto B = std::make_unique<TBitmap>(W, H, pf32bit);
  try {
    B->GetCanvas().FillRect({0, 0, W, H}, TBrushSpec::Solid(clWhite));
  } catch (const EInvalidGraphic&) {
    // Wider or taller than a canvas can be (a hostile cell array): drawn as its outline.
    return nullptr;
  }
  AGraphic.Draw(B->GetCanvas(), {0, 0, W, H});
  B->FreeCanvas();
  return B;
}

bool IsOneBitGraphic(const TGraphic* G) {
  if (auto* B = dynamic_cast<const TBitmap*>(G)) return B->GetPixelFormat() == pf1bit;
  if (auto* K = dynamic_cast<const TkvBitmap*>(G)) return K->GetPixelFormat() == pf1bit;
  return false;
}

double ScreenDistance(const TPoint& A, const TPoint& B) {
  return std::hypot(double(B.X) - A.X, double(B.Y) - A.Y);
}

} // namespace

// Picks the graphic to draw for the image, possibly a reduced copy that suits its size on the
// screen. AGraphic is set even when the answer is false, which means that no reduced copy was
// considered: there is no graphic, it is a metafile, or the image uses GDI+.
bool TkvCADImage::GetRasterForImage(TkvDXFImageEnt& AImage, TGraphic*& AGraphic,
                                    const TPoint (&ACorners)[4]) {
  TPicture* Pic = AImage.GetPicture();
  AGraphic = Pic ? Pic->GetGraphic() : nullptr;
  if (!AGraphic || AImage.UseGDIPlusImage() || dynamic_cast<TMetafile*>(AGraphic)) return false;
  if (FCachingRasterMode == crmNone) return true;
  AImage.ConvertPictureToBitmap();
  // Read again, because the conversion above may have put another graphic into the picture.
  AGraphic = Pic->GetGraphic();
  if (!AGraphic) return true;
  const double A = ScreenDistance(ACorners[0], ACorners[1]);
  // The corners run round the quad, so the V end is number 3, not 2.
  const double B = ScreenDistance(ACorners[0], ACorners[3]);
  const double W = AGraphic->GetWidth(), H = AGraphic->GetHeight();
  // The U edge spans the picture's width, the V edge its height.
  auto Fits = [&](double ADiv) { return A <= W / ADiv && B <= H / ADiv; };
  int32_t Mode = 0;
  // The reduction is the largest that still leaves at least one source pixel per screen pixel. A
  // 4000 by 3000 picture shown at 500 by 375 takes 8; at 900 by 600 it takes 4, since 900 exceeds
  // 4000 / 8. Mode 0 draws the original.
  if (FCachingRasterMode == crmDoubleCache)
    Mode = Fits(8) ? 8 : Fits(4) ? 4 : 0;
  else
    Mode = Fits(4) ? 4 : 0;
  if (Mode == 0) return true;
  // An existing display bitmap is kept when the mode is unchanged or the source has more than one
  // bit per pixel, which saves rebuilding it on each zoom step.
  if (Mode != AImage.GetScaleMode() && (!AImage.GetDisplayBitmap() || IsOneBitGraphic(AGraphic)))
    AImage.UpdateDisplayBitmap(Mode);
  if (TGraphic* D = AImage.GetDisplayBitmap()) AGraphic = D;
  return true;
}

void TkvCADImage::DrawImageEnt(TkvDXFEntity* AEntity) {
  auto* I = dynamic_cast<TkvDXFImageEnt*>(AEntity);
  if (!I) return;
  // One clip point or none encloses no area, so the picture is drawn unclipped and without the
  // frame step below.
  if (I->GetClipPointsCount() <= 1) return DrawImagePicture(AEntity);
  const Region R = CreateEntityRegion(*I);
  if (FIsIterator) {
    const int32_t Saved = SaveOutputState(AEntity);
    ClipByRegion(AEntity, R);
    DrawImagePicture(AEntity);
    RestoreOutputState(AEntity, Saved);
  } else if (FCanvas) {
    // The canvas clip is taken aside, narrowed by the image's region and put back after drawing.
    // The region is moved to canvas coordinates first, because the previous clip is already in
    // them.
    std::optional<Region> Previous = FCanvas->GetClipRgn();
    Region Clip = R;
    OffsetRgnByCanvasOrigin(*FCanvas, Clip);
    if (Previous) Clip = Clip & *Previous;
    FCanvas->SelectClipRgn(&Clip);
    DrawImagePicture(AEntity);
    FCanvas->SelectClipRgn(Previous ? &*Previous : nullptr);
  } else {
    DrawImagePicture(AEntity);
  }
  // The frame follows the document's image-frame switch on the screen and in exports alike.
  if (FConverter->GetDisplayImageFrame()) DrawPolyline(AEntity);
}

void TkvCADImage::DrawImagePicture(TkvDXFEntity* AEntity) {
  auto* I = dynamic_cast<TkvDXFImageEnt*>(AEntity);
  if (!I || !FShowImages) return;
  TPicture* Pic = I->GetPicture();
  if (!Pic || !Pic->GetGraphic() || Pic->GetGraphic()->GetEmpty()) return;
  const TPoint Origin = GetPoint(I->GetPoint()), UEnd = GetPoint(I->GetPoint1()),
               VEnd = GetPoint(I->GetPoint2()), Opposite = GetPoint(I->GetPoint3());
  // The corners go round the edge and return to the origin, so the same five points serve as
  // polygon and as closed outline.
  const TPoint Quad[5] = {Origin, UEnd, Opposite, VEnd, Origin};
  double UAngle = ScreenAngle(Origin, UEnd), VAngle = ScreenAngle(Origin, VEnd);
  // Marked as a filled quad, so that a pick anywhere inside finds the image. Bit 2 of the extra
  // flags leaves it out.
  if (TkvSelectionMatrix* Sel = UsableMatrix(); Sel && (I->GetFlagsEx() & 2) == 0) {
    AddToSelectionMatrix(AEntity);
    Sel->GetBrush().SetStyle(bsSolid);
    Sel->Changed();
    Sel->GetHandle().Polygon(Quad, 5);
    Sel->GetBrush().SetStyle(bsClear);
  }
  TGraphic* Graphic = nullptr;
  GetRasterForImage(*I, Graphic, {Origin, UEnd, Opposite, VEnd});
  if (!Graphic || Graphic->GetEmpty()) return;
  const bool Square = SnapZeroAndRightAngle(UAngle, VAngle);
  // GDI+ takes the cases a plain stretch cannot show: turned or skewed images, transparency,
  // metafiles and output to an iterator.
  if (FLibraryGDIPlusExists &&
      (FIsIterator || !IsRightAngleRotation(UAngle) || dynamic_cast<TMetafile*>(Graphic) ||
       I->GetTransparency() || !Square))
    return DrawImageGDIPlus(AEntity, *Graphic, Origin, UEnd, VEnd, Opposite);
  // The box grows by a pixel to the right and down; the 64-bit sum keeps a side at INT32_MAX from
  // wrapping.
  FIRect.Right = int32_t(std::min<int64_t>(int64_t(FIRect.Right) + 1, INT32_MAX));
  FIRect.Bottom = int32_t(std::min<int64_t>(int64_t(FIRect.Bottom) + 1, INT32_MAX));
  // Here a right-angled image is stretched into FIRect. One at another angle, which gets this far
  // just when GDI+ is absent, shows as its outline.
  if (IsRightAngleRotation(UAngle))
    DrawRasterGraphic(AEntity, *Graphic);
  else
    OutPolyline(AEntity, Quad, 5);
}

void TkvCADImage::DrawRasterGraphic(TkvDXFEntity* AEntity, TGraphic& AGraphic) {
  // The records of a metafile can draw beyond its frame, so the canvas is clipped to the image box
  // for the stretch and the earlier clip is restored afterwards.
  if (dynamic_cast<TMetafile*>(&AGraphic) && FCanvas && !FIsIterator) {
    std::optional<Region> Previous = FCanvas->GetClipRgn();
    Region Clip(FIRect);
    OffsetRgnByCanvasOrigin(*FCanvas, Clip);
    if (Previous) Clip = Clip & *Previous;
    FCanvas->SelectClipRgn(&Clip);
    OutStretchBitmap(AEntity, AGraphic);
    FCanvas->SelectClipRgn(Previous ? &*Previous : nullptr);
  } else {
    OutStretchBitmap(AEntity, AGraphic);
  }
  auto* I = dynamic_cast<TkvDXFImageEnt*>(AEntity);
  // On a black background a monochrome image is inverted in place after drawing, which exchanges
  // its black and white.
  if (I && I->GetIsMonoChrome() && FBackgroundColor == 0 && FCanvas && !FIsIterator)
    FCanvas->PatBlt(FIRect.Left, FIRect.Top, FIRect.Right - FIRect.Left, FIRect.Bottom - FIRect.Top,
                    DSTINVERT);
}

int32_t TkvCADImage::DrawImageOnParallelogram(TkvGDIPlusGraphics& G, TkvGDIPlusImage& AImage,
                                              const TkvGPointF (&ADest)[3], int32_t AWidth,
                                              int32_t AHeight, TkvGDIPlusImageAttributes* AAttr) {
  // The three points are where the top left, top right and bottom left of the source land; GDI+
  // derives the fourth, so any parallelogram is possible. The returned status lets the caller fall
  // back to tiles.
  return G.DrawImage(&AImage, ADest, 3, 0.0f, 0.0f, float(AWidth), float(AHeight), AAttr);
}

void TkvCADImage::DrawImageGDIPlus(TkvDXFEntity* AEntity, TGraphic& AGraphic, const TPoint& AOrigin,
                                   const TPoint& AUEnd, const TPoint& AVEnd,
                                   const TPoint& AOpposite) {
  // A sink receives the four corners and the graphic itself, with no bitmap made.
  if (FIsIterator) {
    if (FkvExpImageUV) FkvExpImageUV(AOrigin, AUEnd, AVEnd, AOpposite, AGraphic);
    return;
  }
  TDC* C = DrawCanvas();
  if (!C) return;
  const TPoint Quad[5] = {AOrigin, AUEnd, AOpposite, AVEnd, AOrigin};
  // Declared before Image, so the bitmap outlives the GDI+ object made from it.
  std::unique_ptr<TBitmap> Bitmap = BitmapOf(AGraphic);
  std::unique_ptr<TkvGDIPlusBitmap> Image;
  if (Bitmap) Image = std::make_unique<TkvGDIPlusBitmap>(Bitmap.get(), nullptr);
  auto G = TkvGDIPlusGraphics::FromHDC(C);
  // If the image cannot be prepared, its outline still shows where it lies.
  if (!Image || Image->GetStatusOfFunction() != Ok || !G) {
    C->Polyline(Quad, 5);
    return;
  }
  // The bitmap's top-left lands on the V end, its bottom-left on the origin.
  const TkvGPointF Dest[3] = {
      {float(AVEnd.X), float(AVEnd.Y)},
      {float(double(AUEnd.X) + AVEnd.X - AOrigin.X), float(double(AUEnd.Y) + AVEnd.Y - AOrigin.Y)},
      {float(AOrigin.X), float(AOrigin.Y)}};
  std::unique_ptr<TkvGDIPlusImageAttributes> Attr;
  auto* I = dynamic_cast<TkvDXFImageEnt*>(AEntity);
  // The colour key has equal lower and upper bounds, so exactly one colour turns transparent. It
  // applies to graphics that were bitmaps to begin with, not to others rendered on white.
  if (dynamic_cast<TBitmap*>(&AGraphic) && I && I->GetTransparency()) {
    Attr = std::make_unique<TkvGDIPlusImageAttributes>();
    const uint32_t Key = OpaqueARGB(I->GetTransparentColor());
    Attr->SetColorKey(Key, Key);
  }
  try {
    // Just a lack of memory leads to the tiles; another failure status is left as it is.
    if (DrawImageOnParallelogram(*G, *Image, Dest, Bitmap->GetWidth(), Bitmap->GetHeight(),
                                 Attr.get()) == OutOfMemory)
      DrawImageTiles(*G, *Bitmap, Dest, Attr.get());
  } catch (...) {
    // the image stays undrawn
  }
}

void TkvCADImage::DrawImageTiles(TkvGDIPlusGraphics& G, TBitmap& ABitmap,
                                 const TkvGPointF (&ADest)[3], TkvGDIPlusImageAttributes* AAttr) {
  const int32_t W = ABitmap.GetWidth(), H = ABitmap.GetHeight();
  if (W <= 0 || H <= 0) return;
  // Screen directions and lengths per image pixel along the top and the left edge.
  const double TopX = ADest[1].X - ADest[0].X, TopY = ADest[1].Y - ADest[0].Y;
  const double LeftX = ADest[2].X - ADest[0].X, LeftY = ADest[2].Y - ADest[0].Y;
  // One step along the image's X moves by U on the screen and one along its Y by V, which covers
  // rotation and skew without any angles.
  const double UX = TopX / W, UY = TopY / W, VX = LeftX / H, VY = LeftY / H;
  // The longer side decides the number of pieces. For 4000 by 3000 that is 8, the root rounds up
  // to 3, and tiles measure 1333 by 1000. The division drops a remainder, so a fourth column one
  // pixel wide follows.
  const int32_t N = std::max(1, int32_t(std::ceil(std::max(W, H) / 555.0)));
  const int32_t Side = int32_t(std::ceil(std::sqrt(double(N))));
  // At least 1, because a step of 0 would keep the loops below from ending.
  const int32_t TW = std::max(1, W / Side), TH = std::max(1, H / Side);
  TBitmap Source;
  Source.Assign(ABitmap);
  for (int32_t Y = 0; Y < H; Y += TH) {
    for (int32_t X = 0; X < W; X += TW) {
      // Tiles at the right and bottom edge are cut to what is left of the image.
      const int32_t CW = std::min(TW, W - X), CH = std::min(TH, H - Y);
      // One-bit sources are cut into 24-bit tiles, so that a tile holds colours instead of bits.
      TBitmap Tile(CW, CH, Source.GetPixelFormat() == pf1bit ? pf24bit : Source.GetPixelFormat());
      Tile.GetCanvas().BitBlt(0, 0, CW, CH, Source.GetCanvas(), X, Y, SRCCOPY);
      Tile.FreeCanvas();
      TkvGDIPlusBitmap Part(&Tile, nullptr);
      // A tile that fails is skipped and the others are still drawn.
      if (Part.GetStatusOfFunction() != Ok) continue;
      // The tile's corner is the image's corner plus X steps along U and Y steps along V. With U =
      // (0.5, 0), the tile at X = 1333 and Y = 0 starts 666.5 pixels to the right.
      const float PX = float(ADest[0].X + UX * X + VX * Y),
                  PY = float(ADest[0].Y + UY * X + VY * Y);
      const TkvGPointF D[3] = {{PX, PY},
                               {float(PX + UX * CW), float(PY + UY * CW)},
                               {float(PX + VX * CH), float(PY + VY * CH)}};
      DrawImageOnParallelogram(G, Part, D, CW, CH, AAttr);
    }
  }
}
