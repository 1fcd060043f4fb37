#pragma once
// What one drawing did to a raster device context, kept so that the same drawing onto the same
// pixels in the same state can be put back instead of painted again: the pixels and the state
// before it, and the pixels and the state it left. The pixels are kept run-length coded; a
// drawing whose two images would take more than CapBytes is not kept.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/DC.h"

class TKeptDeviceDraw {
public:
  static constexpr size_t CapBytes = size_t(64) << 20;

  // Notes what DC holds before the drawing; False (and nothing kept) for a context that cannot
  // be kept: a recording, an open path, or images over the cap.
  bool Begin(const TDC& DC);
  // Notes what the drawing left; False (and nothing kept) when it cannot be put back.
  bool End(const TDC& DC);
  // True when DC holds the pixels and the state that the kept drawing began with.
  bool Matches(const TDC& DC) const;
  // Puts the kept result into DC; only after Matches answered True.
  void Replay(TDC& DC) const;
  void Clear();
  bool IsKept() const { return FKept; }
  // Bytes held by the kept images.
  size_t Bytes() const;

private:
  struct TDevice {
    int32_t Width = 0, Height = 0;
    int32_t Caps[6] = {};
    bool Antialias = false;
    bool Alpha = false;
    int32_t SaveDepth = 0;
    friend bool operator==(const TDevice&, const TDevice&) = default;
  };
  static TDevice DeviceOf(const TDC& DC);

  bool FKept = false;
  TDevice FDevice;
  std::optional<TDC::TState> FBefore, FAfter;
  // Runs of 32-bit pixels, row after row: a word N with the top bit set is one pixel repeated
  // N & 0x7FFFFFFF times, without it N pixels as they are. The rows come in parts, each coded
  // on a thread of its own.
  struct TRunPart {
    int32_t Top = 0, Bottom = 0;
    std::unique_ptr<uint32_t[]> Runs;
    size_t Size = 0; // words
  };
  using TRuns = std::vector<TRunPart>;
  static bool Encode(const TPixelView& V, size_t Cap, TRuns& Out);
  static bool SamePixels(const TPixelView& V, const TRuns& Runs);
  static void Decode(const TRuns& Runs, uint8_t* Bits, int32_t Width, int32_t Stride);
  static size_t Words(const TRuns& Runs);
  TRuns FPixelsBefore, FPixelsAfter;
};
