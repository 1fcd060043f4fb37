#pragma once
// FIELD objects: a field expression with its evaluator, its cached evaluated value and its child
// fields; the field list (FIELDLIST) is the dictionary of the document's fields. Table cells
// take their text from a field's cached value (group 301 of the cache).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/kvLists.h"
#include "model/DXFContainers.h"
#include "model/DXFTableItems.h"

class TkvCADExtendedData;

class TkvDXFField : public TkvDXFOwneredItem {
  KV_ENTITY_CLASS(TkvDXFField)
public:
  TkvDXFField();
  ~TkvDXFField() override;

  // Typed items with their group codes; nullptr only after FreeOwnedData.
  TkvCADExtendedData* GetCache() const { return FCache.get(); }
  TkvCADExtendedData* GetDataSet() const { return FDataSet.get(); }
  // Other fields of the same document (not owned).
  std::vector<TkvDXFField*>& GetChildFields() { return FChildFields; }
  // Handles of the objects the field refers to.
  TkvInt64List& GetObjectIDs() { return FObjectIDs; }
  const std::string& GetEvaluatorID() const { return FEvaluatorID; }
  void SetEvaluatorID(const std::string& Value) { FEvaluatorID = Value; }
  const std::string& GetExpression() const { return FExpression; }
  void SetExpression(const std::string& Value) { FExpression = Value; }
  const std::string& GetFieldCode() const { return FFieldCode; }
  void SetFieldCode(const std::string& Value) { FFieldCode = Value; }
  const std::string& GetOverflowFieldCode() const { return FOverflowFieldCode; }
  void SetOverflowFieldCode(const std::string& Value) { FOverflowFieldCode = Value; }
  bool GetFormat2Digits() const { return FFormat2Digits; }
  void SetFormat2Digits(bool Value) { FFormat2Digits = Value; }

  void AssignEntity(const TkvDXFEntity* Source) override;
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  std::string EntName() const override;
  // Builds the field code from its parts when it is empty, else the parts from the code.
  void Loaded(TkvDXFConverter* AConverter) override;

private:
  std::unique_ptr<TkvCADExtendedData> FCache, FDataSet;
  std::vector<TkvDXFField*> FChildFields;
  std::string FEvaluatorID, FExpression, FFieldCode, FOverflowFieldCode;
  bool FFormat2Digits = false;
  TkvInt64List FObjectIDs;
};

class TkvDXFFieldList : public TkvDXFDictionary {
  KV_ENTITY_CLASS(TkvDXFFieldList)
public:
  // A field that leaves the list leaves every remaining field's children too.
  void ChildNotify(TkvDXFEntity* AEntity, TListNotification AAction) override;
};

// Enters the field classes in the type registry; part of the model's start-up.
void RegisterFieldClasses();
