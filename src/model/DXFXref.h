#pragma once
// An external reference: another drawing file that a block of the document refers to. It finds
// the file (stored paths are Windows paths), loads it into a picture of the class registered for
// its extension, and during a walk walks that drawing's model space as the block's contents. The
// loaded drawing's document becomes a child of the host: its owner is the host document and its
// container the reference.
#include <string>
#include <vector>

#include "model/DXFContainersBlock.h"

class TGraphic;
class TkvStringList;

class TkvDXFXref : public TkvDXFXrefBase {
  KV_ENTITY_CLASS(TkvDXFXref)
public:
  KV_ENTITY_XML_FORM
  bool IsGraphicEntity() const override { return true; }
  // Extents of the loaded drawing's model layout; the empty box when nothing is loaded.
  TFRect GetBox() const override { return FBox; }
  // The owner block's layer.
  TkvDXFLayer* GetLayer() const override;
  std::string GetPath() const override { return FPath; }

  // Finds AName (the path as stored) and loads it; see the source for the search order. Always
  // names the reference after the file found or sought (no folder, no extension). False when the
  // file is missing or its reader failed; True with no picture when the file's extension opens
  // no drawing picture.
  bool LoadXRef(TkvDXFConverter* AConverter, const std::string& AName,
                const TkvStringList* ASearchPaths) override;
  // Shares the drawing AFound loaded: a copy of its picture (sharing its document), path, box
  // and name.
  void AdoptFrom(TkvDXFXrefBase* AFound) override;
  // Box of the loaded drawing; the drawing takes the host's curve precision.
  void Loaded(TkvDXFConverter* AConverter) override;
  // Proc with itself, the drawing's model space under the host's walk record (unless that
  // drawing is being walked through this reference already), then FinishProc. Nothing at all
  // without a loaded drawing.
  int32_t DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                    const TkvCADEntityProc& FinishProc) override;
  void ReleaseLinks() override;

private:
  std::vector<TkvDXFConverter*> FInvokeConverters;
  TFRect FBox = BadFRect;
  std::string FPath;
};

// The reference's owner when that is a block, else nullptr.
TkvDXFBlock* GetXrefOwnerBlock(const TkvDXFEntity* AXref);

// True when one of ADocument's blocks holds AGraphic as the picture of its reference.
bool XRefHoldsPicture(TkvDXFConverter* ADocument, const TGraphic* AGraphic);

// File tests of external references. A name starting with "//" or two backslashes is missing
// without touching the disk; any other is found as a Windows path (either separator, letter case
// ignored, an unknown drive dropped). Answers the path on disk, or "".
std::string FindXRefFile(const std::string& AName);
// A name with an extension is found when the file exists; one without is tried with ".dwg" and
// then ".dxf", each only when registered. AName gets the extension that was found. False when
// nothing was found.
bool ResolveXRefExt(std::string& AName);

// Makes TkvDXFXref the class blocks create for their references, and enters the reference, xref
// insert and proxy classes in the type registry; part of the model's start-up.
void RegisterXRefAndProxyClasses();
