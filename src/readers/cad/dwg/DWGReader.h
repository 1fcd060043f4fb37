#pragma once
// The reader of one DWG load (R13 to R2013): the file header and its section locators, the
// preview, the sections every object read relies on (header variables, classes, object map), and
// the object pass that fills the document. R2004 and later files are first turned into one flat
// stream laid out like an R2000 file, which the same code then reads.
//
// The R9 to R12 readers derive from TdwgReader and replace its three passes (ReadSections,
// ReadPreview, ReadObjects).
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/dwg/DWGFileHeaderRecord.h"
#include "formats/dwg/DWGHeaderExtras.h"
#include "formats/dwg/DWGSentinels.h"
#include "foundation/kvConstsEnums.h"
#include "model/DXFEntity.h"
#include "platform/HeapReserve.h"
#include "platform/Types.h"
#include "readers/cad/common/MTextColumnData.h"
#include "readers/cad/dwg/DWGContainers.h"
#include "readers/cad/dwg/DWGObjectTypes.h"
#include "readers/cad/dwg/DWGObjectsMap.h"

class TStream;
class TCustomMemoryStream;
class TkvDXFBlock;
class TkvDXFGroupName;
class TkvLinkObject;
class TdwgStringReader;
class TdwgBitCursor;
class TdwgObject;
class TdwgDataBase;
class TkvDXFDictionary;
class TkvSegmentedFile;

// The file header fields of R2004 and later.
struct TkvDWGMeatadata {
  uint8_t ReleaseVersion = 6; // the maintenance release
  uint32_t PreviewAddress = 0;
  uint8_t OrigFileSavedVer = 0;
  uint8_t OrigFileSavedReleaseVer = 0;
  uint16_t CodePage = 0;
  uint32_t SecurityFlags = 0;
  uint32_t SummaryInfoAddress = 0;
  uint32_t VBAProjectAddress = 0;
};

using TdwgProgressEvent = std::function<void(TProgressStage AStage, int32_t ADone, int32_t ACount)>;

// The size of the preview area read for its entries.
inline constexpr int64_t DWGPreviewAreaSize = 2325;

class TdwgReader {
public:
  // AStream is the picture's stream, positioned at the version string; it must outlive the reader.
  TdwgReader(TkvDXFConverter* AConv, TStream& AStream);
  virtual ~TdwgReader();
  TdwgReader(const TdwgReader&) = delete;
  TdwgReader& operator=(const TdwgReader&) = delete;

  TkvDXFConverter* Conv() const { return FConverter; }
  TStream& Stream() const { return FStream; }
  TkvDWGVersion GetVersion() const { return FVersion; }
  void SetVersion(TkvDWGVersion AValue) { FVersion = AValue; }
  const TdwgProgressEvent& GetOnProgress() const { return FOnProgress; }
  void SetOnProgress(TdwgProgressEvent AValue) { FOnProgress = std::move(AValue); }
  const TkvDWGMeatadata& GetMetadata() const { return FMetadata; }

  // ReadSections, then ReadObjects unless a preview bitmap was made.
  void ReadFile();
  // The file header, its locators and the sections they point to.
  virtual void ReadSections();
  // The BMP of the preview area as the document's preview bitmap, when there is one.
  virtual void ReadPreview();
  // The objects of the map into the document, then the passes that complete it.
  virtual void ReadObjects();

  // The header value that decides the picture's millimetre flag (MEASUREMENT).
  int32_t GetUnits() const { return FUnits; }
  // Numbers the viewports of every layout by their order in the layout (after the objects).
  void NumberViewports();

  // ---- failures inside one object's data ----
  // The first failure is kept with the object's handle; later ones are dropped.
  void RememberObjectError(std::exception_ptr AError, uint64_t AHandle);
  bool HasObjectError() const { return FException != nullptr; }
  uint64_t GetObjectErrorHandle() const { return FExceptionEntityHandle; }
  // Raises the kept failure again, its class kept and its message "<Class>: Entity handle = $1F."
  // (the class name and "." for handle 0) followed by what the user is told of it; nothing when
  // none is kept.
  void RaiseObjectError();
  // The data pages of an R2004 and later file that the container could not read.
  const TdwgLostPages& GetLostPages() const { return FLostPages; }
  // What the lost pages mean for the user ("the file is cut short: ..."); "" when none is lost.
  std::string LostPagesText() const;

  // ---- sections ----
  // The bytes of the source from AAddress on; EReadError "DWG file header is corrupted" for a
  // range that is negative or passes the end, with what ends early (AWhat, "object map" ...).
  std::span<const uint8_t> SourceBytes(int64_t AAddress, int64_t ASize,
                                       std::string_view AWhat) const;
  // The source (the file from its version string on, or the flat stream of R2004 and later).
  std::span<const uint8_t> Source() const;
  void ReadHeaderVariables(int64_t AAddress, int64_t ASize);
  void ReadClasses(int64_t AAddress, int64_t ASize);
  void ReadObjectMap(int64_t AAddress, int64_t ASize);
  // The data store of an R2013 file (nullptr when it has none).
  TkvSegmentedFile* SegmentedFile() const { return FSegmentedFile.get(); }
  // The header's handles as names and arrow types (after every object is read).
  void ApplyHeaderHandles();

  TkvObjectsMap& ObjectMap() { return FObjMap; }
  const TdwgHeaderHandles& HeaderHandles() const { return FHeaderHandles; }
  // The internal object type of every class number from 500 on (0: none).
  const std::vector<int32_t>& Classes() const { return FClasses; }
  // Class names (upper-cased) with their class numbers.
  const std::map<std::string, int32_t>& AcDbClasses() const { return FAcDbClasses; }
  // The internal type of a class number recorded by the classes section; AType itself otherwise.
  int32_t ClassTypeOf(int32_t AType) const;
  TdwgStringReader* StringReader() const { return FStringReader.get(); }

  TkvDXFBlock* ModelBlock() const { return FModel; }
  TkvDXFBlock* PaperBlock() const { return FPaper; }
  uint64_t GetMaxHandle() const { return FMaxHandle; }
  uint64_t GetBlockControl() const { return FBlockControl; }
  uint64_t GetLayerControl() const { return FLayerControl; }
  uint64_t GetStyleControl() const { return FStyleControl; }
  uint64_t GetLTypeControl() const { return FLTypeControl; }
  uint64_t GetAppIDControl() const { return FAppIDControl; }
  uint64_t GetDimStyleControl() const { return FDimStyleControl; }
  uint64_t GetNamedObjects() const { return FNamedObjects; }
  uint64_t GetLayoutsDict() const { return FLayoutsDict; }
  uint64_t GetMLStylesDict() const { return FMLStylesDict; }
  uint64_t GetMaterialDict() const { return FMaterialDict; }
  uint64_t GetColorsDict() const { return FColors; }
  uint64_t GetImageDefDict() const { return FImageDefDict; }
  uint64_t GetVariableDict() const { return FVariableDict; }
  // The named-object dictionary gives the handles the header leaves unknown.
  void SetLayoutsDict(uint64_t AValue) { FLayoutsDict = AValue; }
  void SetMLStylesDict(uint64_t AValue) { FMLStylesDict = AValue; }
  void SetImageDefDict(uint64_t AValue) { FImageDefDict = AValue; }
  void SetVariableDict(uint64_t AValue) { FVariableDict = AValue; }
  void SetColorsDict(uint64_t AValue) { FColors = AValue; }
  void SetMaterialDict(uint64_t AValue) { FMaterialDict = AValue; }
  uint64_t GetLTByLayer() const { return FLTByLayer; }
  uint64_t GetLTByBlock() const { return FLTByBlock; }
  uint64_t GetLTContinious() const { return FLTContinious; }

  // ---- what the object readers record ----
  // The viewport AViewport belongs to the layout of the block record ALayoutRecord.
  void AddViewport(uint64_t ALayoutRecord, uint64_t AViewport);
  // The MTexts that the first columns of texts name as their further columns: wrapped at their
  // first's column width once every object is read.
  TkvMTextColumnLinks& LinkedColumns() { return FLinkedColumns; }
  // The handle of the active VPORT entry (0: none).
  uint64_t GetActiveViewport() const { return FActiveViewport; }
  void SetActiveViewport(uint64_t AHandle) { FActiveViewport = AHandle; }
  // The reader object of the block-record control (nullptr before it is read).
  TdwgObject* BlockControlReader() const { return FBlockRecords.get(); }
  // Text styles by font file or face name (case ignored, the first style of a name kept).
  void AddStyleByFont(const std::string& AFontName, TkvDXFEntity* AStyle);
  TkvDXFEntity* StyleByFont(const std::string& AFontName) const;
  // The placeholder of an arrow block name met by a dimension (made on first use).
  TkvLinkObject* ArrowLink(const std::string& AName);
  uint64_t GetACADAppID() const { return FACADAppID; }
  void SetACADAppID(uint64_t AValue) { FACADAppID = AValue; }
  uint64_t GetAnnotativeAppID() const { return FAnnotativeAppID; }
  void SetAnnotativeAppID(uint64_t AValue) { FAnnotativeAppID = AValue; }
  // The document's stop flag (set by the break command).
  bool IsStopped() const;
  // The model object of a handle, read on demand, when it is of class AClass (any class for
  // nullptr); nullptr when absent, unreadable or of another class.
  TkvDXFEntity* FindObject(TkvDXFEntityClass AClass, uint64_t AHandle);

  // ---- services for the object readers
  // The row of an internal object type.
  virtual const TdwgTypeRow& TypeRow(int32_t AType) const { return DWGTypeRow(AType); }
  // The top-level dictionary of that name in the objects section, made when missing.
  TkvDXFDictionary* GetDictionary(const std::string& AName);
  // The line type at position AIndex + 2 of the line types (-2 BYBLOCK, -1 BYLAYER, 0 CONTINUOUS).
  TkvDXFEntity* GetStandardLType(int32_t AIndex) const;
  bool IsExtDataOwnerApp(uint64_t AAppHandle) const { return AAppHandle == FACADAppID; }
  // The reader's string reader on ACursor (the strings of extended data).
  TdwgStringReader* CreateEEDStringReader(TdwgBitCursor& ACursor);
  // The walks of owned objects end when the load is stopped.
  bool CheckStop() const { return IsStopped(); }
  void Progress(TProgressStage AStage);
  // Called for every record read: keeps the heap grown ahead of the objects the load makes.
  void RecordRead() {
    if ((++FRecordsRead & 255) == 0) FHeapReserve.Refill();
  }

  // The nesting of on-demand reads, bounded so that hostile references cannot exhaust the stack.
  class TReadDepth {
  public:
    explicit TReadDepth(TdwgReader& AReader) : FReader(AReader) { ++FReader.FReadDepth; }
    ~TReadDepth() { --FReader.FReadDepth; }
    TReadDepth(const TReadDepth&) = delete;
    TReadDepth& operator=(const TReadDepth&) = delete;
    bool TooDeep() const { return FReader.FReadDepth > MaxReadDepth; }

  private:
    TdwgReader& FReader;
  };
  static constexpr int32_t MaxReadDepth = 192;
  // A walk of an entity chain tries each map element once: a new walk, its visit (False when
  // visited in it already) and the test.
  uint32_t NewWalk();
  bool Visit(int32_t AIndex, uint32_t AWalk);
  bool Visited(int32_t AIndex, uint32_t AWalk) const {
    return size_t(AIndex) < FWalkMarks.size() && FWalkMarks[size_t(AIndex)] == AWalk;
  }
  TdwgDataBase& DataBase() const { return *FDataBase; }
  // The model object of the map element AIndex, nullptr when not read.
  TkvDXFEntity* MapObject(int32_t AIndex) const {
    return AIndex >= 0 && AIndex <= FObjMap.Count() ? FObjMap.GetMapElement(AIndex).Obj : nullptr;
  }

protected:
  // ReadObjects step 4: the controls, the block records with their entities, the named objects,
  // then every other object of the map.
  void ReadTableObjects();
  // Wraps the further columns that texts name at their first's column width.
  void ResolveLinkedColumns();
  // The version, code page, locator count and security flags at the start of the file.
  void ReadFileHeader();
  void ReadMetadata();
  void ReadLocators(int32_t ACount);
  void ReadSection(uint8_t ANumber, int64_t AAddress, int64_t ASize);
  void ReadTemplate(std::span<const uint8_t> ASection);
  // ReadObjects step 3: the document emptied down to its section tree.
  void ClearDocument();
  void MoveNamedDictionaries();
  void SetupLayouts();
  void ApplyActiveViewport();
  // The model and paper blocks go into the blocks section when nothing else put them there.
  void PlaceLayoutBlocks();

  TkvDXFConverter* FConverter;
  TStream& FStream;
  // Where the file starts in the stream (the version string).
  int64_t FStart = 0;
  // The file header, read before the source exists.
  TdwgFileHeaderFields FHead;
  struct TLocator {
    uint8_t Number = 0;
    int64_t Address = 0;
    int64_t Size = 0;
  };
  std::vector<TLocator> FLocators;

  std::map<std::string, int32_t> FAcDbClasses;
  std::vector<int32_t> FClasses;
  TdwgHeaderHandles FHeaderHandles;
  std::exception_ptr FException;
  uint64_t FExceptionEntityHandle = 0;
  TdwgLostPages FLostPages;
  int64_t FImage = 0; // the preview's offset
  uint64_t FMaxHandle = 0;
  TkvObjectsMap FObjMap;
  TdwgProgressEvent FOnProgress;
  int32_t FUnits = 0;
  TkvDWGVersion FVersion = acR2000;
  TkvDWGMeatadata FMetadata;
  uint64_t FBlockControl = 0;
  uint64_t FLayerControl = 0, FLTypeControl = 0, FStyleControl = 0, FAppIDControl = 0,
           FDimStyleControl = 0;
  uint64_t FLayoutsDict = 0, FImageDefDict = 0, FMLStylesDict = 0, FVariableDict = 0,
           FMaterialDict = 0, FNamedObjects = 0, FColors = 0;
  // The document's "*MODEL_SPACE" and "*PAPER_SPACE" blocks; the reader frees each that no
  // owner took.
  TkvDXFBlock* FModel = nullptr;
  TkvDXFBlock* FPaper = nullptr;
  uint64_t FLTByLayer = 0, FLTByBlock = 0, FLTContinious = 0;
  uint64_t FACADAppID = 0, FAnnotativeAppID = 0, FAppID = 0;
  // Per layout block record, its viewports in the layout's order.
  std::map<uint64_t, std::vector<uint64_t>> FViewports;
  uint64_t FActiveViewport = 0;
  TkvMTextColumnLinks FLinkedColumns;
  std::map<std::string, TkvDXFEntity*> FStylesByFont;
  // Upper-cased arrow block names with their placeholders.
  std::map<std::string, TkvEntityPtr<TkvLinkObject>> FArrows;
  TkvEntityPtr<TkvDXFGroupName> FDummy;
  std::unique_ptr<TdwgStringReader> FStringReader;
  std::unique_ptr<TkvSegmentedFile> FSegmentedFile;
  bool FPreviewMade = false;
  std::unique_ptr<TdwgDataBase> FDataBase;
  // The block-record control's reader object, when its family is read.
  std::unique_ptr<TdwgObject> FBlockRecords;
  int32_t FReadDepth = 0;
  // Starts the heap reserve for a drawing of about AObjects objects, once, or stops it: drawings
  // of a few thousand objects make too few to gain from it.
  void SizeHeapReserve(size_t AObjects) {
    if (AObjects < 16384)
      FHeapReserve.Start(0);
    else if (!FHeapReserve.Active())
      FHeapReserve.Start(size_t(8) << 20);
  }
  THeapReserve FHeapReserve;
  uint32_t FRecordsRead = 0;
  std::vector<uint32_t> FWalkMarks;
  uint32_t FWalk = 0;
};
