#pragma once
// The predefined line types that readers without line-type tables give their drawings.
#include <string>

class TkvDXFConverter;

// Adds the dash line types ("CONTINUOUS", "CENTER" and the ISO types) under APrefix + name; an
// existing line type of that name is left as it is. With AWithShapes the shape line types follow
// (without the prefix, each only when missing), drawn with the engine's shape file
// "kvShapes.shx" through a shape-file text style, whose folder goes on the SHX search path.
void AddPredefinedLineTypes(TkvDXFConverter* AConverter, const std::string& APrefix,
                            bool AWithShapes, bool AIsUniform);
