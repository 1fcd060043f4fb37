#pragma once
// The entity sample: no drawing data, but the document's current settings (its header
// variables) presented as entity properties. Without a document it reads the module's sample
// header and its setters do nothing; every change is announced before and after.
#include <functional>
#include <string>

#include "foundation/kvHeadVars.h"
#include "model/DXFEntity.h"

class TkvDXFDimensionStyle;
class TkvDXFImageEnt;
class TkvDXFStyle;

using TkvObjChangeProperties = std::function<void(TkvDXFEntity* Sender, TkvPropertyType AProp)>;

class TkvDXFEntitySampleCustom : public TkvDXFEntity {
  KV_ENTITY_CLASS(TkvDXFEntitySampleCustom)
public:
  TkvDXFConverter* GetConverter() const override { return FConverter; }
  void SetConverter(TkvDXFConverter* AConverter) override { FConverter = AConverter; }
  void AssignEntity(const TkvDXFEntity* Source) override;
  // Only the document goes: the base release would clear the header's current layer and line
  // type through the setters.
  void ReleaseLinks() override;
  // The document's header, else the sample header.
  const TkvHeadVarStruct& GetHeadVars() const;

  TkvObjChangeProperties OnBeforeChange;
  TkvObjChangeProperties OnAfterChange;

protected:
  // The document's header after OnBeforeChange; nullptr (and no event) without a document.
  TkvHeadVarStruct* BeginChange(TkvPropertyType AProp);
  void EndChange(TkvPropertyType AProp);

private:
  TkvDXFConverter* FConverter = nullptr;
};

class TkvDXFEntitySample : public TkvDXFEntitySampleCustom {
  KV_ENTITY_CLASS(TkvDXFEntitySample)
public:
  KV_ENTITY_XML_FORM
  void Loaded(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;

  TkvColorCAD GetColorCAD() const override { return GetHeadVars().CEColor; }
  void SetColorCAD(const TkvColorCAD& Value) override;
  // Lookups only: nullptr without a document, a table or an entry of that name.
  TkvDXFLayer* GetLayer() const override;
  // A frozen layer or anything but a layer is ignored.
  void SetLayer(TkvDXFEntity* Value) override;
  TkvDXFLineType* GetLineType() const override;
  // nullptr clears the name.
  void SetLineType(TkvDXFEntity* Value) override;
  double GetLineTypeScale() const override { return GetHeadVars().CELTScale; }
  void SetLineTypeScale(double Value) override;
  double GetLineWeight() const override { return GetHeadVars().CELWeight; }
  void SetLineWeight(double Value) override;

  double GetArrowSize() const { return GetHeadVars().DimProps.Asz; }
  void SetArrowSize(double Value);
  TkvDXFImageEnt* GetBackGroundImage() const { return FBackGroundImage; }
  void SetBackGroundImage(TkvDXFImageEnt* Value);
  double GetFilletRadius() const { return GetHeadVars().FilletRadius; }
  void SetFilletRadius(double Value);
  double GetBevelSize() const { return GetFilletRadius(); }
  void SetBevelSize(double Value) { SetFilletRadius(Value); }
  uint8_t GetDimBlk1() const;
  void SetDimBlk1(uint8_t Value);
  uint8_t GetDimBlk2() const;
  void SetDimBlk2(uint8_t Value);
  uint8_t GetDimLrBlk() const { return GetHeadVars().DimProps.Arrows.LrBlk; }
  void SetDimLrBlk(uint8_t Value);
  double GetDimExtLineExt() const { return GetHeadVars().DimProps.Exe; }
  void SetDimExtLineExt(double Value);
  double GetDimExtLineOffset() const { return GetHeadVars().DimProps.Exo; }
  void SetDimExtLineOffset(double Value);
  double GetDimLFac() const { return GetHeadVars().DimProps.LFac; }
  void SetDimLFac(double Value);
  int32_t GetDimPrecision() const { return GetHeadVars().DimProps.Dec; }
  void SetDimPrecision(int32_t Value);
  double GetDimScale() const { return GetHeadVars().DimProps.Scale; }
  void SetDimScale(double Value);
  TkvDXFDimensionStyle* GetDimStyle() const;
  void SetDimStyle(TkvDXFDimensionStyle* Value);
  int32_t GetDimTextAlign() const;
  void SetDimTextAlign(int32_t Value);
  int32_t GetDimForceText() const { return GetHeadVars().DimProps.Tix; }
  void SetDimForceText(int32_t Value);
  double GetDimTextHeight() const;
  void SetDimTextHeight(double Value);
  TkvColorCAD GetDimTextColor() const { return GetHeadVars().DimProps.ClrT; }
  void SetDimTextColor(const TkvColorCAD& Value);
  double GetDimTextOffset() const { return GetHeadVars().DimProps.Gap; }
  void SetDimTextOffset(double Value);
  uint8_t GetDimTextPosVert() const { return uint8_t(GetHeadVars().DimProps.Tad & 0xFF); }
  void SetDimTextPosVert(uint8_t Value);
  std::string GetFontName() const;
  double GetFontHeight() const { return GetHeadVars().TextSize; }
  void SetFontHeight(double Value);
  int32_t GetPointDisplayMode() const { return GetHeadVars().PointDisplayMode; }
  void SetPointDisplayMode(int32_t Value);
  double GetPointDisplaySize() const { return GetHeadVars().PointDisplaySize; }
  void SetPointDisplaySize(double Value);
  TkvDXFStyle* GetTextStyle() const;
  void SetTextStyle(TkvDXFStyle* Value);
  double GetTextRotation() const { return FTextRotation; }
  void SetTextRotation(double Value);

private:
  // Makes sure BLOCKS holds the block of the arrow type.
  void EnsureArrowBlock(uint8_t AType);
  TkvDXFEntity* FindInSection(int ASection, const std::string& AName) const;

  TkvDXFImageEnt* FBackGroundImage = nullptr; // not owned
  double FTextRotation = 0;
};
