// The dimension styles of R13 to R2013 files: the variables through their description (two field
// orders, R13/R14 and R2000 on), the arrow blocks by name or by handle, the text style.
#include <string>

#include "formats/dwg/DWGDimStyleRecord.h"
#include "formats/dwg/kvDWGHelpers.h"
#include "foundation/kvArrowNames.h"
#include "foundation/kvLineWeights.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/DimStyle.h"
#include "model/entities/TextStyle.h"
#include "platform/Text.h"
#include "readers/cad/dwg/DWGReader.h"
#include "readers/cad/dwg/DWGRecordReadIO.h"
#include "readers/cad/dwg/DWGStrings.h"
#include "readers/cad/dwg/DWGTables.h"

namespace {

// Slot order shared by the arrow handles, names and types: 0 to 2 are DIMBLK, DIMBLK1 and DIMBLK2,
// 3 is the leader arrow. R13-R14 records fill slots 0 to 2 alone.
constexpr TkvDimNameVal DimArrowSlots[4] = {vnDIMBLK, vnDIMBLK1, vnDIMBLK2, vnDIMLRBLK};

} // namespace

TdwgDimStyle::TdwgDimStyle(TdwgReader* AReader) : TdwgTableItem(AReader) {}

TdwgDimStyle::~TdwgDimStyle() = default;

// Data first, then handles in stream order. A handle read out of turn would shift those after it.
void TdwgDimStyle::ReadData(TdwgBitCursor& C) {
  const TkvDWGVersion V = Version();
  TdwgTableItem::ReadData(C);
  auto* S = dynamic_cast<TkvDXFDimensionStyle*>(FEntity);
  if (!S) {
    SetIncorrect();
    return;
  }
  S->SetName(FEntryName);
  const TkvHeadVarStruct& Header = FReader->Conv()->GetHeadVarStruct();
  const uint64_t Current = FReader->HeaderHandles().DIMSTYLE;
  // The current style, matched by handle or, when the header has none, by name, starts from the
  // header's variables. This must come before ReadVariables, which begins with the style's
  // properties, so that variables the record does not hold keep the header's values.
  if (Current != 0 ? Current == FHandle : Utf8SameText(FEntryName, Header.DimStyle))
    S->InitProps(&Header);
  // Bit 0 may come from the variables too: FFlags 64 with that bit set gives the style 65, while
  // FFlags stays 64.
  S->SetFlags(ReadVariables(C) ? FFlags | 1 : FFlags);
  TdwgBitCursor& H = Handles();
  ReadOwnerHandles(H);
  FTextStyle = ReadHandleRef(H, FHandle);
  if (V >= acR2000) {
    // The leader arrow comes first in the stream, so the slots fill in the order 3, 0, 1, 2.
    FArrowHandles[3] = ReadHandleRef(H, FHandle);
    for (int I = 0; I < 3; ++I)
      FArrowHandles[I] = ReadHandleRef(H, FHandle);
  }
}

// Reads the variables into the copy P, then hands chosen ones to the style; the result is bit 0 of
// the style's flags. The cast is unchecked and relies on the type test in ReadData.
bool TdwgDimStyle::ReadVariables(TdwgBitCursor& C) {
  const TkvDWGVersion V = Version();
  auto& S = static_cast<TkvDXFDimensionStyle&>(*FEntity);
  TkvDimStyle P = S.GetDimProps();
  TdwgDimStyleExtras X;
  bool FlagsBit0 = false;
  TdwgRecordReadIO IO(C, C, Strings(), V, true);
  DescribeDimStyle(IO, P, X, FlagsBit0);
  // Changes single fields on a fresh copy of the style's properties. Storing P whole would also
  // bring in the variables left out below.
  auto Keep = [&S](auto AChange) {
    TkvDimStyle Own = S.GetDimProps();
    AChange(Own);
    S.SetDimProps(Own);
  };
  auto Flags = [&] {
    S.SetDIMTIH(P.Tih);
    S.SetDIMTOH(P.Toh);
    S.SetDIMSE1(P.SE1);
    S.SetDIMSE2(P.SE2);
  };
  auto Sizes = [&] {
    S.SetScale(P.Scale);
    S.SetArrowSize(P.Asz);
    S.SetExtLineOffset(P.Exo);
    S.SetExtLineExt(P.Exe);
  };
  auto Text = [&] {
    S.SetTextHeight(P.Txt);
    S.SetSizeCenterMark(P.Cen);
    S.SetDimLFac(P.LFac);
    S.SetTextOffset(P.Gap);
  };
  auto Arrows = [&] {
    S.SetDIMSAH(P.Sah);
    S.SetDIMTIX(P.Tix);
  };
  auto Colors = [&] {
    S.SetDIMCLRD(P.ClrD);
    S.SetDIMCLRE(P.ClrE);
    S.SetDIMCLRT(P.ClrT);
  };
  // R13-R14 keep neither the texts nor the alternate unit factor; later files neither that
  // factor nor whether alternate units are on.
  if (V <= acR14) {
    Flags();
    Keep([&](TkvDimStyle& Own) { Own.Alt = P.Alt; });
    Arrows();
    S.SetDIMSD1(P.SD1);
    S.SetDIMSD2(P.SD2);
    S.SetTextPosVert(TkvDimTextPosVert(P.Tad));
    S.SetDIMDEC(P.Dec);
    Sizes();
    Text();
    for (int I = 0; I < 3; ++I) {
      FArrowNames[I] = X.BlkNames[size_t(I)];
      // The type is just noted here; ApplyArrows uses it once the style is in its table.
      ApplyArrowName(FArrowNames[I], I);
    }
    Colors();
    return FlagsBit0;
  }
  Keep([&](TkvDimStyle& Own) {
    Own.Post = P.Post;
    Own.APost = P.APost;
    // Any other character leaves the separator the style already had.
    if (IsDecimalSeparator(X.DimDSep)) Own.DSep = char(X.DimDSep);
  });
  Sizes();
  Flags();
  S.SetTextPosVert(TkvDimTextPosVert(P.Tad));
  Text();
  Arrows();
  Colors();
  S.SetDIMDEC(P.Dec);
  S.SetDIMSD1(P.SD1);
  S.SetDIMSD2(P.SD2);
  S.SetDIMLWD(P.LwD);
  S.SetDIMLWE(P.LwE);
  return FlagsBit0;
}

// An empty name gives 255, no type of its own. For the header's current style the header's type
// for that slot then steps in, unless it is 255 as well.
void TdwgDimStyle::ApplyArrowName(const std::string& AName, int32_t AIndex) {
  int32_t Type = AName.empty() ? 255 : GetArrowTypeByName(AName, 19);
  if (AName.empty() && FHandle == FReader->HeaderHandles().DIMSTYLE) {
    const uint8_t Header = FReader->Conv()->GetHeadVarStruct().DimProps.Arrows.Blks(AIndex);
    if (Header != 255) Type = Header;
  }
  FArrowTypes[AIndex] = uint8_t(Type);
}

void TdwgDimStyle::ResolveLinks() {
  TdwgTableItem::ResolveLinks();
  auto* S = dynamic_cast<TkvDXFDimensionStyle*>(FEntity);
  if (!S) return;
  // Three steps: the record's handle, the header's handle, then the header's style name.
  if (FTextStyle == 0) FTextStyle = FReader->HeaderHandles().DIMTXTSTY;
  TkvDXFEntity* Style = FReader->FindObject(&TkvDXFStyle::StaticClass(), FTextStyle);
  if (!Style)
    Style = FReader->Conv()->StyleByName(FReader->Conv()->GetHeadVarStruct().DimTextStyle);
  S->SetTextStyle(Style);
}

int32_t TdwgDimStyle::AddToOwner(TkvDXFEntity* AGroup) {
  const int32_t I = TdwgTableItem::AddToOwner(AGroup);
  // Arrow types make their blocks through the document, which the style reaches from its table.
  if (I >= 0 && FEntity) ApplyArrows(static_cast<TkvDXFDimensionStyle&>(*FEntity));
  return I;
}

void TdwgDimStyle::ApplyArrows(TkvDXFDimensionStyle& S) {
  // R13-R14 apply types first, then blocks found by name; from R2000 blocks come by handle alone.
  if (Version() <= acR14) {
    S.ApplyArrowType(FArrowTypes[0]);
    S.ApplyArrowType1(FArrowTypes[1]);
    S.ApplyArrowType2(FArrowTypes[2]);
  }
  TkvDXFGroup* Blocks = FReader->Conv()->GetSection(csBlocks);
  // DIMBLK, then the leader arrow, then DIMBLK1 and DIMBLK2.
  for (int I : {0, 3, 1, 2}) {
    TkvDXFEntity* Block = nullptr;
    if (Version() >= acR2000) {
      if (FArrowHandles[I] != 0)
        Block = FReader->FindObject(&TkvDXFBlockRecord::StaticClass(), FArrowHandles[I]);
    } else if (I < 3 && !FArrowNames[I].empty() && Blocks)
      Block = Blocks->FindEntByName(FArrowNames[I]);
    // A slot whose block is not found is left as it is.
    if (Block) S.SetArrowBlock(DimArrowSlots[I], Block);
  }
}

TkvDXFEntity* TdwgDimStyle::GetOwnerGroup() {
  return FOwnerObject ? FOwnerObject : FReader->Conv()->GetSection(csDimStyles);
}
