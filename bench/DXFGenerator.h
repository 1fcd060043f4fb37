/*
 * Builds a synthetic drawing and keeps it on disk for reuse. EnsureGeneratedDXF looks for the file
 * by name and otherwise has WriteGeneratedDXF fill a ".part" file, which it then renames.
 * WriteGeneratedDXF emits the sections in file order through one TWriter, which collects the lines
 * in memory before they go to the stream. All random values come from one TRandom, so the order of
 * the draws shapes the output. The sections refer to each other by handles from fixed ranges,
 * which must not overlap. The counts are worked out from the entity numbers, not tallied while
 * writing.
 */
#pragma once
// A generated DXF drawing for the load and draw benchmarks: R2000 (AC1015) ASCII with HEADER,
// TABLES (50 layers), BLOCKS (three small blocks), ENTITIES and OBJECTS. N entities of mixed
// kinds lie on a square grid of cells, so that a drawing of any size has the same density; the
// kinds follow the entity number, the geometry a fixed seed.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "foundation/kvDXFGroups.h"

namespace kvbench {

inline constexpr int64_t DefaultGeneratedEntities = 300000;
inline constexpr int GeneratedLayers = 50; // "0" and Layer01 ... Layer49
// Tied to BlockNames and to the cases of BlockEntities: a further block needs a name and a shape
// there too.
inline constexpr int GeneratedBlocks = 3;

// How many entities of each kind a file of N entities holds.
struct TGeneratedCounts {
  int64_t Lines = 0, Circles = 0, Arcs = 0, Polylines = 0, Texts = 0, Inserts = 0;
  int64_t Total() const { return Lines + Circles + Arcs + Polylines + Texts + Inserts; }
};

namespace detail {

enum TKind { kLine, kCircle, kArc, kPolyline, kText, kInsert };

// Twenty slots: 6 lines, 2 circles, 2 arcs, 4 polylines, 3 texts, 3 inserts.
inline TKind KindOf(int64_t AIndex) {
  static constexpr TKind Slots[20] = {
      kLine, kPolyline, kCircle, kText,     kLine, kInsert, kArc,  kLine,   kPolyline, kText,
      kLine, kCircle,   kInsert, kPolyline, kArc,  kLine,   kText, kInsert, kLine,     kPolyline};
  // AIndex must not be negative, since the remainder would then fall before the table. Entity 47
  // takes slot 7, a line.
  return Slots[AIndex % 20];
}

inline const char* const BlockNames[GeneratedBlocks] = {"BOLT", "FRAME", "MARK"};

// Groups with LF line ends into a stream, through a buffer.
class TWriter {
public:
  explicit TWriter(std::ostream& AOut) : FOut(AOut) {}
  // Whatever is still buffered reaches the stream only here, so the stream must outlive the writer
  // and its state is conclusive about the writes only after the writer is gone.
  ~TWriter() { Flush(); }
  // Text goes to this overload; a plain integer would convert to double and be written as a real,
  // so whole numbers go through Int.
  void Group(int ACode, std::string_view AValue) { FGroups.Str(ACode, AValue); }
  // Coordinates to the millionth, as drawings mostly hold them.
  void Group(int ACode, double AValue) { FGroups.Real(ACode, std::round(AValue * 1e6) / 1e6); }
  void Int(int ACode, int64_t AValue) { FGroups.Int(ACode, AValue); }
  void Handle(int ACode, uint64_t AHandle) { FGroups.Handle(ACode, AHandle); }
  // Follows the DXF numbering of coordinates: code 10 gives groups 10, 20 and 30. Z is written
  // even when it is 0, so points that must stay two-dimensional are written as two separate groups
  // instead.
  void Point(int ACode, double X, double Y, double Z = 0) {
    Group(ACode, X);
    Group(ACode + 10, Y);
    Group(ACode + 20, Z);
  }
  void Flush() {
    FOut.write(FBuffer.data(), std::streamsize(FBuffer.size()));
    FBuffer.clear();
  }

private:
  // The sink that the group emitter writes its lines to. It holds the address of its writer, so
  // the writer has to stay where it was constructed.
  struct TLines {
    TWriter* W;
    void Line(std::string_view S) {
      W->FBuffer.append(S);
      W->FBuffer += '\n';
      // Tested after the line end, so the buffer passes 1 MiB by no more than one line and a flush
      // never cuts a line in two.
      if (W->FBuffer.size() > (1u << 20)) W->Flush();
    }
    void TextLine(std::string_view S) { Line(S); }
  };
  std::ostream& FOut;
  std::string FBuffer;
  TDXFGroupEmitter<TLines> FGroups{TLines{this}};
};

// Uniform numbers in [0, 1) from the raw engine output, the same on every platform.
class TRandom {
public:
  explicit TRandom(uint64_t ASeed) : FEngine(ASeed) {}
  // The shift keeps the top 53 of 64 bits, as many as a double holds exactly, and the factor is 2
  // to the power of -53; the largest result is therefore just under 1.
  double Unit() { return double(FEngine() >> 11) * (1.0 / 9007199254740992.0); }
  double Range(double A, double B) { return A + (B - A) * Unit(); }
  // Gives 0 to N - 1 for a positive N: with N = 4 a draw of 0.8 becomes 3.2 and is cut to 3.
  int Below(int N) { return int(Unit() * N); }

private:
  std::mt19937_64 FEngine;
};

// Pads to two digits: 7 gives Layer07 and 12 gives Layer12. The LAYER table and the entities both
// take their names from here, so they agree.
inline std::string LayerName(int AIndex) {
  if (AIndex == 0) return "0";
  std::string S = "Layer";
  if (AIndex < 10) S += '0';
  return S + std::to_string(AIndex);
}

// Fixed handles of the tables and objects; entities count up from FirstEntityHandle.
enum : uint64_t {
  hRootDict = 0xC,
  hGroupDict = 0xD,
  hLayoutDict = 0x1A,
  hVPortTable = 0x20,
  hVPort = 0x21,
  hLTypeTable = 0x22,
  hLTypeByBlock = 0x23,
  hLTypeByLayer = 0x24,
  hLTypeContinuous = 0x25,
  hLayerTable = 0x26,
  hStyleTable = 0x27,
  hStyle = 0x28,
  hViewTable = 0x29,
  hUcsTable = 0x2A,
  hAppIdTable = 0x2B,
  hAppId = 0x2C,
  hDimStyleTable = 0x2D,
  hDimStyle = 0x2E,
  hBlockRecordTable = 0x2F,
  hModelRecord = 0x30,
  hPaperRecord = 0x31,
  hModelLayout = 0x32,
  hPaperLayout = 0x33,
  hModelBlock = 0x34,
  hModelEndBlk = 0x35,
  hPaperBlock = 0x36,
  hPaperEndBlk = 0x37,
  hBlockRecords = 0x40, // 3 per block: record, BLOCK, ENDBLK
  // One handle per layer: 50 layers take 0x100 to 0x131, and there is room for 256 before the
  // block entities begin.
  hLayers = 0x100,
  // The three blocks hold 5, 1 and 3 entities and so use 0x200 to 0x208.
  hBlockEntities = 0x200,
  FirstEntityHandle = 0x1000,
};

// Opens a table only. The caller writes the entries, whose number should be ACount, and closes the
// table with ENDTAB.
inline void Table(TWriter& W, std::string_view AName, uint64_t AHandle, int64_t ACount) {
  W.Group(0, "TABLE");
  W.Group(2, AName);
  W.Handle(5, AHandle);
  W.Group(330, "0");
  W.Group(100, "AcDbSymbolTable");
  W.Int(70, ACount);
}

// The head shared by table entries; the caller goes on with the name in group 2 and the fields of
// the subclass.
inline void Record(TWriter& W, std::string_view AType, uint64_t AHandle, uint64_t AOwner,
                   std::string_view ASubclass) {
  W.Group(0, AType);
  W.Handle(5, AHandle);
  W.Handle(330, AOwner);
  W.Group(100, "AcDbSymbolTableRecord");
  W.Group(100, ASubclass);
}

// Leaves the entity open: the caller must follow with the subclass marker and the geometry. An
// AColor of 0 writes no group 62, which leaves the colour to the layer.
inline void EntityHead(TWriter& W, std::string_view AType, uint64_t AHandle, uint64_t AOwner,
                       std::string_view ALayer, int AColor) {
  W.Group(0, AType);
  W.Handle(5, AHandle);
  W.Handle(330, AOwner);
  W.Group(100, "AcDbEntity");
  W.Group(8, ALayer);
  if (AColor > 0) W.Int(62, AColor);
}

inline void Layout(TWriter& W, uint64_t AHandle, std::string_view AName, int AOrder,
                   uint64_t ARecord) {
  W.Group(0, "LAYOUT");
  W.Handle(5, AHandle);
  W.Handle(330, hLayoutDict);
  W.Group(100, "AcDbPlotSettings");
  W.Group(1, "");
  W.Group(4, "A4");
  W.Group(6, "");
  for (int C : {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 140, 141})
    W.Group(C, 0.0);
  W.Group(142, 1.0);
  W.Group(143, 1.0);
  W.Int(70, 688);
  W.Int(72, 1);
  W.Int(73, 0);
  W.Int(74, 5);
  W.Group(7, "");
  W.Int(75, 16);
  W.Group(147, 1.0);
  W.Group(148, 0.0);
  W.Group(149, 0.0);
  // Codes 1 and 70 occur on both sides of this marker with different meanings, so the groups must
  // stay on their own side of it.
  W.Group(100, "AcDbLayout");
  W.Group(1, AName);
  W.Int(70, 1);
  W.Int(71, AOrder);
  W.Point(10, 0, 0, 0);
  W.Point(11, 420, 297, 0);
  W.Point(12, 0, 0, 0);
  W.Point(14, 0, 0, 0);
  W.Point(15, 420, 297, 0);
  W.Group(146, 0.0);
  W.Point(13, 0, 0, 0);
  W.Point(16, 1, 0, 0);
  W.Point(17, 0, 1, 0);
  W.Int(76, 1);
  // The second 330 of the object: the first names the owning dictionary, this one the block
  // record, which points back to the layout with its group 340.
  W.Handle(330, ARecord);
}

// AHandle is advanced past each entity written, so the caller can pass the same variable for block
// after block without repeating a handle.
inline void BlockEntities(TWriter& W, int ABlock, uint64_t AOwner, uint64_t& AHandle) {
  switch (ABlock) {
  case 0: // a bolt: a circle in a square
    EntityHead(W, "CIRCLE", AHandle++, AOwner, "0", 0);
    W.Group(100, "AcDbCircle");
    W.Point(10, 0, 0);
    W.Group(40, 1.0);
    // Four sides need five corners; the last repeats the first, so that I + 1 stays inside the
    // array and the square closes.
    for (int I = 0; I < 4; ++I) {
      static const double C[5][2] = {
          {-1.5, -1.5}, {1.5, -1.5}, {1.5, 1.5}, {-1.5, 1.5}, {-1.5, -1.5}};
      EntityHead(W, "LINE", AHandle++, AOwner, "0", 0);
      W.Group(100, "AcDbLine");
      W.Point(10, C[I][0], C[I][1]);
      W.Point(11, C[I + 1][0], C[I + 1][1]);
    }
    break;
  case 1: // a frame: a closed wide polyline with a rounded corner
    EntityHead(W, "LWPOLYLINE", AHandle++, AOwner, "0", 0);
    W.Group(100, "AcDbPolyline");
    // Must equal the number of 10/20 pairs that follow.
    W.Int(90, 4);
    W.Int(70, 1);
    W.Group(43, 0.1);
    W.Group(10, 0.0);
    W.Group(20, 0.0);
    W.Group(10, 4.0);
    W.Group(20, 0.0);
    // A bulge belongs to the vertex before it and is the tangent of a quarter of the arc's angle:
    // 0.4142 is tan 22.5°, a quarter circle from (4, 0) to (5, 1).
    W.Group(42, 0.4142);
    W.Group(10, 5.0);
    W.Group(20, 1.0);
    W.Group(10, 0.0);
    W.Group(20, 3.0);
    break;
  default: // a mark: a cross and a half circle
    EntityHead(W, "LINE", AHandle++, AOwner, "0", 1);
    W.Group(100, "AcDbLine");
    W.Point(10, -1, 0);
    W.Point(11, 1, 0);
    EntityHead(W, "LINE", AHandle++, AOwner, "0", 1);
    W.Group(100, "AcDbLine");
    W.Point(10, 0, -1);
    W.Point(11, 0, 1);
    EntityHead(W, "ARC", AHandle++, AOwner, "0", 1);
    W.Group(100, "AcDbCircle");
    W.Point(10, 0, 0);
    W.Group(40, 0.7);
    // An ARC carries two subclasses: centre and radius belong to the circle part, the angles to
    // this one.
    W.Group(100, "AcDbArc");
    W.Group(50, 0.0);
    W.Group(51, 180.0);
    break;
  }
}

} // namespace detail

// The counts of a file of AEntities entities.
inline TGeneratedCounts GeneratedCounts(int64_t AEntities) {
  TGeneratedCounts C;
  // Each slot below AEntities is used at least once, and the rounding up counts its repeats. For
  // 47 entities slot 6 gives (47 - 6 + 19) / 20 = 3 (6, 26, 46) and slot 7 gives 2 (7, 27). With
  // no entities everything stays 0.
  for (int64_t I = 0; I < 20 && I < AEntities; ++I) {
    const int64_t N = (AEntities - I + 19) / 20; // indexes I, I + 20, ...
    switch (detail::KindOf(I)) {
    case detail::kLine:
      C.Lines += N;
      break;
    case detail::kCircle:
      C.Circles += N;
      break;
    case detail::kArc:
      C.Arcs += N;
      break;
    case detail::kPolyline:
      C.Polylines += N;
      break;
    case detail::kText:
      C.Texts += N;
      break;
    case detail::kInsert:
      C.Inserts += N;
      break;
    }
  }
  return C;
}

// Writes the drawing of AEntities entities; the same seed gives the same bytes.
inline TGeneratedCounts WriteGeneratedDXF(std::ostream& AOut, int64_t AEntities,
                                          uint64_t ASeed = 20261212) {
  using namespace detail;
  TWriter W(AOut);
  // One sequence serves the whole drawing: adding, removing or moving a draw changes every random
  // value after it.
  TRandom R(ASeed);
  constexpr double Cell = 10;
  // The smallest square that has a cell for each entity: 300000 entities give a side of 548 and an
  // extent of 5480. The lower bound of 1 keeps the extent above zero for an empty drawing.
  const int64_t Side = std::max<int64_t>(1, int64_t(std::ceil(std::sqrt(double(AEntities)))));
  const double Extent = double(Side) * Cell;
  // Must lie above every handle in use. With 300000 entities the last one has 4096 + 299999 =
  // 304095 and the seed is 304112.
  const uint64_t HandSeed = FirstEntityHandle + uint64_t(AEntities) + 16;

  W.Group(0, "SECTION");
  W.Group(2, "HEADER");
  W.Group(9, "$ACADVER");
  W.Group(1, "AC1015");
  W.Group(9, "$DWGCODEPAGE");
  W.Group(3, "ANSI_1252");
  W.Group(9, "$INSBASE");
  W.Point(10, 0, 0, 0);
  W.Group(9, "$EXTMIN");
  // The extents come from the grid, widened by one cell on each side, and are not measured from
  // the entities: -10 to 5490 for 300000 entities.
  W.Point(10, -Cell, -Cell, 0);
  W.Group(9, "$EXTMAX");
  W.Point(10, Extent + Cell, Extent + Cell, 0);
  W.Group(9, "$LIMMIN");
  W.Group(10, 0.0);
  W.Group(20, 0.0);
  W.Group(9, "$LIMMAX");
  W.Group(10, Extent);
  W.Group(20, Extent);
  W.Group(9, "$CLAYER");
  W.Group(8, "0");
  W.Group(9, "$LTSCALE");
  W.Group(40, 1.0);
  W.Group(9, "$INSUNITS");
  W.Int(70, 4);
  W.Group(9, "$HANDSEED");
  W.Handle(5, HandSeed);
  W.Group(0, "ENDSEC");

  W.Group(0, "SECTION");
  W.Group(2, "CLASSES");
  W.Group(0, "ENDSEC");

  W.Group(0, "SECTION");
  W.Group(2, "TABLES");
  Table(W, "VPORT", hVPortTable, 1);
  Record(W, "VPORT", hVPort, hVPortTable, "AcDbViewportTableRecord");
  W.Group(2, "*ACTIVE");
  W.Int(70, 0);
  W.Group(10, 0.0);
  W.Group(20, 0.0);
  W.Group(11, 1.0);
  W.Group(21, 1.0);
  // Centres the view on the grid; the view height in group 40 below adds a cell on both sides, so
  // 300000 entities give centre 2740 and height 5500.
  W.Group(12, Extent / 2);
  W.Group(22, Extent / 2);
  W.Group(13, 0.0);
  W.Group(23, 0.0);
  W.Group(14, 1.0);
  W.Group(24, 1.0);
  W.Group(15, 0.0);
  W.Group(25, 0.0);
  W.Point(16, 0, 0, 1);
  W.Point(17, 0, 0, 0);
  W.Group(40, Extent + 2 * Cell);
  W.Group(41, 1.7778);
  W.Group(42, 50.0);
  W.Group(43, 0.0);
  W.Group(44, 0.0);
  W.Group(50, 0.0);
  W.Group(51, 0.0);
  W.Int(71, 0);
  W.Int(72, 100);
  W.Int(73, 1);
  W.Int(74, 3);
  W.Int(75, 0);
  W.Int(76, 0);
  W.Int(77, 0);
  W.Int(78, 0);
  W.Group(0, "ENDTAB");

  Table(W, "LTYPE", hLTypeTable, 3);
  for (auto [H, Name] : {std::pair{uint64_t(hLTypeByBlock), "ByBlock"},
                         std::pair{uint64_t(hLTypeByLayer), "ByLayer"},
                         std::pair{uint64_t(hLTypeContinuous), "Continuous"}}) {
    Record(W, "LTYPE", H, hLTypeTable, "AcDbLinetypeTableRecord");
    W.Group(2, Name);
    W.Int(70, 0);
    W.Group(3, H == hLTypeContinuous ? "Solid line" : "");
    W.Int(72, 65);
    W.Int(73, 0);
    W.Group(40, 0.0);
  }
  W.Group(0, "ENDTAB");

  Table(W, "LAYER", hLayerTable, GeneratedLayers);
  for (int I = 0; I < GeneratedLayers; ++I) {
    Record(W, "LAYER", hLayers + uint64_t(I), hLayerTable, "AcDbLayerTableRecord");
    W.Group(2, LayerName(I));
    W.Int(70, 0);
    // Layers cycle through colours 1 to 6 and 8: layer 6 would come to 7 and takes 8, layer 7
    // starts again at 1.
    W.Int(62, 1 + I % 7 == 7 ? 8 : 1 + I % 7); // colour 7 would vanish on white paper
    W.Group(6, "Continuous");
    W.Int(370, -3);
    W.Group(390, "F");
  }
  W.Group(0, "ENDTAB");

  Table(W, "STYLE", hStyleTable, 1);
  Record(W, "STYLE", hStyle, hStyleTable, "AcDbTextStyleTableRecord");
  W.Group(2, "Standard");
  W.Int(70, 0);
  W.Group(40, 0.0);
  W.Group(41, 1.0);
  W.Group(50, 0.0);
  W.Int(71, 0);
  W.Group(42, 2.5);
  W.Group(3, "txt");
  W.Group(4, "");
  W.Group(0, "ENDTAB");

  Table(W, "VIEW", hViewTable, 0);
  W.Group(0, "ENDTAB");
  Table(W, "UCS", hUcsTable, 0);
  W.Group(0, "ENDTAB");

  Table(W, "APPID", hAppIdTable, 1);
  Record(W, "APPID", hAppId, hAppIdTable, "AcDbRegAppTableRecord");
  W.Group(2, "ACAD");
  W.Int(70, 0);
  W.Group(0, "ENDTAB");

  Table(W, "DIMSTYLE", hDimStyleTable, 1);
  W.Group(100, "AcDbDimStyleTable");
  W.Group(0, "DIMSTYLE");
  // A DIMSTYLE entry holds its handle in group 105 instead of 5, which is why Record is not used
  // for it.
  W.Handle(105, hDimStyle);
  W.Handle(330, hDimStyleTable);
  W.Group(100, "AcDbSymbolTableRecord");
  W.Group(100, "AcDbDimStyleTableRecord");
  W.Group(2, "Standard");
  W.Int(70, 0);
  W.Group(0, "ENDTAB");

  Table(W, "BLOCK_RECORD", hBlockRecordTable, 2 + GeneratedBlocks);
  Record(W, "BLOCK_RECORD", hModelRecord, hBlockRecordTable, "AcDbBlockTableRecord");
  W.Group(2, "*Model_Space");
  W.Handle(340, hModelLayout);
  Record(W, "BLOCK_RECORD", hPaperRecord, hBlockRecordTable, "AcDbBlockTableRecord");
  W.Group(2, "*Paper_Space");
  W.Handle(340, hPaperLayout);
  for (int B = 0; B < GeneratedBlocks; ++B) {
    Record(W, "BLOCK_RECORD", hBlockRecords + 3 * uint64_t(B), hBlockRecordTable,
           "AcDbBlockTableRecord");
    W.Group(2, BlockNames[B]);
    // A zero handle: these blocks have no layout, unlike the two spaces above.
    W.Group(340, "0");
  }
  W.Group(0, "ENDTAB");
  W.Group(0, "ENDSEC");

  W.Group(0, "SECTION");
  W.Group(2, "BLOCKS");
  auto BlockBegin = [&](uint64_t AHandle, uint64_t ARecord, std::string_view AName, bool APaper) {
    W.Group(0, "BLOCK");
    W.Handle(5, AHandle);
    W.Handle(330, ARecord);
    W.Group(100, "AcDbEntity");
    if (APaper) W.Int(67, 1);
    W.Group(8, "0");
    W.Group(100, "AcDbBlockBegin");
    W.Group(2, AName);
    W.Int(70, 0);
    W.Point(10, 0, 0, 0);
    W.Group(3, AName);
    W.Group(1, "");
  };
  auto BlockEnd = [&](uint64_t AHandle, uint64_t ARecord, bool APaper) {
    W.Group(0, "ENDBLK");
    W.Handle(5, AHandle);
    W.Handle(330, ARecord);
    W.Group(100, "AcDbEntity");
    if (APaper) W.Int(67, 1);
    W.Group(8, "0");
    W.Group(100, "AcDbBlockEnd");
  };
  // Both space blocks are written empty; the model's entities follow in the ENTITIES section and
  // name hModelRecord as their owner.
  BlockBegin(hModelBlock, hModelRecord, "*Model_Space", false);
  BlockEnd(hModelEndBlk, hModelRecord, false);
  BlockBegin(hPaperBlock, hPaperRecord, "*Paper_Space", true);
  BlockEnd(hPaperEndBlk, hPaperRecord, true);
  // Runs on through all the blocks: BOLT gets 0x200 to 0x204, FRAME 0x205 and MARK 0x206 to 0x208.
  uint64_t InBlocks = hBlockEntities;
  for (int B = 0; B < GeneratedBlocks; ++B) {
    const uint64_t Rec = hBlockRecords + 3 * uint64_t(B);
    BlockBegin(Rec + 1, Rec, BlockNames[B], false);
    BlockEntities(W, B, Rec, InBlocks);
    BlockEnd(Rec + 2, Rec, false);
  }
  W.Group(0, "ENDSEC");

  W.Group(0, "SECTION");
  W.Group(2, "ENTITIES");
  // The text case picks with R.Below(8), so the number of words and that 8 must change together.
  static const char* const Words[] = {"AXIS", "Valve 12", "Pump P-4",    "Room 1.07",
                                      "D25",  "DN100",    "Level +3.50", "Note"};
  for (int64_t I = 0; I < AEntities; ++I) {
    const uint64_t H = FirstEntityHandle + uint64_t(I);
    // Entities fill the grid row by row, each starting at least 1 unit inside its cell. With a
    // side of 548, entity 1000 is in column 452 of row 1, so X starts from 4520 and Y from 10.
    const double X = double(I % Side) * Cell + R.Range(1, 9);
    const double Y = double(I / Side) * Cell + R.Range(1, 9);
    // With 50 layers and 20 slots a layer meets only two slots: layer 0 gets entities 0, 50, 100
    // and so on, which are slots 0 and 10, both lines.
    const std::string Layer = LayerName(int(I % GeneratedLayers));
    // One entity in four gets its own colour, 1 to 9. The second draw happens only then, so the
    // number of draws varies between entities.
    const int Color = R.Below(4) == 0 ? 1 + R.Below(9) : 0; // mostly by layer
    switch (KindOf(I)) {
    case kLine:
      EntityHead(W, "LINE", H, hModelRecord, Layer, Color);
      W.Group(100, "AcDbLine");
      W.Point(10, X, Y);
      W.Point(11, X + R.Range(-4, 4), Y + R.Range(-4, 4));
      break;
    case kCircle:
      EntityHead(W, "CIRCLE", H, hModelRecord, Layer, Color);
      W.Group(100, "AcDbCircle");
      W.Point(10, X, Y);
      W.Group(40, R.Range(0.2, 4));
      break;
    case kArc:
      EntityHead(W, "ARC", H, hModelRecord, Layer, Color);
      W.Group(100, "AcDbCircle");
      W.Point(10, X, Y);
      W.Group(40, R.Range(0.2, 4));
      W.Group(100, "AcDbArc");
      // The two angles are independent, so the end may be smaller than the start; the arc then
      // passes through 0, as 300 to 40 spans 100 degrees.
      W.Group(50, R.Range(0, 360));
      W.Group(51, R.Range(0, 360));
      break;
    case kPolyline: {
      const int N = 2 + R.Below(6);
      const bool Closed = R.Below(3) == 0;
      const bool PerVertexWidths = R.Below(4) == 0;
      EntityHead(W, "LWPOLYLINE", H, hModelRecord, Layer, Color);
      W.Group(100, "AcDbPolyline");
      W.Int(90, N);
      W.Int(70, Closed ? 1 : 0);
      // Constant width and vertex widths exclude each other: group 43 is left out when the
      // vertices carry 40 and 41. Half of the constant widths are 0, the rest 0.05 to 0.5.
      if (!PerVertexWidths) W.Group(43, R.Below(2) == 0 ? 0.0 : R.Range(0.05, 0.5));
      double PX = X, PY = Y;
      for (int V = 0; V < N; ++V) {
        W.Group(10, PX);
        W.Group(20, PY);
        if (PerVertexWidths) {
          W.Group(40, R.Range(0, 0.6));
          W.Group(41, R.Range(0, 0.6));
        }
        // About a third of the vertices start an arc; a bulge of 1 or -1 would be a half circle,
        // the sign giving its direction.
        if (R.Below(3) == 0) W.Group(42, R.Range(-1, 1));
        // The next vertex lies up to 2 units away on each axis. The step after the last vertex is
        // drawn too, though nothing uses it, and counts in the random sequence.
        PX += R.Range(-2, 2);
        PY += R.Range(-2, 2);
      }
      break;
    }
    case kText:
      EntityHead(W, "TEXT", H, hModelRecord, Layer, Color);
      W.Group(100, "AcDbText");
      W.Point(10, X, Y);
      W.Group(40, R.Range(0.3, 2));
      W.Group(1, Words[R.Below(8)]);
      W.Group(50, R.Below(4) == 0 ? R.Range(0, 360) : 0.0);
      W.Group(7, "Standard");
      // TEXT has its subclass marker twice; the second part holds the vertical alignment, left at
      // its default here.
      W.Group(100, "AcDbText");
      break;
    case kInsert: {
      const double S = R.Range(0.5, 2);
      EntityHead(W, "INSERT", H, hModelRecord, Layer, Color);
      W.Group(100, "AcDbBlockReference");
      W.Group(2, BlockNames[R.Below(GeneratedBlocks)]);
      W.Point(10, X, Y);
      W.Group(41, S);
      // One insert in five is mirrored by a negative Y scale of the same size.
      W.Group(42, R.Below(5) == 0 ? -S : S);
      W.Group(43, 1.0);
      W.Group(50, R.Range(0, 360));
      break;
    }
    }
  }
  W.Group(0, "ENDSEC");

  W.Group(0, "SECTION");
  W.Group(2, "OBJECTS");
  W.Group(0, "DICTIONARY");
  W.Handle(5, hRootDict);
  W.Group(330, "0");
  W.Group(100, "AcDbDictionary");
  W.Int(281, 1);
  // Dictionary entries are pairs, the name in group 3 and then its handle in 350, so the two must
  // stay together.
  W.Group(3, "ACAD_GROUP");
  W.Handle(350, hGroupDict);
  W.Group(3, "ACAD_LAYOUT");
  W.Handle(350, hLayoutDict);
  W.Group(0, "DICTIONARY");
  W.Handle(5, hGroupDict);
  W.Handle(330, hRootDict);
  W.Group(100, "AcDbDictionary");
  W.Int(281, 1);
  W.Group(0, "DICTIONARY");
  W.Handle(5, hLayoutDict);
  W.Handle(330, hRootDict);
  W.Group(100, "AcDbDictionary");
  W.Int(281, 1);
  W.Group(3, "Layout1");
  W.Handle(350, hPaperLayout);
  W.Group(3, "Model");
  W.Handle(350, hModelLayout);
  // The names and handles must match the entries of the layout dictionary above.
  Layout(W, hModelLayout, "Model", 0, hModelRecord);
  Layout(W, hPaperLayout, "Layout1", 1, hPaperRecord);
  W.Group(0, "ENDSEC");
  W.Group(0, "EOF");
  // W is destroyed after this and flushes its rest, so a caller should test the stream once the
  // call has returned.
  return GeneratedCounts(AEntities);
}

// The generated drawing of AEntities entities in AFolder (made when missing or of another
// size); answers its path, or an empty path when it cannot be written.
inline std::filesystem::path EnsureGeneratedDXF(const std::filesystem::path& AFolder,
                                                int64_t AEntities) {
  std::error_code Ec;
  std::filesystem::create_directories(AFolder, Ec);
  const std::filesystem::path P = AFolder / ("generated_" + std::to_string(AEntities) + ".dxf");
  // Only the name is looked at, and it carries just the entity count: after a change to what is
  // generated, the old file is used until it is deleted.
  if (std::filesystem::is_regular_file(P, Ec)) return P;
  const std::filesystem::path Part = P.string() + ".part";
  {
    std::ofstream Out(Part, std::ios::binary);
    if (!Out) return {};
    WriteGeneratedDXF(Out, AEntities);
    // The writer has flushed by now, so a failed write shows here. The block's end closes the file
    // before it is renamed.
    if (!Out) return {};
  }
  // The final name appears only after the writing is done, so a run stopped midway leaves a
  // ".part" file that the next run overwrites. The call sets Ec anew, so earlier results do not
  // affect the answer.
  std::filesystem::rename(Part, P, Ec);
  return Ec ? std::filesystem::path() : P;
}

} // namespace kvbench
