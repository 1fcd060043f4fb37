#pragma once
// The SVG 1.1 writer: a fixed prologue, then every primitive of the exported layouts as one
// element (line, polyline, path, rect, or an embedded JPEG image), the first layout shown and
// every further one as a hidden group. The viewBox is 0 0 65535 65535 and the first layout's
// longer side fills it; device Y grows downward. Text arrives as glyph outlines and becomes
// filled paths; clipping and line styles are not written, and every stroke has one fixed width.
// A stroke of one point (a drawing's point) is a line of no length with round ends: a dot.
// The document is written as text, byte for byte, not through the XML writer.
#include <cstdint>
#include <string>
#include <string_view>

#include "export/ElementExport.h"

class TWriteBehind;

class TkvCADtoSVG : public TkvElementExport {
  KV_EXPORT_CLASS(TkvCADtoSVG)
public:
  void Init(TkvCADImage* ACADImage) override;

  double GetPrecision() const { return FPrecision; }
  // Factor on every written coordinate; 0 or less gives 1.
  void SetPrecision(double AValue) { FPrecision = AValue > 0 ? AValue : 1.0; }
  // True leaves the stroke width out of every style. (Hides the inherited null pen width.)
  bool GetNullWidth() const { return FNullWidth; }
  void SetNullWidth(bool AValue) { FNullWidth = AValue; }

  void BeginLayout(int32_t AIndex) override;
  void EndLayout(int32_t AIndex) override;

  void ExpPolyline(const TPoint* Points, int32_t Count) override;
  void ExpPolygon(const TPoint* Points, int32_t Count) override;
  void ExpPolyPolyline(const TPoint* Points, const int32_t* Counts, int32_t Count) override;
  void ExpPolyPolygon(const TPoint* Points, const int32_t* Counts, int32_t Count) override;
  void ExpFillRgn(const TRect* P, int32_t Count) override;
  void ExpImage(const TRect& R, TGraphic& AImage) override;
  void ExpImageUV(const TPoint& APoint1, const TPoint& APoint2, const TPoint& APoint3,
                  const TPoint& APoint4, TGraphic& AImage) override;

protected:
  void DoExport(TStream& S) override;

private:
  void Put(std::string_view AText);
  void PutNumber(double AValue);
  // "X,Y " for each point, AFirst before the first and AOther before every further one (0:
  // nothing).
  void PutPoints(const TPoint* Points, int32_t Count, char AFirst, char AOther);
  void PutStyle();
  // ARound: round line ends.
  void PutLine(const TPoint& A, const TPoint& B, bool ARound = false);
  void PutFigure(const TPoint* Points, int32_t Count, bool AClosed);
  void PutPath(const TPoint* Points, const int32_t* Counts, int32_t Count, bool AClosed);
  void Flush();

  struct TkvSvgStyleKey {
    bool HasLine, HasFill;
    TColor Line, Fill;
    bool operator==(const TkvSvgStyleKey&) const = default;
  };

  TWriteBehind* FWriter = nullptr; // takes FOut in pieces, set with FStream
  std::string FOut;
  std::string FStyle; // the style attribute last written, for FStyleKey
  TkvSvgStyleKey FStyleKey{};
  bool FStyleValid = false;
  double FPrecision = 1.0;
  bool FNullWidth = false;
};
