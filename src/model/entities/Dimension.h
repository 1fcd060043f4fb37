#pragma once
// DIMENSION: an insert of the block that draws the measurement. It keeps its definition points,
// flags, text override and dimension style, and the variables that differ from the style in a
// private override object. A rotated or aligned dimension that has no block of its own (or one
// this system generated) gets its block generated when it is loaded outside a file load.
#include <cstdint>
#include <memory>
#include <string>

#include "model/entities/DimStyle.h"
#include "model/entities/Insert.h"

class TkvDXFDimension : public TkvDXFInsert {
  KV_ENTITY_CLASS(TkvDXFDimension)
public:
  KV_ENTITY_XML_FORM
  // ---- overrides ----
  bool BeginExtData(TkvCADExtendedData* AData) override;
  void EndExtData(TkvCADExtendedData* AData) override;
  TkvStyleItem* GetDimStyleItem() const override;
  // The text style's holder of the override object (or of the style); creates nothing.
  TkvStyleItem* GetTextStyleItem() const override;
  TkvCADEntities GetEntType() const override { return ceDimension; }
  int32_t GetFlags() const override { return FFlags; }
  void SetFlags(int32_t Value) override { FFlags = Value; }
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void Loaded(TkvDXFConverter* AConverter) override;
  void ResolveLinks(TkvDXFConverter* AConverter) override;
  void SetConverter(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  // The overrides between (1001, "ACAD"), (1000, "DSTYLE"), (1002, "{") and (1002, "}").
  bool GetExtData(TkvCADExtendedData* AData) override;
  TFPoint GetBlockOffset() const override { return {}; }
  // A generated block ("kvDim" in its name) is not taken: it is generated anew.
  void SetBlockRecordLink(TkvDXFEntity* ALink) override;

  // ---- the dimension ----
  // "*kvDim" and the document's dimension counter, which advances until the name is free.
  static void GetNewBlockName(TkvDXFConverter* AConverter, std::string& AName);
  // No block, or a block this system generated.
  bool NeedsGeneratedBlock() const;
  // Builds the block of a rotated or aligned dimension (DimensionBlock.cpp).
  void GenerateBlock(TkvDXFConverter* AConverter);

  const TFPoint& GetArcDefPoint() const { return FArcDefPoint; }
  void SetArcDefPoint(const TFPoint& Value) { FArcDefPoint = Value; }
  const TFPoint& GetDefPoint() const { return FDefPoint; }
  void SetDefPoint(const TFPoint& Value) { FDefPoint = Value; }
  const TFPoint& GetLinDefPoint1() const { return FLinDefPoint1; }
  void SetLinDefPoint1(const TFPoint& Value) { FLinDefPoint1 = Value; }
  const TFPoint& GetLinDefPoint2() const { return FLinDefPoint2; }
  void SetLinDefPoint2(const TFPoint& Value) { FLinDefPoint2 = Value; }
  const TFPoint& GetRadDefPoint() const { return FRadDefPoint; }
  void SetRadDefPoint(const TFPoint& Value) { FRadDefPoint = Value; }
  const TFPoint& GetMiddlePoint() const { return FMiddlePoint; }
  void SetMiddlePoint(const TFPoint& Value) { FMiddlePoint = Value; }
  TkvDXFEntity* GetAssociated() const { return FAssociated; }
  void SetAssociated(TkvDXFEntity* Value) { FAssociated = Value; }
  const std::string& GetTextOverride() const { return FTextOverride; }
  void SetTextOverride(const std::string& Value) { FTextOverride = Value; }
  double GetTextRotation() const { return FTextRotation; }
  void SetTextRotation(double Value) { FTextRotation = Value; }
  TkvDimensionType GetDimType() const { return TkvDimensionType(FFlags & 7); }

  // The style without overrides; a placeholder until links are resolved reads as nullptr.
  TkvDXFDimensionStyle* GetStyle() const { return FStyles.GetStyle(); }
  TkvDXFEntity* GetStyleRef() const { return FStyles.GetStyleRef(); }
  // Also gives the override object the style, which forgets every override.
  void SetStyle(TkvDXFEntity* Value) { FStyles.SetStyle(Value); }
  // The override object, created (and given the style) on first use.
  TkvDXFDimensionProperties* GetProperties() { return FStyles.GetProperties(GetConverter()); }
  // nullptr when the dimension has none yet.
  TkvDXFDimensionProperties* GetPropertiesIfAny() const { return FStyles.GetPropertiesIfAny(); }

  // ---- the dimension variables, read and written through the override object ----
  double GetArrowSize();
  void SetArrowSize(double Value);
  TkvDXFEntity* GetDIMBLK();
  void SetDIMBLK(TkvDXFEntity* Value);
  TkvDXFEntity* GetDimBlk1();
  void SetDimBlk1(TkvDXFEntity* Value);
  TkvDXFEntity* GetDimBlk2();
  void SetDimBlk2(TkvDXFEntity* Value);
  TkvDXFEntity* GetDIMLDRBLK();
  void SetDIMLDRBLK(TkvDXFEntity* Value);
  TkvColorCAD GetDIMCLRD();
  void SetDIMCLRD(const TkvColorCAD& Value);
  TkvColorCAD GetDIMCLRE();
  void SetDIMCLRE(const TkvColorCAD& Value);
  TkvColorCAD GetDIMCLRT();
  void SetDIMCLRT(const TkvColorCAD& Value);
  double GetDIMLWD();
  void SetDIMLWD(double Value);
  double GetDIMLWE();
  void SetDIMLWE(double Value);
  bool GetDIMSAH();
  void SetDIMSAH(bool Value);
  bool GetDIMSD1();
  void SetDIMSD1(bool Value);
  bool GetDIMSD2();
  void SetDIMSD2(bool Value);
  bool GetDIMSE1();
  void SetDIMSE1(bool Value);
  bool GetDIMSE2();
  void SetDIMSE2(bool Value);
  bool GetDIMTIH();
  void SetDIMTIH(bool Value);
  bool GetDIMTOH();
  void SetDIMTOH(bool Value);
  double GetExtLineExt();
  void SetExtLineExt(double Value);
  double GetExtLineOffset();
  void SetExtLineOffset(double Value);
  int32_t GetForceText();
  void SetForceText(int32_t Value);
  double GetMeasurementsScale();
  void SetMeasurementsScale(double Value);
  int32_t GetPrecision();
  void SetPrecision(int32_t Value);
  int32_t GetTextAlign();
  void SetTextAlign(int32_t Value);
  double GetTextHeight();
  void SetTextHeight(double Value);
  double GetTextOffset();
  void SetTextOffset(double Value);
  TkvDimTextPosVert GetTextPosVert();
  void SetTextPosVert(TkvDimTextPosVert Value);
  TkvDXFStyle* GetTextStyle();
  void SetTextStyle(TkvDXFEntity* Value);
  // 255 (not set) reads as 0.
  uint8_t GetArrowType();
  void SetArrowType(uint8_t Value);
  // Without DIMSAH both read the common type.
  uint8_t GetArrowType1();
  // Makes the arrows separate: the other arrow keeps the common type it had.
  void SetArrowType1(uint8_t Value);
  uint8_t GetArrowType2();
  void SetArrowType2(uint8_t Value);
  uint8_t GetArrowTypeL();
  void SetArrowTypeL(uint8_t Value);
  // The text style's fixed height, else DIMTXT.
  double GetActualTextHeight();

private:
  void SetArrowTypeSeparately(bool AFirst, uint8_t Value);

  TFPoint FArcDefPoint;
  TkvDXFEntity* FAssociated = nullptr; // not owned
  TFPoint FDefPoint;
  TkvDimStyleHolder FStyles; // the style and the override object
  int32_t FFlags = 0;
  TFPoint FLinDefPoint1;
  TFPoint FLinDefPoint2;
  TFPoint FMiddlePoint;
  TFPoint FRadDefPoint;
  std::string FTextOverride;
  double FTextRotation = 0;
};

// Enters the dimension and leader classes in the global type registry.
void RegisterDimensionClasses();
