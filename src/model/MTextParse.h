#pragma once
// The layout record that every text run of an MText carries while its MText is parsed: the run's
// glyph metrics, its paragraph settings and its role in stacked text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "foundation/kvConstsRecords.h"
#include "foundation/kvRecords.h"

// The role of a run in stacked text.
enum class TkvDXFTextPos : uint8_t {
  csNone,        // ordinary text
  csFraction,    // numerator of a horizontal fraction
  csIndexes,     // upper part of a tolerance stack
  csDenominator, // lower part
  csWord,        // never assigned
  csHiWord,      // an upper part standing alone
  csLowWord,     // a lower part standing alone
  csDivision,    // numerator of a diagonal fraction standing alone
  csDivHi,       // numerator of a diagonal fraction
  csDivLow,      // its denominator
  csDivend       // a diagonal denominator standing alone
};

struct TkvParagraphParams {
  bool IsFirstLine = false; // the run begins a paragraph
  bool IsFirstText = false; // the run begins a line
  double I = 0;             // first-line indent
  double L = 0;             // left indent
  int32_t T = 0;            // tab characters before the run
  std::array<float, 16> Tabs{};
  int32_t TabsCount = 0; // at most 15
};

// A shape-font measurement and what it was made from. The runs of one text share them: a run
// loaded again, or a run of the same text and font as another, asks the font no more.
struct TkvSHXMeasure {
  // what the measurement depends on besides the text
  std::u16string WideText;
  std::string FontName; // the run's own font name
  const void* Style = nullptr;
  const void* StyleRecord = nullptr;
  const void* Fonts = nullptr;
  int32_t FontCount = 0; // a font added to the list may answer a name differently
  int32_t CodePage = 0;
  uint8_t FontStyle = 0;
  bool Symbol = false;
  bool BigFont = false;
  // what it gave
  bool Wide = false;     // the wide text is drawn
  bool Measured = false; // metrics and strokes were had
  TkvFontParams Params;  // in the font's units
};

// What MText runs share: a text style keeps them for the runs drawn in it, a parser for the
// runs of a text without style.
struct TkvRunMemos {
  static constexpr size_t cMaxMeasures = 4096; // then they start anew
  std::mutex Lock;                             // texts may be loaded on more than one thread
  std::string Source;                          // the state of the style they were made with
  std::unordered_multimap<std::string, TkvSHXMeasure> SHX; // by text
  // GetTrueTypeFlag by face name.
  std::unordered_map<std::string, int32_t> TrueTypeFlags;
  void Clear() {
    SHX.clear();
    TrueTypeFlags.clear();
  }
};

// What a run's last load computed before its start point. The layout moves runs often without
// changing them otherwise: a moved run takes this again instead of being measured anew.
struct TkvRunPlacement {
  TkvRunPlacement() = default;
  // A record copied to another run places that run anew.
  TkvRunPlacement(const TkvRunPlacement&) {}
  TkvRunPlacement& operator=(const TkvRunPlacement&) {
    Valid = false;
    return *this;
  }
  bool Valid = false;
  bool TrueType = false; // the box comes from glyph outlines, else from the shape-font metrics
  // what the placement depends on besides the points
  const void* Converter = nullptr;
  const void* Style = nullptr;
  std::string Text, FontName;
  size_t WideTextSize = 0;
  float Height = 0, Scale = 0, Oblique = 0, Rotation = 0;
  TFPoint Extrusion;
  uint8_t HAlign = 0, VAlign = 0, GenFlags = 0, FontStyle = 0, Flags = 0;
  // what it gave
  double XSign = 1, YSign = 1;
  TFPoint StartOffset; // the start point less the alignment point
  TFMatrix Matrix;     // the matrix up to the start point
  TFRect Box;          // shape fonts: the box before the matrix
};

struct TkvTextParse {
  TkvFontParams FontParams;     // filled when the run is loaded
  TkvRunMemos* Memos = nullptr; // kept by the parser while it works
  TkvRunPlacement Placement;
  bool HasLine = false; // the run starts a new cell (cell mode)
  TF2DPoint Offset;     // Offset.Y: the gap of pending paragraph breaks
  TkvParagraphParams ParagraphParams;
  TkvDXFTextPos TextPos = TkvDXFTextPos::csNone;
  bool IsEmpty = false;
  uint32_t TwiddleCount = 0; // non-breaking spaces read into the run
  bool NewColumn = false;    // a column break ("\N") stands before the run
  int32_t Column = 0;        // the column the layout put the run in
};
