// The classes section (custom class numbers to internal object types) and the object map
// (every object's handle with the location of its record).
#include <algorithm>
#include <cstring>

#include "formats/dwg/DWGClassesRecord.h"
#include "formats/dwg/DWGObjectMapRecord.h"
#include "foundation/kvConstsTexts.h"
#include "model/DXFConv.h"
#include "readers/cad/dwg/DWGBits.h"
#include "readers/cad/dwg/DWGClassNames.h"
#include "readers/cad/dwg/DWGErrors.h"
#include "readers/cad/dwg/DWGReader.h"
#include "readers/cad/dwg/DWGRecordReadIO.h"
#include "readers/cad/dwg/DWGStrings.h"

namespace {

// Texts of the classes: in line up to R2004, from R2007 from the string stream, whose texts
// end at the size's end (an empty text past it).
class TClassTexts : public TdwgStringReader {
public:
  TClassTexts(TdwgBitCursor* AData, uint16_t ACodePage, bool AWide)
      : TdwgStringReader(AData, ACodePage), FNames(AData, ACodePage), FWide(AWide) {}
  TdwgBitCursor Strings;
  uint64_t End = 0;

  std::string ReadText() override {
    if (!FWide) return FNames.ReadText();
    if (Strings.GetPosition() + 8 >= std::min(End, Strings.GetEnd())) return {};
    return Strings.ReadTU();
  }
  std::string ReadExtText() override { return ReadText(); }

private:
  TdwgAnsiStringReader FNames;
  bool FWide;
};

} // namespace

void TdwgReader::ReadObjectMap(int64_t AAddress, int64_t ASize) {
  const std::span<const uint8_t> S = SourceBytes(AAddress, ASize, "object map");
  // Locations of R2004 and later count from the objects section, which follows the map.
  const uint64_t Base = FVersion >= acR2004 ? uint64_t(AAddress) + uint64_t(ASize) : 0;
  size_t P = 0;
  // An element takes two bytes at least; most take three to five.
  const size_t Elements = S.size() / 3;
  // The map of a large drawing is its first large storage: it comes from the reserve's pages,
  // which are cheaper to make ready than one page at a time.
  SizeHeapReserve(Elements);
  FObjMap.Reserve(Elements);
  TdwgObjectMapPageFields Page;
  auto Add = [&] {
    uint64_t Handle = 0, Location = Base;
    for (const TdwgMapDeltaFields& D : Page.Deltas) {
      Handle += D.Handle;
      Location += uint64_t(D.Location);
      FObjMap.AddDwgElement(Handle, int64_t(Location));
    }
    Page.Deltas.clear();
  };
  try {
    while (P + 2 <= S.size()) {
      TdwgBitCursor C(S, P * 8);
      TdwgAnsiStringReader Names(&C, 0);
      TdwgRecordReadIO In(C, C, Names, FVersion);
      // A page that claims more than the section holds stops at the section's end.
      DescribeDWGObjectMapPage(In, Page);
      if (Page.Size <= 2) break;
      Add();
      P = std::min(S.size(), P + Page.Size) + 2; // the page's CRC
    }
  } catch (const EReadError&) {
    // An element cut off by the section's end: the map ends with the elements before it.
    Add();
  }
  FObjMap.Sort();
}

void TdwgReader::ReadClasses(int64_t AAddress, int64_t ASize) {
  const std::span<const uint8_t> S = SourceBytes(AAddress, ASize, "classes");
  if (S.size() < 16 || std::memcmp(S.data(), DWGClassesSentinel, 16) != 0) return;
  TdwgBitCursor C(S, 16 * 8);
  const bool Wide = FVersion >= acR2007;
  // The cursor is this function's, so the reader of its names is too (the reader's own one
  // would keep the cursor's address).
  TClassTexts Texts(&C, uint16_t(FConverter->GetCodePage()), Wide);
  TdwgRecordReadIO In(C, C, Texts, FVersion, true);
  TdwgClassesHeadFields H;
  H.LongSize = FVersion >= acR2010 && FMetadata.ReleaseVersion > 3;
  try {
    DescribeDWGClassesSize(In, H);
  } catch (const EReadError&) {
    // A size cut off fails; a cut second size leaves no room for classes.
    if (S.size() < 20) throw;
    return;
  }
  const int64_t N = H.Size;
  if (N < 20 || N > ASize - 20) return;
  if (H.SizeHigh != 0) throw EdwgError(std::string(sDWGDecompressError));
  const uint64_t Start = C.GetPosition();
  const uint64_t SizeEnd = Start + uint64_t(N) * 8;
  uint64_t End = SizeEnd - 20;
  DescribeDWGClassesHead(In, H);
  if (Wide) {
    Texts.Strings = LocateStringStreamAt(C, Start, H.Bits).Strings;
    Texts.End = SizeEnd;
    // The records end where their strings begin.
    End = Texts.Strings.GetPosition();
  }
  while (C.GetPosition() < End) {
    TdwgClassFields F;
    DescribeDWGClass(In, F);
    if (F.Number < 500) continue;
    int32_t Type = DWGClassNameType(F.DXFName);
    if (Type < 0) {
      if (uint16_t(F.ItemClassId) != DWGEntityClassId) continue;
      Type = DWGProxyEntityType;
    }
    const size_t Slot = size_t(F.Number - 500);
    if (FClasses.size() <= Slot) FClasses.resize(Slot + 1, 0);
    FClasses[Slot] = Type;
    if (!F.ClassName.empty() && Type != DWGProxyEntityType) {
      std::string Key = F.ClassName;
      for (char& Ch : Key)
        if (Ch >= 'a' && Ch <= 'z') Ch = char(Ch - 'a' + 'A');
      FAcDbClasses[Key] = F.Number;
    }
  }
}
