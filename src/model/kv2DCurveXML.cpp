// The XML form of the boundary edges: points are written as 3D points with Z 0 and read back as
// 2D; an attribute a class does not know goes to its parent.
#include <algorithm>

#include "foundation/kvListsXML.h"
#include "foundation/kvXMLData.h"
#include "foundation/kvXMLNodes.h"
#include "model/kv2DCurve.h"

namespace {

// Property ids of the names the edges use.
struct TIds {
  uint8_t StartPoint = GetXMLIdByName("StartPoint");
  uint8_t EndPoint = GetXMLIdByName("EndPoint");
  uint8_t CenterPoint = GetXMLIdByName("CenterPoint");
  uint8_t EndParam = GetXMLIdByName("EndParam");
  uint8_t Radius = GetXMLIdByName("Radius");
  uint8_t StartParam = GetXMLIdByName("StartParam");
  uint8_t MajorPoint = GetXMLIdByName("MajorPoint");
  uint8_t Closed = GetXMLIdByName("Closed");
  uint8_t Vertexes = GetXMLIdByName("Vertexes");
  uint8_t Degree = GetXMLIdByName("Degree");
  uint8_t Periodic = GetXMLIdByName("Periodic");
  uint8_t Rational = GetXMLIdByName("Rational");
  uint8_t ControlPoints = GetXMLIdByName("ControlPoints");
  uint8_t KnotsPoints = GetXMLIdByName("KnotsPoints");
  uint8_t Weights = GetXMLIdByName("Weights");
};
// The lookups run once, on the first call, and not while the program's statics are being set up,
// so they do not depend on the order in which source files are initialised.
const TIds& Ids() {
  static const TIds I;
  return I;
}

// Answers null for a missing node, so the result of an attribute lookup can be passed in directly
// and one test covers both a missing attribute and one without a value.
TkvData* Value(TkvNodeSample* ANode) {
  return ANode ? ANode->GetValueData() : nullptr;
}

void PutPoint(TkvNode* ANode, const char* AName, const TF2DPoint& P) {
  ANode->AddAttribNV(AName)->GetValueData()->SetValueAsFPoint({P.X, P.Y, 0});
}

void PutDouble(TkvNode* ANode, const char* AName, double V) {
  ANode->AddAttribNV(AName)->GetValueData()->SetValueAsDouble(V);
}

void PutBool(TkvNode* ANode, const char* AName, bool V) {
  ANode->AddAttribNV(AName)->GetValueData()->SetValueAsBool(V);
}

// Dereferences the value unchecked: callers must have tested Value(ANode) first, as ReadPoint and
// the vertex loop do.
TF2DPoint GetPoint(TkvNodeSample* ANode) {
  const TFPoint P = Value(ANode)->GetValueAsFPoint();
  return {P.X, P.Y};
}

// Reads AId into AOut when it is one of the points; True when it was.
bool ReadPoint(uint8_t AId, uint8_t AWanted, TkvNodeSample* ANode, TF2DPoint& AOut) {
  // A matching name without a value also answers False, so the attribute goes on to the parent
  // class and AOut keeps its old value.
  if (AId != AWanted || !Value(ANode)) return false;
  AOut = GetPoint(ANode);
  return true;
}

} // namespace

// ---- Tkv2DLine ----

int32_t Tkv2DLine::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  // The parent runs first, so its result is the one returned, and it is called even when there is
  // no node to write to.
  const int32_t R = Tkv2DCurve::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  PutPoint(ANode, "StartPoint", FStartPoint);
  PutPoint(ANode, "EndPoint", FEndPoint);
  return R;
}

int32_t Tkv2DLine::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                 IkvResultNode* AResult, uint8_t AKind) {
  if (ReadPoint(AId.Id, Ids().StartPoint, ANode, FStartPoint) ||
      ReadPoint(AId.Id, Ids().EndPoint, ANode, FEndPoint))
    return 0;
  return Tkv2DCurve::FromXMLAttrib(AId, ANode, AResult, AKind);
}

// ---- Tkv2DArc ----

int32_t Tkv2DArc::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = Tkv2DPoints::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  PutPoint(ANode, "CenterPoint", FCenterPoint);
  PutDouble(ANode, "EndParam", FEndParam);
  PutDouble(ANode, "Radius", FRadius);
  PutDouble(ANode, "StartParam", FStartParam);
  return R;
}

int32_t Tkv2DArc::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                IkvResultNode* AResult, uint8_t AKind) {
  if (ReadPoint(AId.Id, Ids().CenterPoint, ANode, FCenterPoint)) return 0;
  // Picks the field for the three plain numbers; null means that the name is none of them and
  // belongs to the parent.
  double* Target = AId.Id == Ids().EndParam     ? &FEndParam
                   : AId.Id == Ids().Radius     ? &FRadius
                   : AId.Id == Ids().StartParam ? &FStartParam
                                                : nullptr;
  if (Target && Value(ANode)) {
    *Target = Value(ANode)->GetValueAsDouble();
    return 0;
  }
  return Tkv2DPoints::FromXMLAttrib(AId, ANode, AResult, AKind);
}

// ---- Tkv2DEllipse ----

int32_t Tkv2DEllipse::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = Tkv2DArc::ToXMLNode(ANode, AMode);
  if (ANode) PutPoint(ANode, "MajorPoint", FMajorPoint);
  return R;
}

int32_t Tkv2DEllipse::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                    IkvResultNode* AResult, uint8_t AKind) {
  if (ReadPoint(AId.Id, Ids().MajorPoint, ANode, FMajorPoint)) return 0;
  // Whatever is not the major point is tried on the arc's fields and goes from there to
  // Tkv2DPoints.
  return Tkv2DArc::FromXMLAttrib(AId, ANode, AResult, AKind);
}

// ---- Tkv2DPolyline ----

int32_t Tkv2DPolyline::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = Tkv2DPoints::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  PutBool(ANode, "Closed", GetClosed());
  TkvNode* List = ANode->AddChildNV("Vertexes");
  // Reading uses this only to reserve room; the number of vertices read follows from the child
  // nodes.
  List->AddAttribNV("Count")->GetValueData()->SetValueAsInt(FVertexes.GetCount());
  const bool Help = AMode.Contains(xmCallHelp);
  // A zero bulge is normally left out, since reading takes a missing one as 0; the help form and a
  // request for default values write it for every vertex.
  const bool AllBulges = Help || AMode.Contains(xmlGetDefaultValue);
  auto PutVertex = [&](const TF2DPoint& P, double ABulge) {
    TkvNode* V = List->AddChildNV("Vertex");
    PutPoint(V, "Point", P);
    if (ABulge != 0 || AllBulges) PutDouble(V, "Bulge", ABulge);
  };
  for (int32_t I = 0; I < FVertexes.GetCount(); ++I)
    PutVertex(FVertexes.List()[I], GetBulge(I));
  // A sample for the help form.
  if (Help && FVertexes.GetCount() == 0) PutVertex({0, 0}, 0);
  return R;
}

int32_t Tkv2DPolyline::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                     IkvResultNode* AResult, uint8_t AKind) {
  if (AId.Id == Ids().Closed && Value(ANode)) {
    SetClosed(Value(ANode)->GetValueAsBool());
    return 0;
  }
  if (AId.Id == Ids().Vertexes && AKind == 1 && ANode) {
    // The node replaces the vertices held so far; without this a second read would append to them.
    Clear();
    // The stored count is bounded by the real number of children, so a wrong one cannot reserve
    // too much: with 3 children, 1000000 reserves 3 and -5 reserves 0.
    if (TkvData* Count = Value(ANode->GetAttributeByName("Count")))
      FVertexes.SetCapacity(std::clamp(Count->GetValueAsInt(), 0, ANode->GetChildNodesCount()));
    for (int32_t I = 0; I < ANode->GetChildNodesCount(); ++I) {
      TkvNodeSample* V = ANode->GetChildNode(I);
      if (!V || V->GetName() != "Vertex") continue;
      TkvNodeSample* P = V->GetAttributeByName("Point");
      // A vertex without a point is still added, at the default point, so the later ones keep
      // their positions in the list.
      AddVertex(Value(P) ? GetPoint(P) : TF2DPoint{});
      TkvData* B = Value(V->GetAttributeByName("Bulge"));
      const float Bulge = B ? B->GetValueAsSingle() : 0.0f;
      if (Bulge != 0) AddBulge(Bulge);
    }
    return 0;
  }
  return Tkv2DPoints::FromXMLAttrib(AId, ANode, AResult, AKind);
}

// ---- Tkv2DSpline ----

int32_t Tkv2DSpline::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = Tkv2DPoints::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  ANode->AddAttribNV("Degree")->GetValueData()->SetValueAsInt(GetDegree());
  PutBool(ANode, "Periodic", GetPeriodic());
  PutBool(ANode, "Rational", GetRational());
  const bool Help = AMode.Contains(xmCallHelp);
  auto PutList = [&](const char* AName, const TkvBaseList* AList, const char* AItem) {
    // An empty list gets no node, and neither does FWeights while it is null; the help form writes
    // all three, with Empty standing in for a null list.
    if (Help || (AList && AList->GetCount() > 0)) {
      TkvSingleList Empty;
      ::ToXML(AList ? *AList : Empty, ANode->AddChildNV(AName), AItem);
    }
  };
  PutList("ControlPoints", &FControls, "Point");
  PutList("KnotsPoints", &FKnots, "Knot");
  PutList("Weights", FWeights.get(), "Weight");
  return R;
}

int32_t Tkv2DSpline::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                   IkvResultNode* AResult, uint8_t AKind) {
  const TIds& I = Ids();
  if (TkvData* V = Value(ANode); V && AKind == 0) {
    if (AId.Id == I.Degree) {
      // Clamped before the cast to one byte: 300 becomes 255, where the bare cast would give 44.
      SetDegree(uint8_t(std::clamp(V->GetValueAsInt(), 0, 255)));
      return 0;
    }
    if (AId.Id == I.Periodic) {
      SetPeriodic(V->GetValueAsBool());
      return 0;
    }
    if (AId.Id == I.Rational) {
      SetRational(V->GetValueAsBool());
      return 0;
    }
  }
  // Lists are taken with kind 1, the plain values above with kind 0; a known name with the other
  // kind goes to the parent. A list that fails to read answers -1 and is not offered to the
  // parent.
  if (AKind == 1 && ANode) {
    if (AId.Id == I.ControlPoints) return ::FromXML(FControls, ANode) ? 0 : -1;
    if (AId.Id == I.KnotsPoints) return ::FromXML(FKnots, ANode) ? 0 : -1;
    if (AId.Id == I.Weights) {
      // The weights list is made on first use, so a spline that has read no weights can keep a
      // null pointer, which ToXMLNode accepts.
      if (!FWeights) FWeights = std::make_unique<TkvSingleList>();
      return ::FromXML(*FWeights, ANode) ? 0 : -1;
    }
  }
  return Tkv2DPoints::FromXMLAttrib(AId, ANode, AResult, AKind);
}
