#pragma once
// The drawing document: the tree of sections, tables, dictionaries, blocks and layouts, the
// header variables, the handle counter and map, the load protocol that readers follow, the walk
// over model space, and the lookups by handle and by name.
//
// Lifetime: create with TkvDXFConverter::New (or NewEx); the document starts with one reference.
// Every owner calls Release instead of deleting; Release to zero frees it (during a load it stops
// the load instead, and the load driver frees it afterwards, see FinishLoad).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Properties.h"
#include "foundation/kvHeadVars.h"
#include "model/DXFConvHooks.h"
#include "model/DXFEntity.h"
#include "model/DXFEntityTypes.h"
#include "model/DXFLayout.h"
#include "model/DXFWalkLists.h"
#include "model/kvIterate.h"
#include "platform/Exception.h"

class TStream;
class TCustomMemoryStream;
class TkvEntityDictionary;
class TkvStringList;
class TkvSHXFontList;
class TkvMapEntities;
class TkvDXFGroup;
class TkvDXFGroupName;
class TkvDXFTable;
class TkvDXFSection;
class TkvDXFBlock;
class TkvDXFLayer;
class TkvDXFLineType;
class TkvDXFStyle;
class TkvDXFVport;
class TkvLines;
class TkvConverterExtented;
struct TkvConverterXMLState;
struct TdwgHeaderExtras; // formats/dwg/DWGHeaderExtras.h

struct TkvConverterParams {
  // Keep a list of the entities that get generated handles while loading.
  bool CheckHandles = false;
  std::string FileName;
};

// Font substitution: may change ANewName, the proposed replacement for AFontName.
using TkvCADFindFont = void (*)(TkvDXFEntity* AText, TkvDXFConverter* AConverter, bool ABigFont,
                                std::string& ANewName, const std::string& AFontName);
// The engine-wide hook copied into every new document (nothing in the engine sets it).
extern TkvCADFindFont GlobalFindFontHook;

using TkvConverterEvent = std::function<void(void* Sender)>;

// The platform's invalid-typecast error.
KV_DECLARE_EXCEPTION(EInvalidCast, Exception);

// The three standard line types, in the order the document creates them.
inline constexpr std::string_view StdLineTypesOrder[3] = {"BYLAYER", "CONTINUOUS", "BYBLOCK"};

// A document made through its class record (by name) is released with Release, like any other.
class TkvDXFConverter : public TkvListObject {
  KV_OBJECT_CLASS(TkvDXFConverter)
public:
  // The factories: construction, then the virtual initialisation step.
  static TkvDXFConverter* New();
  static TkvDXFConverter* NewEx(const TkvConverterParams& AParams);
  // A document of class T made as New makes it, then named after the file it stands for.
  template <class T = TkvDXFConverter> static T* CreateFromFile(const std::string& AFileName) {
    T* C = NewOf<T>();
    C->SetFileName(AFileName);
    return C;
  }
  template <class T> static T* NewOf(const TkvConverterParams& AParams = {}) {
    T* C = new T();
    try {
      C->CreateEx(AParams);
    } catch (...) {
      delete C;
      throw;
    }
    return C;
  }

  TkvDXFConverter(const TkvDXFConverter&) = delete;
  TkvDXFConverter& operator=(const TkvDXFConverter&) = delete;

  // ---- lifetime ----
  int32_t Reference() { return ++FRefs; }
  // One reference less; at zero the document frees itself, unless it is loading: then the load
  // is stopped and FinishLoad frees it. Answers True when the document was freed.
  bool Release();
  int32_t GetRefs() const { return FRefs; }
  // Called by the load driver when its load returns (also by an exception): frees the document
  // when it was released to zero during the load. True when it was freed.
  bool FinishLoad();
  // The tear-down that needs virtual dispatch (BeforeClear, Clear, FreeFormatData), then delete.
  void Destroy();

  // ---- virtual operations ----
  virtual std::string GetPropertyName() const { return "Converter"; }
  virtual void BeforeClear() {}
  virtual void FreeFormatData() {}
  // Decodes a $ACADVER text; answers the ordinal of the version.
  virtual int32_t CheckFileVersion(const std::string& AVersionText, TkvDWGVersion& AVersion);
  virtual void DoInitialize() {}
  // Moves the reader position back to the start so that a reader loop ends at once.
  virtual void StopLoading();

  // ---- sections and entries ----
  TkvDXFGroup* GetSection(TConvSection AIndex) const;
  void SetSection(TConvSection AIndex, TkvDXFGroup* AValue);
  int32_t GetCount(TConvSection AIndex) const;
  TkvDXFEntity* NewEntity(TkvDXFEntity* AOwner, TkvDXFEntityClass AClass);
  TkvDXFEntity* NewNamedEntity(TkvDXFEntity* AOwner, TkvDXFEntityClass AClass,
                               const std::string& AName);
  TkvDXFTable* NewNamedTable(const std::string& AName, TkvDXFEntityClass AClass = nullptr);
  TkvDXFTable* NewDefaultTable(TConvSection AIndex);
  TkvDXFEntity* TableItemByName(const std::string& AName, TConvSection AIndex);
  TkvDXFLayer* LayerByName(const std::string& AName);
  TkvDXFEntity* DimensionStyleByName(const std::string& AName);
  TkvDXFEntity* TableStyleByName(const std::string& AName);
  TkvDXFEntity* StyleByName(const std::string& AName);
  // The first text style whose primary font file is exactly AName (case counts); nullptr for an
  // empty name or none.
  TkvDXFStyle* StyleByPrimaryFont(const std::string& AName) const;
  TkvDXFLineType* AddLineType(const std::string& AName, bool AIsUniform,
                              const std::vector<double>& AParts);
  // The i-th child of BLOCKS, LAYER, LTYPE, STYLE, DIMSTYLE, the image and layouts
  // dictionaries, model space and TABLES; nullptr when missing or out of range.
  TkvDXFEntity* GetBlock(int32_t I) const { return ChildOf(csBlocks, I); }
  TkvDXFEntity* GetLayer(int32_t I) const { return ChildOf(csLayers, I); }
  TkvDXFEntity* GetLType(int32_t I) const { return ChildOf(csLTypes, I); }
  TkvDXFEntity* GetStyle(int32_t I) const { return ChildOf(csStyles, I); }
  TkvDXFEntity* GetDimStyle(int32_t I) const { return ChildOf(csDimStyles, I); }
  TkvDXFEntity* GetImageDef(int32_t I) const { return ChildOf(csImageDefs, I); }
  TkvDXFEntity* GetEntity(int32_t I) const { return ChildOf(csEntities, I); }
  TkvDXFEntity* GetTable(int32_t I) const { return ChildOf(csTables, I); }
  TkvDXFSection* GetMain() const { return FMain; }
  TkvEntityDictionary* GetEntityDictionary() const { return FEntityDictionary.get(); }
  // The field list of OBJECTS (bound by its name), or nullptr.
  TkvDXFEntity* GetFieldList() const { return FFieldList; }

  // ---- source and progress ----
  // The rest of S from its position, as the document's own source: a file stream's pages mapped in
  // place, any other stream copied; CR LF 0 0 follow the data, which readers rely on.
  void SetSourceStream(TStream& S);
  TCustomMemoryStream* GetSource() const { return FSource; }
  void SetSource(TCustomMemoryStream* AValue);
  bool GetOwnSource() const { return FOwnSource; }
  void SetOwnSource(bool AValue);
  const uint8_t* GetPosPtr() const { return FPos; }
  void SetPosPtr(const uint8_t* APos) { FPos = APos; }
  const uint8_t* GetLimit() const { return FLimit; }
  const uint8_t* GetHeadEnd() const { return FHeadEnd; }
  void SetHeadEnd(const uint8_t* AValue) { FHeadEnd = AValue; }
  int32_t Pos() const;
  int32_t Count() const;
  TConvStatus GetStatus() const { return FStatus; }
  void SetStatus(TConvStatus AValue) { FStatus = AValue; }

  // ---- handles ----
  uint64_t GetMaxHandle() const { return FMaxHandle; }
  void SetMaxHandle(uint64_t AHandle) { FMaxHandle = AHandle; }
  bool CheckHandle(uint64_t& AHandle);
  void AssignHandle(TkvDXFEntity* AEntity);
  // What AssignHandle gives ACount objects without a handle that need none, one after the other:
  // the first of their consecutive handles, or 0 when it gives them none.
  uint64_t AssignPlainHandles(int32_t ACount);
  void AssignGroupHandles(TkvDXFEntity* AGroup);
  void ClearHandles();
  void EnsureGeneratedList();
  void AddToGeneratedList(TkvDXFEntity* AEntity);
  bool RemoveFromGeneratedList(TkvDXFEntity* AEntity);
  void ApplyGeneratedList();
  TkvMapEntities* GetMapEntities() const { return FMapEntities.get(); }

  // ---- header variables and settings ----
  const TkvHeadVarStruct& GetHeadVarStruct() const { return FHeadVarStruct; }
  void SetHeadVarStruct(const TkvHeadVarStruct& AValue) { FHeadVarStruct = AValue; }
  TkvHeadVarStruct* GetPHeadVarStruct() { return &FHeadVarStruct; }
  void ResetHeadVarStruct();
  // The header variables of the DWG file the document was read from that it has no place for
  // (nullptr for other documents); the DWG writer writes them back.
  const std::shared_ptr<const TdwgHeaderExtras>& GetDWGHeaderExtras() const {
    return FDWGHeaderExtras;
  }
  void SetDWGHeaderExtras(std::shared_ptr<const TdwgHeaderExtras> AValue) {
    FDWGHeaderExtras = std::move(AValue);
  }
  int32_t GetCodePage() const { return FHeadVarStruct.CodePage; }
  void SetCodePage(int32_t ACodePage) { FHeadVarStruct.CodePage = ACodePage; }
  double GetLTScale() const { return FHeadVarStruct.LTScale; }
  void SetLTScale(double AValue) { FHeadVarStruct.LTScale = AValue; }
  int32_t GetPointDisplayMode() const;
  void SetPointDisplayMode(int32_t AValue);
  // Kept in the RASTERVARIABLES and WIPEOUTVARIABLES objects, made on first write.
  bool GetDisplayImageFrame() const;
  void SetDisplayImageFrame(bool AValue);
  bool GetHideWipeouts() const;
  void SetHideWipeouts(bool AValue);
  int32_t GetNumberOfPartsInCircle() const { return FNumberOfPartsInCircle; }
  void SetNumberOfPartsInCircle(int32_t AValue);
  int32_t GetNumberOfPartsInSpline() const { return FNumberOfPartsInSpline; }
  void SetNumberOfPartsInSpline(int32_t AValue);
  // Loads again the curves of one family (circles or splines) in every block.
  void ReloadCurves(bool ACircles);
  // Threads the load pass may use to make the geometry of a block's curves (0: one per core, at
  // most 8; 1: only the caller's). The document comes out the same with any number.
  int32_t GetLoadThreads() const { return FLoadThreads; }
  void SetLoadThreads(int32_t AValue) { FLoadThreads = AValue < 0 ? 0 : AValue; }
  // The threads the setting gives a load step: the number set, or one per usable core up to 8.
  unsigned LoadThreadCount() const;
  bool IsPlainTextMode() const { return FImportMode == imImport; }
  TkvSHXFontList* GetSHXFonts() const { return FSHXFonts.get(); }
  // Exchanges the SHX font lists of two documents (a walk through an external reference draws
  // with the referenced drawing's fonts).
  void SwapSHXFonts(TkvDXFConverter& AOther) { FSHXFonts.swap(AOther.FSHXFonts); }
  bool GetUseSHXFonts() const { return FUseSHXFonts; }
  void SetUseSHXFonts(bool AValue) { FUseSHXFonts = AValue; }
  bool GetAllArcsAsCurves() const { return FAllArcsAsCurves; }
  void SetAllArcsAsCurves(bool AValue) { FAllArcsAsCurves = AValue; }
  bool GetAutoInsert() const { return FAutoInsert; }
  void SetAutoInsert(bool AValue) { FAutoInsert = AValue; }
  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& AValue) { FFileName = AValue; }
  TkvImportMode GetImportMode() const { return FImportMode; }
  void SetImportMode(TkvImportMode AValue) { FImportMode = AValue; }
  bool GetIsCrossoverMatrix() const { return FIsCrossoverMatrix; }
  void SetIsCrossoverMatrix(bool AValue) { FIsCrossoverMatrix = AValue; }
  bool GetIsHaveActiveVPort() const { return FIsHaveActiveVPort; }
  void SetIsHaveActiveVPort(bool AValue) { FIsHaveActiveVPort = AValue; }
  int32_t GetMaxEntities() const { return FMaxEntities; }
  void SetMaxEntities(int32_t AValue) { FMaxEntities = AValue; }
  double GetMeshQuality() const { return FMeshQuality; }
  void SetMeshQuality(double AValue) { FMeshQuality = AValue; }
  uint32_t& TotalACISLoading() { return FTotalACISLoading; }
  int32_t& AddedDimensionsCount() { return FAddedDimensionsCount; }
  int32_t& AddedTablesCount() { return FAddedTablesCount; }
  // The hatches whose pattern lines a generation limit left out, each counted once, since a
  // load set the count to 0.
  int32_t& HatchesOverLimit() { return FHatchesOverLimit; }
  // Reads copy the header's extents into the stored box.
  TFRect GetExtents();
  void SetExtents(const TFRect& AValue) { FExtents = AValue; }
  const TFMatrix& GetTransform3d() const { return FTransform3D; }
  void SetTransform3d(const TFMatrix& AValue) { FTransform3D = AValue; }
  TkvDXFConverter* GetRootConverter();
  TkvDXFConverter* GetRootTransform3d(TFMatrix& AMatrix);
  TkvDXFConverter* GetOwnerConverter() const { return FOwnerConverter; }
  TkvDXFEntity* GetContainerXref() const { return FContainerXref; }
  // Records this document as the xref document of AXRef in the host AHost (nothing for nullptr).
  static void LinkXRefConverter(TkvDXFConverter* AXRefConverter, TkvDXFConverter* AHost,
                                TkvDXFEntity* AXRef);
  TkvDXFBlock* GetModelSpaceBlock() const;
  TkvDXFLayout* GetModelLayout() const { return GetLayout(0); }
  TFMatrix GetModelRotMatrix() const;
  // A child list changed: the handle map is rebuilt on its next use; a removed child loses its
  // extension dictionary link.
  void EntityChildNotify(TkvDXFEntity* AEntity, TListNotification AAction);
  void DoFindFont(TkvDXFEntity* AText, bool ABigFont, std::string& AFontNameNew,
                  const std::string& AFontName);
  static void SetLayerNameUnchecked(TkvDXFLayer* ALayer, const std::string& AName);
  int32_t GetZeroQuery() const { return 0; }
  // Raises OnCreate for an entity that engine code has just made.
  void DoCreate(TkvDXFEntity* Sender) {
    if (FOnCreate) FOnCreate(Sender);
  }

  // ---- events ----
  TkvEntityNotifyEvent OnCreate() const { return FOnCreate; }
  void SetOnCreate(TkvEntityNotifyEvent A) { FOnCreate = std::move(A); }
  void SetOnLayoutAdd(TkvEntityNotifyEvent A) { FOnLayoutAdd = std::move(A); }
  void SetOnLayoutRemove(TkvEntityNotifyEvent A) { FOnLayoutRemove = std::move(A); }
  TkvConverterEvent& BeforeRead() { return FBeforeRead; }
  TkvConverterEvent& AfterRead() { return FAfterRead; }
  TkvConverterEvent& OnRead() { return FOnRead; }
  TkvCADFindFont GetOnFindFont() const { return FOnFindFont; }
  void SetOnFindFont(TkvCADFindFont A) { FOnFindFont = A; }
  // The block-load hook, set only during the load pass.
  const TkvCADEntityProc& GetOnLoad() const { return FOnLoad; }

  // ---- load protocol and passes ----
  void Clear();
  void ClearBlocksKeepLayouts();
  // Grows with every change made through the document's operations (loads, removals, layouts,
  // extents): a draw kept by a picture stays valid while it does not move.
  uint64_t GetChangeStamp() const { return FChangeStamp; }
  void Touch() { ++FChangeStamp; }
  void Loads(TkvDXFEntity* E);
  void LoadsGroup(TkvDXFEntity* E);
  void LoadsByClasses(const std::vector<TkvDXFEntityClass>& AEntityClasses);
  void DoExtents();
  // DoExtents for the picture of a read that just ended: skipped when the boxes are those the
  // read's LoadAfterRead built (nothing after it in a read changes what they hold).
  void DoExtentsAfterRead();
  void SetLoading(bool ALoading, const uint8_t* APos = nullptr);
  void InitializeSections() { InitializeSectionsBegin(); }
  void InitializeSectionsBegin();
  void InitializeSectionsEnd();
  void FillMainSection();
  void ResolveLinksAfterRead();
  void ApplyLayerXRecColors();
  void LoadAfterRead();
  void SortEntities();
  bool SortEntitiesByHandle(TkvDXFEntity* ATable, TkvDXFEntity* ABlock);
  bool SortEntitiesInZDepth();
  static int32_t CompareEntitiesByZ(const TkvDXFEntity* A, const TkvDXFEntity* B);
  void CleaningLayouts(bool ADeletePSpace);
  // An object a pass took out of the tree while other objects may still point at it: kept until
  // FreeDeferred, which the load driver calls after the load pass (Clear frees them too).
  void DeferFree(TkvDXFEntity* AEntity);
  void FreeDeferred();

  // ---- iteration ----
  // Walks model space; Params of the document points to AParams for the walk only.
  void Iterate(const TkvCADEntityProc& Proc, const TkvCADEntityProc& FinishProc,
               TkvCADIterate& AParams);
  PkvCADIterate GetParams() const { return FParams; }
  void SetParams(PkvCADIterate AValue) { FParams = AValue; }
  bool GetViewPortCut() const { return FViewPortCut; }
  void SetViewPortCut(bool AValue) { FViewPortCut = AValue; }
  const TFRect& GetViewPortRect() const { return FViewPortRect; }
  void SetViewPortRect(const TFRect& AValue) { FViewPortRect = AValue; }

  // ---- lookups ----
  TkvDXFEntity* FindEntityByHandle(uint64_t AHandle) const;
  TkvDXFEntity* FindObjByHandle(uint64_t AHandle);
  TkvDXFEntity* FindBlockRecordByHandle(uint64_t AHandle) const;
  int32_t FindObjByHandles(const std::vector<uint64_t>& AHandles,
                           std::vector<TkvDXFEntity*>& AEntities, TkvDXFEntity* AGroup = nullptr);
  TkvDXFLineType* LTypeByName(const std::string& AName) const;
  TkvLines* LinesByName(const std::string& AName) const;
  TkvDXFBlock* BlockByName(const std::string& AName) const;
  TkvDXFLayout* LayoutByName(const std::string& AName) const;
  // Layers are created when missing, line types only looked up; other classes give nullptr.
  TkvDXFEntity* GetReference(TkvDXFEntityClass AClass, const std::string& AName);
  void GetLayerNames(TkvStringList& S, bool DoClear, bool IncludeUnused) const;
  static TColor IntToColor(int32_t Value);
  bool RemoveEntity(TkvDXFEntity* AEntity, bool DoFree);
  TkvDXFEntity* ExtractFromTable(TkvDXFEntity* ATable, TkvDXFEntity* AEntity);
  bool DeleteBlock(TkvDXFEntity* ABlock, bool DoFree);
  bool DeleteDimStyle(TkvDXFEntity* AStyle, bool DoFree);

  // ---- layouts ----
  // Takes the layout like AddEntity; answers its index or -1.
  int32_t AddLayout(TkvEntityPtr<TkvDXFLayout> ALayout);
  // Removes a paper layout from the dictionary without freeing it.
  bool DeleteLayout(TkvDXFLayout* ALayout);
  TkvDXFLayout* GetLayout(int32_t AIndex) const;
  int32_t GetLayoutsCount() const;
  int32_t GetDefaultLayoutIndex();
  void SetDefaultLayoutIndex(int32_t AValue) { FDefaultLayoutIndex = AValue; }

  // ---- view settings ----
  TkvDXFVport* GetActiveVPort();
  void SetActiveVPort(TkvDXFVport* AValue);
  TFPoint GetVPort();
  void SetVPort(const TFPoint& AValue);
  float GetAngle();
  void SetAngle(double AValue);
  int32_t GetCircleZoomPercent();
  void SetCircleZoomPercent(int32_t AValue);
  TFMatrix ViewTwistMatrix() const { return FViewTwistMatrix; }
  bool Is3D();
  TFMatrix GetUCS(TkvDXFLayout* ALayout);
  bool DropDegenerateActiveVPort(double AHeight);

  // ---- external references ----
  // Attach the drawing of the picture ACADFile (AName: its file) through a new block holding an
  // external-reference entity and an insert of that block into ALayout (model space when
  // nullptr).
  TkvDXFEntity* AddXRef(void* ACADFile, const std::string& AName, const TFPoint& APos,
                        const TFPoint& AScale, float ARotation, TkvDXFLayout* ALayout);
  // Reuses a block of the same name and may copy the drawing's layers as "block|layer".
  // ALayout is required. On failure nothing it added stays, and the answer is nullptr.
  TkvDXFEntity* AddXRefEx(void* ACADFile, const std::string& AName, const TFPoint& APos,
                          const TFPoint& AScale, float ARotation, TkvDXFLayout* ALayout,
                          bool AddXrefLayers);
  std::vector<TkvDXFEntity*>& GetXRefs() { return FXRefs; }
  TkvStringList* GetXRefSearchPaths();
  std::string GetXRefSearchPath();
  void SetXRefSearchPath(const std::string& AValue);

  // ---- XML form (DXFConvXML.cpp) ----
  TkvNode* ToXML(TkvNode* AParrentNode, TkvXMLModes AMode) override;
  int32_t FromXML(TkvNodeSample* ANode, IkvResultNode* AResult) override;
  int32_t FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode, IkvResultNode* AResult,
                        uint8_t AKind) override;
  // HEADER, TABLES, BLOCKS, ENTITIES and OBJECTS, nullptr where missing; the HEADER and ENTITIES
  // objects of the XML form are made on first use.
  void GetSubEntities(std::vector<TkvDXFEntity*>* AList);
  TkvDXFEntity* GetHeaderSection();
  TkvDXFEntity* GetEntitiesSection();
  TkvConverterExtented* ConvExtended();
  void SaveExtendedHandle(const std::string& AValue, TkvDXFEntity* AEntity);
  uint64_t RestoreExtendedHandle(const std::string& AValue);
  uint64_t ReadExtendedHandle(const TkvNodeSample* ANode);
  TkvDXFEntity* LayerFromXMLValue(const TkvNodeSample* ANode);
  TkvDXFEntity* LineTypeFromXMLValue(const TkvNodeSample* ANode);
  // What the XML form keeps (nullptr before its first use).
  TkvConverterXMLState* GetXMLState() const { return FXMLState.get(); }

protected:
  ~TkvDXFConverter() override;
  TkvDXFConverter();
  // The construction steps that need virtual dispatch; the factories call it once.
  virtual void CreateEx(const TkvConverterParams& AParams);
  // Set by the first steps of Release during a load.
  bool FFreeAfterLoad = false;

private:
  TkvDXFEntity* ChildOf(TConvSection ASection, int32_t I) const;
  void MainSectionNotify(TkvDXFEntity* AEntity, TListNotification AAction);
  void TablesSectionNotify(TkvDXFEntity* AEntity, TListNotification AAction);
  void ObjectsSectionNotify(TkvDXFEntity* AEntity, TListNotification AAction);
  void LayoutsNotify(TkvDXFEntity* AEntity, TListNotification AAction);
  void ReleaseSource();
  void AttachSectionHandlers();
  // Every descendant, then E itself, through Loads.
  void LoadPostOrder(TkvDXFEntity* E);
  void LoadChildren(TkvDXFEntity* E);
  // Makes ahead, on several threads, the geometry that the Loaded of AItems would make one by
  // one; answers, item by item, whether it was made (nothing when no item was).
  std::vector<uint8_t> PrepareGeometry(const std::vector<TkvDXFEntity*>& AItems);
  void DestroyContents();
  friend class TkvConverterLoader;

  TkvDXFVport* FActiveVPort = nullptr;
  int32_t FAddedDimensionsCount = 0;
  int32_t FAddedTablesCount = 0;
  int32_t FHatchesOverLimit = 0;
  TkvConverterEvent FAfterRead, FBeforeRead, FOnRead;
  bool FAllArcsAsCurves = true;
  bool FAutoInsert = false;
  TkvDXFSection* FBlocksSection = nullptr;
  TkvDXFTable* FBlockRecords = nullptr;
  int32_t FCount = 0;
  uint64_t FChangeStamp = 0;
  TkvDXFEntity* FContainerXref = nullptr;
  int32_t FDefaultLayoutIndex = -1;
  TkvDXFTable* FDimStyles = nullptr;
  TFRect FExtents = BadFRect;
  TkvDXFEntity* FFieldList = nullptr;
  std::string FFileName;
  TkvCADFindFont FOnFindFont = nullptr;
  const uint8_t* FHeadEnd = nullptr;
  const uint8_t* FLimit = nullptr;
  const uint8_t* FPos = nullptr;
  TkvHeadVarStruct FHeadVarStruct;
  std::shared_ptr<const TdwgHeaderExtras> FDWGHeaderExtras;
  TkvImportMode FImportMode = imView;
  TkvDXFTable* FImageDefs = nullptr;
  bool FIsCrossoverMatrix = true;
  bool FIsHaveActiveVPort = false;
  TkvDXFTable* FLayers = nullptr;
  TkvDXFTable* FLTypes = nullptr;
  TkvDXFTable* FStyles = nullptr;
  TkvDXFTable* FVPorts = nullptr;
  TkvDXFTable* FTableStyles = nullptr;
  TkvDXFTable* FMStyles = nullptr;
  TkvDXFTable* FSortEntsTables = nullptr;
  // Owned directly while detached from OBJECTS (during Clear and destruction).
  TkvDXFTable* FLayouts = nullptr;
  TkvDXFSection* FMain = nullptr; // owned
  int32_t FMaxEntities = 0;
  TkvEntityNotifyEvent FOnCreate, FOnLayoutAdd, FOnLayoutRemove;
  TkvCADEntityProc FOnLoad;
  TkvDXFConverter* FOwnerConverter = nullptr;
  PkvCADIterate FParams = nullptr;
  int32_t FRefs = 1;
  std::unique_ptr<TkvSHXFontList> FSHXFonts;
  TCustomMemoryStream* FSource = nullptr;
  TConvStatus FStatus = stDefault;
  TkvDXFSection* FTablesSection = nullptr;
  TkvDXFSection* FObjectsSection = nullptr;
  TFMatrix FTransform3D = IdentityMatrix;
  TFRect FViewPortRect = BadFRect;
  bool FViewPortCut = false;
  TFMatrix FViewTwistMatrix = IdentityMatrix;
  bool FUseSHXFonts = false;
  // External-reference entities created in this document's blocks; Clear frees them.
  std::vector<TkvDXFEntity*> FXRefs;
  std::unique_ptr<TkvStringList> FXRefSearchPaths;
  uint64_t FMaxHandle = 0;
  bool FOwnSource = false;
  std::unique_ptr<TkvMapEntities> FMapEntities;
  uint32_t FTotalACISLoading = 0;
  double FMeshQuality = 0.01;
  std::unique_ptr<TkvEntityDictionary> FEntityDictionary;
  int32_t FNumberOfPartsInSpline = 0;
  int32_t FNumberOfPartsInCircle = 0;
  int32_t FLoadThreads = 0;
  // Set while LoadsByClasses runs: xref documents may refer back to this one.
  bool FInLoadsByClasses = false;
  // The layouts (with their blocks) whose boxes LoadAfterRead built; emptied by DoExtents.
  std::vector<std::pair<const TkvDXFLayout*, const TkvDXFBlock*>> FBoxesFromLoad;
  std::vector<TkvDXFEntity*> FDeferredFree; // owned
  // Kept from the links' resolution after a read to the end of its load pass.
  TkvWalkLists FWalkLists;
  TkvConverterXMLState& XMLState();
  struct TXMLStateDeleter {
    void operator()(TkvConverterXMLState* P) const;
  };
  std::unique_ptr<TkvConverterXMLState, TXMLStateDeleter> FXMLState;
};
