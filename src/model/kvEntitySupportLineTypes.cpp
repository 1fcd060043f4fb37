// The predefined line types.
#include "model/kvEntitySupportLineTypes.h"

#include <vector>

#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/entities/TextStyle.h"
#include "model/kvEntitySupportShapes.h"
#include "platform/Text.h"

namespace {

// Gives a drawing its standard line types from two constant tables, one of plain dash patterns and
// one that mixes dashes with shapes. The dash types go through the converter's own call. If shapes
// are wanted, the folder of the shape file is put on the font search path first, then each absent
// shape type is built element by element, loaded and handed to the line type section. The shape
// types share one text style, looked up or created when the first of them turns out to be needed.
struct TPredefinedLineType {
  const char* Name;
  std::vector<double> Pattern; // dash > 0, gap < 0, dot 0
};

const std::vector<TPredefinedLineType>& PredefinedLineTypes() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. A pattern lists one period: "ISO dash dot" is a 1.2 dash, a 0.3 gap, a dot and a 0.3
  // gap, 1.8 units in all.
  static const std::vector<TPredefinedLineType> Types = {
      {"CONTINUOUS", {}},
      {"CENTER", {1.25, -0.25, 0.25, -0.25}},
      {"ISO dash", {1.2, -0.3}},
      {"ISO dot", {0, -0.3}},
      {"ISO dash dot", {1.2, -0.3, 0, -0.3}},
      {"ISO dash double-dot", {1.2, -0.3, 0, -0.3, 0, -0.3}},
      {"ISO dash triple-dot", {1.2, -0.3, 0, -0.3, 0, -0.3, 0, -0.3}},
      {"ISO dash long gaps", {1.2, -1.8}},
  };
  return Types;
}

// One element of a shape line type: a dash (Shape 0) or a shape with its placement.
struct TShapeElement {
  double Dash;
  uint8_t Shape = 0;
  double X = 0, Y = 0, Scale = 0, Rotation = 0;
};

// Leaves Shape at 0, which is what marks the element as a plain dash later.
TShapeElement D(double ADash) {
  return {ADash};
}
// The dash comes last here but first in the struct. S(2, -18.05, -10, 5, 0, -0.01) is shape 2 at
// (-18.05, -10) with scale 5, rotation 0 and dash -0.01.
TShapeElement S(uint8_t AShape, double AX, double AY, double AScale, double ARotation,
                double ADash) {
  return {ADash, AShape, AX, AY, AScale, ARotation};
}

// The order of Elements matters: they are added to the line type one after another as listed.
struct TShapeLineType {
  const char* Name;
  std::vector<TShapeElement> Elements;
};

const std::vector<TShapeLineType>& ShapeLineTypes() {
  static const std::vector<TShapeLineType> Types = {
      {"BETON", {D(120), S(2, -18.05, -10, 5, 0, -0.01), D(-0.1)}},
      {"DEREV",
       {D(15), D(-0.01), D(15), D(-0.01), D(15), D(-0.01), D(15), S(2, -18.05, -14, 7, 0, -0.01),
        D(-0.01)}},
      {"ELcable", {D(6), S(3, 4, -5, 5, 90, -8), D(-1), S(3, -4, 5, 5, 264, 25), D(-8), D(25)}},
      {"VELcable",
       {D(8), S(3, 4, -5, 5, 90, -8), S(3, 4, -5, 5, 90, -5), D(-1), S(3, -4, 5, 5, 264, 25),
        S(3, -4, 5, 5, 264, -5), D(-8), D(25)}},
      {"TFcable", {D(8.1), S(5, 16.55, 0, 2, 0, -8.05), D(-1.04), D(25.1)}},
      {"KAMEN", {D(90), S(4, 0, 0, 9, 0, -0.01), D(-18)}},
      {"KAMDER",
       {D(20), S(4, 0, 0, 9, 0, -0.01), D(-18), D(40), S(2, -7.05, -10, 5, 0, -0.01), D(40),
        S(2, -7.05, -10, 5, 0, -0.01), D(-0.01)}},
      {"KAMSET",
       {D(40), S(4, 0, 0, 9, 0, -0.01), D(-18), D(90), S(11, -55.01, 8, 4, 0, -1), D(-0.01)}},
      {"KOLPROV", {D(60), S(10, 0, -8, 4, 0, -20), D(-20)}},
      {"MET", {D(80), S(5, 0, 0, 8, 0, -0.01), D(-16)}},
      {"METSET",
       {D(40), S(5, 0, 0, 9, 0, -0.01), D(-18), D(90), S(11, -55.01, 8, 4, 0, -1), D(-0.01)}},
      {"OTKOS", {D(24), S(9, -8.005, -36, 6, 0, -0.01), D(-0.1)}},
      {"SETKA",
       {D(22), D(-0.01), D(22), D(-0.01), D(22), D(-0.01), D(22), S(11, -76.01, 8, 4, 0, -0.01),
        D(-0.01)}},
      {"OBR", {D(30), S(13, 1, 0, 5, 0, -0.01), D(-0.1)}},
      {"STRELA", {D(250), S(8, 1, 0, 5, 0, -1), D(-50)}},
      {"STRELA10", {D(50), S(8, 1, 0, 5, 0, -1), D(-50), D(150), D(-0.1), D(150), D(-0.1)}},
      {"LVoltageTL",
       {S(13, -16.667, -8.333, 8.333, 90, 100), S(13, 16.667, 8.333, 8.333, 264, 1533.333)}},
      {"HVoltageTL",
       {S(13, -16.667, -8.333, 8.333, 90, 100), S(13, -16.667, -8.333, 8.333, 90, 25),
        S(13, 16.667, 8.333, 8.333, 264, 1483.333), S(13, 16.667, 8.333, 8.333, 264, 25)}},
      {"From start to end", {D(25), S(13, -16.667, -8.333, 8.333, 90, 100)}},
      {"From end to start", {D(25), S(13, 16.667, 8.333, 8.333, 264, 100)}},
  };
  return Types;
}

// Passed along with plain and shape elements alike, so that all parts of a line type share the
// same factor.
constexpr double cShapeFactor = 0.03;

// The text style that carries the engine's shapes; made (unnamed, a shape file) when missing.
TkvDXFStyle* EngineShapesStyle(TkvDXFConverter* AConverter) {
  TkvDXFGroup* Styles = AConverter->GetSection(csStyles);
  if (!Styles) {
    // The result is dropped; the call is made for its effect on the converter, and the section is
    // asked for again afterwards.
    AConverter->StyleByName("");
    Styles = AConverter->GetSection(csStyles);
    if (!Styles) return nullptr;
  }
  // Searched by font because the style has no name to find it by. Reusing a match keeps repeated
  // calls from adding a second style.
  if (TkvDXFStyle* St = AConverter->StyleByPrimaryFont(EngineShapesFileName)) return St;
  TkvEntityPtr<TkvDXFStyle> St(NewEntity<TkvDXFStyle>());
  St->SetName("");
  St->SetFlags(TkvDXFStyle::cFlagShapeFile);
  St->SetPrimaryFont(EngineShapesFileName);
  AConverter->Loads(St.get());
  // The section takes ownership, so the caller gets a borrowed pointer.
  return AddChild(Styles, std::move(St));
}

void AddShapeLineTypes(TkvDXFConverter* AConverter) {
  TkvDXFGroup* LTypes = AConverter->GetSection(csLTypes);
  if (!LTypes) return;
  // Fetched only at the first missing type, so a drawing that already has them all gains no text
  // style.
  TkvDXFStyle* Style = nullptr;
  for (const TShapeLineType& T : ShapeLineTypes()) {
    // A line type already in the drawing wins over the table, which also makes a second call add
    // no duplicates.
    if (AConverter->LTypeByName(T.Name)) continue;
    if (!Style && !(Style = EngineShapesStyle(AConverter))) return;
    TkvEntityPtr<TkvDXFLineType> LT(NewEntity<TkvDXFLineType>());
    LT->SetName(T.Name);
    for (const TShapeElement& E : T.Elements) {
      if (E.Shape == 0)
        LT->AddDashElement(E.Dash, cShapeFactor);
      else
        LT->AddComplexElement(4, E.Dash, E.Rotation, E.Scale, E.X, E.Y, Style, E.Shape, {},
                              cShapeFactor);
    }
    // Loading has to come before the move below, which leaves LT empty.
    AConverter->Loads(LT.get());
    LTypes->AddEntity(std::move(LT));
  }
}

} // namespace

void AddPredefinedLineTypes(TkvDXFConverter* AConverter, const std::string& APrefix,
                            bool AWithShapes, bool AIsUniform) {
  if (!AConverter) return;
  for (const TPredefinedLineType& T : PredefinedLineTypes())
    AConverter->AddLineType(APrefix + T.Name, AIsUniform, T.Pattern);
  if (!AWithShapes) return;
  // Must precede the next call, which may load a text style that refers to the shape file.
  AddEngineShapesToSearchPath(AConverter->GetSHXFonts());
  AddShapeLineTypes(AConverter);
}
