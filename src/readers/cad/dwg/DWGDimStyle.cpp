// The dimension styles of R13 to R2013 files: the variables the document keeps, in the two field
// orders (R13/R14, R2000 and later), the arrow blocks by name or by handle, the text style.
#include <string>

#include "foundation/kvArrowNames.h"
#include "foundation/kvLineWeights.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/DimStyle.h"
#include "model/entities/TextStyle.h"
#include "platform/Text.h"
#include "readers/cad/dwg/DWGReader.h"
#include "readers/cad/dwg/DWGStrings.h"
#include "readers/cad/dwg/DWGTables.h"

namespace {

// The fields both orders read, group by group.
void DimSizes(TdwgBitCursor& C, TkvDXFDimensionStyle& S) {
  S.SetScale(C.ReadBD());
  S.SetArrowSize(C.ReadBD());
  S.SetExtLineOffset(C.ReadBD());
  C.ReadBD(); // DIMDLI
  S.SetExtLineExt(C.ReadBD());
  static constexpr TdwgSkipCode Skip[] = {skBD, skBD, skBD, skBD};
  SkipFields(C, Skip);
}

void DimFlags(TdwgBitCursor& C, TkvDXFDimensionStyle& S) {
  C.ReadB(); // DIMTOL
  C.ReadB(); // DIMLIM
  S.SetDIMTIH(C.ReadB() == 1);
  S.SetDIMTOH(C.ReadB() == 1);
  S.SetDIMSE1(C.ReadB() == 1);
  S.SetDIMSE2(C.ReadB() == 1);
}

void DimText(TdwgBitCursor& C, TkvDXFDimensionStyle& S) {
  S.SetTextHeight(C.ReadBD());
  S.SetSizeCenterMark(C.ReadBD());
  C.ReadBD(); // DIMTSZ
  C.ReadBD(); // DIMALTF
  S.SetDimLFac(C.ReadBD());
  C.ReadBD(); // DIMTVP
  C.ReadBD(); // DIMTFAC
  S.SetTextOffset(C.ReadBD());
}

void DimArrows(TdwgBitCursor& C, TkvDXFDimensionStyle& S) {
  C.ReadB(); // DIMTOFL
  S.SetDIMSAH(C.ReadB() != 0);
  S.SetDIMTIX(C.ReadB());
  C.ReadB(); // DIMSOXD
}

void DimColors(TdwgBitCursor& C, TkvDWGVersion V, TdwgStringReader& AStrings,
               TkvDXFDimensionStyle& S) {
  TkvColorCAD Color;
  ReadCMC(C, V, AStrings, Color);
  S.SetDIMCLRD(Color);
  ReadCMC(C, V, AStrings, Color);
  S.SetDIMCLRE(Color);
  ReadCMC(C, V, AStrings, Color);
  S.SetDIMCLRT(Color);
}

void DimDecimals(TdwgBitCursor& C, TkvDXFDimensionStyle& S) {
  S.SetDIMDEC(C.ReadBS());
  static constexpr TdwgSkipCode Skip[] = {skBS, skBS, skBS};
  SkipFields(C, Skip);
}

void DimSuppression(TdwgBitCursor& C, TkvDXFDimensionStyle& S) {
  S.SetDIMSD1(C.ReadB() == 1);
  S.SetDIMSD2(C.ReadB() == 1);
}

constexpr TkvDimNameVal DimArrowSlots[4] = {vnDIMBLK, vnDIMBLK1, vnDIMBLK2, vnDIMLRBLK};

} // namespace

TdwgDimStyle::TdwgDimStyle(TdwgReader* AReader) : TdwgTableItem(AReader) {}

TdwgDimStyle::~TdwgDimStyle() = default;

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
  if (Current != 0 ? Current == FHandle : Utf8SameText(FEntryName, Header.DimStyle))
    S->InitProps(&Header);
  if (V >= acR2000)
    ReadR2000(C);
  else
    ReadR13(C);
  if (C.ReadB())
    S->SetFlags(FFlags | 1);
  else
    S->SetFlags(FFlags);
  TdwgBitCursor& H = Handles();
  ReadOwnerHandles(H);
  FTextStyle = ReadHandleRef(H, FHandle);
  if (V >= acR2000) {
    FArrowHandles[3] = ReadHandleRef(H, FHandle);
    for (int I = 0; I < 3; ++I)
      FArrowHandles[I] = ReadHandleRef(H, FHandle);
  }
}

void TdwgDimStyle::ReadR2000(TdwgBitCursor& C) {
  const TkvDWGVersion V = Version();
  auto& S = static_cast<TkvDXFDimensionStyle&>(*FEntity);
  TkvDimStyle P = S.GetDimProps();
  P.Post = Strings().ReadText();
  P.APost = Strings().ReadText();
  S.SetDimProps(P);
  DimSizes(C, S);
  if (V >= acR2007) {
    static constexpr TdwgSkipCode Fill[] = {skBD, skBD, skBS, skBS, skBL, skRC};
    SkipFields(C, Fill);
  }
  DimFlags(C, S);
  S.SetTextPosVert(TkvDimTextPosVert(C.ReadBS()));
  C.ReadBS();                   // DIMZIN
  C.ReadBS();                   // DIMAZIN
  if (V >= acR2007) C.ReadBS(); // DIMARCSYM
  DimText(C, S);
  static constexpr TdwgSkipCode Alt[] = {skBD, skB, skBS};
  SkipFields(C, Alt);
  DimArrows(C, S);
  DimColors(C, V, Strings(), S);
  C.ReadBS(); // DIMADEC
  DimDecimals(C, S);
  static constexpr TdwgSkipCode Units[] = {skBS, skBS, skBS, skBS, skBS, skBS};
  SkipFields(C, Units);
  DimSuppression(C, S);
  static constexpr TdwgSkipCode Tolerances[] = {skBS, skBS, skBS, skBS, skB, skBS};
  SkipFields(C, Tolerances);
  if (V >= acR2007) C.ReadB(); // DIMFXLON
  if (V >= acR2010) {
    C.ReadB();            // DIMTXTDIRECTION
    C.ReadBD();           // DIMALTMZF
    Strings().ReadText(); // DIMALTMZS
    C.ReadBD();           // DIMMZF
    Strings().ReadText(); // DIMMZS
  }
  S.SetDIMLWD(HundredthsToMillimetres(C.ReadBS()));
  S.SetDIMLWE(HundredthsToMillimetres(C.ReadBS()));
}

void TdwgDimStyle::ReadR13(TdwgBitCursor& C) {
  const TkvDWGVersion V = Version();
  auto& S = static_cast<TkvDXFDimensionStyle&>(*FEntity);
  DimFlags(C, S);
  const bool Alt = C.ReadB();
  TkvDimStyle P = S.GetDimProps();
  P.Alt = Alt;
  S.SetDimProps(P);
  DimArrows(C, S);
  C.ReadRC(); // DIMALTD
  C.ReadRC(); // DIMZIN
  DimSuppression(C, S);
  static constexpr TdwgSkipCode Fit[] = {skRC, skRC, skRC, skB, skRC, skRC, skRC};
  SkipFields(C, Fit);
  S.SetTextPosVert(TkvDimTextPosVert(C.ReadRC()));
  C.ReadBS(); // DIMUNIT
  C.ReadBS(); // DIMAUNIT
  DimDecimals(C, S);
  DimSizes(C, S);
  DimText(C, S);
  Strings().ReadText(); // DIMPOST
  Strings().ReadText(); // DIMAPOST
  for (int I = 0; I < 3; ++I) {
    FArrowNames[I] = Strings().ReadText();
    ApplyArrowName(FArrowNames[I], I);
  }
  DimColors(C, V, Strings(), S);
}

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
    if (Block) S.SetArrowBlock(DimArrowSlots[I], Block);
  }
}

TkvDXFEntity* TdwgDimStyle::GetOwnerGroup() {
  return FOwnerObject ? FOwnerObject : FReader->Conv()->GetSection(csDimStyles);
}
