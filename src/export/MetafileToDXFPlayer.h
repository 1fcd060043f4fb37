#pragma once
// The metafile player of the metafile-to-DXF converter: keeps the device-context state that the
// records change (transforms, map mode, objects, clip, path, saved states) and turns every
// drawing record into a drawing record of the converter's Add* operations. It draws nothing.
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "export/MetafileToDXFData.h"
#include "export/MetafileToDXFRegion.h"
#include "platform/Types.h"

class TDC;
class TMetafile;
class TkvDXFExport;
class TkvExpDXFPath;

// The player's GDI objects, each built from the record that creates it. Objects are shared: a
// deleted object that is still selected or saved lives on.
class TkvGDI {
public:
  virtual ~TkvGDI() = default;
};

class TkvFont : public TkvGDI {
public:
  // EMR_EXTCREATEFONTINDIRECTW; the face name is normalised.
  explicit TkvFont(std::span<const uint8_t> ARecord);
  double OffsetX() const;
  double OffsetY() const;
  std::string FName;
  uint8_t FCharSet = 0;
  int32_t FHeight = 0, FWidth = 0, FEscapement = 0;
  bool FBold = false, FItalic = false, FUnderline = false;
};

class TkvBrush : public TkvGDI {
public:
  TkvBrush(uint32_t AColor, TkvHatchStyle AStyle) : FColor(AColor), FHatchStyle(AStyle) {}
  // EMR_CREATEBRUSHINDIRECT.
  explicit TkvBrush(std::span<const uint8_t> ARecord);
  // A brush from a LOGBRUSH's style, colour and hatch.
  static TkvHatchStyle StyleOf(uint32_t AStyle, uint32_t AHatch);
  uint32_t FColor = 0;
  TkvHatchStyle FHatchStyle = hsSolid;
};

class TkvPen : public TkvGDI {
public:
  TkvPen(uint32_t AColor, int32_t AWidth, uint32_t AStyle)
      : FColor(AColor), FWidth(AWidth), FStyle(AStyle) {}
  // EMR_CREATEPEN.
  explicit TkvPen(std::span<const uint8_t> ARecord);
  uint32_t FColor = 0;
  int32_t FWidth = 0;
  uint32_t FStyle = 0;

protected:
  TkvPen() = default;
};

class TkvExtPen : public TkvPen {
public:
  // EMR_EXTCREATEPEN: colour, width and style (masked with 0xF), and its brush.
  explicit TkvExtPen(std::span<const uint8_t> ARecord);
  std::shared_ptr<TkvBrush> FBrush;
};

// An affine world transform.
struct TkvXForm {
  float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
};

class TkvMetafile {
public:
  explicit TkvMetafile(TkvDXFExport* AOwner);
  ~TkvMetafile();
  TkvMetafile(const TkvMetafile&) = delete;
  TkvMetafile& operator=(const TkvMetafile&) = delete;

  // Plays every record of the metafile; the state carries over to the next metafile.
  void ProcessMetafile(const TMetafile& AMetafile);
  // Plays metafile bytes (header to end of file); records that do not validate stop nothing.
  void ProcessBytes(std::span<const uint8_t> ABytes, double AWidth = 0, double AHeight = 0);
  // The converter's Clear: pen line types are registered again.
  void ForgetLineTypes() { FStyles.clear(); }

  TkvDXFExport* Owner() const { return FOwner; }
  bool IsConstructionPath() const { return FIsConstructionPath; }
  TkvExpDXFPath* GetPath() const { return FPath.get(); }
  const TkvXForm& XForm() const { return FXForm; }
  const TkvRegion& ClipRgn() const { return FClipRgn; }

  // The coordinate pipeline.
  TPoint XFormPoint(TPoint P) const;
  TFPoint FlipPoint(TPoint P) const;
  TFPoint PlacePoint(TFPoint P) const;
  TFPoint ScalePoint(TFPoint P) const;
  TPoint LogicalToDevice(TPoint P) const;
  TPoint DeviceToLogical(TPoint P) const;

private:
  struct TSavedDCState;
  void Record(uint32_t AType, std::span<const uint8_t> R);
  void SetMapMode(uint32_t AMode);
  void PenToData();
  void RegisterLineType(uint32_t AStyle);
  // A pen that draws (selected, and not of the null style).
  bool HasPen() const;
  bool SolidBrushOfPen() const;
  bool ClipAllows(const TRect& ABox) const;
  void Fill(uint8_t ABoundaryType);
  void ClipToLines(TPoint A, TPoint B);
  TFPoint Placed(TPoint P) const { return PlacePoint(FlipPoint(XFormPoint(P))); }
  double ExtentSign() const;

  void PolyFigure(uint32_t AType, std::span<const uint8_t> R);
  void PolyPolyFigure(uint32_t AType, std::span<const uint8_t> R);
  void LineTo(std::span<const uint8_t> R);
  void Pixel(std::span<const uint8_t> R);
  void RectangleRecord(std::span<const uint8_t> R);
  void RoundRect(std::span<const uint8_t> R);
  bool EllipseFromBox(const TRect& ABox, TFPoint& U, TFPoint& V);
  void EllipseRecord(std::span<const uint8_t> R);
  void ArcRecord(uint32_t AType, std::span<const uint8_t> R);
  void AngleArc(std::span<const uint8_t> R);
  void CreateObject(uint32_t AType, std::span<const uint8_t> R);
  void SelectObject(uint32_t AIndex);
  void DeleteObject(uint32_t AIndex);
  void SaveDC();
  void RestoreDC(int32_t ARelative);
  void BeginPath();
  void CloseFigure();
  void FillPath();
  void StrokePath();
  void FillRgn(std::span<const uint8_t> R);
  void Text(std::span<const uint8_t> R);

  TkvDXFExport* FOwner;
  uint32_t FAlign = 0;
  std::shared_ptr<TkvBrush> FBrush;
  TkvRegion FClipRgn{this};
  TdxfExportData FData;
  std::unique_ptr<TkvExpDXFPath> FPath;
  bool FIsConstructionPath = false;
  std::shared_ptr<TkvPen> FDfltPen;
  std::shared_ptr<TkvBrush> FDfltBrush;
  std::shared_ptr<TkvFont> FFont;
  uint32_t FMapMode = 1;
  float FMapModeKoef = -1;
  std::vector<std::shared_ptr<TkvGDI>> FObjects;
  std::shared_ptr<TkvPen> FPen;
  TPoint FPenPos{};
  double FMetafileXRatio = 1;
  std::vector<std::unique_ptr<TSavedDCState>> FSavedDCStatus;
  std::set<uint32_t> FStyles;
  uint32_t FTextColor = 0;
  TSize FViewExt{1, 1};
  TPoint FViewOrg{};
  TSize FWinExt{1, 1};
  TPoint FWinOrg{};
  TkvXForm FXForm;
  std::unique_ptr<TDC> FMeasure; // measures texts
};
