#pragma once
// The STL picture: binary and ASCII triangle meshes, every triangle a grey 3D face of the model
// on layer "0", shown as a solid model.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/kvStringLists.h"
#include "render/CADImageBases.h"

class TkvDXFEntity;
class TkvDXFLayer;

class TkvSTLImage : public Tkv3DSolidImage {
  KV_CADIMAGE_CLASS(TkvSTLImage)
public:
  void Init() override;
  void LoadFromStream(TStream& S) override;
  bool IsSolidModel() const override { return true; }

private:
  void ReadFacets(TStream& S);
  void ReadBinaryFacets(TStream& S);
  // ASourceName: the name of the file read, for the messages.
  void ReadASCIIFacets(TStream& S, const std::string& ASourceName);
  // The face made, or nullptr for a facet with a corner not finite.
  const TkvDXFEntity* AddFace(const float (&AVertices)[9]);

  TkvDXFLayer* FLayer = nullptr;
  // Splits one ASCII line into its items.
  TkvStringList FStlFile;
};

// Binary when the stored facet count fits the size exactly, or when a byte after the header
// is not plain text. The stream's position is kept.
bool IsBinarySTL(TStream& S);

// The process's STL clipboard format ("Brenmoor STL Image").
uint16_t STLClipboardFormat();
// Start-up: the clipboard format, the picture registry and the engine's extension registry.
// Shut-down takes the picture class out of the picture registry.
void STLImageInitialization();
void STLImageFinalization();
