#pragma once
// The content of one long element read on several threads. Past a few children, the rest of the
// text is cut where elements start lines, into several pieces a thread, and helpers read the
// pieces in text order, each as that element's content. The reading thread reads on as before and
// takes a piece over when its own reading arrives at the piece's start: reading from the same
// place, the helper read what this thread would have. Short pieces hand the content over in a
// steady stream from its start on; a piece no helper has begun is read there by this thread,
// which reads later pieces while it waits for one. A piece whose start this thread passes (the cut
// fell inside markup), or that failed or halted, is read by this thread as content: the tree is
// always the one-thread tree.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/kvXMLParser.h"

class TThreadHeapReserve;

enum TkvPieceEnd : uint8_t {
  peFailed,    // not read (an exception, or no helper)
  peNextPiece, // at the next piece's start, between two children
  peEndTag,    // at the element's end tag
  peEndOfText, // at the end of the text
  peNoNode,    // at a tag that makes no node
  peHalted,    // stopped, or too deep
  peOverran    // a child went on past the next piece's start
};

struct TkvParserPiece {
  size_t Start = 0;
  size_t End = std::string_view::npos; // the next piece's start; npos for the last piece
  // The children in document order, and the text runs, each with the count of children before it
  // (text between elements is rare: a child takes one pointer here).
  std::vector<std::unique_ptr<TkvNodeSample>> Children;
  std::vector<std::pair<size_t, std::string>> Texts;
  size_t Cursor = 0; // where the reading ended
  TkvPieceEnd Kind = peFailed;
  std::atomic<bool> Claimed{false}; // a thread reads it, or its start was passed
  std::atomic<bool> Done{false};
};

class TkvParserPieces {
public:
  // Pieces of the text after AParser's cursor, read by helper threads; nil where the rest is too
  // short to share or nowhere to cut.
  static std::unique_ptr<TkvParserPieces> Start(TkvParser& AParser);
  ~TkvParserPieces();
  TkvParserPieces(const TkvParserPieces&) = delete;
  TkvParserPieces& operator=(const TkvParserPieces&) = delete;
  enum TTakeOver { toNone, toMoved, toEnded };
  // Called at each tag of ANode's content: takes over the pieces that start at the cursor. Moved:
  // the cursor is past them, where a text run may follow; ended: ANode's content ended with them.
  TTakeOver TakeOver(TkvNode& ANode);

private:
  explicit TkvParserPieces(TkvParser& AParser) : FParser(AParser) {}
  // A helper thread's work: the pieces no thread has claimed, in text order.
  void ReadPieces();
  // Claims and reads the first piece no thread has claimed; false when none is left.
  bool ReadNextPiece(TkvParser& AHelper);
  void Read(TkvParserPiece& APiece, TkvParser& AHelper) const;
  // Sets AHelper up to read pieces of this content; AReserve: its thread's heap reserve, if any.
  void SetUpHelper(TkvParser& AHelper, TThreadHeapReserve* AReserve) const;

  TkvParser& FParser;
  // What the helpers read of the reading thread's parser, taken before they start.
  std::string_view FText;
  int32_t FDepth = 0;
  std::vector<std::unique_ptr<TkvParserPiece>> FPieces;
  std::vector<std::thread> FThreads;
  std::atomic<bool> FCancel{false};
  // The pieces before it are claimed.
  std::atomic<size_t> FUnclaimed{0};
  // A helper's heap reserve step (0: none).
  size_t FReserveStep = 0;
  // Reads pieces on the reading thread, on its own heap (the caller keeps that ahead).
  std::unique_ptr<TkvParser> FOwnHelper;
  size_t FNext = 0;
  bool FTakenOver = false;
};
