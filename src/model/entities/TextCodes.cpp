// The control codes and escapes of a text's string: "%%nnn" character codes, "\U+XXXX" Unicode
// escapes and "\M+nXXXX" double-byte escapes, and the plain-text forms of some "%%" codes.
#include <algorithm>

#include "foundation/kvEscapes.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvNumberText.h"
#include "foundation/kvNumberTextEdit.h"
#include "model/DXFEntityDocument.h"
#include "model/entities/MText.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/kvEntitySupportGeometry.h"
#include "platform/Text.h"

namespace {

uint8_t HexPair(const std::u32string& S, size_t P) {
  std::string Pair;
  AppendUtf8(Pair, S[P]);
  AppendUtf8(Pair, S[P + 1]);
  return uint8_t(HexStrToHandle(Pair, 0) & 0xFF);
}

// The escape "\<L>+" (L in either case) at P.
bool IsEscapeAt(const std::u32string& S, size_t P, char32_t AUpper) {
  return S[P] == U'\\' && (S[P + 1] == AUpper || S[P + 1] == AUpper + 32) && S[P + 2] == U'+';
}

void AppendRange(std::u16string& AOut, const std::u32string& S, size_t AFrom, size_t ATo) {
  for (size_t I = AFrom; I < ATo; ++I) {
    const char32_t C = S[I];
    if (C > 0xFFFF) {
      AOut += char16_t(0xD800 + ((C - 0x10000) >> 10));
      AOut += char16_t(0xDC00 + ((C - 0x10000) & 0x3FF));
    } else
      AOut += char16_t(C);
  }
}

} // namespace

void TkvDXFText::ConvertTextCodes(TkvDXFConverter* AConverter) {
  // Every code starts with "%" or a backslash: most texts have neither.
  if (FText.find_first_of("%\\") == std::string::npos) return;
  const std::u32string S = Utf8ToUtf32(FText);
  const size_t N = S.size();
  bool Converted = false;
  size_t Pos = 0;
  while (true) {
    // The earliest of the three codes from Pos on; all start with two ASCII characters.
    size_t P = Pos;
    char Kind = 0;
    for (; P + 1 < N; ++P) {
      if (S[P] == U'%' && S[P + 1] == U'%') {
        Kind = '%';
        break;
      }
      if (P + 2 < N && IsEscapeAt(S, P, U'U')) {
        Kind = 'U';
        break;
      }
      if (P + 2 < N && IsEscapeAt(S, P, U'M')) {
        Kind = 'M';
        break;
      }
    }
    // An incomplete escape ends the conversion: it and the rest stay as they are.
    if (!Kind || (Kind == 'U' && P + 7 > N) || (Kind == 'M' && P + 8 > N)) {
      if (Converted) AppendRange(FUnicodeText, S, Pos, N);
      return;
    }
    char32_t Ch = 0;
    size_t Consumed = 0;
    if (Kind == '%') {
      size_t Digits = 0;
      uint32_t Value = 0;
      while (Digits < 3 && P + 2 + Digits < N && S[P + 2 + Digits] >= U'0' &&
             S[P + 2 + Digits] <= U'9') {
        Value = Value * 10 + uint32_t(S[P + 2 + Digits] - U'0');
        ++Digits;
      }
      if (Digits == 0) {
        // A "%%" without digits is dropped; the character after it stays.
        AppendRange(FUnicodeText, S, Pos, P);
        Pos = P + 2;
        Converted = true;
        continue;
      }
      // The degree and diameter codes of old releases' dimension texts.
      Ch = Value == 127 ? U'\u00B0' : Value == 129 ? U'\u2205' : Value;
      Consumed = 2 + Digits;
    } else if (Kind == 'U') {
      Ch = (char32_t(HexPair(S, P + 3)) << 8) | HexPair(S, P + 5);
      Consumed = 7;
    } else {
      const int32_t Digit = IsDigitChar(S[P + 3]) && S[P + 3] < 0x80 ? int32_t(S[P + 3] - U'0') : 0;
      Ch = GetDBCSChar(AConverter, HexPair(S, P + 4), false, Digit, HexPair(S, P + 6));
      Consumed = 8;
    }
    AppendRange(FUnicodeText, S, Pos, P);
    FUnicodeText += char16_t(Ch);
    Pos = P + Consumed;
    Converted = true;
  }
}

bool TkvDXFText::ReplacePlainTextCodes() {
  static const char* const Codes[][2] = {
      {"%%127", "?"}, {"%%128", "\xC2\x80"}, {"%%176", "\xC2\xB0"}, {"%%179", "?"}, {"%%220", "U"}};
  if (FText.find("%%") != std::string::npos) {
    DetachSHXText();
    for (const auto& C : Codes)
      ReplaceTextCI(FText, C[0], C[1]);
  }
  return FText.find("\\U+2205") != std::string::npos || FText.find("\\U+00D8") != std::string::npos;
}

uint16_t TkvDXFText::GetDBCSChar(TkvDXFConverter* AConverter, uint8_t ALead, bool AUnicode,
                                 int32_t ACodePageDigit, uint8_t ATrail) const {
  if (AUnicode || (!GetWinFont() && AConverter && kvDoc::GetUseSHXFonts(AConverter)))
    return uint16_t(ALead * 256 + ATrail);
  const char32_t C = DBCSCharToWideChar(ALead, ATrail, ACodePageDigit);
  return C > 0xFFFF ? 0 : uint16_t(C);
}

void TkvDXFText::EncodeText(const std::string& AText, int32_t ACodePage, std::string& S) const {
  // ASCII is the same in every code page a drawing names but the UTF-16, UTF-32 and UTF-7 ones.
  const uint32_t CP = uint32_t(ACodePage);
  const bool AsciiPage = CP != 1200 && CP != 1201 && CP != 12000 && CP != 12001 && CP != 65000;
  if (AsciiPage &&
      std::all_of(AText.begin(), AText.end(), [](char C) { return uint8_t(C) < 0x80; })) {
    S = AText;
    return;
  }
  WideStringToCodePage(AText, CP, S, TCodePageBytes::AsRead);
}

bool TkvDXFText::BuildInnerMText(TkvDXFConverter* AConverter) {
  AdjustMirroredRotation();
  auto M = MakeEntity<TkvDXFMText>();
  if (AConverter) kvDoc::DoCreate(AConverter, M.get());
  M->SetVisibility(GetVisibility());
  M->SetStyle(GetStyleRef());
  const TkvDXFStyle* S = GetStyle();
  if (GetXScale() != (S ? S->GetWidthFactor() : 1.0f)) M->SetScale({GetXScale(), 1, 1});
  TFPoint P = GetPoint();
  if (IsNonDefaultExtrusion(Extrusion())) DoExtrusion(P, Extrusion());
  M->SetPoint(P);
  M->SetExtrusion(Extrusion());
  M->SetAngle(FRotation);
  M->SetColorCAD(GetColorCAD());
  M->SetHeight(GetHeight());
  M->SetAlign(10);
  std::string T = FText;
  ReplaceToggleStr(T, "%%u", "\\L", "\\l");
  ReplaceToggleStr(T, "%%o", "\\O", "\\o");
  M->SetText(T);
  M->SetLayer(GetLayerRef());
  M->SetLineWeight(GetLineWeight());
  M->BindAndLoad(AConverter);
  FBox = M->GetBox();
  Rare().MText = std::move(M);
  return true;
}
