#pragma once
// Crossings for the intersection snap: each entity is classified into a small geometric kind, a
// fixed triangular table picks the pair class for two kinds, and that class looks for a crossing
// inside the search box. Everything works in the plane: entities whose box leaves Z = 0 never
// cross. No toolkit header here.
#include <cstdint>
#include <memory>

#include "foundation/kvConstsRecords.h"
#include "foundation/kvLists.h"
#include "foundation/kvRecords.h"
#include "foundation/kvSet.h"

class TkvDXFEntity;
class TkvDXFSolid;
class TkvDXFBlock;

enum TkvSnapType : uint8_t {
  stUndefined,
  stArc,
  stLine,
  stSolid,
  stPolyline,
  stPolyPolyline,
  stObjects
};

// The kind of an entity for the crossing table (never stPolyPolyline or stObjects).
TkvSnapType GetSnapType(const TkvDXFEntity* AEntity);

class TkvCrossProc;
using TkvCrossProcClass = std::unique_ptr<TkvCrossProc> (*)(TkvDXFEntity* AEnt1,
                                                            TkvDXFEntity* AEnt2,
                                                            const TFRect& ABox);
// The pair class for two kinds ([AType1][AType2], then [AType2][AType1]); nullptr when none.
TkvCrossProcClass GetCrossProcClass(TkvSnapType AType1, TkvSnapType AType2);

// One pair test: made for two entities and the search box, asked once.
class TkvCrossProc {
public:
  TkvCrossProc(TkvDXFEntity* AEnt1, TkvDXFEntity* AEnt2, const TFRect& ABox);
  virtual ~TkvCrossProc();
  TkvCrossProc(const TkvCrossProc&) = delete;
  TkvCrossProc& operator=(const TkvCrossProc&) = delete;

  // The crossing of the arc, or the segment, with this pair's own geometry (through the
  // delegates in the base).
  virtual bool CrossArc(const TkvArcR& AArc);
  virtual bool CrossLine(const TkvLine& ALine);
  // Puts the entity of the kind this class names first.
  virtual void CheckType(TkvSnapType AType1, TkvSnapType AType2) {}
  virtual bool FindCrossPoint() = 0;
  const TFPoint& GetCrossPoint() const { return FCrossPoint; }
  TkvDXFEntity* GetEntity1() const { return FEntity1; }
  TkvDXFEntity* GetEntity2() const { return FEntity2; }
  // The arc or segment a delegate crosses with.
  void SetArc(const TkvArcR& AArc) { FArc = AArc; }
  void SetLine(const TkvLine& ALine) { FLine = ALine; }
  // A delegate is re-pointed at another first entity and box.
  void Rebind(TkvDXFEntity* AEnt1, const TFRect& ABox) {
    FEntity1 = AEnt1;
    FBox = ABox;
  }

protected:
  // Takes the point when it lies in the search box.
  bool Accept(const TFPoint& P);
  // One point: P1; two: P1 when inside, else P2; any other count: none.
  bool AcceptOne(int ACount, const TFPoint& P1, const TFPoint& P2);
  // The bounded crossing of two segments, taken when inside the box.
  bool AcceptSegments(const TkvLine& L1, const TkvLine& L2);
  void Swap() { std::swap(FEntity1, FEntity2); }
  // The delegate of class C for arcs or segments, on this pair's second entity.
  template <class C> TkvCrossProc& ArcDelegate() { return Delegate<C>(FCrossProcArc); }
  template <class C> TkvCrossProc& LineDelegate() { return Delegate<C>(FCrossProcLine); }

  TkvArcR FArc;
  TFRect FBox;
  TFPoint FCrossPoint{};
  std::unique_ptr<TkvCrossProc> FCrossProcArc, FCrossProcLine;
  double FDistance;
  TkvDXFEntity* FEntity1;
  TkvDXFEntity* FEntity2;
  TkvLine FLine{};

private:
  template <class C> TkvCrossProc& Delegate(std::unique_ptr<TkvCrossProc>& AField) {
    if (!AField)
      AField = std::make_unique<C>(FEntity2, nullptr, FBox);
    else
      AField->Rebind(FEntity2, FBox);
    return *AField;
  }
};

// Shared steps of the pair classes.
// The arc of a circle or arc (0 to 360 degrees for a circle).
TkvArcR EntityArc(const TkvDXFEntity* AEntity);
TkvLine EntityLine(const TkvDXFEntity* AEntity);
// Edge 0 (P0, P1), 1 (P1, P3), 2 (P2, P3), 3 (P0, P2) of a solid.
TkvLine SolidEdge(const TkvDXFSolid* ASolid, int AIndex);
// The crossing of two bounded segments (ends within 1e-6 count), with the Z of L1's first point.
bool CrossSegments(const TkvLine& L1, const TkvLine& L2, TFPoint& ACross);

class TkvCrossArcs : public TkvCrossProc {
public:
  using TkvCrossProc::TkvCrossProc;
  bool FindCrossPoint() override;

protected:
  TkvArcR FArc2;
};

class TkvCrossArcAndLine : public TkvCrossProc {
public:
  using TkvCrossProc::TkvCrossProc;
  void CheckType(TkvSnapType AType1, TkvSnapType AType2) override;
  bool FindCrossPoint() override;
};

class TkvCrossLines : public TkvCrossProc {
public:
  using TkvCrossProc::TkvCrossProc;
  bool FindCrossPoint() override;

protected:
  TkvLine FLine2{};
};

class TkvCrossSolidAndLine : public TkvCrossProc {
public:
  using TkvCrossProc::TkvCrossProc;
  void CheckType(TkvSnapType AType1, TkvSnapType AType2) override;
  bool FindCrossPoint() override;
};

class TkvCrossSolidAndArc : public TkvCrossProc {
public:
  using TkvCrossProc::TkvCrossProc;
  void CheckType(TkvSnapType AType1, TkvSnapType AType2) override;
  bool FindCrossPoint() override;
};

class TkvCrossSolids : public TkvCrossProc {
public:
  using TkvCrossProc::TkvCrossProc;
  bool FindCrossPoint() override;
};

// The walk over a polyline's generated points (at most 127), its closing segment and its self
// crossings.
class TkvCrossPolyline : public TkvCrossProc {
public:
  using TkvCrossProc::TkvCrossProc;
  void CheckType(TkvSnapType AType1, TkvSnapType AType2) override;
  bool FindCrossPoint() override;

protected:
  bool FClosed = false;
  const TFPointList* FPoints = nullptr;
  const TkvIntegerList* FPointsCounts = nullptr;
};

class TkvCrossPolylineAndLine : public TkvCrossPolyline {
public:
  using TkvCrossPolyline::TkvCrossPolyline;
  bool CrossLine(const TkvLine& ALine) override;
  bool FindCrossPoint() override;
};

class TkvCrossPolylineAndArc : public TkvCrossPolyline {
public:
  using TkvCrossPolyline::TkvCrossPolyline;
  bool CrossLine(const TkvLine& ALine) override;
  bool FindCrossPoint() override;
};

class TkvCrossPolylineAndSolid : public TkvCrossPolyline {
public:
  using TkvCrossPolyline::TkvCrossPolyline;
  bool FindCrossPoint() override;
};

class TkvCrossPolylines : public TkvCrossPolyline {
public:
  using TkvCrossPolyline::TkvCrossPolyline;
  bool FindCrossPoint() override;
};

// No entity is classified as a poly-polyline: these cells answer no crossing after setting up
// their data.
class TkvCrossPolyPolyline : public TkvCrossProc {
public:
  using TkvCrossProc::TkvCrossProc;
  void CheckType(TkvSnapType AType1, TkvSnapType AType2) override;
  bool FindCrossPoint() override { return false; }
};

class TkvCrossPolyPolylineAndArc : public TkvCrossPolyPolyline {
public:
  using TkvCrossPolyPolyline::TkvCrossPolyPolyline;
  bool CrossArc(const TkvArcR& AArc) override;
  bool CrossLine(const TkvLine& ALine) override;
  bool FindCrossPoint() override;
};

class TkvCrossPolyPolylineAndLine : public TkvCrossPolyPolyline {
public:
  using TkvCrossPolyPolyline::TkvCrossPolyPolyline;
  bool CrossArc(const TkvArcR& AArc) override;
  bool CrossLine(const TkvLine& ALine) override;
  bool FindCrossPoint() override;
};

class TkvCrossPolyPolylineAndSolid : public TkvCrossPolyPolyline {
public:
  using TkvCrossPolyPolyline::TkvCrossPolyPolyline;
  bool FindCrossPoint() override;
};

class TkvCrossPolyPolylineAndPolyline : public TkvCrossPolyPolyline {
public:
  using TkvCrossPolyPolyline::TkvCrossPolyPolyline;
  bool FindCrossPoint() override;
};

class TkvCrossPolyPolylines : public TkvCrossPolyPolyline {
public:
  using TkvCrossPolyPolyline::TkvCrossPolyPolyline;
  bool FindCrossPoint() override;
};

// An insert against another entity: the block's entities as stored, each with the other entity.
class TkvCrossInsert : public TkvCrossProc {
public:
  using TkvCrossProc::TkvCrossProc;
  void CheckType(TkvSnapType AType1, TkvSnapType AType2) override;
  bool FindCrossPoint() override;

protected:
  TkvDXFBlock* FObjects = nullptr;
  TkvSnapType FSnapType2 = stUndefined;
};

class TkvSnapCross {
public:
  // Whether the two entities cross inside ABox; CrossPoint is the crossing ((0, 0, 0) when not).
  bool IsCross(TkvDXFEntity* AEnt1, TkvDXFEntity* AEnt2, const TFRect& ABox);
  const TFPoint& GetCrossPoint() const { return FCrossPoint; }

private:
  TFPoint FCrossPoint{};
};

// The intersection snap of two entities: {osIntersection} with the crossing in ACross, or the
// empty state.
TkvSet<TObjectSnapMode> SnapCross(TkvDXFEntity* AEnt1, TkvDXFEntity* AEnt2, const TFRect& ABox,
                                  TFPoint& ACross);
