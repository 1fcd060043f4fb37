#pragma once
// Formatted multi-line text: an insert of a private block that the MText parser fills with text
// runs, lines and frames. The MText places that block by its attachment point, direction and
// scale; the block is regenerated on every load.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/entities/Insert.h"

class TkvDXFStyle;
class TkvTableItem;

enum TkvMTextColumnPart : uint8_t {
  mcpInfo = 1,
  mcpLinked = 2,
  mcpDefinedHeight = 4,
  mcpBorders = 8
};

// A group of the text borders of an older file: 1070 or 1040 (a value), 1005 (a frame's handle).
struct TkvMTextBorderGroup {
  int16_t Code = 0;
  int64_t Int = 0; // 1070, 1005
  double Real = 0; // 1040
};

// The columns a text flows through: wrapped at the column width, continued in the next column
// at a column break ("\N") or where a column reaches its height.
struct TkvMTextColumns {
  uint8_t Type = 0; // 0 none, 1 static, 2 dynamic
  int32_t Count = 0;
  double Width = 0;
  double Gutter = 0;
  bool AutoHeight = false;   // dynamic columns: all of the defined height
  bool FlowReversed = false; // kept for writers
  double DefinedHeight = 0;
  std::vector<double> Heights; // dynamic columns of their own heights
  // Files before R2018 keep columns in parts of the text's "ACAD" extended data: the first column
  // of a text has the info, its further columns and its defined height, each further column
  // only its defined height; a text in a frame names the polylines that draw it (the borders).
  // Writers give back the parts a text was read with; none recorded (0) they write the info and
  // the defined height.
  uint8_t Parts = 0;            // TkvMTextColumnPart bits
  int32_t LinkedCount = 0;      // the count the further-columns part gives
  std::vector<uint64_t> Linked; // the handles of the MTexts of the further columns
  std::vector<TkvMTextBorderGroup> Borders;

  // Dynamic columns of the defined height may leave the count to the text: as many as it fills.
  bool CountLeftToText() const { return Type == 2 && AutoHeight && Count == 0; }
  int32_t Limit() const { return CountLeftToText() ? INT32_MAX : Count; }
  bool Active() const { return Type != 0 && Limit() > 0 && Width > 0; }
  // The height at which column AIndex is full; 0 when it has none.
  double HeightOf(int32_t AIndex) const;
};

class TkvDXFMText : public TkvDXFInsert {
  KV_ENTITY_CLASS(TkvDXFMText)
public:
  KV_ENTITY_XML_FORM
  TkvDXFMText();
  ~TkvDXFMText() override;
  void Init() override;

  TkvCADEntities GetEntType() const override { return ceMText; }
  TkvStyleItem* GetTextStyleItem() const override;
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void Loaded(TkvDXFConverter* AConverter) override;
  void ResolveLinks(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  std::string EntName() const override;
  double GetThickness() const override { return GetLineWeight(); }
  // Hundredths of a millimetre; applied while the weight is ByLayer (-1) or 0.
  void SetLWeight(int32_t Value) override;
  // The block is the MText's own: a link from a file is ignored.
  void SetBlockRecordLink(TkvDXFEntity* ALink) override {}
  // The angle then rules the direction: Point1 becomes unset.
  void SetAngle(double Value) override;
  // Fills the block with the runs of the text; ACells (when given) receives the frame
  // entities of cell mode. False when nothing in the block draws.
  virtual bool GenerateTextBlock(TkvDXFConverter* AConverter, std::vector<TkvDXFEntity*>* ACells,
                                 double ACellSize, const TkvColorCAD& ACellColor);

  // ---- properties ----
  // Attachment 1..9 (top left .. bottom right); 10 puts the first baseline at the point.
  uint8_t GetAlign() const { return FAlign; }
  void SetAlign(uint8_t Value) { FAlign = Value; }
  double GetHeight() const { return FHeight; }
  void SetHeight(double Value) { FHeight = Value; }
  bool GetHyphenation() const { return FHyphenation; }
  void SetHyphenation(bool Value) { FHyphenation = Value; }
  float GetLineSpacingFactor() const { return FLineSpacingFactor; }
  void SetLineSpacingFactor(double Value) { FLineSpacingFactor = float(Value); }
  // The same field as the line spacing factor: a reader must not store the rectangle height
  // (DXF group 43) here.
  float GetRectHeight() const { return FLineSpacingFactor; }
  void SetRectHeight(double Value) { FLineSpacingFactor = float(Value); }
  uint8_t GetLineSpacingStyle() const { return FLineSpacingStyle; }
  void SetLineSpacingStyle(uint8_t Value) { FLineSpacingStyle = Value; }
  // The X-axis direction in world coordinates; unset (undefined marker) by default.
  const TFPoint& GetPoint1() const { return FPoint1; }
  void SetPoint1(const TFPoint& Value) { FPoint1 = Value; }
  bool HasPoint1() const { return FPoint1.X != UndefinedCoord && FPoint1.Y != UndefinedCoord; }
  float GetRectWidth() const { return FRectWidth; }
  void SetRectWidth(double Value) { FRectWidth = float(Value); }
  // nullptr while none is set or a placeholder stands in for it.
  TkvDXFStyle* GetStyle() const;
  TkvDXFEntity* GetStyleRef() const;
  void SetStyle(TkvDXFEntity* Value);
  const std::string& GetText() const { return FText; }
  void SetText(const std::string& Value) { FText = Value; }
  // nullptr for a text without columns or column parts.
  const TkvMTextColumns* GetColumns() const { return FColumns.get(); }
  void SetColumns(const TkvMTextColumns& Value);
  // The MText's own block (created with it).
  TkvDXFBlock* GetTextBlock() const { return GetBlock(); }
  // The columns its text filled when it was last laid out (1 for a text in one or none).
  int32_t FilledColumnCount() const { return FFilledColumns; }
  void SetFilledColumnCount(int32_t Value) { FFilledColumns = Value; }

private:
  uint8_t FAlign = 1;
  double FHeight = 0;
  bool FHyphenation = false;
  float FLineSpacingFactor = 1;
  uint8_t FLineSpacingStyle = 1;
  TFPoint FPoint1 = UndefinedFPoint;
  float FRectWidth = 0;
  std::unique_ptr<TkvStyleItem> FTextStyleItem;
  std::string FText;
  TkvEntityPtr<TkvDXFBlock> FOwnBlock;
  std::unique_ptr<TkvMTextColumns> FColumns;
  int32_t FFilledColumns = 1;
};
