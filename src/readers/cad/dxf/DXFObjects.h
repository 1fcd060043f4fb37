#pragma once
// The object readers' framework. A DXF file is read by recursive descent: every object of the
// file (a section, a table, an entry, a block, an entity, an object of OBJECTS, a terminator)
// gets a reader object chosen by its name, which collects the object's groups, commits them to
// its model object, reads its children and hands the model object to its owner. References to
// objects not read yet are placeholders that the link pass replaces after reading.
//
// Ownership: a reader owns the model object it created until the owner accepts it; a model
// object that nobody accepts is freed with its reader. Sections that stand for the document's own
// containers hold them without owning them.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/kvRecords.h"
#include "model/DXFEntity.h"

class TdxfReader;

class TdxfObject {
public:
  TdxfObject() = default;
  virtual ~TdxfObject();
  TdxfObject(const TdxfObject&) = delete;
  TdxfObject& operator=(const TdxfObject&) = delete;

  // ---- the operations, in their fixed order ----
  // The model object's layer := the layer of that name (or its placeholder).
  virtual void ApplyLayer(TdxfReader& AReader, const std::string& AName);
  // Places the child's model object in this one's; False when it was not accepted.
  virtual bool AddChild(TdxfObject* AChild);
  virtual void ApplyHandle(TkvDXFConverter* AConverter);
  // Hands the collected groups to the model object.
  virtual void Commit(TdxfReader& AReader);
  // The reader of a child object named AName, with its model object.
  virtual std::unique_ptr<TdxfObject> CreateChild(TdxfReader& AReader, const std::string& AName);
  virtual void FreeChild();
  virtual bool IsTerminator(TdxfObject* AChild);
  virtual TkvDXFConverter* GetConverter();
  virtual int32_t AddToOwner();
  virtual void ReadChildren(TdxfReader& AReader);
  // Reads one child; True when it ends this object's children.
  virtual bool ReadChild(TdxfReader& AReader, const std::string& AName);
  virtual void ReadProperties(TdxfReader& AReader);
  virtual void ReadProperty(TdxfReader& AReader);
  virtual void ReadObject(TdxfReader& AReader);
  // The model object, handed to the caller (who owns it when this reader did).
  virtual TkvDXFEntity* Detach();
  // A section reader (HEADER, CLASSES, TABLES, BLOCKS, ENTITIES, OBJECTS, THUMBNAILIMAGE).
  virtual bool IsSection() const { return false; }

  // ---- state ----
  TkvDXFEntity* GetEnt() const { return FEnt; }
  bool OwnsEnt() const { return FOwnsEnt; }
  // Replaces the model object (an owned one before it is freed) and says whether this reader
  // owns the new one.
  void SetEnt(TkvDXFEntity* AEnt, bool AOwned);
  // The model object now belongs to its container; the reader keeps pointing at it.
  void ReleaseEnt() { FOwnsEnt = false; }
  TdxfObject* GetOwner() const { return FOwner; }
  void SetOwner(TdxfObject* AOwner) { FOwner = AOwner; }
  TdxfReader* GetReader() const { return FReader; }
  void SetReader(TdxfReader* AReader) { FReader = AReader; }
  TdxfObject* GetChild() const { return FObj.get(); }
  uint64_t GetHandle() const { return FHandle; }
  bool GetAdded() const { return FAdded; }
  void SetAdded(bool AValue) { FAdded = AValue; }
  bool GetComplex() const { return FComplex; }
  void SetComplex(bool AValue) { FComplex = AValue; }
  int32_t GetPaperSpace() const { return FPaperSpace; }
  // Groups 1 to 9 by code - 1.
  const std::string& GetText(int32_t AIndex) const { return FTexts[size_t(AIndex)]; }
  void SetText(int32_t AIndex, std::string AValue) { FTexts[size_t(AIndex)] = std::move(AValue); }
  const std::vector<uint64_t>& SoftOwnerIDs() const { return FSoftOwnerIDs; }
  std::vector<uint64_t>& PointerIDs() { return *FPointerIDs; }
  const std::vector<uint64_t>& LinkSoftIDs() const { return FLinkSoftIDs; }
  const std::vector<uint64_t>& HardOwnerIDs() const { return FHardOwnerIDs; }
  const std::vector<uint64_t>& RctrsSoftIDs() const;
  const std::vector<uint64_t>& RctrsHardIDs() const;
  // Lets the 331 handles go to a list of the model object instead of the reader's own.
  void SetPointerIDs(std::vector<uint64_t>* AList) {
    FPointerIDs = AList ? AList : &FOwnPointerIDs;
  }

protected:
  // Hands AChild's model object (owned by AChild) to AOwner, which frees it when it refuses it;
  // the index, or -1.
  static int32_t PlaceModel(TkvDXFEntity* AOwner, TdxfObject* AChild);
  // Reads AChild (created for this object) and places its model object: the common part of
  // ReadChild. AChildrenOnly reads only its children (a section that lacks its header).
  bool ReadChildObject(TdxfReader& AReader, std::unique_ptr<TdxfObject> AChild, bool AChildrenOnly);

  // The reactors of the 102 brackets, on first use: few objects have them.
  struct TReactors {
    std::vector<uint64_t> Soft, Hard;
  };
  TReactors& Reactors();

  TkvDXFEntity* FEnt = nullptr;
  TdxfObject* FOwner = nullptr;
  TdxfReader* FReader = nullptr;
  std::unique_ptr<TdxfObject> FObj;
  uint64_t FHandle = 0;
  int32_t FPaperSpace = 0;
  bool FOwnsEnt = false;
  bool FAdded = false;
  bool FComplex = false;
  bool FReactorsRead = false;
  std::array<std::string, 9> FTexts;
  std::vector<uint64_t> FSoftOwnerIDs, FOwnPointerIDs, FLinkSoftIDs, FHardOwnerIDs;
  std::vector<uint64_t>* FPointerIDs = &FOwnPointerIDs;
  std::unique_ptr<TReactors> FReactors;
};

// The common groups of entities, kept raw until the commit.
class TdxfEntity : public TdxfObject {
public:
  TdxfEntity();
  // Only drawable children: an object of another kind (a layout, a dictionary, a style) placed
  // among entities would outlive what it refers to.
  bool AddChild(TdxfObject* AChild) override;
  void Commit(TdxfReader& AReader) override;
  void ReadProperty(TdxfReader& AReader) override;

  const TFPoint& GetPoint(int32_t AIndex) const { return FPoints[size_t(AIndex)]; }
  double GetFloat(int32_t AIndex) const { return FFloats[size_t(AIndex)]; }
  int32_t GetInt(int32_t AIndex) const { return FInts[size_t(AIndex)]; }

protected:
  std::array<TFPoint, 10> FPoints{};
  double FElevation = 0;
  double FZThick = 0;
  std::array<double, 20> FFloats{};
  std::array<int32_t, 20> FInts{};
  TFPoint FExtrusion{0, 0, 1};
  double FLineWeight = -1.0;
  uint32_t FIntsRGBColor = 0x1FFFFFFF; // none
};

// The root: reads the sections into the document.
class TdxfMain : public TdxfEntity {
public:
  TdxfMain(TdxfReader& AReader, TkvDXFConverter* AConv);
  // The document has no layer: groups before the first section are no entity's.
  void ApplyLayer(TdxfReader& AReader, const std::string& AName) override {}
  // Only sections join the root: the link pass reaches nothing else there.
  bool AddChild(TdxfObject* AChild) override;
  std::unique_ptr<TdxfObject> CreateChild(TdxfReader& AReader, const std::string& AName) override;
  void FreeChild() override;
  TkvDXFConverter* GetConverter() override { return FConv; }
  void ReadChildren(TdxfReader& AReader) override;
  // The file had an OBJECTS section.
  bool HasObjectsSection() const { return FSectionObjects != nullptr; }

private:
  TkvDXFConverter* FConv;
  TdxfObject* FSectionObjects = nullptr;
  std::unique_ptr<TdxfObject> FSectionObjectsHold;
};

// Sections: complex, ended by an ENDSEC child. The objects of a section without a document
// container of its own (CLASSES, THUMBNAILIMAGE) are read and dropped.
class TdxfCustomSection : public TdxfObject {
public:
  TdxfCustomSection() { FComplex = true; }
  bool AddChild(TdxfObject* AChild) override { return AChild->GetAdded(); }
  bool IsTerminator(TdxfObject* AChild) override;
  bool IsSection() const override { return true; }
};

// Only tables join the TABLES section: the link pass reaches nothing else there.
class TdxfTables : public TdxfCustomSection {
public:
  bool AddChild(TdxfObject* AChild) override;
  std::unique_ptr<TdxfObject> CreateChild(TdxfReader& AReader, const std::string& AName) override;
  void ReadChildren(TdxfReader& AReader) override;
};

// Only blocks join the BLOCKS section (the block-record table is a view of it).
class TdxfBlocks : public TdxfCustomSection {
public:
  bool AddChild(TdxfObject* AChild) override;
};
class TdxfClasses : public TdxfCustomSection {};

// Places (drawable) entities in model space or in the first paper-space block (group 67).
class TdxfEntities : public TdxfCustomSection {
public:
  bool AddChild(TdxfObject* AChild) override;
};

class TdxfObjects : public TdxfCustomSection {
public:
  bool AddChild(TdxfObject* AChild) override;
};

// Terminators: no model object.
// Final, so that a type test is a plain comparison (asked once per object read).
class TdxfSeqend final : public TdxfObject {};
class TdxfEndSeq final : public TdxfObject {};
class TdxfEndTab : public TdxfObject {};
class TdxfEndBlock : public TdxfObject {};

// The child's model object may sit among entities: it draws (or was placed already).
bool IsDrawableChild(TdxfObject* AChild);

// Frees a model object that no container took (a block record together with its block).
void FreeUnplacedModel(TkvDXFEntity* AEntity);
