// Text and name helpers shared by the text entities, the dimension generator and the loaders.
#include "model/kvEntitySupportText.h"

#include <cctype>

#include "fonts/TTFGlyphCache.h"
#include "foundation/kvNumberTextEdit.h"
#include "foundation/kvStringLists.h"
#include "model/DXFConv.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"
#include "platform/Paths.h"
#include "platform/Text.h"

// Replacements run in list order, each on the result of the one before, so a later entry can
// change text that an earlier one inserted. The "%%" codes come last and therefore also work when
// a replacement brings them in.
void ReplaceTextSpecialCodes(std::string_view AText, std::string& AResult) {
  AResult.assign(AText);
  if (const TkvStringList* list = GetTextReplacementList()) {
    for (int32_t i = 0; i < list->Count(); ++i) {
      const std::string& line = (*list)[i];
      // The first "=" separates name and value, so a value may contain further ones but a name
      // cannot. Lines without one are skipped.
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      ReplaceTextCI(AResult, std::string_view(line).substr(0, eq),
                    std::string_view(line).substr(eq + 1));
    }
  }
  if (AResult.find("%%") == std::string::npos) return;
  ReplaceTextCI(AResult, "%%d", "\xC2\xB0");
  ReplaceTextCI(AResult, "%%p", "\xC2\xB1");
  // The diameter sign is written as the escape sequence "\U+2205" in plain characters, unlike the
  // two signs above, which go in as UTF-8 bytes.
  ReplaceTextCI(AResult, "%%c", "\\U+2205");
}

// For example, 135 becomes 315, 180 becomes 0 and 270 becomes 90, while 90 itself stays. Angles
// are not brought into a 0 to 360 range first, so 480 or -120 comes back unchanged.
double NormalizeTextAngle(int32_t AHasText, double AAngle) {
  if (AHasText <= 0) return 0;
  if (AAngle > 90 && AAngle < 180) return AAngle + 180;
  if (AAngle >= 180 && AAngle <= 270) return AAngle - 180;
  return AAngle;
}

// Positions count UTF-16 units, not bytes: in "éa" the "a" is at 2, although it is the third byte
// of the UTF-8 text.
int32_t PosOfChar(std::string_view AText, char16_t AChar) {
  const std::u16string w = Utf8ToUtf16(AText);
  const size_t p = w.find(AChar);
  return p == std::u16string::npos ? 0 : int32_t(p + 1);
}

uint8_t GetDimensionKind(int32_t AFlags) {
  return uint8_t(AFlags & 7);
}

bool NormalizeLineTypeName(std::string& AName) {
  return !AName.empty() && NormalizeStdLineTypeName(AName);
}

int32_t IndexOfString(std::string_view AText, const std::vector<std::string>& AArray,
                      int32_t ALast) {
  return IndexOfStrInArray(AText, AArray, ALast);
}

namespace {

// Only S is folded to lower case, so Prefix must be given in lower case or it never matches.
bool StartsWithCI(std::string_view S, std::string_view Prefix) {
  if (S.size() < Prefix.size()) return false;
  for (size_t i = 0; i < Prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(S[i])) != Prefix[i]) return false;
  return true;
}

} // namespace

bool IsWebPath(std::string_view AFileName) {
  return StartsWithCI(AFileName, "http://") || StartsWithCI(AFileName, "www.");
}

bool IsLocalFileExists(const std::string& AFileName) {
  // This test must stay ahead of the file checks, which would otherwise go out to the network.
  if (AFileName.starts_with("//") || AFileName.starts_with("\\\\")) return false;
  if (FileExists(AFileName)) return true;
  const std::string resolved = ResolvePathCaseInsensitive(AFileName);
  return !resolved.empty() && FileExists(resolved);
}

int32_t GetTextPolylines(TkvDXFConverter* ADocument, const TkvTextPolylineSource& AText,
                         TkvPolyPolyline& AList) {
  if (!ADocument) return 0;
  if (ADocument->GetUseSHXFonts() && !AText.WinFont) {
    // AList may already hold outlines of other texts, so success is judged by growth and not by
    // the list being non-empty.
    const size_t Before = AList.size();
    if (AText.SHXLines) AText.SHXLines(ADocument->GetSHXFonts(), ADocument->GetCodePage(), AList);
    if (AList.size() > Before) return 1;
    // No strokes (a missing font file): the outline route as the renderer takes it.
  }
  // The lock is held until the function returns, because Glyphs points into the shared cache and
  // is still used by the outline call.
  TkvTextGlyphsLock Lock;
  TkvContainerOfTextGlyphs& Cache = GetTextGlyphs();
  TkvTextGlyph* Glyphs = Cache.GetTextGlyph(Cache.IndexOf(AText.FontName, AText.FontStyle));
  if (!Glyphs) return 0;
  Glyphs->GetPolyPolylineW(AText.Text, AText.TextW, AText.FontStyle, &AText.Matrix, AList, false,
                           nullptr);
  return 2;
}
