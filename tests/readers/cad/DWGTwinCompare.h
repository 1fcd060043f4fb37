/*
 * Turns what two loaded converters hold into lists of name and value strings, so that drawings are
 * compared as text and not object by object. Compare runs the tables, then the layouts, then the
 * block contents; these steps index both sides by upper-case name or by handle, pair the entries
 * and pass their facts to CompareFacts. Differences gather in one list, which Compare empties at
 * its start and returns at its end. Their wording matters to callers: DWGTwinTest.cpp filters the
 * known differences by exact text.
 */
#pragma once
// The comparer of a DWG drawing with its DXF twin (the same drawing saved as DXF by the program
// that made it): the tables (layers, line types, text and dimension styles), the layouts (names,
// blocks, paper) and, per block and layout, the entities of the kinds asked for, matched by
// handle. Each difference is one line.
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/PlotSettings.h"
#include "model/Viewport.h"
#include "model/entities/AcadTable.h"
#include "model/entities/Arc.h"
#include "model/entities/Attrib.h"
#include "model/entities/BrepEntity.h"
#include "model/entities/Circle.h"
#include "model/entities/DimStyle.h"
#include "model/entities/Dimension.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Face3D.h"
#include "model/entities/Hatch.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/Insert.h"
#include "model/entities/Leader.h"
#include "model/entities/Line.h"
#include "model/entities/MLine.h"
#include "model/entities/MText.h"
#include "model/entities/Point.h"
#include "model/entities/Polyline.h"
#include "model/entities/Proxy.h"
#include "model/entities/Shape.h"
#include "model/entities/Solid.h"
#include "model/entities/Spline.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/entities/Vertex.h"
#include "model/kv2DCurve.h"
#include "model/kvLines.h"
#include "platform/Text.h"

namespace kvtest {

// The entity kinds (class names as EntNameOfClass gives them) each comparison looks at.
inline const std::set<std::string>& TwinGeometryKinds() {
  // Built on the first call and shared by reference afterwards. The strings must equal what KindOf
  // returns, or the entities of that kind are passed over without a difference.
  static const std::set<std::string> K = {"LINE",   "POINT", "CIRCLE", "ARC",   "ELLIPSE",
                                          "3DFACE", "SOLID", "TRACE",  "SPLINE"};
  return K;
}
inline const std::set<std::string>& TwinTextKinds() {
  static const std::set<std::string> K = {"TEXT",  "ATTDEF", "ATTRIB",
                                          "SHAPE", "MTEXT",  "TOLERANCE"};
  return K;
}

// ACADTABLE needs no entry here, because KindOf already turns it into INSERT before the set is
// asked.
inline const std::set<std::string>& TwinCompoundKinds() {
  // A solid or gradient hatch is a curve polygon.
  static const std::set<std::string> K = {"INSERT", "POLYLINE", "LWPOLYLINE",   "HATCH",
                                          "MLINE",  "LEADER",   "CURVEPOLYGON", "DIMENSION",
                                          "IMAGE",  "WIPEOUT"};
  return K;
}
// Viewports, bodies, tables (compared as the inserts they are shown as) and proxies.
inline const std::set<std::string>& TwinObjectKinds() {
  static const std::set<std::string> K = {"VIEWPORT", "REGION", "3DSOLID", "BODY", "PROXY"};
  return K;
}
// Every kind the comparer knows.
inline std::set<std::string> TwinAllKinds() {
  // A copy, since the other sets are merged into it and the shared ones must stay as they are.
  std::set<std::string> K = TwinGeometryKinds();
  // The pointers stay valid because the three functions return references to static sets, not
  // temporaries.
  for (const auto* S : {&TwinTextKinds(), &TwinCompoundKinds(), &TwinObjectKinds()})
    K.insert(S->begin(), S->end());
  return K;
}

// Callers fill this by position, as in {true, Kinds}, so the order of the members must not change.
struct TTwinOptions {
  // Switches the layout comparison too, not only the four tables.
  bool Tables = true;
  std::set<std::string> Kinds; // empty: no entities compared
};

// Holds the result between the steps of one run, so an object serves one comparison at a time; it
// can be used again, since each run starts afresh.
class TTwinComparer {
public:
  std::vector<std::string> Compare(TkvDXFConverter& ADWG, TkvDXFConverter& ADXF,
                                   const TTwinOptions& AOptions) {
    FDiffs.clear();
    if (AOptions.Tables) {
      CompareTable("layer", ADWG, ADXF, csLayers, &TTwinComparer::LayerFacts);
      CompareTable("line type", ADWG, ADXF, csLTypes, &TTwinComparer::LTypeFacts);
      CompareTable("text style", ADWG, ADXF, csStyles, &TTwinComparer::StyleFacts);
      CompareTable("dimension style", ADWG, ADXF, csDimStyles, &TTwinComparer::DimStyleFacts);
    }
    // Only the names, blocks and paper of layouts present on both sides are looked at here. A
    // layout found on one side only is reported by CompareBlocks, hence only when kinds are asked
    // for.
    if (AOptions.Tables) CompareLayouts(ADWG, ADXF);
    if (!AOptions.Kinds.empty()) CompareBlocks(ADWG, ADXF, AOptions.Kinds);
    return FDiffs;
  }

  // The kind of an entity as the comparer names it: a table is the insert it is shown as.
  static std::string KindOf(const TkvDXFEntity* E) {
    // The filter in CompareBlocks, the "kind" fact and the messages all use this name, so a table
    // against an insert does not differ in kind.
    const std::string K = TkvDXFEntity::EntNameOfClass(E->GetClass().GetClassName());
    return K == "ACADTABLE" ? "INSERT" : K;
  }

  // Six decimals are the tolerance of the whole comparison: 0.09 becomes "0.090000", and digits
  // beyond the sixth are rounded away. Values under 5e-7 in size are set to zero first, as
  // -0.0000003 would print as "-0.000000" and differ from "0.000000".
  static std::string Num(double A) {
    char B[32];
    std::snprintf(B, sizeof(B), "%.6f", std::abs(A) < 5e-7 ? 0.0 : A);
    return B;
  }
  static std::string Pt(const TFPoint& P) { return Num(P.X) + "," + Num(P.Y) + "," + Num(P.Z); }

private:
  using TFacts = std::vector<std::pair<std::string, std::string>>;
  using TFactsOf = TFacts (TTwinComparer::*)(TkvDXFEntity*);

  void Diff(const std::string& A) { FDiffs.push_back(A); }

  // A fact is compared only when both sides give it; one that stands on a single side passes
  // silently. Lists therefore carry their count as a fact of its own: with 3 vertices against 4,
  // "vertices" is reported and "vertex 3" is not.
  void CompareFacts(const std::string& AWhat, const TFacts& A, const TFacts& B) {
    std::map<std::string, std::string> MB(B.begin(), B.end());
    // The count test has to come first, because operator[] would add a missing name with an empty
    // value and report it as a difference.
    for (const auto& [K, V] : A)
      if (MB.count(K) && MB[K] != V) Diff(AWhat + " " + K + ": dwg " + V + ", dxf " + MB[K]);
  }

  // Entries are paired by name, so their order in the file does not matter. The first loop reports
  // entries missing from the DXF and compares the pairs; the second only looks for names the DWG
  // lacks.
  void CompareTable(const std::string& AWhat, TkvDXFConverter& ADWG, TkvDXFConverter& ADXF,
                    TConvSection ASection, TFactsOf AFacts) {
    auto Index = [](TkvDXFConverter& C, TConvSection S) {
      std::map<std::string, TkvDXFEntity*> M;
      // A converter without this section gives an empty index, and all the entries of the other
      // side are then reported as missing. Of names that differ only in case, emplace keeps the
      // first.
      if (TkvDXFGroup* G = C.GetSection(S))
        for (TkvDXFEntity* E : *G)
          M.emplace(Utf8UpperCase(E->GetName()), E);
      return M;
    };
    const auto A = Index(ADWG, ASection), B = Index(ADXF, ASection);
    for (const auto& [Name, E] : A) {
      const auto It = B.find(Name);
      if (It == B.end()) {
        Diff(AWhat + " " + Name + " only in the DWG");
        continue;
      }
      CompareFacts(AWhat + " " + Name, (this->*AFacts)(E), (this->*AFacts)(It->second));
    }
    for (const auto& [Name, E] : B)
      if (!A.count(Name)) Diff(AWhat + " " + Name + " only in the DXF");
  }

  // The dash makes an unset layer or line type comparable: it equals another unset one and differs
  // from a named one.
  static std::string NameOf(const TkvDXFEntity* E) { return E ? Utf8UpperCase(E->GetName()) : "-"; }
  static std::string Color(const TkvColorCAD& C) {
    // Both halves must agree, so the same number under another Active value counts as a
    // difference.
    return std::to_string(int(C.Active)) + ":" + std::to_string(C.Color);
  }

  // An entry of another class yields no facts, and CompareFacts then has nothing to compare for
  // it.
  TFacts LayerFacts(TkvDXFEntity* E) {
    auto* L = dynamic_cast<TkvDXFLayer*>(E);
    if (!L) return {};
    // Of the flags only the low three bits count: 0x44 and 0x04 both give 4 and agree.
    return {{"colour", Color(L->GetColorCAD())},
            {"line type", NameOf(L->GetLineType())},
            {"flags", std::to_string(L->GetFlags() & 0x7)},
            {"visible", std::to_string(L->GetVisible())}};
  }

  TFacts LTypeFacts(TkvDXFEntity* E) {
    // Without a line list there are no facts at all, not even a count of 0, so such a line type is
    // matched by name only.
    TkvLines* Lines = E->GetLines();
    if (!Lines) return {};
    TFacts F{{"elements", std::to_string(Lines->ElementsCount())}};
    int32_t I = 0;
    for (const auto& X : Lines->Elements()) {
      // The index is raised once per element, so the three facts below share one prefix, such as
      // "element 0 dash" and "element 0 text".
      const std::string N = "element " + std::to_string(I++);
      F.push_back({N + " dash", Num(X->Dash)});
      F.push_back({N + " text", X->Text});
      F.push_back({N + " type", std::to_string(X->ComplexType)});
    }
    return F;
  }

  TFacts StyleFacts(TkvDXFEntity* E) {
    auto* S = dynamic_cast<TkvDXFStyle*>(E);
    if (!S) return {};
    // Font names are compared without regard to case, as the spelling of a file name may differ
    // between the two files.
    return {{"font", Utf8UpperCase(S->GetPrimaryFont())},
            {"big font", Utf8UpperCase(S->GetBigFont())},
            {"height", Num(S->GetFixedHeight())},
            {"width", Num(S->GetWidthFactor())},
            {"oblique", Num(S->GetObliqueAngle())}};
  }

  // The fact names appear word for word in the known differences of the twin test, for example
  // "DIMGAP: dwg 0.090000, dxf 0.062500", so renaming one here makes those entries stop matching.
  TFacts DimStyleFacts(TkvDXFEntity* E) {
    auto* S = dynamic_cast<TkvDXFDimensionStyle*>(E);
    if (!S) return {};
    return {
        {"DIMSCALE", Num(S->GetScale())},
        {"DIMASZ", Num(S->GetArrowSize())},
        {"DIMEXO", Num(S->GetExtLineOffset())},
        {"DIMEXE", Num(S->GetExtLineExt())},
        {"DIMTXT", Num(S->GetTextHeight())},
        {"DIMCEN", Num(S->GetSizeCenterMark())},
        {"DIMGAP", Num(S->GetTextOffset())},
        {"DIMLFAC", Num(S->GetDimLFac())},
        {"DIMDEC", std::to_string(S->GetDIMDEC())},
        {"DIMTAD", std::to_string(int(S->GetTextPosVert()))},
        {"DIMLWD", Num(S->GetDIMLWD())},
        {"DIMLWE", Num(S->GetDIMLWE())},
        {"DIMTIH", std::to_string(S->GetDIMTIH())},
        {"DIMTOH", std::to_string(S->GetDIMTOH())},
        {"DIMCLRD", Color(S->GetDIMCLRD())},
        {"DIMCLRT", Color(S->GetDIMCLRT())},
        {"text style", NameOf(S->GetTextStyleItem() ? S->GetTextStyleItem()->GetItem() : nullptr)}};
  }

  // Layouts on one side only are skipped without a word, as CompareBlocks names them.
  void CompareLayouts(TkvDXFConverter& ADWG, TkvDXFConverter& ADXF) {
    auto Index = [](TkvDXFConverter& C) {
      std::map<std::string, TkvDXFLayout*> M;
      for (int32_t I = 0; I < C.GetLayoutsCount(); ++I)
        if (TkvDXFLayout* L = C.GetLayout(I)) M.emplace(Utf8UpperCase(L->GetName()), L);
      return M;
    };
    // A layout without plot settings gives only its block, which leaves the paper of the other
    // side uncompared.
    auto Facts = [](TkvDXFLayout* L) {
      TFacts F{{"block", Utf8UpperCase(L->GetBlockName())}};
      if (const TkvDXFPlotSettings* P = L->GetPlotSettings()) {
        F.push_back({"paper", P->GetPaperSize()});
        F.push_back(
            {"paper size", Num(P->GetPlotPaperSize().X) + "," + Num(P->GetPlotPaperSize().Y)});
      }
      return F;
    };
    const auto A = Index(ADWG), B = Index(ADXF);
    for (const auto& [Name, L] : A)
      if (const auto It = B.find(Name); It != B.end())
        CompareFacts("layout " + Name, Facts(L), Facts(It->second));
  }

  // Block names of inserts: the twin numbers anonymous blocks anew, so their kind letter is
  // compared.
  static std::string BlockNameOf(const TkvDXFInsert& I) {
    // "*D7" and "*D12" both become "*D" and agree, while "*D7" and "*U7" differ. An insert without
    // a block record gives "-".
    const TkvDXFEntity* R = I.GetBlockRecord();
    const std::string N = R ? Utf8UpperCase(R->GetName()) : "-";
    return N.starts_with("*") ? N.substr(0, 2) : N;
  }

  // What the comparer knows of an entity: its kind, common properties and geometry.
  static TFacts EntityFacts(TkvDXFEntity* E) {
    // These four facts are given for every entity; the chain below adds the geometry of the first
    // class that matches. A class that can also be cast to a later one must therefore be tested
    // earlier, as dimensions are before inserts.
    TFacts F{{"kind", KindOf(E)},
             {"layer", NameOf(E->GetLayer())},
             {"line type", NameOf(E->GetLineType())},
             {"colour", Color(E->GetColorCAD())}};
    auto P = [&F](const char* AName, const TFPoint& AP) { F.push_back({AName, Pt(AP)}); };
    auto D = [&F](const char* AName, double AV) { F.push_back({AName, Num(AV)}); };
    auto N = [&F](const char* AName, int64_t AV) { F.push_back({AName, std::to_string(AV)}); };
    if (auto* X = EntityCast<TkvDXFDimension>(E)) {
      // The low three bits hold the dimension's type, so 33 and 1 both give type 1; the higher
      // bits are flags and are left out.
      N("type", X->GetFlags() & 7);
      P("definition", X->GetDefPoint());
      P("linear 1", X->GetLinDefPoint1());
      P("linear 2", X->GetLinDefPoint2());
      P("radial", X->GetRadDefPoint());
      F.push_back({"block", BlockNameOf(*X)});
    } else if (auto* X = EntityCast<TkvCADMLine>(E)) {
      N("vertices", X->ItemsCount());
      for (int32_t I = 0; I < X->ItemsCount(); ++I)
        F.push_back({"vertex " + std::to_string(I), Pt(X->GetItem(I)->GetPoint())});
    } else if (EntityCast<TkvDXFMText>(E) == nullptr && EntityCast<TkvDXFInsert>(E)) {
      // MTEXT is kept out by the condition above because it would pass as an insert too and never
      // reach its own branch at the end, which compares the text.
      auto* X = EntityCast<TkvDXFInsert>(E);
      P("point", X->GetPoint());
      F.push_back({"block", BlockNameOf(*X)});
      // A table keeps no scale nor angle of its own.
      if (!EntityCast<TkvDXFAcadTable>(E)) {
        P("scale", X->GetScale());
        D("angle", X->GetAngle());
      }
    } else if (auto* X = EntityCast<TkvDXFPolyline>(E)) {
      N("closed", X->GetClosed());
      N("vertices", X->VertexCount());
      for (int32_t I = 0; I < X->VertexCount(); ++I) {
        const TkvDXFVertex* V = X->GetVertex(I);
        // Point, bulge and both widths form one fact, so a change in any of them shows the whole
        // vertex on both sides.
        F.push_back({"vertex " + std::to_string(I), Pt(V->GetPoint()) + " " + Num(V->GetBulge()) +
                                                        " " + Num(V->GetStartWidth()) + " " +
                                                        Num(V->GetEndWidth())});
      }
    } else if (auto* X = EntityCast<TkvDXFLeader>(E)) {
      N("vertices", X->Controls().GetCount());
      for (int32_t I = 0; I < X->Controls().GetCount(); ++I)
        F.push_back({"vertex " + std::to_string(I), Pt(X->Controls().GetItem(I))});
    } else if (auto* X = EntityCast<TkvCADCurvePolygon>(E)) {
      N("paths", X->GetBoundaryDataCount());
      for (int32_t I = 0; I < X->GetBoundaryDataCount(); ++I) {
        const Tkv2DBoundaryList* B = X->GetBoundaryData(I);
        // The path becomes its edge count followed by the class of each edge in order. Number,
        // kind and sequence of the edges are compared this way, but not their coordinates.
        std::string S = std::to_string(B->GetCount());
        for (int32_t J = 0; J < B->GetCount(); ++J)
          S += ":" + B->GetItem(J)->ClassInfo().GetClassName();
        F.push_back({"path " + std::to_string(I), S});
      }
    } else if (auto* X = EntityCast<TkvCADWipeout>(E)) {
      P("point", X->GetPoint());
      P("size", X->GetSize());
      // The twin repeats the first clip vertex at the end; the drawing does not.
      int32_t Count = X->GetClipPointsCount();
      // With five points whose last equals the first, Count becomes 4. The test for more than 2
      // comes first, so that no point is asked of an empty list and a clip given by two corners
      // keeps both.
      if (Count > 2 && X->GetClipPoint(0).X == X->GetClipPoint(Count - 1).X &&
          X->GetClipPoint(0).Y == X->GetClipPoint(Count - 1).Y)
        --Count;
      N("clip vertices", Count);
      for (int32_t I = 0; I < Count; ++I)
        F.push_back(
            {"clip " + std::to_string(I), Pt({X->GetClipPoint(I).X, X->GetClipPoint(I).Y, 0})});
    } else if (auto* X = EntityCast<TkvDXFViewport>(E)) {
      P("paper centre", X->GetPSpaceCenter());
      D("width", X->GetPSpaceWidth());
      D("height", X->GetPSpaceHeight());
      P("view centre", X->GetMSpaceCenter());
      D("view height", X->GetMSpaceHeight());
      P("target", X->GetViewTarget());
      P("direction", X->GetViewDirection());
      D("twist", X->GetViewTwistAngle());
    } else if (EntityCast<TkvDXFACISEntity>(E) || EntityCast<TkvDXFProxy>(E)) {
      // What the body's data or the proxy's graphics made.
      N("children", E->GetCount());
    } else if (auto* S = EntityCast<TkvDXFSolid>(E)) {
      P("point", S->GetPoint());
      P("point1", S->GetPoint1());
      P("point2", S->GetPoint2());
      P("point3", S->GetPoint3());
    } else if (auto* L = EntityCast<TkvDXFLine>(E)) {
      P("start", L->GetPoint());
      P("end", L->GetPoint1());
    } else if (auto* X = EntityCast<TkvDXFEllipse>(E)) {
      P("centre", X->GetPoint());
      P("axis", X->GetRadPt());
      D("ratio", X->GetRatio());
      D("start", X->GetStartAngle());
      D("end", X->GetEndAngle());
    } else if (auto* A = EntityCast<TkvDXFArc>(E)) {
      P("centre", A->GetPoint());
      D("radius", A->GetRadius());
      D("start", A->GetStartAngle());
      D("end", A->GetEndAngle());
    } else if (auto* C = EntityCast<TkvDXFCircle>(E)) {
      P("centre", C->GetPoint());
      D("radius", C->GetRadius());
    } else if (auto* X = EntityCast<TkvDXFPoint>(E))
      P("point", X->GetPoint());
    else if (auto* X = EntityCast<TkvDXFSpline>(E)) {
      // A drawing that stores fit points only leaves the control points to the DXF writer.
      F.push_back({"fit", std::to_string(X->FitCount())});
      // The first point stands for the position of the curve; it is asked for only when the list
      // is not empty.
      if (X->FitCount() > 0) P("fit0", X->GetFitPoint(0));
      // Control points and knots count only for a spline without fit points. If just one side has
      // fit points, the "fit" count reports it and the control facts have no partner.
      if (X->FitCount() == 0) {
        F.push_back({"controls", std::to_string(X->ControlCount())});
        F.push_back({"knots", std::to_string(X->KnotCount())});
        if (X->ControlCount() > 0) P("control0", X->GetControlPoint(0));
      }
    } else if (auto* X = EntityCast<TkvDXFShape>(E)) {
      P("point", X->GetPoint());
      F.push_back({"shape", std::to_string(X->GetShapeNumber())});
    } else if (auto* X = EntityCast<TkvDXFAttdef>(E)) {
      P("point", X->GetPoint());
      F.push_back({"tag", X->GetTag()});
      F.push_back({"value", X->GetValue()});
    } else if (auto* X = EntityCast<TkvDXFText>(E)) {
      P("point", X->GetPoint());
      D("height", X->GetHeight());
      D("rotation", X->GetRotation());
      F.push_back({"text", X->GetText()});
    } else if (auto* X = EntityCast<TkvDXFMText>(E)) {
      P("point", X->GetPoint());
      D("height", X->GetHeight());
      F.push_back({"text", X->GetText()});
    }
    return F;
  }

  // Named blocks by name, layouts by name, their entities of AKinds by handle.
  void CompareBlocks(TkvDXFConverter& ADWG, TkvDXFConverter& ADXF,
                     const std::set<std::string>& AKinds) {
    // The prefixes keep a layout and a block of the same name apart and also begin the messages.
    // Blocks starting with "*" are left out, since their numbers differ between the twins; those
    // of the layouts come in through the first loop.
    auto Blocks = [](TkvDXFConverter& C) {
      std::map<std::string, TkvDXFEntity*> M;
      for (int32_t I = 0; I < C.GetLayoutsCount(); ++I)
        if (TkvDXFLayout* L = C.GetLayout(I))
          M.emplace("layout " + Utf8UpperCase(L->GetName()), L->GetPaperSpaceBlock());
      if (TkvDXFGroup* G = C.GetSection(csBlocks))
        for (TkvDXFEntity* B : *G)
          if (!B->GetName().starts_with("*")) M.emplace("block " + Utf8UpperCase(B->GetName()), B);
      return M;
    };
    // A null block gives an empty index, so a layout without a block can be compared like any
    // other. Entities sharing a handle, zero included, count once, the first one winning.
    auto Entities = [&AKinds](TkvDXFEntity* ABlock) {
      std::map<uint64_t, TkvDXFEntity*> M;
      if (ABlock)
        for (int32_t I = 0; I < ABlock->GetCount(); ++I)
          if (TkvDXFEntity* E = ABlock->GetEntity(I); E && AKinds.count(KindOf(E)))
            M.emplace(E->GetHandle(), E);
      return M;
    };
    const auto A = Blocks(ADWG), B = Blocks(ADXF);
    for (const auto& [Name, Block] : A) {
      const auto It = B.find(Name);
      if (It == B.end()) {
        Diff(Name + " only in the DWG");
        continue;
      }
      const auto EA = Entities(Block), EB = Entities(It->second);
      if (Name.starts_with("block _")) {
        // Arrow blocks the document makes itself: their handles are its own.
        std::multiset<std::string> KA, KB;
        // Multisets ignore order and handles but keep the number of each kind, so two LINE
        // entities do not equal one.
        for (const auto& [Handle, E] : EA)
          KA.insert(KindOf(E));
        for (const auto& [Handle, E] : EB)
          KB.insert(KindOf(E));
        if (KA != KB) Diff(Name + " holds other kinds");
        continue;
      }
      char H[24];
      for (const auto& [Handle, E] : EA) {
        // Handles are written in hexadecimal, so 1886 reads "75E". The longest takes 16 digits and
        // the closing zero, which fits the buffer; the cast matches %llX where uint64_t is another
        // integer type.
        std::snprintf(H, sizeof(H), "%llX", static_cast<unsigned long long>(Handle));
        const auto J = EB.find(Handle);
        if (J == EB.end())
          Diff(Name + " entity " + H + " (" + KindOf(E) + ") only in the DWG");
        else
          CompareFacts(Name + " entity " + H, EntityFacts(E), EntityFacts(J->second));
      }
      // The pairs were compared in the loop above, so only handles the DWG lacks are left to
      // report.
      for (const auto& [Handle, E] : EB)
        if (!EA.count(Handle)) {
          std::snprintf(H, sizeof(H), "%llX", static_cast<unsigned long long>(Handle));
          Diff(Name + " entity " + H + " (" + KindOf(E) + ") only in the DXF");
        }
    }
    for (const auto& [Name, Block] : B)
      if (!A.count(Name)) Diff(Name + " only in the DXF");
  }

  // Filled through Diff in the order of the steps and, within a step, by name or handle, which
  // makes the result repeatable.
  std::vector<std::string> FDiffs;
};

} // namespace kvtest
