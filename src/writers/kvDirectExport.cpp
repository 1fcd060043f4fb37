/*
 * Prepares a drawing for a direct export and leaves the records themselves to ExportToStream and
 * ExportEntity. DoExport resets the state of the last run, takes the folder and name for picture
 * files from the target stream, and puts the document's handle counter back at the end. Entities
 * without a record of their own go out as the members of a substitute group, and FGroupsToFree
 * lists the groups made for this until they are cleared. Picture files get image definitions that
 * FImageDefList owns, while the images hold plain pointers to them.
 */
#include "writers/kvDirectExport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <unordered_set>

#include "fonts/kvBitmap.h"
#include "foundation/ExtData.h"
#include "foundation/kvConsts.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/DXFVport.h"
#include "model/Viewport.h"
#include "model/entities/Attrib.h"
#include "model/entities/BrepEntity.h"
#include "model/entities/DimStyle.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/Leader.h"
#include "model/entities/MText.h"
#include "model/entities/Polyline.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/entities/Vertex.h"
#include "model/kvEntitySupportPictures.h"
#include "model/kvLines.h"
#include "platform/Bitmap.h"
#include "platform/Picture.h"
#include "platform/ReplacingFile.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"
#include "render/CADImage.h"
#include "writers/DXFWriterShared.h"
#include "writers/kvOle.h"

KV_ENTITY_CLASS_IMPL(TkvDXFImageDefExport, TkvDXFImageDef)

namespace {

std::string Upper(std::string S) {
  return Utf8UpperCase(S);
}

// AName, or AName with " (2)", " (3)" ... when AUsed has it already in any case; the name taken is
// added to AUsed.
std::string UniqueName(const std::string& AName, std::unordered_set<std::string>& AUsed) {
  std::string Name = AName;
  // The insertion is also the test, so a free name is taken in the same step. With "A" and "a (2)"
  // in use, "a" ends up as "a (3)".
  for (int32_t K = 2; !AUsed.insert(Upper(Name)).second; ++K)
    Name = AName + " (" + std::to_string(K) + ")";
  return Name;
}

} // namespace

TkvDirectExportData MakeDirectExportData(uint64_t AOwnerHandle, uint8_t AEntMode,
                                         uint64_t APrevEntHandle, uint64_t ANextEntHandle,
                                         uint16_t AOwnerDWGCode, TkvDXFEntity* AOwner,
                                         uint16_t AEntDWGCode) {
  TkvDirectExportData D;
  D.OwnerHandle = AOwnerHandle;
  D.EntMode = AEntMode;
  D.PrevEntHandle = APrevEntHandle;
  D.NextEntHandle = ANextEntHandle;
  D.OwnerDWGCode = AOwnerDWGCode;
  D.Owner = AOwner;
  D.EntDWGCode = AEntDWGCode;
  // Off by default; ExportGroupEntity turns it on for the polylines it builds in place of curves.
  D.UseEntCode = false;
  return D;
}

TkvDWGExportDataClass::TkvDWGExportDataClass()
    : FExportData(MakeDirectExportData(0, 2, 0, 0, 0, nullptr, 0)) {}

TkvDWGExportDataClass::TkvDWGExportDataClass(TkvDWGBits* ABits, TkvDXFEntity* AOwnerObject,
                                             TkvDXFGroup* AGroup,
                                             const TkvDirectExportData& AExportData)
    : FBits(ABits), FExportData(AExportData), FOwnerObject(AOwnerObject), FGroup(AGroup) {}

TkvDXFImageDefExport::~TkvDXFImageDefExport() {
  // The image holds a plain pointer to this definition, which would dangle if it stayed. The
  // comparison spares a newer definition set on the same image since.
  if (FImageEnt && FImageEnt->GetImageDefExport() == this) FImageEnt->SetImageDefExport(nullptr);
}

// ---- construction and the export body ----

TkvCADDirectExport::TkvCADDirectExport() = default;
TkvCADDirectExport::~TkvCADDirectExport() = default;

void TkvCADDirectExport::Init(TkvCADImage* ACADImage) {
  TkvCADExport::Init(ACADImage);
  FCADImage = ACADImage;
  FOutFileInfo = true;
  FConverImageToOLE = true;
  FVersion = acR2000;
  // Needs FCADImage set by now, because InitDrwProps takes the saved-by text from it.
  InitDefaults();
}

void TkvCADDirectExport::ApplyParams(const TkvExportParams& AExportParams) {
  TkvCADExport::ApplyParams(AExportParams);
  // Init sets the version to acR2000 and clears the drawing properties, so it has to run before
  // the parameters are applied.
  SetVersion(AExportParams.Version);
  SetDrwPropTitle(AExportParams.Title);
  SetDrwPropAuthor(AExportParams.Author);
  SetDrwPropKeywords(AExportParams.Keywords);
  SetDrwPropSubject(AExportParams.Subjct);
}

TkvDXFConverter* TkvCADDirectExport::GetConverter() const {
  // Null until Init has been given an image. DoExport raises an error on that before any of its
  // work starts.
  return FCADImage ? FCADImage->GetConverter() : nullptr;
}

void TkvCADDirectExport::DoExport(TStream& S) {
  TkvDXFConverter* Doc = GetConverter();
  RaiseIf(!Doc, "No drawing to export");
  const uint64_t Handles = Doc->GetMaxHandle();
  // Handles given out during the run are taken back on every way out, exceptions included, so an
  // export leaves the document's counter as it found it.
  TScopeExit Back([Doc, Handles] { Doc->SetMaxHandle(Handles); });
  ClearExportData();
  // A target of "/out/plan.dwg" gives the folder "/out" and the name "plan", from which
  // ExportImageToFile makes paths such as "/out/plan/plan_2.BMP". A stream without a file name
  // gets the index -1, since there is no place for pictures beside it.
  const std::string Name = StreamFileName(S);
  if (!Name.empty()) {
    const std::filesystem::path P(Name);
    FPathDir = P.parent_path().string();
    FFileName = P.stem().string();
    if (P.extension().empty()) FFileName = P.filename().string();
    FExportImageFileIndex = 1;
  } else {
    FPathDir.clear();
    FFileName.clear();
    FExportImageFileIndex = -1;
  }
  FImageDefList.clear();
  // Null when the target is another type of stream; pictures are then written on their own. The
  // stream belongs to the caller, so the pointer is dropped again when the run ends, also by an
  // exception.
  FSideFilesWith = dynamic_cast<TReplacingFileStream*>(&S);
  TScopeExit NoSideFiles([this] { FSideFilesWith = nullptr; });
  ExportToStream(S);
}

void TkvCADDirectExport::ClearExportData() {
  // Deleting the definitions also takes them off their images, through the destructor of
  // TkvDXFImageDefExport.
  FImageDefList.clear();
  FExportImageFileIndex = 1;
  // What is still listed are groups PrepareGroup made that ExportGroupEntity did not clear, for
  // instance because the entity never got that far.
  for (TkvDXFEntity* E : FGroupsToFree)
    E->ClearGroup();
  FGroupsToFree.clear();
}

uint64_t TkvCADDirectExport::GetNextHandle() {
  TkvDXFConverter* Doc = GetConverter();
  uint64_t H = 0;
  // A zero handle asks the document for a new one. The number counts only for this run, since
  // DoExport sets the counter back.
  Doc->CheckHandle(H);
  return H;
}

void TkvCADDirectExport::InitDefaults() {
  InitDrwProps();
}

// ---- drawing properties ----

void TkvCADDirectExport::InitDrwProps() {
  FDrwPropInfo.clear();
  FDrwPropCustomSummaryInfo.clear();
  SetDrwPropTitle("Quarnelworks");
  SetDrwPropComments(cProducerComment);
  SetDrwPropSavedBy(FCADImage ? FCADImage->GetFileInfo() : std::string());
}

namespace {

std::string GetProp(const TkvDrawingProperties& L, const std::string& AKey) {
  for (const auto& [K, V] : L)
    if (K == AKey) return V;
  return {};
}

void SetProp(TkvDrawingProperties& L, const std::string& AKey, const std::string& AValue) {
  auto It = std::find_if(L.begin(), L.end(), [&](const auto& P) { return P.first == AKey; });
  // An empty value removes the key, so nothing empty is stored here and GetProp can answer an
  // empty string for a missing key. Keys are compared with case, and a changed value keeps its
  // place in the list.
  if (AValue.empty()) {
    if (It != L.end()) L.erase(It);
    return;
  }
  if (It != L.end())
    It->second = AValue;
  else
    L.emplace_back(AKey, AValue);
}

} // namespace

std::string TkvCADDirectExport::GetDrwProp(const std::string& AKey) const {
  return GetProp(FDrwPropInfo, AKey);
}

void TkvCADDirectExport::SetDrwProp(const std::string& AKey, const std::string& AValue) {
  SetProp(FDrwPropInfo, AKey, AValue);
}

void TkvCADDirectExport::AddCustomSummaryInfo(const std::string& AKey, const std::string& AValue) {
  // An empty value is ignored here, while in SetProp it would remove the key; removal goes through
  // DeleteCustomSummaryInfo. Once ten entries are held, the call changes nothing.
  if (AKey.empty() || AValue.empty() || FDrwPropCustomSummaryInfo.size() >= 10) return;
  SetProp(FDrwPropCustomSummaryInfo, AKey, AValue);
}

void TkvCADDirectExport::DeleteCustomSummaryInfo(const std::string& AKey) {
  SetProp(FDrwPropCustomSummaryInfo, AKey, {});
}

// ---- names ----

std::string TkvCADDirectExport::CorrectName(const std::string& AName) const {
  std::string R = AName;
  // Up to acR14 spaces and "#" are replaced as well. "Wall #2?" becomes "Wall__2_" there and "Wall
  // #2_" in later versions.
  const bool Old = FVersion <= acR14;
  for (char& C : R)
    if (C == '?' || (Old && (C == '#' || C == ' '))) C = '_';
  return R;
}

std::string TkvCADDirectExport::ConvertBlockName(const std::string& AName) const {
  const size_t At = AName.find("kvDim");
  if (At == std::string::npos) return AName;
  // Puts a zero after the mark and drops what stood before it: "kvDim12" becomes "kvDim012" and
  // "X_kvDim7" becomes "kvDim07". The search minds case, so "KVDIM7" stays as it is.
  return "kvDim0" + AName.substr(At + 5);
}

std::string TkvCADDirectExport::GetModelSpaceName() const {
  // Has to stay in upper case, as does the paper space name: EnumBlocks compares both directly
  // with an upper-cased block name.
  return FVersion < acR14 ? "$MODEL_SPACE" : "*MODEL_SPACE";
}

std::string TkvCADDirectExport::GetPaperSpaceName() const {
  return FVersion < acR14 ? "$PAPER_SPACE" : "*PAPER_SPACE";
}

bool TkvCADDirectExport::IsRedlineName(const std::string& AName) {
  return Upper(AName) == "REDLINE";
}

bool TkvCADDirectExport::AddMTextColumnData(const TkvDXFMText& AText, TkvCADExtendedData& AData) {
  const TkvMTextColumns* C = AText.GetColumns();
  // False means that nothing was added, not even the application name.
  if (!C) return false;
  // A setting goes as two groups, its key and then its value. The clamp keeps a large value from
  // wrapping around in 16 bits: 40000 is written as 32767.
  auto Int = [&AData](int16_t AKey, int32_t AValue) {
    AData.AddInt16(1070, AKey, 1070);
    AData.AddInt16(1070, int16_t(std::clamp(AValue, -32768, 32767)), 1070);
  };
  auto Real = [&AData](int16_t AKey, double AValue) {
    AData.AddInt16(1070, AKey, 1070);
    AData.AddDouble(1040, AValue, 1040);
  };
  // The parts as read: a further column has only its defined height, since readers take info
  // of its own for columns of a text of its own.
  const uint8_t Parts = C->Parts ? C->Parts : uint8_t(mcpInfo | mcpDefinedHeight);
  // Extended data opens with the name of the application it belongs to, so this comes before the
  // sections.
  AData.AddString(1001, "ACAD", 1001);
  if (Parts & mcpInfo) {
    AData.AddString(1000, "ACAD_MTEXT_COLUMN_INFO_BEGIN", 1000);
    Int(75, C->Type);
    Int(79, C->AutoHeight ? 1 : 0);
    // Newer files may leave the count of dynamic columns to the text; these parts do not.
    Int(76, C->Parts == 0 && C->CountLeftToText() ? AText.FilledColumnCount() : C->Count);
    Int(78, C->FlowReversed ? 1 : 0);
    Real(48, C->Width);
    Real(49, C->Gutter);
    // Dynamic columns of their own heights list them.
    if (C->Type == 2 && !C->AutoHeight) {
      // The same limit as the clamp in Int, so the count written always equals the number of
      // heights after it.
      const size_t N = std::min<size_t>(C->Heights.size(), 32767);
      Int(50, int32_t(N));
      for (size_t I = 0; I < N; ++I)
        AData.AddDouble(1040, C->Heights[I], 1040);
    }
    AData.AddString(1000, "ACAD_MTEXT_COLUMN_INFO_END", 1000);
  }
  if (Parts & mcpLinked) {
    // Gathered before the section is written, because the count goes ahead of the handles. With a
    // LinkedCount of 3 and two handles of which one is not found, the count becomes 3 - (2 - 1) =
    // 2.
    std::vector<uint64_t> Written;
    Written.reserve(C->Linked.size());
    for (const uint64_t H : C->Linked)
      if (const uint64_t W = WrittenLinkHandle(H, ceMText)) Written.push_back(W);
    AData.AddString(1000, "ACAD_MTEXT_COLUMNS_BEGIN", 1000);
    // The columns that are gone leave the count.
    Int(47, std::max(C->LinkedCount - int32_t(C->Linked.size() - Written.size()), 0));
    for (const uint64_t W : Written)
      AData.AddInt64(1005, int64_t(W), 1005);
    AData.AddString(1000, "ACAD_MTEXT_COLUMNS_END", 1000);
  }
  if (Parts & mcpDefinedHeight) {
    AData.AddString(1000, "ACAD_MTEXT_DEFINED_HEIGHT_BEGIN", 1000);
    Real(46, C->DefinedHeight);
    AData.AddString(1000, "ACAD_MTEXT_DEFINED_HEIGHT_END", 1000);
  }
  if (Parts & mcpBorders) {
    AData.AddString(1000, "ACAD_MTEXT_TEXT_BORDERS_BEGIN", 1000);
    // Codes other than 1040 and 1070 are taken as handles of an object of any kind, and are left
    // out when the lookup finds none.
    for (const TkvMTextBorderGroup& G : C->Borders)
      if (G.Code == 1040)
        AData.AddDouble(1040, G.Real, 1040);
      else if (G.Code == 1070)
        AData.AddInt16(1070, int16_t(std::clamp<int64_t>(G.Int, -32768, 32767)), 1070);
      else if (const uint64_t W = WrittenLinkHandle(uint64_t(G.Int), ceEntity))
        AData.AddInt64(1005, int64_t(W), 1005);
    AData.AddString(1000, "ACAD_MTEXT_TEXT_BORDERS_END", 1000);
  }
  return true;
}

uint64_t TkvCADDirectExport::WrittenLinkHandle(uint64_t AHandle, uint8_t AKind) {
  // Gives the handle back unchanged, or 0 when a link to it would lead nowhere. The found object
  // must itself carry the handle, so an object found under a number that is not its own is
  // refused. ceEntity as the kind accepts all kinds.
  const TkvDXFEntity* E = GetConverter()->FindObjByHandle(AHandle);
  const bool Kind = E && (AKind == ceEntity || (E->GetEntType() & 0x7F) == AKind);
  return Kind && E->GetHandle() == AHandle ? AHandle : 0;
}

std::vector<std::string> TkvCADDirectExport::LayoutExportNames() const {
  std::vector<std::string> Names;
  std::unordered_set<std::string> Used;
  const int32_t N = FCADImage ? FCADImage->GetLayoutsCount() : 0;
  // A missing layout gets a name too, so that the position in the list stays the layout's index.
  // Layouts named "Plan", "PLAN" and "" after the model give "Model", "Plan", "PLAN (2)" and
  // "Layout3".
  for (int32_t I = 0; I < N; ++I) {
    const TkvDXFLayout* L = FCADImage->GetLayout(I);
    std::string Name = I == 0 ? std::string("Model") : L ? L->GetName() : std::string();
    if (Name.empty()) Name = "Layout" + std::to_string(I);
    Names.push_back(UniqueName(Name, Used));
  }
  return Names;
}

int32_t TkvCADDirectExport::LeaderVertexCount(const TkvDXFLeader& ALeader) {
  int32_t N = ALeader.ControlCount();
  // Repeats are dropped only at the end, and one point is always left of a leader that has any.
  // The points A, B, B, B count as 2, but A, A, B as 3.
  while (N > 1 && ALeader.GetControlPoint(N - 1) == ALeader.GetControlPoint(N - 2))
    --N;
  return N;
}

uint64_t TkvCADDirectExport::LeaderAnnotationHandle(const TkvDXFLeader& ALeader) const {
  const uint64_t H = ALeader.GetAnnotationHandle();
  // Annotation type 3 gives 0 even when a handle is stored. The check below refuses a handle that
  // leads to no object or to one with another handle.
  if (H == 0 || ALeader.GetAnnotationType() == 3) return 0;
  TkvDXFEntity* A = GetConverter()->FindObjByHandle(H);
  return A && A->GetHandle() == H ? H : 0;
}

std::vector<uint64_t> TkvCADDirectExport::WrittenFrozenLayers(TkvDXFViewport& AViewport) {
  std::vector<uint64_t> Written;
  const TkvInt64List& Layers = AViewport.GetFrozenLayers();
  for (int32_t I = 0; I < Layers.GetCount(); ++I) {
    const uint64_t H = uint64_t(Layers.GetItem(I));
    const TkvDXFEntity* L = GetConverter()->FindObjByHandle(H);
    // The cast is tested before the name is read, so a handle that does not lead to a layer is
    // passed over. The list can be shorter than the viewport's own, so a count written with it has
    // to come from here.
    if (!EntityCast<TkvDXFLayer>(L) || IsRedlineName(L->GetName())) continue;
    if (const uint64_t W = WrittenLinkHandle(H, ceEntity)) Written.push_back(W);
  }
  return Written;
}

bool TkvCADDirectExport::IsFaceRecord(const TkvDXFVertex& AVertex) {
  // The flags have to be exactly 128: a vertex with 192 and no indexes is a corner, not a face.
  return AVertex.HasPolyFaceIndexes() || AVertex.GetFlags() == 128;
}

int32_t TkvCADDirectExport::WrittenVertexFlags(const TkvDXFVertex& AVertex, bool APolyface,
                                               bool AMesh) {
  const int32_t F = AVertex.GetFlags();
  // The polyface test comes first and wins if both arguments are true. A face with flags 192 is
  // written with 128, and a corner with flags 0 is written with 192, which keeps the two apart for
  // a reader. In a mesh, 16 becomes 80.
  if (APolyface) return IsFaceRecord(AVertex) ? (F & ~64) | 128 : F | 64 | 128;
  if (AMesh) return F | 64;
  return F;
}

TkvDXFLayout* TkvCADDirectExport::GetPaperSpaceLayout() const {
  if (!FCADImage) return nullptr;
  TkvDXFLayout* Current = FCADImage->GetCurrentLayout();
  // The current layout counts only when it is not the model; otherwise the first layout after the
  // model is taken. Null means that the drawing has the model alone. EnumBlocks passes over the
  // layout chosen here, so both must agree on it.
  if (Current && Current != FCADImage->GetLayout(0)) return Current;
  return FCADImage->GetLayoutsCount() >= 2 ? FCADImage->GetLayout(1) : nullptr;
}

void TkvCADDirectExport::EnumBlocks(int32_t AParam, const TkvEnumBlockProc& ACallback) {
  TkvDXFConverter* Doc = GetConverter();
  TkvDXFLayout* Main = GetPaperSpaceLayout();
  const std::string Model = GetModelSpaceName(), Paper = GetPaperSpaceName();
  // Block record names are unique in any case: the spaces' names are taken first, and a block
  // that repeats a name taken (files with broken tables hold such) is numbered.
  std::unordered_set<std::string> Used{Upper(Model), Upper(Paper)};
  // The numbered names are reserved before the first block is named, or a plain block could take
  // the name that a layout gets in the second loop.
  for (int32_t I = 1, N = FCADImage->GetLayoutsCount(); I < N; ++I)
    if (TkvDXFLayout* L = FCADImage->GetLayout(I); L && L != Main)
      Used.insert(Upper("*PAPER_SPACE" + std::to_string(I)));
  if (TkvDXFGroup* Blocks = Doc->GetSection(csBlocks)) {
    for (int32_t I = 0, N = Blocks->GetCount(); I < N; ++I) {
      auto* B = EntityCast<TkvDXFBlock>(Blocks->GetEntity(I));
      // Blocks of layouts are left to the loop below. Plain blocks come first and carry the index
      // -1 instead of a layout's.
      if (!B || B->GetLayout()) continue;
      std::string Name = ConvertBlockName(B->GetName());
      const std::string U = Upper(Name);
      if (U == Model || U == Paper || IsRedlineName(U)) continue;
      // A name no other block can have: block names are never plain numbers with a "#".
      if (Name.empty()) Name = "#" + std::to_string(I);
      // The space of no layout (its layout was lost) keeps its entities as a plain block: under a
      // space's name readers would drop it as a layout's orphaned record.
      if (U.starts_with("*PAPER_SPACE") || U.starts_with("*MODEL_SPACE")) Name.erase(0, 1);
      // The name is made unique last, after it was converted, filled in or shortened:
      // "*Paper_Space3" without a layout is tested as "Paper_Space3".
      ACallback(B, UniqueName(Name, Used), -1, AParam);
    }
  }
  // The number is the layout's index, not a running count. With layouts 1 to 3 and layout 2 as the
  // main one, the names end in 1 and 3. They must match those reserved above.
  for (int32_t I = 1, N = FCADImage->GetLayoutsCount(); I < N; ++I) {
    TkvDXFLayout* L = FCADImage->GetLayout(I);
    if (!L || L == Main) continue;
    ACallback(L->GetPaperSpaceBlock(), "*PAPER_SPACE" + std::to_string(I), I, AParam);
  }
}

// ---- entity helpers ----

std::string TkvCADDirectExport::GetLineTypeDescription(const TkvDXFLineType* ALineType,
                                                       double& ALength) const {
  ALength = 0;
  std::string R;
  const TkvLines* L = ALineType ? ALineType->GetLines() : nullptr;
  if (!L) return R;
  // A positive element draws a dash, zero a dot and a negative one a gap, whose length counts
  // without its sign. Elements of 0.5, -0.25, 0 and -0.25 give "_ . " and a length of 1.
  for (int32_t I = 0, N = L->ElementsCount(); I < N; ++I) {
    const double D = L->GetElement(I)->Dash;
    ALength += std::fabs(D);
    R += D > 0 ? '_' : D == 0 ? '.' : ' ';
  }
  return R;
}

std::string TkvCADDirectExport::GetEntityText(const TkvDXFEntity* AEntity) {
  if (!AEntity) return {};
  // The kind picks the class to cast to. Should the cast fail, the case falls through to the empty
  // string at the end, the same answer as for kinds without text.
  switch (AEntity->GetEntType() & 0x7F) {
  case ceMText:
    if (auto* M = EntityCast<TkvDXFMText>(AEntity)) return M->GetText();
    break;
  case ceText:
    if (auto* T = EntityCast<TkvDXFText>(AEntity)) return T->GetText();
    break;
  case ceAttdef:
  case ceAttrib:
    if (auto* A = EntityCast<TkvDXFAttdef>(AEntity)) return A->GetValue();
    break;
  default:
    break;
  }
  return {};
}

bool TkvCADDirectExport::HasImageDef(const TkvDXFEntity* AEntity) {
  auto* I = EntityCast<TkvDXFImageEnt>(AEntity);
  // Class and kind both have to match, and a definition from the drawing counts as much as one
  // made for the export.
  return I && (AEntity->GetEntType() & 0x7F) == ceImageEnt &&
         (I->GetImageDefRef() || I->GetImageDefExport());
}

uint64_t TkvCADDirectExport::GetImageDefHandle(const TkvDXFEntity* AEntity) {
  if (!HasImageDef(AEntity)) return 0;
  auto* I = EntityCast<TkvDXFImageEnt>(AEntity);
  // The export's own definition goes first, since it names the picture file written in this run.
  // Without it, HasImageDef has already made sure that the drawing's definition is there.
  if (TkvDXFImageDef* E = I->GetImageDefExport()) return E->GetHandle();
  return I->GetImageDefRef()->GetHandle();
}

void TkvCADDirectExport::GetImageVectors(const TkvDXFImageEnt* AImage, TFPoint& AU, TFPoint& AV,
                                         TFPoint& ASize) {
  AU = AImage->GetUVector();
  AV = AImage->GetVVector();
  ASize = AImage->GetSize();
  auto* E = EntityCast<TkvDXFImageDefExport>(AImage->GetImageDefExport());
  if (!E) return;
  // The vectors are lengths per pixel, so a picture written with another pixel count needs them
  // rescaled to cover the same area. A U of 0.5 at 200 pixels spans 100 units; with 100 pixels in
  // the file it becomes 1. A size of zero leaves the vector as it is.
  const TFPoint S = AImage->GetSize();
  ASize = E->GetImageSize();
  if (ASize.X != 0) AU = {AU.X * S.X / ASize.X, AU.Y * S.X / ASize.X, AU.Z * S.X / ASize.X};
  if (ASize.Y != 0) AV = {AV.X * S.Y / ASize.Y, AV.Y * S.Y / ASize.Y, AV.Z * S.Y / ASize.Y};
}

int32_t TkvCADDirectExport::GetImageExportMode(const TkvDXFImageEnt* AImage) const {
  return ::GetImageExportMode(AImage, FExportImageFileIndex, FConverImageToOLE);
}

void TkvCADDirectExport::StampImageExportInfo(TkvDXFEntity* AEntity) const {
  auto* I = EntityCast<TkvDXFImageEnt>(AEntity);
  if (!I || (AEntity->GetEntType() & 0x7F) != ceImageEnt) return;
  I->SetDirectExportConvertImageToOLE(FConverImageToOLE);
  I->SetDirectExportImageFileIndex(FExportImageFileIndex);
}

bool TkvCADDirectExport::NeedsClosingPoint(const TkvDXFEntity* AEntity) {
  auto* W = EntityCast<TkvCADWipeout>(AEntity);
  // Boundary type 1 is never closed by an extra point, and a boundary of fewer than two points has
  // nothing to close.
  if (!W || W->GetClippingBoundaryType() == 1 || W->GetClipPointsCount() < 2) return false;
  const TF2DPoint A = W->GetClipPoint(0), B = W->GetClipPoint(W->GetClipPointsCount() - 1);
  return std::fabs(A.X - B.X) > 1e-9 || std::fabs(A.Y - B.Y) > 1e-9;
}

int32_t TkvCADDirectExport::GetWipeoutPointCount(const TkvDXFEntity* AEntity) {
  auto* W = EntityCast<TkvCADWipeout>(AEntity);
  if (!W) return 0;
  // Must follow the same rule as the writing of the points, or the count would not fit them. The
  // open corners (0,0), (4,0), (4,3) count as 4, since the first is repeated at the end.
  return W->GetClipPointsCount() + (NeedsClosingPoint(AEntity) ? 1 : 0);
}

void TkvCADDirectExport::GetLayoutExtMax(const TkvDXFLayout* ALayout, TFPoint& APoint) {
  // A missing layout gives the origin for this and the three methods below.
  APoint = ALayout ? ALayout->GetExtMax() : TFPoint{};
}
void TkvCADDirectExport::GetLayoutExtMin(const TkvDXFLayout* ALayout, TFPoint& APoint) {
  APoint = ALayout ? ALayout->GetExtMin() : TFPoint{};
}
void TkvCADDirectExport::GetLayoutLimMax(const TkvDXFLayout* ALayout, TFPoint& APoint) {
  // Limits are the same as the extents, so the two pairs of corners always agree.
  GetLayoutExtMax(ALayout, APoint);
}
void TkvCADDirectExport::GetLayoutLimMin(const TkvDXFLayout* ALayout, TFPoint& APoint) {
  GetLayoutExtMin(ALayout, APoint);
}

// ---- synthesized objects ----

TkvEntityPtr<TkvDXFDimensionStyle>
TkvCADDirectExport::CreateDefaultDimStyle(uint64_t AHandle) const {
  auto S = MakeEntity<TkvDXFDimensionStyle>();
  TkvDXFConverter* Doc = GetConverter();
  const TkvHeadVarStruct Head = Doc->GetHeadVarStruct();
  // Takes the values of the drawing's header first; the settings after it are fixed ones and have
  // to come later to override them.
  S->InitProps(&Head);
  S->SetHandle(AHandle);
  S->SetDIMTIH(true);
  S->SetDIMTOH(true);
  S->SetDIMSE1(false);
  S->SetDIMSE2(false);
  S->SetSizeCenterMark(0);
  S->SetDIMSD1(false);
  S->SetDIMSD2(false);
  // Stays null when the drawing has no styles section or no style of the header's name.
  TkvDXFEntity* Style = nullptr;
  if (TkvDXFGroup* Styles = Doc->GetSection(csStyles))
    Style = Styles->FindEntByName(Head.TextStyle);
  S->SetTextStyle(Style);
  return S;
}

TkvEntityPtr<TkvDXFViewport>
TkvCADDirectExport::CreatePaperSpaceViewport(const TkvDXFLayout* ALayout, uint64_t AHandle) {
  auto V = MakeEntity<TkvDXFViewport>();
  V->SetHandle(AHandle);
  const TFRect B = ALayout ? ALayout->GetBox() : TFRect{};
  // The same centre and height serve for the paper and the model side, so the view is shown one to
  // one. A box from (0,0) to (420,297) gives the centre (210,148.5), the width 420 and the height
  // 297. Without a layout all of these are zero.
  const TFPoint C{(B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2, 0};
  V->SetPSpaceCenter(C);
  V->SetPSpaceWidth(B.Right - B.Left);
  V->SetPSpaceHeight(B.Top - B.Bottom);
  V->SetStatusField(1);
  V->SetThisID(1);
  V->SetMSpaceCenter(C);
  V->SetViewDirection({0, 0, 1});
  V->SetViewTarget({0, 0, 0});
  V->SetFlags(32800);
  V->SetFrontClipPlane(0);
  V->SetBackClipPlane(0);
  V->SetMSpaceHeight(B.Top - B.Bottom);
  V->SetViewTwistAngle(0);
  return V;
}

TkvEntityPtr<TkvDXFViewport> TkvCADDirectExport::CreateViewportOfView(uint64_t AHandle) const {
  return FCADImage->CreateViewportOfView(AHandle);
}

TkvEntityPtr<TkvDXFVport> TkvCADDirectExport::CreateActiveVPort(uint64_t AHandle) const {
  return FCADImage->CreateActiveVPort(AHandle);
}

// ---- substitute groups ----

bool TkvCADDirectExport::PrepareGroup(TkvDXFEntity* AEntity) {
  if (!AEntity) return false;
  // Done before CreateGroup, so that the image already carries the export's settings when its
  // group is built.
  StampImageExportInfo(AEntity);
  // A group that was there before is not listed in FGroupsToFree, and it counts as usable only
  // with at least one member.
  if (TkvDXFGroup* G = AEntity->GetGroup()) return G->GetCount() > 0;
  if (!AEntity->CreateGroup(GetConverter())) return false;
  FGroupsToFree.push_back(AEntity);
  return true;
}

namespace {

bool IsCurveMember(const TkvDXFEntity* E) {
  const int K = E->GetEntType() & 0x7F;
  return K == ceCircle || K == ceArc || K == ceEllipse;
}

} // namespace

bool TkvCADDirectExport::ExportGroupEntity(TkvDXFEntity* AEntity, uint16_t AOwnerCode,
                                           const TkvDirectExportData& AData) {
  if (!AEntity) return false;
  PrepareGroup(AEntity);
  TkvDXFGroup* G = AEntity->GetGroup();
  // Decided by the group itself and not by the result of PrepareGroup, which is also false for an
  // empty group. An empty group is no error: the loop does nothing and the method returns false.
  RaiseIf(!G, "Group is not supported");
  // Runs also when the export of a member fails. Taking the entity off the list keeps
  // ClearExportData from clearing it a second time. Members belong to the group, so no pointer to
  // them may be used after this.
  TScopeExit Clear([AEntity, this] {
    AEntity->ClearGroup();
    FGroupsToFree.erase(std::remove(FGroupsToFree.begin(), FGroupsToFree.end(), AEntity),
                        FGroupsToFree.end());
  });
  const int32_t N = G->GetCount();
  const bool Brep = EntityCast<TkvBrepEntity>(AEntity) != nullptr;
  for (int32_t I = 0; I < N; ++I) {
    TkvDXFEntity* M = G->GetEntity(I);
    // Links the members into the caller's chain in place of the entity. For members A, B and C
    // between P and Q, A gets P and B, B gets A and C, and C gets B and Q.
    const uint64_t Prev = I == 0 ? AData.PrevEntHandle : GetPrevGroupHandle(G, I);
    const uint64_t Next = I < N - 1 ? GetNextGroupHandle(G, I) : AData.NextEntHandle;
    TkvDirectExportData D = MakeDirectExportData(AData.OwnerHandle, AData.EntMode, Prev, Next,
                                                 AData.OwnerDWGCode, AData.Owner, AData.EntDWGCode);
    auto* Curve = EntityCast<TkvCADBasePolyline>(M);
    // Circles, arcs and ellipses of a solid model go out as 3D polylines through their computed
    // points.
    if (Brep && Curve && IsCurveMember(M)) {
      auto P = MakeEntity<TkvDXFPolyline>();
      P->AssignEntity(M);
      P->Clear(true);
      // Keeps the member's handle, because the links given to its neighbours name that one. The
      // settings that follow come after AssignEntity so that they hold whatever it brought along.
      P->SetHandle(M->GetHandle());
      P->SetPoint({0, 0, 0});
      P->SetZThick(Curve->GetZThick());
      P->SetPolyline3D(true);
      P->SetExtrusion({0, 0, 1});
      const TFPointList& Points = Curve->GetPolyPoints();
      for (int32_t K = 0; K < Points.GetCount(); ++K) {
        auto V = MakeEntity<TkvDXFVertex>();
        V->SetFlags(32);
        V->SetPoint(Points.List()[K]);
        // Vertices are new objects and need numbers of their own, unlike the polyline, which takes
        // over the member's.
        V->SetHandle(GetNextHandle());
        P->AddEntity(std::move(V));
      }
      // The test for points keeps the last index from becoming -1. The polyline is closed when
      // both ends agree within 1e-9 on each axis, and the repeated end point stays in the list.
      if (Points.GetCount() > 0) {
        const TFPoint A = Points.List()[0], B = Points.List()[Points.GetCount() - 1];
        P->SetClosed(std::fabs(A.X - B.X) <= 1e-9 && std::fabs(A.Y - B.Y) <= 1e-9 &&
                     std::fabs(A.Z - B.Z) <= 1e-9);
      }
      D.EntDWGCode = AOwnerCode;
      D.UseEntCode = true;
      // The polyline lives only until the end of this pass, so nothing may hold on to it after the
      // call.
      ExportEntity(P.get(), &D, true);
      continue;
    }
    ExportEntity(M, &D, false);
  }
  return N > 0;
}

// ---- raster images ----

bool TkvCADDirectExport::ExportImageAsOle(
    TkvDXFImageEnt* AImage, TkvDWGExportDataClass* AData, bool ASetHandles,
    const std::function<bool(TkvDXFOle2Frame*, TkvDWGExportDataClass*)>& ACallback) {
  // The result is true with or without frames, so a caller can't learn from it whether the
  // conversion made any.
  if (ConvertImageToOleFrames(AImage, FCADImage, AData, nullptr, ASetHandles, ACallback))
    OleFramesCreated(0);
  return true;
}

namespace {

// The toolkit's extension of a graphic's class, with its dot; ".BMP" for bitmaps.
std::string GraphicExtension(const TGraphic& AGraphic) {
  // Bitmaps are settled before the list of formats is searched, so their extension does not depend
  // on what is registered. An unknown class gives an empty string, which ExportImageToFile
  // refuses.
  if (dynamic_cast<const TBitmap*>(&AGraphic) || dynamic_cast<const TkvBitmap*>(&AGraphic))
    return ".BMP";
  for (const TPictureFormat& F : TPicture::GetFileFormats())
    if (F.GraphicClass == AGraphic.GetClass()) return "." + F.Extension;
  return {};
}

bool IsSideFileExtension(const std::string& AExt) {
  static const char* const Known[] = {".BMP", ".PNG", ".JPG", ".TIF", ".JPEG",
                                      ".GIF", ".PCX", ".EMF", ".WMF"};
  // Extensions are compared in upper case, so "png" and "PNG" from the list of formats are treated
  // alike.
  const std::string U = Utf8UpperCase(AExt);
  return std::any_of(std::begin(Known), std::end(Known), [&](const char* K) { return U == K; });
}

} // namespace

bool TkvCADDirectExport::ExportImageToFile(TkvDXFImageEnt* AImage, PkvDirectExportData AData,
                                           const TkvImageCallback& ACallback, uint64_t AHandle) {
  TPicture* Picture = AImage ? AImage->GetPicture() : nullptr;
  TGraphic* Graphic = Picture ? Picture->GetGraphic() : nullptr;
  if (!Graphic) return false;
  // Counted up before the name is built, so the first picture of a run gets "_2". A number stays
  // used when the writing fails, so a later picture does not get the same name.
  ++FExportImageFileIndex;
  std::string Base = FFileName + "_" + std::to_string(FExportImageFileIndex);
  std::string Dir = FPathDir;
  while (!Dir.empty() && (Dir.back() == '/' || Dir.back() == '\\'))
    Dir.pop_back();
  const std::filesystem::path Folder = std::filesystem::path(Dir) / FFileName;
  const std::string Ext = GraphicExtension(*Graphic);
  if (Ext.empty() || !IsSideFileExtension(Ext)) return false;
  Base += Ext;
  std::error_code Ec;
  const bool Created = !std::filesystem::exists(Folder, Ec);
  try {
    const auto Write = [Graphic](TStream& S) { Graphic->SaveToStream(S); };
    // With a replacing stream as the target, the picture is handed to that stream as a companion
    // of the drawing's file.
    if (FSideFilesWith) {
      FSideFilesWith->WriteCompanion((Folder / Base).string(), Write);
    } else {
      // A stream of the caller's own: nothing to commit with, the picture goes in place now.
      std::filesystem::create_directories(Folder);
      TReplacingFileStream S((Folder / Base).string());
      Write(S);
      S.Commit();
    }
  } catch (const std::exception&) {
    // Errors of the disk or of the picture's encoder end here as a plain false. No definition has
    // been made yet, so the image is unchanged.
    return false;
  }
  std::unique_ptr<TkvDXFImageDefExport, TkvEntityDeleter> Def(NewEntity<TkvDXFImageDefExport>());
  // The path is relative to the drawing, as in ".\plan\plan_2.BMP", so drawing and folder can be
  // moved together.
  Def->SetFileName(".\\" + FFileName + "\\" + Base);
  Def->SetHandle(AHandle);
  Def->SetImageEnt(AImage);
  // The size in pixels of the picture as written; GetImageVectors scales the image's vectors by
  // it.
  Def->SetImageSize({double(Graphic->GetWidth()), double(Graphic->GetHeight()), 0});
  // Set before the callback, so that GetImageDefHandle and GetImageVectors already answer from the
  // new definition while it runs.
  AImage->SetImageDefExport(Def.get());
  const bool Result = ACallback ? ACallback(AImage, AData) : Created;
  // The list takes ownership only on success. Otherwise the definition is deleted on return, and
  // its destructor takes it off the image.
  if (Result) FImageDefList.push_back(std::move(Def));
  return Result;
}
