#pragma once
// A dimension style: an entry of the DIMSTYLE table holding the dimension variables, its text
// style and the arrow blocks of its four arrow slots. Every read and write of a variable goes
// through GetPropsHolder, so that an override object can answer for its owner style.
#include <cstdint>
#include <memory>

#include "foundation/kvHeadVars.h"
#include "model/DXFTableItems.h"

class TkvDXFStyle;
class TkvDXFBlock;
class TkvCADExtendedData;

enum TkvDimTextPosVert : uint8_t { pvCenter, pvAbove, pvOutSide, pvJIS };

class TkvDXFDimensionStyle : public TkvDXFPenTableItem {
  KV_ENTITY_CLASS(TkvDXFDimensionStyle)
public:
  KV_ENTITY_XML_FORM
  void Init() override;
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  // In a document, every empty arrow slot gets the arrow block of its stored type.
  void Loaded(TkvDXFConverter* AConverter) override;
  void ResolveLinks(TkvDXFConverter* AConverter) override;
  void RemoveReference(TkvDXFEntity* AEntity) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  TkvStyleItem* GetTextStyleItem() const override { return FTextStyleItem.get(); }

  virtual TkvDXFDimensionStyle* GetPropsHolder(TkvDimNameVal AVal, bool AChanged);
  virtual TkvDXFDimensionStyle* GetOwnerStyle() const { return nullptr; }
  virtual TkvDimNameVals GetPropertiesInit() const { return {}; }
  virtual void SetOwnerStyle(TkvDXFDimensionStyle* AStyle) {}

  // The values of AHeader (the default header for nullptr); no text style.
  void InitProps(const TkvHeadVarStruct* AHeader);
  const TkvDimStyle& GetDimProps() const { return FDimProps; }
  void SetDimProps(const TkvDimStyle& Value) { FDimProps = Value; }

  double GetArrowSize() { return Props(vnDIMASZ).Asz; }
  void SetArrowSize(double Value);
  double GetSizeCenterMark() { return Props(vnDIMCEN).Cen; }
  void SetSizeCenterMark(double Value) { Change(vnDIMCEN).Cen = Value; }
  TkvColorCAD GetDIMCLRD() { return Props(vnDIMCLRD).ClrD; }
  void SetDIMCLRD(const TkvColorCAD& Value) { Change(vnDIMCLRD).ClrD = Value; }
  TkvColorCAD GetDIMCLRE() { return Props(vnDIMCLRE).ClrE; }
  void SetDIMCLRE(const TkvColorCAD& Value) { Change(vnDIMCLRE).ClrE = Value; }
  TkvColorCAD GetDIMCLRT() { return Props(vnDIMCLRT).ClrT; }
  void SetDIMCLRT(const TkvColorCAD& Value) { Change(vnDIMCLRT).ClrT = Value; }
  int32_t GetDIMDEC() { return Props(vnDIMDEC).Dec; }
  void SetDIMDEC(int32_t Value) { Change(vnDIMDEC).Dec = Value; }
  double GetExtLineExt() { return Props(vnDIMEXE).Exe; }
  void SetExtLineExt(double Value) { Change(vnDIMEXE).Exe = Value; }
  double GetExtLineOffset() { return Props(vnDIMEXO).Exo; }
  void SetExtLineOffset(double Value) { Change(vnDIMEXO).Exo = Value; }
  double GetTextOffset() { return Props(vnDIMGAP).Gap; }
  void SetTextOffset(double Value) { Change(vnDIMGAP).Gap = Value; }
  double GetDimLFac() { return Props(vnDIMLFAC).LFac; }
  void SetDimLFac(double Value) { Change(vnDIMLFAC).LFac = Value; }
  double GetDIMLWD() { return Props(vnDIMLWD).LwD; }
  void SetDIMLWD(double Value) { Change(vnDIMLWD).LwD = Value; }
  double GetDIMLWE() { return Props(vnDIMLWE).LwE; }
  void SetDIMLWE(double Value) { Change(vnDIMLWE).LwE = Value; }
  double GetScale() { return Props(vnDIMSCALE).Scale; }
  void SetScale(double Value) { Change(vnDIMSCALE).Scale = Value; }
  TkvDimTextPosVert GetTextPosVert() { return TkvDimTextPosVert(Props(vnDIMTAD).Tad & 0xFF); }
  void SetTextPosVert(TkvDimTextPosVert Value) { Change(vnDIMTAD).Tad = Value; }
  bool GetDIMTIH() { return Props(vnDIMTIH).Tih; }
  void SetDIMTIH(bool Value) { Change(vnDIMTIH).Tih = Value; }
  bool GetDIMTOH() { return Props(vnDIMTOH).Toh; }
  void SetDIMTOH(bool Value) { Change(vnDIMTOH).Toh = Value; }
  int32_t GetDIMTIX() { return Props(vnDIMTIX).Tix; }
  void SetDIMTIX(int32_t Value) { Change(vnDIMTIX).Tix = Value; }
  double GetTextHeight() { return Props(vnDIMTXT).Txt; }
  void SetTextHeight(double Value) { Change(vnDIMTXT).Txt = Value; }
  bool GetDIMSAH() { return Props(vnDIMSAH).Sah; }
  void SetDIMSAH(bool Value) { Change(vnDIMSAH).Sah = Value; }
  bool GetDIMSD1() { return Props(vnDIMSD1).SD1; }
  void SetDIMSD1(bool Value) { Change(vnDIMSD1).SD1 = Value; }
  bool GetDIMSD2() { return Props(vnDIMSD2).SD2; }
  void SetDIMSD2(bool Value) { Change(vnDIMSD2).SD2 = Value; }
  bool GetDIMSE1() { return Props(vnDIMSE1).SE1; }
  void SetDIMSE1(bool Value) { Change(vnDIMSE1).SE1 = Value; }
  bool GetDIMSE2() { return Props(vnDIMSE2).SE2; }
  void SetDIMSE2(bool Value) { Change(vnDIMSE2).SE2 = Value; }
  char GetDIMDSEP() { return Props(vnDIMDSEP).DSep; }
  void SetDIMDSEP(char Value) { Change(vnDIMDSEP).DSep = Value; }
  // The text style, or nullptr (also while a placeholder is held).
  TkvDXFStyle* GetTextStyle();
  void SetTextStyle(TkvDXFEntity* Value);

  // Arrow slots by vnDIMBLK, vnDIMBLK1, vnDIMBLK2, vnDIMLRBLK; a slot may hold a placeholder.
  TkvDXFEntity* GetArrowBlock(TkvDimNameVal AVal);
  void SetArrowBlock(TkvDimNameVal AVal, TkvDXFEntity* ABlock);
  TkvDXFEntity* GetDIMBLK() const { return FBlks[0]; }
  // The holder's slot, else the common arrow.
  TkvDXFEntity* GetDimBlk1() { return SlotOrCommon(vnDIMBLK1); }
  TkvDXFEntity* GetDimBlk2() { return SlotOrCommon(vnDIMBLK2); }
  TkvDXFEntity* GetDIMLDRBLK() { return SlotOrCommon(vnDIMLRBLK); }
  bool ReplaceBlock(TkvDXFEntity* ABlockPrev, TkvDXFEntity* ABlockNew);

  void ApplyArrowType(uint8_t AType) { ApplyArrow(vnDIMBLK, AType); }
  void ApplyArrowType1(uint8_t AType) { ApplyArrow(vnDIMBLK1, AType); }
  void ApplyArrowType2(uint8_t AType) { ApplyArrow(vnDIMBLK2, AType); }
  void ApplyArrowTypeL(uint8_t AType) { ApplyArrow(vnDIMLRBLK, AType); }
  uint8_t GetArrowType() const;
  uint8_t GetArrowType1() const;
  uint8_t GetArrowType2() const;
  uint8_t GetArrowTypeL() const;
  void SetArrowType(uint8_t Value);
  void SetArrowType1(uint8_t Value);
  void SetArrowType2(uint8_t Value);
  void SetArrowTypeL(uint8_t Value);
  uint8_t GetFirstArrowType() { return GetDIMSAH() ? GetArrowType1() : GetArrowType(); }
  uint8_t GetSecondArrowType() { return GetDIMSAH() ? GetArrowType2() : GetArrowType(); }
  // Equal first and second arrows become one common arrow again.
  void ApplyFirstArrowType(uint8_t AType);
  void ApplySecondArrowType(uint8_t AType);

  // 0: text inside horizontal; 2: only outside horizontal; 1: neither.
  int32_t GetTextAlign();
  void SetTextAlign(int32_t AValue);
  // AHeight := the text style's fixed height, else DIMTXT; True when DIMTXT was taken.
  bool GetActualTextHeight(double& AHeight);

private:
  const TkvDimStyle& Props(TkvDimNameVal AVal) { return GetPropsHolder(AVal, false)->FDimProps; }
  TkvDimStyle& Change(TkvDimNameVal AVal) { return GetPropsHolder(AVal, true)->FDimProps; }
  TkvDXFEntity* SlotOrCommon(TkvDimNameVal AVal);
  void UpdateSlot(TkvDimNameVal AVal, TkvDXFEntity* AEntity);
  void ApplyArrow(TkvDimNameVal AVal, uint8_t AType);
  void ApplyOwnArrows();

  TkvDXFEntity* FBlks[4] = {}; // by vnDIMBLK .. vnDIMLRBLK
  std::unique_ptr<TkvStyleItem> FTextStyleItem;
  TkvDimStyle FDimProps;
};

// The private dimension style of one dimension or leader: every value not written on it is read
// from its owner style, and the written ones are remembered (FPropertiesInit) and handed to
// writers as extended data.
class TkvDXFDimensionProperties : public TkvDXFDimensionStyle {
  KV_ENTITY_CLASS(TkvDXFDimensionProperties)
public:
  KV_ENTITY_XML_FORM
  void Init() override;
  TkvDXFConverter* GetConverter() const override;
  void SetConverter(TkvDXFConverter* AConverter) override { FConverter = AConverter; }
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  // A placeholder owner is resolved without forgetting the overrides written so far.
  void ResolveLinks(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  // The overridden values as (1070, group code) and value pairs; False when none is overridden.
  bool GetExtData(TkvCADExtendedData* AData) override;

  TkvDXFDimensionStyle* GetPropsHolder(TkvDimNameVal AVal, bool AChanged) override;
  // nullptr also while the owner is a placeholder.
  TkvDXFDimensionStyle* GetOwnerStyle() const override;
  TkvDimNameVals GetPropertiesInit() const override { return FPropertiesInit; }
  // Copies AStyle (which may be a placeholder) and follows it; every override is forgotten.
  void SetOwnerStyle(TkvDXFDimensionStyle* AStyle) override;
  // The owner as held: a style, a placeholder or nullptr.
  TkvDXFEntity* GetOwnerStyleRef() const;
  void SetOwnerStyleRef(TkvDXFEntity* AStyle);
  // Follows AStyle from now on and keeps the overrides (readers: overrides read before the
  // entity's style was set).
  void FollowStyle(TkvDXFEntity* AStyle);

private:
  std::unique_ptr<TkvTableItem> FOwnerStyleItem;
  TkvDimNameVals FPropertiesInit;
  TkvDXFConverter* FConverter = nullptr;
};

// The dimension style of a dimension or leader and its override object, which is made on first
// use and follows the style.
class TkvDimStyleHolder {
public:
  TkvDimStyleHolder();
  ~TkvDimStyleHolder();
  TkvDimStyleHolder(const TkvDimStyleHolder&) = delete;
  TkvDimStyleHolder& operator=(const TkvDimStyleHolder&) = delete;

  TkvStyleItem* GetStyleItem() const { return FDimStyleItem.get(); }
  // The style as held: a style, a placeholder or nullptr.
  TkvDXFEntity* GetStyleRef() const;
  TkvDXFDimensionStyle* GetStyle() const;
  // The override object (when there is one) is given the style and forgets its overrides.
  void SetStyle(TkvDXFEntity* Value);
  TkvDXFDimensionProperties* GetPropertiesIfAny() const;
  // Made on first use, bound to AConverter and given the style.
  TkvDXFDimensionProperties* GetProperties(TkvDXFConverter* AConverter);
  void ClearProperties();
  // Empties both references.
  void Release();
  void SetConverter(TkvDXFConverter* AConverter);
  // The override object's placeholders, then a placeholder style; overrides written while the
  // style was a placeholder are kept.
  void ResolveLinks(TkvDXFConverter* AConverter);
  // Style and override object of ASource (the override object is copied, or emptied).
  void Assign(const TkvDimStyleHolder& ASource, TkvDXFConverter* AConverter);
  // The frame of the overrides in extended data: (1001, "ACAD"), (1000, "DSTYLE"), (1002, "{")
  // and (1002, "}").
  static bool BeginExtData(TkvCADExtendedData* AData);
  static void EndExtData(TkvCADExtendedData* AData);

private:
  std::unique_ptr<TkvStyleItem> FDimStyleItem;
  std::unique_ptr<TkvTableItem> FPropertiesItem;
};

// Makes the DIMSTYLE table create dimension styles for missing names.
void RegisterDimensionStyleClass();
