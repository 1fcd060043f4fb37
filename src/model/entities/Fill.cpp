/*
 * Paints a pattern fill into a bitmap, or turns the fill into an image entity. The drawing itself
 * is done by installed hooks; without them these methods give nullptr or False. CreateBMPFill
 * works out the fill's pixel box and the tile size, has CreateTile draw the pattern once and
 * repeats that tile over the bitmap kept in FImage. ConvertToImageEnt instead exports the fill to
 * a metafile and scales an image entity to the fill's box, which FillGroup adds to the fill's
 * group.
 */
#include "model/entities/Fill.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "fonts/kvImageHelpers.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainers.h"
#include "model/entities/ImageEnt.h"
#include "platform/Bitmap.h"
#include "platform/Graphic.h"

KV_ENTITY_CLASS_IMPL(TkvCADFill, TkvCADCurvePolygon)

namespace {

TkvFillPictureHooks FillPictureHooks;

// A pixel box; sides as wide as 64-bit integers, so that far-off drawings cannot overflow.
struct TPixelBox {
  int64_t Left, Top, Right, Bottom;
  int64_t Width() const { return Right - Left; }
  int64_t Height() const { return Bottom - Top; }
};

// Small enough for a double to hold each whole number exactly and for differences of two such
// values to fit in 64 bits.
constexpr double cFarPixels = 1e15;

double Clamp(double V) {
  // NaN is caught first because clamp would let it through, and converting it to an integer is
  // undefined.
  return std::isnan(V) ? 0 : std::clamp(V, -cFarPixels, cFarPixels);
}

// The pixels covering ABox under AMatrix; an empty extent is widened to one pixel.
TPixelBox PixelBox(const TFRect& ABox, const TFMatrix& AMatrix) {
  const TFRect B = TransformBoxCopy(ABox, AMatrix);
  // Rounded outwards, after min and max have undone any mirroring by the matrix: 2.3 to 5.1
  // becomes 2 to 6.
  TPixelBox R{int64_t(std::floor(Clamp(std::min(B.Left, B.Right)))),
              int64_t(std::floor(Clamp(std::min(B.Top, B.Bottom)))),
              int64_t(std::ceil(Clamp(std::max(B.Left, B.Right)))),
              int64_t(std::ceil(Clamp(std::max(B.Top, B.Bottom))))};
  if (R.Right == R.Left) ++R.Right;
  if (R.Bottom == R.Top) ++R.Bottom;
  return R;
}

// A tile of AWidth x AHeight units as whole pixels: its size rounded, wherever it lies, so that
// tiles repeat at the pattern's own period.
TPixelBox TileBox(double AWidth, double AHeight, const TFMatrix& AMatrix) {
  const TFRect B = TransformBoxCopy({0, AHeight, 0, AWidth, 0, 0}, AMatrix);
  // A side of 9.6 is 10 pixels everywhere; rounding outwards as PixelBox does would give 10 at 0.3
  // but 11 at 0.5. A small tile can come out as 0, which CreateBMPFill raises to 1.
  return {0, 0, int64_t(std::llround(Clamp(std::fabs(B.Right - B.Left)))),
          int64_t(std::llround(Clamp(std::fabs(B.Bottom - B.Top))))};
}

int64_t CeilPixels(double V) {
  return int64_t(std::ceil(Clamp(V)));
}

// Rounds towards minus infinity, so that a phase is never positive and tiles start at or before
// the bitmap's edge.
int64_t FloorDiv(int64_t A, int64_t B) {
  // C++ division truncates towards zero: -7 / 4 is -1 with remainder -3, so one is subtracted to
  // give -2. B must not be zero.
  const int64_t Q = A / B;
  return (A % B != 0 && (A < 0) != (B < 0)) ? Q - 1 : Q;
}

std::unique_ptr<TBitmap> NewClearBitmap(int32_t AWidth, int32_t AHeight, TColor AColor) {
  auto B = std::make_unique<TBitmap>(AWidth, AHeight, pf24bit);
  std::vector<uint8_t> Row(size_t(AWidth) * 3);
  for (size_t X = 0; X < size_t(AWidth); ++X) {
    // The 24-bit rows store blue, green, red. One row is prepared and copied to all the others.
    Row[X * 3] = GetBValue(AColor);
    Row[X * 3 + 1] = GetGValue(AColor);
    Row[X * 3 + 2] = GetRValue(AColor);
  }
  for (int32_t Y = 0; Y < AHeight; ++Y)
    std::memcpy(B->GetScanLine(Y), Row.data(), Row.size());
  B->PixelsChanged();
  return B;
}

void MakeTransparent(TBitmap& B) {
  B.SetTransparent(true);
  B.SetTransparentColor(TkvCADFill::Background);
}

// Copies ATile (24 bits) onto ADest (24 bits) with its top-left corner at (AX, AY), clipped.
void CopyTile(const TBitmap& ATile, TBitmap& ADest, int64_t AX, int64_t AY) {
  const int64_t X0 = std::max<int64_t>(AX, 0),
                X1 = std::min<int64_t>(AX + ATile.GetWidth(), ADest.GetWidth());
  const int64_t Y0 = std::max<int64_t>(AY, 0),
                Y1 = std::min<int64_t>(AY + ATile.GetHeight(), ADest.GetHeight());
  // Without this test a negative width would become a huge size_t in memcpy. An empty height needs
  // no test, as the loop does not run.
  if (X0 >= X1) return;
  for (int64_t Y = Y0; Y < Y1; ++Y)
    std::memcpy(ADest.GetScanLine(int32_t(Y)) + X0 * 3,
                ATile.GetScanLine(int32_t(Y - AY)) + (X0 - AX) * 3, size_t(X1 - X0) * 3);
}

} // namespace

// Returns the former hooks, so that a caller can put them back.
TkvFillPictureHooks SetFillPictureHooks(TkvFillPictureHooks AHooks) {
  return std::exchange(FillPictureHooks, AHooks);
}

TkvCADFill::TkvCADFill() = default;
TkvCADFill::~TkvCADFill() = default;

void TkvCADFill::SetStyleFill(TkvCADStyleFill* Value) {
  if (Value == FStyleFill) return;
  // Keeps the former local style alive until the method ends, past the copying from Value.
  std::unique_ptr<TkvCADStyleFill> Old = std::move(FLocalStyle);
  FStyleFill = Value;
  // A local style is copied and owned by this fill; another style is only pointed to and stays its
  // owner's.
  if (Value && Value->GetLocal()) {
    FLocalStyle = Value->NewInstance();
    FLocalStyle->Assign(*Value);
    FStyleFill = FLocalStyle.get();
  }
  // The bitmap still shows the former style.
  FImage.reset();
}

TkvCADStylePattern* TkvCADFill::GetPattern() const {
  return dynamic_cast<TkvCADStylePattern*>(FStyleFill);
}

std::unique_ptr<TBitmap> TkvCADFill::CreateTile(int32_t AWidth, int32_t AHeight,
                                                TkvCADImageClass AClass, const TFRect* AContent) {
  TkvCADStylePattern* P = GetPattern();
  if (!P || !FillPictureHooks.DrawTile || AWidth <= 0 || AHeight <= 0) return nullptr;
  std::unique_ptr<TBitmap> B = NewClearBitmap(AWidth, AHeight, Background);
  FillPictureHooks.DrawTile(P->GetEntities(), AContent ? *AContent : P->GetContainerBox(), AClass,
                            Background, *B);
  return B;
}

std::unique_ptr<TBitmap> TkvCADFill::CreateBMPPattern(int32_t AWidth, int32_t AHeight,
                                                      TkvCADImageClass AClass) {
  // An oversized request is cut down here, whereas CreateBMPFill gives up above MaxPatternSide.
  std::unique_ptr<TBitmap> B = CreateTile(std::min(AWidth, MaxPatternSide + 1),
                                          std::min(AHeight, MaxPatternSide + 1), AClass);
  if (B) MakeTransparent(*B);
  return B;
}

std::unique_ptr<TBitmap> TkvCADFill::CreateBMPPattern(int32_t AWidth, int32_t AHeight,
                                                      TkvCADImageClass AClass,
                                                      const TFRect& AContent) {
  std::unique_ptr<TBitmap> B = CreateTile(std::min(AWidth, MaxPatternSide + 1),
                                          std::min(AHeight, MaxPatternSide + 1), AClass, &AContent);
  if (B) MakeTransparent(*B);
  return B;
}

bool TkvCADFill::CreateBMPFill(const TFMatrix& AMatrix, TkvCADImageClass AClass) {
  TkvCADStylePattern* P = GetPattern();
  const TPixelBox R = PixelBox(GetBox(), AMatrix);
  const int64_t W = R.Width(), H = R.Height();
  // This limit and the one on the tile also guarantee that the sizes fit the int32_t casts below.
  if (!P || !FillPictureHooks.DrawTile || W > MaxPatternSide || H > MaxPatternSide) {
    FImage.reset();
    return false;
  }
  const bool ByBox = P->GetUnits() == sfObjectBoundingBox;
  // Bounding-box units are percentages of the fill's pixel size: a width of 25 on a 200 pixel box
  // gives 50 pixels.
  TPixelBox T = ByBox
                    ? TPixelBox{R.Left, R.Top, R.Left + CeilPixels(P->GetWidth() * double(W) / 100),
                                R.Top + CeilPixels(P->GetHeight() * double(H) / 100)}
                    : TileBox(P->GetWidth(), P->GetHeight(), AMatrix);
  // A tile of no width (or a negative one) counts as one pixel.
  if (T.Right <= T.Left) T.Right = T.Left + 1;
  if (T.Bottom <= T.Top) T.Bottom = T.Top + 1;
  const int64_t TW = T.Width(), TH = T.Height();
  if (TW > MaxPatternSide || TH > MaxPatternSide) {
    FImage.reset();
    return false;
  }
  // Only the sizes are compared, which is why SetStyleFill and AssignEntity drop FImage.
  if (FImage && FImage->GetWidth() == W && FImage->GetHeight() == H) return true;

  int64_t OX, OY;
  if (ByBox) {
    OX = R.Left + CeilPixels(P->GetX1() * double(W) / 100);
    OY = R.Top + CeilPixels(P->GetY1() * double(H) / 100);
  } else {
    const TFPoint O = TransformFPoint(P->GetPoint1(), AMatrix);
    OX = int64_t(std::llround(Clamp(O.X)));
    OY = int64_t(std::llround(Clamp(O.Y)));
  }
  // Y is phased from the bottom edge, X from the left one.
  const int64_t OffX = R.Left == OX ? 0 : OX + FloorDiv(R.Left - OX, TW) * TW - R.Left;
  const int64_t OffY = R.Bottom == OY ? 0 : OY + FloorDiv(R.Bottom - OY, TH) * TH - R.Bottom;

  // The tile may draw this very fill again (a pattern holding a fill of itself): the bitmap is
  // made only after it.
  std::unique_ptr<TBitmap> Tile = CreateTile(int32_t(TW), int32_t(TH), AClass);
  if (!Tile) {
    FImage.reset();
    return false;
  }
  std::unique_ptr<TBitmap> Image = NewClearBitmap(int32_t(W), int32_t(H), Background);
  MakeTransparent(*Image);
  // The count errs on the high side and CopyTile clips the surplus: width 20, tile 5 and offset -3
  // give NI = 5, so tiles start at -3 to 22 and the last falls outside.
  for (int64_t I = 0, NI = (std::abs(OffX) + W) / TW + 1; I <= NI; ++I)
    for (int64_t J = 0, NJ = (std::abs(OffY) + H) / TH + 1; J <= NJ; ++J)
      CopyTile(*Tile, *Image, I * TW + OffX, J * TH + OffY);
  Image->PixelsChanged();
  FImage = std::move(Image);
  return true;
}

TkvEntityPtr<TkvDXFImageEnt> TkvCADFill::ConvertToImageEnt(TkvDXFConverter* AConverter) {
  const TFRect Box = GetBox();
  if (IsBadFRect(Box) || !FillPictureHooks.ExportToMetafile) return nullptr;
  const double W = std::fabs(Box.Right - Box.Left), H = std::fabs(Box.Top - Box.Bottom);
  int32_t MW = 0, MH = 0;
  FitImageSize(MW, MH, 4096000, W, H);
  if (MW <= 0 || MH <= 0) return nullptr;

  std::unique_ptr<TGraphic> Meta;
  {
    // The export draws the fill without its bitmap; the flags come back on every path.
    TSettingScope<uint8_t> Flags(FCADFillFlags);
    SetUseBuffer(false);
    try {
      Meta = FillPictureHooks.ExportToMetafile(this, MW, MH);
    } catch (const std::exception&) {
      Meta.reset();
    }
  }
  if (!Meta || Meta->GetEmpty()) return nullptr;
  try {
    auto E = MakeEntity<TkvDXFImageEnt>();
    E->SetImage(Meta.get());
    E->SetSize({double(Meta->GetWidth()), double(Meta->GetHeight()), 0});
    E->SetPoint({Box.Left, Box.Bottom, 0});
    E->BindAndLoad(AConverter);
    // The entity is loaded once so that its box can be measured; a fill 50 wide over a box 200
    // wide gives a U of 0.25. The box is measured again before V is set, and the last load applies
    // both vectors.
    TFRect IB = E->GetBox();
    E->SetUVector({W / (IB.Right - IB.Left), 0, 0});
    IB = E->GetBox();
    E->SetVVector({0, H / (IB.Top - IB.Bottom), 0});
    E->Loaded(AConverter);
    return E;
  } catch (const std::exception&) {
    return nullptr;
  }
}

void TkvCADFill::FreeOwnedData() {
  TkvCADCurvePolygon::FreeOwnedData();
  FImage.reset();
  // Cleared before the local style is destroyed, since it may point to it.
  FStyleFill = nullptr;
  FLocalStyle.reset();
}

void TkvCADFill::Loaded(TkvDXFConverter* AConverter) {
  // Set first, so that the base class loads with the type already in place.
  SetGradientType(FStyleFill ? gtOther : gtNone);
  TkvCADCurvePolygon::Loaded(AConverter);
}

void TkvCADFill::AssignEntity(const TkvDXFEntity* Source) {
  TkvCADCurvePolygon::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvCADFill*>(Source);
  if (!S || S == this) return;
  FCADFillFlags = S->FCADFillFlags;
  SetStyleFill(S->FStyleFill);
  // Needed besides SetStyleFill, which returns early when the style is unchanged although the
  // outline may be new.
  FImage.reset();
}

bool TkvCADFill::FillGroup(TkvDXFConverter* AConverter) {
  TkvDXFGroup* Group = GetGroup();
  if (!Group) return false;
  // The group is left as it was when the conversion fails; otherwise it takes over the image
  // entity.
  TkvEntityPtr<TkvDXFImageEnt> E = ConvertToImageEnt(AConverter);
  if (!E) return false;
  Group->AddEntity(std::move(E));
  return true;
}
