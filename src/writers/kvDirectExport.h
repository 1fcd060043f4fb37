#pragma once
// The base of the writers that walk the caller's own document (DXF, DWG): the target's folder
// and name, the version and drawing properties, the blocks and paper spaces to write under their
// names, handles drawn from the document's counter (put back after the export), complex entities
// written as the members of their substitute groups, and how a raster image is written (an IMAGE
// with its definition, OLE frames, or a side file beside the target and an IMAGE).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "export/CADExport.h"
#include "model/entities/ImageDef.h"

class TkvCADExtendedData;
class TkvDXFBlock;
class TkvDXFDimensionStyle;
class TkvDXFEntity;
class TkvDXFGroup;
class TkvDXFImageEnt;
class TkvDXFLayout;
class TkvDXFLeader;
class TkvDXFLineType;
class TkvDXFMText;
class TkvDXFOle2Frame;
class TkvDXFVertex;
class TkvDXFViewport;
class TkvDXFVport;
class TkvDWGBits;
class TReplacingFileStream;

// The context handed to a writer's entity routine for one entity.
struct TkvDirectExportData {
  uint64_t OwnerHandle = 0;
  uint8_t EntMode = 0;
  uint64_t PrevEntHandle = 0; // 0: none
  uint64_t NextEntHandle = 0; // 0: none
  uint16_t OwnerDWGCode = 0;
  TkvDXFEntity* Owner = nullptr;
  uint16_t EntDWGCode = 0; // used instead of the entity's own code when UseEntCode
  bool UseEntCode = false;
};
using PkvDirectExportData = TkvDirectExportData*;

// Always with UseEntCode False.
TkvDirectExportData MakeDirectExportData(uint64_t AOwnerHandle, uint8_t AEntMode,
                                         uint64_t APrevEntHandle, uint64_t ANextEntHandle,
                                         uint16_t AOwnerDWGCode, TkvDXFEntity* AOwner,
                                         uint16_t AEntDWGCode);

// One context record with what the DWG writer threads along with it.
class TkvDWGExportDataClass {
public:
  // EntMode 2, everything else zero.
  TkvDWGExportDataClass();
  TkvDWGExportDataClass(TkvDWGBits* ABits, TkvDXFEntity* AOwnerObject, TkvDXFGroup* AGroup,
                        const TkvDirectExportData& AExportData);
  TkvDWGBits* GetBits() const { return FBits; }
  void SetBits(TkvDWGBits* Value) { FBits = Value; }
  const TkvDirectExportData& GetExportData() const { return FExportData; }
  void SetExportData(const TkvDirectExportData& Value) { FExportData = Value; }
  PkvDirectExportData PExportData() { return &FExportData; }
  TkvDXFEntity* GetOwnerObject() const { return FOwnerObject; }
  void SetOwnerObject(TkvDXFEntity* Value) { FOwnerObject = Value; }
  TkvDXFGroup* GetGroup() const { return FGroup; }
  void SetGroup(TkvDXFGroup* Value) { FGroup = Value; }
  // The next group member to take a handle from.
  int32_t GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int32_t Value) { FGroupIndex = Value; }

private:
  TkvDWGBits* FBits = nullptr;
  TkvDirectExportData FExportData;
  TkvDXFEntity* FOwnerObject = nullptr;
  TkvDXFGroup* FGroup = nullptr;
  int32_t FGroupIndex = 0;
};

// The definition made for an image written as a side file; never added to the document.
class TkvDXFImageDefExport : public TkvDXFImageDef {
  KV_ENTITY_CLASS(TkvDXFImageDefExport)
public:
  // Clears the image entity's link to it.
  ~TkvDXFImageDefExport() override;
  TkvDXFImageEnt* GetImageEnt() const { return FImageEnt; }
  void SetImageEnt(TkvDXFImageEnt* Value) { FImageEnt = Value; }
  // Width and height of the picture in pixels, Z 0.
  const TFPoint& GetImageSize() const { return FImageSize; }
  void SetImageSize(const TFPoint& Value) { FImageSize = Value; }

private:
  TkvDXFImageEnt* FImageEnt = nullptr;
  TFPoint FImageSize{};
};

// Key=value lines of drawing properties; setting an empty value removes the key.
using TkvDrawingProperties = std::vector<std::pair<std::string, std::string>>;

// Writes one converted frame or image for the image routines: True when it was written.
using TkvImageCallback = std::function<bool(TkvDXFEntity* AEntity, PkvDirectExportData AData)>;
// Receives a block or extra paper space to write under its name; ALayoutIndex -1 for a block.
using TkvEnumBlockProc = std::function<void(TkvDXFBlock* ABlock, const std::string& AName,
                                            int32_t ALayoutIndex, int32_t AParam)>;

// Asks for the memory of AOwner's entity at AIndex (when there is one) ahead of a walk that gets
// there soon: walks over every entity of a large drawing wait on memory more than they work.
inline void PrefetchEntity(const TkvDXFEntity* AOwner, int32_t AIndex) {
  if (AIndex < AOwner->GetCount())
    if (const TkvDXFEntity* E = AOwner->GetEntity(AIndex)) {
      __builtin_prefetch(E);
      __builtin_prefetch(reinterpret_cast<const char*>(E) + 64);
    }
}

class TkvCADDirectExport : public TkvCADExport {
public:
  ~TkvCADDirectExport() override;
  // Keeps the caller's picture, version R2000, images without definitions as OLE frames, the
  // drawing properties' defaults.
  void Init(TkvCADImage* ACADImage) override;
  // Version, title, author, keywords and subject of the record.
  void ApplyParams(const TkvExportParams& AExportParams) override;
  TkvDXFConverter* GetConverter() const override;
  // The check of every record: no message text made unless it is raised.
  void RaiseIf(bool ACondition, const char* AMsg) const {
    if (ACondition) RaiseExport(AMsg);
  }
  using TkvCADExport::RaiseIf;

  // ---- settings ----
  bool GetConverImageToOLE() const { return FConverImageToOLE; }
  void SetConverImageToOLE(bool Value) { FConverImageToOLE = Value; }
  TkvDWGVersion GetVersion() const { return FVersion; }
  virtual void SetVersion(TkvDWGVersion Value) { FVersion = Value; }
  const std::string& GetXDataAppName() const { return FXDataAppName; }
  void SetXDataAppName(const std::string& Value) { FXDataAppName = Value; }
  // The DXF writer's two comment lines at the top of the file.
  bool GetOutFileInfo() const { return FOutFileInfo; }
  void SetOutFileInfo(bool Value) { FOutFileInfo = Value; }
  TkvCADImage* GetCADImage() const { return FCADImage; }

  // ---- drawing properties ----
  std::string GetDrwProp(const std::string& AKey) const;
  void SetDrwProp(const std::string& AKey, const std::string& AValue);
  std::string GetDrwPropHyperlinkBase() const { return GetDrwProp("1"); }
  void SetDrwPropHyperlinkBase(const std::string& V) { SetDrwProp("1", V); }
  std::string GetDrwPropTitle() const { return GetDrwProp("2"); }
  void SetDrwPropTitle(const std::string& V) { SetDrwProp("2", V); }
  std::string GetDrwPropSubject() const { return GetDrwProp("3"); }
  void SetDrwPropSubject(const std::string& V) { SetDrwProp("3", V); }
  std::string GetDrwPropAuthor() const { return GetDrwProp("4"); }
  void SetDrwPropAuthor(const std::string& V) { SetDrwProp("4", V); }
  std::string GetDrwPropComments() const { return GetDrwProp("6"); }
  void SetDrwPropComments(const std::string& V) { SetDrwProp("6", V); }
  std::string GetDrwPropKeywords() const { return GetDrwProp("7"); }
  void SetDrwPropKeywords(const std::string& V) { SetDrwProp("7", V); }
  std::string GetDrwPropSavedBy() const { return GetDrwProp("8"); }
  void SetDrwPropSavedBy(const std::string& V) { SetDrwProp("8", V); }
  std::string GetDrwPropRevisionNumber() const { return GetDrwProp("9"); }
  void SetDrwPropRevisionNumber(const std::string& V) { SetDrwProp("9", V); }
  const TkvDrawingProperties& GetDrwPropCustomSummaryInfo() const {
    return FDrwPropCustomSummaryInfo;
  }
  // Both non-empty and fewer than 10 custom lines: sets Key=Value.
  virtual void AddCustomSummaryInfo(const std::string& AKey, const std::string& AValue);
  virtual void DeleteCustomSummaryInfo(const std::string& AKey);

  // ---- what both writers share ----
  // Up to R14 "#" and blanks become "_"; "?" always does.
  std::string CorrectName(const std::string& AName) const;
  // The pattern picture ("_" dash, "." dot, " " gap) and the sum of the absolute dash lengths.
  std::string GetLineTypeDescription(const TkvDXFLineType* ALineType, double& ALength) const;
  static std::string GetEntityText(const TkvDXFEntity* AEntity);
  static bool HasImageDef(const TkvDXFEntity* AEntity);
  static uint64_t GetImageDefHandle(const TkvDXFEntity* AEntity);
  // The pixel vectors and size an IMAGE record takes (scaled to an exported definition's size).
  static void GetImageVectors(const TkvDXFImageEnt* AImage, TFPoint& AU, TFPoint& AV,
                              TFPoint& ASize);
  // 0 IMAGE with its definition, 1 OLE frames, 2 side file and IMAGE.
  int32_t GetImageExportMode(const TkvDXFImageEnt* AImage) const;
  void StampImageExportInfo(TkvDXFEntity* AEntity) const;
  static int32_t GetWipeoutPointCount(const TkvDXFEntity* AEntity);
  static bool NeedsClosingPoint(const TkvDXFEntity* AEntity);
  static bool IsRedlineName(const std::string& AName);
  // The names the layouts are written under, by layout index: "Model" for the model, the
  // others their own, numbered where one repeats an earlier name in any letter case, so that no
  // reader takes a paper layout for the model.
  std::vector<std::string> LayoutExportNames() const;
  // The vertices of a leader worth writing: a last vertex on its predecessor makes a segment of
  // no length, on which other programs divide by zero.
  static int32_t LeaderVertexCount(const TkvDXFLeader& ALeader);
  // The handle of the leader's annotation when the drawing holds it, else 0.
  uint64_t LeaderAnnotationHandle(const TkvDXFLeader& ALeader) const;
  // The layers a viewport freezes, by the handles they are written with. The viewport keeps the
  // handles its file named: one of no layer the drawing writes (the file lacked it) is left out.
  std::vector<uint64_t> WrittenFrozenLayers(TkvDXFViewport& AViewport);
  // The columns of a multi-line text, appended as the "ACAD" extended data in which files before
  // R2018 keep them: the parts the text was read with (the info and the defined height when it
  // was read with none), its further columns and frames under the handles they are written
  // with. False (nothing added) for a text without columns.
  bool AddMTextColumnData(const TkvDXFMText& AText, TkvCADExtendedData& AData);
  // The handle that the object a text names by its handle in the drawing is written with; 0
  // when the drawing holds no such object of kind AKind (a TkvCADEntities; ceEntity: any).
  virtual uint64_t WrittenLinkHandle(uint64_t AHandle, uint8_t AKind);
  // A face record of a polyface mesh: it carries corner numbers (or only the face bit).
  static bool IsFaceRecord(const TkvDXFVertex& AVertex);
  // The flags a vertex is written with: the vertices of a polyface mesh say whether they are
  // locations (64 and 128) or face records (128), those of a polygon mesh carry 64, whatever
  // the vertex held (meshes made from proxy graphics hold 0), so that readers count them.
  static int32_t WrittenVertexFlags(const TkvDXFVertex& AVertex, bool APolyface, bool AMesh);
  static void GetLayoutExtMax(const TkvDXFLayout* ALayout, TFPoint& APoint);
  static void GetLayoutExtMin(const TkvDXFLayout* ALayout, TFPoint& APoint);
  static void GetLayoutLimMax(const TkvDXFLayout* ALayout, TFPoint& APoint);
  static void GetLayoutLimMin(const TkvDXFLayout* ALayout, TFPoint& APoint);
  // New objects the caller owns.
  TkvEntityPtr<TkvDXFDimensionStyle> CreateDefaultDimStyle(uint64_t AHandle) const;
  static TkvEntityPtr<TkvDXFViewport> CreatePaperSpaceViewport(const TkvDXFLayout* ALayout,
                                                               uint64_t AHandle);
  TkvEntityPtr<TkvDXFViewport> CreateViewportOfView(uint64_t AHandle) const;
  TkvEntityPtr<TkvDXFVport> CreateActiveVPort(uint64_t AHandle) const;

  // Makes sure a complex entity has its substitute group; True when it has members.
  bool PrepareGroup(TkvDXFEntity* AEntity);
  // Writes a complex entity as its members (B-rep circles, arcs and ellipses as closed 3D
  // polylines); raises "Group is not supported" for an entity that makes none.
  bool ExportGroupEntity(TkvDXFEntity* AEntity, uint16_t AOwnerCode,
                         const TkvDirectExportData& AData);
  // Mode 1: the image as OLE frames, each written by ACallback; always True.
  bool
  ExportImageAsOle(TkvDXFImageEnt* AImage, TkvDWGExportDataClass* AData, bool ASetHandles,
                   const std::function<bool(TkvDXFOle2Frame*, TkvDWGExportDataClass*)>& ACallback);
  // Mode 2: the picture as folder/name/name_n.ext beside the file really written (a link's
  // target) and a definition for it, then ACallback writes the IMAGE. A target written through
  // a replacing stream takes the picture along: put in place in its commit, gone without one.
  // Failures leave the image unwritten, silently.
  bool ExportImageToFile(TkvDXFImageEnt* AImage, PkvDirectExportData AData,
                         const TkvImageCallback& ACallback, uint64_t AHandle);

  // ---- for the writers ----
  // The blocks to write and the extra paper spaces ("*PAPER_SPACE" and the layout index).
  virtual void EnumBlocks(int32_t AParam, const TkvEnumBlockProc& ACallback);
  virtual void ClearExportData();
  virtual int32_t ConvertLineWeight(double ALineWeight) const { return 5; }
  virtual void InitDrwProps();
  // The document's next free handle; the counter is put back after the export.
  virtual uint64_t GetNextHandle();
  virtual bool ExportEntity(TkvDXFEntity* AEntity, PkvDirectExportData AExportData,
                            bool AIsTemporary) {
    return false;
  }
  virtual std::string ConvertBlockName(const std::string& AName) const;
  virtual std::string GetModelSpaceName() const;
  virtual std::string GetPaperSpaceName() const;
  // The current layout when it is a paper layout, else layout 1 (nullptr without one).
  virtual TkvDXFLayout* GetPaperSpaceLayout() const;
  virtual uint64_t GetNextGroupHandle(TkvDXFGroup* AGroup, int32_t AIndex) { return 0; }
  virtual uint64_t GetPrevGroupHandle(TkvDXFGroup* AGroup, int32_t AIndex) { return 0; }
  virtual void InitDefaults();
  virtual void ExportToStream(TStream& S) {}
  virtual void OleFramesCreated(int32_t AValue) {}

  // ---- per export ----
  const std::string& GetPathDir() const { return FPathDir; }
  const std::string& GetFileName() const { return FFileName; }
  int32_t GetExportImageFileIndex() const { return FExportImageFileIndex; }
  std::vector<std::unique_ptr<TkvDXFImageDefExport, TkvEntityDeleter>>& GetImageDefList() {
    return FImageDefList;
  }

protected:
  TkvCADDirectExport();
  // Folder and name of the target, then ExportToStream; the document's handle counter is put
  // back on every path.
  void DoExport(TStream& S) override;

private:
  std::string FPathDir;
  std::string FFileName;
  // The target's stream during an export, when side files are committed with it.
  TReplacingFileStream* FSideFilesWith = nullptr;
  bool FConverImageToOLE = true;
  std::vector<std::unique_ptr<TkvDXFImageDefExport, TkvEntityDeleter>> FImageDefList;
  TkvCADImage* FCADImage = nullptr;
  TkvDWGVersion FVersion = acR2000;
  std::string FXDataAppName;
  TkvDrawingProperties FDrwPropInfo;
  TkvDrawingProperties FDrwPropCustomSummaryInfo;
  int32_t FExportImageFileIndex = 1;
  bool FOutFileInfo = true;
  std::vector<TkvDXFEntity*> FGroupsToFree;
};
