#include "platform/DCBandsKept.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kRepeat = 0x80000000u;
// A repeat run is two words: shorter runs stay among the literal pixels.
constexpr int32_t kMinRepeat = 3;

const uint32_t* Row(const TPixelView& V, int32_t Y) {
  return reinterpret_cast<const uint32_t*>(V.Bits + ptrdiff_t(Y) * V.Stride);
}

// The runs of V in Out; False (Out empty) when they would pass Cap words. Out never grows
// much past the cap, and holds little more than the runs.
bool Encode(const TPixelView& V, size_t Cap, std::vector<uint32_t>& Out) {
  std::vector<uint32_t>().swap(Out);
  const int32_t W = V.Width;
  // No row takes more than this: a literal header per pixel at worst.
  const size_t RowMost = 2 * size_t(W) + 2;
  for (int32_t Y = 0; Y < V.Height; ++Y) {
    if (Out.capacity() - Out.size() < RowMost)
      Out.reserve(std::min(std::max(2 * Out.capacity(), Out.size() + RowMost), Cap + RowMost));
    const uint32_t* P = Row(V, Y);
    for (int32_t X = 0; X < W;) {
      int32_t E = X + 1;
      while (E < W && P[E] == P[X])
        ++E;
      if (E - X >= kMinRepeat) {
        Out.push_back(kRepeat | uint32_t(E - X));
        Out.push_back(P[X]);
        X = E;
        continue;
      }
      // Literal pixels up to the next run worth a repeat.
      E = X;
      while (E < W && !(E + kMinRepeat <= W && P[E] == P[E + 1] && P[E] == P[E + 2]))
        ++E;
      Out.push_back(uint32_t(E - X));
      Out.insert(Out.end(), P + X, P + E);
      X = E;
    }
    if (Out.size() > Cap) {
      std::vector<uint32_t>().swap(Out);
      return false;
    }
  }
  if (Out.capacity() > Out.size() + Out.size() / 4) Out.shrink_to_fit();
  return true;
}

bool SamePixels(const TPixelView& V, const std::vector<uint32_t>& Runs) {
  size_t I = 0;
  for (int32_t Y = 0; Y < V.Height; ++Y) {
    const uint32_t* P = Row(V, Y);
    for (int32_t X = 0; X < V.Width;) {
      if (I >= Runs.size()) return false;
      const uint32_t Head = Runs[I++];
      const int32_t N = int32_t(Head & ~kRepeat);
      if (N <= 0 || N > V.Width - X) return false;
      if (Head & kRepeat) {
        const uint32_t C = Runs[I++];
        if (std::any_of(P + X, P + X + N, [C](uint32_t Q) { return Q != C; })) return false;
      } else {
        if (std::memcmp(P + X, Runs.data() + I, size_t(N) * 4) != 0) return false;
        I += size_t(N);
      }
      X += N;
    }
  }
  return I == Runs.size();
}

void Decode(const std::vector<uint32_t>& Runs, uint8_t* Bits, int32_t Width, int32_t Height,
            int32_t Stride) {
  size_t I = 0;
  for (int32_t Y = 0; Y < Height; ++Y) {
    uint32_t* P = reinterpret_cast<uint32_t*>(Bits + ptrdiff_t(Y) * Stride);
    for (int32_t X = 0; X < Width;) {
      const uint32_t Head = Runs[I++];
      const int32_t N = int32_t(Head & ~kRepeat);
      if (Head & kRepeat) {
        std::fill_n(P + X, N, Runs[I++]);
      } else {
        std::memcpy(P + X, Runs.data() + I, size_t(N) * 4);
        I += size_t(N);
      }
      X += N;
    }
  }
}

} // namespace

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
  if (!FBefore || DC.IsPathOpen() || DC.GetSaveDepth() != FDevice.SaveDepth) {
    Clear();
    return false;
  }
  const TPixelView V = DC.GetPixels();
  const size_t Left = CapBytes / 4 - std::min(CapBytes / 4, FPixelsBefore.size());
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
  return D == FDevice && DC.GetState() == *FBefore && V.Bits && SamePixels(V, FPixelsBefore);
}

void TKeptDeviceDraw::Replay(TDC& DC) const {
  cairo_surface_t* S = DC.GetSurface();
  cairo_surface_flush(S);
  Decode(FPixelsAfter, cairo_image_surface_get_data(S), DC.GetWidth(), DC.GetHeight(),
         cairo_image_surface_get_stride(S));
  cairo_surface_mark_dirty(S);
  DC.SetState(*FAfter);
}

void TKeptDeviceDraw::Clear() {
  FKept = false;
  FBefore.reset();
  FAfter.reset();
  std::vector<uint32_t>().swap(FPixelsBefore);
  std::vector<uint32_t>().swap(FPixelsAfter);
}

size_t TKeptDeviceDraw::Bytes() const {
  return (FPixelsBefore.capacity() + FPixelsAfter.capacity()) * 4;
}
