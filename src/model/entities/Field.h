#pragma once
// Fields: an expression with its evaluator, the value it evaluated to when the drawing was saved
// and its child fields. Table cells point to fields and show a child's cached value. The field
// list is the dictionary of the objects section that holds them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/DXFContainers.h"
#include "model/DXFTableItems.h"

class TkvCADExtendedData;

class TkvDXFField : public TkvDXFOwneredItem {
  KV_ENTITY_CLASS(TkvDXFField)
public:
  TkvDXFField();
  ~TkvDXFField() override;

  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void Loaded(TkvDXFConverter* AConverter) override;
  std::string EntName() const override;

  // The evaluated value; the item of code 301 is the text a cell shows.
  TkvCADExtendedData* GetCache() const { return FCache.get(); }
  TkvCADExtendedData* GetDataSet() const { return FDataSet.get(); }
  // Not owned: the children are fields of the same document.
  std::vector<TkvDXFField*>& ChildFields() { return FChildFields; }
  const std::vector<TkvDXFField*>& ChildFields() const { return FChildFields; }
  std::vector<int64_t>& ObjectIDs() { return FObjectIDs; }
  const std::string& GetEvaluatorID() const { return FEvaluatorID; }
  void SetEvaluatorID(const std::string& Value) { FEvaluatorID = Value; }
  const std::string& GetExpression() const { return FExpression; }
  void SetExpression(const std::string& Value) { FExpression = Value; }
  const std::string& GetFieldCode() const { return FFieldCode; }
  void SetFieldCode(const std::string& Value) { FFieldCode = Value; }
  bool GetFormat2Digits() const { return FFormat2Digits; }
  void SetFormat2Digits(bool Value) { FFormat2Digits = Value; }
  const std::string& GetOverflowFieldCode() const { return FOverflowFieldCode; }
  void SetOverflowFieldCode(const std::string& Value) { FOverflowFieldCode = Value; }
  // The string of the cache item of code 301; False when there is none.
  bool GetCachedText(std::string& AText) const;

private:
  void AssignField(const TkvDXFField* S, std::vector<const TkvDXFField*>& APath);

  std::unique_ptr<TkvCADExtendedData> FCache;
  std::vector<TkvDXFField*> FChildFields;
  std::unique_ptr<TkvCADExtendedData> FDataSet;
  std::string FEvaluatorID;
  std::string FExpression;
  std::string FFieldCode;
  bool FFormat2Digits = false;
  std::vector<int64_t> FObjectIDs;
  std::string FOverflowFieldCode;
};

// The FIELDLIST dictionary: a field leaving it leaves every other field's child list too.
class TkvDXFFieldList : public TkvDXFDictionary {
  KV_ENTITY_CLASS(TkvDXFFieldList)
public:
  void ChildNotify(TkvDXFEntity* AEntity, TListNotification AAction) override;
};
