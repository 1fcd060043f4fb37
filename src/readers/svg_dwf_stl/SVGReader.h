#pragma once
// The SVG reader: the XML text parsed into a tree of SVG nodes, then walked twice (a counting
// pass for progress, a building pass that makes the SVG elements), style sheets first.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/kvConstsEnums.h"
#include "foundation/kvRecords.h"
#include "foundation/kvSVGText.h"
#include "foundation/kvXMLParser.h"
#include "model/DXFConv.h"
#include "platform/Exception.h"
#include "platform/HeapReserve.h"
#include "readers/svg_dwf_stl/SVGTagCache.h"

class TLoadThreads;
class TStream;
class TkvCADStyleFill;
class TkvNodeSample;
class TkvSVGContainer;
class TkvSVGGroup;
class TkvSVGImageEnt;
class TkvDXFBlock;
class TsvgParseFeed;

KV_DECLARE_EXCEPTION(EsvgParsedError, Exception);
KV_DECLARE_EXCEPTION(EsvgLoadError, Exception);

// The SVG document: a drawing with Arial as its standard font and no SHX fonts.
class TkvSVGConverter : public TkvDXFConverter {
  KV_OBJECT_CLASS(TkvSVGConverter)
public:
  TkvSVGConverter() = default;
  void DoInitialize() override;
  void StopLoading() override;
  // Also asked by the parse on its own thread.
  bool IsStopped() const { return FStopped.load(std::memory_order_relaxed); }
  void SetStopped(bool AValue) { FStopped.store(AValue, std::memory_order_relaxed); }
  const std::string& GetMsg() const { return FMsg; }
  void SetMsg(const std::string& AValue) { FMsg = AValue; }
  // The definitions group ("*DEFS") in its block "*BLOCK_DEF", made on first use.
  TkvSVGGroup* CreateDefs();

  // A gradient or pattern by its id; a null style stands for an id asked before its definition.
  struct TNamedFillStyle {
    std::string Name;
    std::unique_ptr<TkvCADStyleFill> Style;
  };
  // The outlines of one clip path, in the coordinates of the group they clip.
  using TClipOutlines = std::vector<std::vector<TFPoint>>;
  using TNamedClipOutlines = std::pair<std::string, TClipOutlines>;

  // Sorted by name.
  const std::vector<TNamedFillStyle>& GetFillStyles() const { return FGradientStyles; }
  // The index of the name, placeholder or not; -1 when it is not there.
  int32_t FindFillStyle(const std::string& AName) const;
  // The first definition of a name stays: the style that is registered under it afterwards
  // (AStyle, or the earlier one while AStyle is freed). A null AStyle registers a placeholder.
  TkvCADStyleFill* AddFillStyle(const std::string& AName, std::unique_ptr<TkvCADStyleFill> AStyle);
  // Sorted by id; the first of an id is the one groups take.
  const std::vector<TNamedClipOutlines>& GetClipPolyPolylines() const { return FClipPolyPolylines; }
  const TClipOutlines* FindClipPolyPolyline(const std::string& AID) const;
  void AddClipPolyPolyline(const std::string& AID, TClipOutlines AOutlines);

  // The elements the uses of a document may clone, bounded by the size of its file (-1: no
  // bound). A bound spent makes uses clone nothing more and marks the document cut.
  void SetUseCloneBudget(int64_t AValue) {
    FUseClonesLeft = AValue;
    FUseClonesCut = false;
  }
  // One more clone; false when the bound is spent or the load was stopped.
  bool TakeUseClone();
  // The clones of a use's last build, freed before it builds again.
  void GiveBackUseClones(int64_t ACount);
  int64_t UseClonesTaken() const { return FUseClonesTaken; }
  bool UseClonesCut() const { return FUseClonesCut; }

  // The levels of elements inside one another that a document holds at most, so that the walks
  // of its tree (the read, the draw, the exports) stay well inside a thread's stack. A file read
  // as an image while another is built has the levels left below the image element. Deeper
  // elements, in the file or made by uses, are left out and mark the document cut.
  static constexpr int32_t MaxNesting = 256;
  int32_t GetNestingLimit() const { return FNestingLimit; }
  void SetNestingLimit(int32_t AValue) { FNestingLimit = AValue; }
  bool NestingCut() const { return FNestingCut; }
  void SetNestingCut(bool AValue) { FNestingCut = AValue; }

protected:
  void FreeFormatData() override;

private:
  std::vector<TNamedClipOutlines> FClipPolyPolylines;
  std::vector<TNamedFillStyle> FGradientStyles;
  std::atomic<bool> FStopped{false};
  std::string FMsg;
  int64_t FUseClonesLeft = -1;
  int64_t FUseClonesTaken = 0;
  bool FUseClonesCut = false;
  int32_t FNestingLimit = MaxNesting;
  bool FNestingCut = false;
};

// Percentages without an outermost size are taken of this viewport (pixels).
struct TSVGViewportSize {
  double Width = 1024;
  double Height = 768;
};
TSVGViewportSize& SVGDefaultViewportSize();

class TsvgReader {
public:
  TsvgReader(TkvDXFConverter* AConverter, TStream& AStream);
  virtual ~TsvgReader();
  TsvgReader(const TsvgReader&) = delete;
  TsvgReader& operator=(const TsvgReader&) = delete;

  // The whole load. A parse that stops on an error builds what it read, then raises
  // EsvgParsedError; a failure while building raises EsvgLoadError; both keep what was built.
  virtual void ReadFile();

  TkvSVGConverter* GetConv() const { return FConv; }
  void SetOnProgress(TkvProgressEvent AValue) { FOnProgress = std::move(AValue); }

  // ---- services of the nodes ----
  // Pixels per unit of a length (percentages of the outermost size or the default viewport).
  double GetUnitFactor(TkvUnitsOfMeasurements AUnits, uint8_t AAxis, double AFontSize) const;
  TkvSVGGroup* GetDefs() const { return FDefs; }
  TkvDXFBlock* GetModelBlock() const;
  // The element of that id: definitions, then AGroup's block, then model space; nullptr sets
  // the flag that resolves links again after the walk.
  TkvSVGContainer* FindLinkTarget(TkvSVGContainer* AGroup, const std::string& AID);
  TkvNodeSample* FindNodeByID(const std::string& AID) const;
  // The first element of the document with that id (an index made on first use).
  TkvNodeSample* FindElementByID(const std::string& AID);
  // ---- gradients, patterns and clip paths ----
  TkvCADStyleFill* AddFillStyle(const std::string& AName, std::unique_ptr<TkvCADStyleFill> AStyle);
  // The index of a usable style in GetFillStyles, or -1. A gradient, pattern or clip path
  // defined later is built at its first use; a name without definition gets a placeholder.
  int32_t IndexOfFillStyle(const std::string& AName);
  const std::vector<TkvSVGConverter::TNamedFillStyle>& GetFillStyles() const {
    return FConv->GetFillStyles();
  }
  TkvCADStyleFill* FindFillStyle(const std::string& AName);
  void AddClipPolyPolyline(const std::string& AID, TkvSVGConverter::TClipOutlines AOutlines);
  const std::vector<TkvSVGConverter::TNamedClipOutlines>& GetClipPolyPolylines() const {
    return FConv->GetClipPolyPolylines();
  }
  // The outlines of the clip path (built now when it is defined later), or nullptr.
  const TkvSVGConverter::TClipOutlines* FindClipPath(const std::string& AID);
  // Clip paths whose outlines are fractions of the clipped element's box.
  void SetClipPathInBoxUnits(const std::string& AID) { FClipBoxUnits.insert(AID); }
  bool ClipPathInBoxUnits(const std::string& AID) const { return FClipBoxUnits.contains(AID); }
  // The clip path an element's node names, noted as its attributes apply (on any thread) and
  // taken once the element is built.
  void NoteClipPath(const TkvNodeSample* ANode, std::string AID);
  std::string TakeClipPath(const TkvNodeSample* ANode);
  // False when the definition node was built already or is being built (a reference cycle):
  // each one is built once.
  bool BeginDefinition(const TkvNodeSample* ANode) { return FDefinitions.insert(ANode).second; }
  void AddStyleRule(const std::string& ASelector, const std::string& ADeclarations);
  // Every rule of the selector, in sheet order.
  const std::vector<std::string>* FindStyleRules(const std::string& ASelector) const;
  void SetSVGSize(const TF2DPoint& ASize);
  bool HasSVGSize() const { return FHasSVGSize; }
  void AddImage(TkvSVGImageEnt* AEntity);
  bool IsStopped() const { return FConv->IsStopped(); }
  bool IsCounting() const { return FCounting; }
  // Read as an image while another file is built on this thread: its own images of files are
  // not loaded (files that show each other would be read without end).
  bool IsReadInside() const { return FReadInside; }
  // Reads one node (and what it holds) into AContainer, or model space without one.
  void ReadNode(TkvSVGContainer* AContainer, TkvNodeSample* ANode);
  // Runs of plain shapes among the children are made on several threads (the document's load
  // threads: 0 one per core for long runs, 1 this thread only, more: that many for any run),
  // with the one-thread result.
  void ReadChildNodes(TkvSVGContainer* AContainer, TkvNodeSample* ANode);
  // Adds a node's element (if any) to AContainer, or model space without one, and steps the
  // progress.
  void AddNodeEntity(TkvSVGContainer* AContainer, TkvEntityPtr<> AEntity);
  void StepProgress();
  // The tag of an attribute's name, remembered per interned name (a lookup of the name table
  // per attribute otherwise); safe on any thread.
  TkvTagID AttributeTagID(const TkvNodeSample& AAttribute);
  TkvTagID AttributeTagID(uint32_t ANameIndex) {
    return TkvTagID(FAttributeTags.Get(
        ANameIndex, [](uint32_t I) { return uint8_t(GetSVGTagID(GetInternedNodeName(I))); }));
  }

protected:
  // "Parsing error", naming the file and where the parse stopped as far as they are known.
  EsvgParsedError ParseError() const;

  TStream* FStream;

private:
  // A parser for the SVG elements, on the load threads.
  void NewParser();
  void ReadNodes();
  // The build alongside the parse, where the text allows it; false when the load is left to the
  // parse, then the build. AParsed: the parse ran to its end, every element closed.
  bool ReadOverlapped(bool& AParsed);
  // The rest of ReadFile after ReadOverlapped started the parse.
  void ReadNodesOverlapped(size_t AStyleChildren);
  // The children of the outermost element, as the parse hands them over.
  void ReadFedChildNodes(TkvSVGContainer* AContainer);
  // Children AFrom to ATo (exclusive) of a node, as ReadChildNodes reads them; returns where the
  // read ended. AFed: they are the fed children, and a run of shapes at their end goes on with
  // those the parse hands over meanwhile (the read may then end past ATo).
  size_t ReadChildren(TkvSVGContainer* AContainer, size_t AFrom, size_t ATo,
                      const std::function<TkvNodeSample*(size_t)>& AChild, bool AFed = false);
  // The nodes of the document-level elements' long child lists, freed on the shape helpers.
  void FreeLongLists();
  // The load's shape helpers, started at their first use; AReserve: each keeps a heap reserve
  // (else only for a document of many elements).
  TLoadThreads& ShapePool(bool AReserve = false);
  // For children AFrom to ATo (exclusive): 1 where IsSVGPreparableNode holds now, checked on
  // the shape helpers.
  std::vector<uint8_t> PreparableOnThreads(size_t AFrom, size_t ATo,
                                           const std::function<TkvNodeSample*(size_t)>& AChild);
  // Waits for the whole tree (a lookup by id).
  void WaitForTree() const;
  // Threads for runs of plain shapes of AMinRun and more; 1 while counting, for small documents
  // and where a shape's preparation could change what others read.
  unsigned ShapeThreads(size_t& AMinRun) const;
  void ReadRootNodes();
  void ReadStyleNodes(TkvNodeSample* ANode);
  // Builds a paint server or clip path that is named before its definition, one level deeper
  // than the element that names it.
  void BuildDefinitionNow(TkvNodeSample* ANode);
  void ResolveAndReload();
  bool ResolveLinks(TkvDXFEntity* ABlock);

  TkvSVGConverter* FConv;
  // The name of the file read (also past unpacking), for the messages.
  std::string FSourceName;
  TkvSVGGroup* FDefs = nullptr;
  std::vector<TkvSVGImageEnt*> FImages;
  bool FImagesConverted = false;
  int32_t FMaxImages = 1024;
  int32_t FNodesAnalize = 0;
  int32_t FNodesAnalizing = 0;
  bool FCounting = false;
  bool FReadInside = false;
  int32_t FNodesCounter = 0;
  int32_t FNodesStep = 0;
  TkvProgressEvent FOnProgress;
  std::unique_ptr<TkvParser> FParser;
  std::unique_ptr<TsvgParseFeed> FFeed;
  std::vector<TkvNodeSample*> FFedChildren; // handed over so far
  std::unique_ptr<TLoadThreads> FShapePool;
  THeapReserve FHeapReserve;
  std::unordered_map<std::string, TkvNodeSample*> FElementIDs;
  bool FElementIDsMade = false;
  std::unordered_set<const TkvNodeSample*> FDefinitions;
  std::map<std::string, std::vector<std::string>> FStyles;
  bool FStylesShareNothing = true; // no rule makes a line type or names a paint server
  TsvgTagCache FAttributeTags;
  bool FSVGReload = false;
  bool FHasSVGSize = false;
  TF2DPoint FSVGSize{};
  std::unordered_set<std::string> FClipBoxUnits;
  std::mutex FClipNotesLock;
  std::atomic<size_t> FClipNotesCount{0};
  std::vector<std::pair<const TkvNodeSample*, std::string>> FClipNotes;
};

// Reads the gzip member of the stream, then the SVG inside it.
class TsvgReaderZip : public TsvgReader {
public:
  using TsvgReader::TsvgReader;
  void ReadFile() override;
};

// Registers the SVG element names with a parser.
void RegisterSVGNodeClasses(TkvParser& AParser);
