/*
 * Turns strokes, fills, clip rectangles and images into HP-GL/2 commands, gathered as text lines
 * in FData and written to the stream only after the drawing has been walked. DoExport resets the
 * pen and clip state and adds the job header before the inherited export runs and the Exp methods
 * append their lines in drawing order. Colour changes are merely noted in FStrokePen and FFillPen;
 * a drawing method sends its colour through SetPenColor just before it draws. FClip holds the
 * current input window as a ready command, and FClips is the stack of saved ones.
 */
#include "export/CADtoHPGL.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "fonts/kvBitmap.h"
#include "foundation/kvConsts.h"
#include "foundation/kvGeometry.h"
#include "platform/Bitmap.h"
#include "platform/Streams.h"

KV_EXPORT_CLASS_IMPL(TkvCADtoHPGL)

namespace {

constexpr char Esc = '\x1B';
constexpr size_t WriteBufferSize = 61440;

// "PU" with (10, 20) gives "PU10,20;".
std::string AddCommand(std::string_view AName, std::initializer_list<int64_t> AValues) {
  std::string S(AName);
  bool First = true;
  for (int64_t V : AValues) {
    if (!First) S += ',';
    S += std::to_string(V);
    First = false;
  }
  return S + ';';
}

// Coordinates of all points in one command: (10, 0) and (10, 5) under "PD" give "PD10,0,10,5;".
std::string PointsCommand(std::string_view AName, const TPoint* P, int32_t Count) {
  std::string S(AName);
  S.reserve(S.size() + size_t(Count) * 16);
  for (int32_t I = 0; I < Count; ++I) {
    if (I) S += ',';
    S += std::to_string(P[I].X);
    S += ',';
    S += std::to_string(P[I].Y);
  }
  return S + ';';
}

} // namespace

void THpglStrings::SaveToStream(TStream& S) {
  std::string Buffer;
  Buffer.reserve(WriteBufferSize);
  const auto Flush = [&] {
    if (!Buffer.empty()) S.WriteBuffer(Buffer.data(), int64_t(Buffer.size()));
    Buffer.clear();
  };
  // A line that would overfill the buffer flushes it first, so an oversized line, such as a large
  // image, is written directly without overtaking earlier lines.
  for (std::string& L : FList) {
    if (Buffer.size() + L.size() + 2 > WriteBufferSize) Flush();
    if (L.size() + 2 > WriteBufferSize) {
      S.WriteBuffer(L.data(), int64_t(L.size()));
      S.WriteBuffer("\r\n", 2);
    } else {
      Buffer += L;
      Buffer += "\r\n";
    }
    // Swapping with an empty string gives the line's memory back at once, so the job is not held
    // twice while it is copied.
    std::string().swap(L);
  }
  Flush();
  FList.clear();
}

TkvCADtoHPGL::TkvCADtoHPGL() = default;

void TkvCADtoHPGL::Init(TkvCADImage* ACADImage) {
  TkvSimpleExport::Init(ACADImage);
  SetLayoutExportMode(lemAllPaperSpaces);
}

void TkvCADtoHPGL::DoExport(TStream& S) {
  // Every save starts with pen 1 undefined and no clip, whatever the last one left.
  FCurPen = FStrokePen = FFillPen = ExportNoColor;
  FClip = "IW;";
  FClips.Clear();
  FData.Clear();
  FData.Add(std::string(1, Esc) + "%-12345X@PJL SET RESOLUTION = 300");
  FData.Add("@PJL SET ORIENTATION = LANDSCAPE");
  FData.Add("@PJL ENTER LANGUAGE = HPGL2");
  FData.Add(std::string(1, Esc) + "%1B");
  FData.Add("BP5,1;IN;SP1;IW;PS9600,7100;TR0;IP0,0,7100,9600;SC;");
  try {
    TkvSimpleExport::DoExport(S);
  } catch (...) {
    // The lines gathered so far are dropped, so a failed export adds none of them to the stream.
    FData.Clear();
    throw;
  }
  FData.SaveToStream(S);
}

void TkvCADtoHPGL::BeginLayout(int32_t AIndex) {
  if (AIndex > 0) FData.Add("PG;");
}

// Redefines pen 1 only on a change, which keeps repeated colours out of the job. The comma belongs
// to the command name because AddCommand puts none before the first value: pure red gives
// "PC1,255,0,0;".
void TkvCADtoHPGL::SetPenColor(TColor AColor) {
  if (AColor == FCurPen) return;
  FCurPen = AColor;
  FData.Add(AddCommand("PC1,", {GetRValue(AColor), GetGValue(AColor), GetBValue(AColor)}));
}

// Moves with the pen up to the first point and draws through the rest in one command. A single
// point yields only the move, which is why dots go through AddDot.
void TkvCADtoHPGL::AddPolyline(const TPoint* Points, int32_t Count) {
  if (Count <= 0) return;
  FPt0 = Points[0];
  FData.Add(AddCommand("PU", {Points[0].X, Points[0].Y}));
  if (Count >= 2) FData.Add(PointsCommand("PD", Points + 1, Count - 1));
}

void TkvCADtoHPGL::AddDot(const TPoint& P) {
  // A pen put down without moving draws nothing in some readers: one plotter unit of line
  // draws the pen's dot in all.
  const TPoint Q[2] = {P, DotEnd(P, 1)};
  AddPolyline(Q, 2);
}

void TkvCADtoHPGL::ExpPolyline(const TPoint* Points, int32_t Count) {
  SetPenColor(FStrokePen);
  if (IsDotFigure(Points, Count)) return AddDot(Points[0]);
  AddPolyline(Points, Count);
}

void TkvCADtoHPGL::ExpPolyPolyline(const TPoint* Points, const int32_t* Counts, int32_t Count) {
  SetPenColor(FStrokePen);
  if (IsDotFigure(Points, FigurePointCount(Counts, Count))) return AddDot(Points[0]);
  // A negative count is taken as 0, so the point cursor never moves backwards.
  for (int32_t I = 0; I < Count; Points += std::max(Counts[I], 0), ++I)
    AddPolyline(Points, Counts[I]);
}

void TkvCADtoHPGL::ExpPolygon(const TPoint* Points, int32_t Count) {
  if (Count <= 0) return;
  SetPenColor(FFillPen);
  FData.Add(AddCommand("PU", {Points[0].X, Points[0].Y}));
  FData.Add("PM0;");
  AddPolyline(Points, Count);
  FData.Add("PM1;PM2;FP;");
}

void TkvCADtoHPGL::ExpPolyPolygon(const TPoint* Points, const int32_t* Counts, int32_t Count) {
  if (Count <= 0) return;
  SetPenColor(FFillPen);
  // PM0 takes the pen's position as the start of the polygon, so the pen must be moved before
  // polygon mode begins.
  FData.Add(AddCommand("PU", {Points[0].X, Points[0].Y}));
  FData.Add("PM0;");
  for (int32_t I = 0; I < Count; Points += std::max(Counts[I], 0), ++I) {
    AddPolyline(Points, Counts[I]);
    // PM1 closes this part but stays in polygon mode, so the next part joins the same polygon; PM2
    // after the loop ends the mode and FP fills all parts together.
    FData.Add("PU;PM1;");
  }
  FData.Add("PM2;FP;");
}

void TkvCADtoHPGL::ExpFillRgn(const TRect* P, int32_t Count) {
  if (Count <= 0) return;
  std::vector<TPoint> Corners;
  Corners.reserve(size_t(Count) * 4);
  for (int32_t I = 0; I < Count; ++I)
    Corners.insert(Corners.end(), {{P[I].Left, P[I].Top},
                                   {P[I].Right, P[I].Top},
                                   {P[I].Right, P[I].Bottom},
                                   {P[I].Left, P[I].Bottom}});
  const std::vector<int32_t> Counts(size_t(Count), 4);
  ExpPolyPolygon(Corners.data(), Counts.data(), Count);
}

// An input window is a single rectangle, so the region is reduced to its bounding box: (0,0,10,10)
// and (20,0,30,10) give "IW0,0,30,10;", and the gap between them stays drawable.
void TkvCADtoHPGL::ExpClipRgn(const TRect* P, int32_t Count) {
  if (Count <= 0) return;
  TRect B = P[0];
  for (int32_t I = 1; I < Count; ++I) {
    B.Left = std::min(B.Left, P[I].Left);
    B.Top = std::min(B.Top, P[I].Top);
    B.Right = std::max(B.Right, P[I].Right);
    B.Bottom = std::max(B.Bottom, P[I].Bottom);
  }
  FClip = AddCommand("IW", {B.Left, B.Top, B.Right, B.Bottom});
  FData.Add(FClip);
}

void TkvCADtoHPGL::ExpSaveDC() {
  FClips.Add(FClip);
}

// Sends the saved window again, since the plotter keeps the last one it received. A restore
// without a matching save is ignored.
void TkvCADtoHPGL::ExpRestoreDC() {
  if (FClips.Count() == 0) return;
  FClip = FClips.Strings(FClips.Count() - 1);
  FClips.Delete(FClips.Count() - 1);
  FData.Add(FClip);
}

void TkvCADtoHPGL::ExpImage(const TRect& R, TGraphic& AImage) {
  FIsOleExport = true;
  // Resets the flag on every way out, including early returns and exceptions; otherwise later
  // direct ExpImageUV calls would turn their images by the wrong rule.
  struct TBack {
    bool& F;
    ~TBack() { F = false; }
  } Back{FIsOleExport};
  ExpImageUV({R.Left, R.Top}, {R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}, AImage);
}

void TkvCADtoHPGL::ExpImageUV(const TPoint& APoint1, const TPoint& APoint2, const TPoint& APoint3,
                              const TPoint& APoint4, TGraphic& AImage) {
  if (AImage.GetEmpty() || IsTooBig(AImage)) return;
  const auto F = [](const TPoint& P) { return TFPoint{double(P.X), double(P.Y), 0}; };
  const double A1 = GetAngleOfVector(F(APoint1), F(APoint2));
  const double A2 = GetAngleOfVector(F(APoint1), F(APoint4));
  TRect B{APoint1.X, APoint1.Y, APoint1.X, APoint1.Y};
  for (const TPoint& Q : {APoint2, APoint3, APoint4}) {
    B.Left = std::min(B.Left, Q.X);
    B.Top = std::min(B.Top, Q.Y);
    B.Right = std::max(B.Right, Q.X);
    B.Bottom = std::max(B.Bottom, Q.Y);
  }
  // Raster blocks are written at quarter turns only.
  const int32_t O = int32_t(std::lround(A1)) / 90 * 90;
  if (!IsEqualRelative(A1, O, 1e-9)) return;
  TkvBitmap Turned;
  Turned.Assign(AImage);
  if (Turned.GetEmpty()) return;
  if (O == 0 && IsEqualRelative(A2, 90, 1e-9))
    Turned.Rotate(90);
  else if (O != 0)
    Turned.Rotate(FIsOleExport ? O + 90 : 450 - O);
  TBitmap Pixels;
  Pixels.Assign(Turned);
  Pixels.SetPixelFormat(pf24bit);
  const int32_t W = Pixels.GetWidth(), H = Pixels.GetHeight();
  if (W <= 0 || H <= 0) return;
  const double Hd = B.Bottom - B.Top, Wd = B.Right - B.Left;
  // HD comes from the box's height and VD from its width; a side of 339 units gives 239.
  const int64_t HD = std::llabs(std::llround(Hd - Hd / 3.39));
  const int64_t VD = std::llabs(std::llround(Wd - Wd / 3.39));

  const std::string E(1, Esc);
  std::string S = AddCommand("PU;PA", {B.Left, B.Top});
  S.reserve(S.size() + size_t(H) * (size_t(W) * 3 + 16) + 160);
  // "%1A" switches to PCL with the cursor at the current pen position, so the move to the box's
  // corner must come first.
  S += E + "%1A" + E + "*v1N" + E + "*v1O" + E + "&a1N" + E + "*v6W";
  // The explicit length is needed because the first byte is zero and would otherwise end the
  // string.
  S += std::string("\x00\x03\x08\x08\x08\x08", 6);
  S += E + "*r" + std::to_string(W) + "S" + E + "*r" + std::to_string(H) + "T";
  S += E + "*t" + std::to_string(HD) + "H" + E + "*t" + std::to_string(VD) + "V";
  S += E + "*r3A" + E + "*b10M";
  // Rows of red, green and blue bytes, as the image data is configured above.
  const std::string RowHead = E + "*b" + std::to_string(int64_t(W) * 3) + "W";
  for (int32_t Y = 0; Y < H; ++Y) {
    const uint8_t* Row = Pixels.GetScanLine(Y);
    S += RowHead;
    for (int32_t X = 0; X < W; ++X) {
      const uint8_t* Px = Row + 3 * X; // blue, green, red
      S += char(Px[2]);
      S += char(Px[1]);
      S += char(Px[0]);
    }
  }
  // Ends the raster and returns to HP-GL/2; without this switch the following plot commands would
  // be read as PCL data.
  S += E + "*rC" + E + "%1B" + "PU;";
  FData.Add(std::move(S));
}
