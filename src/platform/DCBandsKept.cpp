/*
 * Saves a raster context's pixels and state around one drawing and puts the result back when the
 * same start recurs. Begin encodes the picture and copies the state, the drawing runs, and End
 * encodes what it left and sets FKept. Later Matches compares a context with the first snapshot,
 * and Replay writes the second one over it. Both snapshots share one budget of words, and a failed
 * Begin or End clears everything, so FKept stands for a complete pair.
 */
#include "platform/DCBandsKept.h"

#include <cairo.h>

#include "platform/Cores.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

namespace {

constexpr uint32_t kRepeat = 0x80000000u;
// A repeat run is two words: shorter runs stay among the literal pixels.
constexpr int32_t kMinRepeat = 3;
// Fewer rows than this a part are not worth a thread.
constexpr int32_t kPartRows = 64;

const uint32_t* Row(const TPixelView& V, int32_t Y) {
  return reinterpret_cast<const uint32_t*>(V.Bits + ptrdiff_t(Y) * V.Stride);
}

// The runs of row P (W pixels): written to Out with Write, else only counted; answers the words.
template <bool Write> size_t RowRuns(const uint32_t* P, int32_t W, uint32_t* Out) {
  size_t N = 0;
  for (int32_t X = 0; X < W;) {
    int32_t E = X + 1;
    while (E < W && P[E] == P[X])
      ++E;
    if (E - X >= kMinRepeat) {
      if constexpr (Write) Out[N] = kRepeat | uint32_t(E - X), Out[N + 1] = P[X];
      N += 2;
      X = E;
      continue;
    }
    // Literal pixels up to the next run worth a repeat.
    E = X;
    // The width test comes first, so P[E + 1] and P[E + 2] are not read past the end of the row.
    while (E < W && !(E + kMinRepeat <= W && P[E] == P[E + 1] && P[E] == P[E + 2]))
      ++E;
    if constexpr (Write) {
      Out[N] = uint32_t(E - X);
      std::copy(P + X, P + E, Out + N + 1);
    }
    N += 1 + size_t(E - X);
    X = E;
  }
  return N;
}

} // namespace

// Each part's rows on a thread of their own, counted first and then written into memory of the
// exact size: fresh memory costs a fault per page, so none is touched twice or left unused. The
// parts count their words together and all give up once the sum passes the cap.
bool TKeptDeviceDraw::Encode(const TPixelView& V, size_t Cap, TRuns& Out) {
  TRuns().swap(Out);
  const int32_t W = V.Width;
  // With at least three cores, 200 rows give 200 / 64 = 3 parts: rows 0 to 66, 66 to 133 and 133
  // to 200, each end exclusive. A picture under 128 rows stays in one part.
  const int32_t Parts = std::clamp(std::min(int32_t(UsableCores()), V.Height / kPartRows), 1, 8);
  Out.resize(size_t(Parts));
  for (int32_t I = 0; I < Parts; ++I) {
    Out[size_t(I)].Top = int32_t(int64_t(V.Height) * I / Parts);
    Out[size_t(I)].Bottom = int32_t(int64_t(V.Height) * (I + 1) / Parts);
  }
  std::atomic<size_t> Total{0};
  std::atomic<bool> Over{false};
  auto Code = [&](TRunPart& Part) {
    size_t N = 0;
    for (int32_t Y = Part.Top; Y < Part.Bottom; ++Y) {
      const size_t RowWords = RowRuns<false>(Row(V, Y), W, nullptr);
      N += RowWords;
      // fetch_add answers the sum before this row, hence RowWords is added again; a sum of exactly
      // Cap still passes. Reading Over stops this part soon after another has failed.
      if (Total.fetch_add(RowWords, std::memory_order_relaxed) + RowWords > Cap || Over) {
        Over = true;
        return;
      }
    }
    // Caught here because an exception that leaves a thread's function ends the program.
    try {
      Part.Runs = std::make_unique_for_overwrite<uint32_t[]>(N);
    } catch (const std::bad_alloc&) {
      Over = true; // not kept, as when over the cap
      return;
    }
    Part.Size = N;
    uint32_t* At = Part.Runs.get();
    for (int32_t Y = Part.Top; Y < Part.Bottom; ++Y)
      At += RowRuns<true>(Row(V, Y), W, At);
  };
  {
    // The block's end joins the threads, so every part is finished before Over is read and before
    // the locals that Code refers to go away.
    std::vector<std::jthread> Threads;
    for (size_t I = 1; I < Out.size(); ++I) {
      try {
        Threads.emplace_back([&Code, &Part = Out[I]] { Code(Part); });
      } catch (const std::system_error&) {
        Code(Out[I]); // no thread to be had: this one codes it
      }
    }
    Code(Out[0]);
  }
  if (Over) {
    TRuns().swap(Out);
    return false;
  }
  return true;
}

// Compares the runs with the pixels in place, without decoding, and stops at the first difference.
// Lengths are checked against the row and the part before use, so a picture of another width
// answers false instead of reading past either.
bool TKeptDeviceDraw::SamePixels(const TPixelView& V, const TRuns& Parts) {
  if (Parts.empty() || Parts.front().Top != 0 || Parts.back().Bottom != V.Height) return false;
  for (const TRunPart& Part : Parts) {
    const uint32_t* Runs = Part.Runs.get();
    size_t I = 0;
    for (int32_t Y = Part.Top; Y < Part.Bottom; ++Y) {
      const uint32_t* P = Row(V, Y);
      for (int32_t X = 0; X < V.Width;) {
        if (I >= Part.Size) return false;
        const uint32_t Head = Runs[I++];
        const int32_t N = int32_t(Head & ~kRepeat);
        if (N <= 0 || N > V.Width - X) return false;
        if (Head & kRepeat) {
          if (I >= Part.Size) return false;
          const uint32_t C = Runs[I++];
          if (std::any_of(P + X, P + X + N, [C](uint32_t Q) { return Q != C; })) return false;
        } else {
          if (Part.Size - I < size_t(N)) return false;
          if (std::memcmp(P + X, Runs + I, size_t(N) * 4) != 0) return false;
          I += size_t(N);
        }
        X += N;
      }
    }
    // Words left over mean that the runs describe more than these rows.
    if (I != Part.Size) return false;
  }
  return true;
}

// Has no bounds checks: Width and the rows must be those the runs were coded from, which Matches
// establishes before a Replay. Bytes between Width and Stride stay as they are.
void TKeptDeviceDraw::Decode(const TRuns& Parts, uint8_t* Bits, int32_t Width, int32_t Stride) {
  for (const TRunPart& Part : Parts) {
    const uint32_t* Runs = Part.Runs.get();
    size_t I = 0;
    for (int32_t Y = Part.Top; Y < Part.Bottom; ++Y) {
      uint32_t* P = reinterpret_cast<uint32_t*>(Bits + ptrdiff_t(Y) * Stride);
      for (int32_t X = 0; X < Width;) {
        const uint32_t Head = Runs[I++];
        const int32_t N = int32_t(Head & ~kRepeat);
        if (Head & kRepeat) {
          std::fill_n(P + X, N, Runs[I++]);
        } else {
          std::memcpy(P + X, Runs + I, size_t(N) * 4);
          I += size_t(N);
        }
        X += N;
      }
    }
  }
}

size_t TKeptDeviceDraw::Words(const TRuns& Parts) {
  size_t N = 0;
  for (const TRunPart& Part : Parts)
    N += Part.Size;
  return N;
}

// Leaves Alpha at false; Begin and Matches fill it in from the pixel view before the value is
// compared.
TKeptDeviceDraw::TDevice TKeptDeviceDraw::DeviceOf(const TDC& DC) {
  TDevice D;
  D.Width = DC.GetWidth();
  D.Height = DC.GetHeight();
  const TDeviceCap Caps[6] = {HORZSIZE, VERTSIZE, HORZRES, VERTRES, LOGPIXELSX, LOGPIXELSY};
  for (int I = 0; I < 6; ++I)
    D.Caps[I] = DC.GetDeviceCaps(Caps[I]);
  D.Antialias = DC.GetAntialias();
  D.SaveDepth = DC.GetSaveDepth();
  return D;
}

bool TKeptDeviceDraw::Begin(const TDC& DC) {
  Clear();
  if (DC.IsRecording() || DC.IsPathOpen()) return false;
  const TPixelView V = DC.GetPixels();
  if (!V.Bits) return false;
  FDevice = DeviceOf(DC);
  FDevice.Alpha = V.UseAlpha;
  FBefore = DC.GetState();
  if (!Encode(V, CapBytes / 4, FPixelsBefore)) {
    Clear();
    return false;
  }
  return true;
}

bool TKeptDeviceDraw::End(const TDC& DC) {
  // An engaged FBefore shows that Begin succeeded. A changed save depth means the drawing left a
  // save or restore unpaired, which putting back pixels and state would not reproduce.
  if (!FBefore || DC.IsPathOpen() || DC.GetSaveDepth() != FDevice.SaveDepth) {
    Clear();
    return false;
  }
  const TPixelView V = DC.GetPixels();
  // The second picture gets what the first left of 16777216 words: after 10000000 words, 6777216
  // remain. The min keeps the unsigned difference from wrapping.
  const size_t Left = CapBytes / 4 - std::min(CapBytes / 4, Words(FPixelsBefore));
  if (!V.Bits || !Encode(V, Left, FPixelsAfter)) {
    Clear();
    return false;
  }
  FAfter = DC.GetState();
  FKept = true;
  return true;
}

bool TKeptDeviceDraw::Matches(const TDC& DC) const {
  if (!FKept || DC.IsRecording() || DC.IsPathOpen()) return false;
  TDevice D = DeviceOf(DC);
  const TPixelView V = DC.GetPixels();
  D.Alpha = V.UseAlpha;
  // The pixel comparison, the costliest test, runs last, after the device and the state have
  // matched.
  return D == FDevice && DC.GetState() == *FBefore && V.Bits && SamePixels(V, FPixelsBefore);
}

void TKeptDeviceDraw::Replay(TDC& DC) const {
  cairo_surface_t* S = DC.GetSurface();
  // Cairo requires a flush before its image memory is written directly, and mark_dirty afterwards
  // so that it drops anything it cached of the old pixels.
  cairo_surface_flush(S);
  Decode(FPixelsAfter, cairo_image_surface_get_data(S), DC.GetWidth(),
         cairo_image_surface_get_stride(S));
  cairo_surface_mark_dirty(S);
  DC.SetState(*FAfter);
}

void TKeptDeviceDraw::Clear() {
  FKept = false;
  FBefore.reset();
  FAfter.reset();
  TRuns().swap(FPixelsBefore);
  TRuns().swap(FPixelsAfter);
}

size_t TKeptDeviceDraw::Bytes() const {
  return (Words(FPixelsBefore) + Words(FPixelsAfter)) * 4;
}
