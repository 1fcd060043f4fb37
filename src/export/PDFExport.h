#pragma once
// The PDF 1.4 writer: a page per exported layout (the user's page size, or the layout's plot
// paper), each with one Flate-compressed content stream of path operators in points with Y
// upward, raster images as image objects shared in one resource dictionary, and an information
// dictionary. A stroke of one point (a drawing's point) is a path of no length with round caps: a
// dot of the line's width. The whole file is built in memory as three line stores (pages,
// resources, images with the cross-reference table) and written at the end, so a failed save
// writes nothing.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "export/CADExportSimple.h"
#include "foundation/kvRecords.h"

// A byte buffer whose capacity only grows.
class TpdfStream {
public:
  int64_t GetSize() const { return FSize; }
  // Enlarges the capacity when it is smaller than ANewSize (never shrinks it), sets the size and
  // puts the position at the new end.
  void SetSize(int64_t ANewSize);
  int64_t GetCapacity() const { return int64_t(FData.size()); }
  void SetCapacity(int64_t AValue);
  int64_t GetPosition() const { return FSize; }
  void Append(const void* AData, size_t ACount);
  uint8_t* Memory() { return FData.data(); }
  const uint8_t* Memory() const { return FData.data(); }

private:
  std::vector<uint8_t> FData; // its size is the capacity
  int64_t FSize = 0;
};

// Lines of a PDF file, some of them raw stream bytes. While a stream is open, added text goes to
// the stream's buffer instead of the lines.
class TpdfStrings {
public:
  // With no open stream, adds a line; with one, appends the text and CR LF to the buffer.
  // Answers the line count.
  int32_t Add(std::string_view S);
  void AddStringsArray(std::initializer_list<std::string_view> AStrings);
  // Adds a placeholder line, ">>" and "stream", and empties the buffer.
  void BeginStream();
  // The buffer zlib-compressed as one raw item; the placeholder becomes the filter and length
  // entry; then "endstream" and "endobj".
  void EndStream();
  bool GetInStream() const { return FStreamIndex >= 0; }
  // For each line "N 0 obj" up to a line "xref": an entry at the byte offset ALen into
  // ABlockLast, ACnt counted; ALen grows by every item's bytes and its CR LF.
  void AddXref(TpdfStrings& ABlockLast, int64_t& ALen, int32_t& ACnt) const;
  // Every item followed by CR LF, in pieces of about 8 MiB.
  void SaveToStream(TStream& AStream) const;
  // Inserts a text line before AIndex (an open stream's placeholder moves with it).
  void Insert(int32_t AIndex, std::string S);
  void Set(int32_t AIndex, std::string S);
  void Clear();
  int32_t Count() const { return int32_t(FItems.size()); }
  const std::string& operator[](int32_t AIndex) const { return FItems[size_t(AIndex)].Text; }
  bool IsRaw(int32_t AIndex) const { return FItems[size_t(AIndex)].Raw; }
  TpdfStream& GetStream() { return FStream; }

private:
  struct TItem {
    std::string Text; // a line, or raw bytes
    bool Raw = false;
  };
  std::vector<TItem> FItems;
  TpdfStream FStream;
  int32_t FStreamIndex = -1; // the open stream's placeholder line; -1 when none is open
};

// Writes image samples as bytes or half bytes straight into the buffer of its container's
// stream, whose capacity the caller sets beforehand.
class TFlate {
public:
  explicit TFlate(TpdfStrings& AContainer) : FContainer(AContainer) {}
  void PutByte(uint8_t AValue);
  // The low 4 bits, high half of a byte first.
  void PutChar(uint8_t AValue);
  int64_t GetIndex() const { return FIndex; }
  void SetIndex(int64_t AValue) { FIndex = AValue; }

private:
  TpdfStrings& FContainer;
  int64_t FIndex = 0; // in half bytes
};

class TkvPDFExport : public TkvSimpleExport {
  KV_EXPORT_CLASS(TkvPDFExport)
public:
  TkvPDFExport();
  void Init(TkvCADImage* ACADImage) override;
  // Page size, margins, quality, information strings and plot-settings use of the record, then
  // AdjustQuality.
  void ApplyParams(const TkvExportParams& AExportParams) override;
  // A drawing whose short side would span fewer than 3000 device units gets finer units.
  void AdjustQuality();

  // The layouts selected for the save.
  int32_t GetLayoutsCount() const { return GetLayoutsExportCount(); }
  double GetQuality() const { return FQuality; }
  void SetQuality(double AValue) { FQuality = AValue; }
  double GetPageWidth() const { return FPageWidth; }
  double GetPageHeight() const { return FPageHeight; }
  double GetUserWidth() const { return FUserWidth; }
  void SetUserWidth(double AValue) { FUserWidth = AValue; }
  double GetUserHeight() const { return FUserHeight; }
  void SetUserHeight(double AValue) { FUserHeight = AValue; }
  const TF2DRect& GetMargins() const { return FMargins; }
  void SetMargins(const TF2DRect& AValue) { FMargins = AValue; }
  const std::string& GetAuthor() const { return FAuthor; }
  void SetAuthor(const std::string& AValue) { FAuthor = AValue; }
  const std::string& GetProducer() const { return FProducer; }
  void SetProducer(const std::string& AValue) { FProducer = AValue; }
  const std::string& GetCreator() const { return FCreator; }
  void SetCreator(const std::string& AValue) { FCreator = AValue; }
  const std::string& GetTitle() const { return FTitle; }
  void SetTitle(const std::string& AValue) { FTitle = AValue; }
  const std::string& GetSubject() const { return FSubject; }
  void SetSubject(const std::string& AValue) { FSubject = AValue; }
  const std::string& GetKeywords() const { return FKeywords; }
  void SetKeywords(const std::string& AValue) { FKeywords = AValue; }

  // Millimetres per point: pen widths reach the writer in points.
  double GetMMToPixel() const override { return 25.4 / 72; }
  bool IsFlipY() const override { return true; }
  // The page's target rectangle, fitted and centred when its page began; before any page, the
  // base rectangle.
  void GetExportRect(TRect& ARect) const override;
  void BeginLayout(int32_t AIndex) override;
  void EndLayout(int32_t AIndex) override;
  void FillColorChanged(TColor AColor) override;
  void PenColorChanged(TColor AColor) override;

  void ExpPolyline(const TPoint* Points, int32_t Count) override;
  void ExpPolygon(const TPoint* Points, int32_t Count) override;
  void ExpPolyPolyline(const TPoint* Points, const int32_t* Counts, int32_t Count) override;
  void ExpPolyPolygon(const TPoint* Points, const int32_t* Counts, int32_t Count) override;
  void ExpFillRgn(const TRect* P, int32_t Count) override;
  void ExpClipRgn(const TRect* P, int32_t Count) override;
  void ExpImage(const TRect& R, TGraphic& AImage) override;
  void ExpImageUV(const TPoint& APoint1, const TPoint& APoint2, const TPoint& APoint3,
                  const TPoint& APoint4, TGraphic& AImage) override;
  void ExpSaveDC() override;
  void ExpRestoreDC() override;

  // The pages of the last save: size in millimetres and target rectangle in device units.
  struct TpdfPage {
    double Width = 0, Height = 0;
    TRect Target{};
  };
  const std::vector<TpdfPage>& GetPages() const { return FPages; }

protected:
  void DoExport(TStream& S) override;

private:
  void AddPathPoints(const TPoint* Points, int32_t Count);
  void StrokeFigure(const TPoint* Points, int32_t Count);
  void StrokeDot(const TPoint& P);
  void ResetLineWidth();
  void AddRects(const TRect* P, int32_t Count);
  void FitToPage(double ALength);
  // Fits the drawing into the page (less the margins) and centres it, unless plot settings place
  // it.
  void PlacePage(double W, double H);

  TpdfStrings FData;
  TpdfStrings FResources;
  TpdfStrings FImages;
  int32_t FImgNum = 0;
  TFlate FCompressor{FImages};
  double FQuality = 0.025;
  double FPageWidth = 210;
  double FPageHeight = 297;
  double FUserWidth = 210;
  double FUserHeight = 297;
  TF2DRect FMargins{5, 5, 5, 5};
  double FTmpLW = -1.0;
  std::string FAuthor = "Brenmoor";
  std::string FProducer = "Quarnelworks";
  std::string FCreator = "Quarnelworks";
  std::string FTitle = "Layout";
  std::string FSubject;
  std::string FKeywords;
  std::vector<TpdfPage> FPages;
  TRect FPageRect{};
  bool FHasPageRect = false;
};
