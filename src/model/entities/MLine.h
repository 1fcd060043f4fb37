#pragma once
// Multilines (MLINE): parallel lines along one vertex path, one per element of the multiline
// style (MLINESTYLE), optionally with a filled band between the outermost elements. The multiline
// is an insert of a private block that loading fills with 3D polylines and the fill polygon, so
// walks and writers treat it like any other block reference.
#include <cstdint>
#include <memory>
#include <vector>

#include "model/DXFTableItems.h"
#include "model/entities/Insert.h"

class TkvDXFBlock;

// One element of a style: offset, colour and line type.
class TkvMLineEntry : public TkvDXFEntity {
  KV_ENTITY_CLASS(TkvMLineEntry)
public:
  TkvMLineEntry();
  ~TkvMLineEntry() override;

  TkvColorCAD GetColorCAD() const override { return FColor; }
  void SetColorCAD(const TkvColorCAD& Value) override { FColor = Value; }
  TkvDXFLineType* GetLineType() const override;
  // The line type or a placeholder for it.
  TkvDXFEntity* GetLineTypeRef() const;
  // A line type, a placeholder or nullptr; anything else is ignored.
  void SetLineType(TkvDXFEntity* Value) override;
  double GetOffset() const { return FOffset; }
  void SetOffset(double Value) { FOffset = Value; }

  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void ResolveLinks(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;

private:
  TkvColorCAD FColor;
  std::unique_ptr<TkvTableItem> FLineTypeItem;
  double FOffset = 0;
};

// The style: its elements in order, the fill flag (bit 1 of the flags) and the fill colour.
class TkvMLineStyle : public TkvDXFCustomColor {
  KV_ENTITY_CLASS(TkvMLineStyle)
public:
  static constexpr int32_t cFillOn = 0x1;

  TkvMLineStyle();
  ~TkvMLineStyle() override;

  int32_t GetCount() const override { return int32_t(FEntries.size()); }
  TkvDXFEntity* GetEntity(int32_t AIndex) const override { return GetEntry(AIndex); }
  // The list index error outside the elements.
  TkvMLineEntry* GetEntry(int32_t AIndex) const;
  // Appends a new element (the readers' way of filling a style).
  TkvMLineEntry* NewEntry(double AOffset, const TkvColorCAD& AColor, TkvDXFEntity* ALType);
  // Takes elements only.
  bool InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) override;
  void Clear(bool ADoFree) override;
  void FreeOwnedData() override;
  // The flags word and a new element for every element of a style.
  void AssignEntity(const TkvDXFEntity* Source) override;

private:
  std::vector<TkvMLineEntry*> FEntries; // owned
};

// One vertex of a multiline: the point, the direction of the segment starting here, the miter,
// and per style element a list of distances: item 0 along the miter, the others along the
// direction (pairs bound the visible runs).
class TkvMVertex : public TkvDXFEntity {
  KV_ENTITY_CLASS(TkvMVertex)
public:
  const TFPoint& GetPoint() const { return FPoint; }
  void SetPoint(const TFPoint& Value) { FPoint = Value; }
  const TFPoint& GetDirection() const { return FDirection; }
  void SetDirection(const TFPoint& Value) { FDirection = Value; }
  const TFPoint& GetMiter() const { return FMiter; }
  void SetMiter(const TFPoint& Value) { FMiter = Value; }

  // Completes the last list, then starts a new empty one (once per element).
  void NewList();
  // Appends to the last list (a first list is started when there is none).
  void Add(float Value);
  // Pads the last list with zeros to two values.
  void Complete();
  int32_t ParamsCount() const { return int32_t(FParams.size()); }
  // The list index error outside the lists and their values.
  int32_t GetPCount(int32_t AIndex) const;
  float GetParam(int32_t AList, int32_t AIndex) const;
  void SetParam(int32_t AList, int32_t AIndex, float Value);

  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void AssignEntity(const TkvDXFEntity* Source) override;

private:
  TFPoint FPoint;
  TFPoint FDirection;
  TFPoint FMiter;
  std::vector<std::vector<float>> FParams;
};

class TkvCADMLine : public TkvDXFInsert {
  KV_ENTITY_CLASS(TkvCADMLine)
public:
  KV_ENTITY_XML_FORM
  // The vertices have no XML form of their own.
  void SubEntitiesToXML(TkvNode* ANode, TkvXMLModes AMode) override {}
  static constexpr int32_t cClosed = 0x2;

  TkvCADMLine();
  ~TkvCADMLine() override;
  void Init() override;

  TkvCADEntities GetEntType() const override { return ceMLine; }
  int32_t GetFlags() const override { return FFlags; }
  void SetFlags(int32_t Value) override { FFlags = Value; }
  uint8_t GetJustify() const { return FJustify; }
  void SetJustify(uint8_t Value) { FJustify = Value; }
  double GetScaleFactor() const { return FScaleFactor; }
  void SetScaleFactor(double Value) { FScaleFactor = Value; }
  const TFPoint& GetStartPoint() const { return FStartPoint; }
  void SetStartPoint(const TFPoint& Value) { FStartPoint = Value; }
  // The style, or nullptr (also while a placeholder stands in for it).
  TkvMLineStyle* GetStyle() const;
  TkvDXFEntity* GetStyleRef() const { return FStyle; }
  // A style, a placeholder or nullptr; not owned.
  void SetStyle(TkvDXFEntity* Value);
  TkvDXFBlock* GetPrivateBlock() const { return FPrivateBlock; }
  // Once the reader gave one; a multiline that has none takes the by-block colour.
  void SetColorCAD(const TkvColorCAD& Value) override;

  // ---- the vertices ----
  int32_t GetCount() const override { return int32_t(FItems.size()); }
  TkvDXFEntity* GetEntity(int32_t AIndex) const override { return GetItem(AIndex); }
  void SetEntity(int32_t AIndex, TkvDXFEntity* AEntity) override;
  int32_t IndexOfEntity(const TkvDXFEntity* AEntity) const override;
  TkvDXFEntity* DeleteEntity(int32_t AIndex) override;
  int32_t ItemsCount() const { return GetCount(); }
  // The list index error outside the vertices.
  TkvMVertex* GetItem(int32_t AIndex) const;
  // Takes vertices only.
  bool InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) override;
  void Clear(bool ADoFree) override;

  // The insertion point stays (0, 0, 0) and only the private block is ever referenced.
  void SetPoint(const TFPoint& Value) override {}
  void SetBlockRecordLink(TkvDXFEntity* ALink) override {}
  void SetBlockRecord(TkvDXFEntity* Value) override;
  // Appends a copy of each vertex of a multiline.
  void AssignAttribs(const TkvDXFInsert* ASource) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void ResolveLinks(TkvDXFConverter* AConverter) override;
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  // Rebuilds the private block from the style and the vertices, then places it.
  void Loaded(TkvDXFConverter* AConverter) override;

private:
  void BuildElement(TkvDXFConverter* AConverter, int32_t AElement, const TkvMLineEntry* AEntry);
  void BuildFill(TkvDXFConverter* AConverter, const TkvMLineStyle* AStyle);

  int32_t FFlags = 0;
  uint8_t FJustify = 0;
  std::vector<TkvMVertex*> FItems; // owned
  TkvDXFEntity* FStyle = nullptr;
  double FScaleFactor = 0;
  TFPoint FStartPoint;
  TkvDXFBlock* FPrivateBlock = nullptr; // owned
  bool FColorGiven = false;
};

// Enters the multiline classes in the global type registry and makes styles the entries the
// document creates in its multiline-style collection.
void RegisterMLineClasses();
