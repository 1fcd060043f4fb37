// Banded painting: the caller records each fill, stroke and pixel into chunks; every worker
// paints each published chunk in turn, clipped to its own rows, and skips the calls whose rows
// lie elsewhere. Workers never touch each other's rows, and each paints through a surface and
// cairo context of its own, so nothing of cairo is shared between threads.
#include "platform/DCBands.h"
#include "platform/Exception.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

// A chunk goes to the workers at this many calls or point coordinates, and the caller waits
// while this many chunks are not yet painted by every worker: memory stays bounded.
constexpr size_t kChunkJobs = 2048;
constexpr size_t kChunkPts = size_t(1) << 16;
constexpr uint64_t kMaxPending = 16;
// Idle workers are woken once this many chunks wait: a wake per chunk costs the walk more than
// the painting it hands over when the chunks are small.
constexpr uint64_t kWakeBatch = 4;
// A chunk finds a state it holds already through this many slots, picked by the state's
// colours and styles: a drawing switches among a few states over and over, and a copy of each
// for every call would cost the walk more than the call.
constexpr int kStateBits = 6;
constexpr size_t kStateSlots = size_t(1) << kStateBits;
constexpr uint32_t kNoState = UINT32_MAX;

// A chunk's arrays are indexed with 32 bits: a chunk is handed on once its arrays pass kChunkPts
// entries, and no one figure may bring more than this many.
constexpr size_t kMaxFigure = size_t(1) << 30;

std::atomic<bool> PaintersLag{false};

bool TooLarge(const TFigure& F) {
  return F.Ops.size() >= kMaxFigure || F.Pts.size() >= kMaxFigure;
}

size_t StateSlot(const TPaintState& S) {
  const uint64_t K =
      (uint64_t(S.Pen.Color) << 32 | S.Brush.Color) ^
      (uint64_t(S.Pen.Style) << 16 | uint64_t(S.Brush.Style) << 8 | uint32_t(S.Brush.Hatch));
  return size_t((K * 0x9E3779B97F4A7C15ull) >> (64 - kStateBits));
}

} // namespace

struct TBandRaster::TJob {
  enum TKind : uint8_t { kPaint, kPixel };
  TKind Kind = kPaint;
  bool DoFill = false, DoStroke = false, AllRows = false;
  bool StrokeIsFill = false;
  uint32_t State = 0;
  int32_t Top = 0, Bottom = 0; // rows it can paint, unless AllRows
  // Ranges of the chunk's Ops and Pts; kPixel keeps X in FillOps and the pixel in FillPts.
  uint32_t FillOps = 0, FillOpCount = 0, FillPts = 0, FillPtCount = 0;
  uint32_t StrokeOps = 0, StrokeOpCount = 0, StrokePts = 0, StrokePtCount = 0;
};

struct TBandRaster::TChunk {
  std::vector<TJob> Jobs;
  std::vector<TStateEntry> States;
  std::vector<TFigure::TOp> Ops;
  std::vector<double> Pts;
  std::array<uint32_t, kStateSlots> Recent; // indexes into States, or kNoState
  TChunk() { Recent.fill(kNoState); }
  void Clear() {
    Jobs.clear();
    States.clear();
    Ops.clear();
    Pts.clear();
    Recent.fill(kNoState);
  }
};

bool SetBandPaintersLag(bool ALag) {
  return PaintersLag.exchange(ALag);
}

TBandRaster::TBandRaster(cairo_surface_t* Surface, int32_t Bands)
    : FSurface(Surface), FWidth(cairo_image_surface_get_width(Surface)),
      FHeight(cairo_image_surface_get_height(Surface)), FLag(PaintersLag.load()) {
  Bands = std::clamp(Bands, 1, std::max(FHeight, 1));
  FBands.resize(size_t(Bands));
  for (int32_t I = 0; I < Bands; ++I)
    FBands[size_t(I)] = {int32_t(int64_t(FHeight) * I / Bands),
                         int32_t(int64_t(FHeight) * (I + 1) / Bands), 0};
  FThreads.reserve(FBands.size());
  try {
    for (size_t I = 0; I < FBands.size(); ++I)
      FThreads.emplace_back([this, I] { Work(I); });
  } catch (...) {
    // The workers started must end before the members they use go.
    Stop();
    throw;
  }
}

TBandRaster::~TBandRaster() {
  Stop();
}

void TBandRaster::Stop() {
  {
    std::lock_guard Lock(FMutex);
    FStop = true;
  }
  FWork.notify_all();
  FThreads.clear(); // joins; the published chunks are painted first
}

TBandRaster::TChunk& TBandRaster::Open() {
  if (!FOpen) {
    std::lock_guard Lock(FMutex);
    if (FFree.empty()) {
      FOpen = std::make_unique<TChunk>();
      FOpen->Jobs.reserve(kChunkJobs);
      FOpen->Ops.reserve(kChunkPts / 2);
      FOpen->Pts.reserve(kChunkPts);
    } else {
      FOpen = std::move(FFree.back());
      FFree.pop_back();
    }
  }
  return *FOpen;
}

uint32_t TBandRaster::StateIndex(const TPaintState& S, uint64_t ClipSerial,
                                 const std::optional<Region>& Clip) {
  TChunk& C = *FOpen;
  if (!FHaveClip || ClipSerial != FClipSerial) {
    FClip = Clip ? std::make_shared<const Region>(*Clip) : nullptr;
    FClipSerial = ClipSerial;
    FHaveClip = true;
  }
  // An entry is the same state only under the same clip: each clip change makes a new region,
  // and the entries that hold the old one keep its address from being used again.
  uint32_t& Slot = C.Recent[StateSlot(S)];
  if (Slot != kNoState && C.States[Slot].Clip == FClip && C.States[Slot].Paint == S) return Slot;
  C.States.push_back({S, FClip});
  Slot = uint32_t(C.States.size() - 1);
  return Slot;
}

bool TBandRaster::Shows(const TPaintRows& Rows) const {
  return Rows.All || (Rows.Bottom > 0 && Rows.Top < FHeight && Rows.Top < Rows.Bottom);
}

void TBandRaster::Push(const TJob& J) {
  TChunk& C = *FOpen;
  C.Jobs.push_back(J);
  if (C.Jobs.size() >= kChunkJobs || C.Pts.size() >= kChunkPts || C.Ops.size() >= kChunkPts) {
    std::unique_lock Lock(FMutex);
    Publish(Lock);
  }
}

void TBandRaster::Paint(const TPaintState& S, uint64_t ClipSerial,
                        const std::optional<Region>& Clip, const TFigure& Fill,
                        const TFigure& Stroke, bool DoFill, bool DoStroke) {
  if (!DoFill && !DoStroke) return;
  const TPaintRows Rows = PaintedRows(S, Fill, Stroke, DoFill, DoStroke);
  if (!Shows(Rows)) return;
  if ((DoFill && TooLarge(Fill)) || (DoStroke && TooLarge(Stroke)))
    throw EInvalidGraphic("A figure too large to paint");
  TChunk& C = Open();
  TJob J;
  J.DoFill = DoFill, J.DoStroke = DoStroke, J.AllRows = Rows.All;
  J.Top = Rows.Top, J.Bottom = Rows.Bottom;
  J.State = StateIndex(S, ClipSerial, Clip);
  auto Put = [&C](const TFigure& F, uint32_t& Ops, uint32_t& OpCount, uint32_t& Pts,
                  uint32_t& PtCount) {
    Ops = uint32_t(C.Ops.size()), OpCount = uint32_t(F.Ops.size());
    Pts = uint32_t(C.Pts.size()), PtCount = uint32_t(F.Pts.size());
    C.Ops.insert(C.Ops.end(), F.Ops.begin(), F.Ops.end());
    C.Pts.insert(C.Pts.end(), F.Pts.begin(), F.Pts.end());
  };
  if (DoFill) Put(Fill, J.FillOps, J.FillOpCount, J.FillPts, J.FillPtCount);
  if (DoStroke) {
    J.StrokeIsFill = DoFill && &Stroke == &Fill;
    if (!J.StrokeIsFill) Put(Stroke, J.StrokeOps, J.StrokeOpCount, J.StrokePts, J.StrokePtCount);
  }
  Push(J);
}

void TBandRaster::Polyline(const TPaintState& S, uint64_t ClipSerial,
                           const std::optional<Region>& Clip, const TPoint* P, size_t Count) {
  const TXForm& M = S.ToDevice;
  double Lo = HUGE_VAL, Hi = -HUGE_VAL;
  for (size_t I = 0; I < Count; ++I) {
    const double Y = double(P[I].X) * M.eM12 + double(P[I].Y) * M.eM22 + M.eDy + 0.5;
    Lo = std::min(Lo, Y), Hi = std::max(Hi, Y);
  }
  const TPaintRows Rows = PaintedRowsOf(S, Lo, Hi, false, true);
  if (!Shows(Rows)) return;
  if (Count >= kMaxFigure / 2) throw EInvalidGraphic("A figure too large to paint");
  TChunk& C = Open();
  TJob J;
  J.DoStroke = true, J.AllRows = Rows.All;
  J.Top = Rows.Top, J.Bottom = Rows.Bottom;
  J.State = StateIndex(S, ClipSerial, Clip);
  J.StrokeOps = uint32_t(C.Ops.size()), J.StrokeOpCount = uint32_t(Count);
  J.StrokePts = uint32_t(C.Pts.size()), J.StrokePtCount = uint32_t(2 * Count);
  C.Ops.push_back(TFigure::opMove);
  C.Ops.insert(C.Ops.end(), Count - 1, TFigure::opLine);
  const size_t At = C.Pts.size();
  C.Pts.resize(At + 2 * Count);
  double* Out = C.Pts.data() + At;
  for (size_t I = 0; I < Count; ++I)
    Out[2 * I] = P[I].X, Out[2 * I + 1] = P[I].Y;
  Push(J);
}

void TBandRaster::SetPixel(int32_t X, int32_t Y, uint32_t Pixel) {
  Open();
  TJob J;
  J.Kind = TJob::kPixel;
  J.Top = Y, J.Bottom = Y + 1;
  J.FillOps = uint32_t(X), J.FillPts = Pixel;
  Push(J);
}

uint64_t TBandRaster::LeastDone() const {
  uint64_t Least = FPublished;
  for (const TBand& B : FBands)
    Least = std::min(Least, B.Done);
  return Least;
}

void TBandRaster::WaitDone(std::unique_lock<std::mutex>& Lock, uint64_t Pending) {
  if (FPublished - LeastDone() <= Pending) return;
  // Workers may sleep on chunks not announced yet.
  if (FIdle > 0) FWork.notify_all();
  FCallerWaits = true;
  FWaitPending = Pending;
  FDone.wait(Lock, [&] { return FPublished - LeastDone() <= Pending; });
  FCallerWaits = false;
}

bool TBandRaster::Paints(uint64_t ANext) const {
  if (ANext >= FPublished) return false;
  return !FLag || FAbandoned.load(std::memory_order_relaxed) ||
         (FCallerWaits && ANext + FWaitPending < FPublished);
}

void TBandRaster::Publish(std::unique_lock<std::mutex>& Lock) {
  WaitDone(Lock, kMaxPending - 1);
  for (const uint64_t Least = LeastDone(); FBase < Least; ++FBase) {
    FChunks.front()->Clear();
    FFree.push_back(std::move(FChunks.front()));
    FChunks.pop_front();
  }
  FChunks.push_back(std::move(FOpen));
  ++FPublished;
  if (FIdle > 0 && FPublished - LeastDone() >= kWakeBatch) FWork.notify_all();
}

void TBandRaster::Sync() {
  std::unique_lock Lock(FMutex);
  if (FOpen && !FOpen->Jobs.empty()) Publish(Lock);
  WaitDone(Lock, 0);
  if (FFailure) std::rethrow_exception(std::exchange(FFailure, nullptr));
}

void TBandRaster::Abandon(uint32_t AGraceMs) {
  std::unique_lock Lock(FMutex);
  // A walk stopped early may have asked for no more than the chunk being filled.
  if (FOpen && !FOpen->Jobs.empty() && FPublished - LeastDone() < kMaxPending)
    Publish(Lock);
  else if (FOpen)
    FOpen->Clear();
  FWork.notify_all();
  if (AGraceMs > 0) {
    FCallerWaits = true;
    FWaitPending = 0;
    FDone.wait_for(Lock, std::chrono::milliseconds(AGraceMs),
                   [&] { return FPublished - LeastDone() == 0; });
    FCallerWaits = false;
  }
  FAbandoned.store(true, std::memory_order_relaxed);
  // Lagging workers skip what is left now.
  if (FLag) FWork.notify_all();
}

void TBandRaster::Work(size_t Index) {
  const TBand Band = FBands[Index];
  uint8_t* Bits = cairo_image_surface_get_data(FSurface);
  const int Stride = cairo_image_surface_get_stride(FSurface);
  cairo_surface_t* Own = cairo_image_surface_create_for_data(
      Bits, cairo_image_surface_get_format(FSurface), FWidth, FHeight, Stride);
  cairo_t* Cr = nullptr;
  std::shared_ptr<const Region> Applied; // held, so that its address names it
  bool Clipped = false;
  TFigure Fill, Stroke;
  auto Run = [&](const TChunk& C) {
    if (cairo_surface_status(Own) != CAIRO_STATUS_SUCCESS)
      throw EInvalidGraphic("Out of memory for a band of the device context");
    for (const TJob& J : C.Jobs) {
      if (FAbandoned.load(std::memory_order_relaxed)) return;
      if (J.Kind == TJob::kPixel) {
        if (J.Top < Band.Top || J.Top >= Band.Bottom) continue;
        cairo_surface_flush(Own);
        reinterpret_cast<uint32_t*>(Bits + ptrdiff_t(J.Top) * Stride)[J.FillOps] =
            uint32_t(J.FillPts);
        cairo_surface_mark_dirty_rectangle(Own, int(J.FillOps), J.Top, 1, 1);
        continue;
      }
      if (!J.AllRows && (J.Bottom <= Band.Top || J.Top >= Band.Bottom)) continue;
      // A context left in error is made again, as the device context does with its own.
      if (!Cr || cairo_status(Cr) != CAIRO_STATUS_SUCCESS) {
        if (Cr) cairo_destroy(Cr);
        Cr = cairo_create(Own);
        Clipped = false;
      }
      const TStateEntry& E = C.States[J.State];
      if (!Clipped || E.Clip != Applied) {
        ClipToRegion(Cr, E.Clip.get());
        cairo_identity_matrix(Cr);
        cairo_new_path(Cr);
        cairo_rectangle(Cr, 0, Band.Top, FWidth, Band.Bottom - Band.Top);
        cairo_clip(Cr);
        Applied = E.Clip;
        Clipped = true;
      }
      auto Take = [&C](TFigure& F, size_t Ops, size_t OpCount, size_t Pts, size_t PtCount) {
        F.Ops.assign(C.Ops.begin() + ptrdiff_t(Ops), C.Ops.begin() + ptrdiff_t(Ops + OpCount));
        F.Pts.assign(C.Pts.begin() + ptrdiff_t(Pts), C.Pts.begin() + ptrdiff_t(Pts + PtCount));
      };
      if (J.DoFill) Take(Fill, J.FillOps, J.FillOpCount, J.FillPts, J.FillPtCount);
      if (J.DoStroke && !J.StrokeIsFill)
        Take(Stroke, J.StrokeOps, J.StrokeOpCount, J.StrokePts, J.StrokePtCount);
      PaintFigure(Cr, E.Paint, FWidth, FHeight, Fill, J.StrokeIsFill ? Fill : Stroke, J.DoFill,
                  J.DoStroke);
    }
  };
  for (uint64_t Next = 0;;) {
    const TChunk* C = nullptr;
    {
      std::unique_lock Lock(FMutex);
      ++FIdle;
      FWork.wait(Lock, [&] { return FStop || Paints(Next); });
      --FIdle;
      if (Next >= FPublished) break;
      C = FChunks[size_t(Next - FBase)].get();
    }
    try {
      Run(*C);
    } catch (...) {
      std::lock_guard Lock(FMutex);
      if (!FFailure) FFailure = std::current_exception();
    }
    std::lock_guard Lock(FMutex);
    FBands[Index].Done = ++Next;
    if (FCallerWaits) FDone.notify_one();
  }
  if (Cr) cairo_destroy(Cr);
  cairo_surface_destroy(Own);
}
