/*
 * Collects DXF figures, line type records and text styles in lists. Input comes from a metafile,
 * loaded or recorded through GetCanvas and EndDraw, and is played by a TkvMetafile that is created
 * on first use and bound to this exporter. The Add methods wrap the export data in a figure, which
 * goes either into the path the player is building or, stamped with the current layer, into the
 * figure list.
 */
#include "export/DXFExport.h"

#include <cmath>

#include "export/DXFExportPlayer.h"
#include "platform/DC.h"
#include "platform/Metafile.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

TkvDXFExport::TkvDXFExport() = default;
TkvDXFExport::~TkvDXFExport() = default;

// The player's line types are forgotten together with the records they belong to. Handles start
// again at 32, and style pointers from FindOrAddFontStyle are no longer valid.
void TkvDXFExport::Clear() {
  if (FMetafile) FMetafile->ForgetLineTypes();
  FLTypes.clear();
  FFiguresList.clear();
  FTextStyles.clear();
  FHandle = 32;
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

// Starts a recording on the first call and returns the same canvas until EndDraw. The canvas draws
// into FTmp, which therefore has to outlive it.
TDC* TkvDXFExport::GetCanvas() {
  if (!FCanvas) {
    FTmp = std::make_unique<TMetafile>();
    const TDeviceMetrics Screen = GetScreenMetrics();
    FCanvas = std::make_unique<TDC>(*FTmp, Screen.Pixels.cx, Screen.Pixels.cy, Screen);
  }
  return FCanvas.get();
}

void TkvDXFExport::EndDraw() {
  if (!FCanvas) return;
  FCanvas.reset(); // finishes the recording
  // Moved out before playing, so FTmp is already free for a new recording and this one is released
  // even if playing throws.
  std::unique_ptr<TMetafile> M = std::move(FTmp);
  LoadFromMetafile(*M);
}

// Takes the figure over only when it returns true; on false the caller still owns it and adds it
// to the list.
bool TkvDXFExport::ToPath(std::unique_ptr<TkvExpDXFFigure>& AFigure) {
  if (!FMetafile || !FMetafile->IsConstructionPath() || !FMetafile->GetPath()) return false;
  FMetafile->GetPath()->AddEntity(std::move(AFigure));
  return true;
}

void TkvDXFExport::AddFigure(std::unique_ptr<TkvExpDXFFigure> AFigure) {
  AFigure->SetLayer(FNameCurrentLayer);
  FFiguresList.push_back(std::move(AFigure));
}

// Goes straight to the list even while a path is being built, as circles, hatches and texts do.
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

// Appends one table record as alternating group codes and values. Parts of 0.5 and -0.25 give a
// count of 2 and a total length of 0.75, since gaps are negative and count by their size.
void TkvDXFExport::AddLType(const std::string& AName, std::span<const float> AParts) {
  auto Real = [](double V) { return FloatToStr(V, '.'); };
  double Sum = 0;
  for (float P : AParts)
    Sum += std::fabs(P);
  // A named variable, because the list below keeps only a pointer to its characters. The first
  // handle, 32, is written as 20.
  std::string Handle = IntToHex(uint64_t(FHandle++), 2);
  for (std::string L :
       {"  0", "LTYPE", "  5", Handle.c_str(), "100", "AcDbSymbolTableRecord", "100",
        "AcDbLinetypeTableRecord", "  2", AName.c_str(), "  3", "", " 70", "0", " 72", "65", " 73"})
    FLTypes.push_back(std::move(L));
  FLTypes.push_back(IntToStr(int64_t(AParts.size())));
  FLTypes.push_back(" 40");
  FLTypes.push_back(Real(Sum));
  for (float P : AParts) {
    FLTypes.push_back(" 49");
    FLTypes.push_back(Real(P));
    FLTypes.push_back(" 74");
    FLTypes.push_back("0");
  }
}

// Names are compared without regard to case, so one font gets one style. An empty name gives null.
TkvExpDXFTextStyle* TkvDXFExport::FindOrAddFontStyle(const std::string& AFontName) {
  if (AFontName.empty()) return nullptr;
  for (const auto& S : FTextStyles)
    if (Utf8SameText(S->FPrimaryFontName, AFontName)) return S.get();
  // The list only grows between calls to Clear, so its size makes a unique name: KV_STYLE_0, then
  // KV_STYLE_1.
  auto S =
      std::make_unique<TkvExpDXFTextStyle>("KV_STYLE_" + IntToStr(int64_t(FTextStyles.size())));
  S->FPrimaryFontName = AFontName;
  FTextStyles.push_back(std::move(S));
  // Each style is allocated on its own, so the pointer stays valid when the list grows.
  return FTextStyles.back().get();
}
