#include "export/CADtoSVG.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>

#include "fonts/kvBitmapAdapter.h"
#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvSVGText.h"
#include "model/DXFConv.h"
#include "platform/Clock.h"
#include "platform/JPEGImage.h"
#include "platform/Numbers.h"
#include "platform/ScopeExit.h"
#include "platform/Streams.h"
#include "platform/WriteBehind.h"

KV_EXPORT_CLASS_IMPL(TkvCADtoSVG)

namespace {

constexpr double SvgSide = 65535;
constexpr double SvgStrokeWidth = 50;
constexpr size_t SvgFlushAt = size_t(1) << 20;

// "#RRGGBB" of a colour that holds red in its low byte; "no colour yet" is black.
std::string SvgColor(TColor C) {
  if (C == ExportNoColor) C = 0;
  char B[8];
  std::snprintf(B, sizeof B, "#%02X%02X%02X", unsigned(C & 0xFF), unsigned((C >> 8) & 0xFF),
                unsigned((C >> 16) & 0xFF));
  return B;
}

std::string SvgTwoDigits(int32_t V) {
  char B[16];
  std::snprintf(B, sizeof B, "%02d", int(V));
  return B;
}

} // namespace

void TkvCADtoSVG::Init(TkvCADImage* ACADImage) {
  TkvSimpleExport::Init(ACADImage);
  FVersion = "1.0";
  FPrecision = 1.0;
}

// ---- text output ----

void TkvCADtoSVG::Put(std::string_view AText) {
  FOut.append(AText);
  if (FOut.size() >= SvgFlushAt) Flush();
}

void TkvCADtoSVG::Flush() {
  if (FOut.empty()) return;
  if (!FWriter) {
    FOut.clear();
    return;
  }
  FWriter->Write(std::exchange(FOut, FWriter->NewPiece()));
  FOut.reserve(SvgFlushAt + SvgFlushAt / 4);
}

void TkvCADtoSVG::PutNumber(double AValue) {
  // Whole numbers (every coordinate at the default precision) take the short road.
  if (AValue == std::trunc(AValue) && std::fabs(AValue) < 1e15) {
    char B[24];
    const auto R = std::to_chars(B, B + sizeof B, int64_t(AValue));
    FOut.append(B, size_t(R.ptr - B));
    return;
  }
  FOut += FloatToStr(AValue, '.');
}

void TkvCADtoSVG::PutPoints(const TPoint* Points, int32_t Count, char AFirst, char AOther) {
  if (FPrecision != 1.0) {
    for (int32_t I = 0; I < Count; ++I) {
      if (const char Lead = I == 0 ? AFirst : AOther) FOut += Lead;
      PutNumber(Points[I].X * FPrecision);
      FOut += ',';
      PutNumber(Points[I].Y * FPrecision);
      FOut += ' ';
    }
    return;
  }
  // Integers straight from the points, gathered on the stack and appended a few kilobytes at a
  // time: the bulk of a large drawing's text.
  char B[4096];
  char* E = B;
  for (int32_t I = 0; I < Count; ++I) {
    if (E - B > int(sizeof B) - 32) {
      FOut.append(B, size_t(E - B));
      E = B;
    }
    if (const char Lead = I == 0 ? AFirst : AOther) *E++ = Lead;
    E = std::to_chars(E, E + 11, Points[I].X).ptr;
    *E++ = ',';
    E = std::to_chars(E, E + 11, Points[I].Y).ptr;
    *E++ = ' ';
  }
  FOut.append(B, size_t(E - B));
}

void TkvCADtoSVG::PutStyle() {
  // Elements in a row mostly share their style: its text is made once for each change.
  const TkvSvgStyleKey Key{FHasLine, FHasFill, FHasLine ? FLineColor : 0,
                           FHasFill ? FFillColor : 0};
  if (FStyleValid && Key == FStyleKey) {
    FOut += FStyle;
    return;
  }
  const size_t From = FOut.size();
  FOut += " style=\"";
  FOut += FHasLine ? "stroke:" + SvgColor(FLineColor) + "; " : std::string("stroke:None; ");
  FOut += FHasFill ? "fill:" + SvgColor(FFillColor) + ";" : std::string("fill:None;");
  if (!FNullWidth) {
    FOut += " stroke-width:";
    PutNumber(SvgStrokeWidth * FPrecision);
    FOut += ';';
  }
  FOut += '"';
  FStyle.assign(FOut, From);
  FStyleKey = Key;
  FStyleValid = true;
}

void TkvCADtoSVG::PutLine(const TPoint& A, const TPoint& B, bool ARound) {
  FOut += "<line x1=\"";
  PutNumber(A.X * FPrecision);
  FOut += "\" y1=\"";
  PutNumber(A.Y * FPrecision);
  FOut += "\" x2=\"";
  PutNumber(B.X * FPrecision);
  FOut += "\" y2=\"";
  PutNumber(B.Y * FPrecision);
  FOut += '"';
  // A line of no length shows only its ends: round ones make the dot.
  if (ARound) FOut += " stroke-linecap=\"round\"";
  PutStyle();
  Put("/>\r\n");
}

void TkvCADtoSVG::PutFigure(const TPoint* Points, int32_t Count, bool AClosed) {
  if (Count <= 0) return;
  if (!AClosed && IsDotFigure(Points, Count)) {
    PutLine(Points[0], Points[0], true);
    return;
  }
  if (Count <= 2) {
    // A single point is a line of no length from the point to itself.
    PutLine(Points[0], Points[Count - 1]);
    return;
  }
  FOut += "<polyline points=\"";
  PutPoints(Points, Count, 0, 0);
  if (AClosed) PutPoints(Points, 1, 0, 0);
  FOut += '"';
  PutStyle();
  Put("/>\r\n");
}

void TkvCADtoSVG::PutPath(const TPoint* Points, const int32_t* Counts, int32_t Count,
                          bool AClosed) {
  if (Count <= 0) return;
  FOut += "<path d=\"";
  for (int32_t I = 0; I < Count; ++I) {
    const int32_t N = Counts[I];
    if (N <= 0) continue; // an empty part adds nothing
    PutPoints(Points, N, 'M', 'L');
    if (AClosed) PutPoints(Points, 1, 'L', 'L');
    Points += N;
  }
  FOut += '"';
  PutStyle();
  Put("/>\r\n");
}

// ---- document ----

void TkvCADtoSVG::DoExport(TStream& S) {
  TkvDXFConverter* Doc = GetConverter();
  const bool Crossover = Doc->GetIsCrossoverMatrix();
  Doc->SetIsCrossoverMatrix(false); // device Y downward, as in SVG
  TDecimalSeparatorScope Dot('.');
  // The text goes into the stream on another thread while the drawing is walked.
  TWriteBehind Writer(S);
  FStream = &S;
  FWriter = &Writer;
  FOut.clear();
  FStyleValid = false; // the width and precision may have changed since the last save
  TScopeExit Back([this, Doc, Crossover] {
    FStream = nullptr;
    FWriter = nullptr;
    FOut.clear();
    Doc->SetIsCrossoverMatrix(Crossover);
  });
  // The wall clock's timestamp (days since 1899-12-30) as local time.
  const std::time_t Secs = std::time_t(std::llround((NowDateTime() - 25569.0) * 86400.0));
  std::tm T{};
  localtime_r(&Secs, &T);
  Put("<?xml version=\"1.0\" standalone=\"no\"?>\r\n"
      "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
      "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\r\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
      "viewBox=\"0 0 65535 65535\">\r\n"
      "  <title>Export to SVG</title>\r\n"
      "  <desc>Generated by DEVezOZO Version 1.0: ");
  Put(SvgTwoDigits(T.tm_mday) + "/" + SvgTwoDigits(T.tm_mon + 1) + "/" +
      std::to_string(T.tm_year + 1900) + " " + SvgTwoDigits(T.tm_hour) + ":" +
      SvgTwoDigits(T.tm_min) + ":" + SvgTwoDigits(T.tm_sec));
  Put("</desc>\r\n");
  try {
    TkvSimpleExport::DoExport(S);
  } catch (...) {
    // The document is closed also when a layout failed; the layout's error is what reaches the
    // caller.
    try {
      Put("</svg>\r\n");
      Flush();
      Writer.Finish();
    } catch (...) {
    }
    throw;
  }
  Put("</svg>\r\n");
  Flush();
  Writer.Finish();
}

void TkvCADtoSVG::BeginLayout(int32_t AIndex) {
  if (AIndex == 0) {
    // The longer side fills the viewBox: taken afresh at every save from the unrounded
    // rectangle (so that drawings of less than a unit, or of more than the viewBox, fit too) and
    // kept for the later layouts.
    TFRect R;
    GetSourceRect(R);
    const double M =
        GetXSize() > 0 ? GetXSize() : std::max(R.Right - R.Left, std::fabs(R.Top - R.Bottom));
    SetXScale(M > 0 && std::isfinite(M) ? SvgSide / M : 1.0);
    return;
  }
  Put("<g  id=\"Page" + std::to_string(AIndex) + "\" display=\"none\">\r\n");
}

void TkvCADtoSVG::EndLayout(int32_t AIndex) {
  if (AIndex > 0) Put("</g>\r\n");
}

// ---- primitives ----

void TkvCADtoSVG::ExpPolyline(const TPoint* Points, int32_t Count) {
  FHasLine = true;
  FHasFill = false;
  FLineColor = GetPenColor();
  PutFigure(Points, Count, false);
}

void TkvCADtoSVG::ExpPolygon(const TPoint* Points, int32_t Count) {
  FHasLine = false;
  FHasFill = true;
  FFillColor = GetFillColor();
  PutFigure(Points, Count, true);
}

void TkvCADtoSVG::ExpPolyPolyline(const TPoint* Points, const int32_t* Counts, int32_t Count) {
  FHasLine = true;
  FHasFill = false;
  FLineColor = GetPenColor();
  const int32_t N = FigurePointCount(Counts, Count);
  if (IsDotFigure(Points, N)) return PutFigure(Points, N, false);
  PutPath(Points, Counts, Count, false);
}

void TkvCADtoSVG::ExpPolyPolygon(const TPoint* Points, const int32_t* Counts, int32_t Count) {
  FHasLine = false;
  FHasFill = true;
  FFillColor = GetFillColor();
  PutPath(Points, Counts, Count, true);
}

void TkvCADtoSVG::ExpFillRgn(const TRect* P, int32_t Count) {
  FHasLine = true;
  FHasFill = true;
  FLineColor = FFillColor = GetFillColor();
  for (int32_t I = 0; I < Count; ++I) {
    const TRect& R = P[I];
    if (R.Bottom - R.Top < 2 || R.Right - R.Left < 2) {
      PutLine({R.Left, R.Top}, {R.Right, R.Bottom});
      continue;
    }
    FOut += "<rect x=\"";
    PutNumber(R.Left * FPrecision);
    FOut += "\" y=\"";
    PutNumber(R.Top * FPrecision);
    FOut += "\" width=\"";
    PutNumber((R.Right - R.Left) * FPrecision);
    FOut += "\" height=\"";
    PutNumber((R.Bottom - R.Top) * FPrecision);
    FOut += '"';
    PutStyle();
    Put("/>\r\n");
  }
}

void TkvCADtoSVG::ExpImage(const TRect& R, TGraphic& AImage) {
  ExpImageUV({R.Left, R.Bottom}, {R.Right, R.Bottom}, {R.Right, R.Top}, {R.Left, R.Top}, AImage);
}

void TkvCADtoSVG::ExpImageUV(const TPoint& APoint1, const TPoint& APoint2, const TPoint& APoint3,
                             const TPoint& APoint4, TGraphic& AImage) {
  const int32_t W = AImage.GetWidth(), H = AImage.GetHeight();
  if (W <= 0 || H <= 0 || IsTooBig(AImage)) return;
  TkvBMAdapter Adapter;
  Adapter.Assign(AImage);
  TJPEGImage Jpeg;
  Jpeg.Assign(Adapter.GetBitmap());
  TMemoryStream Bytes;
  Jpeg.SaveToStream(Bytes);
  Bytes.SetPosition(0);
  TMemoryStream Text;
  TkvBase64().EnCode(Bytes, Text);

  // Pixel (0, 0) on the fourth corner, (W, 0) on the third and (0, H) on the first.
  const TFPoint Origin{double(APoint4.X), double(APoint4.Y), 0};
  const TFPoint A{double(APoint1.X - APoint4.X), double(APoint1.Y - APoint4.Y), 0};
  const TFPoint B{double(APoint3.X - APoint4.X), double(APoint3.Y - APoint4.Y), 0};
  const TFMatrix M = MakeImageMatrix(Origin, A, B, W, H);
  FOut += "<image x=\"0\" y=\"0\" width=\"";
  PutNumber(W * FPrecision);
  FOut += "\" height=\"";
  PutNumber(H * FPrecision);
  FOut += "\" transform=\" matrix(";
  // The axes already carry the precision through the width and height; the origin is a device
  // point and is scaled like every other.
  const double Values[6] = {
      M.EX.X, M.EX.Y, M.EY.X, M.EY.Y, M.E0.X * FPrecision, M.E0.Y * FPrecision};
  for (int I = 0; I < 6; ++I) {
    if (I) FOut += ", ";
    PutNumber(Values[I]);
  }
  FOut += ")\" xlink:href=\"data:image/jpeg;base64,";
  FOut.append(reinterpret_cast<const char*>(Text.GetMemory()), size_t(Text.GetSize()));
  Put("\"/> \r\n");
}
