// The XML form of fills and images: poly-polygons, curve polygons with their boundary paths,
// hatches with their pattern families, wipeouts, image entities and image definitions.
#include <cmath>

#include "foundation/kvColors.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvXMLData.h"
#include "foundation/kvXMLNodes.h"
#include "model/DXFContainers.h"
#include "model/DXFConvXML.h"
#include "model/DXFEntityDocument.h"
#include "model/entities/BoundaryData.h"
#include "model/entities/CurvePolygon.h"
#include "model/entities/Hatch.h"
#include "model/entities/HatchPatternData.h"
#include "model/entities/ImageDef.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/PolyPolygon.h"
#include "model/entities/PolyPolygonWipeout.h"
#include "model/kv2DCurve.h"
#include "model/kvEntitySupportObjects.h"
#include "model/kvXMLForm.h"
#include "platform/Graphic.h"
#include "platform/Picture.h"
#include "platform/Text.h"

// ---- TkvCADPolyPolygon, TkvCADCurvePolygon -----------------------------------------------------

int32_t TkvCADPolyPolygon::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  // Passes a null node through to the base and returns its result, so nothing below may touch
  // ANode before that test.
  const int32_t R = TkvDXFObjectEntityLineType::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  W.Str(xiHatchName, GetHatchName());
  W.Bool(xiSolidFill, GetSolidFill());
  return R;
}

// The result tells the caller what became of a name: -1 means that no class has taken it yet, 0
// that it was read, and another value that reading failed. The base is asked first and the own
// name is looked at only after a -1, so a value refused by the base is not tried a second time.
int32_t TkvCADPolyPolygon::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                         IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFObjectEntityLineType::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1 || AId.Id != xiSolidFill) return R;
  return TkvXMLValue(ANode, AResult).Bool([&](bool B) { SetSolidFill(B); });
}

int32_t TkvCADCurvePolygon::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvCADGradientPolygon::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  W.Point(xiElevation, GetElevation());
  W.Point(xiExtrusion, GetExtrusion());
  W.Point(xiOffset, GetOffset());
  // With no boundary object the empty child node is still written, so the form shows a boundaries
  // node either way.
  if (TkvCADBoundaryData* B = GetBoundaryDataObject())
    B->ToXML(ANode, AMode);
  else
    W.Child(xiBoundaries);
  return R;
}

int32_t TkvCADCurvePolygon::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                          IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvCADGradientPolygon::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
  const TkvXMLValue V(ANode, AResult);
  switch (AId.Id) {
  // Elevation, extrusion and offset are read back too: a round trip keeps the fill's plane.
  case xiElevation:
    return V.Point([&](const TFPoint& P) { SetElevation(P); });
  case xiExtrusion:
    return V.Point([&](const TFPoint& P) { SetExtrusion(P); });
  case xiOffset:
    return V.Point([&](const TFPoint& P) { SetOffset(P); });
  case xiBoundaries: {
    TkvCADBoundaryData* Own = GetBoundaryDataObject();
    // With no boundary object to fill, the node is reported as not taken (-1), not as a failure.
    if (!Own) return -1;
    // Read aside first: paths that cannot be read leave the old ones.
    TkvEntityPtr<TkvCADBoundaryData> Read = MakeEntity<TkvCADBoundaryData>();
    if (Read->FromXML(ANode, AResult) != 0) return 1;
    // Only the path lists change places: the polygon keeps its own boundary object, and the old
    // paths go away with Read at the end of the block.
    std::swap(Own->Boundaries(), Read->Boundaries());
    return 0;
  }
  default:
    return -1;
  }
}

// ---- TkvCADBoundaryData ------------------------------------------------------------------------

int32_t TkvCADBoundaryData::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFEntity::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  // Help output describes the form and not the data: one empty boundary node stands for the whole
  // list, whatever paths the object holds.
  if (W.Help()) {
    W.Child(xiBoundary);
    return R;
  }
  for (const auto& Path : GetBoundaries()) {
    if (!Path) continue;
    TkvNode* Node = W.Child(xiBoundary);
    // The flags go on the path's own node, and the edges follow as its children. FromXMLAttrib
    // below expects this same nesting.
    TkvXMLWriter(Node, AMode).Int(xiFlags, Path->GetBoundaryType());
    for (const auto& Edge : Path->Edges())
      if (Edge) Edge->ToXML(Node, AMode);
  }
  return R;
}

int32_t TkvCADBoundaryData::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                          IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFEntity::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1 || AId.Id != xiBoundary || AKind != 1) return R;
  int64_t Flags = 0;
  if (const TkvNodeSample* F = ANode->GetAttributeByName(XMLIdName(xiFlags))) {
    const TkvXMLValue V(const_cast<TkvNodeSample*>(F), AResult);
    // The range is tested before the cast to uint8_t below, which would otherwise fold 256 to 0
    // and accept it. A path without the attribute keeps the flags 0.
    if (!XMLTextToInt(V.Text(), Flags) || Flags < 0 || Flags > 255) return V.Refuse(cXMLErrValue);
  }
  // The path joins the list before its edges are read, so a failure further down leaves a partly
  // filled path in this object. TkvCADCurvePolygon::FromXMLAttrib allows for that by reading into
  // a separate object and swapping the lists only on success.
  Tkv2DBoundaryList* Path = AddBoundaryList(uint8_t(Flags));
  for (int32_t I = 0; I < ANode->GetChildNodesCount(); ++I) {
    TkvNodeSample* Child = ANode->GetChildNode(I);
    // The child's node name is looked up as a class name, and that class creates the edge. Names
    // that are no class, and classes that yield no curve, are passed over, so other children may
    // stand between the edges.
    const TkvClassInfo* Class = Child ? FindClassByName(Child->GetName()) : nullptr;
    std::unique_ptr<Tkv2DCurve> Edge = Class ? Tkv2DCurve::CreateByClass(*Class) : nullptr;
    if (!Edge) continue; // not an edge
    try {
      if (Edge->FromXML(Child, AResult) != 0) return 1;
    } catch (const EConvertError&) { // an edge asks its nodes for typed values
      // The exception is turned into a refusal on the edge's own node, so a bad number is reported
      // like other bad values and does not leave this reader as an exception.
      return TkvXMLValue(Child, AResult).Refuse(cXMLErrValue);
    }
    Path->Add(std::move(Edge));
  }
  return 0;
}

// ---- TkvCADHatch, TkvCADHatchPatternData -------------------------------------------------------

int32_t TkvCADHatch::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvCADCurvePolygon::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  W.Double(xiPatternAngle, GetPatternAngle());
  W.Double(xiPatternScale, GetPatternScale());
  // Pattern data is optional: a hatch without it writes the angle and scale alone.
  if (!W.Help() && GetPatternData()) GetPatternData()->ToXML(ANode, AMode);
  return R;
}

int32_t TkvCADHatch::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                   IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvCADCurvePolygon::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
  const TkvXMLValue V(ANode, AResult);
  switch (AId.Id) {
  case xiPatternAngle:
    return V.Double([&](double A) { SetPatternAngle(A); });
  case xiPatternScale:
    return V.Double([&](double S) { SetPatternScale(S); });
  // Reads the pattern into a separate object first, so a failure leaves the hatch's present
  // pattern as it was.
  case xiPattrens: {
    TkvEntityPtr<TkvCADHatchPatternData> Read = MakeEntity<TkvCADHatchPatternData>();
    if (Read->FromXML(ANode, AResult) != 0) return 1;
    // A hatch that had no pattern data gets an empty object as its first child. It is then asked
    // for again through GetPatternData, so the code below is the same for a new and an existing
    // object.
    if (!GetPatternData()) InsertEntity(0, MakeEntity<TkvCADHatchPatternData>());
    TkvCADHatchPatternData* Own = GetPatternData();
    if (!Own) return 1;
    // The families are swapped while name, angle and scale are copied, so the hatch keeps its own
    // pattern object and a pointer to it stays good. A field added to the pattern data has to be
    // carried over here as well, or it is lost on reading.
    std::swap(Own->Patterns(), Read->Patterns());
    Own->SetName(Read->GetName());
    Own->SetAngle(Read->GetAngle());
    Own->SetScale(Read->GetScale());
    return 0;
  }
  default:
    return -1;
  }
}

int32_t TkvCADHatchPatternData::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFEntity::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  W.Str(xiName, GetName());
  W.Double(xiAngle, GetAngle());
  W.Double(xiScale, GetScale());
  if (W.Help()) {
    W.Child(xiPattren);
    return R;
  }
  // Writes one node per family. The dashes go into a nested lines node, which is left out when the
  // family has none; ReadDashes then finds nothing and the list stays empty.
  for (const auto& F : GetPatterns()) {
    if (!F) continue;
    TkvXMLWriter P(W.Child(xiPattren), AMode);
    P.Double(xiLineAngle, F->LineAngle);
    P.Point(xiBasePoint, F->BaseP);
    P.Point(xiOffset, F->Offset);
    // IsDash is written under the name xiIsSolid without being negated, and the reader stores it
    // back the same way. Both sides have to change together.
    P.Bool(xiIsSolid, F->IsDash);
    P.Int(xiCount, int64_t(F->Lines.size()));
    if (F->Lines.empty()) continue;
    TkvXMLWriter L(P.Child(xiLines), AMode);
    // The count is for readers of the file: FromXMLAttrib below ignores both count attributes and
    // counts the dashes it has read.
    L.Int(xiCount, int64_t(F->Lines.size()));
    for (double D : F->Lines)
      L.Child(xiDash)->AddAttribNV(XMLIdName(xiValue))->GetValueData()->SetValueAsDouble(D);
  }
  return R;
}

namespace {

// The dashes of a "Lines" node (or of the family node itself): every "Dash" child with an
// attribute gives the value of its first one. False when a value is no number.
bool ReadDashes(const TkvNodeSample* ANode, std::vector<double>& ADashes) {
  // Appends in node order, so dashes of 0.5 and -0.25 give {0.5, -0.25}. A dash without attributes
  // is skipped, while one with unreadable text stops the loop; values found before it stay in
  // ADashes, so the caller has to drop the list on false.
  for (int32_t I = 0; I < ANode->GetChildNodesCount(); ++I) {
    const TkvNodeSample* Child = ANode->GetChildNode(I);
    if (!Child || !Utf8SameText(Child->GetName(), XMLIdName(xiDash))) continue;
    if (Child->GetAttributeNodesCount() == 0) continue;
    double D = 0;
    if (!XMLTextToDouble(Child->GetAttribNode(0)->GetValueAsStr(), D)) return false;
    ADashes.push_back(D);
  }
  return true;
}

} // namespace

// Tries the own names first and hands the rest to the base, the other way round from the hatch's
// reader above. Name, angle and scale are therefore settled here whatever the base does with them.
int32_t TkvCADHatchPatternData::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                              IkvResultNode* AResult, uint8_t AKind) {
  const TkvXMLValue V(ANode, AResult);
  switch (AId.Id) {
  case xiName:
    return V.Str([&](const std::string& S) { SetName(S); });
  case xiAngle:
    return V.Double([&](double A) { SetAngle(A); });
  case xiScale:
    return V.Double([&](double S) { SetScale(S); });
  case xiPattren: {
    // The family is read whole (not only its dashes): zero offsets would be no pattern.
    auto F = std::make_unique<TkvHatchPatternData>();
    // Attributes with other names, the count among them, leave Res at 0 and are skipped. The first
    // bad value returns at once, and the unfinished family is freed with F.
    for (int32_t I = 0; I < ANode->GetAttributeNodesCount(); ++I) {
      TkvNodeSample* A = ANode->GetAttribNode(I);
      const TkvXMLValue AV(A, AResult);
      const uint8_t Id = GetXMLIdByName(A->GetName());
      int32_t Res = 0;
      if (Id == xiLineAngle)
        Res = AV.Double([&](double X) { F->LineAngle = X; });
      else if (Id == xiBasePoint)
        Res = AV.Point([&](const TFPoint& P) { F->BaseP = P; });
      else if (Id == xiOffset)
        Res = AV.Point([&](const TFPoint& P) { F->Offset = P; });
      else if (Id == xiIsSolid)
        Res = AV.Bool([&](bool B) { F->IsDash = B; });
      if (Res != 0) return Res;
    }
    // Dashes may stand directly under the family or inside a lines node. Both places add to the
    // same list, the direct ones first, so a node with both gets them joined.
    bool Good = ReadDashes(ANode, F->Lines);
    if (const TkvNodeSample* Lines = XMLChildById(ANode, xiLines))
      Good = Good && ReadDashes(Lines, F->Lines);
    if (!Good) return V.Refuse(cXMLErrValue);
    // Derived from what was read, so DashNum and the length of Lines agree even if the node states
    // another count.
    F->DashNum = int32_t(F->Lines.size());
    Patterns().push_back(std::move(F));
    return 0;
  }
  default:
    return TkvDXFEntity::FromXMLAttrib(AId, ANode, AResult, AKind);
  }
}

// ---- TkvCADWipeout -----------------------------------------------------------------------------

int32_t TkvCADWipeout::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvCADBasePolyline::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  W.Point(xiUVector, GetUVector());
  W.Point(xiVVector, GetVVector());
  W.Point(xiSize, GetSize());
  W.Double(xiWidth, GetWidth());
  W.Double(xiHeight, GetHeight());
  return R;
}

// Width and height, which the writer also puts out, have no case here; the vectors and the size
// are what this class takes back.
int32_t TkvCADWipeout::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                     IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvCADBasePolyline::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
  const TkvXMLValue V(ANode, AResult);
  switch (AId.Id) {
  case xiUVector:
    return V.Point([&](const TFPoint& P) { SetUVector(P); });
  case xiVVector:
    return V.Point([&](const TFPoint& P) { SetVVector(P); });
  case xiSize:
    return V.Point([&](const TFPoint& P) { SetSize(P); });
  default:
    return -1;
  }
}

// ---- TkvDXFImageEnt, TkvDXFImageDef ------------------------------------------------------------

namespace {

// Handle 0 stands for no definition and skips the search. A handle that belongs to another kind of
// entity also gives nullptr, through the cast.
TkvDXFImageDef* FindImageDef(TkvDXFConverter* ADocument, uint64_t AHandle) {
  TkvDXFEntity* Defs = AHandle ? kvDoc::GetSection(ADocument, csImageDefs) : nullptr;
  return Defs ? dynamic_cast<TkvDXFImageDef*>(Defs->FindEntByHandle(AHandle)) : nullptr;
}

// "#" and the red, green and blue bytes in hexadecimal.
bool XMLTextToColor(std::string_view AText, TColor& AColor) {
  // The form is checked in full before the conversion: exactly seven characters, as in #FF8000,
  // with digits in either case. AColor is left alone on false.
  if (AText.size() != 7 || AText[0] != '#') return false;
  for (char C : AText.substr(1))
    if (!std::isxdigit(uint8_t(C))) return false;
  AColor = StrToColorValue(AText, '#');
  return true;
}

} // namespace

int32_t TkvDXFImageEnt::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvCADWipeout::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  W.Bool(xiTransparency, GetTransparency());
  // The attribute is added in help output too, but without a value, so the help shows the name and
  // not a colour of this image.
  TkvNodeAttrib* C = ANode->AddAttribNV(XMLIdName(xiTransparentColor));
  if (!W.Help()) C->GetValueData()->SetValueAsColor(GetTransparentColor());
  if (W.Help())
    W.Str(xiImageDef, {});
  else if (const TkvDXFImageDef* D = GetImageDef())
    W.Handle(xiImageDef, D->GetHandle());
  return R;
}

int32_t TkvDXFImageEnt::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                      IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvCADWipeout::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
  const TkvXMLValue V(ANode, AResult);
  TkvDXFConverter* Doc = GetConverter();
  // A definition without a picture (its file not found) has no size to give.
  auto TakeDef = [](TkvDXFImageEnt* AImage, TkvDXFImageDef* D) {
    // The definition is set even when its size is unusable; the image then keeps the size it had.
    // Both sides must be above 0, since the xiCalc case divides by them.
    AImage->SetImageDef(D);
    const TFPoint S = D->GetSize();
    if (S.X > 0 && S.Y > 0) AImage->SetSize(S);
  };
  switch (AId.Id) {
  case xiTransparency:
    return V.Bool([&](bool B) { SetTransparency(B); });
  case xiTransparentColor: {
    TColor C = 0;
    if (!XMLTextToColor(V.Text(), C)) return V.Refuse(cXMLErrValue);
    SetTransparentColor(C);
    return 0;
  }
  // A handle that is found is used at once. One that is not found is put off while a document is
  // being read, and otherwise ignored: the result is still 0 and the present definition stays.
  case xiImageDef: {
    uint64_t H = 0;
    if (!XMLTextToHandle(Doc, V.Text(), H)) return V.Refuse(cXMLErrValue);
    if (TkvDXFImageDef* D = FindImageDef(Doc, H)) {
      TakeDef(this, D);
    } else if (TkvConverterXMLState* S = kvDoc::GetXMLState(Doc); S && S->Reading) {
      // The definitions come after the entities in a document's form (the image loads when
      // the read ends, after this).
      TkvDXFImageEnt* Self = this;
      S->Deferred.push_back([Self, Doc, H, TakeDef] {
        // Self is a plain pointer kept until the deferred calls run, and the entity may have been
        // deleted by then. This test has to come before any use of it.
        if (!IsDXFEntityObject(Self)) return;
        if (TkvDXFImageDef* D = FindImageDef(Doc, H)) TakeDef(Self, D);
      });
    }
    return 0;
  }
  // The picture is loaded here and now, and a load that throws is refused like a bad value. The
  // image and its pixel size are set only after the graphic and both dimensions have been checked,
  // so a refusal changes nothing.
  case xiFileName: {
    TPicture Picture;
    try {
      Picture.LoadFromFile(V.Text());
    } catch (const Exception&) {
      return V.Refuse(cXMLErrValue);
    }
    if (!Picture.GetGraphic() || Picture.GetWidth() <= 0 || Picture.GetHeight() <= 0)
      return V.Refuse(cXMLErrValue);
    SetImage(Picture.GetGraphic());
    SetSize({double(Picture.GetWidth()), double(Picture.GetHeight()), 0});
    return 0;
  }
  // Works out the two pixel vectors from a placement given in drawing units. All attributes are
  // gathered first, so their order does not matter, but the insertion point and size are taken as
  // they stand now and must have been set earlier. Omitted values count as 0, and a mode other
  // than 0 or 1 changes nothing.
  case xiCalc: {
    int64_t Mode = -1;
    TFPoint P1, P2;
    double Width = 0, Height = 0, Angle = 0;
    for (int32_t I = 0; I < ANode->GetAttributeNodesCount(); ++I) {
      TkvNodeSample* A = ANode->GetAttribNode(I);
      const std::string Text = A->GetValueAsStr();
      const uint8_t Id = GetXMLIdByName(A->GetName());
      bool Good = true;
      if (Id == xiMode)
        Good = XMLTextToInt(Text, Mode);
      else if (Id == xiPoint1)
        Good = XMLTextToPoint(Text, P1);
      else if (Id == xiPoint2)
        Good = XMLTextToPoint(Text, P2);
      else if (Id == xiWidth)
        Good = XMLTextToDouble(Text, Width);
      else if (Id == xiHeight)
        Good = XMLTextToDouble(Text, Height);
      else if (Id == xiAngle)
        Good = XMLTextToDouble(Text, Angle);
      if (!Good) return TkvXMLValue(A, AResult).Refuse(cXMLErrValue);
    }
    const TFPoint Size = GetSize();
    if (Size.X <= 0 || Size.Y <= 0) return 0; // nothing to place without pixels
    const TFPoint Ins = GetPoint();
    // Mode 0 takes the end points of the two image edges that start at the insertion point. With
    // Ins (10, 10), Size 200 x 100, P1 (30, 10) and P2 (10, 20), U becomes (0.1, 0, 0) and V (0,
    // 0.1, 0).
    if (Mode == 0) {
      SetUVector({(P1.X - Ins.X) / Size.X, (P1.Y - Ins.Y) / Size.X, (P1.Z - Ins.Z) / Size.X});
      SetVVector({(P2.X - Ins.X) / Size.Y, (P2.Y - Ins.Y) / Size.Y, (P2.Z - Ins.Z) / Size.Y});
    } else if (Mode == 1) {
      // Mode 1 turns the unit axes by Angle and scales them to one pixel. A Width of 20 over 200
      // pixels gives SU 0.1, and a Height of 10 over 100 pixels gives SV 0.1; at angle 0 the
      // vectors are those of the mode 0 example.
      const TFPoint U = RotateFPoint2D({1, 0, 0}, Angle), Vv = RotateFPoint2D({0, 1, 0}, Angle);
      const double SU = Width / Size.X, SV = Height / Size.Y;
      SetUVector({U.X * SU, U.Y * SU, U.Z * SU});
      SetVVector({Vv.X * SV, Vv.Y * SV, Vv.Z * SV});
    }
    return 0;
  }
  default:
    return -1;
  }
}

int32_t TkvDXFImageDef::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFOwneredItem::ToXMLNode(ANode, AMode);
  if (ANode) TkvXMLWriter(ANode, AMode).Str(xiFileName, GetFileName());
  return R;
}

// Takes the file name as text and opens nothing, so a missing file is no error at this point.
int32_t TkvDXFImageDef::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                      IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFOwneredItem::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1 || AId.Id != xiFileName) return R;
  return TkvXMLValue(ANode, AResult).Str([&](const std::string& S) { SetFileName(S); });
}
