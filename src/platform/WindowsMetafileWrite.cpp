// Enhanced metafiles made classic: every record becomes the classic records that draw the same,
// in 16-bit coordinates without world transforms, paths or curves. A record that has no classic
// form (a blend, text that no code page holds, a turned bitmap) is drawn as a bitmap of its own.
#include "platform/WindowsMetafile.h"

#include "platform/DC.h"
#include "platform/DCFigure.h"
#include "platform/Exception.h"
#include "platform/Graphic.h"
#include "platform/Metafile.h"
#include "platform/MetafileRecords.h"
#include "platform/Region.h"
#include "platform/Text.h"
#include "platform/WindowsMetafileFigures.h"
#include "platform/WindowsMetafileOut.h"
#include "platform/WindowsMetafileRecords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <queue>
#include <string>

using namespace emf;
using namespace wmf;

namespace {

// The frame's longer side at most, in classic units; larger frames are scaled down.
constexpr double WmfFrameLimit = 32000;
// What the bitmaps of records without a classic form may cost (bytes replayed and drawn) before
// the whole picture is made one bitmap instead.
constexpr uint64_t WmfFallbackBudget = uint64_t(64) << 20;
constexpr uint32_t WmfPolyLimit = 32767, WmfPolyPolyLimit = 65535;
constexpr size_t WmfMaxSaves = 65536;

// Raised when the bitmaps of single records cost more than the budget.
struct EWmfTooCostly {};

TFigPoint XFormPoint(const TXForm& M, double X, double Y) {
  return {X * M.eM11 + Y * M.eM21 + M.eDx, X * M.eM12 + Y * M.eM22 + M.eDy};
}

bool AxisAligned(const TXForm& M) {
  return M.eM12 == 0 && M.eM21 == 0;
}

// A font as the classic records give it: their LOGFONT with the face in UTF-16.
struct TWmfFont {
  bool Valid = false;
  int16_t Height = 0, Width = 0, Escapement = 0, Orientation = 0, Weight = 0;
  uint8_t Italic = 0, Underline = 0, StrikeOut = 0, CharSet = 1, OutPrecision = 0,
          ClipPrecision = 0, Quality = 0, PitchAndFamily = 0;
  std::u16string Face;
};

// An object of the enhanced records and the classic slot that stands for it.
struct TWmfObject {
  enum TKind : uint8_t { None, Pen, Brush, Font } Kind = None;
  int32_t Slot = -1;
  bool NullPen = false;
  TWmfFont Logical; // of a font
};

// What a save of the device context keeps.
struct TWmfDCState {
  TPageMapping Page;
  TXForm World;
  std::shared_ptr<const Region> Clip; // device pixels of the recording; none: no clip
  TArcDirection ArcDir = AD_COUNTERCLOCKWISE;
  int32_t Pen = -1, Brush = -1, Font = -1; // classic slots selected; -1 the defaults
  bool NullPen = false;
  TWmfFont SelectedFont;
  uint32_t TextAlign = 0;
  TFigPoint Pos; // classic units
};

// Characters of a text that one character set holds: their bytes, and for each UTF-16 unit of
// the text from Begin to End the number of bytes it gives.
struct TWmfTextRun {
  uint8_t CharSet = 0;
  size_t Begin = 0, End = 0;
  std::string Bytes;
  std::vector<size_t> Lengths;
};

// A figure of a path being built: its points in classic units.
struct TWmfPathFigure {
  TFigRing Points;
  bool Closed = false;
};

class TEmfToWmf {
public:
  TEmfToWmf(std::span<const uint8_t> Emf, int32_t MapMode) : FEmf(Emf), FMapMode(MapMode) {}

  std::vector<uint8_t> Run(bool Placeable) {
    const size_t End = ValidateEmf(FEmf);
    FHeaderSize = U32(FEmf, 4);
    FHandleLimit = HandleLimitOf(FEmf);
    SetUpFrame();
    FOut.RecordU16(META_SETMAPMODE, uint16_t(FMapMode));
    FOut.Record(META_SETWINDOWORG, {0, 0});
    FOut.Record(META_SETWINDOWEXT, {double(FBox.Bottom), double(FBox.Right)});
    UpdateTransform();
    for (size_t Pos = FHeaderSize; Pos < End;) {
      const uint32_t Type = U32(FEmf, Pos), Size = U32(FEmf, Pos + 4);
      const auto R = FEmf.subspan(Pos, Size);
      try {
        Convert(Type, R);
      } catch (const EReadError&) {
        // A field past the end of its record: the record is skipped, as the player does.
      }
      Pos += Size;
    }
    return FOut.Finish(Placeable, FBox, uint32_t(FSlotCount));
  }

private:
  std::span<const uint8_t> FEmf;
  int32_t FMapMode;
  size_t FHeaderSize = 0;
  uint32_t FHandleLimit = 0;
  TWmfRecordWriter FOut;
  TWmfPlaceable FBox;
  double FFrameX0 = 0, FFrameY0 = 0, FFrameX1 = 0, FFrameY1 = 0; // device pixels
  TXForm FDeviceToWmf, FToWmf;
  TWmfDCState FState;
  std::vector<TWmfDCState> FSaved;
  std::vector<TWmfObject> FObjects; // by handle of the enhanced records
  size_t FSlotCount = 0;            // classic object slots made so far
  std::priority_queue<int32_t, std::vector<int32_t>, std::greater<>> FFreeSlots;
  std::vector<uint32_t> FHolds;           // selections (now and saved) of each slot
  std::array<int32_t, 20> FStock{};       // slot + 1 of each stock object made
  std::vector<int32_t> FDeleteWhenUnused; // slots deleted while still selected
  std::optional<TFigPoint> FWmfPos;       // where the classic records' current position is
  std::vector<TWmfPathFigure> FPath;
  bool FPathOpen = false;
  std::vector<uint8_t> FStateRecords; // every state record so far, for the bitmaps of records
  uint64_t FFallbackCost = 0;

  // ---- frame and transforms ----

  // The frame on the reference device, as the player takes it, and the classic box: the frame
  // at 96 units an inch, scaled down when its longer side would not fit.
  void SetUpFrame() {
    const TFrameOnDevice F = FrameOnDevice(FEmf);
    FFrameX0 = F.X0, FFrameY0 = F.Y0, FFrameX1 = F.X1, FFrameY1 = F.Y1;
    double W = std::round((F.X1 - F.X0) / F.PxX * 96 / 2540);
    double H = std::round((F.Y1 - F.Y0) / F.PxY * 96 / 2540);
    if (F.Empty() || !(W >= 1 && H >= 1) || !std::isfinite(W) || !std::isfinite(H))
      throw EInvalidGraphic("Metafile frame out of range");
    const double Scale = std::min(1.0, WmfFrameLimit / std::max(W, H));
    W = std::max(1.0, std::round(W * Scale));
    H = std::max(1.0, std::round(H * Scale));
    FBox = TWmfPlaceable{0, 0, int16_t(W), int16_t(H),
                         uint16_t(std::clamp(std::lrint(96 * Scale), 1L, 65535L))};
    const double KX = W / (F.X1 - F.X0), KY = H / (F.Y1 - F.Y0);
    FDeviceToWmf = TXForm{KX, 0, 0, KY, -F.X0 * KX, -F.Y0 * KY};
  }

  void UpdateTransform() {
    FToWmf = MultiplyXForm(MultiplyXForm(FState.World, FState.Page.Transform()), FDeviceToWmf);
  }

  TFigPoint ToWmf(double X, double Y) const { return XFormPoint(FToWmf, X, Y); }
  TFigPoint DeviceToWmf(double X, double Y) const { return XFormPoint(FDeviceToWmf, X, Y); }
  // Classic units per logical unit along X and along Y.
  double ScaleX() const { return std::hypot(FToWmf.eM11, FToWmf.eM12); }
  double ScaleY() const { return std::hypot(FToWmf.eM21, FToWmf.eM22); }
  // Text, bitmaps and the classic shapes need the logical axes along the classic ones.
  bool Upright() const { return AxisAligned(FToWmf) && FToWmf.eM11 > 0 && FToWmf.eM22 > 0; }

  // ---- objects ----

  // The lowest free slot, as the classic player hands them out.
  int32_t NewSlot() {
    if (!FFreeSlots.empty()) {
      const int32_t Slot = FFreeSlots.top();
      FFreeSlots.pop();
      return Slot;
    }
    if (FSlotCount >= 0xFFFE) throw EInvalidGraphic("Too many metafile objects");
    FHolds.push_back(0);
    return int32_t(FSlotCount++);
  }
  void FreeSlot(int32_t Slot) { FFreeSlots.push(Slot); }

  // Counts the selections of a state (now or saved) in the slots they hold.
  void Hold(const TWmfDCState& S, int32_t Delta) {
    for (int32_t Slot : {S.Pen, S.Brush, S.Font})
      if (Slot >= 0) FHolds[size_t(Slot)] += uint32_t(Delta);
  }

  TWmfObject* ObjectAt(uint32_t Handle) {
    if (Handle < 1 || Handle >= FHandleLimit) return nullptr;
    if (Handle >= FObjects.size()) FObjects.resize(size_t(Handle) + 1);
    return &FObjects[Handle];
  }

  // Makes the new object of a handle, first letting go of the one it held.
  TWmfObject* Remake(uint32_t Handle) {
    TWmfObject* O = ObjectAt(Handle);
    if (O && O->Slot >= 0) DeleteSlot(O->Slot);
    if (O) *O = TWmfObject{};
    return O;
  }

  void WritePen(uint16_t Style, double Width, uint32_t Color) {
    FOut.Begin(META_CREATEPENINDIRECT);
    FOut.U16(Style).I16(Width).I16(0).U32(Color & 0xFFFFFF);
    FOut.End();
  }
  void WriteBrush(uint32_t Style, uint32_t Color, uint32_t Hatch) {
    // Pattern and other brushes have no classic form of their own here: solid, as the player
    // draws them.
    const uint16_t S = Style == BS_NULL ? BS_NULL : Style == BS_HATCHED ? BS_HATCHED : BS_SOLID;
    FOut.Begin(META_CREATEBRUSHINDIRECT);
    FOut.U16(S).U32(Color & 0xFFFFFF).U16(uint16_t(Hatch));
    FOut.End();
  }
  void WriteFont(const TWmfFont& F, uint8_t CharSet) {
    FOut.Begin(META_CREATEFONTINDIRECT);
    FOut.I16(F.Height).I16(F.Width).I16(F.Escapement).I16(F.Orientation).I16(F.Weight);
    const uint8_t Flags[8] = {F.Italic,       F.Underline,     F.StrikeOut, CharSet,
                              F.OutPrecision, F.ClipPrecision, F.Quality,   F.PitchAndFamily};
    FOut.Raw(Flags, 8);
    std::string Face;
    Utf8ToCodePage(Utf16ToUtf8(F.Face), CodePageOfCharSet(CharSet), Face);
    Face.resize(std::min<size_t>(Face.size(), 31));
    Face.resize(32, '\0');
    FOut.Raw(Face.data(), 32);
    FOut.End();
  }

  // The slot of a stock object, made the first time it is asked for.
  int32_t StockSlot(uint32_t Index) {
    if (Index >= FStock.size()) return -1;
    if (FStock[Index]) return FStock[Index] - 1;
    const TStockObject O = StockObjectOf(Index);
    if (O.Kind == TStockObject::None) return -1;
    const int32_t Slot = NewSlot();
    if (O.Kind == TStockObject::Brush)
      WriteBrush(uint32_t(O.Style), O.Color, 0);
    else if (O.Kind == TStockObject::Pen)
      WritePen(uint32_t(O.Style), 0, O.Color);
    else
      WriteFont(TWmfFont{}, 1); // the default font of the reader
    FStock[Index] = Slot + 1;
    return Slot;
  }

  bool IsStockSlot(int32_t Slot) const {
    return std::find(FStock.begin(), FStock.end(), Slot + 1) != FStock.end();
  }

  bool Selected(int32_t Slot) const { return FHolds[size_t(Slot)] > 0; }

  // A slot is let go at once unless a selection (now or saved) still holds it.
  void DeleteSlot(int32_t Slot) {
    if (Slot < 0 || IsStockSlot(Slot)) return;
    if (Selected(Slot)) {
      FDeleteWhenUnused.push_back(Slot);
      return;
    }
    FOut.RecordU16(META_DELETEOBJECT, uint16_t(Slot));
    FreeSlot(Slot);
  }

  void DeleteUnused() {
    for (size_t I = 0; I < FDeleteWhenUnused.size();) {
      const int32_t Slot = FDeleteWhenUnused[I];
      if (Selected(Slot)) {
        ++I;
        continue;
      }
      FDeleteWhenUnused.erase(FDeleteWhenUnused.begin() + ptrdiff_t(I));
      FOut.RecordU16(META_DELETEOBJECT, uint16_t(Slot));
      FreeSlot(Slot);
    }
  }

  // Width: in classic units, 0 for one pixel.
  void CreatePen(uint32_t Handle, uint32_t Style, double Width, uint32_t Color) {
    TWmfObject* O = Remake(Handle);
    if (!O) return;
    uint32_t S = Style & PS_STYLE_MASK;
    // Classic pens have no dashes of their own: user dashes draw solid, alternate ones dotted.
    if (S == PS_USERSTYLE) S = PS_SOLID;
    if (S == PS_ALTERNATE) S = PS_DOT;
    if (S > PS_INSIDEFRAME) S = PS_SOLID;
    O->Kind = TWmfObject::Pen;
    O->NullPen = S == PS_NULL;
    O->Slot = NewSlot();
    WritePen(uint16_t(S | (Style & (PS_ENDCAP_MASK | PS_JOIN_MASK))),
             Width > 0 ? std::max(Width, 1.0) : 0, Color);
  }

  // Classic units of a pen's width: logical units when it scales with the drawing, device pixels
  // when it does not; a pen of one pixel (0 or 1) stays as it is, which the reader draws alike.
  double PenWidth(double Width, bool Geometric) const {
    if (Geometric) return Width * (ScaleX() + ScaleY()) / 2;
    return Width > 1 ? Width * (FDeviceToWmf.eM11 + FDeviceToWmf.eM22) / 2 : std::max(Width, 0.0);
  }

  void CreateFont(std::span<const uint8_t> R) {
    if (R.size() < 104) return;
    TWmfObject* O = Remake(U32(R, 8));
    if (!O) return;
    TWmfFont& F = O->Logical;
    F.Valid = true;
    F.Height = ClampI16(I32(R, 12) * ScaleY());
    F.Width = ClampI16(I32(R, 16) * ScaleX());
    F.Escapement = ClampI16(I32(R, 20));
    F.Orientation = ClampI16(I32(R, 24));
    F.Weight = ClampI16(I32(R, 28));
    F.Italic = R[32], F.Underline = R[33], F.StrikeOut = R[34], F.CharSet = R[35];
    F.OutPrecision = R[36], F.ClipPrecision = R[37], F.Quality = R[38];
    F.PitchAndFamily = R[39];
    for (size_t I = 0; I < 32; ++I) {
      const char16_t C = char16_t(R[40 + 2 * I] | (R[41 + 2 * I] << 8));
      if (C == 0) break;
      F.Face.push_back(C);
    }
    O->Kind = TWmfObject::Font;
    O->Slot = NewSlot();
    WriteFont(F, F.CharSet);
  }

  void Select(uint32_t Handle) {
    int32_t Slot = -1;
    TWmfObject::TKind Kind = TWmfObject::None;
    bool NullPen = false;
    TWmfFont Font;
    if (Handle & StockObjectFlag) {
      const uint32_t Index = Handle & ~StockObjectFlag;
      Slot = StockSlot(Index);
      Kind = Index <= NULL_BRUSH || Index == DC_BRUSH ? TWmfObject::Brush
             : Index <= NULL_PEN || Index == DC_PEN   ? TWmfObject::Pen
                                                      : TWmfObject::Font;
      NullPen = Index == NULL_PEN;
    } else if (TWmfObject* O = ObjectAt(Handle)) {
      Slot = O->Slot, Kind = O->Kind, NullPen = O->NullPen, Font = O->Logical;
    }
    if (Slot < 0 || Kind == TWmfObject::None) return;
    FOut.RecordU16(META_SELECTOBJECT, uint16_t(Slot));
    Hold(FState, -1);
    if (Kind == TWmfObject::Pen) FState.Pen = Slot, FState.NullPen = NullPen;
    if (Kind == TWmfObject::Brush) FState.Brush = Slot;
    if (Kind == TWmfObject::Font) FState.Font = Slot, FState.SelectedFont = Font;
    Hold(FState, +1);
    DeleteUnused();
  }

  // ---- clipping ----

  static Region Everything() { return Region(TRect{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30}); }

  void SetClip(std::optional<Region> Clip) {
    if (Clip ? FState.Clip && *FState.Clip == *Clip : !FState.Clip) return;
    FState.Clip = Clip ? std::make_shared<const Region>(std::move(*Clip)) : nullptr;
    FOut.RecordU16(META_SELECTCLIPREGION, 0);
    if (!FState.Clip) return;
    // The region as its box less the rectangles of the box it leaves out.
    auto Put = [this](uint16_t Function, const TRect& Q) {
      const TFigPoint A = DeviceToWmf(Q.Left, Q.Top), B = DeviceToWmf(Q.Right, Q.Bottom);
      FOut.Record(Function,
                  {std::max(A.Y, B.Y), std::max(A.X, B.X), std::min(A.Y, B.Y), std::min(A.X, B.X)});
    };
    const TRect Box = FState.Clip->GetBox();
    Put(META_INTERSECTCLIPRECT, Box);
    const Region Left = Region(Box) - *FState.Clip;
    for (const TRect& Q : Left.GetRects())
      Put(META_EXCLUDECLIPRECT, Q);
  }

  void SelectClip(std::span<const uint8_t> R) {
    if (R.size() < 16) return;
    const uint32_t Bytes = U32(R, 8), Mode = U32(R, 12);
    if (Bytes == 0) {
      if (Mode == RGN_COPY) SetClip(std::nullopt);
      return;
    }
    if (Mode < RGN_AND || Mode > RGN_COPY || Bytes < 32 || Bytes > R.size() - 16) return;
    const uint32_t Count = U32(R, 16 + 8);
    if (Count > (Bytes - 32) / 16) return;
    std::vector<TRect> Rects;
    Rects.reserve(Count);
    for (uint32_t I = 0; I < Count; ++I)
      Rects.push_back(RectAt(R, 16 + 32 + 16 * size_t(I)));
    const Region Rgn = Region::FromRects(Rects.data(), Rects.size());
    if (Mode == RGN_COPY) return SetClip(Rgn);
    SetClip(Region::Combine(FState.Clip ? *FState.Clip : Everything(), Rgn, TRegionOp(Mode)));
  }

  // A logical rectangle on the device: its box when the axes are turned.
  TRect DeviceRect(const TRect& Q) const {
    const TXForm M = MultiplyXForm(FState.World, FState.Page.Transform());
    const TFigPoint P[4] = {XFormPoint(M, Q.Left, Q.Top), XFormPoint(M, Q.Right, Q.Top),
                            XFormPoint(M, Q.Right, Q.Bottom), XFormPoint(M, Q.Left, Q.Bottom)};
    double X0 = P[0].X, X1 = P[0].X, Y0 = P[0].Y, Y1 = P[0].Y;
    for (const TFigPoint& Q2 : P)
      X0 = std::min(X0, Q2.X), X1 = std::max(X1, Q2.X), Y0 = std::min(Y0, Q2.Y),
      Y1 = std::max(Y1, Q2.Y);
    auto I = [](double V) { return int32_t(std::lrint(std::clamp(V, -1e9, 1e9))); };
    return {I(X0), I(Y0), I(X1), I(Y1)};
  }

  // ---- figures ----

  // Points of a record at Off, through the transform.
  bool ReadPoints(std::span<const uint8_t> R, size_t Off, uint32_t Count, bool Short,
                  TFigRing& Out) const {
    std::vector<TPoint> P;
    if (!ReadRecordPoints(R, Off, Count, Short, P)) return false;
    Out.resize(P.size());
    for (size_t I = 0; I < P.size(); ++I)
      Out[I] = ToWmf(P[I].X, P[I].Y);
    return true;
  }

  // Rounded, without repeated points.
  static std::vector<std::pair<int16_t, int16_t>> Rounded(const TFigRing& Ring) {
    std::vector<std::pair<int16_t, int16_t>> Out;
    Out.reserve(Ring.size());
    for (const TFigPoint& P : Ring) {
      const std::pair<int16_t, int16_t> Q{ClampI16(P.X), ClampI16(P.Y)};
      if (Out.empty() || Out.back() != Q) Out.push_back(Q);
    }
    return Out;
  }

  void PutPoints(const std::pair<int16_t, int16_t>* P, size_t N) {
    for (size_t I = 0; I < N; ++I)
      FOut.U16(uint16_t(P[I].first)).U16(uint16_t(P[I].second));
  }

  void WritePolyline(const TFigRing& Line) {
    for (const TFigRing& Run : ClipPolylineToGuard(Line)) {
      auto P = Rounded(Run);
      if (P.size() == 1) P.push_back(P[0]); // a dot: a line of no length
      // Long lines go in pieces that share their ends.
      for (size_t From = 0; From + 1 < P.size(); From += WmfPolyLimit - 1) {
        const size_t N = std::min<size_t>(WmfPolyLimit, P.size() - From);
        FOut.Begin(META_POLYLINE);
        FOut.U16(uint16_t(N));
        PutPoints(P.data() + From, N);
        FOut.End();
      }
    }
  }

  // Rings beyond what classic counts hold (65535 rings, 65535 points a ring) are thinned out or
  // go in records of their own.
  void WritePolygons(const std::vector<TFigRing>& Rings, bool AsPolyPolygon) {
    std::vector<std::vector<std::pair<int16_t, int16_t>>> Parts;
    for (const TFigRing& Ring : Rings) {
      auto P = Rounded(ClipRingToGuard(Ring));
      if (P.size() > 1 && P.front() == P.back()) P.pop_back();
      if (P.empty()) continue;
      if (P.size() > WmfPolyPolyLimit) {
        std::vector<std::pair<int16_t, int16_t>> Thin(WmfPolyPolyLimit);
        for (size_t I = 0; I < Thin.size(); ++I)
          Thin[I] = P[I * (P.size() - 1) / (Thin.size() - 1)];
        P = std::move(Thin);
      }
      Parts.push_back(std::move(P));
    }
    if (!AsPolyPolygon && Parts.size() == 1 && Parts[0].size() <= WmfPolyLimit) {
      FOut.Begin(META_POLYGON);
      FOut.U16(uint16_t(Parts[0].size()));
      PutPoints(Parts[0].data(), Parts[0].size());
      FOut.End();
      return;
    }
    for (size_t From = 0; From < Parts.size(); From += WmfPolyPolyLimit) {
      const size_t To = std::min(Parts.size(), From + WmfPolyPolyLimit);
      FOut.Begin(META_POLYPOLYGON);
      FOut.U16(uint16_t(To - From));
      for (size_t I = From; I < To; ++I)
        FOut.U16(uint16_t(Parts[I].size()));
      for (size_t I = From; I < To; ++I)
        PutPoints(Parts[I].data(), Parts[I].size());
      FOut.End();
    }
  }

  // The figures filled without an outline: the null pen stands in for the pen meanwhile.
  void FillFigures(const std::vector<TFigRing>& Rings) {
    if (FState.NullPen) return WritePolygons(Rings, true);
    FOut.RecordU16(META_SELECTOBJECT, uint16_t(StockSlot(NULL_PEN)));
    WritePolygons(Rings, true);
    FOut.RecordU16(META_SELECTOBJECT,
                   uint16_t(FState.Pen >= 0 ? FState.Pen : StockSlot(BLACK_PEN)));
  }

  // The current position of the classic records, moved there when it is elsewhere.
  void SyncPosition(const TFigPoint& P) {
    const TFigPoint Q{double(ClampI16(P.X)), double(ClampI16(P.Y))};
    if (FWmfPos && *FWmfPos == Q) return;
    FOut.Record(META_MOVETO, {Q.Y, Q.X});
    FWmfPos = Q;
  }

  void LineTo(const TFigPoint& P) {
    TFigPoint A = FState.Pos, B = P;
    FState.Pos = P;
    const TFigRing Segment{A, B};
    const auto Runs = ClipPolylineToGuard(Segment);
    if (Runs.empty()) return;
    SyncPosition(Runs[0].front());
    const TFigPoint End{double(ClampI16(Runs[0].back().X)), double(ClampI16(Runs[0].back().Y))};
    FOut.Record(META_LINETO, {End.Y, End.X});
    FWmfPos = End;
  }

  // ---- paths ----

  // The figure a line goes on: after a closed one, a new one from its start.
  TWmfPathFigure& OpenFigure() {
    if (FPath.empty())
      FPath.push_back({{FState.Pos}, false});
    else if (FPath.back().Closed)
      FPath.push_back({{FPath.back().Points.front()}, false});
    return FPath.back();
  }

  std::vector<TFigRing> PathRings() const {
    std::vector<TFigRing> Rings;
    for (const TWmfPathFigure& F : FPath)
      if (F.Points.size() >= 2) Rings.push_back(F.Points);
    return Rings;
  }

  void StrokeFigures(const std::vector<TWmfPathFigure>& Figures) {
    if (FState.NullPen) return;
    for (const TWmfPathFigure& F : Figures) {
      if (F.Points.size() < 2) continue; // a move alone draws nothing
      TFigRing Line = F.Points;
      if (F.Closed && Line.size() > 1) Line.push_back(Line.front());
      WritePolyline(Line);
    }
  }

  // A figure built by the device context's own shapes (ellipses, arcs), in logical units.
  TFigRing Flattened(const TFigure& F, bool& Closed) const {
    TFigRing Ring;
    Closed = false;
    size_t At = 0;
    for (TFigure::TOp Op : F.Ops) {
      switch (Op) {
      case TFigure::opMove:
      case TFigure::opLine:
        Ring.push_back(ToWmf(F.Pts[At], F.Pts[At + 1]));
        At += 2;
        break;
      case TFigure::opCurve:
        AppendFlatCubic(Ring, ToWmf(F.Pts[At], F.Pts[At + 1]), ToWmf(F.Pts[At + 2], F.Pts[At + 3]),
                        ToWmf(F.Pts[At + 4], F.Pts[At + 5]));
        At += 6;
        break;
      case TFigure::opClose:
        Closed = true;
        break;
      }
    }
    return Ring;
  }

  // An ellipse or an arc of the box, as the device context makes it, in logical units.
  static TFigure ShapeFigure(const TRect& Box, bool Arc, double XS, double YS, double XE, double YE,
                             TArcDirection Dir) {
    const double L = std::min(Box.Left, Box.Right), R = std::max(Box.Left, Box.Right);
    const double T = std::min(Box.Top, Box.Bottom), B = std::max(Box.Top, Box.Bottom);
    TFigure F;
    const double Full = 2 * std::acos(-1.0);
    if (!Arc) {
      F.AddEllipseArc((L + R) / 2, (T + B) / 2, (R - L) / 2, (B - T) / 2, 0, Full, true);
      F.Close();
      return F;
    }
    const double CX = (L + R - 1) / 2, CY = (T + B - 1) / 2;
    const double RX = std::max(0.0, (R - L - 1) / 2), RY = std::max(0.0, (B - T - 1) / 2);
    if (RX == 0 || RY == 0) return F;
    const double A0 = std::atan2((YS - CY) / RY, (XS - CX) / RX);
    double A1 = std::atan2((YE - CY) / RY, (XE - CX) / RX);
    if (Dir == AD_COUNTERCLOCKWISE) {
      if (A1 >= A0) A1 -= Full;
    } else if (A1 <= A0) {
      A1 += Full;
    }
    F.AddEllipseArc(CX, CY, RX, RY, A0, A1, true);
    return F;
  }

  // ---- bitmaps of single records ----

  // Where a record draws, in device pixels (inclusive) within the frame: its bounds, which the
  // recorder takes without the world transform; under one, a bitmap's corners, else the frame.
  TRect FallbackBox(uint32_t Type, std::span<const uint8_t> R) const {
    // A file's frame and transform may put a record anywhere: pixels are held in the int range.
    auto I = [](double V) { return std::isnan(V) ? 0 : int32_t(std::clamp(V, -1e9, 1e9)); };
    TRect B{I(FFrameX0), I(FFrameY0), I(std::ceil(FFrameX1)) - 1, I(std::ceil(FFrameY1)) - 1};
    std::optional<TRect> Own;
    if (FState.World == TXForm{} && R.size() >= 24) {
      Own = RectAt(R, 8);
    } else if ((Type == STRETCHDIBITS && R.size() >= 80) ||
               (Type == ALPHABLEND && R.size() >= 40)) {
      const double X = I32(R, 24), Y = I32(R, 28);
      const double W = Type == ALPHABLEND ? I32(R, 32) : I32(R, 72);
      const double H = Type == ALPHABLEND ? I32(R, 36) : I32(R, 76);
      const TXForm M = MultiplyXForm(FState.World, FState.Page.Transform());
      const TFigPoint P[4] = {XFormPoint(M, X, Y), XFormPoint(M, X + W, Y),
                              XFormPoint(M, X + W, Y + H), XFormPoint(M, X, Y + H)};
      Own = TRect{I(std::floor(std::min({P[0].X, P[1].X, P[2].X, P[3].X}))),
                  I(std::floor(std::min({P[0].Y, P[1].Y, P[2].Y, P[3].Y}))),
                  I(std::ceil(std::max({P[0].X, P[1].X, P[2].X, P[3].X}))),
                  I(std::ceil(std::max({P[0].Y, P[1].Y, P[2].Y, P[3].Y})))};
    }
    if (Own && Own->Right >= Own->Left && Own->Bottom >= Own->Top)
      B = {std::max(B.Left, Own->Left), std::max(B.Top, Own->Top), std::min(B.Right, Own->Right),
           std::min(B.Bottom, Own->Bottom)};
    return B;
  }

  // The record drawn alone, in the state of the records before it, onto white; the bitmap goes
  // in with its white letting through what lies below.
  void Fallback(uint32_t Type, std::span<const uint8_t> R) {
    const TRect B = FallbackBox(Type, R);
    if (B.Right < B.Left || B.Bottom < B.Top) return;
    // Drawn at one pixel a classic unit (at most one a device pixel).
    const TFigPoint P0 = DeviceToWmf(B.Left, B.Top), P1 = DeviceToWmf(B.Right + 1, B.Bottom + 1);
    if (!InsideGuard(P0) || !InsideGuard(P1)) return;
    const int32_t X0 = ClampI16(P0.X), Y0 = ClampI16(P0.Y);
    const int32_t W = std::max(1, ClampI16(P1.X) - X0), H = std::max(1, ClampI16(P1.Y) - Y0);
    FFallbackCost += FStateRecords.size() + R.size() + uint64_t(W) * uint64_t(H) * 7;
    if (FFallbackCost > WmfFallbackBudget) throw EWmfTooCostly{};
    std::vector<uint8_t> Alone(FEmf.begin(), FEmf.begin() + ptrdiff_t(FHeaderSize));
    Alone.insert(Alone.end(), FStateRecords.begin(), FStateRecords.end());
    Alone.insert(Alone.end(), R.begin(), R.end());
    TRecord Eof(EOF_);
    Eof.U32(0).U32(16).U32(20);
    const std::vector<uint8_t>& E = Eof.Finish();
    Alone.insert(Alone.end(), E.begin(), E.end());
    TDC DC(W, H);
    DC.FillRect({0, 0, W, H}, TBrushSpec::Solid(0xFFFFFF));
    // The frame in the bitmap's pixels: classic units from the bitmap's corner.
    auto I = [](double V) { return int32_t(std::lrint(std::clamp(V, -1e9, 1e9))); };
    PlayEnhMetafile(DC, Alone, {-X0, -Y0, I(FBox.Right) - X0, I(FBox.Bottom) - Y0});
    DC.Flush();
    FOut.Begin(META_STRETCHDIB);
    FOut.U32(SRCAND).U16(0).I16(H).I16(W).I16(0).I16(0).I16(H).I16(W).I16(Y0).I16(X0);
    AppendDib24(FOut.Bytes(), DC.GetPixels());
    FOut.End();
  }

  // ---- records ----

  void Convert(uint32_t Type, std::span<const uint8_t> R);
  void ConvertPoly(uint32_t Type, std::span<const uint8_t> R, bool Short);
  void ConvertPolyPoly(uint32_t Type, std::span<const uint8_t> R, bool Short);
  void ConvertShape(uint32_t Type, std::span<const uint8_t> R);
  void ConvertText(std::span<const uint8_t> R);
  void ConvertDib(std::span<const uint8_t> R);
  void ConvertState(uint32_t Type, std::span<const uint8_t> R);
  // The bytes of one character (a surrogate pair as one) in the character set's code page.
  static bool EncodeChar(std::u16string_view C, uint8_t CharSet, std::string& Bytes);
};

void TEmfToWmf::ConvertPoly(uint32_t Type, std::span<const uint8_t> R, bool Short) {
  if (R.size() < 28) return;
  TFigRing P;
  if (!ReadPoints(R, 28, U32(R, 24), Short, P) || P.empty()) return;
  const bool Bezier =
      Type == POLYBEZIER || Type == POLYBEZIER16 || Type == POLYBEZIERTO || Type == POLYBEZIERTO16;
  const bool To =
      Type == POLYLINETO || Type == POLYLINETO16 || Type == POLYBEZIERTO || Type == POLYBEZIERTO16;
  if (Bezier && (To ? P.size() % 3 != 0 : (P.size() - 1) % 3 != 0)) return;
  TFigRing Line;
  if (To) Line.push_back(FState.Pos);
  size_t From = 0;
  if (Bezier && !To) Line.push_back(P[From++]);
  if (Bezier)
    for (size_t I = From; I + 2 < P.size(); I += 3)
      AppendFlatCubic(Line, P[I], P[I + 1], P[I + 2]);
  else
    Line.insert(Line.end(), P.begin(), P.end());
  if (To) FState.Pos = P.back();
  const bool Polygon = Type == POLYGON || Type == POLYGON16;
  if (FPathOpen) {
    FPath.push_back({std::move(Line), Polygon});
    return;
  }
  if (Line.size() < 2) return;
  if (!Polygon) return WritePolyline(Line);
  WritePolygons({Line}, false);
}

void TEmfToWmf::ConvertPolyPoly(uint32_t Type, std::span<const uint8_t> R, bool Short) {
  std::vector<int32_t> Counts;
  std::vector<TPoint> P;
  if (!ReadRecordParts(R, Short, Counts, P)) return;
  std::vector<TFigRing> Rings;
  size_t At = 0;
  for (int32_t C : Counts) {
    TFigRing& Ring = Rings.emplace_back(size_t(C));
    for (TFigPoint& Q : Ring) {
      Q = ToWmf(P[At].X, P[At].Y);
      ++At;
    }
  }
  const bool Polygon = Type == POLYPOLYGON || Type == POLYPOLYGON16;
  if (FPathOpen) {
    for (TFigRing& Ring : Rings)
      if (!Ring.empty()) FPath.push_back({std::move(Ring), Polygon});
    return;
  }
  if (!Polygon) {
    for (const TFigRing& Ring : Rings)
      if (Ring.size() >= 2) WritePolyline(Ring);
    return;
  }
  // A contour of fewer than two points has no area (the player leaves it out).
  std::erase_if(Rings, [](const TFigRing& Ring) { return Ring.size() < 2; });
  WritePolygons(Rings, true);
}

void TEmfToWmf::ConvertShape(uint32_t Type, std::span<const uint8_t> R) {
  if (R.size() < 24) return;
  const TRect Box = RectAt(R, 8);
  const bool Arc = Type == ARC;
  if (Arc && R.size() < 40) return;
  const double XS = Arc ? I32(R, 24) : 0, YS = Arc ? I32(R, 28) : 0;
  const double XE = Arc ? I32(R, 32) : 0, YE = Arc ? I32(R, 36) : 0;
  const TFigPoint A = ToWmf(Box.Left, Box.Top), B = ToWmf(Box.Right, Box.Bottom);
  if (!FPathOpen && AxisAligned(FToWmf) && InsideGuard(A) && InsideGuard(B)) {
    const double L = std::min(A.X, B.X), T = std::min(A.Y, B.Y), Rt = std::max(A.X, B.X),
                 Bm = std::max(A.Y, B.Y);
    if (Type == RECTANGLE) return FOut.Record(META_RECTANGLE, {Bm, Rt, T, L});
    if (Type == ELLIPSE) return FOut.Record(META_ELLIPSE, {Bm, Rt, T, L});
    if (InsideGuard(ToWmf(XS, YS)) && InsideGuard(ToWmf(XE, YE))) {
      // Classic arcs run counter-clockwise; a mirror turns the way round.
      const bool Mirrored = (FToWmf.eM11 < 0) != (FToWmf.eM22 < 0);
      const bool Swap = (FState.ArcDir == AD_CLOCKWISE) != Mirrored;
      const TFigPoint S = ToWmf(Swap ? XE : XS, Swap ? YE : YS);
      const TFigPoint E = ToWmf(Swap ? XS : XE, Swap ? YS : YE);
      return FOut.Record(META_ARC, {E.Y, E.X, S.Y, S.X, Bm, Rt, T, L});
    }
  }
  bool Closed = false;
  TFigRing Ring;
  if (Type == RECTANGLE) {
    Ring = {A, ToWmf(Box.Right, Box.Top), B, ToWmf(Box.Left, Box.Bottom)};
    Closed = true;
  } else {
    Ring = Flattened(ShapeFigure(Box, Arc, XS, YS, XE, YE, FState.ArcDir), Closed);
  }
  if (Ring.empty()) return;
  if (FPathOpen) {
    FPath.push_back({std::move(Ring), Closed});
    return;
  }
  if (!Closed) return WritePolyline(Ring);
  WritePolygons({Ring}, false);
}

bool TEmfToWmf::EncodeChar(std::u16string_view C, uint8_t CharSet, std::string& Bytes) {
  Bytes.clear();
  if (CharSet == 2) {
    // A symbol font's bytes are its characters, also where they stand in the private area.
    if (C.size() != 1 || (C[0] > 0xFF && (C[0] < 0xF000 || C[0] > 0xF0FF))) return false;
    Bytes.push_back(char(C[0] & 0xFF));
    return true;
  }
  if (C.size() == 1 && C[0] < 0x80) { // the same in every Windows code page
    Bytes.push_back(char(C[0]));
    return true;
  }
  bool Defaulted = false;
  return Utf8ToCodePage(Utf16ToUtf8(C), CodePageOfCharSet(CharSet), Bytes, &Defaulted) &&
         !Defaulted && !Bytes.empty();
}

void TEmfToWmf::ConvertText(std::span<const uint8_t> R) {
  TTextRecord T;
  if (FPathOpen || !ReadTextRecord(R, T)) return;
  const int32_t X = T.X, Y = T.Y;
  const uint32_t Options = T.Options;
  const std::u16string& Text = T.Text;
  const std::vector<int32_t>& Dx = T.Dx;
  constexpr uint32_t GlyphIndexes = 0x10, DxPairs = 0x2000;
  if ((Options & (GlyphIndexes | DxPairs)) || !Upright()) return Fallback(EXTTEXTOUTW, R);
  if (!InsideGuard(ToWmf(X, Y))) return; // far outside the picture
  // Runs of characters that one character set holds: the selected font's where it can,
  // else another's, in a font of its own.
  const TWmfFont& Font = FState.SelectedFont;
  const uint8_t Own = Font.Valid ? Font.CharSet : 1;
  static constexpr uint8_t Sets[] = {0,   238, 204, 161, 162, 177, 178,
                                     186, 163, 222, 128, 134, 129, 136};
  std::vector<TWmfTextRun> Runs;
  std::string One;
  for (size_t I = 0; I < Text.size();) {
    const size_t Units = I + 1 < Text.size() && Text[I] >= 0xD800 && Text[I] < 0xDC00 ? 2 : 1;
    const std::u16string_view C = std::u16string_view(Text).substr(I, Units);
    bool Done = !Runs.empty() && EncodeChar(C, Runs.back().CharSet, One);
    if (!Done) {
      uint8_t Set = Own;
      Done = EncodeChar(C, Own, One);
      for (size_t K = 0; !Done && Font.Valid && K < std::size(Sets); ++K)
        if (Sets[K] != Own) Done = EncodeChar(C, Set = Sets[K], One);
      if (!Done) return Fallback(EXTTEXTOUTW, R);
      Runs.push_back({Set, I, I, {}, {}});
    }
    TWmfTextRun& Run = Runs.back();
    Run.Bytes += One;
    Run.Lengths.push_back(One.size());
    for (size_t K = 1; K < Units; ++K)
      Run.Lengths.push_back(0); // the second half of a pair has no bytes of its own
    Run.End = I + Units;
    I += Units;
  }
  // No characters still paint or clip the box.
  if (Runs.empty()) Runs.push_back({Own, 0, 0, {}, {}});
  // Runs after the first stand where the advances put them; without advances they cannot.
  const bool Several = Runs.size() > 1;
  if (Several && (Dx.empty() || (FState.TextAlign & TA_UPDATECP))) return Fallback(EXTTEXTOUTW, R);
  if (std::any_of(Runs.begin(), Runs.end(),
                  [](const TWmfTextRun& Run) { return Run.Bytes.size() > 0x7FFF; }))
    return Fallback(EXTTEXTOUTW, R);
  // Along the baseline, in logical units (escapement counter-clockwise on a y-down page).
  const double Angle = Font.Escapement * std::acos(-1.0) / 1800;
  const double DirX = std::cos(Angle), DirY = -std::sin(Angle);
  double Start = 0;
  const uint32_t Horizontal = FState.TextAlign & TA_CENTER;
  if (Several && Horizontal != 0) {
    // Each run is set from its left end: the whole text's width placed as the alignment asks.
    double Total = 0;
    for (int32_t D : Dx)
      Total += D;
    Start = Horizontal == TA_CENTER ? -Total / 2 : -Total;
    FOut.RecordU16(META_SETTEXTALIGN, uint16_t(FState.TextAlign & ~TA_CENTER));
  }
  if (FState.TextAlign & TA_UPDATECP) SyncPosition(FState.Pos);
  const TRect& Box = T.Box;
  double Offset = Start;
  for (size_t K = 0; K < Runs.size(); ++K) {
    const TWmfTextRun& Run = Runs[K];
    int32_t Temporary = -1;
    if (Run.CharSet != Own) {
      Temporary = NewSlot();
      WriteFont(Font, Run.CharSet);
      FOut.RecordU16(META_SELECTOBJECT, uint16_t(Temporary));
    }
    // The opaque box is painted once, before the first run.
    const uint32_t RunOptions = K == 0 ? Options : Options & ~ETO_OPAQUE;
    const TFigPoint At = ToWmf(X + Offset * DirX, Y + Offset * DirY);
    FOut.Begin(META_EXTTEXTOUT);
    FOut.I16(At.Y).I16(At.X).U16(uint16_t(Run.Bytes.size())).U16(uint16_t(RunOptions & 0xFFFF));
    if (RunOptions & (ETO_OPAQUE | ETO_CLIPPED)) {
      const TFigPoint A = ToWmf(Box.Left, Box.Top), B = ToWmf(Box.Right, Box.Bottom);
      FOut.I16(A.X).I16(A.Y).I16(B.X).I16(B.Y);
    }
    FOut.Raw(Run.Bytes.data(), Run.Bytes.size());
    if (Run.Bytes.size() % 2) FOut.Raw("", 1);
    if (!Dx.empty()) {
      // Advances from the rounded running sum, so that rounding does not add up along the
      // text; each on the first byte of its character.
      const double SX = ScaleX();
      double Sum = 0;
      int32_t Placed = 0;
      for (size_t I = Run.Begin; I < Run.End; ++I) {
        Sum += Dx[I] * SX;
        const int32_t Now = int32_t(std::lrint(std::clamp(Sum, -1e9, 1e9)));
        for (size_t B = 0; B < Run.Lengths[I - Run.Begin]; ++B)
          FOut.I16(B == 0 ? Now - Placed : 0);
        Placed = Now;
      }
      for (size_t I = Run.Begin; I < Run.End; ++I)
        Offset += Dx[I];
    }
    FOut.End();
    if (Temporary >= 0) {
      FOut.RecordU16(META_SELECTOBJECT, uint16_t(FState.Font >= 0 ? FState.Font : StockSlot(10)));
      FOut.RecordU16(META_DELETEOBJECT, uint16_t(Temporary));
      FreeSlot(Temporary);
    }
  }
  if (Several && Horizontal != 0) FOut.RecordU16(META_SETTEXTALIGN, uint16_t(FState.TextAlign));
  if (FState.TextAlign & TA_UPDATECP) FWmfPos.reset();
}

void TEmfToWmf::ConvertDib(std::span<const uint8_t> R) {
  if (FPathOpen || R.size() < 80) return;
  const int32_t XDest = I32(R, 24), YDest = I32(R, 28), XSrc = I32(R, 32), YSrc = I32(R, 36);
  const int32_t CxSrc = I32(R, 40), CySrc = I32(R, 44);
  const uint32_t OffBmi = U32(R, 48), CbBmi = U32(R, 52), OffBits = U32(R, 56), CbBits = U32(R, 60),
                 Usage = U32(R, 64), Rop = U32(R, 68);
  const int32_t CxDest = I32(R, 72), CyDest = I32(R, 76);
  if (OffBmi > R.size() || CbBmi > R.size() - OffBmi || CbBmi < 40) return;
  if (OffBits > R.size() || CbBits > R.size() - OffBits) return;
  const TFigPoint A = ToWmf(XDest, YDest),
                  B = ToWmf(double(XDest) + CxDest, double(YDest) + CyDest);
  auto Fits = [](int64_t V) { return V >= -32768 && V <= 32767; };
  if (!AxisAligned(FToWmf) || Usage != 0 || !Fits(XSrc) || !Fits(YSrc) || !Fits(CxSrc) ||
      !Fits(CySrc))
    return Fallback(STRETCHDIBITS, R);
  if (!InsideGuard(A) || !InsideGuard(B)) return Fallback(STRETCHDIBITS, R);
  FOut.Begin(META_STRETCHDIB);
  FOut.U32(Rop).U16(0).I16(CySrc).I16(CxSrc).I16(YSrc).I16(XSrc);
  FOut.I16(ClampI16(B.Y) - ClampI16(A.Y)).I16(ClampI16(B.X) - ClampI16(A.X));
  FOut.I16(A.Y).I16(A.X);
  FOut.Raw(R.data() + OffBmi, CbBmi).Raw(R.data() + OffBits, CbBits);
  FOut.End();
}

void TEmfToWmf::ConvertState(uint32_t Type, std::span<const uint8_t> R) {
  const size_t N = R.size();
  if (Type == SAVEDC) {
    // Deeper saves than any drawing makes are left out, with their restores.
    if (FSaved.size() >= WmfMaxSaves) return;
    FOut.Record(META_SAVEDC, {});
    FSaved.push_back(FState);
    return Hold(FState, +1);
  }
  if (N < 12) return;
  const uint32_t A = U32(R, 8);
  switch (Type) {
  case SETBKMODE:
    return FOut.RecordU16(META_SETBKMODE, uint16_t(A));
  case SETPOLYFILLMODE:
    return FOut.RecordU16(META_SETPOLYFILLMODE, uint16_t(A));
  case SETROP2:
    return FOut.RecordU16(META_SETROP2, uint16_t(A));
  case SETSTRETCHBLTMODE:
    return FOut.RecordU16(META_SETSTRETCHBLTMODE, uint16_t(A));
  case SETTEXTALIGN:
    FState.TextAlign = A;
    return FOut.RecordU16(META_SETTEXTALIGN, uint16_t(A));
  case SETTEXTCOLOR:
    return FOut.RecordU32(META_SETTEXTCOLOR, A & 0xFFFFFF);
  case SETBKCOLOR:
    return FOut.RecordU32(META_SETBKCOLOR, A & 0xFFFFFF);
  case SETARCDIRECTION:
    if (A == AD_COUNTERCLOCKWISE || A == AD_CLOCKWISE) FState.ArcDir = TArcDirection(A);
    return;
  case SETMAPMODE:
    // Fixed metric modes map like the text mode, as in the player.
    FState.Page.MapMode = A == MM_ISOTROPIC || A == MM_ANISOTROPIC ? TMapMode(A) : MM_TEXT;
    return UpdateTransform();
  case RESTOREDC: {
    const int32_t Rel = int32_t(A);
    if (Rel >= 0 || size_t(-int64_t(Rel)) > FSaved.size()) return;
    FOut.Record(META_RESTOREDC, {double(Rel)});
    // The restored state's hold passes from its save to the state now; the others end.
    Hold(FState, -1);
    const size_t To = FSaved.size() - size_t(-int64_t(Rel));
    for (size_t I = To + 1; I < FSaved.size(); ++I)
      Hold(FSaved[I], -1);
    FState = std::move(FSaved[To]);
    FSaved.resize(To);
    FWmfPos.reset();
    UpdateTransform();
    return DeleteUnused();
  }
  case SELECTOBJECT:
    return Select(A);
  case DELETEOBJECT:
    if (TWmfObject* O = ObjectAt(A)) {
      DeleteSlot(O->Slot);
      *O = TWmfObject{};
    }
    return;
  }
  if (N < 16) return;
  const int32_t X = I32(R, 8), Y = I32(R, 12);
  switch (Type) {
  case SETWINDOWEXTEX:
    FState.Page.WindowExt = {X, Y};
    return UpdateTransform();
  case SETWINDOWORGEX:
    FState.Page.WindowOrg = {X, Y};
    return UpdateTransform();
  case SETVIEWPORTEXTEX:
    FState.Page.ViewportExt = {X, Y};
    return UpdateTransform();
  case SETVIEWPORTORGEX:
    FState.Page.ViewportOrg = {X, Y};
    return UpdateTransform();
  }
  if (N < 24) return;
  switch (Type) {
  case INTERSECTCLIPRECT:
    return SetClip((FState.Clip ? *FState.Clip : Everything()) & Region(DeviceRect(RectAt(R, 8))));
  case EXCLUDECLIPRECT:
    return SetClip((FState.Clip ? *FState.Clip : Everything()) - Region(DeviceRect(RectAt(R, 8))));
  case CREATEBRUSHINDIRECT:
    if (TWmfObject* O = Remake(A)) {
      O->Kind = TWmfObject::Brush;
      O->Slot = NewSlot();
      WriteBrush(U32(R, 12), U32(R, 16), U32(R, 20));
    }
    return;
  }
  if (N >= 28 && Type == CREATEPEN) {
    // A plain pen wider than a pixel scales with the drawing, as the player draws it.
    const uint32_t Style = U32(R, 12);
    const int32_t Width = I32(R, 16);
    const bool Geometric = (Style & PS_TYPE_MASK) == PS_GEOMETRIC || Width > 1;
    return CreatePen(A, Style, PenWidth(Width, Geometric), U32(R, 24));
  }
  if (N >= 32 && (Type == SETWORLDTRANSFORM || Type == MODIFYWORLDTRANSFORM)) {
    const TXForm M{F32(R, 8), F32(R, 12), F32(R, 16), F32(R, 20), F32(R, 24), F32(R, 28)};
    if (!std::isfinite(M.eM11 + M.eM12 + M.eM21 + M.eM22 + M.eDx + M.eDy)) return;
    if (Type == SETWORLDTRANSFORM) {
      FState.World = M;
    } else {
      if (N < 36) return;
      const uint32_t Mode = U32(R, 32);
      if (Mode == MWT_IDENTITY) FState.World = TXForm{};
      if (Mode == MWT_LEFTMULTIPLY) FState.World = MultiplyXForm(M, FState.World);
      if (Mode == MWT_RIGHTMULTIPLY) FState.World = MultiplyXForm(FState.World, M);
    }
    return UpdateTransform();
  }
  if (N >= 52 && Type == EXTCREATEPEN) {
    const uint32_t Style = U32(R, 28), BrushStyle = U32(R, 36);
    // Extended pens state their type themselves: a cosmetic one keeps its width in pixels.
    return CreatePen(A, BrushStyle == BS_NULL ? PS_NULL : Style,
                     PenWidth(U32(R, 32), (Style & PS_TYPE_MASK) == PS_GEOMETRIC), U32(R, 40));
  }
}

void TEmfToWmf::Convert(uint32_t Type, std::span<const uint8_t> R) {
  switch (Type) {
  case POLYBEZIER:
  case POLYGON:
  case POLYLINE:
  case POLYBEZIERTO:
  case POLYLINETO:
    return ConvertPoly(Type, R, false);
  case POLYBEZIER16:
  case POLYGON16:
  case POLYLINE16:
  case POLYBEZIERTO16:
  case POLYLINETO16:
    return ConvertPoly(Type, R, true);
  case POLYPOLYLINE:
  case POLYPOLYGON:
    return ConvertPolyPoly(Type, R, false);
  case POLYPOLYLINE16:
  case POLYPOLYGON16:
    return ConvertPolyPoly(Type, R, true);
  case RECTANGLE:
  case ELLIPSE:
  case ARC:
    return ConvertShape(Type, R);
  case EXTTEXTOUTW:
    return ConvertText(R);
  case STRETCHDIBITS:
    return ConvertDib(R);
  case ALPHABLEND:
    if (!FPathOpen) Fallback(Type, R);
    return;
  case BEGINPATH:
    FPath.clear();
    FPathOpen = true;
    return;
  case ENDPATH:
    FPathOpen = false;
    return;
  case ABORTPATH:
    FPath.clear();
    FPathOpen = false;
    return;
  case CLOSEFIGURE:
    if (FPathOpen && !FPath.empty()) FPath.back().Closed = true;
    return;
  case FILLPATH:
  case STROKEPATH:
  case STROKEANDFILLPATH:
    if (FPathOpen) return;
    if (Type != STROKEPATH) FillFigures(PathRings());
    if (Type != FILLPATH) StrokeFigures(FPath);
    FPath.clear();
    return;
  }
  if (R.size() >= 16 && (Type == MOVETOEX || Type == LINETO || Type == SETPIXELV)) {
    const TFigPoint P = ToWmf(I32(R, 8), I32(R, 12));
    if (Type == MOVETOEX) {
      FState.Pos = P;
      if (FPathOpen) FPath.push_back({{P}, false});
    } else if (Type == LINETO && FPathOpen) {
      OpenFigure().Points.push_back(P);
      FState.Pos = P;
    } else if (Type == LINETO) {
      LineTo(P);
    } else if (R.size() >= 20 && !FPathOpen && InsideGuard(P)) {
      FOut.Begin(META_SETPIXEL);
      FOut.U32(U32(R, 16) & 0xFFFFFF).I16(P.Y).I16(P.X);
      FOut.End();
    }
    if (Type == MOVETOEX) FStateRecords.insert(FStateRecords.end(), R.begin(), R.end());
    return;
  }
  switch (Type) {
  case SAVEDC:
  case RESTOREDC:
  case SETBKMODE:
  case SETPOLYFILLMODE:
  case SETROP2:
  case SETSTRETCHBLTMODE:
  case SETTEXTALIGN:
  case SETTEXTCOLOR:
  case SETBKCOLOR:
  case SETARCDIRECTION:
  case SETMITERLIMIT:
  case SETBRUSHORGEX:
  case SETMAPMODE:
  case SETWINDOWEXTEX:
  case SETWINDOWORGEX:
  case SETVIEWPORTEXTEX:
  case SETVIEWPORTORGEX:
  case SETWORLDTRANSFORM:
  case MODIFYWORLDTRANSFORM:
  case SELECTOBJECT:
  case DELETEOBJECT:
  case CREATEPEN:
  case EXTCREATEPEN:
  case CREATEBRUSHINDIRECT:
  case EXTCREATEFONTINDIRECTW:
  case EXTSELECTCLIPRGN:
  case INTERSECTCLIPRECT:
  case EXCLUDECLIPRECT:
    // Kept for the bitmaps of records that have no classic form.
    FStateRecords.insert(FStateRecords.end(), R.begin(), R.end());
    if (Type == EXTCREATEFONTINDIRECTW) return CreateFont(R);
    if (Type == EXTSELECTCLIPRGN) return SelectClip(R);
    return ConvertState(Type, R);
  }
  // Other records draw nothing in the player either.
}

} // namespace

std::vector<uint8_t> EmfToWmf(std::span<const uint8_t> Emf, int32_t MapMode, bool Placeable) {
  try {
    return TEmfToWmf(Emf, MapMode).Run(Placeable);
  } catch (const EWmfTooCostly&) {
    return WmfOfBitmap(Emf, MapMode, Placeable);
  }
}
