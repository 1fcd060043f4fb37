// DIMENSION records of the seven types and LEADER records with their style overrides.
#include "readers/cad/dwg/DWGDimensions.h"

#include <cmath>
#include <numbers>

#include "formats/dwg/DWGLeaderRecord.h"
#include "foundation/ExtData.h"
#include "foundation/kvArrowNames.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"
#include "model/entities/Dimension.h"
#include "model/entities/Leader.h"
#include "model/entities/TextStyle.h"
#include "readers/cad/dwg/DWGReader.h"
#include "readers/cad/dwg/DWGRecordReadIO.h"
#include "readers/cad/dwg/DWGStrings.h"

namespace {

// Turns the record's radians into the model's degrees: pi / 2 becomes 90.
constexpr double DimRadToDeg = 180.0 / std::numbers::pi;

TkvDXFDimension* AsDimension(TkvDXFEntity* E) {
  return dynamic_cast<TkvDXFDimension*>(E);
}

} // namespace

// ---- dimensions ----

void TdwgDimension::AddFlags(int32_t AFlags) {
  // Bits are added and none cleared. The dimension type is a number in the low bits, so two types
  // must not be added to one dimension: 1 and 2 together would read as 3, a diameter.
  if (TkvDXFDimension* D = AsDimension(FEntity)) D->SetFlags(D->GetFlags() | AFlags);
}

// The fields are read before the entity is tested, so the cursor moves on even without a dimension
// to fill. The type's part comes last, because SetFlags here may replace the flags to which
// ApplyTypeData adds its bits.
void TdwgDimension::ReadEntityData(TdwgBitCursor& C) {
  TdwgDimensionFields F;
  TdwgRecordReadIO IO(C, C, Strings(), Version(), true);
  DescribeDimension(IO, F, Kind());
  if (TkvDXFDimension* D = AsDimension(FEntity)) {
    D->SetExtrusion(F.Extrusion);
    D->SetMiddlePoint({F.TextMiddle.X, F.TextMiddle.Y, 0});
    // Bit 0 clear: the text was placed by the user.
    int32_t Flags = (F.Flags & 1) ? D->GetFlags() : 128;
    // Record flags 2 give 128 | 32 = 160, and an aligned dimension then makes it 161. Record flags
    // 3 keep the model's flags and add 32.
    if (F.Flags & 2) Flags |= 32;
    D->SetFlags(Flags);
    D->SetTextOverride(F.Text);
    D->SetScale(F.InsertionScale);
    D->SetAngle(F.InsertionRotation * DimRadToDeg);
    D->SetPoint({F.CloneInsertion.X, F.CloneInsertion.Y, 0});
  }
  ApplyTypeData(F);
}

void TdwgDimension::ReadData(TdwgBitCursor& C) {
  TdwgInsert::ReadData(C);
  if (!FCorrectData) return;
  // The insert's reader has put the first handle into FBlockRecord, but in a dimension that handle
  // is the style. It is moved before the real block handle takes its place; ResolveLinks relies on
  // this.
  FStyle = FBlockRecord;
  FBlockRecord = ReadHandle();
}

void TdwgDimension::ResolveLinks() {
  TdwgInsert::ResolveLinks();
  if (TkvDXFDimension* D = AsDimension(FEntity))
    D->SetStyle(FReader->FindObject(&TkvDXFDimensionStyle::StaticClass(), FStyle));
}

void TdwgDimOrdinate::ApplyTypeData(const TdwgDimensionFields& F) {
  if (TkvDXFDimension* D = AsDimension(FEntity)) {
    D->SetDefPoint(F.DefPoint);
    D->SetLinDefPoint1(F.LinDefPoint1);
    D->SetLinDefPoint2(F.LinDefPoint2);
  }
  // Type 6, with 64 added for an ordinate along X, which gives 70.
  AddFlags(6 | ((F.OrdinateFlags & 1) ? 64 : 0));
}

// The dimension rotation is left to the block, which shows it.
void TdwgDimLinear::ApplyTypeData(const TdwgDimensionFields& F) {
  // A linear dimension is type 0, so there are no type bits to add.
  if (TkvDXFDimension* D = AsDimension(FEntity)) {
    D->SetLinDefPoint1(F.LinDefPoint1);
    D->SetLinDefPoint2(F.LinDefPoint2);
    D->SetDefPoint(F.DefPoint);
  }
}

void TdwgDimAligned::ApplyTypeData(const TdwgDimensionFields& F) {
  if (TkvDXFDimension* D = AsDimension(FEntity)) {
    D->SetLinDefPoint1(F.LinDefPoint1);
    D->SetLinDefPoint2(F.LinDefPoint2);
    D->SetDefPoint(F.DefPoint);
  }
  // Type 1, aligned.
  AddFlags(1);
}

void TdwgDimAngular3P::ApplyTypeData(const TdwgDimensionFields& F) {
  if (TkvDXFDimension* D = AsDimension(FEntity)) {
    D->SetDefPoint(F.DefPoint);
    D->SetLinDefPoint1(F.LinDefPoint1);
    D->SetLinDefPoint2(F.LinDefPoint2);
    D->SetRadDefPoint(F.RadDefPoint);
  }
  // Type 5, angular by three points.
  AddFlags(5);
}

void TdwgDimAngular2L::ApplyTypeData(const TdwgDimensionFields& F) {
  if (TkvDXFDimension* D = AsDimension(FEntity)) {
    // The arc point is flat in the record, so Z is set to 0.
    D->SetArcDefPoint({F.ArcDefPoint.X, F.ArcDefPoint.Y, 0});
    D->SetLinDefPoint1(F.LinDefPoint1);
    D->SetLinDefPoint2(F.LinDefPoint2);
    D->SetRadDefPoint(F.RadDefPoint);
    D->SetDefPoint(F.DefPoint);
  }
  AddFlags(2);
}

void TdwgDimRadius::ApplyTypeData(const TdwgDimensionFields& F) {
  if (TkvDXFDimension* D = AsDimension(FEntity)) {
    D->SetDefPoint(F.DefPoint);
    D->SetRadDefPoint(F.RadDefPoint);
  }
  // Radius and diameter share these points and differ in the type alone: TypeFlags gives 4 or 3.
  AddFlags(TypeFlags());
}

// ---- leaders ----

void TdwgLeader::ReadEntityData(TdwgBitCursor& C) {
  auto* L = dynamic_cast<TkvDXFLeader*>(FEntity);
  TdwgLeaderFields F;
  TdwgRecordReadIO IO(C, C, Strings(), Version());
  DescribeLeader(IO, F);
  FAnnotationType = F.AnnotationType;
  FHooklineVector = F.XDirection;
  if (IO.Until(acR14)) {
    // Later records hold neither value: there the gap can come from extended data 147, and the
    // arrow size from the style or from override 41.
    FGAP = F.DimGap;
    FArrowSize = F.ArrowSize;
  }
  FTextAnnotationWidth = F.BoxWidth;
  FHooklineDirectional = F.HooklineOnXDir;
  // Set when a hook line is on; without one the path is the one the record holds, as in DXF.
  FHookIncluded = IO.From(acR2000) && !F.Hookline;
  if (L) {
    for (const TFPoint& P : F.Points)
      L->Controls().Add(P);
    // Path type 1 is a spline; other values leave straight segments.
    L->SetIsSpline(F.PathType == 1);
    L->SetAnnotationType(FAnnotationType);
    L->SetExtrusion(F.Extrusion);
    L->SetArrowhead(F.Arrowhead);
  }
}

void TdwgLeader::ReadData(TdwgBitCursor& C) {
  TdwgEntity::ReadData(C);
  if (!FCorrectData) return;
  // The annotation's handle precedes the style's in the stream. Both are kept as numbers until
  // ResolveLinks.
  FAnnotation = ReadHandle();
  FDimStyle = ReadHandle();
}

bool TdwgLeader::AcceptsExtData(uint64_t AAppHandle) {
  return TdwgEntity::AcceptsExtData(AAppHandle) || FReader->IsExtDataOwnerApp(AAppHandle);
}

bool TdwgLeader::ApplyExtData(TkvCADExtendedData& AData, uint64_t AAppHandle) {
  // ResolveLinks raises this flag and then passes the stored blocks through here again, when the
  // objects their handles name can be found.
  if (!FCanApplyEED) return false;
  if (TdwgEntity::ApplyExtData(AData, AAppHandle)) return true;
  if (!FReader->IsExtDataOwnerApp(AAppHandle)) return false;
  ApplyACADData(AData);
  return true;
}

// Block records are searched first, then blocks, which give their record when they have one. The
// placeholder comes last, so a drawing's own block wins over a standard arrow of the same name.
TkvDXFEntity* TdwgLeader::ArrowBlockByName(const std::string& AName) {
  TkvDXFConverter* Conv = FReader->Conv();
  if (TkvDXFGroup* Records = Conv->GetSection(csBlockRecords))
    if (TkvDXFEntity* R = Records->FindEntByName(AName)) return R;
  if (TkvDXFGroup* Blocks = Conv->GetSection(csBlocks))
    if (auto* B = dynamic_cast<TkvDXFBlock*>(Blocks->FindEntByName(AName)))
      return B->GetBlockRecord() ? static_cast<TkvDXFEntity*>(B->GetBlockRecord()) : B;
  if (AName.empty()) return nullptr;
  const int32_t Kind = GetArrowTypeByName(AName, -1);
  if (Kind < 0 || Kind == 19) return nullptr;
  return FReader->ArrowLink(GetArrowBlockName(Kind));
}

void TdwgLeader::ApplyACADData(TkvCADExtendedData& AData) {
  auto* L = dynamic_cast<TkvDXFLeader*>(FEntity);
  if (!L) return;
  static constexpr TkvDimNameVal HandleVals[] = {vnDIMLRBLK, vnDIMBLK, vnDIMBLK1, vnDIMBLK2};
  bool Inside = false;
  int32_t Last = 0;
  auto SetArrow = [L](TkvDimNameVal AVal, TkvDXFEntity* ABlock) {
    switch (AVal) {
    case vnDIMLRBLK:
      L->SetDIMLDRBLK(ABlock);
      break;
    case vnDIMBLK:
      L->SetDIMBLK(ABlock);
      break;
    case vnDIMBLK1:
      L->SetDimBlk1(ABlock);
      break;
    default:
      L->SetDimBlk2(ABlock);
    }
  };
  for (int32_t I = 0; I < AData.GetDataCount(); ++I) {
    switch (AData.GetDataCode(I)) {
    case 1002:
      // Opening and closing braces share code 1002, so each one flips the state.
      Inside = !Inside;
      break;
    case 1070: {
      const int16_t Value = AData.GetDataInt16(I);
      // The text position is itself a 1070 item: 77 then 1 sets Last to 77, and the second item
      // stores 1 in FTAD.
      if (Inside && Last == 77) FTAD = Value;
      Last = Value;
      break;
    }
    case 1005: {
      const uint64_t H = uint64_t(AData.GetDataInt64(I));
      if (Last == 340)
        L->SetTextStyle(FReader->FindObject(&TkvDXFStyle::StaticClass(), H));
      else if (Last >= 341 && Last <= 344) {
        // 341 is the leader arrow, 342 to 344 are DIMBLK, DIMBLK1 and DIMBLK2. For 343 the slot is
        // 2 and the header's slot is 1. The variable counts as overridden even when its block is
        // not found.
        const int32_t Slot = Last - 341;
        const TkvDimNameVal Val = HandleVals[Slot];
        FOverrides.Include(Val);
        TkvDXFEntity* Block = FReader->FindObject(nullptr, H);
        if (!Block) {
          // The arrow the header holds for that slot (the leader's is slot 3).
          const int32_t HeaderSlot = Slot == 0 ? 3 : Slot - 1;
          const uint8_t Kind = FReader->Conv()->GetHeadVarStruct().DimProps.Arrows.Blks(HeaderSlot);
          // 255 in the header means no type is set, so type 0 is used.
          Block = FReader->ArrowLink(GetArrowBlockName(Kind == 255 ? 0 : Kind));
        }
        SetArrow(Val, Block);
      }
      break;
    }
    case 1040:
      if (!Inside) break;
      if (Last == 40) {
        FOverrides.Include(vnDIMSCALE);
        FArrowScaleOverrides = AData.GetDataDouble(I);
      } else if (Last == 41) {
        FOverrides.Include(vnDIMASZ);
        FArrowSizeOverrides = AData.GetDataDouble(I);
      } else if (Last == 147)
        FGAP = AData.GetDataDouble(I);
      break;
    case 1000:
      // Arrows given by name, where 342 to 344 give them by handle: 5 is DIMBLK, 6 DIMBLK1, 7
      // DIMBLK2.
      if (Inside && Last >= 5 && Last <= 7) {
        const TkvDimNameVal Val = Last == 5 ? vnDIMBLK : Last == 6 ? vnDIMBLK1 : vnDIMBLK2;
        FOverrides.Include(Val);
        SetArrow(Val, ArrowBlockByName(AData.GetDataString(I)));
      }
      break;
    default:
      break;
    }
  }
}

void TdwgLeader::ResolveLinks() {
  TdwgEntity::ResolveLinks();
  auto* L = dynamic_cast<TkvDXFLeader*>(FEntity);
  if (!L) return;
  const TkvDWGVersion V = Version();
  TkvDXFEntity* Style = FReader->FindObject(&TkvDXFDimensionStyle::StaticClass(), FDimStyle);
  // The style goes in before the extended data, whose overrides are laid over it; sizes, leader
  // arrow and hook line follow from both.
  L->SetDimStyle(Style ? Style : FReader->Conv()->DimensionStyleByName("STANDARD"));
  FCanApplyEED = true;
  if (FEEDataList)
    for (int32_t I = 0; I < FEEDataList->Count(); ++I) {
      TkvCADExtendedData* D = FEEDataList->Item(I);
      // Item 0 holds the application's handle, so an empty block cannot be assigned to one and is
      // passed over.
      if (D->GetDataCount() > 0) ApplyExtData(*D, uint64_t(D->GetDataInt64(0)));
    }
  // Kept so that the scale can be put back after an overriding size is set, and used when the
  // overriding scale is 0.
  const double A = L->GetArrowScale();
  if (V <= acR14) L->SetArrowSize(FArrowSize);
  if (FOverrides.Contains(vnDIMASZ)) {
    L->SetArrowSize(FArrowSizeOverrides);
    L->SetArrowScale(A);
  }
  // Up to R14 a scale override counts only together with a size override; from R2000 it counts
  // alone.
  if (FOverrides.Contains(vnDIMSCALE) && (FOverrides.Contains(vnDIMASZ) || V >= acR2000))
    L->SetArrowScale(FArrowScaleOverrides != 0 ? FArrowScaleOverrides : A);
  // Without an override of its own, the leader arrow is derived. An existing one gives way to an
  // overridden DIMBLK up to R2000. A missing one is taken from DIMBLK1 and DIMBLK2 when both are
  // the same block; if they differ, it stays empty.
  if (!FOverrides.Contains(vnDIMLRBLK)) {
    if (L->GetDIMLDRBLK()) {
      if (FOverrides.Contains(vnDIMBLK) && V <= acR2000) L->SetDIMLDRBLK(L->GetDIMBLK());
    } else if (TkvDXFEntity* B1 = L->GetDimBlk1(); B1 && B1 == L->GetDimBlk2()) {
      TkvDXFDimensionStyle* S = L->GetDimStyle();
      // The shared block is used if DIMBLK is set, if both ends were overridden, or if the style's
      // arrow type is 255. Otherwise the leader gets the closed filled arrow.
      if (L->GetDIMBLK() || (FOverrides.Contains(vnDIMBLK1) && FOverrides.Contains(vnDIMBLK2)) ||
          (S && S->GetArrowType() == 255))
        L->SetDIMLDRBLK(B1);
      else {
        FOverrides.Include(vnDIMLRBLK);
        L->SetDIMLDRBLK(ArrowBlockByName("_CLOSEDFILLED"));
      }
    }
  }
  // Still -1 when no override 77 came, so the style's text position is used.
  if (FTAD < 0)
    if (TkvDXFDimensionStyle* S = L->GetDimStyle()) FTAD = int32_t(S->GetTextPosVert());
  L->SetAnnotationHandle(FAnnotation);
  // Type 3 is a leader without annotation, which needs no hook line. This comes last because the
  // gap and text position may have come from the extended data.
  if (FAnnotationType != 3)
    L->AddHookLine(FHookIncluded, FHooklineDirectional, FTextAnnotationWidth, FGAP, FTAD,
                   FHooklineVector);
}
