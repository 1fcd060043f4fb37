#include "foundation/kvXMLParserPieces.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "platform/HeapReserve.h"

namespace {

// Shorter pieces cost more in threads than they save.
constexpr size_t cMinPieceBytes = size_t(32) << 10;
// Pieces a thread: the first is handed over after a small part of the text, and the threads that
// end early take more.
constexpr size_t cPiecesPerThread = 8;
// Contents that ended before any piece was taken over: past this many, a document is not made
// of long contents, and no more pieces are cut.
constexpr int32_t cMaxPiecesWasted = 4;
// A piece makes some six times its text in nodes: past this much text, a helper's heap is kept
// ahead of them, a step of address space at a time.
constexpr size_t cReserveBytes = size_t(1) << 20;
constexpr size_t cReserveStep = size_t(4) << 20;

} // namespace

std::unique_ptr<TkvParserPieces> TkvParserPieces::Start(TkvParser& AParser) {
  if (AParser.FPiecesWasted >= cMaxPiecesWasted) return nullptr;
  const std::string_view Text = AParser.FBuffer;
  const size_t From = AParser.FCursor;
  if (From >= Text.size()) return nullptr;
  const size_t Rest = Text.size() - From;
  const size_t Threads = std::max<size_t>(AParser.FReadThreads, 1);
  const size_t Count = std::min<size_t>(Threads * cPiecesPerThread, Rest / cMinPieceBytes);
  if (Threads < 2 || Count < 2) return nullptr;
  std::unique_ptr<TkvParserPieces> Pieces(new TkvParserPieces(AParser));
  Pieces->FText = Text;
  Pieces->FDepth = AParser.FDepth;
  Pieces->FReserveStep = Rest / Threads >= cReserveBytes ? cReserveStep : 0;
  const size_t Step = Rest / Count;
  size_t Last = From;
  for (size_t I = 1; I < Count; ++I) {
    const size_t Target = std::max(Last + 1, From + Step * I);
    const size_t Cut = TkvParser::LineStartingElement(Text, Target, Target + Step / 2);
    if (Cut == std::string_view::npos) continue;
    auto Piece = std::make_unique<TkvParserPiece>();
    Piece->Start = Last = Cut;
    if (!Pieces->FPieces.empty()) Pieces->FPieces.back()->End = Cut;
    Pieces->FPieces.push_back(std::move(Piece));
  }
  if (Pieces->FPieces.empty()) return nullptr;
  try {
    // This thread reads as well: one helper fewer than the threads.
    for (size_t T = 1; T < std::min(Threads, Pieces->FPieces.size() + 1); ++T)
      Pieces->FThreads.emplace_back([Self = Pieces.get()] { Self->ReadPieces(); });
  } catch (const std::system_error&) {
    // The pieces no helper takes are read by the reading thread.
  }
  AParser.FPiecesActive = true;
  return Pieces;
}

TkvParserPieces::~TkvParserPieces() {
  FCancel.store(true, std::memory_order_relaxed);
  for (std::thread& T : FThreads)
    T.join();
  FParser.FPiecesActive = false;
  if (!FTakenOver) ++FParser.FPiecesWasted;
}

void TkvParserPieces::SetUpHelper(TkvParser& AHelper, TThreadHeapReserve* AReserve) const {
  AHelper.Assign(FParser);
  AHelper.FMaxNesting = FParser.FMaxNesting;
  AHelper.FBuffer = FText;
  AHelper.FBufferStep = SIZE_MAX / 2; // no progress steps
  AHelper.FPiecesActive = true;
  AHelper.FPackAttributes = FParser.FPackAttributes;
  AHelper.SetStopRead([this, AReserve, Nodes = uint32_t(0)]() mutable {
    if (AReserve && (++Nodes & 63) == 0) AReserve->Refill();
    return FCancel.load(std::memory_order_relaxed);
  });
}

void TkvParserPieces::ReadPieces() {
  try {
    TThreadHeapReserve Reserve(FReserveStep);
    TkvParser Helper;
    SetUpHelper(Helper, &Reserve);
    while (!FCancel.load(std::memory_order_relaxed) && ReadNextPiece(Helper)) {
    }
  } catch (...) {
    // The pieces it did not claim are read by others.
  }
}

bool TkvParserPieces::ReadNextPiece(TkvParser& AHelper) {
  for (size_t K; (K = FUnclaimed.fetch_add(1, std::memory_order_relaxed)) < FPieces.size();)
    if (!FPieces[K]->Claimed.exchange(true, std::memory_order_acq_rel)) {
      Read(*FPieces[K], AHelper);
      return true;
    }
  return false;
}

void TkvParserPieces::Read(TkvParserPiece& APiece, TkvParser& AHelper) const {
  try {
    AHelper.FCursor = APiece.Start;
    AHelper.FDepth = FDepth;
    AHelper.FHalt = false;
    AHelper.ReadPiece(APiece);
  } catch (...) {
    APiece.Children.clear();
    APiece.Texts.clear();
    APiece.Kind = peFailed;
  }
  APiece.Done.store(true, std::memory_order_release);
  APiece.Done.notify_one();
}

TkvParserPieces::TTakeOver TkvParserPieces::TakeOver(TkvNode& ANode) {
  TTakeOver Result = toNone;
  while (FNext < FPieces.size()) {
    TkvParserPiece& Piece = *FPieces[FNext];
    // The content went on past this start (the cut fell inside a child): not a piece of it.
    if (Piece.Start < FParser.FCursor) {
      Piece.Claimed.store(true, std::memory_order_relaxed);
      ++FNext;
      continue;
    }
    if (Piece.Start > FParser.FCursor) return Result;
    if (!Piece.Done.load(std::memory_order_acquire)) {
      // Read here when no helper has begun it; while one reads it, later pieces are.
      if (!FOwnHelper) {
        FOwnHelper = std::make_unique<TkvParser>();
        SetUpHelper(*FOwnHelper, nullptr);
      }
      if (!Piece.Claimed.exchange(true, std::memory_order_acq_rel)) Read(Piece, *FOwnHelper);
      while (!Piece.Done.load(std::memory_order_acquire) && ReadNextPiece(*FOwnHelper)) {
      }
      Piece.Done.wait(false, std::memory_order_acquire);
    }
    ++FNext;
    // Read from where this thread arrived, a piece is what this thread would read, however it
    // ended; but a failed or halted one is read again here, for its error.
    if (Piece.Kind == peFailed || Piece.Kind == peHalted) return Result;
    size_t T = 0;
    const auto TextsBefore = [&](size_t AChild) {
      for (; T < Piece.Texts.size() && Piece.Texts[T].first <= AChild; ++T)
        ANode.GetTextData()->AppendStr(Piece.Texts[T].second);
    };
    for (size_t C = 0; C < Piece.Children.size(); ++C) {
      TextsBefore(C);
      FParser.AddContentChild(ANode, std::move(Piece.Children[C]));
    }
    TextsBefore(SIZE_MAX);
    std::vector<std::unique_ptr<TkvNodeSample>>().swap(Piece.Children);
    std::vector<std::pair<size_t, std::string>>().swap(Piece.Texts);
    FParser.FCursor = Piece.Cursor;
    FTakenOver = true;
    Result = toMoved;
    switch (Piece.Kind) {
    case peNextPiece:
      continue;
    case peOverran:
      return toMoved; // on after the child that ran past the next start
    case peEndTag:
      ANode.SetClosed(true);
      return toEnded;
    default:
      return toEnded; // the end of the text, or a tag that makes no node
    }
  }
  return Result;
}
