// The predefined line types.
#include "model/kvEntitySupportLineTypes.h"

#include <vector>

#include "model/DXFConv.h"
#include "model/kvEntitySupportShapes.h"

namespace {

struct TPredefinedLineType {
  const char* Name;
  std::vector<double> Pattern; // dash > 0, gap < 0, dot 0
};

const std::vector<TPredefinedLineType>& PredefinedLineTypes() {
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

} // namespace

void AddPredefinedLineTypes(TkvDXFConverter* AConverter, const std::string& APrefix,
                            bool AWithShapes, bool AIsUniform) {
  if (!AConverter) return;
  for (const TPredefinedLineType& T : PredefinedLineTypes())
    AConverter->AddLineType(APrefix + T.Name, AIsUniform, T.Pattern);
  if (AWithShapes) AddEngineShapesToSearchPath(AConverter->GetSHXFonts());
}
