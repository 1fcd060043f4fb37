#pragma once
// A shape: a text whose single character is a shape of an SHX shape file, found by name among
// the shape files of the document's shape-file styles.
#include <cstdint>
#include <string>

#include "model/entities/Text.h"

class TkvDXFShape : public TkvDXFText {
  KV_ENTITY_CLASS(TkvDXFShape)
public:
  void Init() override;
  TkvCADEntities GetEntType() const override { return ceShape; }
  void Loaded(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  // One byte per character: the low eight bits of its code.
  void EncodeText(const std::string& AText, int32_t ACodePage, std::string& S) const override;
  // The upper-cased primary font file name of the style; without style the text's.
  std::string GetSHXFont() const override;
  bool GetIsEmpty() const override { return FText.empty(); }

  const std::string& GetShapeName() const { return FShapeName; }
  void SetShapeName(const std::string& Value) { FShapeName = Value; }
  uint16_t GetShapeNumber() const { return FShapeNumber; }
  void SetShapeNumber(uint16_t Value) { FShapeNumber = Value; }

private:
  std::string FShapeName;
  uint16_t FShapeNumber = 0;
};
