/*
 * Collects drawing operations as DXF material. Metafiles, loaded or recorded on the converter's
 * canvas, are played by one lazily made player, while a program can call the Add operations
 * directly. A new figure joins the player's open path if its kind allows that, is written at once
 * in block mode, or else waits in the figure list. Blocks, inserts and line types skip that list
 * and write group lines through FCurrent, the shared pointer to the list being filled, so code
 * that redirects it has to put it back.
 */
#include "export/MetafileToDXF.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "export/MetafileToDXFPlayer.h"
#include "foundation/kvColorPalette.h"
#include "platform/DC.h"
#include "platform/Metafile.h"
#include "platform/Numbers.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"

// FCurrent and FEntityTarget point at a member of this same object. The list of layers starts with
// one entry, because SetCurrentLayer falls back on the first layer without checking for an empty
// list.
TkvDXFExport::TkvDXFExport() : FCurrent(&FEntities), FEntityTarget(&FEntities) {
  std::copy(std::begin(ACIPalette), std::end(ACIPalette), FAutoCADPalette.begin());
  FLayers.push_back(std::make_unique<TkvExpDXFLayer>("0"));
  FCurrentLayer = FLayers.front().get();
}

// Defaulted here and not in the header, where the player, metafile and canvas types are only
// declared: unique_ptr needs them complete to delete them.
TkvDXFExport::~TkvDXFExport() = default;

// A recording in progress on the canvas is left alone, as are the property settings.
void TkvDXFExport::Clear() {
  if (FMetafile) FMetafile->ForgetLineTypes();
  FBlkRecs.clear();
  FEntities.clear();
  FLTypes.clear();
  FLTypeNames.clear();
  FUndefinedInserts.clear();
  FBlocks.clear();
  FFiguresList.clear();
  FTextStyles.clear();
  // The current layer must not be left on a freed one: a new layer "0" takes its place.
  FLayers.clear();
  FLayers.push_back(std::make_unique<TkvExpDXFLayer>("0"));
  FCurrentLayer = FLayers.front().get();
  FNameCurrentLayer = "0";
  // FCurrent may have pointed into the content of a block freed above, so it goes back to the
  // entity list.
  FCurrent = &FEntities;
  FEntityTarget = &FEntities;
  FBlockMode = false;
  // Numbering can restart because the lists that held records with the old handles are empty by
  // now.
  FHandle = 32;
  // The limits of entities no longer there go with them.
  FLimMin = {1e20, 1e20, 0};
  FLimMax = {-1e20, -1e20, 0};
}

// Pointer and name change together, since AddFigure stamps figures with the name and not with the
// layer object. A null argument also renames the first layer back to "0" if it was called
// something else.
void TkvDXFExport::SetCurrentLayer(TkvExpDXFLayer* ALayer) {
  if (!ALayer) {
    ALayer = FLayers.front().get();
    ALayer->SetName("0");
  }
  FCurrentLayer = ALayer;
  FNameCurrentLayer = ALayer->GetName();
}

void TkvDXFExport::SetCurrentLayer(std::unique_ptr<TkvExpDXFLayer> ALayer) {
  if (!ALayer) return SetCurrentLayer(static_cast<TkvExpDXFLayer*>(nullptr));
  FLayers.push_back(std::move(ALayer));
  SetCurrentLayer(FLayers.back().get());
}

// Searches from the back, so of several layers with the same name the one added last wins. The
// comparison is case-sensitive, unlike that for blocks and line types.
void TkvDXFExport::SetLayerByString(const std::string& AName) {
  for (auto It = FLayers.rbegin(); It != FLayers.rend(); ++It)
    if ((*It)->GetName() == AName) return SetCurrentLayer(It->get());
}

TkvMetafile& TkvDXFExport::EnsurePlayer() {
  if (!FMetafile) FMetafile = std::make_unique<TkvMetafile>(this);
  return *FMetafile;
}

void TkvDXFExport::LoadFromMetafile(const TMetafile& AMetafile) {
  EnsurePlayer().ProcessMetafile(AMetafile);
}

void TkvDXFExport::LoadFromStream(TStream& AStream) {
  TMetafile M;
  M.LoadFromStream(AStream);
  LoadFromMetafile(M);
}

void TkvDXFExport::LoadFromFile(const std::string& AFileName) {
  TMetafile M;
  M.LoadFromFile(AFileName);
  LoadFromMetafile(M);
}

TDC* TkvDXFExport::GetCanvas() {
  if (!FCanvas) {
    FTmp = std::make_unique<TMetafile>();
    const TDeviceMetrics Screen = GetScreenMetrics();
    FCanvas = std::make_unique<TDC>(*FTmp, Screen.Pixels.cx, Screen.Pixels.cy, Screen);
  }
  return FCanvas.get();
}

// The canvas draws into FTmp, so it is destroyed first and the metafile played after that. Moving
// FTmp out lets the next GetCanvas start a new recording. Without a canvas the call does nothing.
void TkvDXFExport::EndDraw() {
  if (!FCanvas) return;
  FCanvas.reset(); // finishes the recording
  std::unique_ptr<TMetafile> M = std::move(FTmp);
  LoadFromMetafile(*M);
}

// The figure is moved from only when the answer is true; on false the caller still owns it and
// passes it to AddFigure. Figures taken by the path do not get the current layer here.
bool TkvDXFExport::ToPath(std::unique_ptr<TkvExpDXFFigure>& AFigure) {
  if (!FMetafile || !FMetafile->IsConstructionPath() || !FMetafile->GetPath()) return false;
  FMetafile->GetPath()->AddEntity(std::move(AFigure));
  return true;
}

// The layer name is copied now, so a later change of layer does not affect figures already added.
// In block mode the figure is freed on return, once its lines are written.
void TkvDXFExport::AddFigure(std::unique_ptr<TkvExpDXFFigure> AFigure) {
  AFigure->SetLayer(FNameCurrentLayer);
  if (FBlockMode)
    AFigure->ExportAsDXF(*this);
  else
    FFiguresList.push_back(std::move(AFigure));
}

void TkvDXFExport::AddSolid(TdxfExportData& AData) {
  AddFigure(std::make_unique<TkvExpDXFSolid>(AData));
}

void TkvDXFExport::AddDimension(TdxfExportData& AData) {
  AddFigure(std::make_unique<TkvExpDXFDimension>(AData));
}

void TkvDXFExport::AddLeader(TdxfExportData& AData, int32_t AIndex) {
  AddFigure(std::make_unique<TkvExpDXFLeader>(AData, AIndex));
}

void TkvDXFExport::AddHatchEx(TdxfExportData& AData,
                              std::vector<TkvExpHatchPatternLine> APatternData,
                              const std::string& APatternName,
                              TkvHatchIslandDetectionStyle AIslandDetectionStyle,
                              TkvHatchPatternType APatternType) {
  auto H = std::make_unique<TkvExpDXFHatch>(AData);
  H->SetPatternData(std::move(APatternData));
  H->SetPatternName(APatternName);
  H->SetIslandDetectionStyle(AIslandDetectionStyle);
  H->SetPatternType(APatternType);
  // This has to come last: in block mode AddFigure writes the hatch immediately, and settings made
  // afterwards would be lost.
  AddFigure(std::move(H));
}

TkvExpDXFBlock* TkvDXFExport::FindBlock(const std::string& AName) const {
  for (auto It = FBlocks.rbegin(); It != FBlocks.rend(); ++It)
    if (Utf8SameText((*It)->GetName(), AName)) return It->get();
  return nullptr;
}

void TkvDXFExport::BeginBlock(const std::string& AName) {
  BeginBlockWithXref(AName, std::string());
}

void TkvDXFExport::BeginBlockWithXref(const std::string& AName, const std::string& AXrefPath) {
  FBlockMode = true;
  FBlock = AName;
  if (AName.empty()) {
    FCurrent = FEntityTarget;
    return;
  }
  if (TkvExpDXFBlock* B = FindBlock(AName)) {
    // New lines continue after the block's existing ones, which works because ENDBLK is not stored
    // in the content. The reference path is ignored for a known block.
    FCurrent = &B->FContent;
    return;
  }
  // The block record belongs to a list of its own, so the target is switched twice: first for the
  // record, whose handle the block keeps, then to the block's content.
  FCurrent = &FBlkRecs;
  const int32_t Record = WriteEntityHeader("BLOCK_RECORD", "AcDbBlockTableRecord");
  WriteString(2, AName);
  FBlocks.push_back(std::make_unique<TkvExpDXFBlock>(AName, Record));
  FCurrent = &FBlocks.back()->FContent;
  WriteEntityHeader("BLOCK", "AcDbBlockBegin");
  WriteString(2, AName);
  WriteReal(10, 0);
  WriteReal(20, 0);
  if (AXrefPath.empty()) {
    WriteInt(70, 0);
    return;
  }
  // In DXF, flag 4 marks the block as an external reference and group 1 carries its path.
  WriteInt(70, 4);
  WriteString(3, AName);
  WriteString(1, AXrefPath);
}

void TkvDXFExport::EndBlock() {
  FCurrent = FEntityTarget;
  FBlockMode = false;
}

// Writes immediately, so the block must have been begun before. Each failed insert adds its name
// again, duplicates included.
void TkvDXFExport::Insert(const TdxfExportData& AData) {
  if (!FindBlock(AData.Text)) {
    FUndefinedInserts.push_back(AData.Text);
    return;
  }
  WriteRecord([&] {
    WriteEntityHeader("INSERT", "AcDbBlockReference");
    WriteString(2, AData.Text);
    WritePoint(10, AData.Point);
    WriteColor(AData);
    if (AData.Scale.X != 1) WriteReal(41, AData.Scale.X);
    if (AData.Scale.Y != 1) WriteReal(42, AData.Scale.Y);
    if (AData.Rotation != 0) WriteReal(50, AData.Rotation);
  });
}

void TkvDXFExport::AddXRef(const TdxfExportData& AData) {
  TdxfExportData D = AData;
  // Either kind of separator: the path may come from another system.
  std::string Name = AData.Text;
  if (const size_t Slash = Name.find_last_of("/\\"); Slash != std::string::npos)
    Name.erase(0, Slash + 1);
  // A leading dot is kept as part of the name: "refs/plan.dwg" gives "plan", but ".dwg" stays
  // ".dwg".
  if (const size_t Dot = Name.rfind('.'); Dot != std::string::npos && Dot > 0) Name.erase(Dot);
  BeginBlockWithXref(Name, AData.Text);
  EndBlock();
  D.Text = Name;
  Insert(D);
}

void TkvDXFExport::AddPixel(TdxfExportData& AData) {
  AddFigure(std::make_unique<TkvExpDXFPixel>(AData));
}

void TkvDXFExport::AddLine(TdxfExportData& AData) {
  std::unique_ptr<TkvExpDXFFigure> F = std::make_unique<TkvExpDXFLine>(AData);
  if (!ToPath(F)) AddFigure(std::move(F));
}

void TkvDXFExport::AddRectangle(TdxfExportData& AData) {
  std::unique_ptr<TkvExpDXFFigure> F = std::make_unique<TkvExpDXFRectangle>(AData);
  if (!ToPath(F)) AddFigure(std::move(F));
}

void TkvDXFExport::AddArc(TdxfExportData& AData) {
  std::unique_ptr<TkvExpDXFFigure> F = std::make_unique<TkvExpDXFArc>(AData);
  if (!ToPath(F)) AddFigure(std::move(F));
}

void TkvDXFExport::AddCircle(TdxfExportData& AData) {
  AddFigure(std::make_unique<TkvExpDXFEllipse>(AData, false));
}

void TkvDXFExport::AddEllipse(TdxfExportData& AData) {
  std::unique_ptr<TkvExpDXFFigure> F = std::make_unique<TkvExpDXFEllipse>(AData, true);
  if (!ToPath(F)) AddFigure(std::move(F));
}

void TkvDXFExport::AddHatch(TdxfExportData& AData) {
  AddFigure(std::make_unique<TkvExpDXFHatch>(AData));
}

void TkvDXFExport::AddMText(TdxfExportData& AData) {
  AddFigure(std::make_unique<TkvExpDXFMText>(AData));
}

void TkvDXFExport::AddText(TdxfExportData& AData) {
  AddFigure(std::make_unique<TkvExpDXFText>(AData));
}

void TkvDXFExport::AddPolyLine(TdxfExportData& AData, int32_t AIndex) {
  std::unique_ptr<TkvExpDXFFigure> F = std::make_unique<TkvExpDXFPolyline>(AData, AIndex);
  if (!ToPath(F)) AddFigure(std::move(F));
}

void TkvDXFExport::AddPolyBezier(TdxfExportData& AData, int32_t AIndex) {
  std::unique_ptr<TkvExpDXFFigure> F = std::make_unique<TkvExpDXFPolyBezier>(AData, AIndex);
  if (!ToPath(F)) AddFigure(std::move(F));
}

void TkvDXFExport::AddLType(const std::string& AName, std::span<const float> AParts) {
  // A second record of one name makes the table invalid for readers.
  if (std::any_of(FLTypeNames.begin(), FLTypeNames.end(),
                  [&](const std::string& N) { return Utf8SameText(N, AName); }))
    return;
  // Total pattern length, gaps counted as positive: parts 2 and -1 give 3 in group 40, and 2 in
  // group 73.
  double Sum = 0;
  for (float P : AParts)
    Sum += std::fabs(P);
  TkvDXFLines* Saved = std::exchange(FCurrent, &FLTypes);
  // Restores the target even if a value raises an error; the name is noted only after success, so
  // a failed line type can be added again.
  TScopeExit Back([&] { FCurrent = Saved; });
  WriteRecord([&] {
    WriteEntityHeader("LTYPE", "AcDbLinetypeTableRecord");
    WriteString(2, AName);
    WriteString(3, "");
    WriteInt(70, 0);
    WriteInt(72, 65);
    WriteInt(73, int64_t(AParts.size()));
    WriteReal(40, Sum);
    for (float P : AParts) {
      WriteReal(49, P);
      WriteInt(74, 0);
    }
  });
  FLTypeNames.push_back(AName);
}

TkvExpDXFTextStyle* TkvDXFExport::FindOrAddFontStyle(const std::string& AFontName) {
  if (AFontName.empty()) return nullptr;
  for (const auto& S : FTextStyles)
    if (Utf8SameText(S->FPrimaryFontName, AFontName)) return S.get();
  // The number is the list size before adding, so the first style is KV_STYLE_0. Returned pointers
  // survive growth of the list, but not Clear.
  auto S =
      std::make_unique<TkvExpDXFTextStyle>("KV_STYLE_" + IntToStr(int64_t(FTextStyles.size())));
  S->FPrimaryFontName = AFontName;
  FTextStyles.push_back(std::move(S));
  return FTextStyles.back().get();
}
