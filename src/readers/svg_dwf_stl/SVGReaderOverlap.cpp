#include "readers/svg_dwf_stl/SVGReaderOverlap.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <unordered_map>

#include "foundation/kvXMLNodes.h"
#include "foundation/kvXMLScan.h"
#include "platform/HeapReserve.h"
#include "platform/LoadThreads.h"
#include "platform/ScopeExit.h"
#include "platform/Streams.h"
#include "platform/Text.h"

// Of the node classes (SVGNodes.cpp).
bool IsSVGStyleNode(const TkvNodeSample* ANode);

namespace {

class TOutlineScan final : public TkvXMLScanVisitor {
public:
  TOutlineScan(TkvParser& AParser, TsvgOutline& AOutline) : FParser(AParser), FOutline(AOutline) {}
  bool Fits() const { return FFits && FRootElements == 1; }

  void Element(std::string_view AName, int32_t ADepth) override {
    const TKind K = KindOf(AName);
    const TLevel* Up = ADepth > 0 ? &FOpen.back() : nullptr;
    TLevel L;
    L.Class = K.Class;
    L.Style = K.Style;
    // The counting pass walks down through svg and wrapper elements only; the style pass walks
    // everything outside style elements.
    L.Walked = !Up || (Up->Walked && (Up->Class == 1 || Up->Class == 2));
    L.InStyle = Up && (Up->InStyle || Up->Style);
    if (ADepth == 1) ++FTopChildren;
    if (L.Walked && K.Class == 1) ++FOutline.Count;
    if (K.Style && !L.InStyle) {
      ++FOutline.Count;
      if (ADepth == 0) FFits = false;
      FOutline.StyleChildren = FTopChildren;
    }
    if (ADepth == 0 && (FRootElements++ > 0 || !K.Svg)) FFits = false;
    FOpen.push_back(L);
  }
  void ElementEnd(int32_t) override { FOpen.pop_back(); }
  void OtherNode(int32_t ADepth) override {
    if (ADepth == 1) ++FTopChildren;
  }

private:
  struct TKind {
    uint32_t Class = 0;
    bool Style = false;
    bool Svg = false;
  };
  struct TLevel {
    uint32_t Class = 0;
    bool Style = false;
    bool Walked = false;
    bool InStyle = false;
  };
  TKind KindOf(std::string_view AName) {
    if (AName == FLastName) return FLast;
    auto It = FKinds.find(std::string(AName));
    if (It == FKinds.end()) {
      TKind K;
      if (const std::unique_ptr<TkvNodeSample> N = FParser.NewElementNode(AName)) {
        K.Class = N->GetClassID();
        K.Style = K.Class == 1 && IsSVGStyleNode(N.get());
      }
      const size_t Colon = AName.find(':');
      K.Svg = K.Class == 1 &&
              AsciiLowerCase(Colon == std::string_view::npos ? AName : AName.substr(Colon + 1)) ==
                  "svg";
      It = FKinds.emplace(std::string(AName), K).first;
    }
    FLastName = It->first;
    FLast = It->second;
    return FLast;
  }

  TkvParser& FParser;
  TsvgOutline& FOutline;
  std::unordered_map<std::string, TKind> FKinds;
  std::string_view FLastName;
  TKind FLast;
  std::vector<TLevel> FOpen;
  size_t& FTopChildren = FOutline.TopChildren;
  int32_t FRootElements = 0;
  bool FFits = true;
};

} // namespace

namespace {

// AStack's nodes and all they hold are closed elements or other nodes; empties AStack.
bool AllClosed(std::vector<TkvNodeSample*>& AStack) {
  std::vector<TkvNodeSample*>& Stack = AStack;
  while (!Stack.empty()) {
    TkvNodeSample* N = Stack.back();
    Stack.pop_back();
    if (!N || N->GetNodeType() != ntElement) continue;
    if (!N->IsClosed()) return false;
    for (int32_t I = 0; I < N->GetChildNodesCount(); ++I)
      Stack.push_back(N->GetChildNode(I));
  }
  return true;
}

} // namespace

// An element the text ended inside (a cut or unbalanced file) is not well-formed.
bool AllElementsClosed(const TkvNodeList* ARoot) {
  std::vector<TkvNodeSample*> Stack;
  for (TkvNodeSample* N : TkvNodeEnumerator(ARoot))
    Stack.push_back(N);
  return AllClosed(Stack);
}

bool IsValidUtf8OnThreads(std::string_view AText, TLoadThreads& APool, size_t AMinPiece,
                          size_t* ATags) {
  const size_t Pieces =
      std::min<size_t>(APool.Helpers() + 1, AText.size() / std::max<size_t>(AMinPiece, 1));
  auto CheckAll = [&] {
    const bool Valid = IsValidUtf8(AText);
    if (ATags && Valid) *ATags = size_t(std::count(AText.begin(), AText.end(), '<'));
    return Valid;
  };
  if (Pieces < 2) return CheckAll();
  // A piece starts on a character's first byte: past a continuation byte, at most three of them
  // follow one another in a valid text, and a piece that starts on a fourth is invalid as well.
  std::vector<size_t> Cuts{0};
  for (size_t K = 1; K < Pieces; ++K) {
    size_t Cut = std::max(Cuts.back(), AText.size() / Pieces * K);
    for (int32_t Step = 0; Step < 3 && Cut < AText.size() && (uint8_t(AText[Cut]) & 0xC0) == 0x80;
         ++Step)
      ++Cut;
    Cuts.push_back(Cut);
  }
  Cuts.push_back(AText.size());
  std::atomic<bool> Valid{true};
  std::atomic<size_t> Tags{0};
  std::atomic<size_t> Next{0};
  // Pieces no helper took are checked here.
  APool.Run([&](TThreadHeapReserve&) {
    for (size_t K; (K = Next.fetch_add(1, std::memory_order_relaxed)) < Pieces;) {
      const std::string_view Piece = AText.substr(Cuts[K], Cuts[K + 1] - Cuts[K]);
      if (!IsValidUtf8(Piece))
        Valid.store(false, std::memory_order_relaxed);
      else if (ATags)
        Tags.fetch_add(size_t(std::count(Piece.begin(), Piece.end(), '<')),
                       std::memory_order_relaxed);
    }
  });
  if (ATags && Valid.load()) *ATags = Tags.load();
  return Valid.load();
}

bool ScanSVGOutline(std::string_view AText, TkvParser& AParser, TsvgOutline& AOutline) {
  AOutline = {};
  TOutlineScan Scan(AParser, AOutline);
  return ScanXMLElements(AText, Scan) && Scan.Fits();
}

TsvgParseFeed::~TsvgParseFeed() {
  FCancel.store(true, std::memory_order_relaxed);
  Join();
}

bool TsvgParseFeed::Start() {
  FParser.SetWatch(this);
  try {
    FThread = std::thread([this] {
      bool Parsed = false;
      try {
        // The parse makes some six times the text in nodes: its heap is kept ahead of them.
        constexpr int64_t cReserveBytes = int64_t(1) << 20;
        TThreadHeapReserve Reserve(FStream.GetSize() >= cReserveBytes ? size_t(4) << 20 : 0);
        FReserve = &Reserve;
        TScopeExit Forget([this] { FReserve = nullptr; });
        Parsed = FParser.LoadFromStream(FStream) && ClosedAfterParse();
      } catch (...) {
        // Read as a parse that stopped on an error.
      }
      {
        std::lock_guard<std::mutex> Guard(FLock);
        FParsed = Parsed;
        FEnded = true;
      }
      FDone.store(true, std::memory_order_release);
      FChanged.notify_all();
    });
  } catch (const std::system_error&) {
    FParser.SetWatch(nullptr);
    return false;
  }
  return true;
}

TkvNode* TsvgParseFeed::WaitForRoot() {
  std::unique_lock<std::mutex> Guard(FLock);
  FWaiting = true;
  FChanged.wait(Guard, [this] { return FRoot || FEnded; });
  FWaiting = false;
  FRootSeen = FRoot;
  return FRoot;
}

bool TsvgParseFeed::More(std::vector<TkvNodeSample*>& AChildren, size_t AMax, bool AWait) {
  if (AMax == 0) return false;
  std::unique_lock<std::mutex> Guard(FLock);
  if (AWait) {
    FWaiting = true;
    FChanged.wait(Guard, [&] { return FChildren.size() > AChildren.size() || FEnded; });
    FWaiting = false;
  }
  if (FChildren.size() <= AChildren.size()) return false;
  const auto From = FChildren.begin() + ptrdiff_t(AChildren.size());
  AChildren.insert(AChildren.end(), From,
                   From + ptrdiff_t(std::min(AMax, FChildren.size() - AChildren.size())));
  return true;
}

bool TsvgParseFeed::Join() {
  if (FThread.joinable()) FThread.join();
  FParser.SetWatch(nullptr);
  return FParsed;
}

void TsvgParseFeed::ContentStarted(TkvNode& AElement) {
  {
    std::lock_guard<std::mutex> Guard(FLock);
    if (FRoot) return;
    // Nothing is added at the document's level before this element is read whole.
    for (TkvNodeSample* N : TkvNodeEnumerator(FParser.GetROOT()))
      FBefore.push_back(N);
    FRoot = &AElement;
    // Pages of the room past the children are never touched.
    FChildren.reserve(FMaxChildren);
  }
  AElement.ReserveChildNodes(int32_t(std::min<size_t>(FMaxChildren, INT32_MAX)));
  FRootParsed = &AElement;
  FChanged.notify_all();
}

bool TsvgParseFeed::ClosedAfterParse() {
  // The outermost element's children were checked as they were handed over: what is left is
  // the document's level and that element itself.
  std::vector<TkvNodeSample*> Stack;
  for (TkvNodeSample* N : TkvNodeEnumerator(FParser.GetROOT())) {
    if (N != FRootParsed || N->GetNodeType() != ntElement ||
        size_t(std::max(N->GetChildNodesCount(), 0)) != FChecked)
      Stack.push_back(N);
    else if (!FCheckedClosed || !N->IsClosed())
      return false;
  }
  return AllClosed(Stack);
}

void TsvgParseFeed::ChildAdded(TkvNodeSample& AChild) {
  if (FReserve && (++FAdded & 63) == 0) FReserve->Refill();
  if (FRootParsed) {
    // Checked while it is fresh, before the build may read it.
    std::vector<TkvNodeSample*>& Stack = FCheckStack;
    Stack.push_back(&AChild);
    FCheckedClosed = AllClosed(Stack) && FCheckedClosed;
    ++FChecked;
  }
  bool Wake;
  {
    std::lock_guard<std::mutex> Guard(FLock);
    if (!FRoot) return;
    FChildren.push_back(&AChild);
    Wake = FWaiting;
  }
  if (Wake) FChanged.notify_all();
}
