// Lookups by handle and name, removal, layouts, view settings and external-reference paths.
#include <algorithm>

#include "foundation/kvColors.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvStringLists.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"
#include "model/DXFVport.h"
#include "model/entities/TextStyle.h"

namespace {

// Takes found handles out of ASearch (sorted, unique) and appends their entities to AOut.
void SearchHandles(const TkvDXFEntity* AContainer, std::vector<uint64_t>& ASearch,
                   std::vector<TkvDXFEntity*>& AOut, int32_t& AFound) {
  // Walks the tree depth first, so AOut follows document order rather than the order of the
  // requested handles. The emptiness test in the loop condition also guards front() and back()
  // below, because a nested call may have erased the last handle.
  for (int32_t I = 0, N = AContainer->GetCount(); I < N && !ASearch.empty(); ++I) {
    TkvDXFEntity* E = AContainer->GetEntity(I);
    const uint64_t H = E->GetHandle();
    // The list is sorted, so two comparisons reject most misses before the binary search. With
    // {16, 32, 64}, handle 8 is rejected here, while 40 passes, lower_bound lands on 64 and the
    // equality test fails.
    if (H >= ASearch.front() && H <= ASearch.back()) {
      auto It = std::lower_bound(ASearch.begin(), ASearch.end(), H);
      if (It != ASearch.end() && *It == H) {
        AOut.push_back(E);
        ++AFound;
        // Erasing keeps the list sorted and makes the first entity met for a handle the only one
        // reported.
        ASearch.erase(It);
        continue;
      }
    }
    if (E->GetCount() > 0) SearchHandles(E, ASearch, AOut, AFound);
  }
}

} // namespace

// ---- iteration ----

void TkvDXFConverter::Iterate(const TkvCADEntityProc& Proc, const TkvCADEntityProc& FinishProc,
                              TkvCADIterate& AParams) {
  // The record lives on the caller's stack: the document never keeps pointing at it.
  struct Restore {
    // Holds the record that was active before this call. It is captured before FParams is
    // overwritten, and the destructor puts it back even when a callback throws, so a nested
    // Iterate hands the outer one its own record again.
    TkvDXFConverter* C;
    PkvCADIterate Old;
    ~Restore() { C->FParams = Old; }
  } R{this, FParams};
  FParams = &AParams;
  // These fields are reset on every run, so values the caller put in them beforehand are lost.
  AParams.Insert = nullptr;
  AParams.ConvertMatrixCurrentIndertToWCS = IdentityMatrix;
  AParams.Color = clIterateDefaultColor;
  AParams.XScale = 0;
  AParams.YScale = 0;
  if (TkvDXFBlock* B = GetModelSpaceBlock()) B->Iterate(this, Proc, FinishProc);
}

// ---- handles and names ----

TkvDXFEntity* TkvDXFConverter::FindEntityByHandle(uint64_t AHandle) const {
  TkvDXFBlock* B = GetModelSpaceBlock();
  return B ? B->FindEntByHandle(AHandle, false, false) : nullptr;
}

TkvDXFEntity* TkvDXFConverter::FindObjByHandle(uint64_t AHandle) {
  if (!FMapEntities) return nullptr;
  FMapEntities->ActivateRegister();
  return FMapEntities->GetEntityByHandle(AHandle);
}

TkvDXFEntity* TkvDXFConverter::FindBlockRecordByHandle(uint64_t AHandle) const {
  return FBlockRecords ? FBlockRecords->FindEntByHandle(AHandle, false, false) : nullptr;
}

// Returns how many distinct handles were found and appends their entities to AEntities without
// clearing it. With AGroup only that subtree is searched; otherwise the sections are tried in
// HandleSearchOrder until nothing is left to find.
int32_t TkvDXFConverter::FindObjByHandles(const std::vector<uint64_t>& AHandles,
                                          std::vector<TkvDXFEntity*>& AEntities,
                                          TkvDXFEntity* AGroup) {
  std::vector<uint64_t> Search(AHandles);
  // SearchHandles needs sorted, unique input: {30, 10, 30} becomes {10, 30}. The caller's vector
  // stays untouched because this is a copy.
  std::sort(Search.begin(), Search.end());
  Search.erase(std::unique(Search.begin(), Search.end()), Search.end());
  int32_t Found = 0;
  if (AGroup)
    SearchHandles(AGroup, Search, AEntities, Found);
  else
    for (TConvSection S : HandleSearchOrder) {
      if (Search.empty()) break;
      if (TkvDXFGroup* G = GetSection(S)) SearchHandles(G, Search, AEntities, Found);
    }
  return Found;
}

TkvDXFLineType* TkvDXFConverter::LTypeByName(const std::string& AName) const {
  if (!FLTypes) return nullptr;
  TkvDXFEntity* E = nullptr;
  // The search by name runs only when Recalls returns false; otherwise the entity Recalls put in E
  // is the answer.
  if (!FLTypes->Recalls(AName, E)) E = FLTypes->FindEntByName(AName);
  return EntityCast<TkvDXFLineType>(E);
}

TkvLines* TkvDXFConverter::LinesByName(const std::string& AName) const {
  TkvDXFLineType* LT = LTypeByName(AName);
  return LT ? LT->GetLines() : nullptr;
}

TkvDXFBlock* TkvDXFConverter::BlockByName(const std::string& AName) const {
  return FBlocksSection ? EntityCast<TkvDXFBlock>(FBlocksSection->FindEntByName(AName)) : nullptr;
}

TkvDXFLayout* TkvDXFConverter::LayoutByName(const std::string& AName) const {
  return FLayouts ? dynamic_cast<TkvDXFLayout*>(FLayouts->FindEntByName(AName)) : nullptr;
}

// Classes are compared by identity, so a class derived from layer or line type gives null, as does
// any other class.
TkvDXFEntity* TkvDXFConverter::GetReference(TkvDXFEntityClass AClass, const std::string& AName) {
  if (AClass == &TkvDXFLayer::StaticClass()) return LayerByName(AName);
  if (AClass == &TkvDXFLineType::StaticClass()) return LTypeByName(AName);
  return nullptr;
}

void TkvDXFConverter::GetLayerNames(TkvStringList& S, bool DoClear, bool IncludeUnused) const {
  S.BeginUpdate();
  // Pairs EndUpdate with BeginUpdate on every exit, including the early return when there is no
  // layer table.
  struct End {
    TkvStringList& S;
    ~End() { S.EndUpdate(); }
  } E{S};
  // Clearing comes before the table check, so a caller asking for it gets an empty list, not stale
  // names, when there are no layers.
  if (DoClear) S.Clear();
  if (!FLayers) return;
  for (int32_t I = 0; I < FLayers->GetCount(); ++I) {
    auto* L = dynamic_cast<TkvDXFLayer*>(FLayers->GetEntity(I));
    if (L && (IncludeUnused || L->GetUsed())) S.AddObject(L->GetName(), L);
  }
}

TColor TkvDXFConverter::IntToColor(int32_t Value) {
  return TColor(ColorIndexToRGB(Value));
}

// ---- removal ----

bool TkvDXFConverter::RemoveEntity(TkvDXFEntity* AEntity, bool DoFree) {
  TkvDXFBlock* B = GetModelSpaceBlock();
  // Only entities the model space block can remove are handled. On false nothing is freed; on true
  // with DoFree unset, the detached entity is left to the caller.
  if (!B || !AEntity || !B->RemoveEntity(AEntity)) return false;
  Touch();
  if (DoFree) AEntity->Free();
  return true;
}

// Common first step of the Delete methods: detaches the entity without freeing it. Null means the
// table did not give it up, and the caller must then free nothing.
TkvDXFEntity* TkvDXFConverter::ExtractFromTable(TkvDXFEntity* ATable, TkvDXFEntity* AEntity) {
  if (!ATable || ATable->GetCount() == 0 || !AEntity) return nullptr;
  if (!ATable->RemoveEntity(AEntity)) return nullptr;
  Touch();
  return AEntity;
}

bool TkvDXFConverter::DeleteBlock(TkvDXFEntity* ABlock, bool DoFree) {
  TkvDXFEntity* E = ExtractFromTable(FBlocksSection, ABlock);
  if (!E) return false;
  // A layout must not keep pointing at a block that goes.
  for (int32_t I = 0; I < GetLayoutsCount(); ++I)
    if (TkvDXFLayout* L = GetLayout(I); L && L->PeekPaperSpaceBlock() == E)
      L->SetPaperSpaceBlock(nullptr);
  if (DoFree) E->Free();
  return true;
}

bool TkvDXFConverter::DeleteDimStyle(TkvDXFEntity* AStyle, bool DoFree) {
  TkvDXFEntity* E = ExtractFromTable(FDimStyles, AStyle);
  if (!E) return false;
  if (DoFree) E->Free();
  return true;
}

// ---- layouts ----

int32_t TkvDXFConverter::AddLayout(TkvEntityPtr<TkvDXFLayout> ALayout) {
  if (!ALayout || !FLayouts) return -1;
  Touch();
  // Must come before the move below, after which ALayout can no longer be relied on to hold the
  // layout.
  ALayout->SetConverter(this);
  return FLayouts->AddEntity(std::move(ALayout));
}

bool TkvDXFConverter::DeleteLayout(TkvDXFLayout* ALayout) {
  if (!FLayouts || !ALayout) return false;
  const int32_t I = FLayouts->IndexOfEntity(ALayout);
  // The test covers index 0 and also a negative index for a layout that is not in the list.
  if (I <= 0) return false; // the model layout stays
  FLayouts->DeleteEntity(I);
  Touch();
  return true;
}

TkvDXFLayout* TkvDXFConverter::GetLayout(int32_t AIndex) const {
  if (!FLayouts || AIndex < 0 || AIndex >= FLayouts->GetCount()) return nullptr;
  return dynamic_cast<TkvDXFLayout*>(FLayouts->GetEntity(AIndex));
}

int32_t TkvDXFConverter::GetLayoutsCount() const {
  return FLayouts ? FLayouts->GetCount() : 0;
}

int32_t TkvDXFConverter::GetDefaultLayoutIndex() {
  // A negative value means not yet determined; the result is then kept. TileMode 0 with three
  // layouts gives 1, but TileMode 0 with a single layout gives 0, as index 1 would not exist.
  if (FDefaultLayoutIndex < 0)
    FDefaultLayoutIndex = FHeadVarStruct.TileMode == 0 && GetLayoutsCount() >= 2 ? 1 : 0;
  return FDefaultLayoutIndex;
}

// ---- view settings ----

TkvDXFVport* TkvDXFConverter::GetActiveVPort() {
  // Looked up on first use, and set through SetActiveVPort so that the view matrix is built along
  // with it.
  if (!FActiveVPort)
    SetActiveVPort(dynamic_cast<TkvDXFVport*>(TableItemByName("*ACTIVE", csVPorts)));
  return FActiveVPort;
}

void TkvDXFConverter::SetActiveVPort(TkvDXFVport* AValue) {
  FActiveVPort = AValue;
  // The matrix is rebuilt from scratch each time, so the Y mirroring below never accumulates over
  // repeated calls. Without a viewport the mirroring still applies, to the identity.
  FViewTwistMatrix = AValue
                         ? MakeViewMatrix(AValue->GetViewDirection(), AValue->GetViewTwistAngle())
                         : IdentityMatrix;
  if (!FIsCrossoverMatrix)
    FViewTwistMatrix = MultiplyMatrices(FViewTwistMatrix, MakeScaleMatrix(1, -1, 1));
}

TFPoint TkvDXFConverter::GetVPort() {
  TkvDXFVport* V = GetActiveVPort();
  return V ? V->GetViewDirection() : TFPoint{0, 0, 1};
}

void TkvDXFConverter::SetVPort(const TFPoint& AValue) {
  if (TkvDXFVport* V = GetActiveVPort()) V->SetViewDirection(AValue);
}

float TkvDXFConverter::GetAngle() {
  TkvDXFVport* V = GetActiveVPort();
  return V ? float(V->GetViewTwistAngle()) : 0.0f;
}

void TkvDXFConverter::SetAngle(double AValue) {
  if (!ReduceAngle(AValue)) return;
  if (TkvDXFVport* V = GetActiveVPort()) V->SetViewTwistAngle(AValue);
}

int32_t TkvDXFConverter::GetCircleZoomPercent() {
  TkvDXFVport* V = GetActiveVPort();
  return V ? V->GetCircleZoomPercent() : 100;
}

void TkvDXFConverter::SetCircleZoomPercent(int32_t AValue) {
  if (TkvDXFVport* V = GetActiveVPort()) V->SetCircleZoomPercent(AValue);
}

bool TkvDXFConverter::Is3D() {
  const TFPoint D = GetVPort();
  // Only X and Y count, so both (0, 0, 1) and (0, 0, -1) are flat views. Without an active
  // viewport GetVPort returns (0, 0, 1), which gives false.
  return D.X != 0 || D.Y != 0;
}

// For the model layout, or null, the axes come from the active viewport if its GetUCSVP flag is
// set, else from the header variables. Any other layout keeps the default origin and axes.
TFMatrix TkvDXFConverter::GetUCS(TkvDXFLayout* ALayout) {
  TFPoint O{0, 0, 0}, XD{1, 0, 0}, YD{0, 1, 0};
  if (!ALayout || ALayout == GetModelLayout()) {
    TkvDXFVport* V = GetActiveVPort();
    if (V && V->GetUCSVP()) {
      O = V->GetUCSOrigin();
      XD = V->GetUCSXDir();
      YD = V->GetUCSYDir();
    } else {
      O = FHeadVarStruct.UCSORG;
      XD = FHeadVarStruct.UCSXDir;
      YD = FHeadVarStruct.UCSYDir;
    }
  }
  // Cross product of X and Y: (1, 0, 0) and (0, 1, 0) give (0, 0, 1). It has unit length only if
  // both inputs are unit vectors at right angles.
  const TFPoint ZD{XD.Y * YD.Z - XD.Z * YD.Y, XD.Z * YD.X - XD.X * YD.Z, XD.X * YD.Y - XD.Y * YD.X};
  auto Dot = [](const TFPoint& A, const TFPoint& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; };
  // The last part is the origin measured along each axis and negated. Origin (5, 2, 0) with X (0,
  // 1, 0) and Y (-1, 0, 0) gives (-2, 5, 0).
  return TFMatrix{XD, YD, ZD, {-Dot(O, XD), -Dot(O, YD), -Dot(O, ZD)}};
}

bool TkvDXFConverter::DropDegenerateActiveVPort(double AHeight) {
  TkvDXFVport* V = GetActiveVPort();
  if (!V) return false;
  const double H = V->GetViewHeight();
  // The zero test must come first, as it keeps the division from running on 0. With AHeight 1, a
  // view height of 1e11 gives 1e-11 and counts as degenerate.
  const bool Degenerate = H == 0 || AHeight / H < 1e-10;
  if (Degenerate) SetActiveVPort(nullptr);
  return Degenerate;
}

// ---- external-reference search paths ----

TkvStringList* TkvDXFConverter::GetXRefSearchPaths() {
  // Created on first use and owned by the converter, so callers must not delete the returned
  // pointer. The list is sorted, so paths do not keep the order they were entered in.
  if (!FXRefSearchPaths) {
    FXRefSearchPaths = std::make_unique<TkvStringList>();
    FXRefSearchPaths->SetLineBreak(";");
    FXRefSearchPaths->SetDuplicates(dupIgnore);
    FXRefSearchPaths->SetSorted(true);
  }
  return FXRefSearchPaths.get();
}

std::string TkvDXFConverter::GetXRefSearchPath() {
  std::string S = GetXRefSearchPaths()->GetText();
  // Drops the separator after the last path, so "a;b;" is returned as "a;b".
  if (!S.empty() && S.back() == ';') S.pop_back();
  return S;
}

void TkvDXFConverter::SetXRefSearchPath(const std::string& AValue) {
  GetXRefSearchPaths()->SetText(AValue);
}

TkvDXFStyle* TkvDXFConverter::StyleByPrimaryFont(const std::string& AName) const {
  TkvDXFGroup* Styles = GetSection(csStyles);
  // An empty name is refused up front; otherwise it would match the first style whose primary font
  // is empty. The comparison below is exact, including case, and the first match wins.
  if (AName.empty() || !Styles) return nullptr;
  for (int32_t I = 0, N = Styles->GetCount(); I < N; ++I)
    if (auto* St = dynamic_cast<TkvDXFStyle*>(Styles->GetEntity(I)))
      if (St->GetPrimaryFont() == AName) return St;
  return nullptr;
}
