#pragma once
// The ASCII DXF writer: walks the caller's document and writes its header, classes, tables,
// blocks, entities and objects as group lines, for any version from R9 to R2013 (R2000 by
// default). Text goes out in the code page that the header declares ("\U+" escapes for what it
// lacks), UTF-8 from R2007.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/kvConstsRecords.h"
#include "model/kvFieldTable.h"
#include "writers/kvDirectExport.h"
#include "writers/kvHandleSet.h"

class TBufferedStream;
class TkvCADExtendedData;
class TkvDXFBlock;
class TkvDXFDimensionStyle;
class TkvDXFEntity;
class TkvDXFLayout;
class TkvDXFOle2Frame;
class TkvDXFPlotSettings;
class TkvDXFPolyline;

class TkvCADtoDXF : public TkvCADDirectExport {
  KV_EXPORT_CLASS(TkvCADtoDXF)
public:
  TkvCADtoDXF();
  ~TkvCADtoDXF() override;
  void Init(TkvCADImage* ACADImage) override;

  // The standard lineweight value (hundredths of a millimetre).
  int32_t ConvertLineWeight(double ALineWeight) const override;
  // Writes the record of one entity by its kind; True when something was written.
  bool ExportEntity(TkvDXFEntity* AEntity, PkvDirectExportData AExportData,
                    bool AIsTemporary) override;
  // Engine dimension blocks get their "*" back.
  std::string ConvertBlockName(const std::string& AName) const override;
  void ExportToStream(TStream& S) override;
  void OleFramesCreated(int32_t AValue) override;
  // Images of the current or last export became OLE frames.
  bool GetContentOleByImage() const { return FContentOleByImage; }

  // ---- group lines ----
  void WriteCode(int32_t ACode);
  void WriteFloat(int32_t ACode, double AValue);
  void WriteInt(int32_t ACode, int32_t AValue);
  void WriteStr(int32_t ACode, std::string_view AValue);
  void WriteCodeAndBytes(int32_t ACode, std::string_view AData);
  void WriteBuffer(const void* ABuffer, size_t ACount);
  void WriteBytes(std::string_view AData);
  // The text encoded for the version: UTF-8 from R2007, else the header's code page.
  void WriteText(std::string_view AText);
  void WriteHandle(int32_t ACode, uint64_t AHandle);
  // From R14: the entity's handle (a new one when it has none), and from R2000 the owner's.
  void WriteEntityHandle(const TkvDXFEntity* AEntity, int32_t ACode, uint64_t AOwnerHandle);
  void WriteSubclass(std::string_view AName);
  void BeginSection(std::string_view AName);
  void EndSection();
  void BeginTable(const TkvDXFEntity* ATable, std::string_view AName);
  void EndTable();
  void WritePoint(int32_t ACode, const TFPoint& P);
  void Write2DPoint(int32_t ACode, const TFPoint& P);
  void WritePointOCS(int32_t ACode, const TFPoint& P, const TFPoint& N);
  void WritePointWCS(int32_t ACode, const TFPoint& P, const TFPoint& N);
  void WriteExtrusion(const TFPoint& N);
  void WriteThickness(double T);
  void WriteLineWeight(double W);
  // The handle an object is referred to by (a block's is its record's); raises EWriteError
  // "No handle: %s" for an object without one.
  uint64_t HandleOf(const TkvDXFEntity* AObject);

  // ---- tables and blocks ----
  // Layer, line-type and style flags: the external-reference bits follow a "|" in the name.
  static int32_t NameFlags(int32_t AFlags, const std::string& AName);
  TkvDXFEntity* FindBlockRecord(TkvDXFBlock* ABlock, const std::string& AName);
  // A block and record made by the writer for a name the document has no record of.
  TkvDXFEntity* MakeBlockRecord(TkvDXFBlock* ABlock, const std::string& AName);

  // ---- entities ----
  void WriteCommon(TkvDXFEntity* AEntity);
  void WriteCommonAs(TkvDXFEntity* AEntity, std::string_view AName, std::string_view ASubclass,
                     const std::string* ALayer = nullptr);
  void WriteColor(const TkvColorCAD& AColor, bool AVisible);
  bool WriteExtData(TkvDXFEntity* AEntity);
  // The items of extended data; ABTI writes the group codes of BTI entities' items.
  void WriteExtDataItems(const TkvCADExtendedData& AData, bool ABTI);
  // 310 lines of 32 bytes each (a shorter last one for what remains).
  void WriteBinaryChunks(std::string_view AData);

private:
  // Sections.
  int64_t ExportHeader();
  void ExportClasses();
  void ExportTables();
  void ExportBlocks();
  void ExportEntities();
  void ExportObjects();
  void ExportEndOfFile(int64_t AHandSeedPosition);
  // Tables.
  void ExportAppIds();
  void ExportBlockRecords();
  void ExportStyles();
  void ExportLineTypes();
  void ExportLayers();
  void ExportVPort();
  void ExportDimStyles();
  void WriteDimStyleVariables(TkvDXFDimensionStyle* AStyle);
  // A value as its field table gives it for a group.
  void WriteDXFValue(int32_t ACode, const TkvDXFValue& AValue);
  void WriteTableEntryHeader(const TkvDXFEntity* AEntry, std::string_view AType,
                             std::string_view ASubclass, const std::string& AName, int32_t AFlags,
                             int32_t AHandleCode = 5);
  void WriteBlockRecordEntry(TkvDXFBlock* ABlock, const std::string& AName);
  void WriteBlock(TkvDXFBlock* ABlock, const std::string& AName);
  // Objects.
  void WritePlotSettingsBody(const TkvDXFPlotSettings* APlot, bool AModel);
  void WriteDictionaryHeader(uint64_t AHandle, uint64_t AOwner);
  // 330 and the owner's handle, from R2000 ("0" for none).
  void WriteOwner(uint64_t AOwner);
  void WriteImageDef(TkvDXFEntity* ADef, uint64_t AOwner, const TkvDXFEntity* AImage);
  // Entities.
  bool WriteEntityOf(TkvDXFEntity* AEntity, int32_t AKind);
  void WriteLayoutEntities(TkvDXFLayout* ALayout);
  bool WritePolylineFamily(TkvDXFEntity* AEntity, int32_t AKind);
  void WritePointsPolyline(TkvDXFEntity* AEntity, const TFPoint* APoints, int32_t ACount,
                           int32_t AFlags);
  void WriteVertices(TkvDXFPolyline* APolyline, const std::string& ALayer, uint64_t AOwner);
  void WriteSeqEnd(const std::string& ALayer, uint64_t AOwner);
  // The handle of the block record whose entities are being written (0 outside one).
  uint64_t SpaceRecordHandle(TkvDXFBlock* ABlock, const std::string& AName);
  bool WriteSpline(TkvDXFEntity* AEntity);
  bool WriteInsert(TkvDXFEntity* AEntity);
  bool WriteDimension(TkvDXFEntity* AEntity);
  bool WriteText(TkvDXFEntity* AEntity, int32_t AKind);
  bool WriteMText(TkvDXFEntity* AEntity);
  bool WriteViewport(TkvDXFEntity* AEntity);
  bool WriteImageChoice(TkvDXFEntity* AEntity);
  bool WriteImage(TkvDXFEntity* AEntity);
  bool WriteOleFrame(TkvDXFOle2Frame* AFrame);
  bool WriteHatch(TkvDXFEntity* AEntity, int32_t AKind);
  bool WriteFlatHatch(TkvDXFEntity* AEntity);
  bool WriteTable(TkvDXFEntity* AEntity);
  bool WriteMLine(TkvDXFEntity* AEntity);
  bool WriteLeader(TkvDXFEntity* AEntity);
  const std::string& LayerNameOf(const TkvDXFEntity* AEntity);
  // The name a block is written under in this export.
  std::string BlockNameOf(const TkvDXFBlock* ABlock) const;
  // What an export learns before it writes: the names of the blocks and the applications of
  // the extended data.
  void CollectExportNames();
  void WriteLine(std::string_view ALine);

  // Blocks made for missing records, by name; owned.
  std::map<std::string, TkvEntityPtr<TkvDXFBlock>> FBlockList;
  std::unordered_set<const TkvDXFEntity*> FBlockRecordsListExported;
  // The document handles written in this export.
  TkvHandleSet FWrittenHandles;
  // Layer names as written, by layer, for this export.
  std::unordered_map<const TkvDXFEntity*, std::string> FLayerNames;
  bool FContentOleByImage = false;
  bool FHasViewPortWindow = false;
  bool FPaperMode = false;
  // The owner written with every entity record (330, from R2000): the block record of the
  // space or block being written, the insert of its attributes; and the handle written last.
  uint64_t FEntityOwner = 0;
  uint64_t FLastHandle = 0;
  TBufferedStream* FStream = nullptr;
  // Per export: the code page of the text, the frames' identifiers and the image dictionary.
  uint32_t FCodePage = 0;
  uint32_t FOleFrameId = 0;
  // The blocks of this export and the names they are written under.
  std::map<const TkvDXFEntity*, std::string> FBlockNames;
  // Application names of extended data beyond those every file declares.
  std::vector<std::string> FAppNames;
};
