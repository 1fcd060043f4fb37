/*
 * Plays the records of an enhanced metafile into figures for a DXF drawing. ProcessBytes gives
 * each record a blank FData and passes it to Record, which either changes the device context state
 * (transform, extents, clip, selected objects, pen position) or calls a drawing handler. A handler
 * reads coordinates at fixed byte offsets, takes them through XFormPoint, FlipPoint and
 * PlacePoint, and hands FData to the owner, the hatch before the outline. While a path is being
 * built, the shape handlers leave out fills and clipping. The state lasts from record to record,
 * so the records must be played in order.
 */
#include "export/MetafileToDXFPlayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <typeinfo>

#include "export/MetafileToDXF.h"
#include "platform/DC.h"
#include "platform/FontFaces.h"
#include "platform/Metafile.h"
#include "platform/MetafileRecords.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

namespace {

using emf::F32;
using emf::I16;
using emf::I32;
using emf::U32;

enum : uint32_t {
  EMR_ROUNDRECT = 44,
  EMR_CHORD = 46,
  EMR_PIE = 47,
  EMR_ANGLEARC = 41,
  EMR_ARCTO = 55,
};

constexpr uint32_t MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5,
                   MM_TWIPS = 6;

// In these modes the scale is fixed, so the window and viewport extent records are ignored while
// one of them is set.
bool IsFixedMapMode(uint32_t M) {
  return M == MM_TEXT || M == MM_LOMETRIC || M == MM_HIMETRIC || M == MM_LOENGLISH ||
         M == MM_HIENGLISH || M == MM_TWIPS;
}

TRect RectAt(std::span<const uint8_t> R, size_t Off) {
  return {I32(R, Off), I32(R, Off + 4), I32(R, Off + 8), I32(R, Off + 12)};
}

TPoint PointAt(std::span<const uint8_t> R, size_t Off) {
  return {I32(R, Off), I32(R, Off + 4)};
}

// The line types of the pen styles, dashes positive and gaps negative.
struct TLineType {
  const char* Name;
  std::vector<float> Parts;
};
// Picks the line type of a pen style. Styles 1 to 4 index the table; 0 (solid), 5 (null) and 6
// (inside frame) get the entry without a name or parts, which means no pattern, and anything above
// 6 falls back to dashes.
const TLineType& LineTypeOf(uint32_t AStyle) {
  static const TLineType Types[] = {{"", {}},
                                    {"_DASH", {8, -2}},
                                    {"_DOT", {2, -2}},
                                    {"_DASHDOT", {8, -2, 2, -2}},
                                    {"_DASHDOTDOT", {8, -2, 2, -2, 2, -2}}};
  return AStyle >= 1 && AStyle <= 4 ? Types[AStyle] : AStyle > 6 ? Types[1] : Types[0];
}

// A length that overflows or is not a number comes back as 0, so callers need to guard against a
// zero axis and nothing else.
double Length(const TFPoint& P) {
  const double L = std::sqrt(P.X * P.X + P.Y * P.Y);
  return std::isfinite(L) ? L : 0;
}

// Off is in bytes and Count in UTF-16 units. Reading ends at the first zero unit, so a fixed-size
// name field gives just the name.
std::u16string UTF16At(std::span<const uint8_t> R, size_t Off, size_t Count) {
  std::u16string S;
  for (size_t I = 0; I < Count; ++I) {
    const char16_t C = char16_t(emf::FieldAt(R, Off + 2 * I).U16LE());
    if (C == 0) break;
    S.push_back(C);
  }
  return S;
}

std::string Hex2(unsigned V) {
  static const char D[] = "0123456789ABCDEF";
  return {D[(V >> 4) & 15], D[V & 15]};
}

} // namespace

// ---- GDI objects --------------------------------------------------------------------------------

TkvFont::TkvFont(std::span<const uint8_t> R) {
  // The font description starts at byte 12, after the record type, the record size and the object
  // index. The height keeps its sign: the measuring font in Text takes it as it is, while the size
  // computations take its absolute value.
  FHeight = I32(R, 12);
  FWidth = I32(R, 16);
  FEscapement = I32(R, 20);
  FBold = I32(R, 28) > 699;
  FItalic = emf::FieldAt(R, 32).U8() != 0;
  FUnderline = emf::FieldAt(R, 33).U8() != 0;
  FCharSet = emf::FieldAt(R, 35).U8();
  FName = Utf16ToUtf8(UTF16At(R, 40, 32));
  // MS Sans Serif is a bitmap face, so the name of its outline counterpart is used, whatever the
  // case of the letters. A symbol font (character set 2) for which the lookup finds just a
  // substitute becomes Wingdings, so that its text still gets a symbol face.
  if (Utf8UpperCase(FName).find("MS SANS SERIF") != std::string::npos)
    FName = "Microsoft Sans Serif";
  else if (FCharSet == 2 && TFontFaces::Default().Match(FName).Substituted)
    FName = "Wingdings";
}

double TkvFont::OffsetX() const {
  return std::sin(FEscapement / 10.0 * std::numbers::pi / 180) * std::abs(FHeight) * 0.1975;
}

double TkvFont::OffsetY() const {
  return std::cos(FEscapement / 10.0 * std::numbers::pi / 180) * std::abs(FHeight) * 0.1975;
}

TkvHatchStyle TkvBrush::StyleOf(uint32_t AStyle, uint32_t AHatch) {
  if (AStyle != BS_HATCHED) return hsSolid;
  switch (AHatch) {
  case HS_HORIZONTAL:
    return hsHorizontal;
  case HS_VERTICAL:
    return hsVertical;
  case HS_FDIAGONAL:
    return hsFDiagonal;
  case HS_BDIAGONAL:
    return hsBDiagonal;
  case HS_CROSS:
    return hsCross;
  case HS_DIAGCROSS:
    return hsDiagCross;
  // A hatch number outside the six known ones still fills, as solid.
  default:
    return hsSolid;
  }
}

TkvBrush::TkvBrush(std::span<const uint8_t> R)
    : FColor(U32(R, 16)), FHatchStyle(StyleOf(U32(R, 12), U32(R, 20))) {}

TkvPen::TkvPen(std::span<const uint8_t> R)
    : FColor(U32(R, 24)), FWidth(I32(R, 16)), FStyle(U32(R, 12)) {}

TkvExtPen::TkvExtPen(std::span<const uint8_t> R) {
  // The low four bits hold the dash style; the bits masked off hold the pen type, end cap and
  // join. A geometric dashed pen, 0x10001, gives 1.
  FStyle = U32(R, 28) & 0xF;
  FWidth = I32(R, 32);
  FColor = U32(R, 40);
  FBrush = std::make_shared<TkvBrush>(U32(R, 40), TkvBrush::StyleOf(U32(R, 36), U32(R, 44)));
}

// ---- the player ---------------------------------------------------------------------------------

struct TkvMetafile::TSavedDCState {
  // SaveDC fills these members by position, so a member added or moved here has to change there
  // too.
  TkvXForm XForm;
  uint32_t Align;
  TPoint PenPos;
  std::shared_ptr<TkvPen> Pen;
  std::shared_ptr<TkvBrush> Brush;
  std::shared_ptr<TkvFont> Font;
  uint32_t TextColor;
  uint32_t MapMode;
  TSize ViewExt;
  TPoint ViewOrg;
  TSize WinExt;
  TPoint WinOrg;
  TkvRegion Clip;
};

TkvMetafile::TkvMetafile(TkvDXFExport* AOwner)
    : FOwner(AOwner), FDfltPen(std::make_shared<TkvPen>(0, 0, PS_SOLID)),
      FDfltBrush(std::make_shared<TkvBrush>(0, hsSolid)) {
  // The default black pen and brush also serve as the stock BLACK_PEN and BLACK_BRUSH in
  // SelectObject.
  FPen = FDfltPen;
  // A device context starts with the white brush: a metafile that fills before it selects a
  // brush fills in white (a page, a wipeout).
  SelectObject(emf::StockObjectFlag | emf::WHITE_BRUSH);
}

// Defaulted here, after the definition of TSavedDCState, because the unique pointers to saved
// states need the complete type to delete them.
TkvMetafile::~TkvMetafile() = default;

void TkvMetafile::ProcessMetafile(const TMetafile& AMetafile) {
  ProcessBytes(AMetafile.GetData(), AMetafile.GetWidth(), AMetafile.GetHeight());
}

// Sets the horizontal correction, then plays the records. The ratio compares the requested shape
// with that of the header's frame: a frame of 200 by 100 shown at 300 by 100 gives (300 / 200) /
// (100 / 100) = 1.5, and ScalePoint stretches X by it. A frame side or a height of zero leaves the
// ratio as it was.
void TkvMetafile::ProcessBytes(std::span<const uint8_t> ABytes, double AWidth, double AHeight) {
  if (ABytes.empty()) return;
  if (FOwner && FOwner->GetUseMetafileRatio() && ABytes.size() >= emf::HeaderMinSize) {
    const TRect Frame = RectAt(ABytes, emf::HeaderFrame);
    const double FW = double(Frame.Right) - Frame.Left, FH = double(Frame.Bottom) - Frame.Top;
    if (FW != 0 && FH != 0 && AHeight != 0) {
      const double R = (AWidth / FW) / (AHeight / FH);
      if (std::isfinite(R) && R > 0) FMetafileXRatio = R;
    }
  }
  EnumerateEmfRecords(ABytes.first(ValidateEmf(ABytes)),
                      [this](uint32_t Type, std::span<const uint8_t> R) {
                        // A fresh FData keeps the points, colour or text of one record out of the
                        // next; whatever must last is held in the other members.
                        FData = TdxfExportData();
                        try {
                          Record(Type, R);
                        } catch (const EReadError&) {
                          // a record shorter than its fields is skipped
                        }
                        return true;
                      });
}

// ---- coordinates ----

TPoint TkvMetafile::XFormPoint(TPoint P) const {
  // The world transform in row-vector form, rounded to whole logical units. FPenPos holds points
  // after this step, so it must not be put through it again.
  const TkvXForm& M = FXForm;
  return {RoundToInt(P.X * double(M.eM11) + P.Y * double(M.eM21) + M.eDx),
          RoundToInt(P.X * double(M.eM12) + P.Y * double(M.eM22) + M.eDy)};
}

// Makes Y grow upwards as in DXF. The factor is -1 in the modes taken as growing downwards, where
// (60, 70) becomes (60, -70), and 1 in the others.
TFPoint TkvMetafile::FlipPoint(TPoint P) const {
  return {double(P.X), double(P.Y) * FMapModeKoef, 0};
}

// (p - window origin) x viewport extent / window extent + viewport origin, taken on the
// unflipped point, then flipped again.
TFPoint TkvMetafile::PlacePoint(TFPoint P) const {
  // With factor -1, window origin (10, 20), window extent 100 by 100, viewport extent 200 by 200,
  // viewport origin 0 and ratio 1, the flipped point (60, -70) becomes (50, -50) and then (100,
  // -100). The origins take the factor as well because P is already flipped.
  const double K = FMapModeKoef;
  P.X -= FWinOrg.X;
  P.Y -= K * FWinOrg.Y;
  P = ScalePoint(P);
  P.X += FViewOrg.X * FMetafileXRatio;
  P.Y += K * FViewOrg.Y;
  return P;
}

// Scales without any origin, so it also suits lengths and directions: the half axes of an ellipse,
// the radius of an angle arc, the text height. A zero window extent skips the division.
TFPoint TkvMetafile::ScalePoint(TFPoint P) const {
  if (FMapMode != MM_TEXT && FWinExt.cx != 0 && FWinExt.cy != 0) {
    P.X = P.X * FViewExt.cx / FWinExt.cx;
    P.Y = P.Y * FViewExt.cy / FWinExt.cy;
  }
  P.X *= FMetafileXRatio;
  return P;
}

// Gives device coordinates for the region tests in Pixel and Text, which is why neither the flip
// nor the metafile ratio takes part. A zero window extent counts as scale 1.
TPoint TkvMetafile::LogicalToDevice(TPoint P) const {
  const double SX = FWinExt.cx ? double(FViewExt.cx) / FWinExt.cx : 1;
  const double SY = FWinExt.cy ? double(FViewExt.cy) / FWinExt.cy : 1;
  return {RoundToInt((double(P.X) - FWinOrg.X) * SX + FViewOrg.X),
          RoundToInt((double(P.Y) - FWinOrg.Y) * SY + FViewOrg.Y)};
}

// Reverses LogicalToDevice up to the rounding done on both ways; here a zero viewport extent
// counts as scale 1.
TPoint TkvMetafile::DeviceToLogical(TPoint P) const {
  const double SX = FViewExt.cx ? double(FWinExt.cx) / FViewExt.cx : 1;
  const double SY = FViewExt.cy ? double(FWinExt.cy) / FViewExt.cy : 1;
  return {RoundToInt((double(P.X) - FViewOrg.X) * SX + FWinOrg.X),
          RoundToInt((double(P.Y) - FViewOrg.Y) * SY + FWinOrg.Y)};
}

// Text multiplies its vertical shifts by this sign, since a negative scale in PlacePoint would
// otherwise turn them round.
double TkvMetafile::ExtentSign() const {
  if (FWinExt.cy == 0) return 1;
  const double S = double(FViewExt.cy) / FWinExt.cy;
  return S < 0 ? -1 : 1;
}

// ---- shared rules ----

void TkvMetafile::SetMapMode(uint32_t AMode) {
  FMapMode = AMode;
  // Y grows downwards in text mode, and the two modes with free extents are taken the same way, a
  // reversal then coming from the sign of the extents. In the metric, inch and twip modes Y
  // already grows upwards.
  FMapModeKoef = AMode == MM_TEXT || AMode == MM_ISOTROPIC || AMode == MM_ANISOTROPIC ? -1 : 1;
  if (AMode != MM_ISOTROPIC && AMode != MM_ANISOTROPIC) {
    FWinExt = FViewExt = {1, 1};
    FWinOrg = FViewOrg = {0, 0};
  }
}

// Announces a line type to the owner once. Styles above 6 share the key 1 because they share the
// dash entry, so the name is not added twice; styles without parts need no entry at all.
void TkvMetafile::RegisterLineType(uint32_t AStyle) {
  const TLineType& T = LineTypeOf(AStyle);
  if (T.Parts.empty() || !FOwner) return;
  if (!FStyles.insert(AStyle > 6 ? 1 : AStyle).second) return;
  FOwner->AddLType(T.Name, T.Parts);
}

// Copies colour, width and line type name of the current pen; for line work, Text carries that
// name. With no pen selected FData keeps its values, so callers ask HasPen before they draw an
// outline.
void TkvMetafile::PenToData() {
  if (!FPen) return;
  FData.Color = FPen->FColor;
  FData.Thickness = float(FPen->FWidth);
  RegisterLineType(FPen->FStyle);
  FData.Text = LineTypeOf(FPen->FStyle).Name;
}

// There are two ways to have no pen: the stock null pen clears the pointer, while a created one is
// an object of style PS_NULL.
bool TkvMetafile::HasPen() const {
  return FPen && FPen->FStyle != PS_NULL;
}

// When this holds the outline would not show against the fill, so polygons, rectangles and round
// rectangles leave it out.
bool TkvMetafile::SolidBrushOfPen() const {
  return FBrush && FPen && FBrush->FHatchStyle == hsSolid && FBrush->FColor == FPen->FColor;
}

// All or nothing: the box has to lie inside a rectangular clip, and a clip of another shape
// refuses any box. PolyFigure then leaves out the fill and sends a polyline or polygon through
// ClipToLines.
bool TkvMetafile::ClipAllows(const TRect& ABox) const {
  if (!FClipRgn.IsClipping()) return true;
  if (!FClipRgn.IsRect()) return false;
  const TRect& C = FClipRgn.GetBoundsRect();
  return C.Left <= ABox.Left && C.Top <= ABox.Top && C.Right >= ABox.Right &&
         C.Bottom >= ABox.Bottom;
}

// Adds a hatch in the brush's colour and style from the geometry already in FData. The three
// fields it borrows are put back, so the outline that follows in the same handler still has the
// pen's colour. Without a brush nothing is filled.
void TkvMetafile::Fill(uint8_t ABoundaryType) {
  if (!FBrush || !FOwner) return;
  const uint32_t Color = FData.Color;
  const uint8_t Style = FData.Style, Self = FData.SelfType;
  FData.Color = FBrush->FColor;
  FData.Style = FBrush->FHatchStyle;
  FData.SelfType = ABoundaryType;
  FOwner->AddHatch(FData);
  FData.Color = Color;
  FData.Style = Style;
  FData.SelfType = Self;
}

// Cuts one segment against the clip region and adds a line for each visible piece. A and B are
// transformed but not yet flipped. The pieces come as pairs of start and end and may have
// fractions, which FlipPoint with its whole-number argument would lose, so the flip is done in
// place.
void TkvMetafile::ClipToLines(TPoint A, TPoint B) {
  std::vector<TFPoint> Pieces;
  FClipRgn.ClipSegment({double(A.X), double(A.Y), 0}, {double(B.X), double(B.Y), 0}, Pieces);
  for (size_t I = 0; I + 1 < Pieces.size(); I += 2) {
    FData.Point = PlacePoint({Pieces[I].X, Pieces[I].Y * FMapModeKoef, 0});
    FData.Point1 = PlacePoint({Pieces[I + 1].X, Pieces[I + 1].Y * FMapModeKoef, 0});
    FOwner->AddLine(FData);
  }
}

// ---- records ----

void TkvMetafile::Record(uint32_t AType, std::span<const uint8_t> R) {
  switch (AType) {
  case emf::POLYBEZIER:
  case emf::POLYGON:
  case emf::POLYLINE:
  case emf::POLYBEZIERTO:
  case emf::POLYLINETO:
  case emf::POLYBEZIER16:
  case emf::POLYGON16:
  case emf::POLYLINE16:
  case emf::POLYBEZIERTO16:
  case emf::POLYLINETO16:
    PolyFigure(AType, R);
    break;
  case emf::POLYPOLYLINE:
  case emf::POLYPOLYGON:
  case emf::POLYPOLYLINE16:
  case emf::POLYPOLYGON16:
    PolyPolyFigure(AType, R);
    break;
  case emf::SETWINDOWEXTEX:
  case emf::SETVIEWPORTEXTEX: {
    if (IsFixedMapMode(FMapMode)) break;
    const TSize E{I32(R, 8), I32(R, 12)};
    // A zero extent would lead to a scale of zero or leave nothing to divide by, so both pairs go
    // back to 1 by 1.
    if (E.cx != 0 && E.cy != 0)
      (AType == emf::SETWINDOWEXTEX ? FWinExt : FViewExt) = E;
    else
      FWinExt = FViewExt = {1, 1};
    break;
  }
  case emf::SETWINDOWORGEX:
    FWinOrg = PointAt(R, 8);
    break;
  case emf::SETVIEWPORTORGEX:
    FViewOrg = PointAt(R, 8);
    break;
  case emf::SETMAPMODE:
    SetMapMode(U32(R, 8));
    break;
  case emf::SETTEXTALIGN:
    FAlign = U32(R, 8);
    break;
  case emf::SETTEXTCOLOR:
    FTextColor = U32(R, 8);
    break;
  case emf::MOVETOEX:
    // Kept after the world transform, so a later change of the transform does not move it.
    FPenPos = XFormPoint(PointAt(R, 8));
    break;
  case emf::LINETO:
    LineTo(R);
    break;
  case emf::SETPIXELV:
    Pixel(R);
    break;
  case emf::SAVEDC:
    SaveDC();
    break;
  case emf::RESTOREDC:
    RestoreDC(I32(R, 8));
    break;
  case emf::SETWORLDTRANSFORM:
    FXForm = {F32(R, 8), F32(R, 12), F32(R, 16), F32(R, 20), F32(R, 24), F32(R, 28)};
    break;
  case emf::MODIFYWORLDTRANSFORM: {
    const TkvXForm M{F32(R, 8), F32(R, 12), F32(R, 16), F32(R, 20), F32(R, 24), F32(R, 28)};
    const uint32_t Mode = U32(R, 32);
    const TkvXForm O = FXForm;
    if (Mode == 1) {
      FXForm = TkvXForm();
    } else if (Mode == 2) {
      FXForm = {O.eM11 * M.eM11 + O.eM12 * M.eM21,
                O.eM11 * M.eM12 + O.eM12 * M.eM22,
                O.eM21 * M.eM11 + O.eM22 * M.eM21,
                O.eM21 * M.eM12 + O.eM22 * M.eM22,
                O.eDx + M.eDx,
                O.eDy + M.eDy};
    } else if (Mode == 3) {
      FXForm = {O.eM11 * M.eM11 + O.eM21 * M.eM12,
                O.eM12 * M.eM11 + O.eM22 * M.eM12,
                O.eM11 * M.eM21 + O.eM21 * M.eM22,
                O.eM12 * M.eM21 + O.eM22 * M.eM22,
                O.eDx + M.eDx,
                O.eDy + M.eDy};
    } else {
      FXForm = M;
    }
    break;
  }
  case emf::CREATEPEN:
  case emf::EXTCREATEPEN:
  case emf::CREATEBRUSHINDIRECT:
  case emf::EXTCREATEFONTINDIRECTW:
    CreateObject(AType, R);
    break;
  case emf::SELECTOBJECT:
    SelectObject(U32(R, 8));
    break;
  case emf::DELETEOBJECT:
    DeleteObject(U32(R, 8));
    break;
  case emf::RECTANGLE:
    RectangleRecord(R);
    break;
  case EMR_ROUNDRECT:
    RoundRect(R);
    break;
  case emf::ELLIPSE:
    EllipseRecord(R);
    break;
  case emf::ARC:
  case EMR_CHORD:
  case EMR_ARCTO:
  case EMR_PIE:
    ArcRecord(AType, R);
    break;
  case EMR_ANGLEARC:
    AngleArc(R);
    break;
  case emf::BEGINPATH:
    BeginPath();
    break;
  case emf::ENDPATH:
    // The path object stays, because the records that fill or stroke it come after this one.
    FIsConstructionPath = false;
    break;
  case emf::CLOSEFIGURE:
    CloseFigure();
    break;
  case emf::FILLPATH:
    FillPath();
    break;
  case emf::STROKEPATH:
    StrokePath();
    break;
  case emf::STROKEANDFILLPATH:
    // The fill has to come first, since StrokePath hands the figures over and empties the path.
    FillPath();
    StrokePath();
    break;
  case emf::FILLRGN:
    FillRgn(R);
    break;
  case emf::INTERSECTCLIPRECT: {
    const TRect C = RectAt(R, 8);
    if (FClipRgn.IsClipping()) {
      // Intersected with the clip in force: its copy, since the region is rebuilt.
      TkvRegion Old(this);
      Old.Assign(FClipRgn);
      FClipRgn.InitFromRect(C, &Old);
    } else {
      FClipRgn.InitFromRect(C, nullptr);
    }
    break;
  }
  case emf::EXTSELECTCLIPRGN: {
    const uint32_t Size = U32(R, 8);
    // No region data means no clip at all. Otherwise the size given in the record is limited to
    // the bytes that are there.
    if (Size == 0 || R.size() < 16)
      FClipRgn.Clear();
    else
      FClipRgn.InitFromData(R.subspan(16, std::min<size_t>(Size, R.size() - 16)));
    break;
  }
  case emf::EXTTEXTOUTW:
    Text(R);
    break;
  default:
    break;
  }
}

void TkvMetafile::PolyFigure(uint32_t AType, std::span<const uint8_t> R) {
  const bool Small = AType >= emf::POLYBEZIER16;
  // The 16-bit records come in the same order as their 32-bit twins, so a shift maps them:
  // POLYLINETO16 is 89, and 89 - 85 + 2 = 6 is POLYLINETO. The tests below then need one set of
  // types.
  const uint32_t Base = Small ? AType - emf::POLYBEZIER16 + emf::POLYBEZIER : AType;
  const bool Closed = Base == emf::POLYGON;
  const bool FromPos = Base == emf::POLYBEZIERTO || Base == emf::POLYLINETO;
  const bool Bezier = Base == emf::POLYBEZIER || Base == emf::POLYBEZIERTO;
  const uint32_t Count = U32(R, 24);
  const size_t Size = Small ? 4 : 8;
  // Checked before anything is reserved, and in 64 bits: a count of 0x20000000 times 8 bytes would
  // wrap to 0 in 32 bits and pass.
  if (Count == 0 || 28 + uint64_t(Count) * Size > R.size()) return;
  std::vector<TPoint> Pts;
  Pts.reserve(Count + 1);
  // The start is already transformed, unlike the points read below.
  if (FromPos) Pts.push_back(FPenPos);
  for (uint32_t I = 0; I < Count; ++I) {
    const size_t Off = 28 + I * Size;
    const TPoint P = Small ? TPoint{I16(R, Off), I16(R, Off + 2)} : PointAt(R, Off);
    Pts.push_back(XFormPoint(P));
  }
  // The position moves also when the record draws nothing.
  if (FromPos) FPenPos = Pts.back();
  FData.Points.clear();
  PenToData();
  const bool Pen = HasPen();
  // Goes on when there is a pen, or when the figure is closed and a brush can fill it. A closed
  // figure whose brush matches the pen has a brush, so it goes on as well and loses just its
  // outline.
  if ((!Pen || (Closed && SolidBrushOfPen())) && !(Closed && FBrush)) return;
  TRect Box{Pts[0].X, Pts[0].Y, Pts[0].X, Pts[0].Y};
  for (const TPoint& P : Pts)
    Box = {std::min(Box.Left, P.X), std::min(Box.Top, P.Y), std::max(Box.Right, P.X),
           std::max(Box.Bottom, P.Y)};
  FData.Flags = Closed ? 1 : 0;
  FData.Count = 1;
  FData.Points.emplace_back();
  for (const TPoint& P : Pts)
    FData.Points[0].push_back(PlacePoint(FlipPoint(P)));
  const bool Outline = Pen && !(Closed && SolidBrushOfPen());
  if (!FIsConstructionPath && Closed && FBrush && ClipAllows(Box))
    Fill(Bezier && Pts.size() >= 4 && (Pts.size() - 4) % 3 == 0 ? 1 : 0);
  // While a path is built the outline is recorded even if its colour matches the brush, because
  // the path needs the shape itself.
  if (Outline || (FIsConstructionPath && Pen)) {
    if (FPen) FData.Color = FPen->FColor;
    if (Bezier)
      FOwner->AddPolyBezier(FData, 0);
    else if (FIsConstructionPath || ClipAllows(Box))
      FOwner->AddPolyLine(FData, 0);
    else
      for (size_t I = FromPos ? 1 : 0; I + 1 < Pts.size(); ++I)
        ClipToLines(Pts[I], Pts[I + 1]);
  }
  FData.Points.clear();
}

void TkvMetafile::PolyPolyFigure(uint32_t AType, std::span<const uint8_t> R) {
  const bool Small = AType == emf::POLYPOLYLINE16 || AType == emf::POLYPOLYGON16;
  const bool Closed = AType == emf::POLYPOLYGON || AType == emf::POLYPOLYGON16;
  // The number of figures is at byte 24 and the total of points at 28; from 32 there is one count
  // per figure, then all the points in one run. With two figures the counts are at 32 and 36 and
  // the points start at 40.
  const uint32_t Polys = U32(R, 24), Total = U32(R, 28);
  const size_t Size = Small ? 4 : 8;
  if (Polys == 0) return;
  const uint64_t PointsAt = 32 + uint64_t(Polys) * 4;
  if (PointsAt + uint64_t(Total) * Size > R.size()) return;
  std::vector<uint32_t> Counts(Polys);
  uint64_t Sum = 0;
  for (uint32_t I = 0; I < Polys; ++I)
    Sum += Counts[I] = U32(R, 32 + I * 4);
  // Counts that add up to more than the total would carry Off past the bytes checked above.
  if (Sum > Total) return;
  PenToData();
  std::vector<std::vector<TPoint>> Lists(Polys);
  size_t Off = size_t(PointsAt);
  // Two sets of points are kept: Lists holds the transformed ones, which clipping needs, and
  // FData.Points the placed ones for the drawing.
  FData.Points.assign(Polys, {});
  for (uint32_t I = 0; I < Polys; ++I)
    for (uint32_t J = 0; J < Counts[I]; ++J, Off += Size) {
      const TPoint P = Small ? TPoint{I16(R, Off), I16(R, Off + 2)} : PointAt(R, Off);
      Lists[I].push_back(XFormPoint(P));
      FData.Points[I].push_back(PlacePoint(FlipPoint(Lists[I].back())));
    }
  FData.Count = uint16_t(std::min<uint32_t>(Polys, UINT16_MAX));
  FData.Flags = Closed ? 1 : 0;
  if (!FIsConstructionPath && Closed && FBrush) Fill(0);
  if (HasPen() && (FIsConstructionPath || !(Closed && SolidBrushOfPen()))) {
    FData.Color = FPen->FColor;
    // The limit matches the cap on Count above.
    for (uint32_t I = 0; I < Polys && I < UINT16_MAX; ++I) {
      if (FIsConstructionPath || !FClipRgn.IsClipping()) {
        FOwner->AddPolyLine(FData, int32_t(I));
        continue;
      }
      const std::vector<TPoint>& L = Lists[I];
      for (size_t K = 0; K + 1 < L.size(); ++K)
        ClipToLines(L[K], L[K + 1]);
      // The record does not store the closing edge, so it is added here. With two points it would
      // run back over the line just drawn.
      if (Closed && L.size() > 2) ClipToLines(L.back(), L.front());
    }
  }
  FData.Points.clear();
}

void TkvMetafile::LineTo(std::span<const uint8_t> R) {
  const TPoint To = XFormPoint(PointAt(R, 8));
  // The position moves also when nothing is drawn, as on a device.
  const TPoint From = std::exchange(FPenPos, To);
  if (!FIsConstructionPath && !HasPen()) return;
  // A path takes the line even when there is no pen, since a fill needs nothing but its geometry.
  if (HasPen()) PenToData();
  if (FClipRgn.IsClipping() && !FIsConstructionPath) {
    ClipToLines(From, To);
    return;
  }
  FData.Point = PlacePoint(FlipPoint(From));
  FData.Point1 = PlacePoint(FlipPoint(To));
  FOwner->AddLine(FData);
}

void TkvMetafile::Pixel(std::span<const uint8_t> R) {
  const TPoint P = XFormPoint(PointAt(R, 8));
  const uint32_t Color = U32(R, 16);
  if (const Region* Rgn = FClipRgn.IsClipping() ? FClipRgn.GetRegion() : nullptr) {
    // The region is tested in device units, so the transformed point is converted first. A pixel
    // outside it is dropped.
    const TPoint D = LogicalToDevice(P);
    if (!Rgn->PtInRegion(D.X, D.Y)) return;
  }
  FData.Color = Color;
  FData.Point = PlacePoint(FlipPoint(P));
  FOwner->AddPixel(FData);
}

void TkvMetafile::RectangleRecord(std::span<const uint8_t> R) {
  TRect B = RectAt(R, 8);
  FData.Points.clear();
  PenToData();
  // Moves the larger side on each axis out by one, whichever way round the corners were written:
  // 0, 0, 10, 20 becomes 0, 0, 11, 21. The sum is made in 64 bits, so a side at the largest
  // integer stays there instead of wrapping.
  for (int32_t* V : {B.Left > B.Right ? &B.Left : &B.Right, B.Top > B.Bottom ? &B.Top : &B.Bottom})
    *V = SaturateToInt32(int64_t(*V) + 1);
  FData.Point = Placed({B.Left, B.Top});
  FData.Point1 = Placed({B.Right, B.Bottom});
  const bool Clip = FClipRgn.IsClipping();
  if (!FIsConstructionPath && FBrush) {
    const TFPoint P = FData.Point, P1 = FData.Point1;
    if (!Clip) {
      FData.Points = {{P, {P1.X, P.Y, 0}, P1, {P.X, P1.Y, 0}}};
      FData.Count = 1;
      Fill(0);
    } else {
      const TRect Box = RectAt(R, 8);
      const TRect N{std::min(Box.Left, Box.Right), std::min(Box.Top, Box.Bottom),
                    std::max(Box.Left, Box.Right), std::max(Box.Top, Box.Bottom)};
      const TRect& C = FClipRgn.GetBoundsRect();
      // Under a clip the rectangle is filled if it covers the bounds of the clip. What shows then
      // is the clip region itself, so the polygons of the region are filled in its place.
      if (N.Left <= C.Left && N.Top <= C.Top && N.Right >= C.Right && N.Bottom >= C.Bottom)
        for (const std::vector<TPoint>& Poly : FClipRgn.Points()) {
          FData.Points = {{}};
          for (const TPoint& Q : Poly)
            FData.Points[0].push_back(PlacePoint(FlipPoint(Q)));
          if (!Poly.empty() && Poly.front().X != Poly.back().X && Poly.front().Y != Poly.back().Y)
            FData.Points[0].push_back(FData.Points[0].front());
          FData.Count = 1;
          Fill(0);
        }
    }
    // The list served the hatch alone; the outline is given by Point and Point1.
    FData.Points.clear();
    FData.Count = 0;
    FData.Point = P;
    FData.Point1 = P1;
  }
  if (!HasPen() || (!FIsConstructionPath && SolidBrushOfPen())) return;
  if (Clip && !FIsConstructionPath) {
    // Under a clip the rectangle becomes four separate edges, the last one going from corner 3
    // back to corner 0.
    const TPoint C[4] = {XFormPoint({B.Left, B.Top}), XFormPoint({B.Right, B.Top}),
                         XFormPoint({B.Right, B.Bottom}), XFormPoint({B.Left, B.Bottom})};
    for (int I = 0; I < 4; ++I)
      ClipToLines(C[I], C[(I + 1) % 4]);
    return;
  }
  FData.Color = FPen->FColor;
  FOwner->AddRectangle(FData);
}

// Draws the rounded rectangle as an octagon, a straight cut standing for each curved corner. For a
// box from (0,0) to (100,60) and a corner ellipse of 20 by 20, RX and RY are 10 and the outline
// runs (10,0), (90,0), (100,10), (100,50), (90,60), (10,60), (0,50), (0,10).
void TkvMetafile::RoundRect(std::span<const uint8_t> R) {
  const TRect B = RectAt(R, 8);
  const TSize Corner{I32(R, 24), I32(R, 28)};
  FData.Points.clear();
  TRect Box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (TPoint P : {TPoint{B.Left, B.Top}, TPoint{B.Right, B.Top}, TPoint{B.Right, B.Bottom},
                   TPoint{B.Left, B.Bottom}}) {
    P = XFormPoint(P);
    Box = {std::min(Box.Left, P.X), std::min(Box.Top, P.Y), std::max(Box.Right, P.X),
           std::max(Box.Bottom, P.Y)};
  }
  // The difference of two corners far apart does not fit in 32 bits, hence the wider type.
  const int64_t A = (int64_t(Box.Right) - Box.Left) / 2, Bh = (int64_t(Box.Bottom) - Box.Top) / 2;
  // A corner wider than the box is limited to half of it, so the cuts of two neighbouring corners
  // can meet but not cross.
  const int32_t RX = int32_t(std::min<int64_t>(A, std::abs(int64_t(Corner.cx)) / 2));
  const int32_t RY = int32_t(std::min<int64_t>(Bh, std::abs(int64_t(Corner.cy)) / 2));
  const int32_t L = Box.Left, T = Box.Top, Rt = Box.Right, Bt = Box.Bottom;
  const TPoint Oct[8] = {{L + RX, T},   {Rt - RX, T}, {Rt, T + RY}, {Rt, Bt - RY},
                         {Rt - RX, Bt}, {L + RX, Bt}, {L, Bt - RY}, {L, T + RY}};
  FData.Points = {{}};
  for (const TPoint& P : Oct)
    FData.Points[0].push_back(PlacePoint(FlipPoint(P)));
  PenToData();
  FData.Flags = 1;
  FData.Count = 1;
  if (!FIsConstructionPath && FBrush) Fill(0);
  if (HasPen() && (FIsConstructionPath || !SolidBrushOfPen())) {
    FData.Color = FPen->FColor;
    FOwner->AddPolyLine(FData, 0);
  }
  FData.Points.clear();
}

// Turns the bounding box of an ellipse into centre, axes and radius in FData and returns whether
// it is a circle. U and V are the half axes after transform and scaling. For a circle Radius is a
// length; otherwise Point1 is the longer axis and Radius the ratio of the shorter to it. In text
// mode, with no transform or stretching, a 100 by 50 box gives U (50, 0) and V (0, -25), so Point1
// is (50, 0) and Radius 0.5.
bool TkvMetafile::EllipseFromBox(const TRect& B, TFPoint& U, TFPoint& V) {
  const TkvXForm& M = FXForm;
  double MinX = INFINITY, MinY = INFINITY, MaxX = -INFINITY, MaxY = -INFINITY;
  for (TPoint P : {TPoint{B.Left, B.Top}, TPoint{B.Right, B.Top}, TPoint{B.Right, B.Bottom},
                   TPoint{B.Left, B.Bottom}}) {
    const double X = P.X * double(M.eM11) + P.Y * double(M.eM21) + M.eDx;
    const double Y = P.X * double(M.eM12) + P.Y * double(M.eM22) + M.eDy;
    MinX = std::min(MinX, X);
    MaxX = std::max(MaxX, X);
    MinY = std::min(MinY, Y);
    MaxY = std::max(MaxY, Y);
  }
  const double K = FMapModeKoef;
  FData.Point = PlacePoint({(MinX + MaxX) / 2, (MinY + MaxY) / 2 * K, 0});
  const double W = std::fabs(double(B.Right) - B.Left) / 2,
               H = std::fabs(double(B.Bottom) - B.Top) / 2;
  U = ScalePoint({W * M.eM11, K * W * M.eM12, 0});
  V = ScalePoint({H * M.eM21, K * H * M.eM22, 0});
  const double LU = Length(U), LV = Length(V);
  FData.Point2 = {LU, LV, 0};
  FData.StartAngle = 0;
  FData.EndAngle = 360;
  // Half axes that differ by up to one unit count as a circle: 50 and 50.5 give radius 50. Past
  // this test the longer axis exceeds 1, so the divisions below are never by zero.
  if (std::fabs(LU - LV) <= 1) {
    FData.Radius = float(LU);
    return true;
  }
  if (LU > LV) {
    FData.Point1 = U;
    FData.Radius = float(LV / LU);
  } else {
    FData.Point1 = V;
    FData.Radius = float(LU / LV);
  }
  return false;
}

void TkvMetafile::EllipseRecord(std::span<const uint8_t> R) {
  const TRect B = RectAt(R, 8);
  PenToData();
  // A box without width or height has no ellipse to draw.
  if (B.Left == B.Right || B.Top == B.Bottom) return;
  TFPoint U, V;
  const bool Circle = EllipseFromBox(B, U, V);
  // For these two boundary types the geometry is in Point, Point1 and Radius, so no point list is
  // built.
  if (!FIsConstructionPath && FBrush) Fill(Circle ? hbtCircle : hbtEllipse);
  if (!HasPen() && !FIsConstructionPath) return;
  if (Circle)
    FOwner->AddCircle(FData);
  else
    FOwner->AddEllipse(FData);
}

void TkvMetafile::ArcRecord(uint32_t AType, std::span<const uint8_t> R) {
  const TRect B = RectAt(R, 8);
  const TPoint S = PointAt(R, 24), E = PointAt(R, 32);
  PenToData();
  if (B.Left == B.Right || B.Top == B.Bottom) return;
  if (!HasPen() && !FIsConstructionPath) return;
  TFPoint U, V;
  const bool Circle = EllipseFromBox(B, U, V);
  const TFPoint C = FData.Point;
  // The two points need not lie on the curve; their direction from the centre is what counts.
  // Equal points mean the whole ellipse, so for a circle the range 0 to 360 set by EllipseFromBox
  // stays.
  const bool Same = S == E;
  if (Circle) {
    if (!Same) {
      const TFPoint PS = Placed(S), PE = Placed(E);
      FData.StartAngle = float(std::atan2(PS.Y - C.Y, PS.X - C.X) * 180 / std::numbers::pi);
      FData.EndAngle = float(std::atan2(PE.Y - C.Y, PE.X - C.X) * 180 / std::numbers::pi);
    }
    FData.SelfType = atCircle;
  } else {
    // Parameter angles on the major axis: x = a cos t, y = b sin t in the axes' frame.
    const TFPoint M = FData.Point1;
    const double A = Length(M), Ratio = FData.Radius;
    const TFPoint Dir = A > 1e-10 ? TFPoint{M.X / A, M.Y / A, 0} : TFPoint{0, 1, 0};
    auto Param = [&](TPoint P) {
      const TFPoint Q = Placed(P);
      const double DX = Q.X - C.X, DY = Q.Y - C.Y;
      const double X = DX * Dir.X + DY * Dir.Y, Y = -DX * Dir.Y + DY * Dir.X;
      // From x = a cos t and y = Ratio a sin t follows tan t = y / (Ratio x). With Ratio 0.5 a
      // point in the direction of 45 degrees gives atan2(1, 0.5), a parameter of about 63 degrees.
      return std::atan2(Y, X * Ratio);
    };
    // Ellipse angles are in radians and circle angles in degrees; TkvExpDXFArc and the At function
    // below rely on that difference.
    FData.StartAngle = Same ? 0 : float(Param(S));
    FData.EndAngle = Same ? float(2 * std::numbers::pi) : float(Param(E));
    FData.SelfType = atEllipse;
  }
  FOwner->AddArc(FData);
  if (AType != EMR_PIE) return;
  // Two lines from the centre to the ends of the arc.
  const TdxfExportData Arc = FData;
  auto At = [&](float Angle) -> TFPoint {
    if (Circle) {
      const double A = Angle * std::numbers::pi / 180;
      return {C.X + Arc.Radius * std::cos(A), C.Y + Arc.Radius * std::sin(A), 0};
    }
    TFPoint M = Arc.Point1;
    if (Length(M) <= 1e-10) M = {0, 1, 0};
    // M turned by 90 degrees gives the direction of the minor axis. This is the formula of
    // TkvExpDXFArc::AddBoundaryPoints, so the lines end on the arc.
    const TFPoint N{-M.Y, M.X, 0};
    return {C.X + M.X * std::cos(Angle) + Arc.Radius * N.X * std::sin(Angle),
            C.Y + M.Y * std::cos(Angle) + Arc.Radius * N.Y * std::sin(Angle), 0};
  };
  for (float Angle : {Arc.StartAngle, Arc.EndAngle}) {
    FData.Point = C;
    FData.Point1 = At(Angle);
    FOwner->AddLine(FData);
  }
}

void TkvMetafile::AngleArc(std::span<const uint8_t> R) {
  const TPoint Centre = PointAt(R, 8);
  const uint32_t Radius = U32(R, 16);
  const float Start = F32(R, 20), Sweep = F32(R, 24);
  PenToData();
  if (!HasPen() && !FIsConstructionPath) return;
  FData.Point = PlacePoint(FlipPoint(XFormPoint(Centre)));
  // The radius is a length in logical units: it goes through the transforms as a vector does.
  const double Rad = Radius;
  FData.Radius = float(Length(ScalePoint({Rad * FXForm.eM11, Rad * FXForm.eM12, 0})));
  FData.StartAngle = Start;
  FData.EndAngle = Start + Sweep;
  // The arc is stored from the smaller angle to the larger: start 90 with sweep -60 gives 90 and
  // 30, swapped to 30 and 90.
  if (Sweep < 0) std::swap(FData.StartAngle, FData.EndAngle);
  FData.SelfType = atCircle;
  FOwner->AddArc(FData);
}

// ---- objects ----

void TkvMetafile::CreateObject(uint32_t AType, std::span<const uint8_t> R) {
  const uint32_t Index = U32(R, 8);
  std::shared_ptr<TkvGDI> Object;
  switch (AType) {
  case emf::CREATEPEN:
    Object = std::make_shared<TkvPen>(R);
    break;
  case emf::EXTCREATEPEN:
    Object = std::make_shared<TkvExtPen>(R);
    break;
  case emf::CREATEBRUSHINDIRECT:
    Object = std::make_shared<TkvBrush>(R);
    break;
  default:
    Object = std::make_shared<TkvFont>(R);
    break;
  }
  // The table holds what the header allows; a hostile index does not grow it without bound.
  if (Index >= 65536) return;
  // Slots skipped by the index stay empty, and SelectObject passes over them. An index used again
  // replaces the table's object, while a device context that had the old one selected keeps it.
  if (Index >= FObjects.size()) FObjects.resize(Index + 1);
  FObjects[Index] = std::move(Object);
}

// Selects a stock object by its number or a created one by its place in the table. For a created
// object its class decides whether the pen, the font or the brush changes. An empty slot or an
// index past the table leaves the selection as it is.
void TkvMetafile::SelectObject(uint32_t AIndex) {
  if (AIndex & emf::StockObjectFlag) {
    // Each stock object is one fixed object of its true colour.
    static const auto White = std::make_shared<TkvBrush>(0xFFFFFF, hsSolid);
    static const auto LtGray = std::make_shared<TkvBrush>(0xC0C0C0, hsSolid);
    static const auto Gray = std::make_shared<TkvBrush>(0x808080, hsSolid);
    static const auto DkGray = std::make_shared<TkvBrush>(0x404040, hsSolid);
    static const auto WhitePen = std::make_shared<TkvPen>(0xFFFFFF, 0, PS_SOLID);
    switch (AIndex & ~emf::StockObjectFlag) {
    case emf::WHITE_BRUSH:
      FBrush = White;
      break;
    case emf::LTGRAY_BRUSH:
      FBrush = LtGray;
      break;
    case emf::GRAY_BRUSH:
      FBrush = Gray;
      break;
    case emf::DKGRAY_BRUSH:
      FBrush = DkGray;
      break;
    case emf::BLACK_BRUSH:
      FBrush = FDfltBrush;
      break;
    case emf::NULL_BRUSH:
      // A null pointer stands for no brush, and Fill returns at once on it.
      FBrush.reset();
      break;
    case emf::WHITE_PEN:
      FPen = WhitePen;
      break;
    case emf::BLACK_PEN:
      FPen = FDfltPen;
      break;
    case emf::NULL_PEN:
      FPen.reset();
      break;
    default:
      break;
    }
    return;
  }
  if (AIndex >= FObjects.size() || !FObjects[AIndex]) return;
  const std::shared_ptr<TkvGDI>& O = FObjects[AIndex];
  if (auto P = std::dynamic_pointer_cast<TkvPen>(O))
    FPen = P;
  else if (auto F = std::dynamic_pointer_cast<TkvFont>(O))
    FFont = F;
  else if (auto B = std::dynamic_pointer_cast<TkvBrush>(O))
    FBrush = B;
}

void TkvMetafile::DeleteObject(uint32_t AIndex) {
  // A selected or saved object lives on in its references.
  if (AIndex < FObjects.size()) FObjects[AIndex].reset();
}

void TkvMetafile::SaveDC() {
  auto S = std::make_unique<TSavedDCState>(
      TSavedDCState{FXForm, FAlign, FPenPos, FPen, FBrush, FFont, FTextColor, FMapMode, FViewExt,
                    FViewOrg, FWinExt, FWinOrg, TkvRegion(this)});
  // The region is copied separately, into the one that the initialiser has just made for this
  // player.
  S->Clip.Assign(FClipRgn);
  FSavedDCStatus.push_back(std::move(S));
}

void TkvMetafile::RestoreDC(int32_t ARelative) {
  // Negative: that many states back; positive: the state of that number.
  const int64_t Size = int64_t(FSavedDCStatus.size());
  // With three states saved, -1 gives index 2, the newest, and 1 gives index 0, the oldest. Zero
  // and numbers outside the list change nothing.
  const int64_t Keep = ARelative < 0 ? Size + ARelative : int64_t(ARelative) - 1;
  if (ARelative == 0 || Keep < 0 || Keep >= Size) return;
  std::unique_ptr<TSavedDCState> S = std::move(FSavedDCStatus[size_t(Keep)]);
  // Drops the restored state together with those saved after it, so each state can be restored
  // once.
  FSavedDCStatus.resize(size_t(Keep));
  FAlign = S->Align;
  FTextColor = S->TextColor;
  FPenPos = S->PenPos;
  FXForm = S->XForm;
  FViewExt = S->ViewExt;
  FViewOrg = S->ViewOrg;
  FWinExt = S->WinExt;
  FWinOrg = S->WinOrg;
  FPen = S->Pen;
  FBrush = S->Brush;
  FFont = S->Font;
  SetMapMode(S->MapMode);
  FClipRgn.Assign(S->Clip);
}

// ---- paths ----

void TkvMetafile::BeginPath() {
  FIsConstructionPath = true;
  // Replaces a path left from before, along with any figures in it that were not stroked.
  FPath = std::make_unique<TkvExpDXFPath>(FData);
}

void TkvMetafile::CloseFigure() {
  TkvExpDXFFigure* Last = nullptr;
  if (FIsConstructionPath && FPath) {
    // In a path the figure closed is the path's own; the drawing's last figure was drawn before
    // the path and stays as it is.
    const auto& Figures = FPath->FigureList();
    // Taken before CloseFigure, which puts a new empty figure at the end of the list. The pointer
    // stays valid when that list grows, because the objects are held by unique pointers.
    if (!Figures.empty() && !Figures.back().empty()) Last = Figures.back().back().get();
    FPath->CloseFigure();
  } else if (FOwner && !FOwner->Figures().empty())
    Last = FOwner->Figures().back().get();
  // The exact type is asked for: the Bezier class derives from the polyline too, and one more
  // point would break its count of 3k + 1.
  if (!Last || typeid(*Last) != typeid(TkvExpDXFPolyline)) return;
  auto* P = static_cast<TkvExpDXFPolyline*>(Last);
  if (P->PointCount() > 0) P->AppendFirstPoint();
}

// Turns the collected figures into one record with a point list for each group and fills it. The
// figures stay in the path, so it can still be stroked afterwards.
void TkvMetafile::FillPath() {
  if (!FPath || !FBrush) return;
  FPath->GenereateData(FData);
  Fill(0);
  FData.Points.clear();
}

void TkvMetafile::StrokePath() {
  if (!FPath || !HasPen()) return;
  // The figures pass to the drawing: a path is stroked once.
  for (TkvExpDXFPath::TFigure& F : FPath->FigureList())
    for (auto& E : F)
      FOwner->AddFigure(std::move(E));
  // The moves leave null pointers in the groups, which a later fill would follow; clearing the
  // list removes them.
  FPath->FigureList().clear();
}

// ---- regions and text ----

void TkvMetafile::FillRgn(std::span<const uint8_t> R) {
  const uint32_t Size = U32(R, 24), Brush = U32(R, 28);
  // This record names its own brush by table index, and the selected brush is left alone. Index 0
  // is not looked up.
  if (Brush != 0 && Brush < FObjects.size())
    if (auto B = std::dynamic_pointer_cast<TkvBrush>(FObjects[Brush])) {
      FData.Color = B->FColor;
      FData.Style = B->FHatchStyle;
    }
  FData.SelfType = 0;
  if (R.size() < 32) return;
  TkvRegion Rgn(this);
  // The region data starts at byte 32, and its stated size is limited to the bytes that are there.
  Rgn.InitFromData(R.subspan(32, std::min<size_t>(Size, R.size() - 32)));
  FData.Points.clear();
  for (const std::vector<TPoint>& Poly : Rgn.Points()) {
    TkvExpPointList L;
    for (const TPoint& P : Poly)
      L.push_back(PlacePoint(FlipPoint(P)));
    if (!Poly.empty() && Poly.front().X != Poly.back().X && Poly.front().Y != Poly.back().Y)
      L.push_back(L.front());
    FData.Points.push_back(std::move(L));
  }
  FData.Count = uint16_t(std::min<size_t>(FData.Points.size(), UINT16_MAX));
  // All polygons of the region go into one hatch. AddHatch is called directly, since Fill would
  // put in the selected brush.
  FOwner->AddHatch(FData);
  FData.Points.clear();
}

// Turns a text record into multiline text, or into plain text for R14. The position stays in
// flipped logical units while the alignment shifts are added and goes through PlacePoint near the
// end, for both points alike. With TA_UPDATECP the text starts at the pen position and, if a font
// is selected, moves it on by the text's width.
void TkvMetafile::Text(std::span<const uint8_t> R) {
  const TPoint Ref0 = PointAt(R, 36);
  const uint32_t Chars = U32(R, 44), Off = U32(R, 48);
  // Off counts bytes from the start of the record, and a character takes two of them. The sum is
  // made in 64 bits so that it cannot wrap.
  if (Chars == 0 || uint64_t(Off) + uint64_t(Chars) * 2 > R.size()) return;
  const TPoint Ref = (FAlign & TA_UPDATECP) ? FPenPos : XFormPoint(Ref0);
  if (const Region* Rgn = FClipRgn.IsClipping() ? FClipRgn.GetRegion() : nullptr) {
    const TPoint D = LogicalToDevice(Ref);
    // The reference point alone decides: the text is kept or dropped as a whole.
    if (!Rgn->PtInRegion(D.X, D.Y)) return;
  }
  FData.Point = FlipPoint(Ref);
  FData.Color = FTextColor;
  double OX = 3, OY = 3;
  if (FFont) {
    // The height is scaled as a vertical length and loses its sign: a font height of -20 without
    // transform or scaling gives 12.1.
    FData.FHeight =
        float(std::fabs(ScalePoint({0, std::abs(FFont->FHeight) * FXForm.eM22 * 0.605, 0}).Y));
    const double W = std::fabs(ScalePoint({std::abs(FFont->FWidth) * FXForm.eM11 / 0.64, 0, 0}).X);
    FData.FScale = FData.FHeight > 0 ? float(W / FData.FHeight) : 0;
    // A font width of 0 leaves the width to the font, so the factor becomes 1. Written as a
    // negation, the test also catches a value that is not a number.
    if (!(FData.FScale > 1e-6)) FData.FScale = 1;
    FData.Rotation = float(FFont->FEscapement / 10.0);
    FData.Flags = FFont->FItalic ? 1 : 0;
    OX = FFont->OffsetX();
    OY = FFont->OffsetY();
  } else {
    FData.FHeight = 11;
  }
  // The alignment is compared as a whole value: 2 is right, 6 centred, 8 bottom, 10 bottom right,
  // 14 bottom centred and 24 baseline.
  switch (FAlign) {
  case 2:
    FData.HAlign = 2;
    break;
  case 6:
    FData.HAlign = 1;
    break;
  case 8:
    FData.HAlign = 6;
    break;
  case 10:
    FData.HAlign = 8;
    break;
  case 14:
    FData.HAlign = 7;
    break;
  case 24:
    FData.HAlign = 6;
    break;
  default:
    FData.HAlign = 0;
    break;
  }
  const double S = ExtentSign();
  const bool R14 = FOwner->GetAutoCADVer() == TkvAutoCADVersion::R14;
  // Every text sets its own alignment point: none is left over from the text before.
  FData.VAlign = 0;
  if (FAlign == 0 && R14) {
    FData.VAlign = 3;
    FData.Point.Y -= S * OY;
    // The alignment point is taken before the drop by the text height. With S = 1, OY = 4, a
    // height of 12 and Y at -100, Point1 ends at -104 and Point at -116.
    FData.Point1 = FData.Point;
    FData.Point.Y -= S * FData.FHeight;
  } else {
    // The shift is for text hung from its top or set on its baseline. Baseline needs a test of its
    // own, because 24 contains the bit 8 of bottom alignment.
    if (FAlign == 24 || !(FAlign & 8)) {
      FData.Point.X += OX;
      FData.Point.Y -= S * OY;
    }
    FData.Point1 = FData.Point;
  }
  const std::u16string W = UTF16At(R, Off, Chars);
  std::string Str;
  bool Escape = FOwner->GetUseUnicode();
  // One character outside ASCII switches the whole string to escapes; pure ASCII text is written
  // as it is.
  if (Escape) Escape = std::any_of(W.begin(), W.end(), [](char16_t C) { return C > 0x7F; });
  if (Escape) {
    // Four digits for each UTF-16 unit, the high byte first: 0x00E9 becomes \U+00E9.
    for (char16_t C : W)
      Str += "\\U+" + Hex2(C >> 8) + Hex2(C & 0xFF);
  } else {
    for (char C : Utf16ToUtf8(W)) {
      Str += C;
      // A single backslash would start a format code in multiline text.
      if (C == '\\') Str += '\\';
    }
  }
  // The one-pixel surface is used for its font metrics and is kept for later texts.
  if (!FMeasure) FMeasure = std::make_unique<TDC>(1, 1);
  TFontSpec Spec = FMeasure->GetFont();
  Spec.Height = FFont ? FFont->FHeight : RoundToInt(FData.FHeight);
  if (FFont) Spec.FaceName = FFont->FName;
  FMeasure->SetFont(Spec);
  FData.RWidth = float(FMeasure->GetTextExtentPoint32W(Utf8ToUtf16(Str)).cx);
  if ((FAlign & TA_UPDATECP) && FFont) {
    // The advance is wanted along the baseline, so the text is measured unrotated and the result
    // turned afterwards. With a width of 100 and an escapement of 900, A is 100 and CX is 0: X
    // stays and Y falls by 100.
    Spec.Escapement = 0;
    FMeasure->SetFont(Spec);
    double CX = FMeasure->GetTextExtentPoint32W(W).cx;
    int32_t A = 0;
    if (FFont->FEscapement != 0) {
      const double E = FFont->FEscapement * std::numbers::pi / 1800;
      A = RoundToInt(CX * std::sin(E));
      CX = RoundToInt(CX * std::cos(E));
    }
    FPenPos.X = SaturateToInt32(int64_t(FPenPos.X) + int64_t(CX));
    FPenPos.Y = SaturateToInt32(int64_t(FPenPos.Y) - A);
  }
  FData.Point = PlacePoint(FData.Point);
  FData.Point1 = PlacePoint(FData.Point1);
  if (FFont) {
    if (FFont->FUnderline) Str = "\\L" + Str;
    // The font goes in as an inline code of the form {\fName|i0|b1;text}, and the braces limit it
    // to this text. For R14 the font is set through a style object instead.
    if (FOwner->GetUseMetafileFontName() && !R14) {
      const std::string Inline = Escape ? "|b0|i0;"
                                        : std::string(FFont->FItalic ? "|i1" : "|i0") +
                                              (FFont->FBold ? "|b1" : "|b0") + ";";
      Str = "{\\f" + FFont->FName + Inline + Str + "}";
    }
  }
  FData.Text = Str;
  if (!R14) {
    FOwner->AddMText(FData);
    return;
  }
  if (FFont) FData.StyleObject = FOwner->FindOrAddFontStyle(FFont->FName);
  FOwner->AddText(FData);
}
