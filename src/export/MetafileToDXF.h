#pragma once
// The metafile-to-DXF converter: what it is given (a metafile played by its player, drawing on
// its canvas, or the Add* operations) becomes figures, blocks, line types and text styles, and
// SaveToStream writes them as an R14 or R2000 DXF file of its own skeleton.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "export/MetafileToDXFData.h"
#include "export/MetafileToDXFFigures.h"
#include "platform/SettingScope.h"
#include "platform/Types.h"

class TDC;
class TMetafile;
class TStream;
class TkvMetafile;
class TkvDXFExport;

// Line lists: every DXF line (group code or value) is one string.
using TkvDXFLines = std::vector<std::string>;

class TkvExpDXFTextStyle {
public:
  explicit TkvExpDXFTextStyle(std::string AName) : FName(std::move(AName)) {}
  const std::string& GetName() const { return FName; }
  // The STYLE table record.
  void ExportAsDXF(TkvDXFExport& AExport) const;
  int32_t FFlag = 0;
  float FFixedHeight = 0;
  float FWidthFactor = 1;
  float FObliqueAngle = 0;
  int32_t FGenerationFlags = 0;
  float FLastHeightUsed = 10;
  std::string FPrimaryFontName = "txt";
  std::string FBigFontName;

private:
  std::string FName;
};

class TkvExpDXFLayer {
public:
  explicit TkvExpDXFLayer(std::string AName) : FName(std::move(AName)) {}
  const std::string& GetName() const { return FName; }
  void SetName(const std::string& A) { FName = A; }
  // The LAYER table record.
  void ExportAsDXF(TkvDXFExport& AExport) const;
  std::string FLinetypeName = "Continuous";
  uint8_t FFlags = 0;
  int32_t FColor = 7;
  int32_t FLineWeight = -3;

private:
  std::string FName;
};

// A block of the caller's: its BLOCK_RECORD handle and its lines from BLOCK on (ENDBLK is
// written when saving).
class TkvExpDXFBlock {
public:
  TkvExpDXFBlock(std::string AName, int32_t ABlockRecordHandle)
      : FName(std::move(AName)), FBlockRecordHandle(ABlockRecordHandle) {}
  const std::string& GetName() const { return FName; }
  int32_t GetBlockRecordHandle() const { return FBlockRecordHandle; }
  TkvDXFLines FContent;

private:
  std::string FName;
  int32_t FBlockRecordHandle;
};

// Reports the block names that inserts asked for and did not find (caption, text). The default
// writes them to the standard error stream.
using TkvDXFExportWarningHook = std::function<void(const std::string&, const std::string&)>;
// Installs AHook (empty: the default) and answers the one before.
TkvDXFExportWarningHook SetDXFExportWarningHook(TkvDXFExportWarningHook AHook);
using TkvDXFExportWarningHookScope = TExchangeScope<SetDXFExportWarningHook>;

class TkvDXFExport {
public:
  TkvDXFExport();
  ~TkvDXFExport();
  TkvDXFExport(const TkvDXFExport&) = delete;
  TkvDXFExport& operator=(const TkvDXFExport&) = delete;

  // Forgets what was collected (the dimension counter goes on); the current layer is a new
  // layer "0", the only one.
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
  void AddDimension(TdxfExportData& AData);
  void AddHatch(TdxfExportData& AData);
  // A hatch with its own pattern lines, pattern name, island style and pattern type.
  void AddHatchEx(TdxfExportData& AData, std::vector<TkvExpHatchPatternLine> APatternData,
                  const std::string& APatternName,
                  TkvHatchIslandDetectionStyle AIslandDetectionStyle,
                  TkvHatchPatternType APatternType);
  void AddMText(TdxfExportData& AData);
  void AddSolid(TdxfExportData& AData);
  void AddText(TdxfExportData& AData);
  void AddPolyLine(TdxfExportData& AData, int32_t AIndex);
  void AddLeader(TdxfExportData& AData, int32_t AIndex);
  void AddPolyBezier(TdxfExportData& AData, int32_t AIndex);
  // The figure takes the current layer; in block mode it is written at once, else it joins the
  // drawing.
  void AddFigure(std::unique_ptr<TkvExpDXFFigure> AFigure);
  // Writes an INSERT of the block named by AData.Text at once; an unknown name is remembered in
  // UndefinedInserts instead.
  void Insert(const TdxfExportData& AData);
  void BeginBlock(const std::string& AName);
  // An empty name ends the block; a known name makes that block grow.
  void BeginBlockWithXref(const std::string& AName, const std::string& AXrefPath);
  void EndBlock();
  // An empty external-reference block named after the file of AData.Text, and its insert.
  void AddXRef(const TdxfExportData& AData);
  // Writes an LTYPE record (dashes positive, gaps negative) to the line-type list; a name
  // written before adds nothing.
  void AddLType(const std::string& AName, std::span<const float> AParts);
  // The text style of a primary font, made "KV_STYLE_n" on first use; nullptr for no name.
  TkvExpDXFTextStyle* FindOrAddFontStyle(const std::string& AFontName);

  // --- Layers ---
  TkvExpDXFLayer* GetCurrentLayer() const { return FCurrentLayer; }
  // nullptr selects the first layer, named "0"; a layer not in the list joins it (the converter
  // owns it).
  void SetCurrentLayer(TkvExpDXFLayer* ALayer);
  void SetCurrentLayer(std::unique_ptr<TkvExpDXFLayer> ALayer);
  // The last layer of that exact name becomes current; no match changes nothing.
  void SetLayerByString(const std::string& AName);
  const std::vector<std::unique_ptr<TkvExpDXFLayer>>& Layers() const { return FLayers; }

  // --- Output ---
  void SaveToStream(TStream& AStream);
  void SaveToFile(const std::string& AFileName);
  // The colour index of a COLORREF or of the special values 0x1FFFFFFF (7), 0x2FFFFFFF (256),
  // 0x3FFFFFFF (0); 0 gives 7 and 0xFFFFFF 255.
  uint32_t ColorToDXF(uint32_t AValue) const;

  // --- Group writers (the figures and table items write through them) ---
  void WriteInt(int32_t ACode, int64_t AValue);
  void WriteString(int32_t ACode, const std::string& AValue, bool AEncode = false);
  // Raises EDXFValueError for a value that is not finite.
  void WriteReal(int32_t ACode, double AValue);
  int32_t WriteHandle();
  int32_t WriteEntityHeader(const std::string& AName, const std::string& ASubclass);
  double ScaleValue(double AValue) const;
  void WritePoint2D(int32_t ACode, const TFPoint& APoint);
  void WritePoint(int32_t ACode, const TFPoint& APoint);
  void WriteColor(const TdxfExportData& AData);
  void WriteLineTypeAndWeight(const TdxfExportData& AData);
  void WriteLTypeScale();
  void WriteDimStyleXData(const std::string& AApplication, const TkvDimensionStyle& AStyle);
  // The last block of that name (any case); nullptr when none.
  TkvExpDXFBlock* FindBlock(const std::string& AName) const;
  // "STANDARD" for widths 0 and 1, else a text style of that width factor.
  std::string GetWidthStyleName(float AWidth);
  // Numbers the dimension blocks "*D0", "*D1" ...
  int32_t NextDimensionNumber() { return FDimensionCounter++; }
  // Where lines go: a figure that makes blocks of its own puts the target back afterwards.
  struct TTarget {
    TkvDXFLines* Current;
    bool BlockMode;
    std::string Block;
  };
  TTarget GetTarget() const { return {FCurrent, FBlockMode, FBlock}; }
  void SetTarget(const TTarget& A) {
    FCurrent = A.Current;
    FBlockMode = A.BlockMode;
    FBlock = A.Block;
  }

  // --- Properties ---
  TkvAutoCADVersion GetAutoCADVer() const { return FAutoCADVer; }
  void SetAutoCADVer(TkvAutoCADVersion A) { FAutoCADVer = A; }
  bool GetBezierAsPolylines() const { return FBezierAsPolylines; }
  void SetBezierAsPolylines(bool A) { FBezierAsPolylines = A; }
  const std::string& GetBlock() const { return FBlock; }
  float GetDefaultHatchPatternScale() const { return FDefaultHatchPatternScale; }
  void SetDefaultHatchPatternScale(float A) { FDefaultHatchPatternScale = A; }
  float GetDefaultLTypeScale() const { return FDefaultLTypeScale; }
  void SetDefaultLTypeScale(float A) { FDefaultLTypeScale = A; }
  bool GetIsParseWhite() const { return FIsParseWhite; }
  void SetIsParseWhite(bool A) { FIsParseWhite = A; }
  bool GetMillimetres() const { return FMillimetres; }
  void SetMillimetres(bool A) { FMillimetres = A; }
  float GetOffset() const { return FOffset; }
  void SetOffset(float A) { FOffset = A; }
  double GetPenWidthRatio() const { return FPenWidthRatio; }
  void SetPenWidthRatio(double A) { FPenWidthRatio = A; }
  double GetUnitSize() const { return FUnitSize; }
  void SetUnitSize(double A) { FUnitSize = A; }
  bool GetUse01MM() const { return FUse01MM; }
  void SetUse01MM(bool A) { FUse01MM = A; }
  bool GetUseUnicode() const { return FUseUnicode; }
  void SetUseUnicode(bool A) { FUseUnicode = A; }
  bool GetUseMetafileFontName() const { return FUseMetafileFontName; }
  void SetUseMetafileFontName(bool A) { FUseMetafileFontName = A; }
  bool GetUseMetafileRatio() const { return FUseMetafileRatio; }
  void SetUseMetafileRatio(bool A) { FUseMetafileRatio = A; }
  const std::string& GetCurrentLayerName() const { return FNameCurrentLayer; }
  void SetCurrentLayerName(const std::string& A) { FNameCurrentLayer = A; }
  const std::vector<std::string>& UndefinedInserts() const { return FUndefinedInserts; }

  const std::vector<std::unique_ptr<TkvExpDXFFigure>>& Figures() const { return FFiguresList; }
  const TkvDXFLines& LTypes() const { return FLTypes; }
  const std::vector<std::unique_ptr<TkvExpDXFTextStyle>>& TextStyles() const { return FTextStyles; }
  // The player, made on the first load.
  TkvMetafile* Player() const { return FMetafile.get(); }

private:
  // The figure goes to the open path of the player instead of the drawing.
  bool ToPath(std::unique_ptr<TkvExpDXFFigure>& AFigure);
  TkvMetafile& EnsurePlayer();
  void WriteLineWeight(const TdxfExportData& AData);
  // Turns solid white rectangles into erasers of the figures before them.
  void ParseWhite();
  void Assemble(TkvDXFLines& AOut);
  // Writes a record whole into the current target, or raises with nothing of it left behind
  // (lines, handles, limits).
  template <class F> void WriteRecord(F AWrite) {
    const size_t Lines = FCurrent->size();
    const int32_t Handle = FHandle;
    const TFPoint LimMin = FLimMin, LimMax = FLimMax;
    try {
      AWrite();
    } catch (...) {
      FCurrent->resize(Lines);
      FHandle = Handle;
      FLimMin = LimMin;
      FLimMax = LimMax;
      throw;
    }
  }

  TkvAutoCADVersion FAutoCADVer = TkvAutoCADVersion::R2000;
  std::array<TColor, 256> FAutoCADPalette{};
  bool FBezierAsPolylines = false;
  TkvDXFLines FBlkRecs;
  std::string FBlock;
  bool FBlockMode = false;
  std::vector<std::unique_ptr<TkvExpDXFBlock>> FBlocks;
  TkvDXFLines* FCurrent = nullptr;
  // The list that stands for the entities list (a copy of it while saving).
  TkvDXFLines* FEntityTarget = nullptr;
  TkvExpDXFLayer* FCurrentLayer = nullptr;
  float FDefaultHatchPatternScale = 1;
  float FDefaultLTypeScale = 1;
  int32_t FDimensionCounter = 0;
  TkvDXFLines FEntities;
  std::vector<std::unique_ptr<TkvExpDXFFigure>> FFiguresList;
  int32_t FHandle = 32;
  int32_t FCodePage = 0;
  bool FIsParseWhite = false;
  std::vector<std::unique_ptr<TkvExpDXFLayer>> FLayers;
  TFPoint FLimMin{1e20, 1e20, 0}, FLimMax{-1e20, -1e20, 0};
  TkvDXFLines FLTypes;
  std::vector<std::string> FLTypeNames;
  bool FMillimetres = true;
  std::string FNameCurrentLayer = "0";
  float FOffset = 300;
  double FPenWidthRatio = -1;
  std::vector<std::unique_ptr<TkvExpDXFTextStyle>> FTextStyles;
  std::vector<std::string> FUndefinedInserts;
  double FUnitSize = 1;
  bool FUse01MM = false;
  bool FUseUnicode = false;
  bool FUseMetafileFontName = true;
  bool FUseMetafileRatio = false;
  std::unique_ptr<TkvMetafile> FMetafile;
  std::unique_ptr<TMetafile> FTmp;
  std::unique_ptr<TDC> FCanvas;
};
