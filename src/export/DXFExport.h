#pragma once
// The metafile-to-DXF converter: what it is given (a metafile played by its player, drawing on
// its canvas, or the Add* operations) becomes figures, line types and text styles.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "export/DXFExportData.h"
#include "export/DXFExportFigures.h"

class TDC;
class TMetafile;
class TStream;
class TkvMetafile;

class TkvExpDXFTextStyle {
public:
  explicit TkvExpDXFTextStyle(std::string AName) : FName(std::move(AName)) {}
  const std::string& GetName() const { return FName; }
  std::string FPrimaryFontName = "txt";
  float FWidthFactor = 1;

private:
  std::string FName;
};

class TkvDXFExport {
public:
  TkvDXFExport();
  ~TkvDXFExport();
  TkvDXFExport(const TkvDXFExport&) = delete;
  TkvDXFExport& operator=(const TkvDXFExport&) = delete;

  // Forgets what was collected; the player forgets its registered line types.
  void Clear();

  // --- Input ---
  void LoadFromMetafile(const TMetafile& AMetafile);
  void LoadFromStream(TStream& AStream);
  void LoadFromFile(const std::string& AFileName);
  // A recording canvas, made on first use; EndDraw plays what was drawn on it.
  TDC* GetCanvas();
  void EndDraw();

  void AddPixel(TdxfExportData& AData);
  void AddLine(TdxfExportData& AData);
  void AddRectangle(TdxfExportData& AData);
  void AddArc(TdxfExportData& AData);
  void AddCircle(TdxfExportData& AData);
  void AddEllipse(TdxfExportData& AData);
  void AddHatch(TdxfExportData& AData);
  void AddMText(TdxfExportData& AData);
  void AddText(TdxfExportData& AData);
  void AddPolyLine(TdxfExportData& AData, int32_t AIndex);
  void AddPolyBezier(TdxfExportData& AData, int32_t AIndex);
  // The figure takes the current layer and joins the drawing.
  void AddFigure(std::unique_ptr<TkvExpDXFFigure> AFigure);
  // Writes an LTYPE record (dashes positive, gaps negative) to the line-type list.
  void AddLType(const std::string& AName, std::span<const float> AParts);
  // The text style of a primary font, made "KV_STYLE_n" on first use; nullptr for no name.
  TkvExpDXFTextStyle* FindOrAddFontStyle(const std::string& AFontName);

  // --- Properties ---
  TkvAutoCADVersion GetAutoCADVer() const { return FAutoCADVer; }
  void SetAutoCADVer(TkvAutoCADVersion A) { FAutoCADVer = A; }
  bool GetUseUnicode() const { return FUseUnicode; }
  void SetUseUnicode(bool A) { FUseUnicode = A; }
  bool GetUseMetafileFontName() const { return FUseMetafileFontName; }
  void SetUseMetafileFontName(bool A) { FUseMetafileFontName = A; }
  bool GetUseMetafileRatio() const { return FUseMetafileRatio; }
  void SetUseMetafileRatio(bool A) { FUseMetafileRatio = A; }
  const std::string& GetCurrentLayerName() const { return FNameCurrentLayer; }
  void SetCurrentLayerName(const std::string& A) { FNameCurrentLayer = A; }

  const std::vector<std::unique_ptr<TkvExpDXFFigure>>& Figures() const { return FFiguresList; }
  const std::vector<std::string>& LTypes() const { return FLTypes; }
  const std::vector<std::unique_ptr<TkvExpDXFTextStyle>>& TextStyles() const { return FTextStyles; }
  // The player, made on the first load.
  TkvMetafile* Player() const { return FMetafile.get(); }

private:
  // The figure goes to the open path of the player instead of the drawing.
  bool ToPath(std::unique_ptr<TkvExpDXFFigure>& AFigure);
  TkvMetafile& EnsurePlayer();

  TkvAutoCADVersion FAutoCADVer = TkvAutoCADVersion::R2000;
  bool FUseUnicode = false;
  bool FUseMetafileFontName = true;
  bool FUseMetafileRatio = false;
  int32_t FHandle = 32;
  std::string FNameCurrentLayer = "0";
  std::vector<std::unique_ptr<TkvExpDXFFigure>> FFiguresList;
  std::vector<std::string> FLTypes;
  std::vector<std::unique_ptr<TkvExpDXFTextStyle>> FTextStyles;
  std::unique_ptr<TkvMetafile> FMetafile;
  std::unique_ptr<TMetafile> FTmp;
  std::unique_ptr<TDC> FCanvas;
};
