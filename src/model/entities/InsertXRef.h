#pragma once
// An insert that names another drawing file and a layout: loading it opens the file and attaches
// the drawing to the document as a new external reference with an insert of its own.
#include <string>

#include "model/entities/Insert.h"

class TkvDXFInsertXRef : public TkvDXFInsert {
  KV_ENTITY_CLASS(TkvDXFInsertXRef)
public:
  // The insert's own loading; then, with a layout set, the file is opened by its extension and,
  // when it is a drawing, attached at this insert's point, scale and angle. A file that cannot be
  // opened leaves a plain insert.
  void Loaded(TkvDXFConverter* AConverter) override;

  const std::string& GetNameFile() const { return FNameFile; }
  void SetNameFile(const std::string& Value) { FNameFile = Value; }
  // The layout that receives the new insert (its block, or model space for the model layout).
  // Not the entity's owner, which is its container.
  TkvDXFEntity* GetOwnerLayout() const { return FOwnerLayout; }
  void SetOwnerLayout(TkvDXFEntity* Value) { FOwnerLayout = Value; }
  // The insert that loading made (not owned); nullptr before.
  TkvDXFInsert* GetRealInsert() const { return FRealInsert; }

private:
  std::string FNameFile;
  TkvDXFEntity* FOwnerLayout = nullptr;
  TkvDXFInsert* FRealInsert = nullptr;
  bool FAttached = false;
};
