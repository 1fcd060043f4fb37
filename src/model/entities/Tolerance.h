#pragma once
// A feature-control frame: an MText whose text is the frame's formatted string, parsed in cell
// mode so that the parser returns the frame boxes and separators. Text height, style, gap and
// colours come from the dimension style unless the entity sets them.
#include <memory>
#include <optional>

#include "model/entities/MText.h"

class TkvDXFDimensionStyle;

class TkvDXFTolerance : public TkvDXFMText {
  KV_ENTITY_CLASS(TkvDXFTolerance)
public:
  KV_ENTITY_XML_FORM
  TkvDXFTolerance();
  ~TkvDXFTolerance() override;

  TkvCADEntities GetEntType() const override { return ceTolerance; }
  TkvStyleItem* GetDimStyleItem() const override { return FDimStyleItem.get(); }
  bool BeginExtData(TkvCADExtendedData* AData) override;
  void EndExtData(TkvCADExtendedData* AData) override;
  // The dimension variables the entity sets (line colour, text style, scale, height).
  bool GetExtData(TkvCADExtendedData* AData) override;
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void Loaded(TkvDXFConverter* AConverter) override;
  void ResolveLinks(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  // Without ACells: the frame boxes go into the block, in DimlineColor, with cells of twice the
  // text height.
  bool GenerateTextBlock(TkvDXFConverter* AConverter, std::vector<TkvDXFEntity*>* ACells,
                         double ACellSize, const TkvColorCAD& ACellColor) override;

  const TkvColorCAD& GetDimlineColor() const { return FDimlineColor; }
  void SetDimlineColor(const TkvColorCAD& Value) { FDimlineColor = Value; }
  float GetDimScaleOverall() const { return FDimScaleOverall; }
  void SetDimScaleOverall(double Value) { FDimScaleOverall = float(Value); }
  // nullptr while none is set or a placeholder stands in for it.
  TkvDXFDimensionStyle* GetDimStyle() const;
  TkvDXFEntity* GetDimStyleRef() const;
  // Takes a dimension style or a placeholder.
  void SetDimStyle(TkvDXFEntity* Value);
  // The entity's own gap, else the dimension style's DIMGAP, else 0.
  double GetGAP() const;
  // A value of (about) 0 goes back to the dimension style's gap.
  void SetGAP(double Value);
  bool HasOwnGAP() const { return FGAP.has_value(); }

private:
  TkvColorCAD FDimlineColor;
  float FDimScaleOverall = 1;
  std::unique_ptr<TkvStyleItem> FDimStyleItem;
  std::optional<double> FGAP;
};
