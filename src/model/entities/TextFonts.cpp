// The font of a text: derived from its style, switched by name inside MTexts, and the TrueType
// face chosen when the text is drawn from glyph outlines.
#include "fonts/TTFGlyph.h"
#include "fonts/TTFTable.h"
#include "model/DXFEntityDocument.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace {

std::string BeforeFirstDot(const std::string& AName) {
  return AName.substr(0, AName.find('.'));
}

// Without a converter the preset name, "Arial Unicode MS" for a big font and "Arial" otherwise, is
// the result.
std::string FindFontName(TkvDXFConverter* AConverter, TkvDXFText* AText, bool ABigFont,
                         const std::string& ACandidate) {
  std::string Name = ABigFont ? "Arial Unicode MS" : "Arial";
  if (AConverter) kvDoc::DoFindFont(AConverter, AText, ABigFont, Name, ACandidate);
  return Name;
}

// Bit 1 of the suffix mask means bold and bit 2 italic, so a mask of 3 gives both.
TmvFontStyles SuffixStyles(const std::string& AFace) {
  const uint8_t Bits = HasBoldOrItalicSuffix(AFace);
  TmvFontStyles S;
  if (Bits & 1) S.Include(fmBold);
  if (Bits & 2) S.Include(fmItalic);
  return S;
}

} // namespace

// Works from the style alone and touches no text, so one result can be handed to SetStyleAndFont
// for several texts. The style's font name wins; its primary font name is used only when that is
// empty.
TkvStyleFont TkvDXFText::StyleFont(const TkvDXFStyle& AStyle, bool AFontData) {
  TkvStyleFont F;
  F.Name = AStyle.GetFontName();
  if (!F.Name.empty()) {
    F.FontStyle = AStyle.GetFontStyle();
    // Only a recognized font extension is cut, so a face name that merely contains a dot stays
    // whole.
    if (F.Name.find('.') != std::string::npos && GetFontTypeByExt(F.Name) != ftUndefined)
      F.Name = BeforeFirstDot(F.Name);
    F.WinFont = true;
  } else {
    F.Name = AStyle.GetPrimaryFontName();
    // A primary font name without a dot counts as a shape font.
    if (F.Name.find('.') == std::string::npos)
      F.WinFont = false;
    else {
      // TrueType names keep their extension here, because ChooseTrueTypeFont tells the type by it.
      // "txt.shx" becomes "txt".
      const TkvFontType T = GetFontTypeByExt(F.Name);
      F.WinFont = T != ftSHX;
      if (T == ftUndefined || T == ftSHX) F.Name = BeforeFirstDot(F.Name);
    }
  }
  F.BigFont = !AStyle.GetBigFont().empty();
  if (AFontData) {
    F.FontData.SetStyle(F.FontStyle);
    F.FontData.SetName(F.Name);
    F.HasFontData = true;
  }
  return F;
}

namespace {

// The font as a new text has it.
bool IsNewFont(const TmvExtFont& AFont) {
  // Colour is left out of the comparison, since the caller carries it over separately.
  static const TmvExtFont New;
  return AFont.GetStyleByte() == 0 && AFont.GetHeight() == New.GetHeight() &&
         AFont.GetPitch() == New.GetPitch() && AFont.GetCharset() == New.GetCharset() &&
         AFont.GetWidth() == 0 && AFont.GetWeight() == 0 && AFont.GetEscapement() == 0 &&
         AFont.GetOrientation() == 0 && AFont.GetName() == New.GetName();
}

} // namespace

void TkvDXFText::SetStyleAndFont(TkvDXFStyle* AStyle) {
  // Nothing to derive from; a placeholder waiting for its style stays.
  if (AStyle) SetStyleAndFont(AStyle, StyleFont(*AStyle));
}

// AStyle must not be null for a text inside an MText, where its angle and width factor are read.
void TkvDXFText::SetStyleAndFont(TkvDXFStyle* AStyle, const TkvStyleFont& AFont) {
  SetStyle(AStyle);
  if (AFont.HasFontData && IsNewFont(FFont)) {
    const TColor Color = FFont.GetColor();
    FFont.Assign(AFont.FontData);
    FFont.SetColor(Color);
  } else {
    FFont.SetStyle({});
    FFont.SetStyle(AFont.FontStyle);
    FFont.SetName(AFont.Name);
  }
  SetWinFont(AFont.WinFont);
  SetOwnFontName(AFont.BigFont ? std::string() : AFont.Name);
  if (GetInsideMText()) {
    // An angle of 0 and a scale of 1 count as unset: only then does the style supply them, so
    // values the run already has survive.
    if (GetObliqueAngle() == 0) SetObliqueAngle(AStyle->GetObliqueAngle());
    if (GetScale() == 1) SetScale(AStyle->GetWidthFactor());
  }
}

void TkvDXFText::SetFontByName(const std::string& AName) {
  // An empty name clears the flag but leaves the current font as it is.
  if (AName.empty()) {
    SetTextFlag(itfSetFontName, false);
    return;
  }
  SetTextFlag(itfSetFontName, true);
  switch (GetFontTypeByExt(AName)) {
  case ftTTF:
  case ftTTC:
  case ftFON:
    SetTrueTypeFontName(AName);
    break;
  case ftSHX:
    SetSHXFontFileName(AName);
    break;
  default: {
    // The extension does not settle the type: a name for which a font file is found is TrueType,
    // any other is taken as a shape font.
    std::string File;
    if (GetFontFileName(AName, File) && !File.empty())
      SetTrueTypeFontName(AName);
    else
      SetSHXFontFileName(AName);
  }
  }
}

void TkvDXFText::SetTrueTypeFontName(const std::string& AName) {
  const TkvFontType T = GetFontTypeByExt(AName);
  if (T == ftSHX) return;
  SetWinFont(true);
  std::string Name = AName;
  if (T != ftUndefined) GetFontFileNameByFace(AName, Name);
  SetOwnFontName(Name);
  FFont.SetName(Name);
}

void TkvDXFText::SetSHXFontFileName(const std::string& AName) {
  if (AName.empty()) return;
  const std::string Ext = AsciiLowerCase(ExtractFileExt(AName));
  if (!Ext.empty() && Ext != ".shx") return;
  SetWinFont(false);
  // Ext holds the dot, so "TXT.SHX" loses four characters and keeps its case as "TXT".
  const std::string Name = AName.substr(0, AName.size() - Ext.size());
  SetOwnFontName(Name);
  FFont.SetName(Name);
}

int32_t TkvDXFText::TrueTypeFlag(const std::string& AName) const {
  TkvRunMemos* M = FTextParse ? FTextParse->Memos : nullptr;
  if (!M) return GetTrueTypeFlag(AName);
  // The lock is held through the lookup, so no other thread can read the 0 that try_emplace stores
  // before the real flag replaces it.
  std::lock_guard Guard(M->Lock);
  auto [I, New] = M->TrueTypeFlags.try_emplace(AName, 0);
  if (New) I->second = GetTrueTypeFlag(AName);
  return I->second;
}

void TkvDXFText::LoadFontsAhead() {
  GetTableFonts().Load();
}

// Must run before the glyphs are fetched, as CalcTrueTypeGeometry does, because they are looked up
// by the font name and style settled here.
void TkvDXFText::ChooseTrueTypeFont(TkvDXFConverter* AConverter) {
  // Once the wide text is moved into FText and cleared, the big font and diameter steps below no
  // longer apply.
  if (AConverter && kvDoc::IsPlainTextMode(AConverter) && !FUnicodeText.empty()) {
    DetachSHXText();
    FText = Utf16ToUtf8(FUnicodeText);
    FUnicodeText.clear();
  }
  const TkvDXFStyle* S = GetStyle();
  const bool Inside = GetInsideMText();
  std::string Candidate;
  if (Inside || !S || S->GetFontName().empty()) {
    Candidate = Inside ? FFont.GetName() : (S ? S->GetPrimaryFontName() : std::string());
    // Starts from the stored flag and is never reset here, so a text once given the default face
    // keeps it on later calls.
    bool UseDefault = GetUseDefaultFont();
    const TkvFontType T = GetFontTypeByExt(Candidate);
    if (Candidate.empty())
      UseDefault = true;
    else if (T == ftTTF || T == ftTTC) {
      std::string Face;
      GetFontFileNameByFace(Candidate, Face);
      if (Face.empty())
        Candidate = S ? S->GetFontName() : std::string();
      else {
        // Bold and italic move from the face name into the font style, and the suffix is then
        // stripped from the name.
        FFont.SetStyle(SuffixStyles(Face));
        if (!Inside && S && !S->GetFontName().empty())
          Candidate = S->GetFontName();
        else
          StripFontStyleSuffix(Face, Candidate);
      }
    } else if (T == ftFON)
      UseDefault = true;
    else if (Inside) {
      if (TrueTypeFlag(Candidate) != 1) UseDefault = true;
    } else {
      if (T == ftSHX) Candidate.resize(Candidate.size() - 4);
      // A name that is no installed TrueType face (an SHX font drawn without its strokes) is
      // replaced by the default face.
      if (IsNotTrueTypeFontName(Candidate)) UseDefault = true;
    }
    SetUseDefaultFont(UseDefault);
    FFont.SetName(UseDefault ? FindFontName(AConverter, this, false, Candidate) : Candidate);
  }
  // A big font overrides the name chosen above, but only for a text that has wide characters.
  if (S && !S->GetBigFont().empty() && !FUnicodeText.empty())
    FFont.SetName(FindFontName(AConverter, this, true, Candidate));
  // Needs the final font, since the test asks for its outlines. Both signs take one UTF-16 unit,
  // so the length stays the same.
  if (FUnicodeText.find(u'\u2205') != std::u16string::npos && !HasGlyphOutlines(FFont, 0x2205))
    std::replace(FUnicodeText.begin(), FUnicodeText.end(), u'\u2205', u'\u00D8');
  // Drops the space after a caret: "A^ B" becomes "A^B". The search resumes behind the caret, so
  // of two spaces only one goes.
  for (size_t I = FText.find("^ "); I != std::string::npos; I = FText.find("^ ", I + 1)) {
    DetachSHXText();
    FText.erase(I + 1, 1);
  }
}
