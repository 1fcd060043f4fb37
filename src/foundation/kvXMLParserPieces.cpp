#include "foundation/kvXMLParserPieces.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "platform/HeapReserve.h"

namespace {

// Shorter pieces cost more in threads than they save.
constexpr size_t cMinPieceBytes = size_t(32) << 10;
// Contents that ended before any piece was taken over: past this many, a document is not made
// of long contents, and no more pieces are cut.
constexpr int32_t cMaxPiecesWasted = 4;
// A piece makes some six times its text in nodes: past this much text, its thread's heap is kept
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
  const size_t Count = std::min<size_t>(AParser.FReadThreads, Rest / cMinPieceBytes);
  if (Count < 2) return nullptr;
  std::unique_ptr<TkvParserPieces> Pieces(new TkvParserPieces(AParser));
  Pieces->FText = Text;
  Pieces->FDepth = AParser.FDepth;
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
    for (const auto& Piece : Pieces->FPieces)
      Pieces->FThreads.emplace_back([Self = Pieces.get(), P = Piece.get()] { Self->Read(*P); });
  } catch (const std::system_error&) {
    // The pieces without a helper are read by the reading thread.
  }
  for (size_t I = Pieces->FThreads.size(); I < Pieces->FPieces.size(); ++I)
    Pieces->FPieces[I]->Done.store(true);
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

void TkvParserPieces::Read(TkvParserPiece& APiece) const {
  try {
    const size_t Bytes = std::min(APiece.End, FText.size()) - APiece.Start;
    TThreadHeapReserve Reserve(Bytes >= cReserveBytes ? cReserveStep : 0);
    TkvParser Helper;
    Helper.Assign(FParser);
    Helper.FBuffer = FText;
    Helper.FCursor = APiece.Start;
    Helper.FDepth = FDepth;
    Helper.FBufferStep = SIZE_MAX / 2; // no progress steps
    Helper.FPiecesActive = true;
    Helper.SetStopRead([this, &Reserve, Nodes = uint32_t(0)]() mutable {
      if ((++Nodes & 63) == 0) Reserve.Refill();
      return FCancel.load(std::memory_order_relaxed);
    });
    Helper.ReadPiece(APiece);
  } catch (...) {
    APiece.Events.clear();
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
      ++FNext;
      continue;
    }
    if (Piece.Start > FParser.FCursor) return Result;
    Piece.Done.wait(false, std::memory_order_acquire);
    ++FNext;
    // Read from where this thread arrived, a piece is what this thread would read, however it
    // ended; but a failed or halted one is read again here, for its error.
    if (Piece.Kind == peFailed || Piece.Kind == peHalted) return Result;
    for (auto& [Text, Node] : Piece.Events) {
      if (!Node) {
        ANode.GetTextData()->AppendStr(Text);
        continue;
      }
      FParser.AddContentChild(ANode, std::move(Node));
    }
    std::vector<std::pair<std::string, std::unique_ptr<TkvNodeSample>>>().swap(Piece.Events);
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
