/*
 * Turns SVG text into document texts and glyph outline polylines. Raw text is first trimmed and
 * its references resolved; plain text is then cut into runs, each run is built and measured, and
 * the whole set is shifted for the anchor before it goes to the block. Text on a path instead
 * takes the outlines and width of each glyph and walks them along the vertices of the target path.
 * Both read outlines from the shared glyph cache under its lock, and both rely on a text being
 * loaded before its matrix or box is used.
 */
#include "readers/svg_dwf_stl/SVGTextEnt.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "fonts/TTFGlyphCache.h"
#include "fonts/TTFTable.h"
#include "foundation/ExtData.h"
#include "foundation/kvColors.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvXMLData.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/StyleFill.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/entities/Vertex.h"
#include "model/kvEntitySupportEntities.h"
#include "platform/Text.h"
#include "readers/svg_dwf_stl/SVGPath.h"

KV_ENTITY_CLASS_IMPL(TkvSVGText, TkvSVGPoint)
KV_ENTITY_CLASS_IMPL(TkvSVGTextPath, TkvSVGLink)

namespace {

// Codes up to 0xFFFF give exactly four digits, seven characters in all, which is the length
// SplitCodePoints expects; larger codes have to come in as surrogate halves.
void AppendEscape(std::string& S, uint32_t ACode) {
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, "\\U+%04X", unsigned(ACode));
  S += Buf;
}

// Each code point of the prepared text, a "\U+" escape counting as one.
std::vector<std::string> SplitCodePoints(const std::string& S) {
  std::vector<std::string> R;
  size_t I = 0;
  while (I < S.size()) {
    size_t Len = 1;
    // An escape is three characters and four digits, so "\U+0041B" splits into "\U+0041" and "B".
    // One cut short by the end of the text is taken character by character.
    if (S.compare(I, 3, "\\U+") == 0 && I + 7 <= S.size()) {
      Len = 7;
    } else {
      const unsigned char C = static_cast<unsigned char>(S[I]);
      // The UTF-8 lead byte gives the length of the sequence; ASCII and stray continuation bytes
      // count as one.
      if (C >= 0xF0)
        Len = 4;
      else if (C >= 0xE0)
        Len = 3;
      else if (C >= 0xC0)
        Len = 2;
    }
    // A sequence cut off by the end of the text takes only the bytes that are left.
    Len = std::min(Len, S.size() - I);
    R.push_back(S.substr(I, Len));
    I += Len;
  }
  return R;
}

// The order matters. Trimming comes first, so a space written as "&#32;" survives as an escape.
// Numeric references go before named entities, so in "&amp;#65;" the part after the ampersand is
// not taken for a reference to A.
std::string PrepareText(std::string S) {
  S = std::string(TrimView(S));
  ReplaceCharRefs(S);
  ReplaceXMLEntities(true, S);
  return S;
}

// The glyph set of a text's font, made when missing so that outlines do not depend on what was
// drawn before. The caller holds the cache's lock.
TkvTextGlyph* SvgTextGlyphSet(const TkvDXFText& AText) {
  const TmvExtFont& F = AText.GetFont();
  // Without a font name there is nothing to look up; both callers take null as no outlines.
  if (F.GetName().empty()) return nullptr;
  return GetTextGlyphs().FindOrAdd(F.GetName(), F.GetStyleByte(), 1);
}

// The Unicode text wins when the entity has one. UTF-32 gives one element per code point, which is
// what GetGlyphs counts its glyphs by.
std::u32string SvgTextCodes(const TkvDXFText& AText) {
  return AText.GetUnicodeText().empty() ? Utf8ToUtf32(AText.GetText())
                                        : Utf8ToUtf32(Utf16ToUtf8(AText.GetUnicodeText()));
}

// One lightweight polyline per outline that has points.
void SvgOutlinePolylines(const TkvPolyPolyline& AOutlines, std::vector<TkvEntityPtr<>>& AOut) {
  for (const std::vector<TFPoint>& Outline : AOutlines) {
    if (Outline.empty()) continue;
    auto P = MakeEntity<TkvDXFLWPolyline>();
    for (const TFPoint& Q : Outline)
      AddPolylineVertex(P.get(), Q, 0);
    AOut.push_back(TkvEntityPtr<>(P.release()));
  }
}

} // namespace

// Handed out by reference, so a caller can set it; a new value affects every later conversion
// between size and height, not heights already computed.
double& SVGScreenFactor() {
  static double Factor = 1.0;
  return Factor;
}

// Copies the text piece by piece into a new string. "&#65;" becomes "\U+0041", and "&#x1F600;"
// becomes "\U+D83D\U+DE00": 0x1F600 - 0x10000 is 0xF600, whose upper part is 0x3D and lower ten
// bits are 0x200.
void ReplaceCharRefs(std::string& AText) {
  std::string R;
  size_t I = 0;
  while (I < AText.size()) {
    const size_t P = AText.find("&#", I);
    if (P == std::string::npos) break;
    R.append(AText, I, P - I);
    // Without a semicolon the reference runs to the end of the text, so a closing "&#65" still
    // counts, while "&#65 abc" fails on the space and stays as text.
    size_t E = AText.find(';', P + 2);
    const std::string Body =
        AText.substr(P + 2, (E == std::string::npos ? AText.size() : E) - P - 2);
    const size_t End = E == std::string::npos ? AText.size() : E + 1;
    bool Ok = !Body.empty();
    uint32_t Code = 0;
    const bool Hex = Ok && (Body[0] == 'x' || Body[0] == 'X');
    const size_t From = Hex ? 1 : 0;
    // Eight digits at most, decimal or hexadecimal, fit 32 bits, so Code cannot wrap around before
    // it is compared with 0x10FFFF.
    if (Body.size() == From || Body.size() - From > 8) Ok = false;
    for (size_t K = From; Ok && K < Body.size(); ++K) {
      const char C = Body[K];
      int D = -1;
      if (C >= '0' && C <= '9')
        D = C - '0';
      else if (Hex && C >= 'a' && C <= 'f')
        D = C - 'a' + 10;
      else if (Hex && C >= 'A' && C <= 'F')
        D = C - 'A' + 10;
      if (D < 0)
        Ok = false;
      else
        Code = Code * (Hex ? 16 : 10) + uint32_t(D);
    }
    if (Body.empty() && E != std::string::npos) {
      I = End; // an empty reference goes without replacement
      continue;
    }
    if (!Ok || Code > 0x10FFFF) {
      // A malformed reference stays as text.
      R.append(AText, P, 2);
      // Only the "&#" is passed over, so a good reference inside the malformed one is still found:
      // "&#x&#65;" keeps "&#x" and converts the rest.
      I = P + 2;
      continue;
    }
    if (Code > 0xFFFF) {
      Code -= 0x10000;
      AppendEscape(R, 0xD800 + (Code >> 10));
      AppendEscape(R, 0xDC00 + (Code & 0x3FF));
    } else
      AppendEscape(R, Code);
    I = End;
  }
  R.append(AText, std::min(I, AText.size()), std::string::npos);
  AText = std::move(R);
}

// At a screen factor of 1 a size of 12 gives 12 x 96/72 = 16, halved to 8. The sign is dropped.
double FontSizeToHeight(double ASize) {
  return std::fabs(ASize) * 96.0 / 72.0 * SVGScreenFactor() * 0.5;
}

// The inverse of FontSizeToHeight: 8 x 2 x 72/96 is 12 again. A screen factor of 0 is read as 1 to
// avoid dividing by zero.
double FontHeightToSize(double AHeight) {
  const double F = SVGScreenFactor() == 0 ? 1 : SVGScreenFactor();
  return std::fabs(AHeight) * 2.0 / F * 72.0 / 96.0;
}

// The style's name is the key: the font name, then the separator and one letter per style, so
// "Arial" with styles 0 and 1 and "_" becomes "Arial_BI". The result is null without a converter
// or when no style of the right type can be had.
TkvDXFStyle* GetSVGTextStyle(TkvDXFConverter* AConverter, const std::string& AFontName,
                             TmvFontStyles AStyles, const char* ASeparator, bool ASetFont) {
  if (!AConverter) return nullptr;
  std::string Name = AFontName.empty() ? std::string(svgDefaults::FontFamily) : AFontName;
  // Indexed by the numeric value of TmvFontStyle, so the letters have to follow the order of that
  // enumeration.
  static const char cLetters[] = "BIUSCUD";
  if (!AStyles.Empty()) {
    Name += ASeparator;
    for (int32_t I = 0; I < 7; ++I)
      if (AStyles.Contains(TmvFontStyle(I))) Name += cLetters[I];
  }
  // A style found by name is returned unchanged, whatever ASetFont says; the font set up by the
  // first caller stays.
  if (TkvDXFGroup* Styles = AConverter->GetSection(csStyles))
    if (auto* S = dynamic_cast<TkvDXFStyle*>(Styles->FindEntByName(Name))) return S;
  auto* S = dynamic_cast<TkvDXFStyle*>(AConverter->StyleByName(Name));
  if (!S) return nullptr;
  std::string File;
  // A font whose file is not found falls back to arial.ttf. Without ASetFont the primary font is
  // left empty and only the font name is set.
  if (ASetFont && GetFontFileName(AFontName, File))
    S->SetPrimaryFont(File);
  else
    S->SetPrimaryFont(ASetFont ? "arial.ttf" : "");
  S->SetFontName(AFontName.empty() ? std::string(svgDefaults::FontFamily) : AFontName);
  S->SetFontStyle(AStyles);
  AConverter->Loads(S);
  return S;
}

// ---- text ----

void TkvSVGText::Init() {
  // The base goes first, so that the text defaults below are put over whatever it sets.
  TkvSVGPoint::Init();
  TsvgPropertiesBase* P = GetProperties();
  P->SetFillColor(TkvFillColor::OfColor(svgDefaults::cByBlock));
  P->SetFontFamily(svgDefaults::FontFamily);
  P->SetFontSize(svgDefaults::FontSize);
  P->SetFontStyles({});
}

double TkvSVGText::GetFontHeight() const {
  return FontSizeToHeight(GetFontSize());
}

void TkvSVGText::SetFontHeight(double Value) {
  SetFontSize(float(FontHeightToSize(Value)));
}

// Builds one run at APos and widens FRunsBox by it. The pointer returned is only borrowed, since
// AOut owns the text; it is null when the text was not kept.
TkvDXFText* TkvSVGText::AddTextRun(const std::string& AText, const TFPoint& APos,
                                   std::vector<TkvEntityPtr<>>& AOut,
                                   std::vector<std::vector<TkvEntityPtr<>>>& AOutlines) {
  TkvFillColor F = GetFillColor();
  // Glyphs are drawn in one colour: a gradient's first stop stands for it.
  if (F.IsStyle)
    if (auto* G = dynamic_cast<const TkvCADStyleGradient*>(F.Style))
      if (const auto* Stops = G->GetEffectiveStops(); Stops && !Stops->empty())
        F = TkvFillColor::OfColor(TColor(Stops->front().Color & 0xFFFFFF));
  auto T = MakeEntity<TkvDXFText>();
  TmvFontStyles Styles = GetFontStyles();
  // The bits are those of ParseTextDecoration: 1 is underline, and the mask 6 takes overline (2)
  // and line-through (4) together, both shown as strikeout.
  const uint8_t Deco = GetTextDecoration();
  if (Deco & 1) Styles.Include(fmUnderline);
  if (Deco & 6) Styles.Include(fmStrikeOut);
  T->SetStyle(GetSVGTextStyle(GetConverter(), GetFontName(), Styles, "_", true));
  T->SetPoint(APos);
  T->SetText(AText);
  T->SetHeight(GetFontHeight());
  ApplyStroke(T.get());
  // Backward with a half turn undoes the root's Y mirror: the text reads upright.
  T->SetBackward(true);
  T->SetRotation(-180);
  TkvColorCAD CAD;
  if (F.IsStyle)
    CAD = IndexToColorCAD(0);
  else
    RGBToColorCAD(F.Color, CAD);
  T->SetColorCAD(CAD);
  // The text is loaded once all its fields are set, as the box and the matrix are read from it
  // below.
  if (TkvDXFConverter* C = GetConverter()) C->Loads(T.get());
  // The box is counted even when the text itself is dropped later, so text with a fill of none is
  // still anchored by its full width.
  const TFRect R = T->GetBox();
  if (!IsBadFRect(R)) {
    ExpandFRect(FRunsBox, R.TopLeft());
    ExpandFRect(FRunsBox, R.BottomRight());
  }
  // Glyph outlines where the stroke differs from the fill.
  TkvPolyPolyline Outlines;
  const TColor S = GetStrokeColor();
  if (!F.IsStyle && F.Color != S && S != svgDefaults::cNone && S != svgDefaults::cByBlock) {
    // The lock has to cover both the lookup and the use of the glyph set, which belongs to the
    // shared cache.
    TkvTextGlyphsLock Lock;
    if (TkvTextGlyph* Glyphs = SvgTextGlyphSet(*T))
      Glyphs->GetPolyPolylineW(T->GetText(), T->GetUnicodeText(), T->GetFont().GetStyleByte(),
                               &T->GetMatrix(), Outlines, false, nullptr);
  }
  for (const std::vector<TFPoint>& Outline : Outlines)
    for (const TFPoint& Q : Outline)
      ExpandFRect(FRunsBox, Q);
  // A fill of none draws no text, only its outlines.
  TkvDXFText* Raw = nullptr;
  // This comes after the outlines were taken, because they read T and release() leaves it empty.
  // Raw is saved before that for the same reason.
  if (!F.IsStyle && F.Color != svgDefaults::cNone) {
    Raw = T.get();
    AOut.push_back(TkvEntityPtr<>(T.release()));
  }
  std::vector<TkvEntityPtr<>> Polylines;
  SvgOutlinePolylines(Outlines, Polylines);
  if (!Polylines.empty()) AOutlines.push_back(std::move(Polylines));
  return Raw;
}

// Runs and outlines are gathered in local lists first, because the anchor shift needs the box of
// all runs together; only then do they go to the block.
void TkvSVGText::BuildEntities() {
  if (TkvDXFBlock* B = GetBlock()) B->SetOffset({0, 0, 0});
  // Reset before the early return, so an empty text does not keep the box of an earlier load.
  FRunsBox = BadFRect;
  const std::string Text = PrepareText(FText);
  if (Text.empty()) return;
  std::vector<TkvEntityPtr<>> Runs;
  std::vector<std::vector<TkvEntityPtr<>>> Outlines;
  const TFPoint P1{GetX1(), GetY1(), 0};
  const TFPoint PD = GetPointD();
  if (FPoints1.empty() && FPointsD.empty()) {
    AddTextRun(Text, {P1.X + PD.X, P1.Y + PD.Y, 0}, Runs, Outlines);
  } else {
    const std::vector<std::string> Chars = SplitCodePoints(Text);
    // The positions decide the number of runs, or the displacements when there are no positions.
    // The last run takes all characters left: "abcd" with two positions gives "a" at the first and
    // "bcd" at the second.
    const size_t NPos = FPoints1.empty() ? FPointsD.size() : FPoints1.size();
    for (size_t I = 0; I < Chars.size(); ++I) {
      const TFPoint Pos = FPoints1.empty() ? P1 : FPoints1[std::min(I, FPoints1.size() - 1)];
      // A shorter displacement list gives 0 beyond its end.
      const TFPoint D = FPointsD.empty() ? PD : (I < FPointsD.size() ? FPointsD[I] : TFPoint{});
      std::string Run;
      const bool Last = I + 1 >= NPos;
      if (Last)
        for (size_t K = I; K < Chars.size(); ++K)
          Run += Chars[K];
      else
        Run = Chars[I];
      AddTextRun(Run, {Pos.X + D.X, Pos.Y + D.Y, 0}, Runs, Outlines);
      if (Last) break;
    }
  }
  const uint8_t Anchor = GetTextAnchor();
  if (Anchor != 0 && !IsBadFRect(FRunsBox)) {
    // Anchor 1 (middle) moves the text left by half its width, any other by all of it. For a box
    // from 10 to 50 the middle shift is 20, which leaves the box at -10 to 30, centred on 10.
    const double Shift =
        Anchor == 1 ? (FRunsBox.Right - FRunsBox.Left) / 2 : FRunsBox.Right - FRunsBox.Left;
    for (auto& E : Runs) {
      auto* T = static_cast<TkvDXFText*>(E.get());
      TFPoint P = T->GetPoint();
      P.X -= Shift;
      T->SetPoint(P);
      // Loaded again, since the first load was made with the point before the shift.
      if (TkvDXFConverter* C = GetConverter()) C->Loads(E.get());
    }
    // The outlines already hold final coordinates, so each vertex has to move by the same shift as
    // the texts to stay on them.
    for (auto& List : Outlines)
      for (auto& E : List) {
        auto* P = static_cast<TkvDXFLWPolyline*>(E.get());
        for (int32_t I = 0; I < P->VertexCount(); ++I) {
          TkvDXFVertex* V = P->GetVertex(I);
          V->SetPoint({V->GetPoint().X - Shift, V->GetPoint().Y, V->GetPoint().Z});
        }
      }
    // The stored box follows the shift, so GetRunsBox matches the entities.
    FRunsBox.Left -= Shift;
    FRunsBox.Right -= Shift;
  }
  for (auto& E : Runs)
    EnsureBlock()->AddEntity(std::move(E));
  // The outlines take the stroke; a text never gets a fill of its own.
  for (auto& List : Outlines)
    AddStrokeEntities(List);
}

// A source of another type gives only its base part. FRunsBox is not copied, as it belongs to the
// last load of each entity.
void TkvSVGText::AssignEntity(const TkvDXFEntity* Source) {
  TkvSVGPoint::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvSVGText*>(Source);
  if (!S || S == this) return;
  FDPoint = S->FDPoint;
  FText = S->FText;
  FPoints1 = S->FPoints1;
  FPointsD = S->FPointsD;
}

// The codes are a contract with ReadExtData: 474 text, 17 common displacement, 14 positions, 15
// displacements. Empty lists and a zero displacement are not written, and the reader then leaves
// those fields as they are.
void TkvSVGText::WriteExtData(TkvCADExtendedData* AData) {
  TkvSVGPoint::WriteExtData(AData);
  WriteKey(AData, 474);
  AData->AddString(1000, FText, 1000);
  if (FDPoint.X != 0 || FDPoint.Y != 0) {
    WriteKey(AData, 17);
    AData->AddPoint2D(1010, FDPoint, 1010);
  }
  if (!FPoints1.empty()) AData->AddListPoints(445, 14, FPoints1);
  if (!FPointsD.empty()) AData->AddListPoints(446, 15, FPointsD);
}

// Called for one item at a time. Points are appended in the order they come, so the lists should
// be empty before reading starts; codes not known here go to the base.
void TkvSVGText::ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) {
  switch (ACode) {
  case 474:
    FText = AData->GetDataString(AIndex);
    break;
  case 17: {
    const TFPoint P = ItemPoint(AData, AIndex);
    FDPoint = {P.X, P.Y};
    break;
  }
  case 445:
  case 446:
    break; // capacity hints
  case 14:
    FPoints1.push_back(ItemPoint(AData, AIndex));
    break;
  case 15:
    FPointsD.push_back(ItemPoint(AData, AIndex));
    break;
  default:
    TkvSVGPoint::ReadExtData(ACode, AData, AIndex);
  }
}

// ---- text on a path ----

bool TkvSVGTextPath::AcceptsTarget(const TkvSVGContainer* ATarget) const {
  return dynamic_cast<const TkvSVGPath*>(ATarget) != nullptr;
}

double TkvSVGTextPath::GetFontHeight() const {
  return FontSizeToHeight(GetFontSize());
}

namespace {

// The target's polyline vertices in the text path's units, in order through all subpaths, a
// repeated vertex left out.
std::vector<TFPoint> SvgTextPathPoints(TkvDXFConverter* AConverter, const TkvSVGPath& ATarget) {
  std::vector<TFPoint> R;
  std::vector<TkvEntityPtr<>> List;
  TkvPathLoader Loader;
  // Path data that cannot be loaded gives no points, and BuildEntities then places nothing.
  if (!Loader.LoadEntities(AConverter, ATarget.GetData(), List)) return R;
  // The path data is in the path's own coordinates, so its transform is applied to each vertex
  // here.
  const TFMatrix M = ATarget.GetTransformMatrix();
  for (const auto& E : List) {
    auto* P = dynamic_cast<const TkvDXFLWPolyline*>(E.get());
    for (int32_t I = 0; P && I < P->VertexCount(); ++I) {
      const TFPoint Q = TransformFPoint(P->GetVertex(I)->GetPoint(), M);
      if (!R.empty() && std::fabs(R.back().X - Q.X) <= 1e-9 && std::fabs(R.back().Y - Q.Y) <= 1e-9)
        continue;
      R.push_back(Q);
    }
  }
  return R;
}

} // namespace

// Gives one entry per code point. A code without a glyph keeps its place with no outlines and an
// advance of 0. The outlines are relative to the origin, which PlaceGlyph needs in order to turn
// them before moving them.
std::vector<TkvSVGTextPath::TPathGlyph> TkvSVGTextPath::GetGlyphs() {
  std::vector<TPathGlyph> R;
  const std::string Text = PrepareText(GetText());
  if (Text.empty()) return R;
  // A text at the origin, only for its font and matrix.
  auto T = MakeEntity<TkvDXFText>();
  T->SetStyle(GetSVGTextStyle(GetConverter(), GetFontName(), GetFontStyles(), " ", false));
  T->SetPoint({0, 0, 0});
  T->SetText(Text);
  T->SetHeight(GetFontHeight());
  ApplyStroke(T.get());
  T->SetBackward(true);
  T->SetRotation(-180);
  if (TkvDXFConverter* C = GetConverter()) C->Loads(T.get());
  // Held until the function returns, because the glyph set is used throughout the loop.
  TkvTextGlyphsLock Lock;
  TkvTextGlyph* Glyphs = SvgTextGlyphSet(*T);
  if (!Glyphs) return R;
  for (char32_t Code : SvgTextCodes(*T)) {
    TPathGlyph G;
    TFRect Box{};
    // The width of the glyph's box serves as its advance.
    if (Glyphs->GetGlyphParams(Code, T->GetFont().GetStyleByte(), &T->GetMatrix(), &G.Outlines,
                               &Box))
      G.Advance = std::fabs(Box.Right - Box.Left);
    R.push_back(std::move(G));
  }
  return R;
}

void TkvSVGTextPath::PlaceGlyph(const TkvPolyPolyline& AOutlines, const TFPoint& AStart,
                                const TFPoint& ANext) {
  // GetAngleOfVector answers in degrees. At 90 degrees the point (2, 0) of an outline lands 2
  // above AStart in Y.
  const double Angle = GetAngleOfVector(AStart, ANext) * std::numbers::pi / 180;
  const double C = std::cos(Angle), S = std::sin(Angle);
  TkvPolyPolyline Placed = AOutlines;
  // Each new point is built whole before it is assigned, so both coordinates are computed from the
  // old ones.
  for (std::vector<TFPoint>& Outline : Placed)
    for (TFPoint& P : Outline)
      P = {AStart.X + P.X * C - P.Y * S, AStart.Y + P.X * S + P.Y * C, 0};
  std::vector<TkvEntityPtr<>> Polylines;
  SvgOutlinePolylines(Placed, Polylines);
  if (!Polylines.empty()) AddStrokeEntities(Polylines);
}

// Walks the glyphs along the path. Pts and Len are working copies: as glyphs use up a segment, its
// start moves forward and its length shrinks.
void TkvSVGTextPath::BuildEntities() {
  TkvSVGLink::BuildEntities();
  auto* Target = dynamic_cast<TkvSVGPath*>(GetEref());
  if (!Target || PrepareText(GetText()).empty()) return;
  const std::vector<TPathGlyph> Glyphs = GetGlyphs();
  std::vector<TFPoint> Pts = SvgTextPathPoints(GetConverter(), *Target);
  if (Glyphs.empty() || Pts.size() < 2) return;
  const size_t NSeg = Pts.size() - 1;
  std::vector<double> Len(NSeg);
  double Total = 0;
  for (size_t J = 0; J < NSeg; ++J) {
    const double DX = Pts[J + 1].X - Pts[J].X, DY = Pts[J + 1].Y - Pts[J].Y;
    const double L2 = DX * DX + DY * DY;
    Len[J] = L2 <= 1e-9 ? 0 : std::sqrt(L2);
    Total += Len[J];
  }
  // The direction at point A: towards the next point, or past a segment used up to its end.
  auto Next = [&](size_t A) {
    // After a glyph ends exactly on a vertex, the moved start coincides with it and gives no
    // direction, so the first point that differs is looked for.
    for (size_t K = A; K < NSeg; ++K)
      if (std::fabs(Pts[K + 1].X - Pts[A].X) > 1e-9 || std::fabs(Pts[K + 1].Y - Pts[A].Y) > 1e-9)
        return Pts[K + 1];
    return Pts[A + 1];
  };
  // A glyph that crosses a vertex keeps the earlier segment's direction; the next one starts on
  // the later segment where this one ended.
  size_t J = 0, K = 0, A = 0;
  // W is the part of the current advance still to be covered, D the length used so far. With two
  // segments of 10 and advances of 6, the second glyph starts at 6, uses the remaining 4 and then
  // 2 of the next segment, and the third would start at 12.
  double W = Glyphs[0].Advance, D = 0;
  do {
    // Checked before any indexing: rounding can leave D just below Total when the segments have
    // run out.
    if (J >= NSeg || A >= NSeg || K >= Glyphs.size()) break;
    const double R = Len[J] - W;
    // The glyph reaches past this segment. If no segment is left, the loop ends and the glyph is
    // not placed.
    if (R < 0) {
      D += Len[J];
      W = -R;
      ++J;
      continue;
    }
    D += W;
    PlaceGlyph(Glyphs[K].Outlines, Pts[A], Next(A));
    // Moves the segment's start to the end of the glyph; a segment of no length is left out, as T
    // would divide by zero.
    if (Len[J] > 0) {
      const double T = W / Len[J];
      Pts[J] = {Pts[J].X + (Pts[J + 1].X - Pts[J].X) * T, Pts[J].Y + (Pts[J + 1].Y - Pts[J].Y) * T,
                0};
    }
    Len[J] = R;
    A = J;
    ++K;
    if (K < Glyphs.size()) W = Glyphs[K].Advance;
  } while (D < Total);
}

void TkvSVGTextPath::AssignEntity(const TkvDXFEntity* Source) {
  TkvSVGLink::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvSVGTextPath*>(Source); S && S != this) FText = S->FText;
}

void TkvSVGTextPath::WriteExtData(TkvCADExtendedData* AData) {
  TkvSVGLink::WriteExtData(AData);
  WriteKey(AData, 474);
  AData->AddString(1000, FText, 1000);
}

// Code 474 holds the text here just as in TkvSVGText; everything else is the base's.
void TkvSVGTextPath::ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) {
  if (ACode == 474)
    FText = AData->GetDataString(AIndex);
  else
    TkvSVGLink::ReadExtData(ACode, AData, AIndex);
}
