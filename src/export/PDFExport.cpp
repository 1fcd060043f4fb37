/*
 * Builds a PDF as lines of text and compressed streams, and writes them out together with a
 * cross-reference table. DoExport lays down the catalog, page tree and information objects, then
 * runs the base class export; BeginLayout opens a page and its content stream, the drawing methods
 * add operators to it, and EndLayout closes it. Object numbers are computed from the layout count
 * before the objects exist, so pages, resources and images must be stored and saved in ascending
 * number order. FQuality, the points per device unit, scales every coordinate, and FTmpLW
 * remembers the line width last written to the content stream.
 */
#include "export/PDFExport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>

#include "fonts/kvBitmapAdapter.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFLayout.h"
#include "model/PlotSettings.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/Deflate.h"
#include "platform/Numbers.h"
#include "platform/Streams.h"
#include "platform/Text.h"
#include "render/CADImage.h"

KV_EXPORT_CLASS_IMPL(TkvPDFExport)

namespace {

// A point is 1/72 inch, so this is about 0.3528 mm. FQuality times this value gives millimetres
// per device unit.
constexpr double PdfMMPerPoint = 25.4 / 72;
constexpr size_t PdfWritePiece = 8388608;
constexpr int32_t PdfThinSide = 3000;
// Best compression: the size of a plotted sheet matters more than the seconds it costs.
constexpr int PdfDeflateLevel = 9;

// "%f" of the file: fixed, two decimals, "." whatever the locale, no "-0.00".
void AppendFixed2(std::string& S, double V) {
  // Below 1e15 the value times 100 still fits an int64_t; larger values take the slower formatter,
  // and NaN or infinity is written as zero.
  if (!std::isfinite(V) || std::fabs(V) >= 1e15) {
    S += FormatFixed(std::isfinite(V) ? V : 0, 2, '.');
    return;
  }
  // Works in whole hundredths: -2.346 gives 235 and then "-2.35", while -0.004 gives 0, and the
  // sign test below then drops the minus.
  const int64_t R = int64_t(std::fabs(V) * 100 + 0.5); // halves away from zero
  char B[32];
  char* E = B;
  if (V < 0 && R != 0) *E++ = '-';
  E = std::to_chars(E, B + sizeof B, R / 100).ptr;
  const int Cents = int(R % 100);
  *E++ = '.';
  *E++ = char('0' + Cents / 10);
  *E++ = char('0' + Cents % 10);
  S.append(B, E);
}

// Rounds halves away from zero. The clamp comes before the cast because converting an out-of-range
// double to int32_t is undefined; NaN and infinity become 0.
int32_t PdfNearest(double V) {
  if (!std::isfinite(V)) return 0;
  return int32_t(std::clamp(std::round(V), -2147483647.0, 2147483647.0));
}

std::string PdfObj(int32_t N) {
  return std::to_string(N) + " 0 obj";
}

// An information string as a literal string's content: ASCII text with "(", ")" and "\"
// escaped; anything else as UTF-16BE with its byte-order mark. Bytes outside printable ASCII are
// written as octal escapes, so the line stays ASCII.
std::string PdfInfoText(const std::string& AText) {
  std::string Bytes;
  const bool Ascii =
      std::all_of(AText.begin(), AText.end(), [](char C) { return uint8_t(C) < 0x80; });
  if (Ascii) {
    Bytes = AText;
  } else {
    // Two bytes per UTF-16 unit, high byte first as the mark announces: "é" becomes FE FF 00 E9
    // and is written as \376\377\000\351.
    const std::u16string U = Utf8ToUtf16(AText);
    Bytes = "\xFE\xFF";
    for (char16_t C : U) {
      Bytes += char(uint8_t(C >> 8));
      Bytes += char(uint8_t(C & 0xFF));
    }
  }
  std::string R;
  for (char C : Bytes) {
    const uint8_t B = uint8_t(C);
    if (C == '(' || C == ')' || C == '\\') {
      R += '\\';
      R += C;
    } else if (B < 0x20 || B > 0x7E) {
      char O[8];
      std::snprintf(O, sizeof O, "\\%03o", unsigned(B));
      R += O;
    } else {
      R += C;
    }
  }
  return R;
}

std::string PdfHexColor(const TRGBQuad& Q) {
  char B[8];
  std::snprintf(B, sizeof B, "%02X%02X%02X", unsigned(Q.rgbRed), unsigned(Q.rgbGreen),
                unsigned(Q.rgbBlue));
  return B;
}

// Bits per component of a pixel format; 0 for device-dependent and custom formats.
int32_t PdfBitsPerComponent(TPixelFormat F) {
  switch (F) {
  case pf1bit:
    return 1;
  // 15 and 16 bit pixels are reduced to 4 bits per channel, which lets ExpImageUV write them as
  // half bytes. For the indexed formats the result is the size of an index.
  case pf4bit:
  case pf15bit:
  case pf16bit:
    return 4;
  case pf8bit:
  case pf24bit:
  case pf32bit:
    return 8;
  default:
    return 0;
  }
}

} // namespace

// ---- byte buffer ----

void TpdfStream::SetCapacity(int64_t AValue) {
  if (AValue > GetCapacity()) FData.resize(size_t(AValue), 0);
}

// A negative size counts as 0. Bytes already placed through Memory() beyond the old size survive,
// which is how ExpImageUV fills the buffer first and sets its size afterwards.
void TpdfStream::SetSize(int64_t ANewSize) {
  ANewSize = std::max<int64_t>(ANewSize, 0);
  if (GetCapacity() < ANewSize) SetCapacity(ANewSize);
  FSize = ANewSize;
}

void TpdfStream::Append(const void* AData, size_t ACount) {
  const int64_t Need = FSize + int64_t(ACount);
  // A quarter of slack keeps many small appends from reallocating each time.
  if (Need > GetCapacity()) SetCapacity(Need + Need / 4);
  if (ACount) std::memcpy(FData.data() + FSize, AData, ACount);
  FSize = Need;
}

// ---- line store ----

int32_t TpdfStrings::Add(std::string_view S) {
  if (FStreamIndex >= 0) {
    FStream.Append(S.data(), S.size());
    FStream.Append("\r\n", 2);
  } else {
    FItems.push_back({std::string(S), false});
  }
  return Count();
}

void TpdfStrings::AddStringsArray(std::initializer_list<std::string_view> AStrings) {
  for (std::string_view S : AStrings)
    Add(S);
}

// The index is cleared first so that the three lines go to the item list and not into a stream. It
// is set only after they are added, and from then on Add writes to the buffer.
void TpdfStrings::BeginStream() {
  FStreamIndex = -1;
  const int32_t At = Count();
  AddStringsArray({"", ">>", "stream"});
  FStreamIndex = At;
  FStream.SetSize(0);
}

void TpdfStrings::EndStream() {
  if (FStreamIndex < 0) return;
  // Pieces of 1 MiB deflate side by side; the level is the file's (see PdfDeflateLevel).
  std::vector<uint8_t> Z =
      ZlibCompressParallel(std::span<const uint8_t>(FStream.Memory(), size_t(FStream.GetSize())),
                           size_t(1) << 20, PdfDeflateLevel);
  const int32_t At = FStreamIndex;
  // The stream must count as closed before the closing lines are added, or "endstream" and
  // "endobj" would land in the buffer.
  FStreamIndex = -1;
  FItems.push_back({std::string(Z.begin(), Z.end()), true});
  // The length is known only now, so it goes back into the line reserved by BeginStream. It counts
  // the compressed bytes alone, not the CR LF that SaveToStream puts after them.
  FItems[size_t(At)].Text = "/Filter /FlateDecode /Length " + std::to_string(Z.size());
  AddStringsArray({"endstream", "endobj"});
}

// Entries carry no object number: their position in the table is the number. The objects must
// therefore be met in the order 1, 2, 3 and so on, across all the stores passed through the same
// ALen and ACnt.
void TpdfStrings::AddXref(TpdfStrings& ABlockLast, int64_t& ALen, int32_t& ACnt) const {
  // ABlockLast may be this store: what it gets lies after its "xref" line.
  for (size_t I = 0; I < FItems.size(); ++I) {
    const TItem& It = FItems[I];
    if (!It.Raw && It.Text == "xref") break;
    // Raw items are skipped because compressed bytes could happen to end like an object header.
    // The size test requires something in front of the six characters of " 0 obj".
    if (!It.Raw && It.Text.size() > 6 && It.Text.ends_with(" 0 obj")) {
      char B[32];
      // The text is 18 characters, and with CR LF it makes the 20 bytes that the format fixes for
      // each entry.
      std::snprintf(B, sizeof B, "%.10lld 00000 n", static_cast<long long>(ALen));
      ABlockLast.Add(B);
      ++ACnt;
    }
    // The item is indexed afresh because Add on this same store may have reallocated FItems and
    // left It dangling. The 2 is the CR LF that SaveToStream writes after every item, so the two
    // methods must agree.
    ALen += int64_t(FItems[I].Text.size()) + 2;
  }
}

void TpdfStrings::SaveToStream(TStream& AStream) const {
  std::string Piece;
  for (const TItem& It : FItems) {
    // A large item is written directly instead of being copied into Piece. What Piece holds goes
    // out first, or the bytes would change order and the offsets from AddXref would no longer
    // match.
    if (It.Text.size() >= PdfWritePiece) {
      if (!Piece.empty()) AStream.WriteBuffer(Piece.data(), int64_t(Piece.size()));
      Piece.clear();
      AStream.WriteBuffer(It.Text.data(), int64_t(It.Text.size()));
      AStream.WriteBuffer("\r\n", 2);
      continue;
    }
    Piece += It.Text;
    Piece += "\r\n";
    if (Piece.size() > PdfWritePiece) {
      AStream.WriteBuffer(Piece.data(), int64_t(Piece.size()));
      Piece.clear();
    }
  }
  if (!Piece.empty()) AStream.WriteBuffer(Piece.data(), int64_t(Piece.size()));
}

void TpdfStrings::Insert(int32_t AIndex, std::string S) {
  AIndex = std::clamp(AIndex, 0, Count());
  FItems.insert(FItems.begin() + AIndex, TItem{std::move(S), false});
  if (FStreamIndex >= AIndex) ++FStreamIndex;
}

void TpdfStrings::Set(int32_t AIndex, std::string S) {
  FItems[size_t(AIndex)] = {std::move(S), false};
}

void TpdfStrings::Clear() {
  FItems.clear();
  FStreamIndex = -1;
  FStream.SetSize(0);
}

// ---- half-byte writer ----

void TFlate::PutByte(uint8_t AValue) {
  TpdfStream& S = FContainer.GetStream();
  const int64_t At = FIndex / 2;
  if (At >= S.GetCapacity()) S.SetCapacity(At + 1 + At / 4);
  S.Memory()[At] = AValue;
  FIndex += 2;
}

void TFlate::PutChar(uint8_t AValue) {
  TpdfStream& S = FContainer.GetStream();
  const int64_t At = FIndex / 2;
  if (At >= S.GetCapacity()) S.SetCapacity(At + 1 + At / 4);
  uint8_t& B = S.Memory()[At];
  // The first half clears the rest of the byte and the second keeps the high half: 0xA followed by
  // 0x3 gives 0xA3.
  if (FIndex % 2 == 0)
    B = uint8_t((AValue & 0x0F) << 4);
  else
    B = uint8_t((B & 0xF0) | (AValue & 0x0F));
  ++FIndex;
}

// ---- writer ----

TkvPDFExport::TkvPDFExport() = default;

void TkvPDFExport::Init(TkvCADImage* ACADImage) {
  TkvSimpleExport::Init(ACADImage);
  SetLayoutExportMode(lemAllPaperSpaces);
  FQuality = DefaultExportParams.Quality;
  const double M = DefaultExportParams.Margin;
  FMargins = {M, M, M, M};
  FPageWidth = FUserWidth = 210;
  FPageHeight = FUserHeight = 297;
}

void TkvPDFExport::ApplyParams(const TkvExportParams& AExportParams) {
  TkvSimpleExport::ApplyParams(AExportParams);
  // The user size is only stored here; BeginLayout makes it the page size, unless plot settings
  // supply one.
  FUserWidth = AExportParams.PageWidth;
  FUserHeight = AExportParams.PageHeight;
  const double M = AExportParams.Margin;
  FMargins = {M, M, M, M};
  FQuality = AExportParams.Quality;
  FTitle = AExportParams.Title;
  FAuthor = AExportParams.Author;
  FSubject = AExportParams.Subjct;
  FKeywords = AExportParams.Keywords;
  SetUsePlotSetting(AExportParams.UseExtentsFromPlotSettings);
  AdjustQuality();
}

void TkvPDFExport::AdjustQuality() {
  // Written this way round so that NaN is refused as well as zero and negative values, before the
  // divisions below.
  if (!(FQuality > 0)) return;
  const double M = std::max(FPageWidth - std::fabs(FMargins.Left + FMargins.Right),
                            FPageHeight - std::fabs(FMargins.Top + FMargins.Bottom));
  SetXSize(PdfNearest(M / FQuality));
  TRect R;
  TkvSimpleExport::GetExportRect(R);
  const int32_t S = std::min(R.Right - R.Left, R.Bottom - R.Top);
  // A drawing with no extent along a side keeps its quality (0 would put every point at 0).
  if (S > 0 && S < PdfThinSide) FQuality = S * FQuality / PdfThinSide;
}

void TkvPDFExport::FitToPage(double ALength) {
  SetXSize(PdfNearest(ALength / FQuality));
}

void TkvPDFExport::GetExportRect(TRect& ARect) const {
  if (FHasPageRect)
    ARect = FPageRect;
  else
    TkvSimpleExport::GetExportRect(ARect);
}

void TkvPDFExport::DoExport(TStream& S) {
  // The stores and page list are emptied so that an exporter can save more than once. Without a
  // page rectangle, GetExportRect answers the base one until PlacePage has run.
  FData.Clear();
  FResources.Clear();
  FImages.Clear();
  FImgNum = 0;
  FPages.clear();
  FHasPageRect = false;
  // FQuality is a divisor throughout the page setup, so an unusable value is replaced before any
  // page begins.
  if (!(FQuality > 0) || !std::isfinite(FQuality)) FQuality = DefaultExportParams.Quality;
  const int32_t N = GetLayoutsExportCount();

  FData.AddStringsArray({"%PDF-1.4", "1 0 obj", "<< /Type /Catalog",
                         "/ViewerPreferences << /PrintScaling /None >>", "/Pages 2 0 R", ">>",
                         "endobj", "2 0 obj", "<< /Type /Pages", "/Kids"});
  std::string Kids = "[";
  for (int32_t I = 0; I < N; ++I) {
    if (I) Kids += ' ';
    Kids += std::to_string(2 * I + 4) + " 0 R";
  }
  FData.Add(Kids + "]");
  FData.AddStringsArray(
      {"/Count " + std::to_string(N), ">>", "endobj", "3 0 obj", "<<",
       "/Title(" + PdfInfoText(FTitle) + ")", "/Author(" + PdfInfoText(FAuthor) + ")",
       "/Creator(" + PdfInfoText(FCreator) + ")", "/Producer(" + PdfInfoText(FProducer) + ")",
       "/Subject(" + PdfInfoText(FSubject) + ")", "/Keywords(" + PdfInfoText(FKeywords) + ")", ">>",
       "endobj"});
  // The image dictionary stays open during the export so that ExpImageUV can add its names; it is
  // closed right after. With two layouts this is object 8, following the last content stream, 7.
  FResources.AddStringsArray({PdfObj(2 * N + 4), "<<", "/XObject", "<<"});
  {
    TDecimalSeparatorScope Dot('.');
    TkvSimpleExport::DoExport(S);
  }
  FResources.AddStringsArray({">>", ">>", "endobj"});

  const int32_t XrefAt = FImages.Count();
  // The empty line is kept for the table's range, which is known only once the entries have been
  // counted. The third line is entry 0, the head of the free list.
  FImages.AddStringsArray({"xref", "", "0000000000 65535 f"});
  int64_t Len = 0;
  int32_t Cnt = 0;
  // Len runs on through the three calls, so their order must be that of the SaveToStream calls
  // below. In FImages counting stops at "xref", which leaves Len as the offset needed for
  // "startxref".
  FData.AddXref(FImages, Len, Cnt);
  FResources.AddXref(FImages, Len, Cnt);
  FImages.AddXref(FImages, Len, Cnt);
  // The extra one is entry 0. One layout with one image has objects 1 to 7, so the range reads "0
  // 8" and the trailer's size is 8.
  FImages.Set(XrefAt + 1, "0 " + std::to_string(Cnt + 1));
  FImages.AddStringsArray({"trailer", "<< /Size " + std::to_string(Cnt + 1), "/Root 1 0 R",
                           "/Info 3 0 R", ">>", "startxref", std::to_string(Len)});

  FData.SaveToStream(S);
  FResources.SaveToStream(S);
  FImages.SaveToStream(S);
  S.WriteBuffer("%%EOF", 5);
}

void TkvPDFExport::BeginLayout(int32_t AIndex) {
  const int32_t N = GetLayoutsExportCount();
  double W = FUserWidth, H = FUserHeight;
  const TkvDXFLayout* L = GetCurrentLayout();
  if (GetUsePlotSetting() && L && L->UsingPlotSettings()) {
    const TkvDXFPlotSettings* PS = L->GetPlotSettings();
    W = PS->GetPlotPaperSize().X;
    H = PS->GetPlotPaperSize().Y;
    const TkvPlotRotation Rot = PS->GetPlotRotation();
    // The paper size is given unrotated, so a quarter turn exchanges width and height; other
    // rotations keep them.
    if (Rot == pr90DegreesCounterCW || Rot == pr90DegreesCW) std::swap(W, H);
  }
  FPageWidth = W;
  FPageHeight = H;

  std::string MediaBox = "/MediaBox [0 0 ";
  // The box is in points: 210 x 297 mm becomes 595.28 x 841.89.
  AppendFixed2(MediaBox, W / PdfMMPerPoint);
  MediaBox += ' ';
  AppendFixed2(MediaBox, H / PdfMMPerPoint);
  MediaBox += ']';
  // The page object is completed here, while the dictionary of the content object is left open for
  // BeginStream to finish. These lines must come before BeginStream, since later text goes into
  // the stream.
  FData.AddStringsArray({PdfObj(2 * AIndex + 4), "<< /Type /Page", "/Parent 2 0 R", MediaBox,
                         "/Contents " + std::to_string(2 * AIndex + 5) + " 0 R",
                         "/Resources " + std::to_string(2 * N + 4) + " 0 R", ">>", "endobj",
                         PdfObj(2 * AIndex + 5), "<<"});
  FData.BeginStream();
  // A negative value matches no real width, so the first path of the page writes its own; a new
  // content stream inherits nothing from the previous page.
  FTmpLW = -1.0;
  PlacePage(W, H);

  const TColor Bg = GetBackgroundColor() & 0xFFFFFF;
  // White is taken as the colour of the paper and needs no fill. Any other colour covers the whole
  // page, margins included, and must come first so that the drawing lies on top.
  if (Bg != 0xFFFFFF) {
    FillColorChanged(Bg);
    const TRect R{0, 0, PdfNearest(W / PdfMMPerPoint / FQuality),
                  PdfNearest(H / PdfMMPerPoint / FQuality)};
    ExpFillRgn(&R, 1);
  }
}

void TkvPDFExport::PlacePage(double W, double H) {
  SetXScale(72 / 25.4);
  TF2DRect M = FMargins;
  TFRect Src;
  GetSourceRect(Src);
  const bool Plot = GetCADImage().GetUsePlotSetting();
  // With plot settings in use and no clipping rectangle, the margins are dropped.
  if (!GetCADImage().GetClippingRect() && Plot) M = {};
  const double SrcH = std::fabs(Src.Bottom - Src.Top);
  // A source without height would divide by zero, so it is treated as square.
  const double Ratio = SrcH != 0 ? (Src.Right - Src.Left) / SrcH : 1;
  const double MW = std::fabs(M.Left + M.Right), MH = std::fabs(M.Top + M.Bottom);
  const double ToMM = FQuality * PdfMMPerPoint;
  TRect T;
  // The ratio only picks which side is tried first; the result is then measured in millimetres and
  // the other side is used if it runs over the page. On 210 x 297 a ratio of 2 compares 594 with
  // 105 and starts with the width, a ratio of 0.5 compares 148.5 with 420 and starts with the
  // height.
  if (H * Ratio > W / Ratio) {
    FitToPage(W - MW);
    TkvSimpleExport::GetExportRect(T);
    if ((T.Bottom - T.Top) * ToMM > H) {
      FitToPage(H - MH);
      TkvSimpleExport::GetExportRect(T);
    }
  } else {
    FitToPage(H - MH);
    TkvSimpleExport::GetExportRect(T);
    if ((T.Right - T.Left) * ToMM > W) {
      FitToPage(W - MW);
      TkvSimpleExport::GetExportRect(T);
    }
  }
  // Both centres are rounded before subtracting, so the rectangle moves by whole units and keeps
  // its size. At quality 0.025 a 210 mm page has its centre at 11906, and a rectangle from 0 to
  // 20000 moves right by 1906.
  if (!Plot) {
    const int32_t CX = PdfNearest(W / PdfMMPerPoint / FQuality / 2);
    const int32_t CY = PdfNearest(H / PdfMMPerPoint / FQuality / 2);
    const int32_t GX = PdfNearest((double(T.Right) + T.Left) / 2);
    const int32_t GY = PdfNearest((double(T.Bottom) + T.Top) / 2);
    T = {T.Left + CX - GX, T.Top + CY - GY, T.Right + CX - GX, T.Bottom + CY - GY};
  }
  FPageRect = T;
  FHasPageRect = true;
  FPages.push_back({W, H, T});
}

void TkvPDFExport::EndLayout(int32_t AIndex) {
  FData.EndStream();
}

// ---- content ----

void TkvPDFExport::PenColorChanged(TColor AColor) {
  std::string S;
  AppendFixed2(S, (AColor & 0xFF) / 255.0);
  S += ' ';
  AppendFixed2(S, ((AColor >> 8) & 0xFF) / 255.0);
  S += ' ';
  AppendFixed2(S, ((AColor >> 16) & 0xFF) / 255.0);
  S += " RG";
  FData.Add(S);
}

void TkvPDFExport::FillColorChanged(TColor AColor) {
  std::string S;
  AppendFixed2(S, (AColor & 0xFF) / 255.0);
  S += ' ';
  AppendFixed2(S, ((AColor >> 8) & 0xFF) / 255.0);
  S += ' ';
  AppendFixed2(S, ((AColor >> 16) & 0xFF) / 255.0);
  S += " rg";
  FData.Add(S);
}

void TkvPDFExport::AddPathPoints(const TPoint* Points, int32_t Count) {
  const double PW = GetPenWidth();
  std::string S;
  // The width has to be written before the path starts, because PDF allows no state operators
  // between a path's construction and its painting.
  if (FTmpLW != PW) {
    AppendFixed2(S, PW);
    S += " w";
    FData.Add(S);
    FTmpLW = PW;
  }
  const TPoint* Last = nullptr;
  for (int32_t I = 0; I < Count; ++I) {
    const TPoint& P = Points[I];
    // Repeated neighbours are dropped, so A, A, B gives one "m" and one "l". A figure of two
    // points keeps both, which StrokeDot relies on for its path of no length.
    if (Last && Count > 2 && P.X == Last->X && P.Y == Last->Y) continue;
    S.clear();
    AppendFixed2(S, P.X * FQuality);
    S += ' ';
    AppendFixed2(S, P.Y * FQuality);
    S += Last ? " l" : " m";
    FData.Add(S);
    Last = &P;
  }
}

// Goes back to width 0, the thinnest line, after a wide one. Runs of zero-width lines then need no
// width operator, and nothing is written when the width is already 0 or not yet set.
void TkvPDFExport::ResetLineWidth() {
  if (FTmpLW > 0) {
    FData.Add("0 w");
    FTmpLW = 0;
  }
}

void TkvPDFExport::StrokeFigure(const TPoint* Points, int32_t Count) {
  if (Count <= 0) return;
  AddPathPoints(Points, Count);
  FData.Add("S");
  ResetLineWidth();
}

void TkvPDFExport::StrokeDot(const TPoint& P) {
  // A path of no length is painted only with round caps: a dot of the line's width. The cap is
  // put back at once, for the lines that follow.
  FData.Add("1 J");
  const TPoint Twice[2] = {P, P};
  StrokeFigure(Twice, 2);
  FData.Add("0 J");
}

void TkvPDFExport::ExpPolyline(const TPoint* Points, int32_t Count) {
  if (IsDotFigure(Points, Count)) return StrokeDot(Points[0]);
  StrokeFigure(Points, Count);
}

void TkvPDFExport::ExpPolygon(const TPoint* Points, int32_t Count) {
  if (Count <= 0) return;
  AddPathPoints(Points, Count);
  FData.Add("f"); // a fill alone: a stroke after it would have no path left
  ResetLineWidth();
}

void TkvPDFExport::ExpPolyPolyline(const TPoint* Points, const int32_t* Counts, int32_t Count) {
  if (IsDotFigure(Points, FigurePointCount(Counts, Count))) return StrokeDot(Points[0]);
  for (int32_t I = 0; I < Count; ++I) {
    // A count of zero or less draws nothing and must not move Points backwards, hence the maximum
    // below.
    StrokeFigure(Points, Counts[I]);
    Points += std::max(Counts[I], 0);
  }
}

// All figures are gathered into one path and painted once with the even-odd rule, so a figure
// inside another becomes a hole. The pen width stays the same during the loop, so only the first
// figure can write it and no "w" falls inside the path.
void TkvPDFExport::ExpPolyPolygon(const TPoint* Points, const int32_t* Counts, int32_t Count) {
  bool Any = false;
  for (int32_t I = 0; I < Count; ++I) {
    if (Counts[I] <= 0) continue;
    AddPathPoints(Points, Counts[I]);
    FData.Add("h");
    Points += Counts[I];
    Any = true;
  }
  // A paint operator needs a path, so nothing is written if every figure was empty.
  if (!Any) return;
  FData.Add("f*");
  ResetLineWidth();
}

void TkvPDFExport::AddRects(const TRect* P, int32_t Count) {
  std::string S;
  for (int32_t I = 0; I < Count; ++I) {
    const TRect& R = P[I];
    S.clear();
    for (double V :
         {double(R.Left), double(R.Top), double(R.Right) - R.Left, double(R.Bottom) - R.Top}) {
      AppendFixed2(S, V * FQuality);
      S += ' ';
    }
    S += "re";
    FData.Add(S);
  }
}

void TkvPDFExport::ExpFillRgn(const TRect* P, int32_t Count) {
  if (Count <= 0) return;
  AddRects(P, Count);
  FData.Add("f");
}

void TkvPDFExport::ExpClipRgn(const TRect* P, int32_t Count) {
  if (Count <= 0) {
    // An empty region lets nothing through.
    const TRect Nothing{0, 0, 0, 0};
    AddRects(&Nothing, 1);
  } else {
    AddRects(P, Count);
  }
  // "W" intersects with the clip already in force and "n" ends the path unpainted. The clip can
  // therefore only shrink until a "Q" brings back the saved one.
  FData.Add("W n");
}

void TkvPDFExport::ExpSaveDC() {
  FData.Add("q");
}

void TkvPDFExport::ExpRestoreDC() {
  FData.Add("Q");
  // "Q" puts back the width and colours of the matching "q"; the walk goes on with the ones it
  // set last, so they are written again.
  FTmpLW = -1.0;
  if (GetPenColor() != ExportNoColor) PenColorChanged(GetPenColor());
  if (GetFillColor() != ExportNoColor) FillColorChanged(GetFillColor());
}

void TkvPDFExport::ExpImage(const TRect& R, TGraphic& AImage) {
  ExpImageUV({R.Left, R.Top}, {R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}, AImage);
}

void TkvPDFExport::ExpImageUV(const TPoint& APoint1, const TPoint& APoint2, const TPoint& APoint3,
                              const TPoint& APoint4, TGraphic& AImage) {
  // Every early return comes before the image is given a number and a name, so a skipped image
  // leaves no gap in the numbering and no name without an object.
  if (AImage.GetWidth() <= 5 || AImage.GetHeight() <= 5 || IsTooBig(AImage)) return;
  TkvBMAdapter Adapter;
  Adapter.Assign(AImage);
  const TPixelFormat Format = Adapter.GetPixelFormat();
  const int32_t Bpc = PdfBitsPerComponent(Format);
  if (Bpc == 0) return;
  const int32_t W = Adapter.GetWidth(), H = Adapter.GetHeight();
  if (W < 1000 && H < 1000) Adapter.SetROP(SRCCOPY);
  const TBitmap& Bits = Adapter.GetBitmap();
  const int32_t PixelBits = PixelFormatBits(Format);
  const bool Indexed = PixelBits <= 8;
  std::vector<TRGBQuad> Table;
  if (Indexed) {
    Table = Bits.GetColorTable();
    // A table may hold more colours than the indexes can reach; it is cut to 2, 16 or 256 entries.
    Table.resize(std::min(Table.size(), size_t(1) << PixelBits));
    if (Table.empty()) return; // indexes without colours
  }

  const int32_t N = GetLayoutsExportCount();
  // Images are numbered after the resource object: with two layouts the first is 9. The object
  // goes to FImages, a separate store, so the page's stream in FData can stay open meanwhile.
  const std::string K = std::to_string(2 * N + 5 + FImgNum);
  FResources.Add(" /Im" + K + " " + K + " 0 R");
  FImages.AddStringsArray({K + " 0 obj",
                           "<< /Type /XObject /Subtype /Image /Width " + std::to_string(W) +
                               " /Height " + std::to_string(H),
                           "/BitsPerComponent " + std::to_string(Bpc)});
  if (!Indexed) {
    FImages.Add("/ColorSpace /DeviceRGB");
  } else {
    const int32_t C = int32_t(Table.size());
    // PDF wants the highest index here, not the number of colours: 255 for a full table of 256.
    FImages.Add("/ColorSpace [/Indexed /DeviceRGB " + std::to_string(C - 1));
    const int32_t Step = C <= 16 ? 4 : 16;
    std::string Line = "<";
    for (int32_t I = 0; I < C; ++I) {
      // Lines are broken counting from the end, so a short line comes first: 10 colours give lines
      // of 2, 4 and 4.
      if (I > 0 && (C - I) % Step == 0) {
        FImages.Add(Line);
        Line.clear();
      }
      Line += ' ';
      Line += PdfHexColor(Table[size_t(I)]);
    }
    FImages.Add(Line);
    FImages.Add(">]");
  }

  FImages.BeginStream();
  TpdfStream& Buf = FImages.GetStream();
  Buf.SetCapacity(int64_t(H) * (int64_t(W) * Bpc / 8 + 1) * (PixelBits > 8 ? 3 : 1));
  // The writer is shared by all images, so it goes back to the start of the emptied buffer.
  FCompressor.SetIndex(0);
  TFlate& F = FCompressor;
  for (int32_t Y = 0; Y < H; ++Y) {
    const uint8_t* Row = Bits.GetScanLine(Y);
    switch (Format) {
    case pf1bit:
    case pf4bit:
    case pf8bit:
      // Copies only the bytes that hold pixels, since PDF rows end at a byte boundary and carry no
      // further padding. A row of 13 one-bit pixels takes 2 bytes.
      for (int32_t I = 0, NB = (W * PixelBits + 7) / 8; I < NB; ++I)
        F.PutByte(Row[I]);
      break;
    case pf24bit:
    case pf32bit: {
      // The step skips the fourth byte of a 32 bit pixel, which is not written.
      const int32_t Step = PixelBits / 8;
      for (int32_t X = 0; X < W; ++X) {
        const uint8_t* Px = Row + X * Step; // blue, green, red
        F.PutByte(Px[2]);
        F.PutByte(Px[1]);
        F.PutByte(Px[0]);
      }
      break;
    }
    case pf15bit:
    case pf16bit: {
      // The shifts bring the top 4 bits of each channel to the bottom, and PutChar masks off the
      // rest. In the 16 bit format 0xF800, full red, gives F, 0, 0.
      const int RS = Format == pf15bit ? 11 : 12, GS = Format == pf15bit ? 6 : 7;
      for (int32_t X = 0; X < W; ++X) {
        const uint16_t V = uint16_t(Row[2 * X] | Row[2 * X + 1] << 8);
        F.PutChar(uint8_t(V >> RS));
        F.PutChar(uint8_t(V >> GS));
        F.PutChar(uint8_t(V >> 1));
      }
      // Each row must begin on a whole byte. Seven pixels make 21 half bytes, so one more fills up
      // 11 bytes.
      if (W % 2) F.PutChar(0);
      break;
    }
    default:
      break;
    }
  }
  // The writer fills the memory without changing the size, and EndStream compresses only what the
  // size covers. The index counts half bytes, hence the division.
  Buf.SetSize((F.GetIndex() + 1) / 2);
  FImages.EndStream();

  // The unit square onto the image: origin the first corner, axes towards the second and the
  // fourth. Only an edge of no length leaves the image unplaced (identity).
  const TFPoint Origin{double(APoint1.X), double(APoint1.Y), 0};
  const TFPoint XAxis{double(APoint2.X - APoint1.X), double(APoint2.Y - APoint1.Y), 0};
  const TFPoint YAxis{double(APoint4.X - APoint1.X), double(APoint4.Y - APoint1.Y), 0};
  TFMatrix M;
  if ((XAxis.X != 0 || XAxis.Y != 0) && (YAxis.X != 0 || YAxis.Y != 0))
    M = MakeImageMatrix(Origin, YAxis, XAxis, 1, 1);
  std::string S;
  for (double V : {M.EX.X, M.EX.Y, M.EY.X, M.EY.Y, M.E0.X, M.E0.Y}) {
    AppendFixed2(S, V * FQuality);
    S += ' ';
  }
  S += "cm";
  // "q" and "Q" confine the matrix to this image. Nothing between them sets a width or colour, so
  // unlike in ExpRestoreDC nothing has to be written again.
  FData.AddStringsArray({"q", S, "/Im" + K + " Do", "Q"});
  ++FImgNum;
}
