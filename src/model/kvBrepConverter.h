#pragma once
// Reads the SAT text of an ACIS entity into its B-rep model (bodies down to vertices, with
// plane, cone, sphere, torus and spline surfaces and straight, elliptic and B-spline curves),
// then has it meshed; without a mesh builder it draws the edges as lines, ellipses and splines.
// The subset of SAT these steps need is read; everything else is skipped.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/kvConstsRecords.h"
#include "foundation/kvLists.h"
#include "foundation/kvRecords.h"

class TkvDXFConverter;
class TkvDXFEntity;
class TkvDXFACISEntity;
class TkvSatCreatorEntity;
class TkvBody;
class TkvBrepFace;
class TkvBrepEdge;
class TkvBrepCurve;

class TkvSATParser {
public:
  explicit TkvSATParser(TkvDXFConverter* AConv);
  ~TkvSATParser();
  TkvSATParser(const TkvSATParser&) = delete;
  TkvSATParser& operator=(const TkvSATParser&) = delete;

  // True when the whole text was read with a good status; what was built stays either way.
  bool Parse(TkvDXFACISEntity* AEntity);
  const TkvSATFileHeader& GetHeader() const { return FHeader; }
  const TkvIntegerList& GetBodiesIndexes() const { return FBodiesIndexes; }
  int32_t GetRecordCount() const { return int32_t(FSpans.size()); }
  TkvDXFConverter* GetConverter() const { return FConverter; }
  // Swaps a line's points, or marks an ellipse or spline, while the current coedge is reversed
  // and no mesh builder draws.
  void AdjustForReversedCoEdge(TkvDXFEntity* AEntity) const;

private:
  bool PrepareRecords();
  void ReadBody(int32_t AIndex);
  void ReadTransform(int32_t AIndex, TkvBody* ABody);
  int32_t ReadLump(int32_t AIndex, TkvBody* ABody);
  int32_t ReadShell(int32_t AIndex, class TkvBrepLump* ALump);
  int32_t ReadFace(int32_t AIndex, class TkvBrepShell* AShell);
  int32_t ReadLoop(int32_t AIndex, class TkvBrepFace* AFace);
  // Answers the next coedge's record.
  int32_t ReadCoEdgeNext(int32_t AIndex, class TkvBrepLoop* ALoop);
  void ReadEdge(int32_t AIndex, class TkvBrepCoEdge* ACoEdge);
  bool ReadVertexPoint(int32_t AIndex, TFPoint& APoint);
  void ReadSurface(int32_t AIndex, TkvBrepFace* AFace);
  void ReadCurve(int32_t AIndex, TkvBrepEdge* AEdge);
  void ReadSplineSurface(std::string_view ARecord, TkvBrepFace* AFace);
  void ReadIntCurve(std::string_view ARecord, TkvBrepEdge* AEdge);
  void AddWireframe(TkvBrepEdge* AEdge, int32_t ACurve);
  void AddEllipseWire(TkvBrepEdge* AEdge);
  void AddSplineWire(TkvBrepEdge* AEdge, std::string_view ARecord);

  // ---- record primitives ----
  // Record AIndex without tabs; "" and a failure status outside the list.
  std::string_view Record(int32_t AIndex);
  // The lower-case identifier ("tcoedge-coedge"); "" and failure without one.
  std::string Identifier(int32_t AIndex);
  std::string IdentifierOf(std::string_view ARecord) const;
  // The value after the N-th "$" (field numbers move down by one from 2 on below version 200).
  int32_t PointerField(std::string_view ARecord, int32_t N, bool& AOk) const;
  // The text after the N-th "$" token and its delimiter.
  std::string_view DataAfterPointer(std::string_view ARecord, int32_t N) const;
  // Follows pointer N of record AIndex: the kind check turns the decrement on or off, a value
  // naming the record itself fails (-1) unless AAllowSelf.
  int32_t Follow(int32_t AIndex, int32_t N, std::string_view AKindCheck, bool AAllowSelf);
  // Fails unless record AIndex is one of AKinds.
  bool Expect(int32_t AIndex, std::initializer_list<std::string_view> AKinds);
  int32_t FieldNumber(int32_t N) const { return FHeader.Version < 200 && N >= 2 ? N - 1 : N; }
  bool WordTest(std::string_view ARecord, std::string_view AWord) const;
  void Fail() { FParsingStatus = false; }

  TkvDXFACISEntity* FACIS = nullptr;
  TkvSatCreatorEntity* FSatCreateEntity = nullptr;
  bool FCoEdgeReversed = false;
  TkvDXFConverter* FConverter;
  TFPoint FPoints[2];
  // The records (joined, trimmed, tabs removed) as spans of one text.
  std::string FText;
  std::vector<std::pair<uint32_t, uint32_t>> FSpans;
  char FDelimiter = ' ';
  char FEofStr = '#';
  bool FBadSurface = false;
  bool FParsingStatus = true;
  TkvSATFileHeader FHeader;
  TkvIntegerList FBodiesIndexes;
  bool FNeedToDec = false;
  bool FMeshing = false;
  TFMatrix FBodyMatrix;
  bool FBodyMoved = false;
  // Records visited on the current walk: a chain that returns to a record ends there.
  std::vector<uint8_t> FVisited;
  // Edge records already drawn: an edge shared by two faces is drawn once.
  std::vector<uint8_t> FDrawnEdges;
  // Marks AIndex in AMarks; False when it was marked already (or lies outside).
  static bool Mark(std::vector<uint8_t>& AMarks, int32_t AIndex);
  // Marks a record of a chain; a pointer outside the table fails.
  bool Visit(int32_t AIndex);
};
