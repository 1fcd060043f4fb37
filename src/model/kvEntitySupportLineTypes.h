#pragma once
// The predefined line types that readers without line-type tables give their drawings.
#include <string>

class TkvDXFConverter;

// Adds the dash line types ("CONTINUOUS", "CENTER" and the ISO types) under APrefix + name; an
// existing line type of that name is left as it is. With AWithShapes the folder of the engine's
// shape file "kvShapes.shx" goes on the document's SHX search path for the shape line types.
void AddPredefinedLineTypes(TkvDXFConverter* AConverter, const std::string& APrefix,
                            bool AWithShapes, bool AIsUniform);
