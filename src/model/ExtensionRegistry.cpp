/*
 * Keeps one sorted, case-insensitive list that pairs each dotted extension with a picture class
 * record. Registering and finding both normalise the extension through WithDot, so "dxf" and
 * ".DXF" meet in the same entry.
 */
#include "model/ExtensionRegistry.h"

#include <algorithm>
#include <memory>

#include "foundation/kvStringLists.h"

TkvCADImageHooks CADImageHooks;

namespace {

TkvStringList& Registry() {
  // Created on the first call, so registration works however early a reader asks for it.
  static const std::unique_ptr<TkvStringList> List = [] {
    auto L = std::make_unique<TkvStringList>();
    L->SetCaseSensitive(false);
    L->SetDuplicates(dupIgnore);
    L->SetSorted(true);
    return L;
  }();
  return *List;
}

std::string WithDot(std::string_view AExt) {
  if (AExt.empty() || AExt.front() == '.') return std::string(AExt);
  return "." + std::string(AExt);
}

} // namespace

void RegisterXRefFormat(const std::string& AExt, TkvCADImageClass AImageClass) {
  std::string Ext = WithDot(AExt);
  TkvStringList& L = Registry();
  int32_t I;
  if (L.Find(Ext, I)) return; // the first class registered stays
  // The list stores plain object pointers, hence the cast; FindXRefFormat hands the record out as
  // const again.
  L.AddObject(std::move(Ext), const_cast<TkvCADImageClassInfo*>(AImageClass));
}

void UnregisterXRefFormat(TkvCADImageClass AImageClass) {
  if (!AImageClass) return;
  TkvStringList& L = Registry();
  // Runs backwards because Delete moves the later entries down by one.
  for (int32_t I = L.Count() - 1; I >= 0; --I) {
    auto* C = static_cast<const TkvCADImageClassInfo*>(L.GetObject(I));
    if (C && C->InheritsFrom(AImageClass)) L.Delete(I);
  }
}

TkvCADImageClass FindXRefFormat(std::string_view AExt) {
  TkvStringList& L = Registry();
  int32_t I;
  if (!L.Find(WithDot(AExt), I)) return nullptr;
  return static_cast<const TkvCADImageClassInfo*>(L.GetObject(I));
}

std::vector<std::string> GetXRefFormats() {
  TkvStringList& L = Registry();
  std::vector<std::string> R;
  R.reserve(size_t(L.Count()));
  for (int32_t I = 0; I < L.Count(); ++I)
    R.push_back(L[I]);
  return R;
}

void ClearXRefFormats() {
  Registry().Clear();
}
