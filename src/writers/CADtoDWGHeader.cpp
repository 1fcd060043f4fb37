// The DWG writer's header variables (stream 0) and classes (stream 1).
#include <cmath>

#include "formats/dwg/DWGClasses.h"
#include "formats/dwg/DWGSentinels.h"
#include "formats/dwg/kvDWGHelpers.h"
#include "foundation/kvArrowNames.h"
#include "foundation/kvLineWeights.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "render/CADImage.h"
#include "writers/CADtoDWG.h"

namespace {

void WriteJulian(TkvDWGBits& B, double ADate) {
  int32_t Day = 0, Ms = 0;
  if (std::fabs(ADate) > 1e-12) DateTimeToJulian(ADate, Day, Ms);
  B.WriteBL(uint32_t(Day));
  B.WriteBL(uint32_t(Ms));
}

int32_t JulianMs(double ADate) {
  int32_t Day = 0, Ms = 0;
  if (std::fabs(ADate) > 1e-12) DateTimeToJulian(ADate, Day, Ms);
  return Ms;
}

} // namespace

uint16_t TkvCADtoDWG::ClassNumber(const std::string& ADXFName) const {
  auto It = FClasses.find(ADXFName);
  return It == FClasses.end() ? 0 : It->second;
}

void TkvCADtoDWG::WriteClassesSection(int32_t APadding) {
  FClasses.clear();
  const bool Tables = GetConverter()->GetCount(csTableStyles) > 0;
  TkvDWGBits B;
  B.WriteRL(0);
  uint16_t Number = dtFirstClass;
  for (const TDWGClassRow& R : cDWGClasses) {
    if (R.TableClass && !Tables) continue;
    B.WriteBS(Number);
    B.WriteBS(R.Proxy);
    B.WriteTV(R.App, FCodePage);
    B.WriteTV(R.Class, FCodePage);
    B.WriteTV(R.DXFName, FCodePage);
    B.WriteBit(false);
    B.WriteBS(R.Item);
    FClasses[R.DXFName] = Number++;
  }
  B.UpdateRL(0, B.Size() - 4);
  B.WriteCRC8(0xC0C1, false);
  WriteSection(1, B, true, DWGClassesSentinel, DWGClassesEndSentinel);
  if (APadding > 0) FSections[1].insert(FSections[1].end(), size_t(APadding), 0);
  for (const auto& [Name, Value] : FScalesDictionary)
    AddCreatedElement(Value, 0, 0, ClassNumber("SCALE"));
  for (const auto& [Name, Value] : FVariableDictionary)
    AddCreatedElement(Name, 0, 0, ClassNumber("DICTIONARYVAR"));
}

void TkvCADtoDWG::WriteHeaderVariables(double ACreated, double AUpdated, uint64_t AHandSeed) {
  TkvDXFConverter* Doc = GetConverter();
  const TkvHeadVarStruct H = Doc->GetHeadVarStruct();
  const TkvDimStyle& D = H.DimProps;
  const uint32_t CP = FCodePage;
  TkvDWGBits B;
  B.WriteRL(0);
  B.WriteBD(412148564080.0);
  B.WriteBD(1.0);
  B.WriteBD(1.0);
  B.WriteBD(1.0);
  B.WriteTV("m", CP);
  B.WriteTV("", CP);
  B.WriteTV("", CP);
  B.WriteTV("", CP);
  B.WriteBL(0);
  B.WriteBL(0);
  // The viewport entity header of the chosen paper layout's first viewport.
  uint64_t VPEntHeader = 0;
  {
    int32_t First = -1;
    if (FCreatedElements.CountOfCode(71, First) > 0)
      VPEntHeader = FCreatedElements.GetElement(First).Handle;
  }
  B.WriteHandle(VPEntHeader, 5);
  TkvDXFLayout* Model = GetCADImage()->GetLayout(0);
  const bool TileMode = GetCADImage()->GetCurrentLayout() == Model;
  for (bool F : {true,  true,  false, false, true, true,     false, true, false, true,
                 false, false, false, false, true, TileMode, false, true, false, false})
    B.WriteBit(F);
  for (int32_t V : {1, 3020, 2, 4, 0, 0})
    B.WriteBS(uint16_t(V));
  B.WriteBS(uint16_t(H.AttMode));
  B.WriteBS(uint16_t(H.PointDisplayMode));
  for (int32_t V : {0, 0, 0, 0, 0, 8, 6, 6, 6, 6, 6, 6, 3, 70, 0, 64, 4, 0, 50})
    B.WriteBS(uint16_t(V));
  B.WriteBD(Doc->GetLTScale());
  B.WriteBD(H.TextSize);
  B.WriteBD(1.0);
  B.WriteBD(1.0);
  B.WriteBD(H.FilletRadius);
  B.WriteBD(0);
  B.WriteBD(0);
  B.WriteBD(H.PointDisplaySize);
  B.WriteBD(0);
  for (int I = 0; I < 9; ++I) // USERR1..5, CHAMFERA..D
    B.WriteBD(0);
  B.WriteBD(0.5);
  B.WriteBD(20.0);
  B.WriteBD(H.CELTScale);
  B.WriteTV(".", CP);
  WriteJulian(B, ACreated);
  WriteJulian(B, AUpdated);
  const int32_t Spent = JulianMs(AUpdated) - JulianMs(ACreated);
  for (int I = 0; I < 2; ++I) {
    B.WriteBL(0);
    B.WriteBL(uint32_t(Spent));
  }
  B.WriteCMC(H.CEColor);
  B.WriteHandle(AHandSeed, 0);
  auto Named = [this](TkvDXFEntity* E) { return E ? HandleOf(E, true) : 0; };
  B.WriteHandle(H.CLayer.empty() ? 0
                                 : Named(Doc->GetSection(csLayers)
                                             ? Doc->GetSection(csLayers)->FindEntByName(H.CLayer)
                                             : nullptr),
                5);
  auto Find = [Doc](TConvSection S, const std::string& N) -> TkvDXFEntity* {
    TkvDXFGroup* G = Doc->GetSection(S);
    return G && !N.empty() ? G->FindEntByName(N) : nullptr;
  };
  B.WriteHandle(Named(Find(csStyles, H.TextStyle)), 5);
  B.WriteHandle(Named(Find(csLTypes, H.CELType)), 5);
  B.WriteHandle(Named(Find(csDimStyles, H.DimStyle)), 5);
  TkvDXFGroup* MLStyles = Doc->GetSection(csMLineStyles);
  B.WriteHandle(MLStyles && MLStyles->GetCount() > 0 ? Named(MLStyles->GetEntity(0)) : 0, 5);
  B.WriteBD(0);
  // Paper space, then model space.
  for (int Space = 0; Space < 2; ++Space) {
    TkvDXFLayout* L = Space == 0 ? GetPaperSpaceLayout() : Model;
    TFPoint P;
    B.Write3BD(Space == 0 ? TFPoint{0, 0, 0} : H.InsBase);
    GetLayoutExtMin(L, P);
    B.Write3BD(P);
    GetLayoutExtMax(L, P);
    B.Write3BD(P);
    GetLayoutLimMin(L, P);
    B.Write2RD(P);
    GetLayoutLimMax(L, P);
    B.Write2RD(P);
    B.WriteBD(0);
    B.Write3BD(Space == 0 ? TFPoint{0, 0, 0} : H.UCSORG);
    B.Write3BD(Space == 0 ? TFPoint{1, 0, 0} : H.UCSXDir);
    B.Write3BD(Space == 0 ? TFPoint{0, 1, 0} : H.UCSYDir);
    B.WriteHandle(0, 5);
    B.WriteHandle(0, 5);
    B.WriteBS(0);
    B.WriteHandle(0, 5);
    for (int I = 0; I < 6; ++I)
      B.Write3BD(TFPoint{0, 0, 0});
  }
  B.WriteTV(D.Post, CP);
  B.WriteTV(D.APost, CP);
  for (double V : {D.Scale, D.Asz, D.Exo, 3.75, D.Exe, 0.0, 0.0, 0.0, 0.0})
    B.WriteBD(V);
  for (bool F : {false, false, D.Tih, D.Toh, D.SE1, D.SE2})
    B.WriteBit(F);
  B.WriteBS(uint16_t(D.Tad));
  B.WriteBS(8);
  B.WriteBS(0);
  B.WriteBD(std::fabs(D.Txt) <= 1e-12 ? 2.5 : D.Txt);
  B.WriteBD(D.Cen);
  B.WriteBD(0);
  B.WriteBD(D.AltF);
  B.WriteBD(std::fabs(D.LFac) <= 1e-12 ? 1.0 : D.LFac);
  B.WriteBD(0);
  B.WriteBD(1.0);
  B.WriteBD(D.Gap);
  B.WriteBD(0);
  B.WriteBit(D.Alt);
  B.WriteBS(3);
  B.WriteBit(true);
  B.WriteBit(false);
  B.WriteBit(D.Tix != 0);
  B.WriteBit(false);
  B.WriteCMC(D.ClrD);
  B.WriteCMC(D.ClrE);
  B.WriteCMC(D.ClrT);
  B.WriteBS(0);
  B.WriteBS(uint16_t(D.Dec));
  for (int32_t V : {2, 2, 3, 0, 0, 2, 44, 0, 0})
    B.WriteBS(uint16_t(V));
  B.WriteBit(D.SD1);
  B.WriteBit(D.SD2);
  for (int32_t V : {0, 8, 0, 0})
    B.WriteBS(uint16_t(V));
  B.WriteBit(false);
  B.WriteBS(3);
  B.WriteHandle(Named(Find(csStyles, H.DimTextStyle)), 5);
  for (uint8_t Kind : {D.Arrows.LrBlk, D.Arrows.Blk, D.Arrows.Blk1, D.Arrows.Blk2}) {
    const std::string Name = GetArrowBlockName(Kind);
    B.WriteHandle(Name.empty() ? 0 : GetBlockHandleByName(Name), 5);
  }
  B.WriteBS(uint16_t(MMToLineWeight(D.LwD)));
  B.WriteBS(uint16_t(MMToLineWeight(D.LwE)));
  B.WriteHandle(TableHandle(csBlocks, 48), 3);
  B.WriteHandle(TableHandle(csLayers, 50), 3);
  B.WriteHandle(TableHandle(csStyles, 52), 3);
  B.WriteHandle(TableHandle(csLTypes, 56), 3);
  B.WriteHandle(CreatedHandle(60), 3);
  B.WriteHandle(CreatedHandle(62), 3);
  B.WriteHandle(TableHandle(csVPorts, 64), 3);
  B.WriteHandle(CreatedHandle(66), 3);
  B.WriteHandle(TableHandle(csDimStyles, 68), 3);
  B.WriteHandle(CreatedHandle(70), 3);
  B.WriteHandle(GetDictionaryHandle("ACAD_GROUP"), 5);
  B.WriteHandle(GetDictionaryHandle("ACAD_MLINESTYLE"), 5);
  B.WriteHandle(GetDictionaryHandle("DICTIONARY (NAMED OBJECTS)"), 3);
  B.WriteBS(1);
  B.WriteBS(70);
  B.WriteTV("", CP);
  B.WriteTV("", CP);
  B.WriteHandle(GetDictionaryHandle("ACAD_LAYOUT"), 5);
  B.WriteHandle(0, 5);
  B.WriteHandle(0, 5);
  B.WriteBL(0x2A00 | uint32_t(LineWeightToDWGIndex(H.CELWeight) & 0x1F));
  B.WriteBS(uint16_t(H.InsUnits));
  B.WriteBS(0);
  B.WriteTV("{E44D33DF-D2B9-48AE-8431-27F629E25DDD}", CP);
  B.WriteTV("{FAEB1C32-E019-11D5-929B-00C0DF256EC4}", CP);
  B.WriteHandle(GetSpaceBlockHandle(true), 5);
  B.WriteHandle(GetSpaceBlockHandle(false), 5);
  B.WriteHandle(LineTypeHandleByName("BYLAYER"), 5);
  B.WriteHandle(LineTypeHandleByName("BYBLOCK"), 5);
  B.WriteHandle(LineTypeHandleByName("CONTINUOUS"), 5);
  for (int I = 0; I < 4; ++I)
    B.WriteBS(65535);
  B.UpdateRL(0, B.Size() - 4);
  B.WriteCRC8(0xC0C1, false);
  WriteSection(0, B, true, DWGHeaderSentinel, DWGHeaderEndSentinel);
}
