// The DWG writer's header variables (stream 0) and classes (stream 1).
#include <cmath>

#include "formats/dwg/DWGClasses.h"
#include "formats/dwg/DWGClassesRecord.h"
#include "formats/dwg/DWGHeaderRecord.h"
#include "formats/dwg/DWGSentinels.h"
#include "formats/dwg/kvDWGHelpers.h"
#include "foundation/kvArrowNames.h"
#include "foundation/kvLineWeights.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "render/CADImage.h"
#include "writers/CADtoDWG.h"
#include "writers/DWGRecordWriteIO.h"

namespace {

// A date within 1e-12 of zero counts as unset: J stays as constructed and no conversion is made.
TdwgJulian Julian(double ADate) {
  TdwgJulian J;
  if (std::fabs(ADate) > 1e-12) DateTimeToJulian(ADate, J.Day, J.Ms);
  return J;
}

} // namespace

// The map is filled by WriteClassesSection, so before that call, and for a class it skipped, the
// answer is 0. Callers use the result as the object code of records, which is why the classes have
// to be numbered before such records are written.
uint16_t TkvCADtoDWG::ClassNumber(const std::string& ADXFName) const {
  auto It = FClasses.find(ADXFName);
  return It == FClasses.end() ? 0 : It->second;
}

// Besides writing stream 1, this numbers the classes and registers the scales and dictionary
// variables, whose codes are class numbers. WriteNamedObjects looks those elements up again by the
// same codes, so this has to run first.
void TkvCADtoDWG::WriteClassesSection(int32_t APadding) {
  FClasses.clear();
  const bool Tables = GetConverter()->GetCount(csTableStyles) > 0;
  TkvDWGBits Rows;
  TkvDWGRecordWriteIO RowsOut(Rows, FCodePage);
  uint16_t Number = dtFirstClass;
  for (const TDWGClassRow& R : cDWGClasses) {
    // A skipped row takes no number, so the numbers stay consecutive: if the third row is left
    // out, the fourth gets dtFirstClass + 2.
    if (R.TableClass && !Tables) continue;
    TdwgClassFields F{.Number = Number,
                      .Proxy = R.Proxy,
                      .App = R.App,
                      .ClassName = R.Class,
                      .DXFName = R.DXFName,
                      .ItemClassId = R.Item};
    DescribeDWGClass(RowsOut, F);
    FClasses[R.DXFName] = Number++;
  }
  TdwgClassesHeadFields H;
  // The rows go into a buffer of their own because their size is written ahead of them.
  H.Size = Rows.Size();
  TkvDWGBits B;
  TkvDWGRecordWriteIO Out(B, FCodePage);
  DescribeDWGClassesSize(Out, H);
  DescribeDWGClassesHead(Out, H);
  B.WriteBitsFrom(Rows);
  B.WriteCRC8(0xC0C1, false);
  WriteSection(1, B, true, DWGClassesSentinel, DWGClassesEndSentinel);
  if (APadding > 0) FSections[1].insert(FSections[1].end(), size_t(APadding), 0);
  // A handle of 0 asks AddCreatedElement for the next free one, so handles are taken in list
  // order. WriteNamedObjects sorts by handle to pair each element with its list row again.
  for (const auto& [Name, Value] : FScalesDictionary)
    AddCreatedElement(Value, 0, 0, ClassNumber("SCALE"));
  for (const auto& [Name, Value] : FVariableDictionary)
    AddCreatedElement(Name, 0, 0, ClassNumber("DICTIONARYVAR"));
}

// H is a copy, so the adjustments below do not reach the document. D refers into that copy, which
// is how changes to it arrive in DescribeHeader.
void TkvCADtoDWG::WriteHeaderVariables(double ACreated, double AUpdated, uint64_t AHandSeed) {
  TkvDXFConverter* Doc = GetConverter();
  TkvHeadVarStruct H = Doc->GetHeadVarStruct();
  TkvDimStyle& D = H.DimProps;
  TdwgHeaderExtras X;
  if (const auto& Kept = Doc->GetDWGHeaderExtras()) {
    X = *Kept;
    // Handles of the file read name nothing in this one; plot styles go by colour, as no plot
    // style names are written.
    for (TdwgSpaceVars* S : {&X.Paper, &X.Model})
      S->UCSName = S->UCSOrthoRef = S->UCSBase = 0;
    if (X.CEPSNType == 3) X.CEPSNType = 0;
    X.Flags |= 0x2000;
  }
  // The separator the drawing shows its measurements with.
  if (IsDecimalSeparator(int16_t(uint8_t(D.DSep)))) X.Dim.DimDSep = int16_t(uint8_t(D.DSep));
  TdwgHeaderHandles R;
  // The viewport entity header of the chosen paper layout's first viewport.
  {
    int32_t First = -1;
    // The lookup sorts the created elements by code, so First is good only until a lookup by
    // another key.
    if (FCreatedElements.CountOfCode(dtVPEntHdr, First) > 0)
      R.VPEntHeader = FCreatedElements.GetElement(First).Handle;
  }
  TkvDXFLayout* Model = GetCADImage()->GetLayout(0);
  H.TileMode = GetCADImage()->GetCurrentLayout() == Model;
  H.LTScale = Doc->GetLTScale();
  // A zero text height or length factor is replaced, so a style with Txt 0 and LFac 0 is written
  // with 2.5 and 1.0.
  if (std::fabs(D.Txt) <= 1e-12) D.Txt = 2.5;
  if (std::fabs(D.LFac) <= 1e-12) D.LFac = 1.0;
  X.TDCreate = Julian(ACreated);
  X.TDUpdate = Julian(AUpdated);
  X.TDInDwg = X.TDUsrTimer = TdwgJulian{0, X.TDUpdate.Ms - X.TDCreate.Ms};
  R.HandSeed = {AHandSeed, 0};
  // Handles in the order they are taken: taking one may give an entry its handle.
  auto Named = [this](TkvDXFEntity* E) { return E ? HandleOf(E, true) : 0; };
  // An empty name, a missing section or an unknown name gives null, which Named turns into handle
  // 0.
  auto Find = [Doc](TConvSection S, const std::string& N) -> TkvDXFEntity* {
    TkvDXFGroup* G = Doc->GetSection(S);
    return G && !N.empty() ? G->FindEntByName(N) : nullptr;
  };
  R.CLAYER = Named(Find(csLayers, H.CLayer));
  R.TEXTSTYLE = Named(Find(csStyles, H.TextStyle));
  R.CELTYPE = Named(Find(csLTypes, H.CELType));
  R.DIMSTYLE = Named(Find(csDimStyles, H.DimStyle));
  TkvDXFGroup* MLStyles = Doc->GetSection(csMLineStyles);
  // The first style of the section is taken, whatever its name; without styles the handle is 0.
  R.CMLSTYLE = MLStyles && MLStyles->GetCount() > 0 ? Named(MLStyles->GetEntity(0)) : 0;
  for (TdwgSpaceVars* S : {&X.Paper, &X.Model}) {
    TkvDXFLayout* L = S == &X.Paper ? GetPaperSpaceLayout() : Model;
    GetLayoutExtMin(L, S->ExtMin);
    GetLayoutExtMax(L, S->ExtMax);
    GetLayoutLimMin(L, S->LimMin);
    GetLayoutLimMax(L, S->LimMax);
  }
  // Only model space takes its base point and UCS from the document's variables. Paper space keeps
  // what X already holds.
  X.Model.InsBase = H.InsBase;
  X.Model.UCSOrg = H.UCSORG;
  X.Model.UCSXDir = H.UCSXDir;
  X.Model.UCSYDir = H.UCSYDir;
  R.DIMTXTSTY = Named(Find(csStyles, H.DimTextStyle));
  uint64_t* Arrows[] = {&R.DIMLDRBLK, &R.DIMBLK, &R.DIMBLK1, &R.DIMBLK2};
  const uint8_t Kinds[] = {D.Arrows.LrBlk, D.Arrows.Blk, D.Arrows.Blk1, D.Arrows.Blk2};
  for (int I = 0; I < 4; ++I) {
    const std::string Name = GetArrowBlockName(Kinds[I]);
    *Arrows[I] = Name.empty() ? 0 : GetBlockHandleByName(Name);
  }
  // These are lookups among the elements PrepareCreatedElements registered; a control missing
  // there comes out as 0.
  R.BlockControl = TableHandle(csBlocks, dtBlockControl);
  R.LayerControl = TableHandle(csLayers, dtLayerControl);
  R.StyleControl = TableHandle(csStyles, dtStyleControl);
  R.LTypeControl = TableHandle(csLTypes, dtLTypeControl);
  R.ViewControl = CreatedHandle(dtViewControl);
  R.UCSControl = CreatedHandle(dtUCSControl);
  R.VPortControl = TableHandle(csVPorts, dtVPortControl);
  R.AppIDControl = CreatedHandle(dtAppIDControl);
  R.DimStyleControl = TableHandle(csDimStyles, dtDimStyleControl);
  R.VPEntHeaderControl = CreatedHandle(dtVPEntHdrControl);
  R.GroupDict = GetDictionaryHandle("ACAD_GROUP");
  R.MLStyleDict = GetDictionaryHandle("ACAD_MLINESTYLE");
  R.NamedObjects = GetDictionaryHandle("DICTIONARY (NAMED OBJECTS)");
  R.LayoutDict = GetDictionaryHandle("ACAD_LAYOUT");
  R.PaperSpace = GetSpaceBlockHandle(true);
  R.ModelSpace = GetSpaceBlockHandle(false);
  R.LTByLayer = LineTypeHandleByName("BYLAYER");
  R.LTByBlock = LineTypeHandleByName("BYBLOCK");
  R.LTContinuous = LineTypeHandleByName("CONTINUOUS");

  TkvDWGBits B;
  TkvDWGRecordWriteIO IO(B, FCodePage);
  // The size is set once the variables are written.
  TdwgHeaderSizeFields Size;
  DescribeHeaderSize(IO, Size);
  DescribeHeader(IO, H, X, R);
  DescribeHeaderTail(IO, X);
  // The size field does not count its own 4 bytes: a buffer of 500 bytes stores 496. This has to
  // come before the CRC, which would otherwise be taken over the provisional size.
  B.UpdateRL(0, B.Size() - 4);
  B.WriteCRC8(0xC0C1, false);
  WriteSection(0, B, true, DWGHeaderSentinel, DWGHeaderEndSentinel);
}
