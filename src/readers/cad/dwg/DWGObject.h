#pragma once
// The reader objects of DWG records (R13 to R2013). A short-lived reader object reads one record
// and makes one model object: the record is found through the object map and read on demand,
// its header, extended data and common data read here, its own data by the family's reader
// class. A reader object is also the parent that reads its owned objects: the type of each record
// chooses the reader class through its parent's CreateByType.
//
// Every cursor of a record ends at the record's end, so that data running past it fail that
// record alone: the failure is remembered by the reader and the record is dropped.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/kvConstsEnums.h"
#include "foundation/kvRecords.h"
#include "readers/cad/dwg/DWGBits.h"

class TdwgReader;
class TdwgObject;
class TdwgStringReader;
class TkvCADExtendedData;
class TkvDXFEntity;
struct TdwgObjectHandleFields;

// The extended-data blocks kept for one object, one per application.
class TkvExtendedDataList {
public:
  void Add(std::unique_ptr<TkvCADExtendedData> AData);
  int32_t Count() const { return int32_t(FItems.size()); }
  TkvCADExtendedData* Item(int32_t AIndex) const { return FItems[size_t(AIndex)].get(); }

private:
  std::vector<std::unique_ptr<TkvCADExtendedData>> FItems;
};

using TdwgObjectPtr = std::unique_ptr<TdwgObject>;

class TdwgObject {
public:
  explicit TdwgObject(TdwgReader* AReader);
  // Never frees the model object: the document or the caller owns it.
  virtual ~TdwgObject();
  TdwgObject(const TdwgObject&) = delete;
  TdwgObject& operator=(const TdwgObject&) = delete;

  // ---- extended data
  // For the annotative application: ReadAnnotativeData and True.
  virtual bool ApplyExtData(TkvCADExtendedData& AData, uint64_t AAppHandle);
  // Every 16-bit item (1070) after the first item shifted into FAnnotativeFlags.
  virtual void ReadAnnotativeData(TkvCADExtendedData& AData);
  // True for the annotative application; the other blocks are stepped over.
  virtual bool AcceptsExtData(uint64_t AAppHandle);
  virtual std::unique_ptr<TdwgStringReader> CreateStringReader(TdwgBitCursor& ACursor,
                                                               TkvDWGVersion AVersion);

  // ---- owned objects
  virtual bool IndexOfChild(uint64_t AHandle, int32_t& AIndex) const;
  virtual int64_t GetBitSize() const { return 0; }
  // The model object of a handle, read on demand; nullptr when not in the map or not readable.
  virtual TkvDXFEntity* ReadChildByHandle(uint64_t AHandle);
  virtual TkvDXFEntity* ReadChildByIndex(int32_t AMapIndex);
  virtual uint64_t GetChildHandle(int32_t AIndex) const;
  virtual int32_t GetChildCount() const;
  TkvExtendedDataList& GetExtDataList();
  virtual uint64_t GetObjectBeginning() const { return 0; }
  // The document object the model object goes into; nullptr drops it.
  virtual TkvDXFEntity* GetOwnerGroup();

  // ---- the record
  virtual void ReadData(TdwgBitCursor& ACursor) = 0;
  // One application's block, up to AEnd; nullptr when it holds nothing.
  virtual TkvCADExtendedData* ReadExtDataItem(TdwgBitCursor& ACursor, uint64_t AEnd,
                                              uint64_t AAppHandle);
  virtual TkvExtendedDataList* ReadExtData(TdwgBitCursor& ACursor);
  virtual void ReadObjectCommon(TdwgBitCursor& ACursor);
  virtual void ReadTableItemCommon(TdwgBitCursor& ACursor, int32_t& AFlags, std::string& AName);
  // The owner, the owner out of the reactors, the owned objects.
  virtual void ResolveLinks();
  virtual void SetBitSize(int64_t ASize) {}
  virtual void SetObjectBeginning(uint64_t APosition) {}
  virtual void ResolveOwner();
  virtual void ReadChildHandles(TdwgBitCursor& ACursor, int32_t AFlags);
  virtual void ReadChildren();
  // The entity chain of R13 to R2000, from FFirstChildHandle along each entity's FSibling.
  virtual void ReadChildrenLinked();
  virtual void ReadChildrenListed();
  virtual void ReadOwnerHandles(TdwgBitCursor& ACursor);
  // The record at ALocation as a new reader object, its model object in the map element
  // AMapIndex; nullptr when the record gives no object or was dropped.
  virtual TdwgObjectPtr ReadRecord(int64_t ALocation, int32_t AMapIndex, uint64_t AHandle);
  // The record read into AObject, which exists already (its type is not looked at).
  virtual bool ReadRecordInto(int64_t ALocation, TdwgObject& AObject, int32_t AMapIndex);
  // The reader object of a record type with its new model object; nullptr for types not read.
  virtual TdwgObjectPtr CreateByType(int32_t AType, uint64_t AHandle);
  // Entities read by the R13/R14 database walk outside the layout blocks are freed, so that
  // their block reads them again through its entity chain.
  virtual bool IsDiscardable() const { return false; }
  // The model object into AGroup; its index there, negative when refused.
  virtual int32_t AddToOwner(TkvDXFEntity* AGroup);

  // ---- handles and common values
  // A handle reference of the handle stream, resolved against the record's handle.
  uint64_t ReadHandle();
  uint64_t ReadHandleCode(uint8_t& ACode);
  void SetIncorrect() { FCorrectData = false; }
  // The line weight of a DWG index: 0 to 23 the table in millimetres, 24 to 29 by layer (-1),
  // 30 by block (-2), 31 default (-3), any other by layer.
  void SetLineWeightIndex(int32_t AIndex);
  // Hundredths of a millimetre to millimetres; zero and negative values (the by-layer, by-block
  // and default marks) as they are.
  static double HundredthsToMillimetres(double AValue);

  TdwgReader* Reader() const { return FReader; }
  TkvDWGVersion Version() const;
  TkvDXFEntity* Entity() const { return FEntity; }
  uint64_t GetHandle() const { return FHandle; }
  uint64_t GetOwner() const { return FOwner; }
  TkvDXFEntity* GetOwnerObject() const { return FOwnerObject; }
  const std::vector<uint64_t>& GetReactors() const { return FReactors; }
  uint64_t GetXDict() const { return FXDict; }
  uint64_t GetSibling() const { return FSibling; }
  bool GetCorrectData() const { return FCorrectData; }
  double GetLineWeight() const { return FLineWeight; }
  int32_t GetAnnotativeFlags() const { return FAnnotativeFlags; }
  TdwgStringReader& Strings() const { return *FStringReader; }
  // The cursor handle references come from: the handle stream, which before R2007 follows the
  // data in the record (at its bit size once read).
  TdwgBitCursor& Handles() const { return *FPHnds; }
  // Before R2007: the handles start ABits into the record (its size field); ignored when that
  // lies behind what was read or outside the record.
  void StartHandlesAt(uint64_t ABits);

protected:
  friend class TdwgReader;
  // The reading of a record from its location up to its extended data (steps shared by
  // ReadRecord and ReadRecordInto); False when the record cannot be located in the source.
  struct TRecordHead;
  bool LocateRecord(int64_t ALocation, TRecordHead& AHead) const;
  // The bit size (R2000 and R2004) and the handle before the extended data.
  void ReadRecordHead();
  // The reactors and the extension dictionary as read (formats/dwg/DWGHandleStreamRecord.h):
  // before R2004 only the handles of code 4 are reactors.
  void KeepReactorHandles(const TdwgObjectHandleFields& F);
  void PrepareCursors(TdwgObject& AObject, const TRecordHead& AHead);
  // ReadData under the guard: an Exception (of any class derived from it) is remembered with
  // the object's handle and gives False, as does a reader that cleared FCorrectData.
  bool SafeReadData(TdwgObject& AObject, TdwgBitCursor& ACursor);
  // The model object of a read record placed in its group (or dropped): the end of every read.
  TkvDXFEntity* Place(TdwgObject& AChild, int32_t AMapIndex, bool AR14Walk = false);
  // A model object that will not stay: freed after the load, its map element cleared.
  void Drop(TdwgObject& AChild, int32_t AMapIndex);
  // AObject reads into AEntity (a document object that exists already) instead of the model
  // object made for it, which is freed; the object map follows.
  void ReplaceModel(TdwgObject& AObject, TkvDXFEntity* AEntity);
  // The R2007 proxy type: the class name of the second TU of the string stream.
  int32_t ResolveProxyType(int32_t AType, const TRecordHead& AHead) const;

  std::vector<uint64_t> FChildren;
  int32_t FChildIndex = 0;
  std::unique_ptr<TkvExtendedDataList> FEEDataList;
  TkvDXFEntity* FEntity = nullptr;
  uint64_t FHandle = 0;
  uint64_t FOwner = 0;
  TkvDXFEntity* FOwnerObject = nullptr;
  std::vector<uint64_t> FReactors;
  int32_t FReactorsCount = 0;
  TdwgReader* FReader;
  int32_t FSubEnts = 0;
  bool FXDicHandlePresent = false;
  uint64_t FXDict = 0;
  double FLineWeight = -1.0;
  uint64_t FSibling = 0;
  uint64_t FFirstChildHandle = 0, FLastChildHandle = 0;
  bool FCorrectData = true;
  int32_t FAnnotativeFlags = 0;
  std::unique_ptr<TdwgStringReader> FStringReader;

  // The record's bytes and its cursors (positions are bits from the record's data start).
  std::span<const uint8_t> FRecord;
  TdwgBitCursor FData;
  TdwgBitCursor FStrs;
  TdwgBitCursor FHnds;
  TdwgBitCursor* FPHnds = &FData;
  uint64_t FStrsStart = 0, FHndsStart = 0, FIdsStart = 0, FDataEnd = 0;
};

// The root reader object of the object pass: its owned objects are the whole map, which its
// ReadChildren reads in handle order.
class TdwgDataBase : public TdwgObject {
public:
  using TdwgObject::TdwgObject;
  void ReadData(TdwgBitCursor& ACursor) override {}
  uint64_t GetChildHandle(int32_t AIndex) const override;
  int32_t GetChildCount() const override;
  void ReadChildren() override;
};
