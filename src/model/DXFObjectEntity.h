#pragma once
// The bases between the root entity and every drawable entity and container: binding to a
// document, handle, layer, flags and pen style; colour; line-type scale; line type.
#include <cstdint>
#include <memory>
#include <string>

#include "model/DXFEntity.h"
#include "model/DXFTableItems.h"

// What few entities set, kept out of line so that an entity without any of it carries one null
// pointer: the substitute group, the colour's book name, a line-type scale other than 1, a
// thickness, an extrusion, and a solid's cached object-coordinate matrix.
struct TkvEntityExtra {
  TkvDXFGroup* Group = nullptr; // owned by the entity; freed by ClearGroup
  std::string ColorAlbum;
  double LineTypeScale = 1.0;
  double ZThick = 0;
  TFPoint Extrusion = DefaultExtrusion; // valid while HasExtrusion
  bool HasExtrusion = false;
  std::unique_ptr<TFMatrix> OCSMatrix;
};

class TkvDXFObjectEntity : public TkvDXFEntity {
  KV_ENTITY_CLASS(TkvDXFObjectEntity)
public:
  KV_ENTITY_XML_FORM
  TkvDXFObjectEntity();
  ~TkvDXFObjectEntity() override;

  bool IsHandleRequired() const override { return true; }
  TkvDXFConverter* GetConverter() const override;
  void ClearGroup() override;
  bool CreateGroup(TkvDXFConverter* AConverter) override;
  // Fills the substitute group for writers; descendants that generate entities override it.
  virtual bool FillGroup(TkvDXFConverter* AConverter);
  TkvDXFGroup* GetGroup() const override { return FExtra ? FExtra->Group : nullptr; }
  uint8_t GetInternalFlags() const override { return FInternalFlags; }
  void SetInternalFlags(uint8_t Value) override { FInternalFlags = Value; }
  uint64_t GetHandle() const override { return FHandle; }
  void SetHandle(uint64_t Value) override { FHandle = Value; }
  TkvDXFLayer* GetLayer() const override;
  // The layer or a placeholder for it.
  TkvDXFEntity* GetLayerRef() const;
  void SetLayer(TkvDXFEntity* Value) override;
  uint16_t GetPenEndCap() const override { return FPenStyle & 0x0F00; }
  uint16_t GetPenJoin() const override { return FPenStyle & 0xF000; }
  void SetPenEndCap(uint16_t Value) override {
    FPenStyle = uint16_t((FPenStyle & 0xF0FF) | (Value & 0x0F00));
  }
  void SetPenJoin(uint16_t Value) override {
    FPenStyle = uint16_t((FPenStyle & 0x0FFF) | (Value & 0xF000));
  }
  bool GetAuxFlag() const override { return (FFlag & 0x10) != 0; }
  void SetAuxFlag(bool Value) override { FFlag = (FFlag & 0xEF) | (Value ? 0x10 : 0); }
  int32_t GetFlags() const override { return FFlag; }
  void SetFlags(int32_t Value) override { FFlag = Value; }
  bool GetVisibility() const override { return (FFlag & 0x80) == 0; }
  void SetVisibility(bool Value) override { FFlag = (FFlag & 0x7F) | (Value ? 0 : 0x80); }
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void ResolveLinks(TkvDXFConverter* AConverter) override;
  void SetConverter(TkvDXFConverter* AConverter) override;
  void SetOwner(TkvDXFEntity* AOwner) override;
  void AssignEntity(const TkvDXFEntity* Source) override;

protected:
  const TkvEntityExtra* Extra() const { return FExtra.get(); }
  TkvEntityExtra* Extra() { return FExtra.get(); }
  // The block for the caches of const operations.
  TkvEntityExtra* CacheExtra() const { return FExtra.get(); }
  // The extra block, made on first use.
  TkvEntityExtra& MakeExtra();
  // True once FreeOwnedData ran: the layer and line type are no longer taken.
  bool OwnedDataFreed() const { return FOwnedDataFreed; }

  TkvDXFConverter* FConverter = nullptr;

private:
  uint64_t FHandle = 0;
  TkvTableRef FLayer;
  std::unique_ptr<TkvEntityExtra> FExtra;
  int32_t FFlag = 0;
  uint16_t FPenStyle = 0;
  uint8_t FInternalFlags = 0;
  bool FOwnedDataFreed = false;
};

class TkvDXFObjectEntityColor : public TkvDXFObjectEntity {
  KV_ENTITY_CLASS(TkvDXFObjectEntityColor)
public:
  KV_ENTITY_XML_FORM
  TkvColorCAD GetColorCAD() const override {
    TkvColorCAD C;
    C.Active = FColorActive;
    C.Color = FColor;
    if (const TkvEntityExtra* X = Extra()) C.AlbumString = X->ColorAlbum;
    return C;
  }
  void SetColorCAD(const TkvColorCAD& Value) override;
  void AssignEntity(const TkvDXFEntity* Source) override;

protected:
  // Flags of the classes below, kept in what would be padding; each branch of classes assigns
  // its own bits. Not copied by AssignEntity.
  bool ClassBit(uint8_t ABit) const { return (FClassBits & ABit) != 0; }
  void SetClassBit(uint8_t ABit, bool AOn) {
    FClassBits = uint8_t(AOn ? FClassBits | ABit : FClassBits & ~ABit);
  }

private:
  // The colour without its book name (that is in the extra block).
  uint32_t FColor = 256;
  TkvActiveColor FColorActive = acIndexColor;
  uint8_t FClassBits = 0;
};

class TkvDXFPenEntity : public TkvDXFObjectEntityColor {
  KV_ENTITY_CLASS(TkvDXFPenEntity)
public:
  KV_ENTITY_XML_FORM
  double GetLineTypeScale() const override {
    const TkvEntityExtra* X = Extra();
    return X ? X->LineTypeScale : 1.0;
  }
  void SetLineTypeScale(double Value) override;
  bool IsOnePixelOptimisationValid() const override;
  void AssignEntity(const TkvDXFEntity* Source) override;
};

class TkvDXFObjectEntityLineType : public TkvDXFPenEntity {
  KV_ENTITY_CLASS(TkvDXFObjectEntityLineType)
public:
  TkvDXFObjectEntityLineType();
  ~TkvDXFObjectEntityLineType() override;
  TkvDXFLineType* GetLineType() const override;
  // The line type or a placeholder for it.
  TkvDXFEntity* GetLineTypeRef() const;
  void SetLineType(TkvDXFEntity* Value) override;
  TkvLines* GetLines() const override;
  void Loaded(TkvDXFConverter* AConverter) override;
  void ResolveLinks(TkvDXFConverter* AConverter) override;
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void AssignEntity(const TkvDXFEntity* Source) override;

private:
  TkvTableRef FLineType;
};
