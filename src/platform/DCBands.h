#pragma once
// Worker threads that paint the fills, strokes and pixels of a device context later, each over
// its own band of rows, in the order they were asked (internal). A pixel's value depends only on
// the calls that reach its row, so the result is the one-thread result.
#include "platform/DCFigure.h"
#include "platform/DCPaint.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

class TBandRaster {
public:
  // Bands workers over the pixels of Surface, an image surface that outlives this.
  TBandRaster(cairo_surface_t* Surface, int32_t Bands);
  ~TBandRaster();
  TBandRaster(const TBandRaster&) = delete;
  TBandRaster& operator=(const TBandRaster&) = delete;

  // ClipSerial names Clip: the same serial, the same clip.
  void Paint(const TPaintState& S, uint64_t ClipSerial, const std::optional<Region>& Clip,
             const TFigure& Fill, const TFigure& Stroke, bool DoFill, bool DoStroke);
  // A stroke through the points P (logical), as Paint of their figure.
  void Polyline(const TPaintState& S, uint64_t ClipSerial, const std::optional<Region>& Clip,
                const TPoint* P, size_t Count);
  // Pixel: the surface's own value for the device pixel (X, Y), inside the surface and the clip.
  void SetPixel(int32_t X, int32_t Y, uint32_t Pixel);
  // Returns once every call so far is in the pixels; throws what a worker failed with.
  void Sync();
  // The workers get AGraceMs to paint what was asked (the calls not handed on yet as well, where
  // they have room); what they have not painted then is dropped, also what a worker is painting.
  // A draw that was stopped shows what was painted, and does not wait long for the rest.
  void Abandon(uint32_t AGraceMs);

private:
  struct TJob;
  struct TChunk;
  struct TStateEntry {
    TPaintState Paint;
    std::shared_ptr<const Region> Clip;
  };
  struct TBand {
    int32_t Top = 0, Bottom = 0;
    uint64_t Done = 0; // chunks painted
  };

  void Stop();
  TChunk& Open();
  uint32_t StateIndex(const TPaintState& S, uint64_t ClipSerial, const std::optional<Region>& Clip);
  // Whether a call over Rows can show on the surface.
  bool Shows(const TPaintRows& Rows) const;
  // Adds J to the open chunk, and hands the chunk on once full.
  void Push(const TJob& J);
  void Publish(std::unique_lock<std::mutex>& Lock);
  // Waits until no more than Pending published chunks wait for a worker.
  void WaitDone(std::unique_lock<std::mutex>& Lock, uint64_t Pending);
  // Whether a worker that has painted ANext chunks paints the next one now.
  bool Paints(uint64_t ANext) const;
  uint64_t LeastDone() const;
  void Work(size_t Index);

  cairo_surface_t* FSurface;
  int32_t FWidth, FHeight;
  std::vector<TBand> FBands;
  std::vector<std::jthread> FThreads;

  // Guarded by FMutex: the published chunks (sequence FBase onwards), progress, stop and failure.
  std::mutex FMutex;
  std::condition_variable FWork, FDone;
  std::deque<std::unique_ptr<TChunk>> FChunks;
  uint64_t FBase = 0, FPublished = 0;
  bool FStop = false;
  std::atomic<bool> FAbandoned{false}; // read by the workers between calls
  int32_t FIdle = 0;                   // workers waiting for a chunk
  bool FCallerWaits = false;           // the caller waits for the workers
  uint64_t FWaitPending = 0;           // until no more than this many chunks are unpainted
  const bool FLag;                     // paint only what the caller waits for (tests)
  std::exception_ptr FFailure;
  std::vector<std::unique_ptr<TChunk>> FFree;

  // The caller's side only.
  std::unique_ptr<TChunk> FOpen;
  bool FHaveClip = false;
  uint64_t FClipSerial = 0;
  std::shared_ptr<const Region> FClip;
};
