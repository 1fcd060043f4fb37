#pragma once
// Helpers shared by the document tests: a holder that releases the document, and small entity
// classes that stand for what readers put into a drawing (a boxed entity, an insert).
#include <memory>

#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFObjectEntity.h"

struct TDocReleaser {
  void operator()(TkvDXFConverter* C) const {
    if (C) C->Release();
  }
};
using TDocPtr = std::unique_ptr<TkvDXFConverter, TDocReleaser>;

inline TDocPtr NewDoc(const TkvConverterParams& P = {}) {
  return TDocPtr(TkvDXFConverter::NewEx(P));
}

// An entity with a fixed box that counts its loads.
class TTestBoxEntity : public TkvDXFPenEntity {
  KV_ENTITY_CLASS(TTestBoxEntity)
public:
  TkvCADEntities GetEntType() const override { return ceLine; }
  TFRect GetBox() const override { return Box; }
  void Loaded(TkvDXFConverter* AConverter) override {
    TkvDXFPenEntity::Loaded(AConverter);
    ++Loads;
  }
  TFRect Box{0, 1, 0, 1, 0, 0};
  int Loads = 0;
  int Tag = 0;
};

// Inserts a block; the block's own load asks the document for blocks not loaded yet.
class TTestInsert : public TkvDXFPenEntity {
  KV_ENTITY_CLASS(TTestInsert)
public:
  TkvCADEntities GetEntType() const override { return ceInsert; }
  bool IsInsert() const override { return true; }
  TkvDXFEntity* GetInsertBlock() const override { return Block; }
  TkvDXFEntity* Block = nullptr;
};

// Adds a boxed entity at height Z to AOwner.
inline TTestBoxEntity* AddBoxAt(TkvDXFEntity* AOwner, double Z, int ATag) {
  auto* E = NewEntity<TTestBoxEntity>();
  E->Box = TFRect{0, 1, Z, 1, 0, Z};
  E->Tag = ATag;
  AOwner->AddEntity(TkvEntityPtr<>(E));
  return E;
}
