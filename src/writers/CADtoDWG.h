#pragma once
// The binary DWG writer (R2000, "AC1015"): walks the caller's document and writes its header
// variables, classes, tables, blocks, entities and dictionaries as object records, each built in
// its own bit stream and appended to the objects section, then the object map that points at
// them and the fixed sections around them. Every section is built in memory; the target receives
// the sections one after another at the end, or nothing when the export fails.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "formats/dwg/DWGHandleStreamRecord.h"
#include "formats/dwg/DWGTypes.h"
#include "formats/dwg/kvDWGBits.h"
#include "writers/kvDirectExport.h"
#include "writers/kvHandleSet.h"

class TkvCADExtendedData;
struct TdwgPlotSettingsFields;
struct TdwgControlFields;
class TkvDXFBlock;
class TkvDXFLayer;
class TkvDXFLayout;
class TkvDXFLineType;
class TkvDXFPlotSettings;
class TkvDXFStyle;

class EDWGExportError : public Exception {
public:
  using Exception::Exception;
};

class EDWGUnsupportedExportVersion : public EDWGExportError {
public:
  using EDWGExportError::EDWGExportError;
};

// An object the writer keeps by handle: one it makes itself (controls, dictionaries, viewport
// entity headers, scale and variable entries) or, in the object map, one record written.
struct TkvDWGCreatedElement {
  uint64_t Handle = 0;
  uint64_t OwnerHandle = 0;
  int32_t Location = -1; // byte position in the objects section (object map)
  uint16_t DWGObjCode = 0;
  int32_t Size = 0; // bytes of the record, size and CRC included (object map)
  std::string Name;
};

// One record of the objects section: its byte position there and its bytes (size and CRC
// included), as the object map lists it.
struct TkvDWGMapEntry {
  uint64_t Handle = 0;
  int32_t Location = 0;
  int32_t Size = 0;
  uint16_t DWGObjCode = 0;
};

// The records written, in writing order until the first sort (by handle, stably).
class TkvDWGObjectMap {
public:
  void Clear() {
    FEntries.clear();
    FSorted = false;
  }
  void Reserve(size_t ACount) { FEntries.reserve(ACount); }
  void Add(const TkvDWGMapEntry& AEntry) {
    FEntries.push_back(AEntry);
    FSorted = false;
  }
  int32_t Count() const { return int32_t(FEntries.size()); }
  const TkvDWGMapEntry& GetElement(int32_t AIndex) const { return FEntries[size_t(AIndex)]; }
  void SortByHandle();
  // Sorts first; -1 when absent.
  int32_t IndexOfHandle(uint64_t AHandle);

private:
  std::vector<TkvDWGMapEntry> FEntries;
  bool FSorted = false;
};

enum TkvSortElemBy : uint8_t { seHandle, seLocation, seDWGObjCode, seOwnerHandle, seName };

// Elements in the order they were added until the first search; from then on sorted by the key
// of the last search (stably, so elements equal under a key keep their order).
class TkvDWGCreatedElements {
public:
  // With FindBeforeAdd, an element whose handle is present already is not added again: its index
  // is answered.
  int32_t AddElement(TkvDWGCreatedElement AValue);
  int32_t AddElement(uint64_t AHandle, int32_t ALocation, uint16_t ADWGObjCode,
                     const std::string& AName, uint64_t AOwnerHandle, int32_t ASize);
  void Clear() { FElements.clear(); }
  void Reserve(size_t ACount) { FElements.reserve(ACount); }
  int32_t Count() const { return int32_t(FElements.size()); }
  const TkvDWGCreatedElement& GetElement(int32_t AIndex) const { return FElements[AIndex]; }
  TkvDWGCreatedElement& Element(int32_t AIndex) { return FElements[AIndex]; }
  // -1 when absent; the first of equal elements.
  int32_t IndexOfHandle(uint64_t AHandle);
  int32_t IndexOfOwner(uint64_t AOwnerHandle);
  int32_t IndexOfName(const std::string& AName); // ignoring case
  int32_t IndexOfCode(uint16_t ACode);
  // The number of consecutive elements of a type and the index of the first (0 and -1: none).
  int32_t CountOfCode(uint16_t ACode, int32_t& AIndex);
  int32_t CountOfName(const std::string& AName, int32_t& AIndex);
  bool GetFindBeforeAdd() const { return FFindBeforeAdd; }
  void SetFindBeforeAdd(bool Value) { FFindBeforeAdd = Value; }
  TkvSortElemBy GetSortBy() const { return FSortBy; }
  // A new key re-sorts a sorted list.
  void SetSortBy(TkvSortElemBy Value);
  void Sort();

private:
  bool Less(const TkvDWGCreatedElement& A, const TkvDWGCreatedElement& B) const;
  int32_t LowerBound(const TkvDWGCreatedElement& AKey) const;
  int32_t Find(TkvSortElemBy AKey, const TkvDWGCreatedElement& ATemplate);
  std::vector<TkvDWGCreatedElement> FElements;
  bool FFindBeforeAdd = true;
  bool FSorted = false;
  TkvSortElemBy FSortBy = seHandle;
};

class TkvCADtoDWG : public TkvCADDirectExport {
  KV_EXPORT_CLASS(TkvCADtoDWG)
public:
  TkvCADtoDWG();
  ~TkvCADtoDWG() override;
  void Init(TkvCADImage* ACADImage) override;
  ExceptClass GetExportExceptionClass() const override;
  // Only R2000: any other version raises EDWGUnsupportedExportVersion "Unsuported version".
  void SetVersion(TkvDWGVersion Value) override;
  void ClearExportData() override;
  // The DWG lineweight index of a width in millimetres.
  int32_t ConvertLineWeight(double AWidth) const override;
  bool ExportEntity(TkvDXFEntity* AEntity, PkvDirectExportData AExportData,
                    bool AIsTemporary) override;
  uint64_t GetNextGroupHandle(TkvDXFGroup* AGroup, int32_t AIndex) override;
  uint64_t GetPrevGroupHandle(TkvDXFGroup* AGroup, int32_t AIndex) override;
  // An object that shared its handle with another is written under the new one it got.
  uint64_t WrittenLinkHandle(uint64_t AHandle, uint8_t AKind) override;
  // The drawing properties, the 33 scales and the three dictionary variables.
  void InitDefaults() override;
  void ExportToStream(TStream& S) override;

  uint8_t GetDWGCodePage() const { return FDWGCodePage; }
  // The classes section (stream 1) and APadding zero bytes after it; registers the scale and
  // variable entries as created elements.
  void WriteClassesSection(int32_t APadding);
  // The class number of a DXF class name written in the classes section; 0 when none.
  uint16_t ClassNumber(const std::string& ADXFName) const;
  static constexpr int32_t GetFileHeaderStreamIndex() { return 6; }
  static constexpr int32_t GetSectionStreamCount() { return GetFileHeaderStreamIndex() + 4; }
  // The bits an object type takes as OT.
  static int32_t GetObjectTypeBitCount(uint16_t ADWGObjCode);
  // The type number written as OT for a type or internal code (3001 MPOLYGON ... 3010 POINT).
  uint16_t GetDWGObjectType(uint16_t ACode) const;

  // ---- what the last export made (tests look at them)
  const std::vector<uint8_t>& GetSection(int32_t AIndex) const { return FSections.at(AIndex); }
  TkvDWGObjectMap& GetObjectsMap() { return FObjectsMap; }
  TkvDWGCreatedElements& GetCreatedElements() { return FCreatedElements; }
  const std::vector<std::pair<std::string, std::string>>& GetScalesDictionary() const {
    return FScalesDictionary;
  }
  const std::vector<std::pair<std::string, std::string>>& GetVariableDictionary() const {
    return FVariableDictionary;
  }

  // ---- the record frame (also used by the table, object and entity writers)
  // Starts a record: OT, the RL placeholder, the handle, extended data, and for an entity
  // (AEntMode 0 to 2) its mode and common data (of ACommon when given); AEntMode 3 is an object.
  // Answers the bit position of the RL.
  int64_t WriteObjectCommonData(uint16_t ACode, TkvDWGBits& ABits, uint8_t AEntMode,
                                TkvDXFEntity* AEntity, int32_t ANumReactors, uint64_t AHandle,
                                uint8_t& ALTypeFlags, TkvDXFEntity* ACommon = nullptr);
  // The entity's handle stream (owner, links, layer, line type: formats/dwg/
  // DWGHandleStreamRecord.h; then AExtra), then the record's end.
  void WriteEntityHandles(TkvDWGBits& ABits, TkvDXFEntity* AEntity,
                          const TkvDirectExportData& AData, uint8_t ALTypeFlags, uint16_t ACode,
                          uint64_t AHandle, const std::vector<TkvDWGHandle>& AExtra);
  // The handle stream: the object's common handles (ACommon), AHandles, then AMore's handles;
  // the size in front, the CRC, the object map entry, the bytes appended.
  void FinishObjectRecord(TkvDWGBits& ABits, TdwgObjectHandleFields ACommon,
                          const std::vector<TkvDWGHandle>& AHandles, uint16_t ACode,
                          uint64_t AHandle, const TkvDWGBits* AMore = nullptr);
  // An entity's handle; AAllocate gives one without a handle a new one (taken back after the
  // export); ARaise raises "Handle is invalid" for 0.
  uint64_t HandleOf(TkvDXFEntity* AEntity, bool AAllocate = true, bool AFirstRecord = true);
  // The created element of a type (when it is the only one, or the first of that name).
  uint64_t CreatedHandle(uint16_t ACode, const std::string& AName = {});
  uint64_t GetDictionaryHandle(const std::string& AName) { return CreatedHandle(42, AName); }
  uint64_t GetSpaceBlockHandle(bool AIsPaper);
  // The handle a block's BLOCK_HEADER is written under: its record's (a new one when it has
  // none), as its file had it and as the DXF save and the links the drawing keeps as handles (the
  // arrow block of a dimension-style override) name it. The BLOCK entity takes the block's own.
  uint64_t BlockRecordHandle(TkvDXFBlock* ABlock);
  uint32_t CodePage() const { return FCodePage; }

private:
  // ---- file structure (CADtoDWG.cpp)
  void WriteSection(int32_t AIndex, const TkvDWGBits& ABits, bool AClear,
                    std::span<const uint8_t> ABegin = {}, std::span<const uint8_t> AEnd = {});
  uint32_t SectionOffset(int32_t AIndex) const;
  void WriteAuxHeader(double ACreated, double AUpdated, uint64_t AHandSeed);
  void WritePreview();
  void WriteFreeSpace(double AUpdated);
  void WriteTemplate();
  void WriteSecondHeader(uint64_t AHandSeed);
  void WriteFileHeader();
  void WriteObjectsSection();
  // ---- header variables and classes (CADtoDWGHeader.cpp)
  void WriteHeaderVariables(double ACreated, double AUpdated, uint64_t AHandSeed);
  // ---- created elements and the object map (CADtoDWGRecords.cpp)
  void PrepareCreatedElements();
  int32_t AddCreatedElement(const std::string& AName, uint64_t AOwnerHandle, uint64_t AHandle,
                            uint16_t ADWGObjCode);
  void WriteObjectMap();
  void WriteExtendedData(TkvDWGBits& ABits, TkvDXFEntity* AEntity);
  uint64_t LayerHandleOf(TkvDXFEntity* AEntity, TkvDXFEntity* AOwner);
  // The common data's line-type flags: 0 by layer, 1 by block, 2 continuous, 3 by handle.
  uint8_t LineTypeFlags(TkvDXFEntity* AEntity);
  bool WritePlaceholderPoint(TkvDXFEntity* AEntity, const TkvDirectExportData& AData);
  uint16_t EntityCode(TkvDXFEntity* AEntity, const TkvDirectExportData& AData);
  // The record's size in bits up to its handle stream, which starts here.
  void StartHandleStream(TkvDWGBits& ABits, uint16_t ACode);
  // The handles after the common ones, then the record's end.
  void EndRecord(TkvDWGBits& ABits, const std::vector<TkvDWGHandle>& AHandles, uint16_t ACode,
                 uint64_t AHandle, const TkvDWGBits* AMore);
  // ---- tables (CADtoDWGTables.cpp)
  uint64_t WriteAppIdRecord(const std::string& AName);
  void WriteCreatedControls();
  void WriteVPEntHeader(int32_t AIndex);
  void WriteControlObject(uint16_t ACode, uint64_t AHandle, TdwgControlFields& AFields);
  void WriteTableEntryCommon(TkvDWGBits& ABits, const std::string& AName, bool AFlag64,
                             const std::string& AXrefName);
  void WriteBlockTables();
  void WriteBlockHeader(TkvDXFBlock* ABlock, const std::string& AName, int32_t ALayoutIndex,
                        std::vector<uint64_t>& AList);
  void WriteBlockEntities(TkvDXFBlock* ABlock, const std::string& AName, uint64_t AOwnerHandle);
  void WriteStyleTable();
  void WriteStyleRecord(TkvDXFEntity* AStyle, uint64_t AControl);
  void WriteLineTypeTable();
  void WriteLineTypeRecord(TkvDXFLineType* AType, const std::string& AName, uint64_t AHandle,
                           uint64_t AControl);
  void WriteLayerTable();
  void WriteLayerRecord(TkvDXFLayer* ALayer, uint64_t AHandle, uint64_t AControl);
  void WriteVPortTable();
  void WriteDimStyleTable();
  void WriteDimStyleRecord(TkvDXFEntity* AStyle, uint64_t AControl);
  uint64_t TableHandle(int32_t ASection, uint16_t AControlCode);
  uint64_t GetBlockHandleByName(const std::string& AName);
  uint64_t GetMainPaperLayoutHandle();
  uint64_t LineTypeHandleByName(const std::string& AName);
  // ---- dictionaries and other objects (CADtoDWGObjects.cpp)
  void WriteNamedObjects();
  void WriteDictionary(const std::vector<std::pair<std::string, uint64_t>>& AEntries,
                       uint64_t AOwner, uint64_t AHandle);
  void WriteMLineStyleRecord(TkvDXFEntity* AStyle, uint64_t AOwner);
  void WriteLayoutRecord(TkvDXFLayout* ALayout, int32_t AIndex, const std::string& AName,
                         uint64_t AOwner, uint64_t AHandle);
  // The plot settings a layout record starts with.
  TdwgPlotSettingsFields PlotSettingsFields(TkvDXFLayout* ALayout, bool AModel);
  void WriteScaleRecord(int32_t AIndex, const std::string& AValue, uint64_t AOwner,
                        uint64_t AHandle);
  void WriteDictionaryVarRecord(const std::string& AValue, uint64_t AOwner, uint64_t AHandle);
  void WriteDrawingPropertiesRecord(uint64_t AOwner, uint64_t AHandle);
  void WriteWipeoutVariablesRecord(uint64_t AOwner, uint64_t AHandle);
  void WriteRasterVariablesRecord(TkvDXFEntity* AObject, uint64_t AOwner);
  void WriteImageDefRecord(TkvDXFEntity* AImageDef);
  // ---- entities (CADtoDWGEntities*.cpp)
  void WriteLayoutEntities(TkvDXFLayout* ALayout, uint8_t AEntMode);
  // Type-specific data; false when the entity is not of the class the type expects.
  bool WriteEntityData(TkvDXFEntity* AEntity, TkvDWGBits& ABits, uint16_t ACode,
                       const TkvDirectExportData& AData, std::vector<TkvDWGHandle>& AHandles);
  uint64_t GetTextStyleHandle(TkvDXFEntity* AStyle, bool AIsDimStyle);
  // The record type by the entity's class: polylines, vertices, multiple inserts, dimensions.
  uint16_t RefineEntityCode(TkvDXFEntity* AEntity, uint16_t ACode,
                            const TkvDirectExportData& AData);
  bool WriteLWPolylineData(TkvDXFEntity* AEntity, TkvDWGBits& ABits);
  bool WritePolylineData(TkvDXFEntity* AEntity, TkvDWGBits& ABits, uint16_t ACode,
                         std::vector<TkvDWGHandle>& AHandles);
  bool WriteVertexData(TkvDXFEntity* AOwner, TkvDXFEntity* AEntity, TkvDWGBits& ABits,
                       uint16_t ACode);
  bool WriteInsertData(TkvDXFEntity* AEntity, TkvDWGBits& ABits, uint16_t ACode,
                       std::vector<TkvDWGHandle>& AHandles);
  bool WriteDimensionData(TkvDXFEntity* AEntity, TkvDWGBits& ABits,
                          std::vector<TkvDWGHandle>& AHandles);
  bool WriteViewportData(TkvDXFEntity* AEntity, TkvDWGBits& ABits,
                         std::vector<TkvDWGHandle>& AHandles);
  bool WriteRasterData(TkvDXFEntity* AEntity, TkvDWGBits& ABits, uint16_t ACode,
                       std::vector<TkvDWGHandle>& AHandles);
  bool WriteOle2FrameData(TkvDXFEntity* AEntity, TkvDWGBits& ABits);
  // An image kept as OLE frames: one OLE2FRAME record per tile.
  bool WriteImageAsOleFrames(TkvDXFEntity* AEntity, const TkvDirectExportData& AData);
  bool WriteHatchData(TkvDXFEntity* AEntity, TkvDWGBits& ABits, uint16_t ACode);
  // The SEQEND handle of a polyline or an insert with attributes, made on first use.
  uint64_t SeqEndHandle(TkvDXFEntity* AOwner);
  // The SEQEND and the vertices or attributes after a polyline or an insert.
  void WriteFollowers(TkvDXFEntity* AEntity, uint16_t ACode);

  std::array<std::vector<uint8_t>, 10> FSections;
  uint8_t FMaintenanceVersion = 6;
  std::map<std::string, uint16_t> FClasses; // DXF name -> class number
  TkvDWGObjectMap FObjectsMap;
  TkvDWGCreatedElements FCreatedElements;
  TkvHandleSet FWrittenHandles;
  std::map<uint64_t, uint64_t> FCreatedEndBlk; // block handle -> ENDBLK handle
  std::map<uint64_t, uint64_t> FCreatedSeqEnd; // entity handle -> SEQEND handle
  std::unordered_map<const TkvDXFLineType*, uint8_t> FLineTypeFlags;
  uint8_t FDWGCodePage = 30;
  uint32_t FCodePage = 1252;
  uint64_t FModelSpaceHandle = 0;
  uint64_t FPaperSpaceHandle = 0;
  std::vector<std::pair<std::string, std::string>> FScalesDictionary;
  std::vector<std::pair<std::string, std::string>> FVariableDictionary;
  std::vector<TkvDXFEntity*> FEntitiesWithAddedHandles;
  // Entities that shared a handle with an object written before them: their own handle, put
  // back after the export.
  std::vector<std::pair<TkvDXFEntity*, uint64_t>> FReplacedHandles;
  // Gives the later holders of a handle the document holds twice a new one, before any
  // record refers to them; the same walk notes the blocks and inserts that are written.
  void SeparateSharedHandles();
  // The blocks written besides the two spaces, under the names and layout indexes EnumBlocks
  // gives them.
  struct TWrittenBlock {
    TkvDXFBlock* Block;
    std::string Name;
    int32_t Layout;
  };
  std::vector<TWrittenBlock> FWrittenBlocks;
  // The inserts among the entities of the blocks written: a block header lists only these (a
  // block also knows the inserts a view makes to draw arrows, of which no record is written).
  std::unordered_set<const TkvDXFEntity*> FWrittenInserts;
  // Raises the document's handle counter above every handle its objects hold, so that handles
  // made for the export never meet one of them (the counter is put back after the export).
  void RaiseHandleCounter();
  // Above 0 while members of substitute groups are handled: they go with their group, so the
  // handles they get are not taken back.
  int32_t FGroupDepth = 0;
  uint32_t FOleFrameId = 0;
  uint64_t FACADXDataAppID = 0;
  uint64_t FXDataAppID = 0;
  TkvEntityPtr<TkvDXFViewport> FAddedViewPort;
  TkvDXFLayout* FAddedViewPortLayout = nullptr;
  // Temporary entries written for what the document lacks, alive during one export.
  std::vector<TkvEntityPtr<>> FTemporaries;
  // The streams and handle list of the entity records being written, a set per nesting level (a
  // record may write others before it ends), kept from one record to the next.
  struct TRecordScratch {
    TkvDWGBits Body;
    TkvDWGBits Bits;
    std::vector<TkvDWGHandle> Extra;
  };
  std::vector<std::unique_ptr<TRecordScratch>> FScratch;
  size_t FScratchDepth = 0;
  // Dimensions without a block (a block the model generates, or none read): each gets an empty
  // anonymous block of its own, as readers drop a dimension whose block handle is null.
  std::vector<TkvDXFEntity*> FBlocklessDimensions;
  std::unordered_map<const TkvDXFEntity*, uint64_t> FMadeDimensionBlocks;
  // The entries of the tables as written: the document's, with temporaries where it lacks one.
  void PrepareTableEntries();
  std::vector<TkvDXFEntity*> FStyleEntries;
  std::vector<TkvDXFEntity*> FLineTypeEntries; // without BYLAYER and BYBLOCK
  TkvDXFEntity* FByLayer = nullptr;
  TkvDXFEntity* FByBlock = nullptr;
  std::vector<TkvDXFEntity*> FLayerEntries; // layer "0" first
  std::vector<TkvDXFEntity*> FDimStyleEntries;
  // Application names of the extended data beyond "ACAD" and the exporter's own.
  std::vector<std::string> CollectAppNames();
};
