#include "readers/svg_dwf_stl/SVGTextEnt.h"

#include <cstdio>

#include "fonts/TTFTable.h"
#include "foundation/ExtData.h"
#include "foundation/kvColors.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvXMLData.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/StyleFill.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "platform/Text.h"
#include "readers/svg_dwf_stl/SVGPath.h"

KV_ENTITY_CLASS_IMPL(TkvSVGText, TkvSVGPoint)
KV_ENTITY_CLASS_IMPL(TkvSVGTextPath, TkvSVGLink)

namespace {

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
    if (S.compare(I, 3, "\\U+") == 0 && I + 7 <= S.size()) {
      Len = 7;
    } else {
      const unsigned char C = static_cast<unsigned char>(S[I]);
      if (C >= 0xF0)
        Len = 4;
      else if (C >= 0xE0)
        Len = 3;
      else if (C >= 0xC0)
        Len = 2;
    }
    Len = std::min(Len, S.size() - I);
    R.push_back(S.substr(I, Len));
    I += Len;
  }
  return R;
}

std::string PrepareText(std::string S) {
  S = std::string(TrimView(S));
  ReplaceCharRefs(S);
  ReplaceXMLEntities(true, S);
  return S;
}

} // namespace

double& SVGScreenFactor() {
  static double Factor = 1.0;
  return Factor;
}

void ReplaceCharRefs(std::string& AText) {
  std::string R;
  size_t I = 0;
  while (I < AText.size()) {
    const size_t P = AText.find("&#", I);
    if (P == std::string::npos) break;
    R.append(AText, I, P - I);
    size_t E = AText.find(';', P + 2);
    const std::string Body =
        AText.substr(P + 2, (E == std::string::npos ? AText.size() : E) - P - 2);
    const size_t End = E == std::string::npos ? AText.size() : E + 1;
    bool Ok = !Body.empty();
    uint32_t Code = 0;
    const bool Hex = Ok && (Body[0] == 'x' || Body[0] == 'X');
    const size_t From = Hex ? 1 : 0;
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

double FontSizeToHeight(double ASize) {
  return std::fabs(ASize) * 96.0 / 72.0 * SVGScreenFactor() * 0.5;
}

double FontHeightToSize(double AHeight) {
  const double F = SVGScreenFactor() == 0 ? 1 : SVGScreenFactor();
  return std::fabs(AHeight) * 2.0 / F * 72.0 / 96.0;
}

TkvDXFStyle* GetSVGTextStyle(TkvDXFConverter* AConverter, const std::string& AFontName,
                             TmvFontStyles AStyles, const char* ASeparator, bool ASetFont) {
  if (!AConverter) return nullptr;
  std::string Name = AFontName.empty() ? std::string(svgDefaults::FontFamily) : AFontName;
  static const char cLetters[] = "BIUSCUD";
  if (!AStyles.Empty()) {
    Name += ASeparator;
    for (int32_t I = 0; I < 7; ++I)
      if (AStyles.Contains(TmvFontStyle(I))) Name += cLetters[I];
  }
  if (TkvDXFGroup* Styles = AConverter->GetSection(csStyles))
    if (auto* S = dynamic_cast<TkvDXFStyle*>(Styles->FindEntByName(Name))) return S;
  auto* S = dynamic_cast<TkvDXFStyle*>(AConverter->StyleByName(Name));
  if (!S) return nullptr;
  std::string File;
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

TkvDXFText* TkvSVGText::AddTextRun(const std::string& AText, const TFPoint& APos,
                                   std::vector<TkvEntityPtr<>>& AOut) {
  TkvFillColor F = GetFillColor();
  // Glyphs are drawn in one colour: a gradient's first stop stands for it.
  if (F.IsStyle)
    if (auto* G = dynamic_cast<const TkvCADStyleGradient*>(F.Style))
      if (const auto* Stops = G->GetEffectiveStops(); Stops && !Stops->empty())
        F = TkvFillColor::OfColor(TColor(Stops->front().Color & 0xFFFFFF));
  auto T = MakeEntity<TkvDXFText>();
  TmvFontStyles Styles = GetFontStyles();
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
  if (TkvDXFConverter* C = GetConverter()) C->Loads(T.get());
  const TFRect R = T->GetBox();
  if (!IsBadFRect(R)) {
    ExpandFRect(FRunsBox, R.TopLeft());
    ExpandFRect(FRunsBox, R.BottomRight());
  }
  // A fill of none: nothing to draw.
  if (F.IsStyle || F.Color == svgDefaults::cNone) return nullptr;
  TkvDXFText* Raw = T.get();
  AOut.push_back(TkvEntityPtr<>(T.release()));
  return Raw;
}

void TkvSVGText::BuildEntities() {
  if (TkvDXFBlock* B = GetBlock()) B->SetOffset({0, 0, 0});
  FRunsBox = BadFRect;
  const std::string Text = PrepareText(FText);
  if (Text.empty()) return;
  std::vector<TkvEntityPtr<>> Runs;
  const TFPoint P1{GetX1(), GetY1(), 0};
  const TFPoint PD = GetPointD();
  if (FPoints1.empty() && FPointsD.empty()) {
    AddTextRun(Text, {P1.X + PD.X, P1.Y + PD.Y, 0}, Runs);
  } else {
    const std::vector<std::string> Chars = SplitCodePoints(Text);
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
      AddTextRun(Run, {Pos.X + D.X, Pos.Y + D.Y, 0}, Runs);
      if (Last) break;
    }
  }
  const uint8_t Anchor = GetTextAnchor();
  if (Anchor != 0 && !IsBadFRect(FRunsBox)) {
    const double Shift =
        Anchor == 1 ? (FRunsBox.Right - FRunsBox.Left) / 2 : FRunsBox.Right - FRunsBox.Left;
    for (auto& E : Runs) {
      auto* T = static_cast<TkvDXFText*>(E.get());
      TFPoint P = T->GetPoint();
      P.X -= Shift;
      T->SetPoint(P);
      if (TkvDXFConverter* C = GetConverter()) C->Loads(E.get());
    }
    FRunsBox.Left -= Shift;
    FRunsBox.Right -= Shift;
  }
  for (auto& E : Runs)
    EnsureBlock()->AddEntity(std::move(E));
}

void TkvSVGText::AssignEntity(const TkvDXFEntity* Source) {
  TkvSVGPoint::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvSVGText*>(Source);
  if (!S || S == this) return;
  FDPoint = S->FDPoint;
  FText = S->FText;
  FPoints1 = S->FPoints1;
  FPointsD = S->FPointsD;
}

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

void TkvSVGTextPath::BuildEntities() {
  TkvSVGLink::BuildEntities();
  // Glyphs laid along the path are not drawn yet: a target that is not a path draws nothing.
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

void TkvSVGTextPath::ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) {
  if (ACode == 474)
    FText = AData->GetDataString(AIndex);
  else
    TkvSVGLink::ReadExtData(ACode, AData, AIndex);
}
