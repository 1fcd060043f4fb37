#pragma once
// The dash pattern of a line type and the engine that cuts geometry into its pieces. The cutting
// routines append point pairs to a list: every pair is one straight piece to draw (a dash or a
// piece of a glyph stroke), and a pair of two equal points is a dot. Lengths in a pattern are
// pattern units; a dash of length D covers D x Scale drawing units.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/kvLists.h"
#include "platform/SettingScope.h"

class TkvDXFConverter;
class TkvDXFEntity;

// The most whole pattern repeats laid out dashed on one segment; above it the segment is drawn
// solid. Callers may lower it for the length of one call and restore it.
extern int32_t MaxPatternRepeats;

// X rounded halves-to-even, lowered by one when that went up by more than 1e-15.
double FloorTol(double X);

// One element of a pattern as a drawing file defines it.
struct TkvLTypeElement {
  // 1 glyph with absolute rotation, 2 embedded text, 4 embedded shape; 0 a plain dash.
  uint8_t ComplexType = 0;
  // > 0 dash, < 0 gap (absolute value), 0 dot.
  double Dash = 0;
  double Scale = 0;
  double Rotation = 0; // degrees
  double XOffset = 0;
  double YOffset = 0;
  std::string Text;
  uint16_t ShapeNumber = 0;
  // The text style (shape file) of the glyph, or a placeholder until links are resolved.
  TkvDXFEntity* Style = nullptr;
  // The style's handle before links are resolved.
  uint64_t HStyle = 0;
};
using PkvLTypeElement = TkvLTypeElement*;

// Glyph geometry: polylines in pattern units around the glyph's place on the line.
using TkvGlyphPolylines = std::vector<std::vector<TFPoint>>;

// The pattern as the cutting routines walk it.
struct TkvLTypeSimpleElement {
  // 0 dash, gap or dot; 1 SHX strokes; 2 TrueType outlines; 4 added for an absolute rotation.
  uint8_t Kind = 0;
  std::unique_ptr<TkvGlyphPolylines> Glyphs;
  // Kind 0: the dash length; glyph kinds: the rotation in degrees.
  double Value = 0;
};

// Builds the glyph of a text or shape element: fills APolylines (pattern units, the element's
// offset, rotation and height applied), ABox (its box, IsBadFRect when there is none) and AKind
// (1 SHX strokes, 2 TrueType outlines). The text module registers it; without one, glyph
// elements draw only their dash.
using TkvLinesGlyphBuilder = bool (*)(const TkvLTypeElement& AElement, TkvDXFConverter* AConverter,
                                      TkvGlyphPolylines& APolylines, TFRect& ABox, uint8_t& AKind);
void SetLinesGlyphBuilder(TkvLinesGlyphBuilder ABuilder);
TkvLinesGlyphBuilder GetLinesGlyphBuilder();
using TkvLinesGlyphBuilderScope = TGetSetScope<GetLinesGlyphBuilder, SetLinesGlyphBuilder>;

class TkvLines {
public:
  TkvLines();
  ~TkvLines();
  TkvLines(const TkvLines&) = delete;
  TkvLines& operator=(const TkvLines&) = delete;

  // Takes ownership of AElement.
  void Add(std::unique_ptr<TkvLTypeElement> AElement);
  void AddTick(double AValue);
  // Clear, then one plain element per value.
  void Initialize(std::span<const double> AParts);
  void Initialize(std::initializer_list<double> AParts) {
    Initialize(std::span<const double>(AParts.begin(), AParts.size()));
  }
  // Frees the elements; the prepared pattern stays until the next Loaded.
  void Clear();
  // Flags, pattern length, scale and elements; Loaded must run before the copy cuts geometry.
  void Assign(const TkvLines& ASource);
  TkvLTypeElement* GetElement(int32_t AIndex) const;
  int32_t ElementsCount() const { return int32_t(FElements.size()); }
  const std::vector<std::unique_ptr<TkvLTypeElement>>& Elements() const { return FElements; }

  double GetScale() const { return FScale; }
  // Stores the absolute value; below 1e-6 it becomes 1.
  void SetScale(double AValue);
  bool GetIsUniform() const { return FIsUniform; }
  void SetIsUniform(bool AValue) { FIsUniform = AValue; }
  bool GetIsAutocadMetod() const { return FIsAutocadMetod; }
  void SetIsAutocadMetod(bool AValue) { FIsAutocadMetod = AValue; }
  double GetPatternLength() const { return FPatternLength; }
  double MaxSizeOfPatterns() const { return FMaxSizeOfPatterns; }
  // Fewer than two elements: callers draw a plain line.
  bool IsSolid() const { return FElements.size() < 2; }
  // The prepared pattern starts with a dot and a gap.
  bool IsDotted() const;
  const std::vector<TkvLTypeSimpleElement>& SimpleElements() const { return FSimpleElements; }

  // Builds the prepared pattern; AConverter may be nullptr.
  void Loaded(TkvDXFConverter* AConverter);

  // The cutting routines append to ADottedPoints and never clear it.
  void Line(const TFPoint& APoint1, const TFPoint& APoint2, TFPointList& ADottedPoints) const;
  void Poly(const TFPointList& APoints, TFPointList& ADottedPoints, bool AClose) const;
  void Curve(const TFPointList& APoints, TFPointList* ADottedPoints, bool AClose) const;
  void Vertexes(const TFPointList& APoints, const TkvIntegerList& ACounts,
                TFPointList& ADottedPoints, bool Close) const;

private:
  struct TCurvePrep {
    double N = 0, S = 1, H = 0, T = 0;
  };
  double GetStartOffset(double N, double A) const;
  bool IsSolidFor(double N, double A) const;
  double RepeatCount(double X) const;
  TCurvePrep PrepareCurve(double T, bool AClosed) const;
  // The points a single cutting call may append before it gives up.
  size_t PointCap() const;
  void AddGlyph(const TkvLTypeSimpleElement& E, double T, const TFPoint& V, const TFPoint& P,
                TFPointList& ADottedPoints) const;
  void CurveOf(std::vector<TFPoint>& W, TFPointList& ADottedPoints, bool AClose) const;

  std::vector<std::unique_ptr<TkvLTypeElement>> FElements;
  bool FIsUniform = false;
  bool FIsAutocadMetod = false;
  double FMaxSizeOfPatterns = 0;
  double FPatternLength = 0;
  double FScale = 1.0;
  std::vector<TkvLTypeSimpleElement> FSimpleElements;
};

// Fills LinesHooks of the table items with this engine; the document-model start-up calls it.
void kvLinesInitialize();
