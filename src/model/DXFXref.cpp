#include "model/DXFXref.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "foundation/Properties.h"
#include "foundation/kvConsts.h"
#include "foundation/kvStringLists.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFLinks.h"
#include "model/ExtensionRegistry.h"
#include "model/entities/InsertXRef.h"
#include "model/entities/Proxy.h"
#include "platform/Graphic.h"
#include "platform/Paths.h"
#include "platform/ScopeExit.h"
#include "platform/SettingScope.h"

KV_ENTITY_CLASS_IMPL(TkvDXFXref, TkvDXFXrefBase)

// ---- files ----

std::string FindXRefFile(const std::string& AName) {
  if (AName.size() >= 2 &&
      ((AName[0] == '/' && AName[1] == '/') || (AName[0] == '\\' && AName[1] == '\\')))
    return {}; // network paths count as missing
  std::string Found = ResolvePathCaseInsensitive(AName);
  return !Found.empty() && FileExists(Found) ? Found : std::string();
}

bool ResolveXRefExt(std::string& AName) {
  if (AName.empty()) return false;
  if (!ExtractFileExt(AName).empty()) return !FindXRefFile(AName).empty();
  for (const char* Ext : {".dwg", ".dxf"})
    if (FindXRefFormat(Ext) && !FindXRefFile(AName + Ext).empty()) {
      AName += Ext;
      return true;
    }
  return false;
}

namespace {

// Enters the reference in the list of references being loaded for the length of one file load;
// the list stays locked meanwhile (nested loads on this thread lock it again).
class TLoadingEntry {
public:
  explicit TLoadingEntry(TkvDXFXrefBase* AXref)
      : FList(GetXrefsLoading()), FLock(FList.Lock()), FXref(AXref) {
    FList.Items().push_back(AXref);
  }
  ~TLoadingEntry() {
    auto& Items = FList.Items();
    auto It = std::find(Items.begin(), Items.end(), FXref);
    if (It != Items.end()) Items.erase(It);
  }
  TLoadingEntry(const TLoadingEntry&) = delete;
  TLoadingEntry& operator=(const TLoadingEntry&) = delete;

private:
  TkvXrefsLoading& FList;
  std::unique_lock<std::recursive_mutex> FLock;
  TkvDXFXrefBase* FXref;
};

} // namespace

// ---- TkvDXFXref ----

TkvDXFLayer* TkvDXFXref::GetLayer() const {
  TkvDXFEntity* O = GetOwner();
  return O ? O->GetLayer() : nullptr;
}

// The search: the stored path (an extension added when it has none); the bare file name in the
// working folder; the bare name in each search path (the document's when none are given); and
// last the working folder with the name the second step settled.
bool TkvDXFXref::LoadXRef(TkvDXFConverter* AConverter, const std::string& AName,
                          const TkvStringList* ASearchPaths) {
  SetCADImage(nullptr);
  FPath = AName;
  bool Found = ResolveXRefExt(FPath);
  if (!Found) {
    std::string Name = ExtractFileName(FPath);
    const bool NameFound = ResolveXRefExt(Name);
    if (!ASearchPaths && AConverter) ASearchPaths = AConverter->GetXRefSearchPaths();
    if (!NameFound && ASearchPaths && ASearchPaths->Count() > 0) {
      for (int32_t I = 0; I < ASearchPaths->Count() && !Found; ++I) {
        FPath = IncludeTrailingPathDelimiter((*ASearchPaths)[I]) + Name;
        Found = !FindXRefFile(FPath).empty();
      }
    } else {
      FPath = IncludeTrailingPathDelimiter(GetCurrentFolder()) + Name;
      Found = !FindXRefFile(FPath).empty();
    }
  }
  bool Result = Found;
  if (Found) {
    // A referenced file loads whole; the flag comes back however the load ends.
    TSettingScope<bool> PreviewOff(LoadPreviewOnly, false);
    TkvCADImageClass C = FindXRefFormat(ExtractFileExt(FPath));
    if (C && CADImageHooks.BaseClass && C->InheritsFrom(CADImageHooks.BaseClass) && C->Create &&
        CADImageHooks.AsGraphic) {
      TLoadingEntry Entry(this);
      try {
        SetCADImage(std::unique_ptr<TGraphic>(CADImageHooks.AsGraphic(C->Create())));
        if (XRefHooks.PictureDocument)
          TkvDXFConverter::LinkXRefConverter(XRefHooks.PictureDocument(GetCADImage()), AConverter,
                                             this);
        GetCADImage()->LoadFromFile(FindXRefFile(FPath));
      } catch (const std::exception&) {
        // A reader's failure leaves the reference without a drawing; the host still loads.
        Result = false;
        SetCADImage(nullptr);
      }
    }
  }
  SetName(ChangeFileExt(ExtractFileName(FPath), ""));
  return Result;
}

void TkvDXFXref::AdoptFrom(TkvDXFXrefBase* AFound) {
  if (!AFound || AFound == this) return;
  if (const TGraphic* G = AFound->GetCADImage()) SetCADImage(CloneGraphicOfClass(*G));
  FPath = AFound->GetPath();
  FBox = AFound->GetBox();
  SetName(AFound->GetName());
}

void TkvDXFXref::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFXrefBase::Loaded(AConverter);
  FBox = BadFRect;
  TkvDXFConverter* D = GetXRefDocument();
  if (!D) return;
  // Only the reference that loaded the drawing makes it a child of its document: a shared
  // drawing (a cycle between files) keeps the owner it has, so that no chain of owners closes.
  if (AConverter && AConverter != D && D->GetContainerXref() == this)
    TkvDXFConverter::LinkXRefConverter(D, AConverter, this);
  if (TkvDXFLayout* L = D->GetModelLayout()) FBox = L->GetBox();
  if (AConverter && AConverter != D) {
    D->SetNumberOfPartsInSpline(AConverter->GetNumberOfPartsInSpline());
    D->SetNumberOfPartsInCircle(AConverter->GetNumberOfPartsInCircle());
  }
}

int32_t TkvDXFXref::DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                              const TkvCADEntityProc& FinishProc) {
  TkvDXFConverter* D = GetXRefDocument();
  if (!D) return 0;
  int32_t R = 0;
  if (Proc && IsInClipArea(AConverter)) R = Proc(this);
  TkvDXFLayout* Model = D->GetModelLayout();
  TkvDXFBlock* Space = Model ? Model->GetPaperSpaceBlock() : nullptr;
  const bool Walking =
      std::find(FInvokeConverters.begin(), FInvokeConverters.end(), D) != FInvokeConverters.end();
  if (AConverter && Space && !Walking) {
    FInvokeConverters.push_back(D);
    TkvCADIterate Own;
    const bool OwnRecord = AConverter->GetParams() == nullptr;
    if (OwnRecord) AConverter->SetParams(&Own);
    PkvCADIterate P = AConverter->GetParams();
    // Everything the walk changes comes back however it ends.
    TScopeExit Restore([this, Host = AConverter, D, P, Saved = *P, Rect = D->GetViewPortRect(),
                        Cut = D->GetViewPortCut(), AutoInsert = D->GetAutoInsert(), OwnRecord] {
      *P = Saved;
      if (OwnRecord) Host->SetParams(nullptr);
      Host->SwapSHXFonts(*D);
      D->SetViewPortRect(Rect);
      D->SetViewPortCut(Cut);
      D->SetAutoInsert(AutoInsert);
      auto It = std::find(FInvokeConverters.begin(), FInvokeConverters.end(), D);
      if (It != FInvokeConverters.end()) FInvokeConverters.erase(It);
    });
    D->SetViewPortRect(AConverter->GetViewPortRect());
    D->SetViewPortCut(AConverter->GetViewPortCut());
    D->SetAutoInsert(AConverter->GetAutoInsert());
    P->Color = clIterateDefaultColor;
    P->XScale = P->YScale = 0;
    AConverter->SwapSHXFonts(*D);
    Space->Iterate(AConverter, Proc, FinishProc);
  }
  if (FinishProc) R = FinishProc(this);
  return R;
}

void TkvDXFXref::ReleaseLinks() {
  TkvDXFXrefBase::ReleaseLinks();
  TkvXrefsLoading& L = GetXrefsLoading();
  std::lock_guard<std::recursive_mutex> Guard(L.Lock());
  auto& Items = L.Items();
  Items.erase(std::remove(Items.begin(), Items.end(), this), Items.end());
}

// ---- helpers ----

TkvDXFBlock* GetXrefOwnerBlock(const TkvDXFEntity* AXref) {
  return AXref ? dynamic_cast<TkvDXFBlock*>(AXref->GetOwner()) : nullptr;
}

bool XRefHoldsPicture(TkvDXFConverter* ADocument, const TGraphic* AGraphic) {
  TkvDXFGroup* Blocks = ADocument && AGraphic ? ADocument->GetSection(csBlocks) : nullptr;
  if (!Blocks) return false;
  for (int32_t I = 0; I < Blocks->GetCount(); ++I)
    if (auto* B = dynamic_cast<TkvDXFBlock*>(Blocks->GetEntity(I)))
      if (B->GetXref() && B->GetXref()->GetCADImage() == AGraphic) return true;
  return false;
}

void RegisterXRefAndProxyClasses() {
  SetXrefClass(&TkvDXFXref::StaticClass());
  TkvGlobalkvTypes& Types = GlobalkvTypes();
  for (const TkvClassInfo* C :
       {&TkvDXFXref::StaticClassInfo(), &TkvDXFInsertXRef::StaticClassInfo(),
        &TkvDXFProxy::StaticClassInfo()})
    Types.AddClass(*C);
}
