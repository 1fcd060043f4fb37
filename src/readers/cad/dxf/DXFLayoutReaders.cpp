// LAYOUT and PLOTSETTINGS: a layout carries its plot settings as a part of its own, between the
// "AcDbPlotSettings" marker and the next subclass marker.
#include "foundation/kvConsts.h"
#include "foundation/kvPlotHelpers.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFVport.h"
#include "model/PlotSettings.h"
#include "readers/cad/dxf/DXFObjectReaders.h"
#include "readers/cad/dxf/DXFReader.h"

// ---- PLOTSETTINGS ----

void TdxfPlotSettings::ReadProperties(TdxfReader& AReader) {
  // Next runs first, so the group that is current on entry, the marker inside a layout, is not
  // treated as a property. On leaving, the group that ended the loop is still the current one, for
  // the caller to go on from.
  for (;;) {
    AReader.Next();
    if (AReader.Code() == 0) break;
    if (AReader.Code() == 100) {
      // Inside a layout a different marker means that the layout's own groups begin. A
      // PLOTSETTINGS object standing alone skips its markers and reads on to the next group 0.
      if (FInLayout && AReader.RawValue() != "AcDbPlotSettings") break;
      continue;
    }
    ReadProperty(AReader);
  }
}

void TdxfPlotSettings::ReadProperty(TdxfReader& AReader) {
  TdxfEntity::ReadProperty(AReader);
  auto* S = dynamic_cast<TkvDXFPlotSettings*>(FEnt);
  if (!S) return;
  TkvPlotSettingsData& D = *S->GetPData();
  switch (AReader.Code()) {
  case 1:
    // Also names the object.
    S->SetPageSetupName(AReader.StrValue());
    break;
  case 2:
    D.PrintOrConfigName = AReader.UValue();
    break;
  case 4:
    D.PaperSize = AReader.UValue();
    break;
  case 6:
    D.PlotViewName = AReader.UValue();
    break;
  case 7:
    D.CurrentStyleSheet = AReader.UValue();
    break;
  // The margins come in the order left, bottom, right, top, unlike the usual left, top, right,
  // bottom.
  case 40:
    D.UnprintableMargin.Left = AReader.FloatValue();
    break;
  case 41:
    D.UnprintableMargin.Bottom = AReader.FloatValue();
    break;
  case 42:
    D.UnprintableMargin.Right = AReader.FloatValue();
    break;
  case 43:
    D.UnprintableMargin.Top = AReader.FloatValue();
    break;
  case 44:
    D.PlotPaperSize.X = AReader.FloatValue();
    break;
  case 45:
    D.PlotPaperSize.Y = AReader.FloatValue();
    break;
  case 46:
    D.PlotOrigin.X = AReader.FloatValue();
    break;
  case 47:
    D.PlotOrigin.Y = AReader.FloatValue();
    break;
  // The plot window is split over two code ranges: 48 and 49 are its lower corner, 140 and 141 its
  // upper one.
  case 48:
    D.PlotWindowAreaMin.X = AReader.FloatValue();
    break;
  case 49:
    D.PlotWindowAreaMin.Y = AReader.FloatValue();
    break;
  case 140:
    D.PlotWindowAreaMax.X = AReader.FloatValue();
    break;
  case 141:
    D.PlotWindowAreaMax.Y = AReader.FloatValue();
    break;
  // The two parts of the custom scale are stored as read, so 1 and 50 stay a pair for 1:50; the
  // single factor of group 147 is kept apart from them.
  case 142:
    D.NumeratorOfCustomPrintScale = AReader.FloatValue();
    break;
  case 143:
    D.DenominatorOfCustomPrintScale = AReader.FloatValue();
    break;
  case 70:
    D.PlotLayoutFlags = IntToPlotLayoutFlags(AReader.IntValue());
    break;
  case 72:
    D.PlotPaperUnits = TkvPlotPaperUnits(AReader.IntValue());
    break;
  case 73:
    D.PlotRotation = IntToPlotRotation(AReader.IntValue());
    break;
  case 74:
    D.PlotType = TkvPlotType(AReader.IntValue());
    break;
  case 75:
    D.StandardScaleType = uint8_t(AReader.IntValue());
    break;
  case 76:
    D.ShadePlotMode = AReader.IntValue();
    break;
  case 77:
    D.ShadePlotResolutionLevel = AReader.IntValue();
    break;
  case 78:
    D.ShadePlotCustomDPI = AReader.IntValue();
    break;
  case 147:
    D.FloatingPointScaleFactor = AReader.FloatValue();
    break;
  case 148:
    D.PaperImageOrigin.X = AReader.FloatValue();
    break;
  case 149:
    D.PaperImageOrigin.Y = AReader.FloatValue();
    break;
  default:
    break;
  }
}

// ---- LAYOUT ----

TdxfLayout::~TdxfLayout() = default;

// Code 1 is the page setup name in the plot settings part and the layout name after it, so the
// part is given to a reader of its own and its groups do not reach the switch below.
void TdxfLayout::ReadProperty(TdxfReader& AReader) {
  const int32_t Code = AReader.Code();
  // Only the first such marker opens a part; with FPlotSettings set, a later one is handled like
  // any other group.
  if (Code == 100 && !FPlotSettings && AReader.RawValue() == "AcDbPlotSettings") {
    std::unique_ptr<TdxfObject> C = CreateChild(AReader, "PLOTSETTINGS");
    // Ownership moves in two steps: when the cast fails, C still owns the child and deletes it on
    // return; when it succeeds, C must let go, or the child would be deleted twice.
    FPlotSettings.reset(dynamic_cast<TdxfPlotSettings*>(C.get()));
    if (!FPlotSettings) return;
    C.release();
    // Must be set before ReadObject, because ReadProperties tests it to stop at the layout's next
    // marker.
    FPlotSettings->SetInLayout(true);
    // Reads up to the next subclass marker (or the end of the layout), where the layout goes
    // on.
    FPlotSettings->ReadObject(AReader);
    return;
  }
  TdxfEntity::ReadProperty(AReader);
  auto* L = dynamic_cast<TkvDXFLayout*>(FEnt);
  if (!L) return;
  // Coordinates arrive one per group, so the stored point is taken, one axis replaced and the
  // whole put back. The axis is the tens digit less one: 13 gives 0 (X), 23 gives 1 (Y), 33 gives
  // 2 (Z).
  auto SetCoord = [&](TFPoint P, int32_t AAxis) {
    (AAxis == 0 ? P.X : AAxis == 1 ? P.Y : P.Z) = AReader.FloatValue();
    return P;
  };
  switch (Code) {
  case 1:
    L->SetName(AReader.UValue());
    break;
  case 13:
  case 23:
  case 33:
    L->SetUCSOrigin(SetCoord(L->GetUCSOrigin(), Code / 10 - 1));
    break;
  case 16:
  case 26:
  case 36:
    L->SetUCSXDir(SetCoord(L->GetUCSXDir(), Code / 10 - 1));
    break;
  case 17:
  case 27:
  case 37:
    L->SetUCSYDir(SetCoord(L->GetUCSYDir(), Code / 10 - 1));
    break;
  default:
    break;
  }
}

void TdxfLayout::Commit(TdxfReader& AReader) {
  // A LAYOUT outside the OBJECTS section is read and dropped: bound to a block it would outlive
  // it, or be outlived.
  if (!dynamic_cast<TdxfObjects*>(FOwner)) SetEnt(nullptr, false);
  // Fetched after the check above, so L is null for a dropped layout and the steps below that need
  // it are skipped.
  auto* L = dynamic_cast<TkvDXFLayout*>(FEnt);
  // Without the plot-settings part the layout keeps the settings it was made with.
  if (L && FPlotSettings)
    if (auto* S = dynamic_cast<TkvDXFPlotSettings*>(FPlotSettings->GetEnt())) L->SetPlotSettings(S);
  TdxfEntity::Commit(AReader);
  TkvDXFConverter* Conv = AReader.Conv();
  // The last soft owner handle is used because the layout's block record comes after the general
  // owner at the head of the object.
  if (!L || !Conv || FSoftOwnerIDs.empty()) return;
  auto* R = dynamic_cast<TkvDXFBlockRecord*>(Conv->FindBlockRecordByHandle(FSoftOwnerIDs.back()));
  TkvDXFBlock* B = R ? R->GetBlock() : nullptr;
  // A block that another layout took already stays with it (broken links): this layout gets
  // one from the layout pass.
  if (!B || (B->GetLayout() && B->GetLayout() != L)) return;
  L->SetPaperSpaceBlock(B);
  // Only the layout bound to the first paper block goes on to choose the active viewport; the
  // others end here, with their block already set.
  const std::vector<TkvDXFBlock*>& Papers = AReader.Papers();
  if (Papers.empty() || Papers.front() != B || PointerIDs().empty()) return;
  // The last pointer handle counts, and only if it names an entry of the VPorts section; otherwise
  // the reader's active viewport stays unchanged.
  if (TkvDXFGroup* VPorts = Conv->GetSection(csVPorts))
    if (auto* V = dynamic_cast<TkvDXFVport*>(VPorts->FindEntByHandle(PointerIDs().back())))
      AReader.SetActiveVPort(V);
}
