#pragma once
// The bases between the root entity and every drawable entity and container: binding to a
// document, handle, layer, flags and pen style; colour; line-type scale; line type.
#include <cstdint>
#include <optional>

#include "model/DXFEntity.h"
#include "model/DXFTableItems.h"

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
  TkvDXFGroup* GetGroup() const override { return FGroup; }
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
  TkvDXFConverter* FConverter = nullptr;

private:
  TkvDXFGroup* FGroup = nullptr; // owned; freed by ClearGroup
  uint64_t FHandle = 0;
  // In place rather than on the heap: one allocation fewer per entity.
  std::optional<TkvTableItem> FLayerItem{std::in_place};
  uint8_t FInternalFlags = 0;
  int32_t FFlag = 0;
  uint16_t FPenStyle = 0;
};

class TkvDXFObjectEntityColor : public TkvDXFObjectEntity {
  KV_ENTITY_CLASS(TkvDXFObjectEntityColor)
public:
  KV_ENTITY_XML_FORM
  TkvDXFObjectEntityColor();
  TkvColorCAD GetColorCAD() const override { return FColor; }
  void SetColorCAD(const TkvColorCAD& Value) override { FColor = Value; }
  void AssignEntity(const TkvDXFEntity* Source) override;

private:
  TkvColorCAD FColor;
};

class TkvDXFPenEntity : public TkvDXFObjectEntityColor {
  KV_ENTITY_CLASS(TkvDXFPenEntity)
public:
  KV_ENTITY_XML_FORM
  double GetLineTypeScale() const override { return FLineTypeScale; }
  void SetLineTypeScale(double Value) override;
  bool IsOnePixelOptimisationValid() const override;
  void AssignEntity(const TkvDXFEntity* Source) override;

private:
  double FLineTypeScale = 1.0;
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
  std::optional<TkvTableItem> FLineTypeItem{std::in_place};
};
