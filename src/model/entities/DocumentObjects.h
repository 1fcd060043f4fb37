#pragma once
// Objects of the objects section that nothing draws: readers keep them so that writers can put
// them back and other objects can refer to them. Free tagged data (XRECORD), a named variable
// (DICTIONARYVAR), an annotation scale (SCALE) and the link from an annotative context to a scale.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/DXFContainers.h"
#include "model/DXFTableItems.h"

class TkvCADExtendedData;
struct TkvXRecItem;

class TkvDXFXRecord : public TkvDXFOwneredItem {
  KV_ENTITY_CLASS(TkvDXFXRecord)
public:
  TkvDXFXRecord();
  ~TkvDXFXRecord() override;

  // The record's group codes and values, in order; nullptr only after FreeOwnedData.
  TkvCADExtendedData* GetData() const { return FData.get(); }
  void SetData(TkvCADExtendedData* Value) { SetExtData(Value); }

  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  // Copies the record's values into AData; True when AData then holds any.
  bool GetExtData(TkvCADExtendedData* AData) override;
  // Copies AData into the record.
  void SetExtData(TkvCADExtendedData* AData) override;

private:
  std::unique_ptr<TkvCADExtendedData> FData;
};

// The items of an xrecord as the document's layer-colour pass reads them; False for any other
// object.
bool XRecordItems(TkvDXFEntity* AXRecord, std::vector<TkvXRecItem>& AItems);

class TkvDXFDictionaryVar : public TkvDXFDictionary {
  KV_ENTITY_CLASS(TkvDXFDictionaryVar)
public:
  KV_ENTITY_XML_FORM
  void Init() override;
  int32_t GetIntVal() const { return FIntVal; }
  void SetIntVal(int32_t Value) { FIntVal = Value; }
  std::string GetValue() const override { return FValue; }
  void SetValue(const std::string& Value) override { FValue = Value; }
  // The name, or the class's type name while the name is empty.
  std::string EntName() const override;
  void AssignEntity(const TkvDXFEntity* Source) override;

private:
  int32_t FIntVal = 0;
  std::string FValue;
};

class TkvDXFScale : public TkvDXFOwneredItem {
  KV_ENTITY_CLASS(TkvDXFScale)
public:
  KV_ENTITY_XML_FORM
  // Drawing units.
  double GetModelScale() const { return FModelScale; }
  void SetModelScale(double Value) { FModelScale = Value; }
  const std::string& GetDescription() const { return FDescription; }
  void SetDescription(const std::string& Value) { FDescription = Value; }
  // Paper units.
  double GetLayoutScale() const { return FLayoutScale; }
  void SetLayoutScale(double Value) { FLayoutScale = Value; }

private:
  double FModelScale = 1;
  std::string FDescription = "1:1";
  double FLayoutScale = 1;
};

class TkvDXFObjectContextData : public TkvDXFOwneredItem {
  KV_ENTITY_CLASS(TkvDXFObjectContextData)
public:
  KV_ENTITY_XML_FORM
  TkvDXFObjectContextData();
  ~TkvDXFObjectContextData() override;
  // The scale it refers to (not owned); nullptr when none.
  TkvDXFScale* GetScale() const;
  void SetScale(TkvDXFScale* Value);
  void ReleaseLinks() override;
  void FreeOwnedData() override;

private:
  std::unique_ptr<TkvTableItem> FScaleItem;
};

// Enters the document objects and materials in the type registry and lets the document read
// xrecords; part of the model's start-up.
void RegisterDocumentObjectClasses();
