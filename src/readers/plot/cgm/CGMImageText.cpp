// CGM text: the font list as text styles, the text attributes, TEXT and RESTRICTED TEXT as
// texts, pieces joined by APPEND TEXT into one multi-line text, orientation and the box offset.
#include <algorithm>
#include <cmath>

#include "fonts/TTFTable.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvNumberText.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "model/entities/MText.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "readers/plot/cgm/CGMImage.h"

namespace {

std::string ReplaceControlChars(std::string S) {
  // The cast matters where char is signed: the bytes of a UTF-8 sequence would be negative, count
  // as below 32 and be blanked.
  for (char& C : S)
    if (uint8_t(C) < 32) C = ' ';
  return S;
}

std::string CleanFontName(std::string S) {
  S.erase(std::remove(S.begin(), S.end(), '\0'), S.end());
  std::replace(S.begin(), S.end(), '/', ' ');
  std::replace(S.begin(), S.end(), ':', ' ');
  return S;
}

// The face a font-list name stands for: " BT" moves before " (", " PS" goes.
std::string DeriveFontName(std::string AName) {
  // Three of the four matched characters are erased, so one space still separates the neighbours.
  // "Abc BT Bold (Normal)" becomes "Abc Bold BT (Normal)". A name that merely ends in " BT" does
  // not match.
  if (size_t I = AName.find(" BT "); I != std::string::npos) {
    AName.erase(I, 3);
    const size_t At = AName.find(" (");
    AName.insert(At == std::string::npos ? 0 : At, " BT");
  }
  if (size_t I = AName.find(" PS "); I != std::string::npos) AName.erase(I, 3);
  return AName;
}

// The characters of a UTF-8 text in reverse order.
std::string ReverseCharacters(const std::string& S) {
  std::vector<std::string> Chars;
  for (size_t I = 0; I < S.size();) {
    size_t N = 1;
    // The first byte gives the length of the character, so its bytes stay together and in order
    // while the characters change places: 61 C3 A9 becomes C3 A9 61.
    const uint8_t B = uint8_t(S[I]);
    if (B >= 0xF0)
      N = 4;
    else if (B >= 0xE0)
      N = 3;
    else if (B >= 0xC0)
      N = 2;
    // A sequence cut off at the end of the text is taken with the bytes that are left.
    N = std::min(N, S.size() - I);
    Chars.push_back(S.substr(I, N));
    I += N;
  }
  std::string R;
  for (auto It = Chars.rbegin(); It != Chars.rend(); ++It)
    R += *It;
  return R;
}

} // namespace

// ---- attribute elements ----

void TkvCGMImage::DoTextFontIndex() {
  FReader->Context().Text().TextFontIndex = FReader->ReadIX();
}

void TkvCGMImage::DoTextPrecision() {
  FReader->ReadSF_Precision();
}

void TkvCGMImage::DoCharacterExpansionFraction() {
  FReader->Context().Text().CharacterExpansionFactor = FReader->ReadR();
}

void TkvCGMImage::DoTextColour() {
  FReader->Context().Text().SetColour(FReader->ReadCgmColor());
}

void TkvCGMImage::DoCharacterHeight() {
  FReader->Context().Text().CharacterHeight = FReader->ReadVDC();
}

void TkvCGMImage::DoCharacterOrientation() {
  TkvTextProperty& T = FReader->Context().Text();
  // The up vector comes before the base vector. The declarators of one declaration are evaluated
  // from left to right, so X is read before Y.
  const double X1 = FReader->ReadVDC(), Y1 = FReader->ReadVDC();
  const double X2 = FReader->ReadVDC(), Y2 = FReader->ReadVDC();
  T.CharacterOrientationUp = {X1, Y1, 0};
  T.CharacterOrientationBase = {X2, Y2, 0};
}

void TkvCGMImage::DoTextPath() {
  FReader->Context().Text().TextPath = FReader->ReadTextPath();
}

void TkvCGMImage::DoTextAlignment() {
  TkvTextProperty& T = FReader->Context().Text();
  T.HorizontalAlignment = FReader->ReadTextHorizontalAlignment();
  T.VerticalAlignment = FReader->ReadTextVerticalAlignment();
  T.ContinuousHorizontalAlignment = FReader->ReadR();
  T.ContinuousVerticalAlignment = FReader->ReadR();
}

void TkvCGMImage::DoCharacterSetIndex() {
  FReader->Context().Text().CharacterSetIndex = FReader->ReadIX();
}

void TkvCGMImage::DoAlternateCharacterSetIndex() {
  FReader->Context().Text().AlternateCharacterSetIndex = FReader->ReadIX();
}

// ---- font list ----

void TkvCGMImage::DoFontList() {
  // An entry is stored for each name, even a null one when no style could be had. This keeps the
  // positions in FFontStyles equal to those in the font list, which GetFontStyle relies on.
  for (const std::string& Name : FReader->Read_nSF())
    FFontStyles.push_back(AddFontStyle(CleanFontName(Name)));
}

TkvDXFStyle* TkvCGMImage::AddFontStyle(const std::string& AName) {
  TkvDXFConverter* C = GetConverter();
  // A style already in the table is returned as it is, with its font untouched.
  if (TkvDXFEntity* Styles = C->GetSection(csStyles))
    if (auto* S = dynamic_cast<TkvDXFStyle*>(Styles->FindEntByName(AName))) return S;
  auto* S = dynamic_cast<TkvDXFStyle*>(C->StyleByName(AName));
  if (!S) return nullptr;
  const std::string Face = DeriveFontName(AName);
  // The style is looked up by the name in the font list, while the derived name serves for the
  // face, its bold and italic flags and the font file.
  S->SetFontName(Face);
  S->SetFontStyle(IntToFontStyles(HasBoldOrItalicSuffix(Face)));
  std::string File;
  // GetFontFileName runs first and fills File. If it fails or leaves the name empty, Arial.ttf is
  // used.
  S->SetPrimaryFont(GetFontFileName(Face, File) && !File.empty() ? File : "Arial.ttf");
  C->Loads(S);
  return S;
}

// An index out of range goes to the nearest entry: with three styles -1 gives the first and 7 the
// last. The result can be null, so callers must test it before use.
TkvDXFStyle* TkvCGMImage::GetFontStyle(int32_t AIndex) const {
  if (FFontStyles.empty()) return nullptr;
  return FFontStyles[size_t(std::clamp<int64_t>(AIndex, 0, int64_t(FFontStyles.size()) - 1))];
}

double TkvCGMImage::GetCharacterHeight() {
  const double H = FReader->Context().Text().CharacterHeight;
  if (H != 0) return H;
  // Without a height, one hundredth of the longer side of the extents is used: 200 by 100 gives 2.
  // The absolute values allow for extents whose axes run backwards.
  const TFRect& V = FReader->Precision().GetVDCExtents();
  return 0.01 * std::max(std::fabs(V.Bottom - V.Top), std::fabs(V.Right - V.Left));
}

// ---- texts ----

namespace {

// "\f<font>;\h<height>;\c<colour>;", the font left out when there is none.
std::string MakeMTextPrefix(const std::string& AFontName, const TkvColorCAD& AColor,
                            double AHeight) {
  std::string Height;
  FloatToStrWithSep(',', Height, AHeight);
  std::string S;
  if (!AFontName.empty()) S += "\\f" + AFontName + ";";
  return S + "\\h" + Height + ";\\c" + std::to_string(AColor.Color) + ";";
}

} // namespace

std::string TkvCGMImage::GetTextFormatPrefix() {
  // Uses the attributes in force at the moment of the call, so each appended piece keeps its own
  // font, height and colour within the joined text.
  const TkvTextProperty& T = FReader->Context().Text();
  TkvDXFStyle* S = GetFontStyle(T.TextFontIndex);
  return MakeMTextPrefix(S ? S->GetFontName() : std::string(),
                         FReader->CgmColorToColorCAD(T.GetColour()), T.CharacterHeight);
}

void TkvCGMImage::DoText() {
  DoTextWith(false);
}

void TkvCGMImage::DoRestrictedText() {
  DoTextWith(true);
}

void TkvCGMImage::DoTextWith(bool ARestricted) {
  TkvCGMReader& R = *FReader;
  // Reset for each text, so that an unrestricted one does not inherit the box of an earlier
  // restricted text in GetTextBoxOffset.
  FDeltaWidth = FDeltaHeight = 0;
  if (ARestricted) {
    FDeltaWidth = R.ReadVDC();
    FDeltaHeight = R.ReadVDC();
  }
  const TFPoint P = R.ReadP();
  const int32_t Final = R.ReadTextPiece();
  const std::string Text = ReplaceControlChars(R.ReadSF());
  const TkvTextProperty& T = R.Context().Text();
  auto E = MakeEntity<TkvDXFText>();
  E->SetPoint(P);
  E->SetPoint1(P);
  E->SetStyle(GetFontStyle(T.TextFontIndex));
  E->SetHeight(GetCharacterHeight());
  // An expansion factor of zero or below leaves the scale of the new entity as it is.
  if (T.CharacterExpansionFactor > 0) E->SetScale(T.CharacterExpansionFactor);
  E->SetColorCAD(R.CgmColorToColorCAD(T.GetColour()));
  E->SetText(Text);
  switch (T.HorizontalAlignment) {
  case thaCentre:
    E->SetHAlign(1);
    break;
  case thaRight:
  case thaContinuous:
    E->SetHAlign(2);
    break;
  default:
    E->SetHAlign(0);
  }
  switch (T.VerticalAlignment) {
  case tvaTop:
  case tvaCap:
    E->SetVAlign(3);
    break;
  case tvaHalf:
    E->SetVAlign(2);
    break;
  case tvaBottom:
    E->SetVAlign(1);
    break;
  default:
    E->SetVAlign(0);
  }
  // A final text is complete and is added at once. A text still pending from before goes out
  // first, which keeps the order of the file and leaves nothing behind.
  if (Final != 0) {
    if (FRestText) FlushPendingText(cgmRestrictedText);
    SetTypeEntity(ARestricted ? cgmRestrictedText : cgmText);
    ApplyTextOrientation(E.get());
    AddEntities(std::move(E));
    return;
  }
  // A text that is not final waits in FRestText for its continuation. If one is already waiting,
  // only the characters of the new text are joined to it; the entity just built is discarded along
  // with its position.
  if (FRestText)
    AppendPendingText(Text);
  else
    FRestText = std::move(E);
}

void TkvCGMImage::DoAppendText() {
  // The flag as a text piece, so that the clear-text FINAL counts.
  const int32_t Final = FReader->ReadTextPiece();
  const std::string Text = ReplaceControlChars(FReader->ReadSF());
  // Tested only after both parameters have been read. An append without a waiting text has no
  // effect.
  if (!FRestText) return;
  AppendPendingText(Text);
  if (Final != 0) FlushPendingText(cgmAppendText);
}

void TkvCGMImage::FlushPendingText(TkvCgmTypeEntity AType) {
  if (!FRestText) return;
  // The text is moved out first, so FRestText is already empty when the entity is added and the
  // next unfinished text can take its place.
  TkvEntityPtr<> E = std::move(FRestText);
  SetTypeEntity(AType);
  AddEntities(std::move(E));
}

void TkvCGMImage::AppendPendingText(const std::string& APiece) {
  // The first append converts the waiting text; later ones find a multi-line text and go straight
  // on. FRestText is cast again below because the conversion replaces the entity.
  if (EntityCast<TkvDXFText>(FRestText.get())) PendingTextToMText();
  if (auto* M = EntityCast<TkvDXFMText>(FRestText.get()))
    M->SetText(M->GetText() + GetTextFormatPrefix() + APiece);
}

void TkvCGMImage::PendingTextToMText() {
  auto* T = EntityCast<TkvDXFText>(FRestText.get());
  if (!T) return;
  auto M = MakeEntity<TkvDXFMText>();
  // The common properties are assigned first, so that the settings below have the last word.
  M->AssignEntity(T);
  const double H = T->GetHeight();
  const TFPoint P = T->GetPoint(), P1 = T->GetPoint1();
  // Both points move up by one text height: a text at Y = 10 with height 2 is placed at 12.
  M->SetPoint({P.X, P.Y + H, P.Z});
  M->SetPoint1({P1.X, P1.Y + H, P1.Z});
  M->SetStyle(T->GetStyle());
  M->SetHeight(H);
  TkvDXFStyle* S = T->GetStyle();
  // The first piece is formatted from the style, colour and height stored in the text itself,
  // since the current attributes may have changed since it was read.
  M->SetText(MakeMTextPrefix(S ? S->GetFontName() : std::string(), T->GetColorCAD(), H) +
             T->GetText());
  M->SetAlign(uint8_t(T->GetHAlign() + 3 * T->GetVAlign() + 1));
  M->SetAngle(T->GetRotation());
  M->SetLineSpacingFactor(T->GetScale());
  // This assignment destroys the text that T points to, so everything needed from it must be read
  // above.
  FRestText = std::move(M);
}

void TkvCGMImage::ApplyTextOrientation(TkvDXFText* AText) {
  const TkvTextProperty& T = FReader->Context().Text();
  const TFPoint O{0, 0, 0};
  const double B = GetAngleOfVector(O, T.CharacterOrientationBase, 0, 1e-9);
  const double U = GetAngleOfVector(O, T.CharacterOrientationUp, 0, 1e-9);
  // The text is mirrored when the up vector lies on the wrong side of the base. A base at 0 with
  // up at 270 is turned upside down, while a base at 180 with up at 270 is merely rotated by half
  // a turn.
  if (B <= 90 || B >= 270) {
    if (U > 180 && U < 360) AText->SetUpsideDown(true);
  } else if (U >= 0 && U <= 180) {
    AText->SetUpsideDown(true);
  }
  // Path 1 runs against the base, so the characters are reversed and the base angle is kept. Path
  // 2 follows the up vector and 3 goes against it: with up at 90 the rotation is 270. Any other
  // path follows the base.
  switch (T.TextPath) {
  case 1:
    AText->SetText(ReplaceControlChars(ReverseCharacters(AText->GetText())));
    AText->SetRotation(B);
    break;
  case 2:
    AText->SetRotation(U);
    break;
  case 3:
    AText->SetRotation(U + 180);
    break;
  default:
    AText->SetRotation(B);
  }
}

TFPoint TkvCGMImage::GetTextBoxOffset() const {
  const TkvTextProperty& T = FReader->Context().Text();
  // The box is the one left by the last text; for an unrestricted text it is zero, and so is the
  // offset. With W = 40, H = 10, path 0 and both alignments in the middle, the result is (-20, 5).
  const double W = FDeltaWidth, H = FDeltaHeight;
  const double C = T.ContinuousHorizontalAlignment, V = T.ContinuousVerticalAlignment;
  const int32_t Path = T.TextPath;
  if (Path < 0 || Path > 3) return {};
  double DX = 0, DY = 0;
  switch (T.HorizontalAlignment) {
  case thaNormal:
    // Normal alignment depends on the path: the full width back for path 1, half of it for 2 and
    // 3, nothing for 0.
    DX = Path == 1 ? -W : Path >= 2 ? -W / 2 : 0;
    break;
  case thaLeft:
    DX = 0;
    break;
  case thaCentre:
    DX = -W / 2;
    break;
  case thaRight:
    DX = -W;
    break;
  case thaContinuous:
    // The continuous value is a fraction of the box: 0.25 of a width of 40 shifts by -10. The
    // vertical one below works alike but with a positive sign, so 0.5 equals the half alignment.
    DX = -C * W;
    break;
  }
  switch (T.VerticalAlignment) {
  case tvaNormal:
    DY = Path == 3 ? H : 0;
    break;
  case tvaTop:
    DY = H;
    break;
  case tvaCap:
    // Cap alignment shifts by the height only on paths 2 and 3, whereas top alignment does so on
    // all four.
    DY = Path >= 2 ? H : 0;
    break;
  case tvaHalf:
    DY = H / 2;
    break;
  case tvaBase:
  case tvaBottom:
    DY = 0;
    break;
  case tvaContinuous:
    DY = V * H;
    break;
  }
  return {DX, DY, 0};
}
