/*
 * Finds what lies under the mouse by reading back pixels or cells. For picking, a caller registers
 * an item with AddElement, which sets pen and brush to the item's index as a colour, then calls
 * Changed to select them into the bitmap's context, then draws. A lookup reads a pixel, checks it
 * with IsIndex and has ItemOf turn it into a marker or entity. Both lists share one numbering, so
 * entries are blanked rather than erased while pixels may still carry their index. The snap matrix
 * keeps pointers from its cells into a pool of records that Clear starts over.
 */
#include "render/kvSelection.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "foundation/kvLists.h"

namespace {

// White is also what a new bitmap holds, so untouched pixels read as empty. IsIndex rejects it as
// long as the list has no more than 0xFFFFFF entries.
constexpr TColor EmptyColor = 0xFFFFFF;

// A pixel of a device surface (0xAARRGGBB in a native word) as a colour value.
TColor ColorOfPixel(uint32_t APixel) {
  // Colour values keep red in the low byte, pixels keep blue there: pixel 0xFF030201 becomes
  // colour 0x010203, the index 66051.
  return RGB(uint8_t(APixel >> 16), uint8_t(APixel >> 8), uint8_t(APixel));
}

} // namespace

// ---- pen and brush ----

void TkvSimplePen::CreateHandle() {
  FValid = true;
  if (FLinkCanvas) {
    TPenSpec P;
    P.Style = PenStyleToDevice(FStyle);
    P.Width = FWidth;
    P.Color = FColor & 0xFFFFFF;
    FLinkCanvas->SetPen(P);
  }
}

void TkvSimplePen::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Invalidate();
}

void TkvSimplePen::SetWidth(int32_t Value) {
  if (Value == FWidth) return;
  FWidth = Value;
  Invalidate();
}

void TkvSimplePen::SetStyle(TCanvasPenStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Invalidate();
}

void TkvSimpleBrush::CreateHandle() {
  FValid = true;
  if (!FLinkCanvas) return;
  // Only a clear brush is not solid: the picking image knows no hatching.
  FLinkCanvas->SetBrush(FStyle == bsClear ? TBrushSpec::Clear()
                                          : TBrushSpec::Solid(FColor & 0xFFFFFF));
}

void TkvSimpleBrush::SetColor(TColor Value) {
  // Leaving here also skips the change to solid below, so setting the present colour again keeps a
  // clear brush clear.
  if (Value == FColor) return;
  FColor = Value;
  if (FStyle == bsClear) FStyle = bsSolid;
  Invalidate();
}

void TkvSimpleBrush::SetStyle(TCanvasBrushStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Invalidate();
}

// ---- selection matrix ----

TkvSelectionMatrix::TkvSelectionMatrix() : FBitMap(std::make_unique<TDC>(1, 1)) {
  BindTools();
}

TkvSelectionMatrix::~TkvSelectionMatrix() = default;

void TkvSelectionMatrix::BindTools() {
  // An antialiased edge would blend two colours into a third number, which could name an unrelated
  // item.
  FBitMap->SetAntialias(false);
  // The tools hold a plain pointer to the context, so this must run again whenever FBitMap is
  // replaced.
  FLinkPen.SetLinkCanvas(FBitMap.get());
  FLinkBrush.SetLinkCanvas(FBitMap.get());
}

void TkvSelectionMatrix::SetSize(const TSize& Value) {
  int32_t W = Value.cx > 0 ? Value.cx : FBitMap->GetWidth();
  int32_t H = Value.cy > 0 ? Value.cy : FBitMap->GetHeight();
  if (W == FBitMap->GetWidth() && H == FBitMap->GetHeight()) return;
  auto New = std::make_unique<TDC>(W, H); // white: nothing there
  New->BitBlt(0, 0, std::min(W, FBitMap->GetWidth()), std::min(H, FBitMap->GetHeight()), *FBitMap,
              0, 0, SRCCOPY);
  // The text colour belongs to the context, not to the pixels, so the copy above does not bring it
  // along.
  New->SetTextColor(FBitMap->GetTextColor());
  FBitMap = std::move(New);
  BindTools();
}

void* TkvSelectionMatrix::GetEntity(int32_t AIndex) const {
  return (AIndex >= 0 && size_t(AIndex) < FEntities.size()) ? FEntities[size_t(AIndex)] : nullptr;
}

void TkvSelectionMatrix::AddElement(void* AVal, TkvTypeElement AType) {
  if (AVal) {
    if (AType == teMarker) {
      // The marker list is created late and padded with nil to the entity count. After two
      // entities, the first marker gets index 2 in FMarkers, and FEntities receives a nil at 2 to
      // keep the lists level.
      if (!FMarkers) FMarkers = std::make_unique<std::vector<void*>>(FEntities.size(), nullptr);
      FMarkers->push_back(AVal);
      FEntities.push_back(nullptr);
    } else {
      FEntities.push_back(AVal);
      if (FMarkers) FMarkers->push_back(nullptr);
    }
  }
  // With nothing registered this is 0 - 1, which the tools' 24-bit mask turns into 0xFFFFFF, the
  // empty colour.
  TColor C = TColor(FEntities.size()) - 1;
  FLinkPen.SetColor(C);
  FLinkBrush.SetColor(C);
}

void TkvSelectionMatrix::Changed() {
  if (!FLinkPen.GetValid() || !FLinkBrush.GetValid()) {
    FLinkPen.CreateHandle();
    FLinkBrush.CreateHandle();
  }
}

void TkvSelectionMatrix::ClearElements(TkvTypeElement AType) {
  if (AType == teMarker) {
    // The nil entries that markers left in FEntities remain, so their old pixels still count as
    // indexes but yield nil.
    FMarkers.reset();
  } else if (FMarkers) {
    // Emptying the list would make IsIndex reject the marker pixels still in the bitmap.
    std::fill(FEntities.begin(), FEntities.end(), nullptr);
  } else {
    FEntities.clear();
  }
}

void TkvSelectionMatrix::ClearRect(const TRect& ARect) {
  // The tools stay on the empty colour afterwards, so drawing leaves no index until AddElement
  // sets a new one.
  FLinkPen.SetColor(EmptyColor);
  FLinkBrush.SetColor(EmptyColor);
  Changed();
  FBitMap->FillRect(ARect, TBrushSpec::Solid(EmptyColor));
}

void TkvSelectionMatrix::ClearFull() {
  FEntities.clear();
  FMarkers.reset();
  TRect Box;
  FBitMap->GetClipBox(Box);
  ClearRect(Box);
}

TColor TkvSelectionMatrix::PixelColor(int32_t X, int32_t Y) const {
  // Answering empty outside the bitmap lets the window and spiral searches run past its edges
  // without checks of their own.
  if (X < 0 || Y < 0 || X >= FBitMap->GetWidth() || Y >= FBitMap->GetHeight()) return EmptyColor;
  return FBitMap->GetPixel(X, Y) & 0xFFFFFF;
}

void* TkvSelectionMatrix::ItemOf(TColor AColor) const {
  size_t I = size_t(AColor);
  if (FMarkers && I < FMarkers->size() && (*FMarkers)[I]) return (*FMarkers)[I];
  // The caller must have checked IsIndex first; there is no range check here.
  return FEntities[I];
}

TColor TkvSelectionMatrix::Snail(int32_t X0, int32_t Y0, int64_t ATarget, TPoint& APos) const {
  auto Matches = [&](TColor C) { return ATarget < 0 ? IsIndex(C) : int64_t(C) == ATarget; };
  APos = {X0, Y0};
  TColor C = PixelColor(X0, Y0);
  if (Matches(C)) return C;
  static constexpr int DX[4] = {1, 0, -1, 0};
  static constexpr int DY[4] = {0, 1, 0, -1};
  // Runs go +X, +Y, -X, -Y with lengths 1, 1, 2, 2, 3, 3 and so on. With precision 3 the last run
  // is the 6 steps towards -X, ending at (X0 - 3, Y0 + 3). By then offsets -2 to 3 on both axes
  // have been examined, plus that last pixel.
  for (int32_t Run = 0;; ++Run) {
    const int D = Run % 4;
    const int32_t Len = Run / 2 + 1;
    for (int32_t J = 0; J < Len; ++J) {
      APos.X += DX[D];
      APos.Y += DY[D];
      C = PixelColor(APos.X, APos.Y);
      if (Matches(C)) return C;
    }
    // After a run towards -X of length 2m the position is at X0 - m.
    if (D == 2 && Len / 2 >= std::max(FPrecision, 1)) return C;
  }
}

int64_t TkvSelectionMatrix::WindowCount(int32_t X0, int32_t Y0) const {
  std::vector<std::pair<TColor, int32_t>> Counts; // in order of first appearance
  for (int32_t X = X0 - FPrecision; X <= X0 + FPrecision; ++X)
    for (int32_t Y = Y0 - FPrecision; Y <= Y0 + FPrecision; ++Y) {
      TColor C = PixelColor(X, Y);
      // Colours beyond the list are still counted here; the caller checks the answer with IsIndex.
      if (C >= EmptyColor) continue;
      auto It = std::find_if(Counts.begin(), Counts.end(), [C](auto& P) { return P.first == C; });
      if (It == Counts.end())
        Counts.emplace_back(C, 1);
      else
        ++It->second;
    }
  if (Counts.empty()) return -1;
  if (Counts.size() == 1) return Counts[0].first;
  int64_t Best = -1, Earlier = -1;
  int32_t BestCount = -1;
  for (auto It = Counts.rbegin(); It != Counts.rend(); ++It)
    if (It->second > BestCount) {
      // Colours are taken from the last seen to the first, and a new leader needs a strictly
      // higher count. The answer is the leader displaced last, if there was one. With colour 5
      // seen first on 30 pixels and colour 9 later on 10, 9 leads, 5 displaces it, and 9 is
      // answered: the smaller item wins over the large area around it.
      Earlier = Best;
      Best = It->first;
      BestCount = It->second;
    }
  return Earlier >= 0 ? Earlier : Best;
}

void* TkvSelectionMatrix::GetElementInMatrix(int32_t X, int32_t Y) {
  TColor C;
  // A precision of 0 or 1 reads the single pixel whatever the search mode.
  if (FPrecision < 2) {
    C = PixelColor(X, Y);
  } else {
    switch (FSearchMode) {
    case smPoint:
      C = PixelColor(X, Y);
      FPointByEntity = {X, Y};
      break;
    case smSnail:
      C = Snail(X, Y, -1, FPointByEntity);
      break;
    default: {
      int64_t Found = WindowCount(X, Y);
      if (Found < 0) {
        C = EmptyColor;
        break;
      }
      C = TColor(Found);
      // The pixel of that colour nearest the cursor; a colour the spiral does not reach leaves
      // no position.
      if (Snail(X, Y, Found, FPointByEntity) != C || !IsIndex(C)) FPointByEntity = {0, 0};
      break;
    }
    }
  }
  if (IsIndex(C)) return ItemOf(C);
  FPointByEntity = {0, 0};
  return nullptr;
}

void TkvSelectionMatrix::GetElements(int32_t X, int32_t Y, std::vector<void*>& AList, bool AUniq) {
  AList.clear();
  std::unordered_set<void*> Seen;
  for (int32_t I = X - FPrecision; I <= X + FPrecision; ++I)
    for (int32_t J = Y - FPrecision; J <= Y + FPrecision; ++J) {
      TColor C = PixelColor(I, J);
      if (!IsIndex(C)) continue;
      void* Item = ItemOf(C);
      // The set is consulted for unique lists alone. Otherwise an item is added once per pixel it
      // covers, up to 49 times with precision 3.
      if (!Item || (AUniq && !Seen.insert(Item).second)) continue;
      AList.push_back(Item);
    }
}

void TkvSelectionMatrix::GetElements(int32_t X, int32_t Y, TkvList& AList) {
  AList.Clear();
  for (int32_t I = X - FPrecision; I <= X + FPrecision; ++I)
    for (int32_t J = Y - FPrecision; J <= Y + FPrecision; ++J) {
      TColor C = PixelColor(I, J);
      if (!IsIndex(C)) continue;
      if (void* Item = ItemOf(C)) AList.Add(Item); // the list applies its duplicate rule
    }
}

void TkvSelectionMatrix::GetElementsVis(std::vector<void*>& AList, bool AFull,
                                        TkvTypeElement AType) {
  AList.clear();
  const std::vector<void*>* Source = AType == teMarker ? FMarkers.get() : &FEntities;
  if (!Source) return;
  std::vector<bool> Shown;
  if (!AFull) {
    // One flag per index lets a single pass over the bitmap settle which items show.
    Shown.assign(Source->size(), false);
    TPixelView V = FBitMap->GetPixels();
    for (int32_t Y = 0; Y < V.Height; ++Y) {
      auto* Row = reinterpret_cast<const uint32_t*>(V.Bits + ptrdiff_t(Y) * V.Stride);
      for (int32_t X = 0; X < V.Width; ++X) {
        TColor C = ColorOfPixel(Row[X]);
        // The size test drops the empty colour and numbers beyond the list.
        if (C < Shown.size()) Shown[C] = true;
      }
    }
  }
  for (size_t I = 0; I < Source->size(); ++I)
    if ((*Source)[I] && (AFull || Shown[I])) AList.push_back((*Source)[I]);
  // Sorting brings equal pointers together, which std::unique needs; std::less orders unrelated
  // pointers reliably where a plain comparison need not.
  std::sort(AList.begin(), AList.end(), std::less<void*>());
  AList.erase(std::unique(AList.begin(), AList.end()), AList.end());
}

bool TkvSelectionMatrix::FindNearestPoint(const TPoint& AStartPoint, TPoint& AFindedPoint) {
  // Snail also returns a colour when nothing matched, so the result has to be tested.
  return IsIndex(Snail(AStartPoint.X, AStartPoint.Y, -1, AFindedPoint));
}

void TkvSelectionMatrix::RemoveElement(const void* AElement, TkvTypeElement AType) {
  std::vector<void*>* L = AType == teMarker ? FMarkers.get() : &FEntities;
  if (!L || !AElement) return;
  // Erasing would shift the later indexes away from the colours already drawn.
  std::replace(L->begin(), L->end(), const_cast<void*>(AElement), static_cast<void*>(nullptr));
}

void TkvSelectionMatrix::RemoveElements(const std::vector<void*>& AElements, TkvTypeElement AType) {
  if (AElements.size() == 1) return RemoveElement(AElements[0], AType);
  std::vector<void*>* L = AType == teMarker ? FMarkers.get() : &FEntities;
  if (!L || AElements.empty()) return;
  // The sorted copy allows a binary search per entry and leaves the caller's list in its order.
  std::vector<void*> Sorted(AElements);
  std::sort(Sorted.begin(), Sorted.end(), std::less<void*>());
  for (void*& P : *L)
    if (P && std::binary_search(Sorted.begin(), Sorted.end(), P, std::less<void*>())) P = nullptr;
}

int32_t TkvSelectionMatrix::SaveClipRGN() {
  FRegions.push_back(FBitMap->GetClipRgn());
  return int32_t(FRegions.size());
}

int32_t TkvSelectionMatrix::RestoreClipRGN() {
  if (FRegions.empty()) return -1;
  // The region is moved out first because pop_back destroys the stack's element.
  std::optional<Region> R = std::move(FRegions.back());
  FRegions.pop_back();
  FBitMap->SelectClipRgn(R ? &*R : nullptr);
  return int32_t(FRegions.size());
}

void TkvSelectionMatrix::Assign(const TkvSelectionMatrix& Source) {
  if (&Source == this) return;
  FPointByEntity = Source.FPointByEntity;
  FPrecision = Source.FPrecision;
  // The pixels are copied into a bitmap of this object's own, while the items copied below remain
  // the same pointers.
  auto New = std::make_unique<TDC>(Source.FBitMap->GetWidth(), Source.FBitMap->GetHeight());
  New->BitBlt(0, 0, New->GetWidth(), New->GetHeight(), *Source.FBitMap, 0, 0, SRCCOPY);
  New->SetTextColor(Source.FBitMap->GetTextColor());
  FBitMap = std::move(New);
  BindTools();
  FSearchMode = Source.FSearchMode;
  FViewPortMode = Source.FViewPortMode;
  FEntities = Source.FEntities;
  // This object's own markers are fitted to the new numbering: going from 5 entries to 3 drops
  // those at 3 and 4, and growth pads with nil.
  if (FMarkers) FMarkers->resize(FEntities.size(), nullptr);
  FLinkBrush.SetStyle(Source.FLinkBrush.GetStyle());
  FLinkBrush.SetColor(Source.FLinkBrush.GetColor());
  FLinkPen.SetColor(Source.FLinkPen.GetColor());
}

// ---- snap matrix ----

TkvSnapMatrix::TkvSnapMatrix() : FCells(1, nullptr) {}

TkvSnapMatrix::~TkvSnapMatrix() = default;

void TkvSnapMatrix::Resize(int32_t AColsCount, int32_t ARowsCount) {
  Clear();
  FColsCount = std::max(AColsCount, 1);
  FRowsCount = std::max(ARowsCount, 1);
  FCells.assign(size_t(FColsCount) * size_t(FRowsCount), nullptr);
}

void TkvSnapMatrix::Clear() {
  std::fill(FCells.begin(), FCells.end(), nullptr);
  // The blocks are kept and their records handed out again, so record pointers obtained earlier
  // must no longer be used.
  FCount = 0;
}

TSnapData* TkvSnapMatrix::CreateNewData() {
  // A count of 10000 gives block 1, slot 0; a block is allocated when its first record is asked
  // for and reused after Clear.
  const size_t Block = size_t(FCount) / BlockSize;
  if (Block == FMemoryCash.size()) FMemoryCash.push_back(std::make_unique<TSnapData[]>(BlockSize));
  TSnapData* R = &FMemoryCash[Block][size_t(FCount) % BlockSize];
  ++FCount;
  return R;
}

TSnapData* TkvSnapMatrix::GetCell(int32_t ACol, int32_t ARow) const {
  if (!IsCellValid(ACol, ARow)) return nullptr;
  return FCells[size_t(ARow) + size_t(ACol) * size_t(FRowsCount)];
}

void TkvSnapMatrix::SetCell(int32_t ACol, int32_t ARow, TSnapData* Value) {
  if (!IsCellValid(ACol, ARow)) return;
  TSnapData*& C = Cell(ACol, ARow);
  TkvDXFEntity* Other = nullptr;
  // The old record is read before the cell is overwritten. A record of B stored over one of A
  // takes A as its intersected entity; a further record of B inherits that A instead of naming B
  // itself. Value's own EntityIntersected must be filled beforehand, since a non-null one is kept.
  if (C && Value) Other = C->Entity != Value->Entity ? C->Entity : C->EntityIntersected;
  C = Value;
  if (Value && !Value->EntityIntersected && Other != Value->Entity)
    Value->EntityIntersected = Other;
}

TSnapData* TkvSnapMatrix::ReleaseCell(int32_t ACol, int32_t ARow) {
  if (!IsCellValid(ACol, ARow)) return nullptr;
  // The record itself stays in the pool and GetCount does not change.
  return std::exchange(Cell(ACol, ARow), nullptr);
}

void TkvSnapMatrix::ClearCell(int32_t ACol, int32_t ARow) {
  if (IsCellValid(ACol, ARow)) Cell(ACol, ARow) = nullptr;
}

void TkvSnapMatrix::ClearData(TSnapData** APtr) {
  if (APtr) *APtr = nullptr;
}

TPoint TkvSnapMatrix::IndexOf(const TSnapData* AData) const {
  if (!AData) return {-1, -1};
  auto It = std::find(FCells.begin(), FCells.end(), AData);
  if (It == FCells.end()) return {-1, -1};
  size_t I = size_t(It - FCells.begin());
  // Cells lie column by column: with 100 rows, position 205 is column 2, row 5.
  return {int32_t(I / size_t(FRowsCount)), int32_t(I % size_t(FRowsCount))};
}

TPoint TkvSnapMatrix::RemoveData(const TSnapData* AData) {
  TPoint P = IndexOf(AData);
  // Just the first cell found is emptied; other cells may still hold the record.
  if (P.X >= 0) Cell(P.X, P.Y) = nullptr;
  return P;
}

void TkvSnapMatrix::ClearRect(const TRect& ARect) {
  // A rectangle wholly outside leaves the lower bound above the upper: columns 12 to 15 in a grid
  // of 10 give L = 12 and R = 9, and the loop does nothing.
  int32_t L = std::max(std::min(ARect.Left, ARect.Right), 0);
  int32_t R = std::min(std::max(ARect.Left, ARect.Right), FColsCount - 1);
  int32_t T = std::max(std::min(ARect.Top, ARect.Bottom), 0);
  int32_t B = std::min(std::max(ARect.Top, ARect.Bottom), FRowsCount - 1);
  for (int32_t C = L; C <= R; ++C)
    for (int32_t Rw = T; Rw <= B; ++Rw)
      Cell(C, Rw) = nullptr;
}
