#pragma once
// The record objects of DWG R9 to R12 files. Each record of the file (table entry, block, entity)
// gets one object that reads it, holds the document object it fills until that object is
// attached to its owner, remembers which records refer to it, and takes part in the two passes
// after reading: the load pass attaches the document objects to their owners, the link pass
// resolves references and loads the objects in dependency order.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/DXFEntity.h"

class Tdwg11Reader;
class TkvDXFBlock;
class TkvCADExtendedData;

enum Tdwg12Notify : uint8_t {
  dwg12CreateChild,
  dwg12Add,
  dwg12Load,
  dwg12Layer,
  dwg12LType,
  dwg12BlockLoaded,
  dwg12Elevation,
  dwg12Style
};

// The record kinds that name the tables (after the 256 record kinds of the file).
enum : int32_t {
  dwg12KindBlockRecord = 256,
  dwg12KindLType = 257,
  dwg12KindLayer = 258,
  dwg12KindVPort = 259,
  dwg12KindStyle = 260,
  dwg12KindCount = 261
};

// The tables a record refers to by index.
enum Tdwg12TableKind : int32_t {
  dwg12TableBlocks = 1,
  dwg12TableLTypes = 3,
  dwg12TableLayers = 4,
  dwg12TableStyles = 5,
  dwg12TableBlockRecords = 7,
  dwg12TableVPorts = 8
};

class Tdwg12Object {
public:
  Tdwg12Object() = default;
  Tdwg12Object(const Tdwg12Object&) = delete;
  Tdwg12Object& operator=(const Tdwg12Object&) = delete;
  // Leaves the reference lists of the records it refers to.
  virtual ~Tdwg12Object();

  virtual int32_t GetKind() const { return 0; }
  virtual TkvDXFEntity* GetEntity() const { return nullptr; }
  virtual std::string GetName() const;
  virtual void SetName(const std::string& AValue);
  // The document entity's paper-space value for entity records.
  virtual int32_t GetPaperSpace() const;

  // ---- list (groups) ----
  virtual int32_t GetCount() const { return 0; }
  virtual Tdwg12Object* GetItem(int32_t AIndex) const { return nullptr; }
  // Takes the child and answers its index; -1 when refused (the child is then freed).
  virtual int32_t Add(std::unique_ptr<Tdwg12Object> AChild) { return -1; }
  // The records that refer to this one (blocks and table entries), or nullptr.
  virtual std::vector<Tdwg12Object*>* GetRefs() { return nullptr; }

  // ---- reading ----
  // The record at the reader's position (its kind byte read): header, data, then its children
  // from APos + its length on; APos moves past the record.
  void Read(Tdwg11Reader& R, int64_t& APos, int64_t AEnd);
  // Answers the record's length.
  virtual int64_t ReadHeader(Tdwg11Reader& R);
  virtual void ReadData(Tdwg11Reader& R) {}
  virtual void ReadChildren(Tdwg11Reader& R, int64_t& APos, int64_t ALength, int64_t AEnd) {}
  virtual void Finish(Tdwg11Reader& R);
  // Extended data: a Word n and n bytes.
  void SkipData(Tdwg11Reader& R);
  void PushElevation(Tdwg11Reader& R);

  // ---- passes ----
  virtual bool AttachChild(Tdwg11Reader& R, Tdwg12Object* AChild) { return false; }
  virtual void LoadPass(Tdwg11Reader& R, Tdwg12Object* AOwner) {}
  virtual void LinkPass(Tdwg11Reader& R, Tdwg12Object* AOwner) {}
  virtual void Notify(Tdwg11Reader& R, Tdwg12Object* ATarget, Tdwg12Notify AKind);
  void NotifyRefs(Tdwg11Reader& R, Tdwg12Notify AKind);
  // Forgets the referring records without notifying them.
  void DropRefs();
  // The table entry or block at AIndex of the table AKind, which then knows this record as one
  // of its referrers; nullptr (nothing linked) for an index outside the table.
  Tdwg12Object* AddRef(Tdwg11Reader& R, int32_t AKind, int32_t AIndex);

  bool Has(Tdwg12Notify A) const { return (FState & (1u << A)) != 0; }
  void Mark(Tdwg12Notify A) { FState = uint16_t(FState | (1u << A)); }
  void Unmark(Tdwg12Notify A) { FState = uint16_t(FState & ~(1u << A)); }
  bool IsDummy() const { return FDummy; }

  uint16_t FOptions = 0;
  uint8_t FFlags = 0;

protected:
  uint16_t FState = 0;
  bool FDummy = false;
  // The records this one refers to.
  std::vector<Tdwg12Object*> FRefTargets;
};

// A record that is read and dropped.
class Tdwg12Dummy : public Tdwg12Object {
public:
  Tdwg12Dummy() { FDummy = true; }
};

// A record around a document object, which it owns until the object is attached.
class Tdwg12Entity : public Tdwg12Object {
public:
  explicit Tdwg12Entity(TkvEntityPtr<> AEntity);
  ~Tdwg12Entity() override;
  TkvDXFEntity* GetEntity() const override { return FEntity; }
  // Hands the document object over (nullptr once attached).
  TkvEntityPtr<> TakeEntity();
  // Puts AEntity in the place of the document object (which is freed when owned).
  void ReplaceEntity(TkvEntityPtr<> AEntity);
  // The owner it was attached to freed its document object, and with it the objects of the
  // children attached to that one: the records forget them all.
  virtual void LoseEntity();

  void ReadData(Tdwg11Reader& R) override;
  void LoadPass(Tdwg11Reader& R, Tdwg12Object* AOwner) override;
  void LinkPass(Tdwg11Reader& R, Tdwg12Object* AOwner) override;
  virtual void LinkChildren(Tdwg11Reader& R, int32_t ADepth) {}
  // The link pass with the depth of the blocks and inserts it runs inside of.
  virtual void LinkPassAt(Tdwg11Reader& R, int32_t ADepth);

protected:
  // The common entity header (after the flag byte and the length).
  void ReadEntityHeader(Tdwg11Reader& R);
  // The elevation field of the header: LINE and POINT read it in R9 files only, 3DFACE never.
  virtual bool ReadsElevation(Tdwg11Reader& R) const { return true; }
  // Extended data of the header; skipped, but for viewports.
  virtual void ReadExtData(Tdwg11Reader& R) { SkipData(R); }
  // Right after the header's option word (inserts become multiple inserts there).
  virtual void OptionsRead(Tdwg11Reader& R) {}
  void LoadSelf(Tdwg11Reader& R);

  TkvDXFEntity* FEntity = nullptr;
  TkvEntityPtr<> FOwned;
};

class Tdwg12Group : public Tdwg12Entity {
public:
  using Tdwg12Entity::Tdwg12Entity;
  int32_t GetCount() const override { return int32_t(FItems.size()); }
  Tdwg12Object* GetItem(int32_t AIndex) const override;
  int32_t Add(std::unique_ptr<Tdwg12Object> AChild) override;
  void ReadChildren(Tdwg11Reader& R, int64_t& APos, int64_t ALength, int64_t AEnd) override;
  bool AttachChild(Tdwg11Reader& R, Tdwg12Object* AChild) override;
  void LoadPass(Tdwg11Reader& R, Tdwg12Object* AOwner) override;
  void LinkChildren(Tdwg11Reader& R, int32_t ADepth) override;
  void LoseEntity() override;

  uint16_t FSubEntKindRead = 0;

protected:
  virtual int64_t GetEndMargin() const { return 0; }
  virtual bool IsEndOfChildren(Tdwg11Reader& R) const;
  // Reads the kind byte of the next child into FSubEntKindRead (tables read nothing).
  virtual void ReadKind(Tdwg11Reader& R);
  virtual std::unique_ptr<Tdwg12Object> NewItem(Tdwg11Reader& R, int64_t ALength);

  std::vector<std::unique_ptr<Tdwg12Object>> FItems;
};

// A table of the document (layers, styles, line types, viewports): its document object is the
// document's table, which it never owns.
class Tdwg12Table : public Tdwg12Group {
public:
  Tdwg12Table(TkvDXFEntity* ATable, int32_t AKind);
  ~Tdwg12Table() override;
  bool AttachChild(Tdwg11Reader& R, Tdwg12Object* AChild) override;
  void LoadPass(Tdwg11Reader& R, Tdwg12Object* AOwner) override;
  void LinkPassAt(Tdwg11Reader& R, int32_t ADepth) override;
  void ReadChildren(Tdwg11Reader& R, int64_t& APos, int64_t ALength, int64_t AEnd) override;
  // The entries of a table record (entry size, count, start).
  void ReadTable(Tdwg11Reader& R, int32_t ASize, int32_t ACount, int64_t AStart);
  // The first entry named AName (ASCII case ignored): its index, or the count when none.
  bool Find(const std::string& AName, int32_t& AIndex) const;

protected:
  int64_t GetEndMargin() const override { return 32; }
  void ReadKind(Tdwg11Reader& R) override {}
  std::unique_ptr<Tdwg12Object> NewItem(Tdwg11Reader& R, int64_t ALength) override;
};

class Tdwg12Block;
class Tdwg12BlockRecord;

// The blocks section: the blocks in the order of their BLOCK-table entries.
class Tdwg12Blocks : public Tdwg12Table {
public:
  explicit Tdwg12Blocks(TkvDXFEntity* ASection);
  int32_t Add(std::unique_ptr<Tdwg12Object> AChild) override;
  int32_t IndexOf(const Tdwg12Object* AItem) const;
  void ReadChildren(Tdwg11Reader& R, int64_t& APos, int64_t ALength, int64_t AEnd) override;
  bool AttachChild(Tdwg11Reader& R, Tdwg12Object* AChild) override;

  int64_t FBlocksStart = 0;

protected:
  void ReadKind(Tdwg11Reader& R) override { Tdwg12Group::ReadKind(R); }
};

// The BLOCK table: its entries belong to their blocks, which belong to the blocks object.
class Tdwg12BlockRecords : public Tdwg12Table {
public:
  Tdwg12BlockRecords(TkvDXFEntity* ATable, Tdwg12Blocks* ABlocks);
  int32_t GetCount() const override { return int32_t(FEntries.size()); }
  Tdwg12Object* GetItem(int32_t AIndex) const override;
  Tdwg12BlockRecord* GetEntry(int32_t AIndex) const;
  // Appends the block's entry and hands the block to the blocks object.
  int32_t AddBlock(std::unique_ptr<Tdwg12Block> ABlock);
  void ReadChildren(Tdwg11Reader& R, int64_t& APos, int64_t ALength, int64_t AEnd) override;
  bool AttachChild(Tdwg11Reader& R, Tdwg12Object* AChild) override;
  void LoadPass(Tdwg11Reader& R, Tdwg12Object* AOwner) override;
  void LinkPassAt(Tdwg11Reader& R, int32_t ADepth) override;

private:
  Tdwg12Blocks* FBlocks;
  std::vector<Tdwg12BlockRecord*> FEntries;
};

class Tdwg12Block : public Tdwg12Group {
public:
  // A new document block with its block record; the BLOCK-table entry comes with it.
  explicit Tdwg12Block(int32_t AEntrySize);
  ~Tdwg12Block() override;
  int32_t GetKind() const override { return 12; }
  TkvDXFBlock* GetBlock() const;
  Tdwg12BlockRecord* GetBlockRecord() const { return FBlockRecord.get(); }
  std::vector<Tdwg12Object*>* GetRefs() override { return &FRefs; }
  void ReadData(Tdwg11Reader& R) override;
  void LinkPassAt(Tdwg11Reader& R, int32_t ADepth) override;
  bool AttachChild(Tdwg11Reader& R, Tdwg12Object* AChild) override;
  // The name and flags of its entry reach the document block.
  void TakeEntryName();

protected:
  bool IsEndOfChildren(Tdwg11Reader& R) const override;

private:
  std::vector<Tdwg12Object*> FRefs;
  std::unique_ptr<Tdwg12BlockRecord> FBlockRecord;
};

// Inserts and dimensions: a block reference, and attributes as children.
class Tdwg12CustomInsert : public Tdwg12Group {
public:
  using Tdwg12Group::Tdwg12Group;
  void Notify(Tdwg11Reader& R, Tdwg12Object* ATarget, Tdwg12Notify AKind) override;
  void LinkPassAt(Tdwg11Reader& R, int32_t ADepth) override;

protected:
  bool IsEndOfChildren(Tdwg11Reader& R) const override;
  void ReadBlockIndex(Tdwg11Reader& R);

  Tdwg12Block* FBlock = nullptr;
};

class Tdwg12Insert : public Tdwg12CustomInsert {
public:
  using Tdwg12CustomInsert::Tdwg12CustomInsert;
  int32_t GetKind() const override { return 14; }
  void ReadData(Tdwg11Reader& R) override;

protected:
  void OptionsRead(Tdwg11Reader& R) override;
};

class Tdwg12Dim : public Tdwg12CustomInsert {
public:
  using Tdwg12CustomInsert::Tdwg12CustomInsert;
  int32_t GetKind() const override { return 23; }
  void ReadData(Tdwg11Reader& R) override;
};

class Tdwg12PLine : public Tdwg12Group {
public:
  using Tdwg12Group::Tdwg12Group;
  int32_t GetKind() const override { return 19; }
  void ReadData(Tdwg11Reader& R) override;

protected:
  bool IsEndOfChildren(Tdwg11Reader& R) const override;
};

// Table entries: a flag byte and a fixed-length name, then the entry's data; the entry size of
// the table leads to the next one.
class Tdwg12NamedEntity : public Tdwg12Object {
public:
  Tdwg12NamedEntity(TkvEntityPtr<> AEntity, int64_t ALength);
  ~Tdwg12NamedEntity() override;
  TkvDXFEntity* GetEntity() const override { return FEntity; }
  std::string GetName() const override { return FName; }
  void SetName(const std::string& AValue) override { FName = AValue; }
  std::vector<Tdwg12Object*>* GetRefs() override { return &FRefs; }
  int64_t ReadHeader(Tdwg11Reader& R) override;
  void Finish(Tdwg11Reader& R) override;
  void LoadPass(Tdwg11Reader& R, Tdwg12Object* AOwner) override;
  void LinkPass(Tdwg11Reader& R, Tdwg12Object* AOwner) override;
  TkvEntityPtr<> TakeEntity();
  // The document object was freed by the table that refused it.
  void ForgetEntity() { FEntity = nullptr; }

protected:
  // The notification the entry sends its referrers once attached (dwg12Add: none).
  virtual Tdwg12Notify AttachNotify() const { return dwg12Add; }

  TkvDXFEntity* FEntity = nullptr;
  TkvEntityPtr<> FOwned;
  std::string FName;
  std::vector<Tdwg12Object*> FRefs;
  int64_t FLength = 0;
};

class Tdwg12Layer : public Tdwg12NamedEntity {
public:
  using Tdwg12NamedEntity::Tdwg12NamedEntity;
  int32_t GetKind() const override { return dwg12KindLayer; }
  void ReadData(Tdwg11Reader& R) override;
  void Finish(Tdwg11Reader& R) override;

protected:
  Tdwg12Notify AttachNotify() const override { return dwg12Layer; }
};

class Tdwg12LType : public Tdwg12NamedEntity {
public:
  using Tdwg12NamedEntity::Tdwg12NamedEntity;
  int32_t GetKind() const override { return dwg12KindLType; }
  void ReadData(Tdwg11Reader& R) override;

protected:
  Tdwg12Notify AttachNotify() const override { return dwg12LType; }
};

class Tdwg12Style : public Tdwg12NamedEntity {
public:
  using Tdwg12NamedEntity::Tdwg12NamedEntity;
  int32_t GetKind() const override { return dwg12KindStyle; }
  void ReadData(Tdwg11Reader& R) override;

protected:
  Tdwg12Notify AttachNotify() const override { return dwg12Style; }
};

class Tdwg12VPort : public Tdwg12NamedEntity {
public:
  using Tdwg12NamedEntity::Tdwg12NamedEntity;
  int32_t GetKind() const override { return dwg12KindVPort; }
  void ReadData(Tdwg11Reader& R) override;
};

// A BLOCK-table entry: its document object is the block's block record (owned by the block).
class Tdwg12BlockRecord : public Tdwg12NamedEntity {
public:
  Tdwg12BlockRecord(TkvDXFEntity* ARecord, int64_t ALength, Tdwg12Block* ABlock);
  int32_t GetKind() const override { return dwg12KindBlockRecord; }
  void ReadData(Tdwg11Reader& R) override;
  void Finish(Tdwg11Reader& R) override;
  Tdwg12Block* GetBlock() const { return FBlock; }
  int64_t GetOffset() const { return FOffset; }
  void SetOffset(int64_t AValue) { FOffset = AValue; }

private:
  Tdwg12Block* FBlock;
  int64_t FOffset = -1;
};

// Makes the record object of a kind (0 to 260) with its document object.
std::unique_ptr<Tdwg12Object> NewDWG12Record(int32_t AKind, int64_t ALength);
// The document class of a record kind (nullptr for kinds read as Tdwg12Dummy).
TkvDXFEntityClass DWG12EntityClass(int32_t AKind);
// Reads the R12 extended data items of ABytes into AData (type group codes as the items say).
void ReadDWG12ExtData(std::span<const uint8_t> ABytes, TkvCADExtendedData& AData);
