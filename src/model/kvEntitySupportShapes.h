#pragma once
// The engine's own shape file "kvShapes.shx": the symbols that the predefined shape line types
// draw. It ships in the resources folder beside this module; where that folder is missing (an
// installed engine without its sources) the same file is generated into the user's cache folder.
#include <string>

class TkvSHXFont;
class TkvSHXFontList;

inline constexpr const char* EngineShapesFileName = "kvShapes.shx";

// Adds the engine's shapes (numbers 2, 3, 4, 5, 8, 9, 10, 11, 13) to AFont.
void AddEngineShapes(TkvSHXFont& AFont);
// The folder that holds "kvShapes.shx" (ending with "/"), or "" when it can be neither found nor
// generated.
std::string GetEngineShapesFolder();
// Puts that folder on the engine-wide SHX search path and, when given, on AFonts' search path
// (each only once). False when there is no such folder.
bool AddEngineShapesToSearchPath(TkvSHXFontList* AFonts = nullptr);

// Start-up of the entity support routines: the engine's shapes go on the SHX search path and the
// STYLE table makes text styles.
void kvEntitySupportInitialize();
