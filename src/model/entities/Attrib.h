#pragma once
// Attribute definitions (in blocks) and attributes (in inserts): texts with a tag and a value. A
// definition displays its tag (inside inserts its default value), an attribute its value.
#include <cstdint>
#include <memory>
#include <string>

#include "model/entities/Text.h"

class TkvDXFAttdef : public TkvDXFText {
  KV_ENTITY_CLASS(TkvDXFAttdef)
public:
  KV_ENTITY_XML_FORM
  TkvDXFAttdef();
  ~TkvDXFAttdef() override;

  TkvCADEntities GetEntType() const override { return ceAttdef; }
  int32_t GetFlags() const override { return FFlags; }
  void SetFlags(int32_t Value) override { FFlags = Value; }
  TkvNamedItem* GetNamedItem() const override { return FTagItem.get(); }
  TkvDXFEntity* GetOwner() const override;
  void SetOwner(TkvDXFEntity* AOwner) override;
  int32_t DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                    const TkvCADEntityProc& FinishProc) override;
  void FreeOwnedData() override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  // The type name, the tag, " = " and the displayed text.
  std::string EntName() const override;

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
