#pragma once
// The readers of dictionaries and the small objects they hold: dictionary variables, xrecords,
// colour-book colours, sort-entities tables, annotation scales, object context data and
// materials.
#include <cstdint>
#include <string>
#include <vector>

#include "readers/cad/dwg/DWGObject.h"

class TkvCustomMaterialColor;
class TkvMaterialMap;

class TdwgDictionary : public TdwgObject {
public:
  using TdwgObject::TdwgObject;
  void ReadData(TdwgBitCursor& ACursor) override;
  // Entries are read by their list in every version.
  void ReadChildren() override;
  // The entry gets its name at creation; a material of the material dictionary its owner.
  TdwgObjectPtr CreateByType(int32_t AType, uint64_t AHandle) override;
  // Entries read elsewhere are named too; the standard dictionaries get their names.
  void ResolveLinks() override;
  // Owned by the named-object dictionary: into it; by any other object: that object's
  // extension dictionary, kept in the objects section. Without owner: the first reactor, else
  // the objects section.
  TkvDXFEntity* GetOwnerGroup() override;
  // A group that is no table gives way to the objects section.
  int32_t AddToOwner(TkvDXFEntity* AGroup) override;

  const std::vector<std::string>& GetNames() const { return FNames; }

private:
  void NameStandard();

  std::vector<std::string> FNames;
  // The object whose extension dictionary this is, told once the dictionary is in the document.
  TkvDXFEntity* FExtensionOf = nullptr;
};

class TdwgDictionaryVar : public TdwgObject {
public:
  using TdwgObject::TdwgObject;
  void ReadData(TdwgBitCursor& ACursor) override;
};

class TdwgXRecord : public TdwgObject {
public:
  using TdwgObject::TdwgObject;
  void ReadData(TdwgBitCursor& ACursor) override;
};

class TdwgDbColor : public TdwgObject {
public:
  using TdwgObject::TdwgObject;
  void ReadData(TdwgBitCursor& ACursor) override;
  // The owner, else the objects section.
  TkvDXFEntity* GetOwnerGroup() override;
};

class TdwgSortEntsTable : public TdwgObject {
public:
  using TdwgObject::TdwgObject;
  void ReadData(TdwgBitCursor& ACursor) override;
  void ResolveLinks() override;
  // The dictionary "SORTENTS".
  TkvDXFEntity* GetOwnerGroup() override;

private:
  uint64_t FObject = 0;
};

class TdwgScale : public TdwgObject {
public:
  using TdwgObject::TdwgObject;
  void ReadData(TdwgBitCursor& ACursor) override;
};

class TdwgObjectContextData : public TdwgObject {
public:
  using TdwgObject::TdwgObject;
  // Its data are stepped over by size.
  void ReadData(TdwgBitCursor& ACursor) override;
  void ResolveLinks() override;
  int64_t GetBitSize() const override { return FBitSize; }
  void SetBitSize(int64_t ASize) override { FBitSize = ASize; }
  uint64_t GetObjectBeginning() const override { return FObjectBeginning; }
  void SetObjectBeginning(uint64_t APosition) override { FObjectBeginning = APosition; }

private:
  uint64_t FScale = 0;
  int64_t FBitSize = 0;
  uint64_t FObjectBeginning = 0;
};

class TdwgMaterial : public TdwgObject {
public:
  using TdwgObject::TdwgObject;
  // No handles: the material dictionary that made it gives its owner.
  void ReadData(TdwgBitCursor& ACursor) override;
  void ResolveOwner() override;
  // Set by the material dictionary that creates it.
  void SetOwnerDictionary(TdwgDictionary* ADictionary, TkvDXFEntity* AOwner, uint64_t AHandle);

private:
  void ReadColor(TdwgBitCursor& ACursor, TkvCustomMaterialColor& AColor);
  // True when the map is procedural.
  bool ReadMap(TdwgBitCursor& ACursor, TkvMaterialMap& AMap);

  TdwgDictionary* FOwnerDictionary = nullptr;
};
