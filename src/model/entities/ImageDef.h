#pragma once
// The image definition (IMAGEDEF): names a picture file and holds the loaded picture once for
// every image entity that places it.
#include <memory>
#include <string>
#include <vector>

#include "model/DXFTableItems.h"

class TPicture;
class TkvDXFImageEnt;

class TkvDXFImageDef : public TkvDXFOwneredItem {
  KV_ENTITY_CLASS(TkvDXFImageDef)
public:
  KV_ENTITY_XML_FORM
  TkvDXFImageDef();
  ~TkvDXFImageDef() override;

  TPicture* GetPicture() const { return FPicture.get(); }
  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& Value) { FFileName = Value; }
  // The image entities using this definition, sorted, each once.
  const std::vector<TkvDXFImageEnt*>& GetReferences() const { return FReferences; }
  void AddReference(TkvDXFImageEnt* AEntity);
  void RemoveImageReference(TkvDXFImageEnt* AEntity);
  // (width, height, 0) of the picture in pixels.
  TFPoint GetSize() const;

  // Loads the file or web address; a missing or unreadable picture leaves it empty, silently.
  void Loaded(TkvDXFConverter* AConverter) override;
  // Every referencing entity drops the definition (last to first).
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  // The file name only.
  void AssignEntity(const TkvDXFEntity* Source) override;
  // The file's base name without extension; the item's name when that is empty.
  std::string EntName() const override;

private:
  std::unique_ptr<TPicture> FPicture;
  std::string FFileName;
  std::vector<TkvDXFImageEnt*> FReferences;
};
