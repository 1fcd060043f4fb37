#pragma once
// Attribute definitions (in blocks) and attributes (in inserts): texts with a tag and a value.
// This holds what inserts need of them: the text placement values that move with an insert,
// the tag, the value, the flags and the walk rule of definitions inside inserts.
#include <cstdint>
#include <memory>
#include <string>

#include "model/DXFObjectEntity.h"

class TkvDXFAttdef : public TkvDXFObjectEntityLineType {
  KV_ENTITY_CLASS(TkvDXFAttdef)
public:
  TkvDXFAttdef();
  ~TkvDXFAttdef() override;

  TkvCADEntities GetEntType() const override { return ceAttdef; }
  bool IsGraphicEntity() const override { return true; }
  // The insertion point as a degenerate box (the text layout refines it).
  TFRect GetBox() const override;
  int32_t GetFlags() const override { return FFlags; }
  void SetFlags(int32_t Value) override { FFlags = Value; }
  TFPoint GetExtrusion() const override { return FExtrusion; }
  void SetExtrusion(const TFPoint& Value) override;
  TkvNamedItem* GetNamedItem() const override { return FTagItem.get(); }
  TkvDXFEntity* GetOwner() const override;
  void SetOwner(TkvDXFEntity* AOwner) override;
  int32_t DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                    const TkvCADEntityProc& FinishProc) override;
  void FreeOwnedData() override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  std::string EntName() const override;

  virtual TFPoint GetPoint() const { return FPoint; }
  virtual void SetPoint(const TFPoint& Value) { FPoint = Value; }
  const TFPoint& GetPoint1() const { return FPoint1; }
  void SetPoint1(const TFPoint& Value) { FPoint1 = Value; }
  // The second alignment point is set unless its X or Y holds the undefined marker.
  bool HasPoint1() const { return FPoint1.X != UndefinedCoord && FPoint1.Y != UndefinedCoord; }
  double GetHeight() const { return FHeight; }
  void SetHeight(double Value) { FHeight = float(Value); }
  // The width factor.
  double GetScale() const { return FScale; }
  void SetScale(double Value) { FScale = Value; }
  float GetRotation() const { return FRotation; }
  void SetRotation(float Value) { FRotation = Value; }
  const std::string& GetText() const { return FText; }
  void SetText(const std::string& Value) { FText = Value; }

  std::string GetTag() const;
  // A definition displays its tag.
  virtual void SetTag(const std::string& Value);
  const std::string& GetValue() const { return FValue; }
  virtual void SetValue(const std::string& Value) { FValue = Value; }
  bool GetNotAppear() const { return (FFlags & 0x01) != 0; }
  bool GetConstant() const { return (FFlags & 0x02) != 0; }
  bool GetHasChanging() const { return FHasChanging; }
  void SetHasChanging(bool Value) { FHasChanging = Value; }
  bool GetLockPosition() const { return FLockPosition; }
  void SetLockPosition(bool Value) { FLockPosition = Value; }

private:
  TFPoint FPoint{};
  TFPoint FPoint1{UndefinedCoord, UndefinedCoord, 0};
  TFPoint FExtrusion = DefaultExtrusion;
  float FHeight = 0;
  double FScale = 1;
  float FRotation = 0;
  std::string FText;
  std::unique_ptr<TkvNamedItem> FTagItem;
  bool FHasChanging = false;
  std::string FValue;
  int32_t FFlags = 0;
  bool FLockPosition = false;
};

class TkvDXFAttrib : public TkvDXFAttdef {
  KV_ENTITY_CLASS(TkvDXFAttrib)
public:
  TkvCADEntities GetEntType() const override { return ceAttrib; }
  // An attribute keeps its displayed text; only the tag changes.
  void SetTag(const std::string& Value) override;
  // An attribute displays its value.
  void SetValue(const std::string& Value) override;
};
