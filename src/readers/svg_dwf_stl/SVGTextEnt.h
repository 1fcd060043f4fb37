#pragma once
// SVG text: text, tspan and tref content as document texts, one per run, and text on a path.
#include <memory>
#include <string>
#include <vector>

#include "fonts/TTFGlyph.h"
#include "readers/svg_dwf_stl/SVGShapes.h"

class TkvDXFStyle;
class TkvDXFText;

class TkvSVGText : public TkvSVGPoint {
  KV_ENTITY_CLASS(TkvSVGText)
public:
  void Init() override;
  TsvgEntity GetSVGType() const override { return svgText; }
  int32_t GetPropertiesKind() const override { return 2; }
  void BuildEntities() override;
  // The colours go into the texts: no fill entities.
  void CreateFill(TkvDXFEntity* AEntity) override {}
  void CreateFillByList(std::span<TkvDXFEntity* const> AList) override {}
  void AssignEntity(const TkvDXFEntity* Source) override;
  void WriteExtData(TkvCADExtendedData* AData) override;
  void ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) override;

  const std::string& GetText() const { return FText; }
  void SetText(const std::string& Value) { FText = Value; }
  // Per-character positions and displacements; empty lists mean none.
  const std::vector<TFPoint>& GetPoints1() const { return FPoints1; }
  void SetPoints1(std::vector<TFPoint> Value) { FPoints1 = std::move(Value); }
  const std::vector<TFPoint>& GetPointsD() const { return FPointsD; }
  void SetPointsD(std::vector<TFPoint> Value) { FPointsD = std::move(Value); }
  TFPoint GetPointD() const { return {FDPoint.X, FDPoint.Y, 0}; }
  void SetPointD(const TFPoint& Value) { FDPoint = {Value.X, Value.Y}; }
  // The drawing height of the resolved font size.
  double GetFontHeight() const;
  void SetFontHeight(double Value);
  // The box of the texts generated at the last load.
  const TFRect& GetRunsBox() const { return FRunsBox; }

private:
  // The run's text goes to AOut (unless its fill is none), its glyph outlines, when the stroke
  // differs from the fill, to AOutlines as one list.
  TkvDXFText* AddTextRun(const std::string& AText, const TFPoint& APos,
                         std::vector<TkvEntityPtr<>>& AOut,
                         std::vector<std::vector<TkvEntityPtr<>>>& AOutlines);

  TF2DPoint FDPoint{};
  std::string FText;
  std::vector<TFPoint> FPoints1;
  std::vector<TFPoint> FPointsD;
  TFRect FRunsBox = BadFRect;
};

// Text laid along a path element.
class TkvSVGTextPath : public TkvSVGLink {
  KV_ENTITY_CLASS(TkvSVGTextPath)
public:
  TsvgEntity GetSVGType() const override { return svgTextPath; }
  int32_t GetPropertiesKind() const override { return 2; }
  bool AcceptsTarget(const TkvSVGContainer* ATarget) const override;
  void BuildEntities() override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void WriteExtData(TkvCADExtendedData* AData) override;
  void ReadExtData(int32_t ACode, TkvCADExtendedData* AData, int32_t AIndex) override;
  const std::string& GetText() const { return FText; }
  void SetText(const std::string& Value) { FText = Value; }
  double GetFontHeight() const;

private:
  struct TPathGlyph {
    TkvPolyPolyline Outlines;
    double Advance = 0;
  };
  // Each character's outlines and advance under the text's matrix (none without a glyph).
  std::vector<TPathGlyph> GetGlyphs();
  // The outlines turned to the direction AStart -> ANext and moved to AStart, as polylines with
  // the stroke and one fill.
  void PlaceGlyph(const TkvPolyPolyline& AOutlines, const TFPoint& AStart, const TFPoint& ANext);

  std::string FText;
};

// Numeric character references become "\U+" escapes of four or more hexadecimal digits (above
// U+FFFF a surrogate pair of escapes); a malformed reference stays as it is.
void ReplaceCharRefs(std::string& AText);
// The drawing height of a font size: size x 96/72 x screen factor x 0.5.
double FontSizeToHeight(double ASize);
double FontHeightToSize(double AHeight);
// The text style of a font name and styles, made when the document has none of that name.
TkvDXFStyle* GetSVGTextStyle(TkvDXFConverter* AConverter, const std::string& AFontName,
                             TmvFontStyles AStyles, const char* ASeparator, bool ASetFont);
// The process's screen factor for font sizes (96 / screen pixels per inch; 1 here).
double& SVGScreenFactor();
