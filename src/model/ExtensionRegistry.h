#pragma once
// The engine-wide map from "." plus a file extension to the picture class that opens such files.
// Readers register their extensions at start-up; external references and image definitions look
// extensions up here. The first class registered for an extension stays.
#include <string>
#include <string_view>
#include <vector>

class TkvCADImage;

// What a picture class reference is here: a static name, the parent's record and a factory.
struct TkvCADImageClassInfo {
  std::string_view Name;
  const TkvCADImageClassInfo* Parent = nullptr;
  TkvCADImage* (*Create)() = nullptr;
  bool InheritsFrom(const TkvCADImageClassInfo* AClass) const {
    for (const TkvCADImageClassInfo* C = this; C; C = C->Parent)
      if (C == AClass) return true;
    return false;
  }
};
using TkvCADImageClass = const TkvCADImageClassInfo*;

class TGraphic;
// What the model asks of drawing pictures; the renderer fills it at start-up. A model object that
// owns a picture holds it as the graphic it is.
struct TkvCADImageHooks {
  // The class every drawing picture descends from.
  TkvCADImageClass BaseClass = nullptr;
  TGraphic* (*AsGraphic)(TkvCADImage* AImage) = nullptr;
};
extern TkvCADImageHooks CADImageHooks;

// Adds a leading "." when missing (an empty extension stays empty); ignored when the extension
// is there already in any letter case.
void RegisterXRefFormat(const std::string& AExt, TkvCADImageClass AImageClass);
// Removes every extension of AImageClass and of the classes derived from it.
void UnregisterXRefFormat(TkvCADImageClass AImageClass);
// The class registered for AExt (with or without its "."; any letter case), or nullptr.
TkvCADImageClass FindXRefFormat(std::string_view AExt);
// The registered extensions in their sorted order.
std::vector<std::string> GetXRefFormats();
// Empties the registry (module shut-down).
void ClearXRefFormats();
