#pragma once
// Entities of classes the reader does not know (ACAD_PROXY_ENTITY) and SURFACE: what can be shown
// of them are the child entities decoded from their proxy graphics. The proxy draws nothing of
// its own; a walk visits its children.
#include <memory>

#include "foundation/kvListsNotify.h"
#include "model/entities/VertexBase.h"

class TkvDXFProxy : public TkvDXFPenLine {
  KV_ENTITY_CLASS(TkvDXFProxy)
public:
  TkvDXFProxy();
  ~TkvDXFProxy() override;

  TFRect GetBox() const override { return FBox; }
  int32_t GetCount() const override;
  TkvDXFEntity* GetEntity(int32_t AIndex) const override;
  TkvCADEntities GetEntType() const override { return ceProxy; }
  // Writers put the children out through a substitute group.
  bool IsGroupNeeded() const override { return true; }
  // Proc with the proxy, then every child's walk, then FinishProc (also when a child raised).
  int32_t DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                    const TkvCADEntityProc& FinishProc) override;
  void FreeOwnedData() override;
  // The box is the union of the visible children's boxes (empty without any).
  void Loaded(TkvDXFConverter* AConverter) override;
  void SetEntity(int32_t AIndex, TkvDXFEntity* AEntity) override;
  void Clear(bool ADoFree) override;
  bool InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) override;
  TkvDXFEntity* DeleteEntity(int32_t AIndex) override;
  int32_t IndexOfEntity(const TkvDXFEntity* AEntity) const override;

private:
  TFRect FBox = BadFRect;
  std::unique_ptr<TListNotify> FEntities;
};

class TkvDXFSurface : public TkvDXFProxy {
  KV_ENTITY_CLASS(TkvDXFSurface)
public:
  TkvCADEntities GetEntType() const override { return ceSurface; }
};
