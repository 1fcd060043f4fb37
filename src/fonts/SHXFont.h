#pragma once
// Compiled SHX shape files in memory: plain shape files, shape fonts, big fonts and Unicode fonts,
// with the shape interpreter that turns a shape's byte code into strokes.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fonts/SHXFileCache.h"

class TStream;

enum TkvSHXKinds : uint8_t { tkNormSHX, tkBigSHX, tkUnicodeSHX, tkUndefined };

// One stroke point. PenDown False starts a new polyline here; otherwise the segment from the
// previous point is drawn, as an arc when Bulge (tan of a quarter of the included angle) is not 0.
struct TkvSHXPoint {
  double X = 0;
  double Y = 0;
  double Bulge = 0;
  bool PenDown = false;
};
using TkvSHXPointList = std::vector<TkvSHXPoint>;

// Strokes of one shape in one writing mode, at unit scale from the origin, with the metrics of
// that mode (code 14 makes the advance and extent differ between the modes).
struct TkvSHXShapeStrokes {
  TkvSHXPointList Points;
  double Xoff = 0, Yoff = 0;          // pen position at the end of the shape
  double Scaleoff = 1;                // scale in force at the end of the shape
  double FirstDown = 0, LastDown = 0; // smallest and largest X of what is drawn
  double Top = 0, Bottom = 0;         // largest and smallest Y of what is drawn
};

struct TkvSHXRecord {
  uint16_t ShapeNumber = 0;
  uint16_t DefBytes = 0; // definition length, name included
  std::string ShapeName;
  uint32_t BytesPos = 0;
  // Name bytes, a zero, the byte code, and one more zero; held only until interpreted.
  std::optional<std::vector<uint8_t>> ShapeBytes;
  std::optional<TkvSHXShapeStrokes> ShapePoly;     // horizontal text
  std::optional<TkvSHXShapeStrokes> ShapePolyVert; // vertical text
  bool Interpreting = false;                       // guards against shapes that draw themselves
  bool Added = false; // made by AddNewShape: its bytes live only in memory
};

// Answers the kind of SHX file by its header text; False when the stream holds none.
bool ReadSHXKind(TStream& AStream, TkvSHXKinds& AKind);
bool ReadSHXKind(std::span<const uint8_t> AData, TkvSHXKinds& AKind);

class TkvSHXFont {
public:
  explicit TkvSHXFont(std::string AFontPath);
  TkvSHXFont(const TkvSHXFont&) = delete;
  TkvSHXFont& operator=(const TkvSHXFont&) = delete;

  // Reads the header and the shape index; definitions come in when first drawn.
  bool Load();

  const std::string& GetName() const { return FName; }
  void SetName(std::string AName) { FName = std::move(AName); }
  bool GetLoaded() const { return FKind != tkUndefined; }
  TkvSHXKinds GetKind() const { return FKind; }
  bool GetIsShape() const { return FIsShape; }
  uint16_t GetNumChars() const { return FNumChars; }
  int32_t GetAbove() const { return FAbove; }
  int32_t GetBelow() const { return FBelow; }
  uint8_t GetModes() const { return FModes; }
  uint8_t GetEmbtype() const { return FEmbtype; }
  uint8_t GetEncoding() const { return FEncoding; }
  bool GetExtndBig() const { return FExtndBig; }
  uint8_t GetCharHeight() const { return FCharHeight; }
  uint8_t GetCharWidth() const { return FCharWidth; }
  uint16_t GetNBigFontRanges() const { return NBigFontRanges; }
  const std::vector<TkvSHXRecord>& GetShapes() const { return FShapes; }
  std::vector<TkvSHXRecord>& Shapes() { return FShapes; }
  // Stored line feed, or the height of a line-feed character when none is stored.
  double LineFeed();

  int FindShapeIndex(uint32_t ACode) const;
  // With a name: finds that shape and gives its number. With an empty name: gives the name of
  // the shape of that number.
  bool FindShapeByName(uint16_t& ANumber, std::string& AName) const;
  bool IsLeadByte(uint8_t AByte) const;
  bool IsDoubleByteCode(uint8_t ALead, uint8_t ATrail) const;
  bool IsDoubleByteCode(uint16_t ACode) const {
    return IsDoubleByteCode(uint8_t(ACode >> 8), uint8_t(ACode & 0xFF));
  }
  // Reads one record's definition from the file; on failure the record has no bytes.
  void ReadShapeBytes(int APosition);

  // Appends a shape encoded from a stroke list that starts where the pen starts.
  void AddNewShape(uint16_t AShapeNumber, const std::string& AShapeName,
                   const TkvSHXPointList& AShapePoly);
  // Writes the font as a shape file.
  void SaveAs(const std::string& AFileName);

  // Appends the strokes of a shape placed at (AX, AY) and scaled; advances the position by the
  // shape's end position and multiplies the scale by its end scale.
  bool DrawShape(uint32_t ACode, double& AX, double& AY, TkvSHXPointList& APoly, bool AVertical,
                 double& AScale);
  // One character at unit scale, with optional underscore and overscore.
  bool GetSymbol(uint32_t ASymb, double AInX, double AInY, bool AVert, bool ABackward,
                 bool AUnderscore, bool AOverscore, TkvSHXPointList& APoly, double& AOutX,
                 double& AOutY);
  // The same character scaled by AScale about (AInX, AInY).
  bool GetScaledSymbol(uint32_t ASymb, double AInX, double AInY, bool AVert, bool ABackward,
                       bool AUnderscore, bool AOverscore, TkvSHXPointList& APoly, double& AOutX,
                       double& AOutY, double AScale);
  // The cached strokes of a record in a mode, made first when missing; nullptr when the shape
  // cannot be interpreted.
  const TkvSHXShapeStrokes* ShapeStrokes(int AIndex, bool AVertical);

  void SetLineFeed(double AValue) { FLineFeed = AValue; }

private:
  struct TInterpretState;
  void ClearShapes();
  void LoadNormSHX(std::span<const uint8_t> AData);
  void LoadBigSHX(std::span<const uint8_t> AData);
  void LoadUnicodeSHX(std::span<const uint8_t> AData);
  bool InterpretShape(int AIndex, std::span<const uint8_t> ABytes, double& AX, double& AY,
                      double& AScale, bool AVertical, TkvSHXPointList& APoly, int ADepth);
  bool InterpretExtendedShape(int AIndex, std::span<const uint8_t> ABytes, double& AX, double& AY,
                              double& AScale, bool AVertical, TkvSHXPointList& APoly, int ADepth);
  bool Interpret(int AIndex, std::span<const uint8_t> ABytes, double& AX, double& AY,
                 double& AScale, bool AVertical, TkvSHXPointList& APoly, int ADepth,
                 bool AExtended);
  bool DrawShapeAt(int AIndex, double& AX, double& AY, TkvSHXPointList& APoly, bool AVertical,
                   double& AScale, int ADepth);
  const TkvSHXShapeStrokes* MakeStrokes(int AIndex, bool AVertical, int ADepth);

  bool FIsShape = false;
  double FLineFeed = 0;
  int32_t FAbove = 0;
  int32_t FBelow = 0;
  std::string FName;
  uint16_t FNumChars = 0;
  TkvSHXKinds FKind = tkUndefined;
  uint8_t FModes = 0;
  uint8_t FEmbtype = 0;
  uint8_t FEncoding = 0;
  std::vector<TkvSHXRecord> FShapes;
  uint16_t NBigFontRanges = 0;
  bool FExtndBig = false;
  uint8_t FCharHeight = 0;
  uint8_t FCharWidth = 0;
  struct TBigFontRange {
    uint16_t Start = 0;
    uint16_t End = 0;
  };
  std::array<TBigFontRange, 64> BigFontRanges{};
  // Record position of codes 1..255 of a normal font (index 0 unused); 0xFFFF means absent.
  std::array<uint16_t, 256> FixedTable{};
};
