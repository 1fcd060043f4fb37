#pragma once
// The base of the entities SVG elements become: a block reference whose style values are read
// from its own property record when it set them and from its parent element otherwise.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/kvConstsEnums.h"
#include "model/DXFNameIndex.h"
#include "model/entities/Insert.h"
#include "readers/svg_dwf_stl/kvDefinitions.h"

class TkvDXFTable;

class TkvSVGContainer : public TkvDXFInsert {
  KV_ENTITY_CLASS(TkvSVGContainer)
public:
  TkvSVGContainer();
  ~TkvSVGContainer() override;
  // The property record of the class's kind, seeded without mask bits, so that only the root of
  // a tree shows the seeds: stroke and fill by block, line weight by block.
  void Init() override;
  TkvEntClass GetEntClass() const override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  // Rebuilds the private block (named and registered at the first load) and places it with
  // GetTransform.
  void Loaded(TkvDXFConverter* AConverter) override;
  // Takes SVG elements only; the child's owner becomes this element.
  int32_t AddEntity(TkvEntityPtr<> AEntity) override;
  // A copy keeps its own private block.
  void SetBlockRecordLink(TkvDXFEntity* ALink) override {}

  // ---- generation into the private block ----
  virtual void CreateFill(TkvDXFEntity* AEntity);
  virtual void CreateFillByList(std::span<TkvDXFEntity* const> AList);
  // The fill bounded by the outlines, unloaded; nullptr when none is drawn. Reads only the
  // element, its parents, the outlines and the gradient or pattern.
  TkvEntityPtr<> MakeFill(std::span<TkvDXFEntity* const> AList) const;
  virtual void ClearEntities() {}
  virtual void BuildEntities() {}
  // ClearEntities and BuildEntities leave the children in the private block as they are.
  virtual bool BuildKeepsChildren() const { return false; }
  // The matrix that places the private block.
  virtual TFMatrix GetTransform() const { return GetTransformMatrix(); }
  // Colour, layer, weight, line type, scale and visibility of the stroke: ApplyStrokeLinks, then
  // ApplyStrokeOwn.
  void ApplyStroke(TkvDXFEntity* AEntity);
  // The layer and the line type, counted references of the document.
  void ApplyStrokeLinks(TkvDXFEntity* AEntity) const;
  // What else ApplyStroke sets, held by AEntity alone: reads only the element and its parents,
  // so it may run ahead of the load on any thread.
  void ApplyStrokeOwn(TkvDXFEntity* AEntity) const;
  // One outline: its fill, then the outline itself when it has a stroke colour and width.
  void AddStrokeEntity(TkvEntityPtr<> AEntity);
  // Outlines of one shape: one fill beneath them all, then the outlines with a stroke colour.
  // Takes every entity of AList (those not added are freed here). AOwnStrokeApplied: each
  // entity had ApplyStrokeOwn already.
  void AddStrokeEntities(std::span<TkvEntityPtr<>> AList, bool AOwnStrokeApplied = false);
  // The layer that the loads of this element and of what it generates give each of them that
  // has none: looked up once, and given to the element (which its outlines take it from).
  TkvDXFLayer* TakeDefaultLayer();
  // Appends the stroked outline AEntity (ApplyStroke done; loaded when ALoaded): cut into the
  // dashes of the stroke's dash array, or as the dot of its cap where it has no length.
  void AddStrokeOutline(TkvEntityPtr<> AEntity, bool ALoaded = false);
  // Whether AddStrokeOutline does more with AEntity (loaded) than append it.
  bool StrokesOwnWay(const TkvDXFEntity* AEntity) const;
  // Loads the generated entity and appends it (AIndex < 0) or inserts it at AIndex.
  void AddGenerated(TkvEntityPtr<> AEntity, int32_t AIndex = -1);
  // The private block's name; empty before the first load.
  std::string GetBlockName() const;
  // Ahead of the first load, on any thread: names the private block as that load would when the
  // name is free, and answers the name's key in the name index; an empty key when the block has
  // a name or an owner. Reads only the element.
  TkvDXFNameKey NameBlockAhead();
  // Just before that load (in document order): keeps the name when it is still free, ABlocks
  // (the document's BLOCKS) then filing the block under AKey; drops it otherwise, for the load
  // to name the block as ever.
  void ClaimBlockName(const TkvDXFConverter& AConverter, TkvDXFTable& ABlocks, TkvDXFNameKey AKey);

  virtual TsvgEntity GetSVGType() const { return svgContainer; }
  // 1 pen and brush, 2 font, 3 (and anything else) every value.
  virtual int32_t GetPropertiesKind() const { return 3; }

  // The parent element (not the entity owner, which is the block holding the element).
  TkvSVGContainer* GetOwnerContainer() const { return FContainer; }
  void SetOwnerContainer(TkvSVGContainer* Value) { FContainer = Value; }
  const std::string& GetID() const;
  // An empty id holds no string.
  void SetID(const std::string& Value);
  bool GetIsLoaded() const { return ClassBit(cLoaded); }
  void SetIsLoaded(bool Value) { SetClassBit(cLoaded, Value); }
  // The element's own transform; the identity when none is stored.
  TFMatrix GetTransformMatrix() const;
  // The identity drops the stored matrix.
  void SetTransformMatrix(const TFMatrix& Value);
  bool HasTransformMatrix() const { return FTMatrix != nullptr; }
  TsvgPropertiesBase* GetProperties() const { return FProperties; }

  // ---- extended data: the element's attributes as key/value items ----
  bool BeginExtData(TkvCADExtendedData* AData) override;
  void EndExtData(TkvCADExtendedData* AData) override;
  // The header, WriteExtData and the closing brace; True when anything was written.
  bool GetExtData(TkvCADExtendedData* AData) override;
  // Items whose codes are the keys they followed (as the DXF reader hands them over); every
  // value read is set through its setter.
  void SetExtData(TkvCADExtendedData* AData) override;
  // Appends the key/value pairs; the values are the resolved ones.
  virtual void WriteExtData(TkvCADExtendedData* AData);
  // One item whose key the classes above did not know.
  virtual void ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) {}

  // ---- style values: the element's own when set, else its parent's, up to the root ----
  uint8_t GetDisplay() const;
  uint8_t GetEntVis() const;
  TkvFillColor GetFillColor() const;
  float GetFillOpacity() const;
  uint8_t GetFillRule() const;
  std::string GetFontName() const;
  float GetFontSize() const;
  uint8_t GetFontStretch() const;
  TmvFontStyles GetFontStyles() const;
  uint8_t GetFontVariant() const;
  float GetFontWeight() const;
  float GetOpacity() const;
  TColor GetStrokeColor() const;
  TkvDXFLineType* GetStrokeDashArray() const;
  float GetStrokeDashOffset() const;
  uint8_t GetStrokeLineCap() const;
  uint8_t GetStrokeLineJoin() const;
  float GetStrokeMiterlimit() const;
  float GetStrokeOpacity() const;
  float GetStrokeWidth() const;
  uint8_t GetTextAnchor() const;
  uint8_t GetTextDecoration() const;
  uint8_t GetVectorEffect() const;

  // Each setter marks the value as the element's own (when its record stores it), also when
  // it equals the inherited one.
  void SetDisplay(uint8_t Value);
  void SetEntVis(uint8_t Value);
  void SetFillColor(const TkvFillColor& Value);
  void SetFillOpacity(float Value);
  void SetFillRule(uint8_t Value);
  // Trimmed of blanks.
  void SetFontName(const std::string& Value);
  void SetFontSize(float Value);
  void SetFontStretch(uint8_t Value);
  void SetFontStyles(TmvFontStyles Value);
  void SetFontVariant(uint8_t Value);
  void SetFontWeight(float Value);
  void SetOpacity(float Value);
  void SetStrokeColor(TColor Value);
  void SetStrokeDashArray(TkvDXFLineType* Value);
  void SetStrokeDashOffset(float Value);
  void SetStrokeLineCap(uint8_t Value);
  void SetStrokeLineJoin(uint8_t Value);
  void SetStrokeMiterlimit(float Value);
  void SetStrokeOpacity(float Value);
  void SetStrokeWidth(double Value);
  void SetTextAnchor(uint8_t Value);
  void SetTextDecoration(uint8_t Value);
  void SetVectorEffect(uint8_t Value);

  // The nineteen stroke, fill, font and text values of ASource as it resolves them, each set
  // here (display, visibility, opacity and vector effect stay).
  void CopyProps(const TkvSVGContainer& ASource);
  // Not hidden: visibility 0 and display other than 16.
  bool IsVisible() const;

  // AColor's low three bytes with the transparency of AOpacity in the top byte (0 opaque, 255
  // transparent).
  static TColor ApplyColorOpacity(TColor AColor, double AOpacity);

  // Extended-data helpers of the element classes: a key item (its value follows), and any
  // numeric item read as a number.
  static void WriteKey(TkvCADExtendedData* AData, int16_t AKey);
  static double ItemNumber(const TkvCADExtendedData* AData, int32_t AIndex);
  // A 2D or 3D point item (Z 0 for a 2D one).
  static TFPoint ItemPoint(const TkvCADExtendedData* AData, int32_t AIndex);

protected:
  // The private block of an element that has none (a copy, an element read back).
  TkvDXFBlock* EnsureBlock();
  // Room in the element object for its property record of AKind, where the class keeps one
  // there (see NewSVGPropertiesIn); nullptr: the record is allocated apart.
  virtual void* PropertiesRoom(int32_t AKind) { return nullptr; }
  // The entities of a list as plain pointers, for a fill; most shapes have one outline, for
  // which no list is made.
  class TOutlines {
  public:
    explicit TOutlines(std::span<const TkvEntityPtr<>> AList);
    std::span<TkvDXFEntity* const> Get() const;

  private:
    TkvDXFEntity* FOne = nullptr;
    std::vector<TkvDXFEntity*> FMany;
  };

private:
  // The container whose record answers for AMask: this one when it set the value (or is the
  // root), else the nearest ancestor that did.
  const TkvSVGContainer* Holder(TkvPropertiesMask AMask) const;
  void Mark(TkvPropertiesMask AMask);
  // A new record of the class's kind, the old one freed; ResetProperties frees it.
  void NewProperties();
  void ResetProperties();
  template <class R>
  R Resolved(TkvPropertiesMask AMask, R (TsvgPropertiesBase::*AGet)() const) const;
  template <class V>
  void Store(TkvPropertiesMask AMask, void (TsvgPropertiesBase::*ASet)(V), V AValue);

  // The element's flags, among the insert's.
  static constexpr uint8_t cLoaded = cFirstFreeBit;
  // Set while one outline's fill is made: it goes after what the block holds.
  static constexpr uint8_t cSingleFillAppends = cFirstFreeBit << 1;
  // FProperties lies in PropertiesRoom.
  static constexpr uint8_t cPropertiesInObject = cFirstFreeBit << 2;
  TkvSVGContainer* FContainer = nullptr;
  // Few elements have an id.
  std::unique_ptr<std::string> FID;
  TsvgPropertiesBase* FProperties = nullptr; // owned
  std::unique_ptr<TFMatrix> FTMatrix;
  // The private block between ReleaseLinks and FreeOwnedData.
  TkvDXFBlock* FPrivateBlock = nullptr;
};
