#pragma once
// The HPGL/2 reader: walks a plot file's bytes once and fills a document with the pages, pens,
// line types and entities the commands describe. All coordinates it makes are millimetres (40
// plotter units to the millimetre).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/kvRecords.h"
#include "model/DXFEntity.h"
#include "platform/ReadPlace.h"
#include "platform/Types.h"

class TkvDXFConverter;
class TkvDXFLayout;
class TkvDXFLayer;
class TkvDXFLineType;
class TkvFlatPoly;
class TkvFlatHatch;
class TkvCADClipInsert;
class TkvCADPolyPolygon;
class TkvDXFPlotSettings;
class TkvNode;
class TkvNodeSample;
class TkvParser;
class TpclReader;
class TStream;
class TMemoryStream;

// Stage 0 start, 1 running, 2 end; position and total in bytes.
using TkvHPGLProgressEvent = std::function<void(int32_t AStage, int64_t APos, int64_t ATotal)>;

struct TkvHPGLPen {
  TColor Color = 0;
  double Width = 0.35; // millimetres
};

struct TkvTextPos {
  TFPoint Point;  // start of the current label line
  TFPoint PenPos; // pen position when the current label block began
};

class TkvHPGLReader {
public:
  static constexpr int32_t cMaxPen = 256;
  static constexpr int32_t cLineTypeCount = 17;
  // Pen positions stay within this many plotter units, so that every point fits the single
  // precision of flat sets and the engine's empty-box sentinel.
  static constexpr double cMaxCoord = 1e15;
  // PJL settings kept at most.
  static constexpr size_t cMaxPJLSettings = 1024;
  // V within the range above; NaN gives 0.
  static double ClampCoord(double V);

  TkvHPGLReader(TkvDXFConverter* AConverter, TStream* AStream);
  ~TkvHPGLReader();
  TkvHPGLReader(const TkvHPGLReader&) = delete;
  TkvHPGLReader& operator=(const TkvHPGLReader&) = delete;

  // Unpacks the input (zip, UTF-16, prologues), runs the commands and closes what is open.
  void ReadFile();
  // Ends the command loop at its next test (the break button).
  void StopLoading() { FPos = FLimit; }

  void SetUsePSInstr(bool AValue) { FUsePSInstr = AValue; }
  void SetOnProgress(TkvHPGLProgressEvent AEvent) { FOnProgress = std::move(AEvent); }

  // ---- state, for the picture and for tests ----
  const TFPoint& GetPage() const { return FPage; }
  const TkvHPGLPen& GetPen(int32_t AIndex) const { return FHPPens[AIndex]; }
  int32_t GetCurPenNum() const { return FCurPenNum; }
  const TFPoint& GetPenPos() const { return FPenPos; }
  const TFPoint& GetScale() const { return FScale; }
  bool GetScaling() const { return FScaling; }
  const TFPoint& GetRealP1() const { return FRealP1; }
  const TFPoint& GetRealP2() const { return FRealP2; }
  int32_t GetRotation() const { return FRotation; }
  bool GetError() const { return FError; }
  // The first command of the whole read dropped for a parameter that is not a number (IN does
  // not clear it): its two letters (empty when every command read) and where it starts in the
  // text read (unpacked and decoded).
  const std::string& GetDroppedCommand() const { return FDroppedCommand; }
  const TTextPlace& GetDroppedPlace() const { return FDroppedPlace; }
  int32_t GetPageCount() const { return FLayoutNum; }
  int32_t GetRTLRes() const { return FRTLRes; }
  double GetMeasure() const { return FMeasure; }
  bool GetIsPCL() const { return FIsPCL; }
  TpclReader& GetPCLReader() { return *FPCLReader; }
  // The PJL settings read, one attribute each.
  const TkvNode& GetPJLNode() const { return *FPJLNode; }
  // The plot settings new pages get from the PJL header; nullptr without PJL settings.
  const TkvDXFPlotSettings* PJLPlotSettings();
  float GetTextHeight() const { return FTextHeight; }
  float GetTextWidth() const { return FTextWidth; }
  bool GetIsSR() const { return FIsSR; }
  float GetTextRotation() const { return FTextRotation; }
  float GetSlant() const { return FSlant; }
  uint8_t GetHAlign() const { return FHAlign; }
  const std::string& GetLblTerm() const { return FLblTerm; }
  // Width and height of a character, millimetres.
  void CharSize(double& AWidth, double& AHeight) const;
  // The width factor of label texts.
  double TextWidthFactor();

  // The table of the default line types: LT n (-8 to 8) is entry n + 8.
  static const std::vector<double>& LineTypePattern(int32_t AIndex);
  static std::string LineTypeName(int32_t AIndex);
  static TColor DefaultPenColor(int32_t APen);

private:
  friend class TpclReader;
  // One entry of the polygon buffer: a sub-polygon separator or the generated points of an
  // entity emitted in polygon mode (Z 1 marks pen-up points).
  struct TPolyItem {
    enum TKind : uint8_t { pkSeparator, pkPolyline, pkCurve, pkOther };
    TKind Kind = pkOther;
    std::vector<TFPoint> Points;
  };
  struct TConvertError {};

  // ---- input (HPGLReader.cpp) ----
  void UnpackZip();
  void ConvertUTF16();
  void SkipPrologue();
  void Progress(int32_t AStage);

  // ---- bytes (HPGLCommands.cpp) ----
  // The next byte, or 0 at the end of the data (without advancing).
  uint8_t ReadByte() { return FPos < FLimit ? *FPos++ : 0; }
  uint8_t PeekByte() const { return FPos < FLimit ? *FPos : 0; }
  // The same, passing over CR and LF.
  uint8_t ReadByteSkipCRLF();
  bool AtEnd() const { return FPos >= FLimit; }

  // ---- command loop (HPGLCommands.cpp) ----
  void RunCommands();
  void Dispatch();
  // Fills FCommandParameters; raises TConvertError on a number that does not convert.
  void ReadParameters(bool AScale);
  size_t ParamCount() const { return FCommandParameters.size(); }
  double Param(size_t I) const { return FCommandParameters[I]; }
  int32_t RoundedParam(size_t I) const;
  void SkipUnknown();
  void BeginPlot();
  void InputP1P2();
  void Scale();
  void InputWindow();
  void PenColorCommand();
  void PenWidthCommand();
  void LineTypeCommand();
  void SkipComment();

  // ---- plot state (HPGLReader.cpp) ----
  void ResetDefaults();
  void ResetPens();
  void TransformPoint(bool ARelative, const TFPoint& APlot, TFPoint& AResult,
                      TFPoint& ARunning) const;
  void ComputeScale(const TFPoint& P2, const TFPoint& P1, TFPoint& AScale, const TFPoint& U1,
                    const TFPoint& U2);
  void SelectPen(int32_t APen);
  TColor PenColor(bool AShaded) const;
  TkvDXFLayer* PenLayer(int32_t APen);
  TkvColorCAD ColorOf(TColor AColor);
  double PenLineWeight() const;

  // ---- entities (HPGLReader.cpp) ----
  void EmitEntity(TkvEntityPtr<> AEntity);
  // A straight polyline through transformed points: merged without an entity when it can be.
  void EmitPolyline(std::vector<TFPoint>&& APoints, bool AClosed);
  void MergeIntoFlat(const TFPoint* APoints, size_t ACount, bool AClosed);
  void MergeIntoHatch(TkvEntityPtr<TkvCADPolyPolygon> APolygon);
  void PlaceEntity(TkvEntityPtr<> AEntity);
  void AddToPage(TkvEntityPtr<> AEntity);
  void AnnounceEntity(TkvDXFEntity* AEntity);
  void NewPage();
  void EndPage();
  void CloseClip();
  void FinishHatch();
  void ForgetFlat() { FFlat = nullptr; }
  void ClearPolyBuffer() {
    FPolyBuffer.clear();
    FPolyReplays = 0;
  }
  // Whether one more edge or fill of the buffer may be drawn: a few always, then only while all
  // of them together stay within a bound (each one draws the whole buffer again).
  bool MayReplayPolyBuffer();

  // ---- PJL and escapes (HPGLEscape.cpp) ----
  void ProcessPJL();
  void ProcessEscape();
  // Reads until a byte of ASet has been read (answered) or to the end of the data (0).
  uint8_t SkipUntil(std::string_view ASet);
  // When AByte is in ASet, steps back onto the last byte of the set, to be read again.
  void BackUpTo(std::string_view ASet, uint8_t AByte);

  // ---- labels (HPGLLabels.cpp) ----
  void Label();
  void DrawLabel(const std::string& ALabel);
  void CharacterSize(bool ARelative);
  void Slant();
  void Direction();
  void LabelOrigin();
  void CharacterPlot();

  // ---- drawing commands (HPGLDraw.cpp) ----
  void PlotCommand();
  void ArcCommand(bool AAbsolute);
  void EmitArc(TFPoint ACentre, double ASweep, bool AAbsolute);
  void ArcThreePoints();
  void CircleCommand();
  void RectangleCommand(bool AAbsolute, bool AFill);
  void BezierCommand(bool ARelative);
  void PolylineEncoded();
  void PolygonMode();
  void EdgePolygon();
  void FillPolygon();
  void FillType();

  // ---- input and buffer ----
  TkvDXFConverter* FDXFConverter = nullptr;
  TStream* FStream = nullptr;
  std::unique_ptr<TMemoryStream> FConverted; // the UTF-16 input as text
  const uint8_t* FMem = nullptr;
  const uint8_t* FPos = nullptr;
  const uint8_t* FLimit = nullptr;
  const uint8_t* FStart = nullptr;
  TkvHPGLProgressEvent FOnProgress;
  bool FUsePSInstr = false;

  // ---- command state ----
  std::vector<double> FCommandParameters;
  std::string FToken; // the number being read, kept to reuse its memory
  uint16_t FHPGLCmd = 0;
  bool FError = false;
  std::string FDroppedCommand;
  TTextPlace FDroppedPlace;
  std::string FTerminator = ";";
  std::string FLblTerm = "\x03";

  // ---- plot state ----
  TFPoint FPenPos, FPenPos0;
  TkvTextPos FTextPos;
  bool FPenDown = false;
  bool FRelative = false;
  bool FPolyMode = false;
  std::vector<TPolyItem> FPolyBuffer;
  bool FNextPointUp = false;
  int32_t FPolyReplays = 0; // edges and fills drawn from the buffer
  TFPoint FRealP1, FRealP2, FUserP1, FUserP2;
  TFPoint FScale{1, 1, 1};
  TFPoint FSCCom{1, 1, 1};
  bool FScaling = false;
  bool FDoScaling = false;
  int32_t FRotation = 0;
  float FFrame = 0;
  TFPoint FPage{8128, 10160, 0};
  std::array<TkvHPGLPen, cMaxPen + 1> FHPPens;
  std::array<TkvDXFLayer*, cMaxPen + 1> FLayers{};
  int32_t FCurPenNum = 1;
  TkvDXFLineType* FLType = nullptr;
  std::array<TkvDXFLineType*, cLineTypeCount> FLineTypes{};
  float FShading = 1;
  float FTextHeight = 4.057f;
  float FTextWidth = 0.4f;
  bool FIsSR = false;
  float FTextRotation = 0;
  float FSlant = 0;
  uint8_t FHAlign = 0;
  TFPoint FArcStart, FArcEnd;
  int32_t FRTLRes = 300;
  double FMeasure = 1016.0;
  bool FIsPCL = false;

  // ---- pages, sets and clips ----
  TkvDXFLayout* FLayout = nullptr;
  int32_t FLayoutNum = 0;
  bool FEmpty = true;
  TkvFlatPoly* FFlat = nullptr;
  TkvFlatHatch* FHatch = nullptr;
  int32_t FHatchIndex = 0;
  TkvCADClipInsert* FInsert = nullptr;
  // The clip insert until its block receives its first entity and it joins the page.
  TkvEntityPtr<TkvCADClipInsert> FInsertPending;
  TkvDXFLayout* FInsertPage = nullptr; // the page the clip insert joined
  uint32_t FClipCounter = 0;
  // ---- PJL and PCL ----
  std::unique_ptr<TpclReader> FPCLReader;
  std::unique_ptr<TkvParser> FXMLParser;
  TkvNode* FPJLNode = nullptr;                                    // the parser's "PJL" node
  std::unordered_map<std::string, TkvNodeSample*> FPJLAttributes; // its attributes by name
  TkvEntityPtr<TkvDXFPlotSettings> FPlotSttings;

  // The last colour converted, so that a run of strokes converts it once.
  TColor FLastColor = 0xFFFFFFFF;
  TkvColorCAD FLastColorCAD;
};
