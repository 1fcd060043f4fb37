/*
 * Models a solid as a tree of owning pointers that is grown from the top: each Add method appends
 * one child and hands back a borrowed pointer to fill in. Objects with several kinds of children
 * keep them in separate lists, the first in FChildren, the others in FChildrenTwo and
 * FChildrenThree. Code that receives a base pointer asks BrepEntType for the kind and then uses a
 * static cast. TkvBrepRoot holds the bodies and passes faces and edges on to the mesh builder.
 */
#pragma once
// The boundary representation of an ACIS body as the SAT parser builds it: bodies, lumps, shells,
// faces, loops, coedges, edges and vertices; faces carry surfaces and edges curves. Data only:
// never drawn, never in a document's handle map. Every topology object owns its children, a face
// its surface (and its library context), an edge its curve, a cone its base ellipse.
#include <cstdint>
#include <vector>

#include "foundation/kvLists.h"
#include "model/DXFEntity.h"
#include "model/kvMeshBuilderWrapper.h"

enum TkvBrepIntervalType : uint8_t {
  itUnknown,
  itFinite,
  itFiniteBelow,
  itFiniteAbove,
  itInfinite
};

class TkvEntityBrep : public TkvDXFEntity {
  KV_ENTITY_CLASS(TkvEntityBrep)
public:
  // Tells which static cast is right. A class without its own override inherits seBrepEntity,
  // which the builder's switches refuse, so a new kind of surface or curve needs both an override
  // and a case there.
  virtual TkvBrepEntities BrepEntType() const { return seBrepEntity; }
};

// Declared ahead so that the list type can be named before the class that holds such a list.
class TkvEntityBrepTopology;
using TkvBrepChildren = std::vector<TkvEntityPtr<TkvEntityBrepTopology>>;

class TkvEntityBrepTopology : public TkvEntityBrep {
  KV_ENTITY_CLASS(TkvEntityBrepTopology)
public:
  // The parent in the tree. It is nullptr for children of the second and third lists, and for
  // bodies, which the root creates without AddTo.
  virtual TkvEntityBrepTopology* GetOwned() const { return FOwned; }
  int32_t GetOrientation() const { return FOrientation; }
  void SetOrientation(int32_t Value) { FOrientation = Value; }
  const TkvBrepChildren& Children() const { return FChildren; }
  void FreeOwnedData() override;

protected:
  // A new T appended to AList; its parent is set only for the first list.
  template <class T> T* AddTo(TkvBrepChildren& AList) {
    auto P = MakeEntity<T>();
    T* R = P.get();
    // The lists are told apart by address, so a wire or a subshell in a shell gets no parent.
    if (&AList == &FChildren) static_cast<TkvEntityBrepTopology*>(R)->FOwned = this;
    // Ownership moves to a pointer of the base type; R stays valid, since the object itself does
    // not move.
    AList.push_back(TkvEntityPtr<TkvEntityBrepTopology>(P.release()));
    return R;
  }
  TkvBrepChildren FChildren;

private:
  TkvEntityBrepTopology* FOwned = nullptr;
  int32_t FOrientation = 0; // 1 = reversed
};

// Adds a second list for owners with two kinds of children, such as the wires beside a shell's
// faces.
class TkvEntityBrepTwo : public TkvEntityBrepTopology {
  KV_ENTITY_CLASS(TkvEntityBrepTwo)
public:
  const TkvBrepChildren& ChildrenTwo() const { return FChildrenTwo; }
  void FreeOwnedData() override;

protected:
  TkvBrepChildren FChildrenTwo;
};

// Adds a third list, used for the subshells of a shell.
class TkvEntityBrepThree : public TkvEntityBrepTwo {
  KV_ENTITY_CLASS(TkvEntityBrepThree)
public:
  const TkvBrepChildren& ChildrenThree() const { return FChildrenThree; }
  void FreeOwnedData() override;

protected:
  TkvBrepChildren FChildrenThree;
};

// ---- geometry ----

class TkvBrepEntityGeometry : public TkvEntityBrep {
  KV_ENTITY_CLASS(TkvBrepEntityGeometry)
};
class TkvBrepSurface : public TkvBrepEntityGeometry {
  KV_ENTITY_CLASS(TkvBrepSurface)
};
class TkvBrepSplineSurface : public TkvBrepSurface {
  KV_ENTITY_CLASS(TkvBrepSplineSurface)
};

class TkvBrepInterval : public TkvBrepEntityGeometry {
  KV_ENTITY_CLASS(TkvBrepInterval)
public:
  TkvBrepIntervalType IntervalType = itUnknown;
  // The bounds as read from the record. An open start is stored as the smallest positive denormal
  // double and an open end as the largest double, not as infinities.
  double RangeaA = 0;
  double RangeaB = 0;
};
class TkvBrepCurve : public TkvBrepInterval {
  KV_ENTITY_CLASS(TkvBrepCurve)
};

class TkvBrepEllipsCurve : public TkvBrepCurve {
  KV_ENTITY_CLASS(TkvBrepEllipsCurve)
public:
  TkvBrepEntities BrepEntType() const override { return seEllipsCurve; }
  // MajorAxis is a vector from the centre whose length is the major radius. With (10, 0, 0) and a
  // RadiusRatio of 0.5 the minor radius is 5.
  TFPoint Center, MajorAxis, Normal;
  double ParamOff = 0;
  double RadiusRatio = 0;
};

class TkvBrepStraightCurve : public TkvBrepCurve {
  KV_ENTITY_CLASS(TkvBrepStraightCurve)
public:
  TkvBrepEntities BrepEntType() const override { return seStraightCurve; }
  TFPoint Direction, Root;
  double ParamScale = 0;
};

// Spline data with a compressed knot vector: Knots[i] counts Multiplicities[i] times, so the two
// lists must stay equally long. Weights is either empty or has one entry for each control point.
class TkvBrepBs3Curve : public TkvBrepCurve {
  KV_ENTITY_CLASS(TkvBrepBs3Curve)
public:
  TkvBrepEntities BrepEntType() const override { return seBs3Curve; }
  int32_t Degree = 0;
  int32_t IdentClosere = 0; // open, closed, periodic
  TFPointList ControlPoints;
  TkvDoubleList Knots;
  TkvIntegerList Multiplicities;
  TkvDoubleList Weights;
};

class TkvBrepIntCurve : public TkvBrepCurve {
  KV_ENTITY_CLASS(TkvBrepIntCurve)
};

// Wraps a spline curve that the constructor creates, so GetBs3Curve can be filled at once and is
// null only after FreeOwnedData.
class TkvBrepExactCurve : public TkvBrepIntCurve {
  KV_ENTITY_CLASS(TkvBrepExactCurve)
public:
  TkvBrepExactCurve();
  TkvBrepEntities BrepEntType() const override { return seExactCurve; }
  TkvBrepBs3Curve* GetBs3Curve() const { return FBs3Curve.get(); }
  void FreeOwnedData() override;
  // Plain pointers that FreeOwnedData does not touch; whatever is put here must be owned
  // elsewhere.
  TkvEntityBrep* FirstSurface = nullptr;
  TkvEntityBrep* SecondSurface = nullptr;
  TkvEntityBrep* FirstCurve = nullptr;
  TkvEntityBrep* SecondCurve = nullptr;
  TFPointList Fit;
  bool Rev = false;

private:
  TkvEntityPtr<TkvBrepBs3Curve> FBs3Curve;
};

class TkvBrepPlaneSurface : public TkvBrepSurface {
  KV_ENTITY_CLASS(TkvBrepPlaneSurface)
public:
  TkvBrepEntities BrepEntType() const override { return sePlaneSurface; }
  TFPoint RootPoint, Normal, UDeriv;
  bool ReverseV = false;
};

class TkvBrepConeSurface : public TkvBrepSurface {
  KV_ENTITY_CLASS(TkvBrepConeSurface)
public:
  TkvBrepConeSurface();
  TkvBrepEntities BrepEntType() const override { return seConeSurface; }
  TkvBrepEllipsCurve* GetBase() const { return FBase.get(); }
  void FreeOwnedData() override;
  // The opening angle is held as cosine and sine, not in degrees or radians; a sine of 0 describes
  // a cylinder.
  double CosineAngle = 0;
  double SineAngle = 0;
  double UParamScale = 0;
  bool ReverseU = false;

private:
  TkvEntityPtr<TkvBrepEllipsCurve> FBase;
};

class TkvBrepSphereSurface : public TkvBrepSurface {
  KV_ENTITY_CLASS(TkvBrepSphereSurface)
public:
  TkvBrepEntities BrepEntType() const override { return seSphereSurface; }
  TFPoint Center, UVOridir, PoleDir;
  double Radius = 0;
  bool ReverseV = false;
};

class TkvBrepTorusSurface : public TkvBrepSurface {
  KV_ENTITY_CLASS(TkvBrepTorusSurface)
public:
  TkvBrepEntities BrepEntType() const override { return seTorusSurface; }
  TFPoint Center, Normal, UVOridir;
  double MajorRadius = 0;
  double MinorRadius = 0;
  bool ReverseV = false;
};

// Within an exact spline surface one such object describes a single direction, U or V, by its
// degree, closure and knots, while the points lie in the surface's shared net.
class TkvBrepBs3Surface : public TkvBrepSurface {
  KV_ENTITY_CLASS(TkvBrepBs3Surface)
public:
  int32_t Degree = 0;
  int32_t IdentClosere = 0;       // open, closed, periodic, unknown
  int32_t IdentSingularities = 0; // none, low, high, both
  TFPointList ControlPoints;
  TkvDoubleList Knots;
  TkvDoubleList Weights;
  TkvIntegerList Multiplicities;
};

class TkvBrepExactSplineSurface : public TkvBrepSplineSurface {
  KV_ENTITY_CLASS(TkvBrepExactSplineSurface)
public:
  TkvBrepExactSplineSurface();
  TkvBrepEntities BrepEntType() const override { return seExactSplineSurface; }
  TkvBrepBs3Surface* GetBs3SurfaceU() const { return FBs3SurfaceU.get(); }
  TkvBrepBs3Surface* GetBs3SurfaceV() const { return FBs3SurfaceV.get(); }
  void FreeOwnedData() override;
  // The net for both directions in one flat list, in the order of the record. WeightsUV runs
  // parallel to it, or is empty when the surface is not rational.
  TFPointList ControlPointsUV;
  TkvDoubleList WeightsUV;

private:
  TkvEntityPtr<TkvBrepBs3Surface> FBs3SurfaceU;
  TkvEntityPtr<TkvBrepBs3Surface> FBs3SurfaceV;
};

// ---- topology ----

class TkvBrepVertices : public TkvEntityBrepTopology {
  KV_ENTITY_CLASS(TkvBrepVertices)
};

// The parser makes one edge object for each coedge, so an edge shared by two faces exists twice in
// the tree, and a change to one copy does not reach the other.
class TkvBrepEdge : public TkvEntityBrepTopology {
  KV_ENTITY_CLASS(TkvBrepEdge)
public:
  TkvBrepVertices* AddVertice() { return AddTo<TkvBrepVertices>(FChildren); }
  TkvBrepCurve* GetCurve() const { return FCurve.get(); }
  // Takes the curve; the old one is freed.
  void SetCurve(TkvEntityPtr<TkvBrepCurve> ACurve) { FCurve = std::move(ACurve); }
  void FreeOwnedData() override;
  TFPoint FPointA, FPointB;
  // Parameters on the curve that belong to FPointA and FPointB; both stay 0 when the record has
  // none.
  double FStartParam = 0;
  double FEndParam = 0;

private:
  TkvEntityPtr<TkvBrepCurve> FCurve;
};

// One use of an edge by a loop. Its orientation is separate from the edge's, and both are sent to
// the builder.
class TkvBrepCoEdge : public TkvEntityBrepTopology {
  KV_ENTITY_CLASS(TkvBrepCoEdge)
public:
  TkvBrepEdge* AddEdge() { return AddTo<TkvBrepEdge>(FChildren); }
};

class TkvBrepLoop : public TkvEntityBrepTopology {
  KV_ENTITY_CLASS(TkvBrepLoop)
public:
  TkvBrepCoEdge* AddCoEdge() { return AddTo<TkvBrepCoEdge>(FChildren); }
};
class TkvBrepWire : public TkvBrepLoop {
  KV_ENTITY_CLASS(TkvBrepWire)
};

class TkvBrepFace : public TkvEntityBrepTopology {
  KV_ENTITY_CLASS(TkvBrepFace)
public:
  TkvBrepLoop* AddLoop() { return AddTo<TkvBrepLoop>(FChildren); }
  TkvBrepSurface* GetSufface() const { return FSufface.get(); }
  // Takes the surface; nullptr frees the current one.
  void SetSufface(TkvEntityPtr<TkvBrepSurface> ASurface) { FSufface = std::move(ASurface); }
  // Points into the face itself, so it must not be used after the face is gone.
  PkvContext GetContex() { return &FContext; }
  // Frees the library context (once) besides the children and the surface.
  void FreeOwnedData() override;

private:
  TkvEntityPtr<TkvBrepSurface> FSufface;
  TkvContext FContext;
};

class TkvBrepSubShell : public TkvEntityBrepTwo {
  KV_ENTITY_CLASS(TkvBrepSubShell)
public:
  TkvBrepFace* AddFace() { return AddTo<TkvBrepFace>(FChildren); }
  TkvBrepWire* AddWire() { return AddTo<TkvBrepWire>(FChildrenTwo); }
};

// Faces go into the first list, wires into the second and subshells into the third; readers of the
// lists must cast accordingly.
class TkvBrepShell : public TkvEntityBrepThree {
  KV_ENTITY_CLASS(TkvBrepShell)
public:
  TkvBrepFace* AddFace() { return AddTo<TkvBrepFace>(FChildren); }
  TkvBrepWire* AddWire() { return AddTo<TkvBrepWire>(FChildrenTwo); }
  TkvBrepSubShell* AddSubShell() { return AddTo<TkvBrepSubShell>(FChildrenThree); }
};

class TkvBrepLump : public TkvEntityBrepTopology {
  KV_ENTITY_CLASS(TkvBrepLump)
public:
  TkvBrepShell* AddShell() { return AddTo<TkvBrepShell>(FChildren); }
};

class TkvBody : public TkvEntityBrepTopology {
  KV_ENTITY_CLASS(TkvBody)
public:
  TkvBrepLump* AddLump() { return AddTo<TkvBrepLump>(FChildren); }
  TFMatrix FMatrix;
  // The transform's scale, held apart from FMatrix; a missing or zero scale in the text is stored
  // as 1.
  double FMatrixPlus = 1.0;
};

// Casts a child of a topology list to its known class.
template <class T> T* BrepChild(const TkvEntityPtr<TkvEntityBrepTopology>& P) {
  // Unchecked: the caller must know from the list which class it holds, and a wrong T is undefined
  // behaviour.
  return static_cast<T*>(P.get());
}

class TkvDXFACISEntity;

// One per ACIS entity: its bodies, and the sending of faces and edges to the mesh builder.
class TkvBrepRoot : public TkvEntityBrep {
  KV_ENTITY_CLASS(TkvBrepRoot)
public:
  TkvBody* AddBody();
  const std::vector<TkvEntityPtr<TkvBody>>& Body() const { return FBody; }
  void FreeOwnedData() override;
  // True when the builder accepted the face's surface (its add entry answered 0).
  bool AddSurfaceToBrepBuilder(PkvContext AContext, TkvBrepFace* AFace);
  // True when a record was sent, whatever the builder answered.
  bool AddCurveToBrepBuilder(PkvContext AContext, TkvBrepEdge* AEdge, int32_t AOrientation);

private:
  // Keeps the bodies in the order of their records.
  std::vector<TkvEntityPtr<TkvBody>> FBody;
};
