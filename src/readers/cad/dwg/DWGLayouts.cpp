// VIEWPORT entities, LAYOUT and PLOTSETTINGS objects and TABLESTYLE objects.
#include "readers/cad/dwg/DWGLayouts.h"

#include <algorithm>
#include <numbers>

#include "formats/dwg/DWGLayoutRecord.h"
#include "formats/dwg/DWGViewportRecord.h"
#include "foundation/ExtData.h"
#include "foundation/kvConsts.h"
#include "foundation/kvPlotHelpers.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/PlotSettings.h"
#include "model/Viewport.h"
#include "model/entities/AcadTable.h"
#include "model/entities/TextStyle.h"
#include "readers/cad/dwg/DWGReader.h"
#include "readers/cad/dwg/DWGRecordReadIO.h"
#include "readers/cad/dwg/DWGStrings.h"

namespace {

constexpr double ViewportRadToDeg = 180.0 / std::numbers::pi;

// A colour of a table style: a CMC from R2004; before it a BS, 0 announcing a true colour in an
// R2000 file, an index below 4096, a colour word above.
TkvColorCAD TableStyleColor(TdwgBitCursor& C, TkvDWGVersion V, TdwgStringReader& S) {
  // Starts as index 256, by layer.
  TkvColorCAD Color{acIndexColor, 256, {}};
  if (V >= acR2004) {
    ReadCMC(C, V, S, Color);
    return Color;
  }
  // The word is read once and handed to ReadENC when it is a colour word, with the cursor already
  // past it. In R13 and R14 a 0 is no true-colour mark and falls to the index branch as colour 0,
  // by block.
  const uint16_t N = uint16_t(C.ReadBS());
  if (N == 0 && V == acR2000)
    ReadTrueColor(C, S, Color);
  else if (N < 4096)
    Color = {acIndexColor, N, {}};
  else
    ReadENC(N, C, Color);
  return Color;
}

// Plot settings as the model keeps them. Up to R2000 the file names the plot view; from R2004 it
// gives the shade plot.
void CopyPlotSettings(const TdwgPlotSettingsFields& F, TkvDWGVersion V, TkvPlotSettingsData& D) {
  // LAYOUT and PLOTSETTINGS records share this copy. Fields that the version does not carry are
  // left as the model has them.
  D.PageSetupName = F.PageSetupName;
  D.PrintOrConfigName = F.PrinterName;
  D.PlotLayoutFlags = IntToPlotLayoutFlags(F.Flags);
  D.UnprintableMargin = F.Margins;
  D.PlotPaperSize = F.PaperSize;
  D.PaperSize = F.PaperName;
  D.PlotOrigin = F.Origin;
  // Clamped before the cast so that a damaged value still gives an enumerator in range: 7 becomes
  // 2 and -1 becomes 0.
  D.PlotPaperUnits = TkvPlotPaperUnits(std::clamp<int32_t>(F.PaperUnits, 0, 2));
  D.PlotRotation = IntToPlotRotation(F.Rotation);
  // The same for the plot type, whose range is 0 to 5: a stored 9 becomes 5.
  D.PlotType = TkvPlotType(std::clamp<int32_t>(F.PlotType, 0, 5));
  D.PlotWindowAreaMin = F.WindowMin;
  D.PlotWindowAreaMax = F.WindowMax;
  if (V <= acR2000) D.PlotViewName = F.ViewName;
  D.NumeratorOfCustomPrintScale = F.Numerator;
  D.DenominatorOfCustomPrintScale = F.Denominator;
  D.CurrentStyleSheet = F.StyleSheet;
  D.StandardScaleType = uint8_t(F.StandardScale);
  D.FloatingPointScaleFactor = F.ScaleFactor;
  D.PaperImageOrigin = F.ImageOrigin;
  if (V >= acR2004) {
    D.ShadePlotMode = F.ShadeMode;
    D.ShadePlotResolutionLevel = F.ShadeResolution;
    D.ShadePlotCustomDPI = F.ShadeDPI;
  }
}

} // namespace

// ---- VIEWPORT ----

bool TdwgViewport::AcceptsExtData(uint64_t AAppHandle) {
  // ReadExtData steps over the blocks refused here without parsing them, so an application whose
  // data ApplyExtData handles must be accepted here too.
  return TdwgEntity::AcceptsExtData(AAppHandle) || FReader->IsExtDataOwnerApp(AAppHandle);
}

bool TdwgViewport::ApplyExtData(TkvCADExtendedData& AData, uint64_t AAppHandle) {
  // Other applications' data, and data with no application handle, go to the entity's own
  // handling.
  if (!FReader->IsExtDataOwnerApp(AAppHandle) || AAppHandle == 0)
    return TdwgEntity::ApplyExtData(AData, AAppHandle);
  auto* V = dynamic_cast<TkvDXFViewport*>(FEntity);
  if (!V) return true;
  // Item 0 is the application handle that ReadExtDataItem puts in front, so the values begin at 1.
  for (int32_t I = 1; I < AData.GetDataCount(); ++I) {
    const int32_t Code = AData.GetDataCode(I);
    // Here a 1003 item names a frozen layer by its handle.
    if (Code == 1003)
      V->GetFrozenLayers().Add(AData.GetDataInt64(I));
    else if (Code == 1005)
      // The base of the relative handle references read after it.
      FHandle = uint64_t(AData.GetDataInt64(I));
    else if (Code >= 1040 && Code <= 1042) {
      const double D = AData.GetDataDouble(I);
      // The reals carry nothing that tells them apart but their order, so they are counted. The
      // fifth is counted without being used, which keeps the clip planes at 6 and 7. The counter
      // is a member and runs on if the entity has a second block.
      switch (++FCount_40) {
      case 1:
        V->SetViewTwistAngle(float(D * ViewportRadToDeg));
        break;
      case 2:
        V->SetMSpaceHeight(D);
        break;
      case 3:
        // The view centre comes as two separate reals, X here and Y in the next case, each added
        // by its own Offset: 3 and then 4 move it by (3, 4, 0).
        V->Offset({D, 0, 0});
        break;
      case 4:
        V->Offset({0, D, 0});
        break;
      case 6:
        V->SetFrontClipPlane(float(D));
        break;
      case 7:
        V->SetBackClipPlane(float(D));
        break;
      default:
        break;
      }
    } else if (Code >= 1010 && Code <= 1013) {
      const TFPoint P = AData.GetDataPoint(I);
      // Points are told apart by order as well: the first is the target, the second the direction,
      // and later ones are ignored.
      if (++FCount_10 == 1)
        V->SetViewTarget(P);
      else if (FCount_10 == 2)
        V->SetViewDirection(P);
    }
  }
  return true;
}

void TdwgViewport::ReadEntityData(TdwgBitCursor& C) {
  auto* V = dynamic_cast<TkvDXFViewport*>(FEntity);
  TdwgViewportFields F;
  TdwgRecordReadIO IO(C, C, Strings(), Version(), true);
  DescribeViewport(IO, F);
  // Kept before the model check, because ReadData has to read that many layer handles with or
  // without a viewport object.
  FFrozenLayerCount = F.FrozenLayerCount;
  if (!V) return;
  V->SetPSpaceCenter(F.Center);
  V->SetPSpaceWidth(F.Width);
  V->SetPSpaceHeight(F.Height);
  // Up to R14 the view comes from the extended data, which ReadRecord applies before it calls
  // ReadData. Going on would overwrite that view with fields these records do not carry.
  if (IO.Until(acR14)) return;
  V->SetViewTarget(F.ViewTarget);
  V->SetViewDirection(F.ViewDirection);
  V->SetViewTwistAngle(float(F.TwistAngle * ViewportRadToDeg));
  V->SetMSpaceHeight(F.ViewHeight);
  V->SetFrontClipPlane(float(F.FrontClip));
  V->SetBackClipPlane(float(F.BackClip));
  V->SetMSpaceCenter(F.ViewCenter);
  V->SetFlags(F.StatusFlags);
}

void TdwgViewport::ReadData(TdwgBitCursor& ACursor) {
  TdwgEntity::ReadData(ACursor);
  if (!FCorrectData) return;
  const TkvDWGVersion Ver = Version();
  // R13 and R14 records have a single handle of their own.
  if (Ver <= acR14) {
    FEntHeaderHandle = ReadHandle();
    return;
  }
  auto* V = dynamic_cast<TkvDXFViewport*>(FEntity);
  // The count comes from the file, so it is checked against the handle data before it drives the
  // loop; a handle takes at least 8 bits.
  const size_t N = Handles().CheckCount(FFrozenLayerCount, 8);
  for (size_t I = 0; I < N; ++I) {
    // Read even without a viewport object, since the clipping boundary follows the last layer
    // handle.
    const uint64_t H = ReadHandle();
    if (V) V->GetFrozenLayers().Add(int64_t(H));
  }
  FClippingBoundary = ReadHandle();
  // Only R2000 has this handle after the boundary; R13 and R14 gave it above.
  if (Ver == acR2000) FEntHeaderHandle = ReadHandle();
  // The named and base UCS, then from R2007 background, visual style, shade plot and sun: none
  // is kept, and nothing is read after them.
}

void TdwgViewport::ResolveLinks() {
  TdwgEntity::ResolveLinks();
  auto* V = dynamic_cast<TkvDXFViewport*>(FEntity);
  if (!V) return;
  // The file keeps no viewport status: only the current paper layout's viewports are on. Those
  // of the other paper layouts are off (status 0, ID 0, as their DXF twins write them), so that
  // they count towards their sheets' extents.
  TkvDXFEntity* Owner = GetOwnerGroup();
  // The owner may be a block record, while the paper block and the layout name compared below are
  // those of a block.
  if (auto* R = dynamic_cast<TkvDXFBlockRecord*>(Owner)) Owner = R->GetBlock();
  if (Owner && Owner != FReader->PaperBlock() && dynamic_cast<TkvDXFBlock*>(Owner) &&
      GetLayoutIndexByName(Owner->GetName()) >= 1) {
    // Both fields are cleared together; viewports of the current paper block never get here and
    // keep their values.
    V->SetStatusField(0);
    V->SetThisID(0);
  }
  // A zero handle means that the viewport has no clipping object.
  if (FClippingBoundary == 0) return;
  // The null class lets an object of any kind serve as the boundary; if none is found, the
  // boundary is left as it is.
  if (TkvDXFEntity* B = FReader->FindObject(nullptr, FClippingBoundary)) V->SetBoundary(B);
}

// ---- LAYOUT ----

void TdwgLayout::ReadData(TdwgBitCursor& C) {
  const TkvDWGVersion V = Version();
  auto* L = dynamic_cast<TkvDXFLayout*>(FEntity);
  ReadObjectCommon(C);
  TdwgLayoutFields F;
  TdwgRecordReadIO IO(C, Handles(), Strings(), V, true);
  DescribeLayout(IO, F);
  if (L) {
    // A layout without a plot settings object still gets its name below.
    if (L->GetPlotSettings()) CopyPlotSettings(F.Plot, V, *L->GetPlotSettings()->GetPData());
    L->SetName(F.Name);
  }
  // From here each handle is read in file order, wanted or not, because the position of one
  // depends on those before it. An R2007 layout has two handles between the owner handles and the
  // paper space, an R2004 layout one, an R2000 layout none.
  ReadOwnerHandles(Handles());
  if (V >= acR2004) ReadHandle(); // the plot view
  if (V >= acR2007) ReadHandle(); // the visual style
  FPaperSpaceHandle = ReadHandle();
  FActiveViewport = ReadHandle();
  ReadHandle(); // the base UCS
  ReadHandle(); // the named UCS
  if (F.ViewportCount > 0) {
    // Checked before reserve, so that a damaged count does not ask for memory the record cannot
    // fill.
    const size_t N = Handles().CheckCount(F.ViewportCount, 8);
    FViewports.reserve(N);
    for (size_t I = 0; I < N; ++I)
      FViewports.push_back(ReadHandle());
  }
}

void TdwgLayout::ResolveLinks() {
  TdwgObject::ResolveLinks();
  auto* L = dynamic_cast<TkvDXFLayout*>(FEntity);
  if (!L) return;
  // Lets the document lack a paper or model block: the record is then null and the comparisons
  // below pass it by.
  auto RecordOf = [](TkvDXFBlock* B) { return B ? B->GetBlockRecord() : nullptr; };
  TkvDXFBlockRecord* Paper = RecordOf(FReader->PaperBlock());
  TkvDXFBlockRecord* Model = RecordOf(FReader->ModelBlock());
  TkvDXFBlockRecord* R = nullptr;
  // The document's own two blocks are recognised by handle first; the map is asked only for other
  // layouts' blocks.
  if (Paper && FPaperSpaceHandle == Paper->GetHandle())
    R = Paper;
  else if (Model && FPaperSpaceHandle == Model->GetHandle())
    R = Model;
  else
    R = dynamic_cast<TkvDXFBlockRecord*>(
        FReader->FindObject(&TkvDXFBlockRecord::StaticClass(), FPaperSpaceHandle));
  // Without a block record there is nothing to bind, and its viewports belong to no layout.
  TkvDXFBlock* B = R ? R->GetBlock() : nullptr;
  // The first layout to bind a block keeps it. A later one leaves here, so its viewports are not
  // registered either.
  if (!B || B->GetLayout()) return;
  // Only the layout that binds the model's block sets the active viewport: a second one changes
  // nothing.
  if (R == Model && FActiveViewport != 0) FReader->SetActiveViewport(FActiveViewport);
  L->SetPaperSpaceBlock(B);
  // Viewports are registered by handle under the block record's handle, so they need not have been
  // read yet.
  for (uint64_t H : FViewports)
    FReader->AddViewport(FPaperSpaceHandle, H);
}

// ---- PLOTSETTINGS ----

void TdwgPlotSettings::ReadData(TdwgBitCursor& C) {
  ReadObjectCommon(C);
  TdwgPlotSettingsFields F;
  TdwgRecordReadIO IO(C, Handles(), Strings(), Version(), true);
  DescribePlotSettings(IO, F);
  // The page setup also names the object.
  if (auto* S = dynamic_cast<TkvDXFPlotSettings*>(FEntity)) {
    CopyPlotSettings(F, Version(), *S->GetPData());
    S->SetPageSetupName(F.PageSetupName);
  }
  ReadOwnerHandles(Handles());
}

TkvDXFEntity* TdwgPlotSettings::GetOwnerGroup() {
  // FOwnerObject is set by ResolveOwner, which Place runs through ResolveLinks before it asks for
  // the group.
  return FOwnerObject ? FOwnerObject : FReader->GetDictionary("PLOTSETTINGS");
}

// ---- TABLESTYLE ----

void TdwgAcadTableStyle::ReadData(TdwgBitCursor& C) {
  const TkvDWGVersion V = Version();
  // Leaves before the common data, so not even the owner handle is read; GetOwnerGroup then has
  // the dictionary to fall back on.
  if (V >= acR2010) return;
  auto* T = dynamic_cast<TkvDXFAcadTableStyle*>(FEntity);
  TdwgStringReader& S = Strings();
  ReadObjectCommon(C);
  const std::string Description = S.ReadText();
  const int32_t Flow = C.ReadBS();
  const int32_t Flags = C.ReadBS();
  const double HorzMargin = C.ReadBD();
  const double VertMargin = C.ReadBD();
  const bool TitleSuppressed = C.ReadB();
  const bool HeaderSuppressed = C.ReadB();
  // The values are read into locals first, so the cursor moves the same way with or without a
  // model object.
  if (T) {
    T->SetDescription(Description);
    T->SetFlowDirection(Flow);
    T->SetFlags(Flags);
    T->SetHorzCellMargin(HorzMargin);
    T->SetVertCellMargin(VertMargin);
    T->SetTitleSuppressed(TitleSuppressed);
    T->SetHeaderSuppressed(HeaderSuppressed);
  }
  // The record holds the three cell styles in this order, data, title, header, and the text style
  // handles at its end follow it too. Reordering the list would give one row type the values of
  // another.
  for (TkvAcadTableCellType Type : {cttData, cttTitle, cttHeader}) {
    TkvAcadTableCellStyle* Cell = T ? T->GetCellStyle(Type) : nullptr;
    const double Height = C.ReadBD();
    const int32_t Alignment = C.ReadBS();
    const TkvColorCAD Text = TableStyleColor(C, V, S);
    const TkvColorCAD Fill = TableStyleColor(C, V, S);
    const bool BkOn = C.ReadB();
    if (Cell) {
      Cell->SetTextHeight(Height);
      Cell->SetCellAlignment(Alignment);
      Cell->SetTextColor(Text);
      Cell->SetFillColor(Fill);
      Cell->SetBkColorOn(BkOn);
    }
    // The position of a border in the record is also its index in the model.
    for (int32_t I = 0; I < cBorderCount; ++I) {
      // Positive weights count hundredths of a millimetre: 25 gives 0.25. With the top bit set the
      // word is a negative number, so 0xFFFF gives -1 and is not scaled.
      const uint16_t Raw = uint16_t(C.ReadBS());
      // Negative special weights (by layer, by block, default) keep their sign.
      const double Weight = (Raw & 0x8000) ? double(int16_t(Raw)) : Raw * 0.01;
      const bool Visible = C.ReadB();
      const TkvColorCAD Color = TableStyleColor(C, V, S);
      if (Cell) {
        Cell->SetBorderLineWeight(I, Weight);
        Cell->SetBorderVisible(I, Visible);
        Cell->SetBorderColor(I, Color);
      }
    }
    // Two more words per cell style from R2007. They are not kept, but must be read for the next
    // style to start at the right bit.
    if (V >= acR2007) {
      C.ReadBS(); // data type
      C.ReadBS(); // unit type
    }
  }
  ReadOwnerHandles(Handles());
  FDataTextStyle = ReadHandle();
  FTitleTextStyle = ReadHandle();
  FHeaderTextStyle = ReadHandle();
}

void TdwgAcadTableStyle::ResolveLinks() {
  TdwgObject::ResolveLinks();
  auto* T = dynamic_cast<TkvDXFAcadTableStyle*>(FEntity);
  // From R2010 no text style handles were read, so there is nothing to look up.
  if (!T || Version() >= acR2010) return;
  const std::pair<TkvAcadTableCellType, uint64_t> Styles[] = {
      {cttData, FDataTextStyle}, {cttTitle, FTitleTextStyle}, {cttHeader, FHeaderTextStyle}};
  // A style handle that finds no text style leaves the cell with the one it has.
  for (const auto& [Type, Handle] : Styles)
    if (TkvAcadTableCellStyle* Cell = T->GetCellStyle(Type))
      if (TkvDXFEntity* Style = FReader->FindObject(&TkvDXFStyle::StaticClass(), Handle))
        Cell->SetTextStyle(Style);
}

TkvDXFEntity* TdwgAcadTableStyle::GetOwnerGroup() {
  return FOwnerObject ? FOwnerObject : FReader->GetDictionary("TABLESTYLES");
}
