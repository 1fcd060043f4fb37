#pragma once
// The build of an SVG document alongside its parse. A quick scan of the text gives what the build
// must know first: the element count of the progress, and how many children of the outermost
// element must be read before every style sheet is. The parse then runs on a helper thread and
// hands over the outermost element's children in document order as each is read whole.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/kvXMLParser.h"

class TLoadThreads;
class TStream;
class TThreadHeapReserve;

struct TsvgOutline {
  // The nodes the counting pass counts.
  int32_t Count = 0;
  // The outermost element's children up to the last that holds a style element.
  size_t StyleChildren = 0;
  // The outermost element's children (elements and other nodes).
  size_t TopChildren = 0;
};

// False where the outline cannot be known before the parse: text the scan does not follow, other
// than one outermost svg element, or a style element outside it.
bool ScanSVGOutline(std::string_view AText, TkvParser& AParser, TsvgOutline& AOutline);

// An element the text ended inside (a cut or unbalanced file) is not well-formed.
bool AllElementsClosed(const TkvNodeList* ARoot);

// IsValidUtf8 of the text, checked in pieces of AMinPiece bytes and more on this thread and
// APool's helpers (shorter pieces cost more in threads than they save). ATags, when given,
// receives the count of '<' in a valid text.
constexpr size_t cMinUtf8Piece = size_t(1) << 20;
bool IsValidUtf8OnThreads(std::string_view AText, TLoadThreads& APool,
                          size_t AMinPiece = cMinUtf8Piece, size_t* ATags = nullptr);

class TsvgParseFeed final : public TkvParserWatch {
public:
  // AMaxChildren: at most that many children of the outermost element (their lists are sized
  // for them at once, not doubled the whole way).
  TsvgParseFeed(TkvParser& AParser, TStream& AStream, size_t AMaxChildren = 0)
      : FParser(AParser), FStream(AStream), FMaxChildren(AMaxChildren) {}
  // Cancels the parse and waits for its end.
  ~TsvgParseFeed() override;
  TsvgParseFeed(const TsvgParseFeed&) = delete;
  TsvgParseFeed& operator=(const TsvgParseFeed&) = delete;

  // The parse on a helper thread; false when no thread can be made.
  bool Start();
  bool Cancelled() const { return FCancel.load(std::memory_order_relaxed); }
  // The outermost element once its children begin; nullptr when the parse ended before.
  TkvNode* WaitForRoot();
  TkvNode* GetRoot() const { return FRootSeen; }
  // The document-level nodes before it.
  const std::vector<TkvNodeSample*>& NodesBefore() const { return FBefore; }
  // Appends the children read since AChildren was filled, AMax at most, waiting for one at least
  // (with AWait); false when none was appended.
  bool More(std::vector<TkvNodeSample*>& AChildren, size_t AMax = SIZE_MAX, bool AWait = true);
  // Waits for the end of the parse; true when it ran to its end, every element closed.
  bool Join();
  // The parse has ended (no wait).
  bool Ended() const { return FDone.load(std::memory_order_acquire); }

  void ContentStarted(TkvNode& AElement) override;
  void ChildAdded(TkvNodeSample& AChild) override;

private:
  TkvParser& FParser;
  TStream& FStream;
  size_t FMaxChildren = 0;
  std::thread FThread;
  std::atomic<bool> FCancel{false};
  std::atomic<bool> FDone{false};
  std::mutex FLock;
  std::condition_variable FChanged;
  // Under FLock:
  TkvNode* FRoot = nullptr;
  std::vector<TkvNodeSample*> FChildren;
  bool FEnded = false;
  bool FWaiting = false;
  // Set with the root, read only by the building thread afterwards.
  TkvNode* FRootSeen = nullptr;
  std::vector<TkvNodeSample*> FBefore;
  bool FParsed = false;
  // Every element closed: the outermost element's children checked as they come, then the rest.
  bool ClosedAfterParse();

  // The parse thread's own, used on it only.
  TThreadHeapReserve* FReserve = nullptr;
  uint32_t FAdded = 0;
  TkvNode* FRootParsed = nullptr;
  size_t FChecked = 0; // its children checked so far
  bool FCheckedClosed = true;
  std::vector<TkvNodeSample*> FCheckStack;
};
