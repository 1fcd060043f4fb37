// The DXF writer's OBJECTS section: the named-object dictionary and what hangs under it.
#include "foundation/kvColors.h"
#include "foundation/kvPlotHelpers.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/PlotSettings.h"
#include "model/entities/AcadTable.h"
#include "model/entities/CADVariables.h"
#include "model/entities/DocumentObjects.h"
#include "model/entities/ImageDef.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/MLine.h"
#include "model/entities/TextStyle.h"
#include "platform/Picture.h"
#include "render/CADImage.h"
#include "writers/CADtoDXF.h"
#include "writers/DXFWriterShared.h"

// Starts a dictionary; the caller adds the entries straight after it, as pairs of a name (3) and a
// handle (350).
void TkvCADtoDXF::WriteDictionaryHeader(uint64_t AHandle, uint64_t AOwner) {
  WriteStr(0, "DICTIONARY");
  WriteHandle(5, AHandle);
  // Every object names its owner; the named-object dictionary is owned by nothing ("0").
  WriteOwner(AOwner);
  WriteSubclass("Dictionary");
}

// The owner group is written from R2000 on; for older versions the call does nothing.
void TkvCADtoDXF::WriteOwner(uint64_t AOwner) {
  if (GetVersion() >= acR2000) WriteHandle(330, AOwner);
}

// Serves both layouts and named plot settings. A null APlot writes the values of a
// default-constructed record, so a layout without settings still gets a full set of groups.
void TkvCADtoDXF::WritePlotSettingsBody(const TkvDXFPlotSettings* APlot, bool AModel) {
  static const TkvPlotSettingsData Default{};
  const TkvPlotSettingsData& D = APlot ? APlot->GetData() : Default;
  WriteSubclass("PlotSettings");
  WriteStr(1, D.PageSetupName);
  WriteStr(2, D.PrintOrConfigName);
  WriteStr(4, D.PaperSize);
  WriteStr(6, D.PlotViewName);
  WriteFloat(40, D.UnprintableMargin.Left);
  WriteFloat(41, D.UnprintableMargin.Bottom);
  WriteFloat(42, D.UnprintableMargin.Right);
  WriteFloat(43, D.UnprintableMargin.Top);
  WriteFloat(44, D.PlotPaperSize.X);
  WriteFloat(45, D.PlotPaperSize.Y);
  WriteFloat(46, D.PlotOrigin.X);
  WriteFloat(47, D.PlotOrigin.Y);
  WriteFloat(48, D.PlotWindowAreaMin.X);
  WriteFloat(49, D.PlotWindowAreaMin.Y);
  // Bit 0x400 marks the settings of the model layout and is added to whatever flags the record
  // has.
  WriteInt(70, PlotLayoutFlagsToInt(D.PlotLayoutFlags) | (AModel ? 0x400 : 0));
  WriteInt(72, D.PlotPaperUnits);
  WriteInt(73, D.PlotRotation);
  WriteInt(74, D.PlotType);
  WriteInt(75, D.StandardScaleType);
  WriteInt(76, D.ShadePlotMode);
  WriteInt(77, D.ShadePlotResolutionLevel);
  WriteInt(78, D.ShadePlotCustomDPI);
  WriteFloat(140, D.PlotWindowAreaMax.X);
  WriteFloat(141, D.PlotWindowAreaMax.Y);
  WriteFloat(142, D.NumeratorOfCustomPrintScale);
  WriteFloat(143, D.DenominatorOfCustomPrintScale);
  WriteFloat(147, D.FloatingPointScaleFactor);
  WriteFloat(148, D.PaperImageOrigin.X);
  WriteFloat(149, D.PaperImageOrigin.Y);
}

void TkvCADtoDXF::WriteImageDef(TkvDXFEntity* ADef, uint64_t AOwner, const TkvDXFEntity* AImage) {
  auto* D = EntityCast<TkvDXFImageDef>(ADef);
  if (!D) return;
  const TPicture* Picture = D->GetPicture();
  // The picture of a given image entity replaces the definition's own, even when it is null; the
  // sizes below then become zero.
  if (auto* I = EntityCast<TkvDXFImageEnt>(AImage)) Picture = I->GetPicture();
  const TGraphic* G = Picture ? Picture->GetGraphic() : nullptr;
  WriteStr(0, "IMAGEDEF");
  WriteEntityHandle(D, 5, AOwner);
  WriteSubclass("RasterImageDef");
  WriteInt(90, 0);
  WriteStr(1, D->GetFileName());
  const double W = G ? G->GetWidth() : 0, H = G ? G->GetHeight() : 0;
  WriteFloat(10, W);
  WriteFloat(20, H);
  // The size of one pixel is the inverse of the picture's size: a width of 800 gives 0.00125. A
  // zero size gives 0 and avoids the division.
  WriteFloat(11, W > 0 ? 1 / W : 0);
  WriteFloat(21, H > 0 ? 1 / H : 0);
  WriteInt(280, 1);
  WriteInt(281, 0);
}

// Works in two steps. The root dictionary draws a handle for each child and lists it; then the
// children are written under those handles. The same conditions govern both steps, so a new child
// needs an entry and a matching record.
void TkvCADtoDXF::ExportObjects() {
  TkvDXFConverter* Doc = GetConverter();
  TkvCADImage* Picture = GetCADImage();
  TkvDXFGroup* Objects = Doc->GetSection(csObjects);
  TkvDXFGroup* ImageDefs = Doc->GetSection(csImageDefs);
  TkvDXFGroup* MLStyles = Doc->GetSection(csMLineStyles);
  TkvDXFGroup* TableStyles = Doc->GetSection(csTableStyles);
  TkvDXFEntity* Plots = Objects ? Objects->FindEntByName("PLOTSETTINGS") : nullptr;
  TkvDXFEntity* Raster = Objects ? Objects->FindEntByName("RASTERVARIABLES") : nullptr;
  TkvDXFEntity* Variables = Objects ? Objects->FindEntByName("AcDbVariableDictionary") : nullptr;
  // Definitions come from two places: the document's own section and the list made during this
  // export.
  const bool HasImageDefs = !GetImageDefList().empty() || (ImageDefs && ImageDefs->GetCount() > 0);
  const bool HasPlots = Plots && Plots->GetCount() > 0;
  // The flag may have been raised while entities were written, so a document with no variable
  // dictionary can still need one here.
  const bool HasVariables = Variables != nullptr || GetContentOleByImage();
  const bool HasTableStyles = TableStyles && TableStyles->GetCount() > 0;
  const bool HasLayouts = GetVersion() >= acR2000 && Picture->GetLayoutsCount() > 0;

  BeginSection("OBJECTS");
  const uint64_t Root = GetNextHandle();
  WriteDictionaryHeader(Root, 0);
  // Draws a handle, writes the entry for it and returns it. It must be called while the root
  // dictionary is the last object begun, because the entry belongs to the object before it.
  auto Entry = [this](const char* AName) {
    const uint64_t H = GetNextHandle();
    WriteStr(3, AName);
    WriteHandle(350, H);
    return H;
  };
  // A handle of 0 means that the child is absent, and the parts below test for that.
  const uint64_t ImageDict = HasImageDefs ? Entry("ACAD_IMAGE_DICT") : 0;
  const uint64_t Group = Entry("ACAD_GROUP");
  const uint64_t Material = Entry("ACAD_MATERIAL");
  const uint64_t Wipeout = Entry("ACAD_WIPEOUT_VARS");
  const uint64_t MLine = Entry("ACAD_MLINESTYLE");
  const uint64_t PlotDict = HasPlots ? Entry("ACAD_PLOTSETTINGS") : 0;
  const uint64_t RasterVars = Raster ? Entry("ACAD_IMAGE_VARS") : 0;
  const uint64_t VarDict = HasVariables ? Entry("AcDbVariableDictionary") : 0;
  const uint64_t TableDict = HasTableStyles ? Entry("ACAD_TABLESTYLE") : 0;
  const uint64_t LayoutDict = HasLayouts ? Entry("ACAD_LAYOUT") : 0;

  // These two dictionaries have no entries, but the root refers to them, so their records are
  // written.
  WriteDictionaryHeader(Group, Root);
  WriteDictionaryHeader(Material, Root);

  WriteStr(0, "WIPEOUTVARIABLES");
  WriteHandle(5, Wipeout);
  WriteOwner(Root);
  WriteSubclass("WipeoutVariables");
  // The variable tells whether frames are shown, so the document's hide setting is inverted.
  WriteInt(70, Doc->GetHideWipeouts() ? 0 : 1);

  // Multiline styles.
  WriteDictionaryHeader(MLine, Root);
  if (MLStyles && MLStyles->GetCount() > 0) {
    // The entries come first, as part of the dictionary, and the style records follow. Both use
    // HandleOf, as WriteMLine does in its reference 340.
    for (TkvDXFEntity* S : *MLStyles) {
      WriteStr(3, S->GetName());
      WriteHandle(350, HandleOf(S));
    }
    for (TkvDXFEntity* E : *MLStyles) {
      auto* S = EntityCast<TkvMLineStyle>(E);
      if (!S) continue;
      WriteStr(0, "MLINESTYLE");
      WriteHandle(5, HandleOf(S));
      WriteHandle(330, MLine);
      WriteSubclass("MlineStyle");
      WriteStr(2, S->GetName());
      WriteInt(70, S->GetFlags());
      WriteStr(3, "");
      WriteInt(62, ColorCADToIndex(S->GetColorCAD()));
      // Start and end angle of the multiline, both square to it.
      WriteFloat(51, 90.0);
      WriteFloat(52, 90.0);
      WriteInt(71, S->GetCount());
      for (int32_t I = 0; I < S->GetCount(); ++I) {
        const TkvMLineEntry* M = S->GetEntry(I);
        WriteFloat(49, M->GetOffset());
        WriteInt(62, ColorCADToIndex(M->GetColorCAD()));
        const TkvDXFLineType* T = M->GetLineType();
        WriteStr(6, T ? T->GetName() : std::string());
      }
    }
  } else {
    // A document without multiline styles gets one, STANDARD, with two elements at 0.5 and -0.5,
    // coloured 256 (ByLayer).
    const uint64_t H = GetNextHandle();
    WriteStr(3, "STANDARD");
    WriteHandle(350, H);
    WriteStr(0, "MLINESTYLE");
    WriteHandle(5, H);
    WriteOwner(MLine);
    WriteSubclass("MlineStyle");
    WriteStr(2, "STANDARD");
    WriteInt(70, 0);
    WriteStr(3, "");
    WriteInt(62, 256);
    WriteFloat(51, 90.0);
    WriteFloat(52, 90.0);
    WriteInt(71, 2);
    for (double Offset : {0.5, -0.5}) {
      WriteFloat(49, Offset);
      WriteInt(62, 256);
      WriteStr(6, "ByLayer");
    }
  }

  // Table styles.
  if (TableDict) {
    WriteDictionaryHeader(TableDict, Root);
    // Group 281 with 1 keeps the existing record when a merge meets a duplicate.
    WriteInt(281, 1);
    for (TkvDXFEntity* S : *TableStyles) {
      WriteStr(3, S->GetName());
      WriteHandle(350, HandleOf(S));
    }
    for (TkvDXFEntity* E : *TableStyles) {
      auto* S = EntityCast<TkvDXFAcadTableStyle>(E);
      if (!S) continue;
      WriteStr(0, "TABLESTYLE");
      WriteHandle(5, HandleOf(S));
      WriteHandle(330, TableDict);
      WriteSubclass("TableStyle");
      WriteStr(3, S->GetDescription());
      WriteInt(70, S->GetFlowDirection());
      WriteInt(71, S->GetFlags());
      WriteFloat(40, S->GetHorzCellMargin());
      WriteFloat(41, S->GetVertCellMargin());
      WriteInt(280, S->GetTitleSuppressed() ? 1 : 0);
      WriteInt(281, S->GetHeaderSuppressed() ? 1 : 0);
      // The groups of a cell style do not name its cell type, so the order carries the meaning:
      // data, title, header.
      for (TkvAcadTableCellType T : {cttData, cttTitle, cttHeader}) {
        const TkvAcadTableCellStyle* C = S->GetCellStyle(T);
        if (!C) continue;
        if (const TkvDXFStyle* TS = C->GetTextStyle()) WriteStr(7, CorrectName(TS->GetName()));
        WriteFloat(140, C->GetTextHeight());
        WriteInt(170, C->GetCellAlignment());
        WriteInt(62, ColorCADToIndex(C->GetTextColor()));
        WriteInt(63, ColorCADToIndex(C->GetFillColor()));
        WriteInt(283, C->GetBkColorOn() ? 1 : 0);
        // The border number is added to three base codes: border 2 writes 276, 286 and 66. From
        // border 10 on, the line weights would run into the codes of the visibility flags.
        for (int32_t B = 0; B < cBorderCount; ++B) {
          WriteInt(274 + B, ConvertLineWeight(C->GetBorderLineWeight(B)));
          WriteInt(284 + B, C->GetBorderVisible(B) ? 1 : 0);
          WriteInt(64 + B, ColorCADToIndex(C->GetBorderColor(B)));
        }
      }
    }
  }

  // Layouts.
  if (LayoutDict) {
    WriteDictionaryHeader(LayoutDict, Root);
    const int32_t N = Picture->GetLayoutsCount();
    // The names are worked out once and used in both loops, so the dictionary entry and the layout
    // record agree. They are indexed by layout number and need an element for each layout.
    const std::vector<std::string> Names = LayoutExportNames();
    for (int32_t I = 0; I < N; ++I)
      if (TkvDXFLayout* L = Picture->GetLayout(I)) {
        WriteStr(3, Names[size_t(I)]);
        WriteHandle(350, HandleOf(L));
      }
    for (int32_t I = 0; I < N; ++I) {
      TkvDXFLayout* L = Picture->GetLayout(I);
      if (!L) continue;
      WriteStr(0, "LAYOUT");
      WriteEntityHandle(L, 5, LayoutDict);
      // Layout 0 is the model, so it alone gets the model bit.
      WritePlotSettingsBody(L->GetPlotSettings(), I == 0);
      WriteSubclass("Layout");
      WriteStr(1, Names[size_t(I)]);
      WriteInt(70, 1);
      // The tab order is numbered from 1.
      WriteInt(71, I + 1);
      TFRect B = L->GetBox();
      // A layout without a usable box gets zero limits and zero extents.
      if (!IsGoodBox(B)) B = TFRect{};
      Write2DPoint(10, {B.Left, B.Bottom, 0});
      Write2DPoint(11, {B.Right, B.Top, 0});
      WritePoint(12, {0, 0, 0});
      WritePoint(14, {B.Left, B.Bottom, B.Z1});
      WritePoint(15, {B.Right, B.Top, B.Z2});
      WriteFloat(146, 0.0);
      // The coordinate system of the layout is the plain one: origin at zero, with the X and Y
      // axes of the world.
      WritePoint(13, {0, 0, 0});
      WritePoint(16, {1, 0, 0});
      WritePoint(17, {0, 1, 0});
      WriteInt(76, 0);
      // Ties the layout to the block that holds its entities; without a block the handle is 0.
      TkvDXFBlock* Block = L->GetPaperSpaceBlock();
      WriteHandle(330, Block ? HandleOf(Block) : 0);
    }
  }

  // Raster variables.
  if (RasterVars) {
    // An object of this name but another type leaves V null, and its settings are then written as
    // 0.
    auto* V = EntityCast<TkvCADRasterVariables>(Raster);
    WriteStr(0, "RASTERVARIABLES");
    WriteHandle(5, RasterVars);
    WriteHandle(330, Root);
    WriteSubclass("RasterVariables");
    WriteInt(90, 0);
    WriteInt(70, V && V->GetDisplayImageFrame() ? 1 : 0);
    WriteInt(71, V && V->GetImageDisplayQuality() ? 1 : 0);
    WriteInt(72, V ? V->GetUnitsForInsertingImages() : 0);
  }

  // The variable dictionary and its OLE frame variable.
  if (VarDict) {
    WriteDictionaryHeader(VarDict, Root);
    WriteInt(281, 1);
    // Writes the variable's record. The dictionary entry with the same handle has to be written
    // before it, because the record begins a new object.
    auto Var = [this, VarDict](uint64_t AHandle, const std::string& AValue) {
      WriteStr(0, "DICTIONARYVAR");
      WriteHandle(5, AHandle);
      WriteHandle(330, VarDict);
      WriteStr(100, "DictionaryVariables");
      WriteInt(280, 0);
      WriteStr(1, AValue);
    };
    TkvDXFEntity* Ole = Variables ? Variables->FindEntByName("OLEFRAME") : nullptr;
    // If this export made OLE frames, the variable is written as 0 under a new handle and the
    // document's own is passed over. Otherwise the document's variable keeps its handle and value.
    if (GetContentOleByImage()) {
      const uint64_t H = GetNextHandle();
      WriteStr(3, "OLEFRAME");
      WriteHandle(350, H);
      Var(H, "0");
    } else if (auto* D = EntityCast<TkvDXFDictionaryVar>(Ole)) {
      WriteStr(3, "OLEFRAME");
      WriteHandle(350, HandleOf(D));
      Var(HandleOf(D), D->GetValue());
    }
  }

  // Plot settings.
  if (PlotDict) {
    WriteDictionaryHeader(PlotDict, Root);
    WriteInt(281, 1);
    // As with the other dictionaries, the entries are finished before the first record begins.
    for (int32_t I = 0; I < Plots->GetCount(); ++I)
      if (TkvDXFEntity* P = Plots->GetEntity(I)) {
        WriteStr(3, P->GetName());
        WriteHandle(350, HandleOf(P));
      }
    for (int32_t I = 0; I < Plots->GetCount(); ++I) {
      auto* P = EntityCast<TkvDXFPlotSettings>(Plots->GetEntity(I));
      if (!P) continue;
      WriteStr(0, "PLOTSETTINGS");
      WriteHandle(5, HandleOf(P));
      WriteHandle(330, PlotDict);
      // Named plot settings are not tied to the model, so the model bit is not added.
      WritePlotSettingsBody(P, false);
    }
  }

  // Image definitions, the document's and those made for side files.
  if (ImageDict) {
    WriteDictionaryHeader(ImageDict, Root);
    WriteInt(281, 1);
    if (ImageDefs)
      for (TkvDXFEntity* D : *ImageDefs) {
        WriteStr(3, D->EntName());
        WriteHandle(350, HandleOf(D));
      }
    // The exported definitions join the document's in the same dictionary, after them; the records
    // below follow the same order.
    for (const auto& D : GetImageDefList()) {
      WriteStr(3, D->EntName());
      WriteHandle(350, HandleOf(D.get()));
    }
    if (ImageDefs)
      for (TkvDXFEntity* D : *ImageDefs)
        WriteImageDef(D, ImageDict, nullptr);
    // These definitions pass their image entity along, so the size comes from the image's picture.
    // The document's own definitions pass null and use the picture they hold.
    for (const auto& D : GetImageDefList())
      WriteImageDef(D.get(), ImageDict, D->GetImageEnt());
    // The list is emptied once its entries and records are out, so that a later export does not
    // write them again.
    GetImageDefList().clear();
  }
  EndSection();
}

// Raises the same flag as WriteOleFrame and stores the value in the document's OLEFRAME variable,
// if there is one. This changes the document itself. With the flag raised, ExportObjects writes
// its own value, 0, and not the stored one.
void TkvCADtoDXF::OleFramesCreated(int32_t AValue) {
  FContentOleByImage = true;
  TkvDXFGroup* Objects = GetConverter()->GetSection(csObjects);
  TkvDXFEntity* Variables = Objects ? Objects->FindEntByName("AcDbVariableDictionary") : nullptr;
  if (auto* V = EntityCast<TkvDXFDictionaryVar>(Variables ? Variables->FindEntByName("OLEFRAME")
                                                          : nullptr))
    V->SetValue(std::to_string(AValue));
}
