#pragma once
// Cuts the formatted text of an MText into runs of single-line texts, one per stretch of
// uniformly formatted characters, and lays them out in the MText's block: wrapping, lines,
// indents and tab stops, stacked fractions, alignment, and the frames of cell mode.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/kvRecords.h"
#include "model/MTextParse.h"
#include "model/entities/Text.h"

class TkvDXFConverter;
class TkvDXFEntity;
class TkvDXFMText;
class TkvDXFStyle;
class TkvDXFText;
struct TkvMTextColumns;

class TkvMTextParser {
public:
  explicit TkvMTextParser(TkvDXFConverter* AConv);
  ~TkvMTextParser();
  TkvMTextParser(const TkvMTextParser&) = delete;
  TkvMTextParser& operator=(const TkvMTextParser&) = delete;

  // Cell mode: ACells receives the frame entities (owned by the caller from then on).
  void SetCells(std::vector<TkvDXFEntity*>* ACells, const TkvColorCAD& AColor, double ASize) {
    FCells = ACells;
    FCellColor = AColor;
    FCellSize = ASize;
  }
  // Fills ADest (the MText's block) with the runs of ASource; True when a run draws something.
  bool Parse(TkvDXFMText* ASource, TkvDXFEntity* ADest);
  // Utf8ToUtf32, quicker for ASCII.
  static std::u32string ToUtf32(std::string_view AText);

private:
  // ---- reading ----
  TkvDXFText* NewTextRun();
  TkvDXFText* ReadRun();
  void ProcessFormatCode(TkvDXFText* ARun, bool ABar, bool& ARecognised);
  void ApplyGroupFormat(TkvDXFText* ARun, bool& AApplied);
  void CopyRunFormat(TkvDXFText* ADest, const TkvDXFText* ASource);
  // SetStyleAndFont on a new run; the first run of a text derives the font, the others copy it.
  void SetRunStyleAndFont(TkvDXFText* ARun, TkvDXFStyle* AStyle);
  static void CopyCommonFormat(TkvDXFText* ADest, const TkvDXFText* ASource);
  void ApplyParagraphBreaks(TkvDXFText* ARun);
  void RecordLevel(bool& ARecorded, bool APush);
  void ReadFontCode(TkvDXFText* ARun, bool AWinFont);
  void ReadHeightCode(TkvDXFText* ARun);
  void ReadParagraphOrSkip(TkvDXFText* ARun);
  void ReadParagraphCode(TkvDXFText* ARun);
  void ReadCharCode(TkvDXFText* ARun, bool AMultibyte);
  std::string ReadArgument(const char* AStops);
  // The number of a colour code; ATerminated tells whether a ";" or "|" ends it.
  std::string ReadColorArgument(bool& ATerminated);
  char32_t Peek(int32_t AOffset = 0) const;

  // ---- layout ----
  struct TLineInfo;
  void WrapRuns(TkvDXFText* ARun);
  void WrapRunsByChars();
  bool SplitRunAtWidth(TkvDXFText* ARun);
  void SplitRunsAtSpaces(int32_t AFrom);
  void StartNewLine(TkvDXFText* ARun);
  void StackRun(TkvDXFText* ARun);
  double GetTabStop(TkvDXFText* ARun) const;
  void LayOutLines();
  int32_t CollectLine(int32_t AFirst, TLineInfo& AInfo);
  void PlaceLine(int32_t AFirst, int32_t AEnd, const TLineInfo& AInfo, bool AColumnTop = false);
  bool IsLineStart(int32_t AIndex) const;
  static void SetRunText(TkvDXFText* ARun, const std::u32string& AText);
  double Advance(TkvDXFText* ARun);
  void PlaceLineX(int32_t AIndex, int32_t AFirst);
  void TrimLineEnds();
  void AlignLines();
  void DrawStackSlashes();
  void BuildCellFrames();
  void PlaceColumns();
  double LineBottom(int32_t AFirst, int32_t AEnd) const;
  double GetTextExtentWidth() const;

  // ---- the block ----
  int32_t RunCount() const;
  int32_t IndexOfRun(const TkvDXFText* ARun) const;
  TkvDXFText* Run(int32_t AIndex) const;
  // Inserts into the block and into FRuns; False (AEntity freed) when the block refuses it.
  bool InsertChild(int32_t AIndex, TkvDXFEntity* AEntity);
  int32_t AddRun(TkvDXFText* ARun);
  void InsertRun(int32_t AIndex, TkvDXFText* ARun);
  void DeleteRun(int32_t AIndex);
  void LoadRun(TkvDXFText* ARun);
  // LoadRun for a run whose points alone changed since its last load.
  void MoveRun(TkvDXFText* ARun);
  // The run's new line: Point.X and Point1.X (and Point1.Y when AY) become 0.
  static void ResetLineStart(TkvDXFText* ARun, bool AY);
  TkvDXFText* SplitOff(TkvDXFText* ARun, const std::string& ARest, int32_t AAt);
  bool IsCellMode() const { return FCells != nullptr; }
  double Direction() const;

  TkvDXFConverter* FConverter;
  TkvDXFEntity* FDest = nullptr;
  std::vector<TkvDXFText*> FRuns; // the children of FDest, nullptr where one is no text
  double FDestWidth = 0;
  TkvFontParams FFontParams;
  bool FHasLine = false;
  uint64_t FLoads = 0; // runs loaded so far
  size_t FIndex = 0;   // 0-based position in FString
  double FLenByRow = 0;
  std::vector<int32_t> FLevels;
  std::vector<TkvDXFText*> FListCarry; // owned
  bool FNeedSetupOptions = false;
  TF2DPoint FPos;
  TkvDXFMText* FSource = nullptr;
  std::u32string FString;
  TkvTextParse FTextParse;
  TkvRunMemos FMemos; // of the runs of the text
  // What the height of a paragraph break depends on; breaks of one format are measured once.
  struct TBreakFormat {
    const void* Style = nullptr;
    std::string FontName, OwnFontName;
    uint8_t FontStyle = 0, Flags = 0, GenFlags = 0;
    float Height = 0, Scale = 0, Oblique = 0;
    explicit TBreakFormat(const TkvDXFText& T);
    bool operator==(const TBreakFormat&) const = default;
  };
  std::vector<std::pair<TBreakFormat, double>> FBreakHeights;
  double BreakHeight(TkvDXFText* ACarry);
  // The font FRunFontStyle gives, derived once for the runs of a text.
  TkvDXFStyle* FRunFontStyle = nullptr;
  TkvStyleFont FRunFont;
  std::vector<TkvDXFEntity*>* FCells = nullptr;
  TkvColorCAD FCellColor;
  double FCellSize = 0;
  bool FDiagonal = false;
  const TkvMTextColumns* FColumns = nullptr; // set while the text has columns
  bool FColumnBreak = false;                 // a column break waits for the next text
  int32_t FColumn = 0;                       // the column being filled
  double FGap1 = 0, FGap2 = 0;               // cell gaps
};
