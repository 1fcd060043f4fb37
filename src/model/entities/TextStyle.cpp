// The text style.
#include "model/entities/TextStyle.h"

#include "fonts/SHXFontList.h"
#include "fonts/TTFTable.h"
#include "foundation/ExtData.h"
#include "foundation/kvConsts.h"
#include "model/DXFEntityDocument.h"
#include "model/MTextParse.h"
#include "platform/Text.h"

KV_ENTITY_CLASS_IMPL(TkvDXFStyle, TkvDXFPenTableItem)

TkvDXFStyle::TkvDXFStyle() = default;

TkvDXFStyle::~TkvDXFStyle() = default;

// Returns the memos after comparing a key built from the style's present values with the key they
// were stored under. A difference empties all of them at once, so a setter need not report its
// change. A new field that influences measuring has to be added to the key here.
TkvRunMemos& TkvDXFStyle::RunMemos() {
  if (!FRunMemos) FRunMemos = std::make_unique<TkvRunMemos>();
  // The zero characters separate the names; without them "ab" with "c" and "a" with "bc" would
  // give the same key.
  std::string Source = FPrimaryFont + '\0' + FBigFont + '\0' + FFontName + '\0';
  auto Add = [&Source](const auto& AValue) {
    Source.append(reinterpret_cast<const char*>(&AValue), sizeof(AValue));
  };
  Add(FFontStyle);
  Add(FTextGenFlags);
  Add(FObliqueAngle);
  Add(FWidthFactor);
  Add(FFixedHeight);
  // The pointer's own value goes into the key, so a style that gets a different record also loses
  // its memos.
  Add(FSHXStyle);
  const int32_t Flags = GetFlags();
  Add(Flags);
  std::lock_guard Guard(FRunMemos->Lock);
  if (FRunMemos->Source != Source) {
    FRunMemos->Clear();
    FRunMemos->Source = std::move(Source);
  }
  return *FRunMemos;
}

void TkvDXFStyle::Init() {
  TkvDXFPenTableItem::Init();
  SetName("STANDARD");
}

// Accepts both kinds of slash, whatever the platform: "fonts/arial.ttf" gives "arial.ttf". A path
// ending in a slash gives an empty name.
std::string TkvDXFStyle::GetPrimaryFontName() const {
  const size_t Slash = FPrimaryFont.find_last_of("/\\");
  return Slash == std::string::npos ? FPrimaryFont : FPrimaryFont.substr(Slash + 1);
}

// Fills in missing values first and registers last, because the font list is given the corrected
// width factor and primary font.
void TkvDXFStyle::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFPenTableItem::Loaded(AConverter);
  // Zero and negative factors are replaced as well.
  if (FWidthFactor < 1e-6f) FWidthFactor = 1;
  if (FFontName.empty()) {
    const std::string P = GetPrimaryFontName();
    // The upper-cased copy makes the search ignore case. For "arial.ttf" the index is 5, and
    // "arial" serves as the face if stripping the suffix leaves nothing.
    const size_t I = Utf8UpperCase(P).find(".TTF");
    if (I != std::string::npos) {
      std::string Face;
      if (GetFontFileNameByFace(P, Face) && !Face.empty()) {
        const uint8_t Bits = HasBoldOrItalicSuffix(Face);
        TmvFontStyles S;
        if (Bits & 1) S.Include(fmBold);
        if (Bits & 2) S.Include(fmItalic);
        FFontStyle = S;
        StripFontStyleSuffix(Face, FFontName);
        if (FFontName.empty()) FFontName = P.substr(0, I);
      }
    } else if (P.empty()) {
      FPrimaryFont = SHXDefaultFont;
    }
  }
  // Cleared first, so that a document without a font list leaves no record from an earlier load.
  FSHXStyle = nullptr;
  TkvSHXFontList* Fonts = kvDoc::GetSHXFonts(AConverter);
  if (!Fonts) return;
  const std::string RegName = (GetFlags() & cFlagShapeFile) ? std::string() : GetName();
  FSHXStyle = Fonts->AddStyle(RegName, FPrimaryFont, FBigFont, (GetFlags() & cFlagVertical) != 0,
                              GetUpsideDown(), GetBackward(), FObliqueAngle, FWidthFactor);
}

void TkvDXFStyle::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFPenTableItem::AssignEntity(Source);
  const auto* S = dynamic_cast<const TkvDXFStyle*>(Source);
  if (!S) return;
  FBigFont = S->FBigFont;
  FFixedHeight = S->FFixedHeight;
  FFontName = S->FFontName;
  FFontStyle = S->FFontStyle;
  FLastHeightUsed = S->FLastHeightUsed;
  FObliqueAngle = S->FObliqueAngle;
  FPrimaryFont = S->FPrimaryFont;
  FTextGenFlags = S->FTextGenFlags;
  FWidthFactor = S->FWidthFactor;
  FSHXStyle = nullptr; // the copy registers anew when loaded
}

bool TkvDXFStyle::BeginExtData(TkvCADExtendedData* AData) {
  if (!AData) return false;
  AData->AddString(1001, "ACAD", 1001);
  return true;
}

bool TkvDXFStyle::GetExtData(TkvCADExtendedData* AData) {
  if (!AData) return false;
  if (FFontName.empty() && Utf8UpperCase(FPrimaryFont).find(".TTF") == std::string::npos)
    return false;
  std::string N = FFontName;
  // A style known just by its TrueType file gets its face looked up for the output; the style
  // itself is not changed.
  if (N.empty()) {
    std::string Face;
    GetFontFileNameByFace(GetPrimaryFontName(), Face);
    StripFontStyleSuffix(Face, N);
  }
  BeginExtData(AData);
  AData->AddString(1000, N, 1000);
  // Both bits may be set: bold with italic gives 0x03000000.
  int32_t Bits = 0;
  if (FFontStyle.Contains(fmItalic)) Bits += 0x01000000;
  if (FFontStyle.Contains(fmBold)) Bits += 0x02000000;
  AData->AddInt(1071, Bits, 1071);
  EndExtData(AData);
  return AData->GetDataCount() > 0;
}

void RegisterTextStyleClass() {
  SetConvSectionItemClass(csStyles, &TkvDXFStyle::StaticClass());
}
