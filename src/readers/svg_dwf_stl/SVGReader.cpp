#include "readers/svg_dwf_stl/SVGReader.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <typeinfo>

#include "foundation/kvCodePages.h"
#include "foundation/kvXMLNodes.h"
#include "foundation/kvZip.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFLayout.h"
#include "model/DXFLinks.h"
#include "model/entities/StyleFill.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "platform/Cores.h"
#include "platform/HeapReserve.h"
#include "platform/LoadThreads.h"
#include "platform/ReadPlace.h"
#include "platform/ScopeExit.h"
#include "platform/Streams.h"
#include "platform/Text.h"
#include "readers/svg_dwf_stl/SVGReaderOverlap.h"
#include "readers/svg_dwf_stl/SVGShapeThreads.h"
#include "readers/svg_dwf_stl/SVGShapes.h"
#include "readers/svg_dwf_stl/SVGValues.h"

KV_OBJECT_CLASS_IMPL_FACTORY(TkvSVGConverter, TkvDXFConverter, []() -> TkvObject* {
  return TkvDXFConverter::NewOf<TkvSVGConverter>();
})

// Of the node classes (SVGNodes.cpp).
bool IsSVGStyleNode(const TkvNodeSample* ANode);
// 1 for a gradient or pattern element, 2 for a clip path, 0 for any other node.
int32_t SVGDefinitionKind(const TkvNodeSample* ANode);
TkvEntityPtr<> CreateSVGNodeEntity(TkvNodeSample* ANode, TsvgReader* AReader,
                                   TkvSVGContainer* AOwner);

TSVGViewportSize& SVGDefaultViewportSize() {
  static TSVGViewportSize Size;
  return Size;
}

// ---- document ----

void TkvSVGConverter::DoInitialize() {
  TkvDXFConverter::DoInitialize();
  SetUseSHXFonts(false);
  InitializeSectionsBegin();
  {
    auto Probe = MakeEntity<TkvDXFText>();
    Loads(Probe.get());
  }
  if (auto* Style = dynamic_cast<TkvDXFStyle*>(GetStyle(0))) {
    Style->SetFontName("Arial");
    Style->SetPrimaryFont("arial.ttf");
  }
}

void TkvSVGConverter::StopLoading() {
  FStopped = true;
}

namespace {

// What the uses of a file may clone: a floor for small files, else so many per byte.
constexpr int64_t cMinUseClones = int64_t(1) << 14;
constexpr int64_t cUseClonesPerByte = 8;

} // namespace

bool TkvSVGConverter::TakeUseClone() {
  if (IsStopped() || FUseClonesCut) return false;
  if (FUseClonesLeft == 0) {
    FUseClonesCut = true;
    return false;
  }
  if (FUseClonesLeft > 0) --FUseClonesLeft;
  ++FUseClonesTaken;
  return true;
}

void TkvSVGConverter::GiveBackUseClones(int64_t ACount) {
  if (ACount <= 0) return;
  ACount = std::min(ACount, FUseClonesTaken);
  FUseClonesTaken -= ACount;
  if (FUseClonesLeft >= 0) FUseClonesLeft += ACount;
}

TkvSVGGroup* TkvSVGConverter::CreateDefs() {
  if (TkvDXFBlock* Def = BlockByName("*BLOCK_DEF"))
    if (Def->GetCount() > 0)
      if (auto* G = dynamic_cast<TkvSVGGroup*>(Def->GetEntity(0))) return G;
  TkvDXFGroup* Blocks = GetSection(csBlocks);
  if (!Blocks) return nullptr;
  auto B = MakeEntity<TkvDXFBlock>();
  B->SetName("*BLOCK_DEF");
  B->SetFlags(1);
  TkvDXFBlock* Def = AddChild(Blocks, std::move(B));
  if (!Def) return nullptr;
  auto G = MakeEntity<TkvSVGGroup>();
  G->SetID("*DEFS");
  G->SetConverter(this);
  TkvSVGGroup* Group = AddChild(Def, std::move(G));
  if (!Group) return nullptr;
  if (TkvDXFBlock* Own = Group->GetBlock()) {
    Own->SetName("*DEFS");
    Own->SetFlags(1);
  }
  Loads(Group);
  Loads(Def);
  Def->SetIsLoaded(false);
  if (TkvDXFBlock* Own = Group->GetBlock()) Own->SetIsLoaded(false);
  return Group;
}

int32_t TkvSVGConverter::FindFillStyle(const std::string& AName) const {
  auto It =
      std::lower_bound(FGradientStyles.begin(), FGradientStyles.end(), AName,
                       [](const TNamedFillStyle& A, const std::string& B) { return A.Name < B; });
  return It != FGradientStyles.end() && It->Name == AName ? int32_t(It - FGradientStyles.begin())
                                                          : -1;
}

TkvCADStyleFill* TkvSVGConverter::AddFillStyle(const std::string& AName,
                                               std::unique_ptr<TkvCADStyleFill> AStyle) {
  auto It =
      std::lower_bound(FGradientStyles.begin(), FGradientStyles.end(), AName,
                       [](const TNamedFillStyle& A, const std::string& B) { return A.Name < B; });
  if (It != FGradientStyles.end() && It->Name == AName) {
    if (!It->Style) It->Style = std::move(AStyle); // the placeholder is filled
    return It->Style.get();
  }
  It = FGradientStyles.insert(It, {AName, std::move(AStyle)});
  return It->Style.get();
}

const TkvSVGConverter::TClipOutlines*
TkvSVGConverter::FindClipPolyPolyline(const std::string& AID) const {
  auto It = std::lower_bound(
      FClipPolyPolylines.begin(), FClipPolyPolylines.end(), AID,
      [](const TNamedClipOutlines& A, const std::string& B) { return A.first < B; });
  return It != FClipPolyPolylines.end() && It->first == AID ? &It->second : nullptr;
}

void TkvSVGConverter::AddClipPolyPolyline(const std::string& AID, TClipOutlines AOutlines) {
  auto It = std::upper_bound(
      FClipPolyPolylines.begin(), FClipPolyPolylines.end(), AID,
      [](const std::string& A, const TNamedClipOutlines& B) { return A < B.first; });
  FClipPolyPolylines.insert(It, {AID, std::move(AOutlines)});
}

void TkvSVGConverter::FreeFormatData() {
  TkvDXFConverter::FreeFormatData();
  // Pattern tiles hold elements: they go while the document still exists.
  FGradientStyles.clear();
  FClipPolyPolylines.clear();
}

// ---- reader ----

namespace {

// Fewer plain shapes in a row are read on the reading thread alone.
constexpr int32_t cMinThreadedShapes = 512;
// Smaller files are parsed, then built: a thread for the parse costs more than it saves.
constexpr size_t cMinOverlappedBytes = size_t(1) << 20;
// The block table is sized ahead for at most one element in this many bytes of text.
constexpr size_t cMinElementBytes = 32;
// Fewer elements are sized for on the reading thread.
constexpr size_t cMinPresized = 4096;
// What sizing the block table takes an element at most: its list's pointer, and its name index's
// key and slots.
constexpr size_t cPresizedBytes = 136;
// From this much text on, the shape helpers keep a heap reserve (some 256 elements).
constexpr size_t cMinReservedBytes = 256 * 64;

// Fewer children are checked for plain shapes on the reading thread alone.
constexpr size_t cMinShapeChecksOnThreads = 4096;
// A shorter run of shapes at the end of the fed children is read here, even if more may follow.
constexpr size_t cMinFedRun = 64;

// The levels of elements that the SVG reads on this thread are inside now: a file read as an
// image while another is built goes on from the level of the image element.
thread_local int32_t ThreadNesting = 0;

// One level deeper while it lives; not entered (the document marked cut) past the deepest.
class TNestingLevel {
public:
  explicit TNestingLevel(TkvSVGConverter& ADoc)
      : FEntered(ThreadNesting < TkvSVGConverter::MaxNesting) {
    if (FEntered)
      ++ThreadNesting;
    else
      ADoc.SetNestingCut(true);
  }
  ~TNestingLevel() {
    if (FEntered) --ThreadNesting;
  }
  TNestingLevel(const TNestingLevel&) = delete;
  TNestingLevel& operator=(const TNestingLevel&) = delete;
  bool Entered() const { return FEntered; }

private:
  const bool FEntered;
};

} // namespace

TsvgReader::TsvgReader(TkvDXFConverter* AConverter, TStream& AStream)
    : FStream(&AStream), FConv(dynamic_cast<TkvSVGConverter*>(AConverter)),
      FSourceName(ReadSourceName(AStream)) {
  if (!FConv) throw EsvgLoadError("Loading error");
  FDefs = FConv->CreateDefs();
}

EsvgParsedError TsvgReader::ParseError() const {
  return EsvgParsedError("Parsing error" +
                         LinePlace(FSourceName, FParser ? FParser->GetErrorPlace() : TTextPlace{}));
}

TsvgReader::~TsvgReader() {
  FConv->SetMsg({});
}

TkvDXFBlock* TsvgReader::GetModelBlock() const {
  TkvDXFLayout* L = FConv->GetLayout(0);
  return L ? L->GetPaperSpaceBlock() : nullptr;
}

double TsvgReader::GetUnitFactor(TkvUnitsOfMeasurements AUnits, uint8_t AAxis,
                                 double AFontSize) const {
  switch (AUnits) {
  case umPR: {
    const double W = FHasSVGSize ? FSVGSize.X : SVGDefaultViewportSize().Width;
    const double H = FHasSVGSize ? FSVGSize.Y : SVGDefaultViewportSize().Height;
    if (AAxis == 0) return W * 0.01;
    if (AAxis == 1) return H * 0.01;
    const double D = W * W + H * H;
    return D <= 1e-9 ? 0 : std::sqrt(D) * 0.01 / std::sqrt(2.0);
  }
  case umMM:
    return 96 / 25.4;
  case umCM:
    return 960 / 25.4;
  case umM:
    return 96000 / 25.4;
  case umIN:
    return 96.0;
  case umPT:
    return 96.0 / 72.0;
  case umPC:
    return 16.0;
  case umEM:
    return AFontSize;
  default:
    return 1.0;
  }
}

void TsvgReader::SetSVGSize(const TF2DPoint& ASize) {
  FHasSVGSize = !(std::fabs(ASize.X) <= 1e-9 && std::fabs(ASize.Y) <= 1e-9);
  FSVGSize = ASize;
}

void TsvgReader::WaitForTree() const {
  if (FFeed) FFeed->Join();
}

TkvNodeSample* TsvgReader::FindNodeByID(const std::string& AID) const {
  WaitForTree();
  return FParser ? TkvParser::FindNodeByAttrib("id", AID, FParser->GetROOT(), nullptr) : nullptr;
}

TkvNodeSample* TsvgReader::FindElementByID(const std::string& AID) {
  if (!FParser || !FParser->GetROOT()) return nullptr;
  WaitForTree();
  if (!FElementIDsMade) {
    FElementIDsMade = true;
    std::vector<TkvNodeSample*> Stack;
    for (TkvNodeSample* N : TkvNodeEnumerator(FParser->GetROOT()))
      Stack.push_back(N);
    std::reverse(Stack.begin(), Stack.end());
    std::string Id;
    // Document order: the first element of an id is kept.
    while (!Stack.empty()) {
      TkvNodeSample* N = Stack.back();
      Stack.pop_back();
      if (!N || N->GetNodeType() != ntElement) continue;
      // Read without making attribute nodes: shapes may be read on other threads meanwhile.
      if (auto* E = dynamic_cast<const TkvNode*>(N)) {
        if (E->FindAttributeValue("id", Id)) FElementIDs.emplace(Id, N);
      } else if (TkvNodeSample* A = N->GetAttributeByName("id")) {
        FElementIDs.emplace(A->GetValue(), N);
      }
      for (int32_t I = N->GetChildNodesCount() - 1; I >= 0; --I)
        Stack.push_back(N->GetChildNode(I));
    }
  }
  auto It = FElementIDs.find(AID);
  return It == FElementIDs.end() ? nullptr : It->second;
}

TkvCADStyleFill* TsvgReader::AddFillStyle(const std::string& AName,
                                          std::unique_ptr<TkvCADStyleFill> AStyle) {
  return FConv->AddFillStyle(AName, std::move(AStyle));
}

int32_t TsvgReader::IndexOfFillStyle(const std::string& AName) {
  int32_t I = FConv->FindFillStyle(AName);
  if (I < 0) {
    TkvNodeSample* N = FindElementByID(AName);
    if (N && SVGDefinitionKind(N) == 1) {
      BuildDefinitionNow(N);
      I = FConv->FindFillStyle(AName);
    }
    if (I < 0) {
      FConv->AddFillStyle(AName, nullptr);
      return -1;
    }
  }
  return FConv->GetFillStyles()[size_t(I)].Style ? I : -1;
}

TkvCADStyleFill* TsvgReader::FindFillStyle(const std::string& AName) {
  const int32_t I = IndexOfFillStyle(AName);
  return I < 0 ? nullptr : FConv->GetFillStyles()[size_t(I)].Style.get();
}

void TsvgReader::AddClipPolyPolyline(const std::string& AID,
                                     TkvSVGConverter::TClipOutlines AOutlines) {
  FConv->AddClipPolyPolyline(AID, std::move(AOutlines));
}

void TsvgReader::NoteClipPath(const TkvNodeSample* ANode, std::string AID) {
  std::lock_guard<std::mutex> Guard(FClipNotesLock);
  for (auto& [Node, ID] : FClipNotes)
    if (Node == ANode) {
      ID = std::move(AID);
      return;
    }
  FClipNotes.emplace_back(ANode, std::move(AID));
  FClipNotesCount.store(FClipNotes.size(), std::memory_order_release);
}

std::string TsvgReader::TakeClipPath(const TkvNodeSample* ANode) {
  // Nearly every element names none.
  if (FClipNotesCount.load(std::memory_order_acquire) == 0) return {};
  std::lock_guard<std::mutex> Guard(FClipNotesLock);
  for (size_t I = 0; I < FClipNotes.size(); ++I)
    if (FClipNotes[I].first == ANode) {
      std::string ID = std::move(FClipNotes[I].second);
      FClipNotes.erase(FClipNotes.begin() + std::ptrdiff_t(I));
      FClipNotesCount.store(FClipNotes.size(), std::memory_order_release);
      return ID;
    }
  return {};
}

const TkvSVGConverter::TClipOutlines* TsvgReader::FindClipPath(const std::string& AID) {
  if (const auto* L = FConv->FindClipPolyPolyline(AID)) return L;
  TkvNodeSample* N = FindElementByID(AID);
  if (!N || SVGDefinitionKind(N) != 2) return nullptr;
  BuildDefinitionNow(N);
  return FConv->FindClipPolyPolyline(AID);
}

void TsvgReader::BuildDefinitionNow(TkvNodeSample* ANode) {
  // Definitions that name definitions defined later chain without end in a hostile file.
  const TNestingLevel Level(*FConv);
  if (Level.Entered()) CreateSVGNodeEntity(ANode, this, nullptr);
}

TkvSVGContainer* TsvgReader::FindLinkTarget(TkvSVGContainer* AGroup, const std::string& AID) {
  if (FDefs)
    if (TkvSVGContainer* C = FindSVGEntityByID(AID, FDefs->GetBlock())) return C;
  if (auto* G = dynamic_cast<TkvSVGGroup*>(AGroup))
    if (TkvSVGContainer* C = FindSVGEntityByID(AID, G->GetBlock())) return C;
  if (TkvSVGContainer* C = FindSVGEntityByID(AID, GetModelBlock())) return C;
  FSVGReload = true;
  return nullptr;
}

void TsvgReader::AddStyleRule(const std::string& ASelector, const std::string& ADeclarations) {
  const std::string L = AsciiLowerCase(ADeclarations);
  if (L.find("dasharray") != std::string::npos || L.find("url(") != std::string::npos)
    FStylesShareNothing = false;
  FStyles[ASelector].push_back(ADeclarations);
}

const std::vector<std::string>* TsvgReader::FindStyleRules(const std::string& ASelector) const {
  auto It = FStyles.find(ASelector);
  return It == FStyles.end() ? nullptr : &It->second;
}

void TsvgReader::AddImage(TkvSVGImageEnt* AEntity) {
  if (!AEntity) return;
  if (FImagesConverted) {
    AEntity->ConvertToBitmap();
    return;
  }
  FImages.push_back(AEntity);
  if (int32_t(FImages.size()) >= FMaxImages) {
    // Many images: hold them as plain bitmaps from now on.
    FImagesConverted = true;
    std::vector<TkvSVGImageEnt*> L;
    L.swap(FImages);
    for (TkvSVGImageEnt* E : L)
      E->ConvertToBitmap();
  }
}

void TsvgReader::StepProgress() {
  ++FNodesAnalizing;
  if (FNodesAnalizing - FNodesAnalize > FNodesStep) {
    FNodesAnalize = FNodesAnalizing;
    if (FOnProgress) FOnProgress(psRunning, FNodesAnalizing, std::max(FNodesCounter, 1));
  }
}

TkvTagID TsvgReader::AttributeTagID(const TkvNodeSample& AAttribute) {
  // The parser's attributes are of exactly this class: known without a cast's walk.
  auto* A = typeid(AAttribute) == typeid(TkvNodeAttrib)
                ? static_cast<const TkvNodeAttrib*>(&AAttribute)
                : dynamic_cast<const TkvNodeAttrib*>(&AAttribute);
  if (!A) return GetSVGTagID(AAttribute.GetName());
  return AttributeTagID(A->GetNameIndex());
}

void TsvgReader::ReadFile() {
  FConv->SetMsg("Loading file...");
  FReadInside = ThreadNesting > 0;
  FConv->SetNestingLimit(TkvSVGConverter::MaxNesting - ThreadNesting);
  FConv->SetNestingCut(false);
  NewParser();
  TScopeExit FreeParser([this] {
    FFeed.reset(); // its thread ends before the parser goes
    FFedChildren.clear();
    FElementIDs.clear();
    FElementIDsMade = false;
    FDefinitions.clear();
    FreeLongLists();
    FShapePool.reset();
    FParser.reset();
  });
  {
    // A file makes some forty times its size in nodes and entities; small ones make too few.
    constexpr size_t Step = size_t(8) << 20;
    const int64_t Left = FStream->GetSize() - FStream->GetPosition();
    FHeapReserve.StartAhead(Left >= int64_t(Step / 16) ? Step : 0);
  }
  // Uses that clone uses multiply: what they make is bounded by the file's size, as the parser
  // bounds entity expansion.
  const int64_t Bytes = std::max<int64_t>(0, FStream->GetSize() - FStream->GetPosition());
  const int64_t CloneBudget = std::max(cMinUseClones, Bytes * cUseClonesPerByte);
  FConv->SetUseCloneBudget(CloneBudget);
  // What the build left out is told before a parse error, which may be its cause.
  const auto ThrowIfIncomplete = [this, CloneBudget](bool AParsed) {
    if (IsStopped()) return;
    if (FConv->NestingCut())
      throw EsvgLoadError("Loading error: the file's elements nest deeper than " +
                          std::to_string(FConv->GetNestingLimit()) +
                          " levels; those deeper are left out");
    if (FConv->UseClonesCut())
      throw EsvgLoadError("Loading error: the file's uses copy more than " +
                          std::to_string(CloneBudget) +
                          " elements, the most a file of its size may; the copies past those are "
                          "left out");
    if (!AParsed) throw ParseError();
  };
  bool Parsed = false;
  if (ReadOverlapped(Parsed)) {
    ThrowIfIncomplete(Parsed);
    return;
  }
  FParser->SetStopRead([this, Nodes = uint32_t(0)]() mutable {
    if ((++Nodes & 63) == 0) FHeapReserve.Refill();
    return IsStopped();
  });
  try {
    Parsed = FParser->LoadFromStream(*FStream);
    Parsed = Parsed && AllElementsClosed(FParser->GetROOT());
  } catch (const std::exception&) {
    Parsed = false;
  }
  if (IsStopped()) return;
  // What a broken file holds up to the error is built before the error is reported.
  FNodesAnalize = FNodesAnalizing = FNodesCounter = 0;
  FConv->SetMsg("Loading entities...");
  if (FOnProgress) FOnProgress(psStarting, 0, 100);
  {
    TScopeExit End([this] {
      if (FOnProgress) FOnProgress(psEnding, 100, 100);
    });
    try {
      ReadNodes();
    } catch (const std::exception&) {
      throw EsvgLoadError("Loading error");
    }
  }
  ThrowIfIncomplete(Parsed);
}

void TsvgReader::FreeLongLists() {
  // Freed on one thread, a long list's nodes take as long again as the helpers took to make them.
  constexpr int32_t cMinFreed = 4096;
  if (!FShapePool || !FParser || !FParser->GetROOT()) return;
  try {
    for (TkvNodeSample* N : TkvNodeEnumerator(FParser->GetROOT())) {
      auto* E = dynamic_cast<TkvNode*>(N);
      TkvNodeList* L = E ? E->GetChilds() : nullptr;
      if (!L || L->Count() < cMinFreed) continue;
      std::vector<std::unique_ptr<TkvNodeSample>> Nodes = L->ReleaseNodes();
      // The nodes of one parse thread go back under one lock: one thread frees them.
      const TKeyGroups Groups = GroupRunsByKey(
          Nodes.size(), [&Nodes](size_t I) { return HeapLockKey(Nodes[I].get()); },
          Nodes.size() / (FShapePool->Helpers() + 1) + 1);
      std::atomic<size_t> Next{0};
      FShapePool->Run([&](TThreadHeapReserve&) {
        for (size_t G; (G = Next.fetch_add(1, std::memory_order_relaxed)) < Groups.Groups.size();)
          for (size_t R = Groups.Groups[G].first; R < Groups.Groups[G].second; ++R)
            for (size_t J = Groups.Runs[R].first; J < Groups.Runs[R].second; ++J)
              Nodes[J].reset();
      });
    }
  } catch (const std::exception&) {
    // What is left goes with the parser.
  }
}

void TsvgReader::NewParser() {
  FParser = std::make_unique<TkvParser>();
  RegisterSVGNodeClasses(*FParser);
  FParser->SetPackAttributes(true);
  // Past the deepest level the build makes, elements are read no further than their tags: the
  // parse (on a helper thread, whose stack may be smaller) goes no deeper than the build.
  FParser->SetMaxNesting(FConv->GetNestingLimit());
  // A long run of elements is parsed in pieces on the document's load threads.
  FParser->SetReadThreads(FConv->LoadThreadCount());
}

bool TsvgReader::ReadOverlapped(bool& AParsed) {
  const int32_t Asked = FConv->GetLoadThreads();
  if (Asked == 1 || FConv->LoadThreadCount() < 2 || IsStopped()) return false;
  std::vector<uint8_t> Storage;
  FStream->SetPosition(0);
  const std::span<const uint8_t> Bytes = StreamBytes(*FStream, Storage);
  // Asked for threads: any size (a stream not in memory would be copied once more).
  if (!Storage.empty() || (Asked == 0 && Bytes.size() < cMinOverlappedBytes)) return false;
  std::string_view Text(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
  if (Text.starts_with("\xEF\xBB\xBF")) Text.remove_prefix(3);
  // Other text is decoded before it is parsed.
  if (Text.starts_with("\xFF\xFE") || Text.starts_with("\xFE\xFF")) return false;
  // The parse, its helpers, the check and the scan read the whole text at once from the start.
  PrefaultForReading(Bytes.data(), Bytes.size());
  // Text the build cannot follow as it is parsed (not UTF-8, or an outline the scan does not
  // know) is parsed, then built. The check comes first: the parse need not check again.
  size_t Tags = 0;
  if (!IsValidUtf8OnThreads(Text, ShapePool(Text.size() >= cMinReservedBytes), cMinUtf8Piece,
                            &Tags))
    return false;
  // A child element holds one '<' at least.
  FFeed = std::make_unique<TsvgParseFeed>(*FParser, *FStream, Tags);
  // Asked on the parse's thread: the heap is grown on this one.
  FParser->SetStopRead([this, Feed = FFeed.get()] { return IsStopped() || Feed->Cancelled(); });
  FParser->SetNextSourceValidUtf8();
  if (!FFeed->Start()) {
    FFeed.reset();
    NewParser();
    return false;
  }
  TsvgOutline Outline;
  bool Fits = false;
  {
    // An element is a tag at least: the block table is sized while the scan runs (the scan's
    // count sizes it again where it was short).
    // One helper sizes it (none where there are no helpers); nothing else uses the table until
    // the pool's End.
    auto* Blocks = dynamic_cast<TkvDXFTable*>(FConv->GetSection(csBlocks));
    const size_t Presized = std::min(Tags, Text.size() / cMinElementBytes);
    std::atomic<bool> Taken{false};
    // The table's fresh pages would take one helper most of the scan and more to fault in: all
    // helpers map them in first, the sizing helper's heap a piece each.
    THeapAhead Ahead;
    std::atomic<bool> AheadSet{false};
    const TLoadThreads::TWork Presize = [&](TThreadHeapReserve& AReserve) {
      if (Taken.exchange(true)) {
        AheadSet.wait(false, std::memory_order_acquire);
        while (Ahead.MapInNext()) {
        }
        return;
      }
      {
        TScopeExit Set([&AheadSet] {
          AheadSet.store(true, std::memory_order_release);
          AheadSet.notify_all();
        });
        AReserve.TakeAhead(Presized * cPresizedBytes, Ahead);
      }
      while (Ahead.MapInNext()) {
      }
      try {
        Blocks->ReserveMore(int32_t(Presized));
        Blocks->ReserveNames(int32_t(Presized));
      } catch (const std::exception&) {
        // Sized again on the reading thread, to the elements counted.
      }
    };
    TScopeExit Sized([this] { FShapePool->End(); });
    if (Blocks && Presized >= cMinPresized && Presized <= size_t(INT32_MAX))
      FShapePool->Begin(Presize);
    TkvParser Scan;
    RegisterSVGNodeClasses(Scan);
    Fits = ScanSVGOutline(Text, Scan, Outline);
  }
  if (!Fits) {
    FFeed.reset();
    NewParser();
    return false;
  }
  // The shape helpers index the fed children while the parse appends more: they stay in place.
  FFedChildren.reserve(Outline.TopChildren);
  FNodesAnalize = FNodesAnalizing = 0;
  FNodesCounter = Outline.Count;
  FConv->SetMsg("Loading entities...");
  if (FOnProgress) FOnProgress(psStarting, 0, 100);
  {
    TScopeExit End([this] {
      if (FOnProgress) FOnProgress(psEnding, 100, 100);
    });
    try {
      ReadNodesOverlapped(Outline.StyleChildren);
    } catch (const std::exception&) {
      throw EsvgLoadError("Loading error");
    }
  }
  AParsed = FFeed->Join();
  return true;
}

void TsvgReader::ReadNodesOverlapped(size_t AStyleChildren) {
  FSVGReload = false;
  FHasSVGSize = false;
  FNodesStep = 5 * FNodesCounter / 100;
  TkvNode* Root = FFeed->WaitForRoot();
  if (!Root) {
    // The parse ended before the outermost element's children: the tree is whole.
    FFeed->Join();
    ReadRootNodes();
  } else {
    // Every style sheet before any element: the scan found them all in the first children.
    for (TkvNodeSample* N : FFeed->NodesBefore())
      ReadStyleNodes(N);
    while (FFedChildren.size() < AStyleChildren && FFeed->More(FFedChildren)) {
    }
    for (size_t I = 0; I < std::min(AStyleChildren, FFedChildren.size()); ++I)
      ReadStyleNodes(FFedChildren[I]);
    for (TkvNodeSample* N : FFeed->NodesBefore())
      ReadNode(nullptr, N);
    ReadNode(nullptr, Root);
    FFeed->Join();
    bool After = false;
    for (TkvNodeSample* N : TkvNodeEnumerator(FParser->GetROOT())) {
      if (After) ReadNode(nullptr, N);
      After = After || N == Root;
    }
  }
  if (FSVGReload) ResolveAndReload();
}

void TsvgReader::ReadFedChildNodes(TkvSVGContainer* AContainer) {
  std::vector<TkvNodeSample*>& Kids = FFedChildren;
  const auto Kid = [&Kids](size_t J) { return Kids[J]; };
  // The outermost element's children are most of the document: its list, the block list and
  // the names are sized for them once.
  if (FNodesCounter > 0) {
    if (TkvDXFBlock* B = AContainer ? AContainer->GetBlock() : GetModelBlock())
      B->ReserveMore(FNodesCounter);
    if (auto* Blocks = dynamic_cast<TkvDXFTable*>(FConv->GetSection(csBlocks))) {
      Blocks->ReserveMore(FNodesCounter);
      Blocks->ReserveNames(FNodesCounter);
    }
  }
  // What the parse has handed over is read as it comes, long runs of shapes on helper threads.
  size_t I = 0;
  while (!IsStopped() && (I < Kids.size() || FFeed->More(Kids)))
    I = ReadChildren(AContainer, I, Kids.size(), Kid, true);
  FFeed->Join();
  while (FFeed->More(Kids)) {
  }
  if (I < Kids.size()) ReadChildren(AContainer, I, Kids.size(), Kid);
}

void TsvgReader::ReadNodes() {
  FSVGReload = false;
  FHasSVGSize = false;
  FCounting = true;
  {
    TScopeExit Done([this] {
      FCounting = false;
      FNodesStep = 5 * FNodesCounter / 100;
    });
    ReadRootNodes();
  }
  ReadRootNodes();
  if (FSVGReload) ResolveAndReload();
}

void TsvgReader::ReadRootNodes() {
  TkvNodeList* Root = FParser ? FParser->GetROOT() : nullptr;
  if (!Root) return;
  for (TkvNodeSample* N : TkvNodeEnumerator(Root))
    ReadStyleNodes(N);
  for (TkvNodeSample* N : TkvNodeEnumerator(Root))
    ReadNode(nullptr, N);
}

void TsvgReader::ReadStyleNodes(TkvNodeSample* ANode) {
  if (!ANode) return;
  if (ANode->GetClassID() == 1 && IsSVGStyleNode(ANode)) {
    if (FCounting) {
      ++FNodesCounter;
      return;
    }
    auto Sheet = [this](std::string Text) {
      StripStyleComments(Text);
      if (TrimView(Text).empty()) return;
      ParseStyleSheet(Text,
                      [this](const std::string& S, const std::string& D) { AddStyleRule(S, D); });
    };
    bool HasCData = false;
    for (int32_t I = 0; I < ANode->GetChildNodesCount(); ++I)
      if (TkvNodeSample* C = ANode->GetChildNode(I); C && C->GetNodeType() == ntCData) {
        HasCData = true;
        Sheet(std::string(TrimView(C->GetValue())));
      }
    if (!HasCData) Sheet(ANode->GetText());
    StepProgress();
    return;
  }
  for (int32_t I = 0; I < ANode->GetChildNodesCount(); ++I)
    ReadStyleNodes(ANode->GetChildNode(I));
}

unsigned TsvgReader::ShapeThreads(size_t& AMinRun) const {
  const int32_t Asked = FConv->GetLoadThreads();
  // Asked for threads: any run of two; else runs long enough to pay for the threads.
  AMinRun = Asked > 0 ? 2 : size_t(cMinThreadedShapes);
  if (FCounting || !FStylesShareNothing || Asked == 1) return 1;
  if (Asked == 0 && FNodesCounter < cMinThreadedShapes) return 1;
  // Queued handles are numbered later in queue order: that order is the reading thread's.
  if (const TkvMapEntities* M = FConv->GetMapEntities(); M && M->HasGeneratedList()) return 1;
  return FConv->LoadThreadCount();
}

void TsvgReader::ReadChildNodes(TkvSVGContainer* AContainer, TkvNodeSample* ANode) {
  if (FFeed && ANode == FFeed->GetRoot()) return ReadFedChildNodes(AContainer);
  ReadChildren(AContainer, 0, size_t(std::max(ANode->GetChildNodesCount(), 0)),
               [ANode](size_t J) { return ANode->GetChildNode(int32_t(J)); });
}

TLoadThreads& TsvgReader::ShapePool(bool AReserve) {
  if (!FShapePool) {
    // A helper's heap grows a page at a time otherwise.
    const size_t ReserveStep = AReserve || FNodesCounter >= 256 ? size_t(4) << 20 : 0;
    FShapePool = std::make_unique<TLoadThreads>(FConv->LoadThreadCount() - 1, ReserveStep);
  }
  return *FShapePool;
}

std::vector<uint8_t>
TsvgReader::PreparableOnThreads(size_t AFrom, size_t ATo,
                                const std::function<TkvNodeSample*(size_t)>& AChild) {
  constexpr size_t cChunk = 512;
  std::vector<uint8_t> Plain(ATo - AFrom, 0);
  const size_t Chunks = (Plain.size() + cChunk - 1) / cChunk;
  std::atomic<size_t> Next{0};
  // Nothing the check reads changes meanwhile: this thread takes chunks too.
  ShapePool().Run([&](TThreadHeapReserve&) {
    for (size_t K; (K = Next.fetch_add(1, std::memory_order_relaxed)) < Chunks;)
      for (size_t J = K * cChunk, Last = std::min(J + cChunk, Plain.size()); J < Last; ++J) {
        try {
          Plain[J] = IsSVGPreparableNode(AChild(AFrom + J), this);
        } catch (...) {
          // Asked again in its turn, where it fails as before.
        }
      }
  });
  return Plain;
}

size_t TsvgReader::ReadChildren(TkvSVGContainer* AContainer, size_t AFrom, size_t ATo,
                                const std::function<TkvNodeSample*(size_t)>& AChild, bool AFed) {
  size_t MinRun = 0;
  // Past the deepest level each child is left out in its turn, as on one thread.
  const unsigned Threads = ThreadNesting < TkvSVGConverter::MaxNesting ? ShapeThreads(MinRun) : 1;
  // A child that could be made on any thread at the start stays so while the children before it
  // are read (the paint servers it names stay registered); the others are asked again in turn.
  std::vector<uint8_t> Plain;
  if (Threads > 1 && ATo - AFrom >= cMinShapeChecksOnThreads)
    Plain = PreparableOnThreads(AFrom, ATo, AChild);
  const auto Preparable = [&](size_t J) {
    return (!Plain.empty() && Plain[J - AFrom]) || IsSVGPreparableNode(AChild(J), this);
  };
  std::vector<TkvNodeSample*> Run;
  for (size_t I = AFrom; I < ATo; ++I) {
    if (Threads > 1) {
      Run.clear();
      for (size_t J = I; J < ATo && Preparable(J); ++J)
        Run.push_back(AChild(J));
      // A run at the end of what the parse handed over goes on with what it hands over next.
      std::vector<TkvNodeSample*>& Kids = FFedChildren;
      const bool Grows = AFed && I + Run.size() == ATo && ATo == Kids.size() &&
                         Kids.capacity() > ATo && Run.size() >= std::min(MinRun, cMinFedRun) &&
                         !FFeed->Ended();
      if (Run.size() >= MinRun || Grows) {
        TsvgShapeRun Shapes;
        Shapes.Count = Shapes.Plain = Run.size();
        if (Grows) {
          Shapes.Nodes = Kids.data() + I;
          Shapes.Capacity = Kids.capacity() - I;
          Shapes.More = [this, &Kids, I](bool AWait) {
            FFeed->More(Kids, Kids.capacity() - Kids.size(), AWait);
            return Kids.size() - I;
          };
        } else {
          Shapes.Nodes = Run.data();
        }
        const size_t Read = ReadShapesThreaded(*this, AContainer, Shapes, ShapePool());
        if (Grows) return I + Read;
        I += Run.size() - 1;
        continue;
      }
      // A short run: read here, without looking at its nodes again.
      for (TkvNodeSample* R : Run)
        ReadNode(AContainer, R);
      I += Run.size();
      if (I >= ATo) break;
    }
    ReadNode(AContainer, AChild(I));
  }
  return ATo;
}

void TsvgReader::AddNodeEntity(TkvSVGContainer* AContainer, TkvEntityPtr<> AEntity) {
  if ((FNodesAnalizing & 63) == 0) FHeapReserve.RefillAtTop();
  if (AEntity) {
    if (AContainer)
      AContainer->AddEntity(std::move(AEntity));
    else if (TkvDXFBlock* B = GetModelBlock())
      AddChild(B, std::move(AEntity));
  }
  StepProgress();
}

void TsvgReader::ReadNode(TkvSVGContainer* AContainer, TkvNodeSample* ANode) {
  if (!ANode || IsStopped()) return;
  const uint32_t Class = ANode->GetClassID();
  if (ANode->GetNodeType() == ntElement && (Class == 1 || Class == 2)) {
    const TNestingLevel Level(*FConv);
    if (!Level.Entered()) return;
    if (Class == 2 || FCounting) {
      if (Class == 1) ++FNodesCounter;
      ReadChildNodes(nullptr, ANode);
      return;
    }
    AddNodeEntity(AContainer, CreateSVGNodeEntity(ANode, this, AContainer));
  } else if (ANode->GetNodeType() == ntDocument && AsciiLowerCase(ANode->GetName()) == "xml") {
    int32_t CodePage = 65001;
    if (TkvNodeSample* A = ANode->GetAttributeByName("encoding")) {
      int32_t CP = 0;
      if (GetCodePageByName(A->GetValue(), CP)) CodePage = CP;
    }
    FConv->SetCodePage(CodePage);
  }
}

bool TsvgReader::ResolveLinks(TkvDXFEntity* ABlock) {
  bool Found = false;
  if (!ABlock) return false;
  for (int32_t I = 0; I < ABlock->GetCount(); ++I) {
    auto* C = dynamic_cast<TkvSVGContainer*>(ABlock->GetEntity(I));
    if (!C) continue;
    const TsvgEntity T = C->GetSVGType();
    if (T == svgGroup || T == svgGroupDim)
      Found = ResolveLinks(C->GetBlock()) || Found;
    else if (auto* L = dynamic_cast<TkvSVGLink*>(C); L && !L->GetEref()) {
      TkvSVGContainer* Target = FindLinkTarget(L->GetOwnerContainer(), L->GetHref());
      if (Target && Target != L && L->AcceptsTarget(Target)) {
        L->SetEref(Target);
        Found = true;
      }
    }
  }
  return Found;
}

void TsvgReader::ResolveAndReload() {
  if (FConv->GetLayoutsCount() == 0) return;
  bool DefsChanged = false;
  if (FDefs && ResolveLinks(FDefs->GetBlock())) {
    LoadSVGContainers(FConv, FDefs->GetBlock());
    FConv->Loads(FDefs);
    DefsChanged = true;
  }
  TkvDXFBlock* Model = GetModelBlock();
  if (ResolveLinks(Model) || DefsChanged) {
    LoadSVGContainers(FConv, Model);
    FConv->DoExtents();
  }
}

void TsvgReaderZip::ReadFile() {
  TMemoryStream Unpacked;
  std::string Name;
  bool Ok = false;
  try {
    Ok = GunzipStream(*FStream, Unpacked, Name);
  } catch (const std::exception&) {
    Ok = false;
  }
  TStream* Source = FStream;
  TScopeExit Restore([this, Source] { FStream = Source; });
  // A damaged or cut member: what inflated is read, then the error is reported.
  if (Unpacked.GetSize() > 0) {
    Unpacked.SetPosition(0);
    FStream = &Unpacked;
    TsvgReader::ReadFile();
  }
  if (!Ok) throw ParseError();
}
