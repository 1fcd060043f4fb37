// The element nodes of the SVG reader: the parser builds the tree from these classes, and each
// node makes the SVG element of its tag, styled by its attributes and the style sheets.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvSVGText.h"
#include "foundation/kvXMLData.h"
#include "foundation/kvXMLNodes.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "model/entities/BasePolyline.h"
#include "model/entities/StyleFill.h"
#include "model/kvEntitySupportPictures.h"
#include "model/kvEntitySupportText.h"
#include "platform/Picture.h"
#include "platform/Streams.h"
#include "platform/Text.h"
#include "readers/svg_dwf_stl/SVGPath.h"
#include "readers/svg_dwf_stl/SVGReader.h"
#include "readers/svg_dwf_stl/SVGShapeThreads.h"
#include "readers/svg_dwf_stl/SVGShapes.h"
#include "readers/svg_dwf_stl/SVGTextEnt.h"
#include "readers/svg_dwf_stl/SVGValues.h"

namespace {

enum TkvSVGNodeID : uint8_t {
  niDefault,
  niNode,
  niA,
  niSVG,
  niSTYLE,
  niDEFS,
  niG,
  niSYMBOL,
  niCIRCLE,
  niELLIPSE,
  niLINE,
  niRECT,
  nIPOLYLINE,
  niPATH,
  niPOLYGON,
  niTEXT,
  niTSPAN,
  niTREF,
  niTEXTPATH,
  niUSE,
  niLGRADIENT,
  niRGRADIENT,
  niPATTERN,
  niIMAGE,
  niSWITCH,
  niClipPath,
  niSet
};

// The kind names that type rules select ("rect", "polyline", "group" ...).
const char* const cKindNames[] = {
    "",     "container", "group", "groupdim", "entity", "point",    "circle", "ellipse", "line",
    "link", "polyline",  "rect",  "path",     "text",   "textpath", "use",    "image"};

bool IsTextKind(TkvSVGNodeID AID) {
  return AID == niTEXT || AID == niTSPAN || AID == niTREF || AID == niTEXTPATH;
}

// The parser keeps values as text: they are read in place, not copied.
std::string_view AttributeValue(const TkvNodeSample& A, std::string& AMade) {
  std::string_view V;
  if (const TkvData* D = A.GetValueData(); D && D->ViewText(V)) return V;
  AMade = A.GetValue();
  return AMade;
}

class TsvgNode : public TkvNode {
public:
  uint32_t GetClassID() const override { return 1; }
  void ChildAdded(TkvNodeSample* ANode) override;
  void SetReader(void* AReader) override { FReader = static_cast<TsvgReader*>(AReader); }
  TsvgReader* GetReader() const { return FReader; }
  virtual TkvSVGNodeID GetSVGNodeID() const { return niNode; }
  // The element of the node, or nullptr; the reader adds it to its container.
  virtual TkvEntityPtr<> CreateEntity(TkvSVGContainer* AOwner) { return nullptr; }
  // A plain shape (path, polyline, polygon, rect, circle, ellipse, line) is made in two steps:
  // Prepare, which may run on another thread while the document is read on, then Commit on the
  // reading thread in document order. Prepare touches nothing shared when SharesNothing holds.
  virtual bool IsPlainShape() const { return false; }
  virtual TkvEntityPtr<> Prepare(TkvSVGContainer* AOwner, bool AAhead) { return nullptr; }
  // AAhead as given to Prepare.
  virtual TkvEntityPtr<> Commit(TkvEntityPtr<> AEntity, bool AAhead) { return AEntity; }
  bool SharesNothing();
  // Type rule, attributes and class rules in document order, then the geometry attributes.
  void ApplyAttributes(TkvSVGContainer* AEntity);
  // The presentation attributes; false for any other.
  virtual bool ApplyAttribute(TkvSVGContainer* AEntity, TkvTagID AID, std::string_view AValue);
  virtual void ApplyElementAttribute(TkvSVGContainer* AEntity, TkvTagID AID,
                                     std::string_view AValue) {}

protected:
  // A plain shape is built once, and one without id is never looked up: its attributes go as
  // soon as it is built, so that the elements built next reuse their memory.
  void DropAttributes();
  void ApplyClassStyles(TkvSVGContainer* AEntity, std::string_view ASelectors, bool AIsTypeName);
  void ApplyStyleDeclarations(TkvSVGContainer* AEntity, std::string_view AText);
  double Length(std::string_view AValue, uint8_t AAxis, const TkvSVGContainer* AEntity) const;
  // A new element bound to the document, its owner set.
  template <class T> TkvEntityPtr<T> NewElement(TkvSVGContainer* AOwner) {
    auto E = MakeEntity<T>();
    E->SetConverter(FReader->GetConv());
    E->SetOwnerContainer(AOwner);
    return E;
  }
  void Load(TkvDXFEntity* AEntity) { FReader->GetConv()->Loads(AEntity); }

  // What the last ApplyAttributes saw of an id (the attributes do not change after it): 1 none,
  // 2 one maybe, 0 not known.
  uint8_t FIdSeen = 0;
  TsvgReader* FReader = nullptr;
};

// One registered class per element name.
template <TkvSVGNodeID ID, class TBase> class TsvgNodeOf : public TBase {
public:
  std::unique_ptr<TkvNodeSample> NewInstance() const override {
    return std::make_unique<TsvgNodeOf>();
  }
  const char* ClassName() const override { return "TsvgNode"; }
  TkvSVGNodeID GetSVGNodeID() const override { return ID; }
};

void TsvgNode::DropAttributes() {
  std::string Id;
  if (HasChildNodes() || (FIdSeen != 1 && FindAttributeValue("id", Id))) return;
  FreeAttributes();
}

bool TsvgNode::SharesNothing() {
  const auto Shares = [this](TkvTagID AID, std::string_view AValue) {
    switch (AID) {
    case idStrokeDashArray: // a new line type
    case idClipPath:        // a clip path built at its first use
      return true;
    case idStyle: {
      const std::string V = AsciiLowerCase(AValue);
      return V.find("dasharray") != std::string::npos || V.find("url(") != std::string::npos;
    }
    case idFill: {
      // A paint server that is not registered yet is built (or registered) at its first use.
      const std::string_view Ref = URLTarget(AValue);
      return !Ref.empty() && FReader->GetConv()->FindFillStyle(std::string(Ref)) < 0;
    }
    default:
      return false;
    }
  };
  bool Nothing = true;
  if (ForEachPackedAttribute([&](const TkvPackedAttribute& A) {
        Nothing = !Shares(FReader->AttributeTagID(A.NameIndex), A.Value);
        return Nothing;
      }))
    return Nothing;
  const TkvNodeList* L = GetAttributes();
  std::string Made;
  for (int32_t I = 0, N = L ? L->Count() : 0; I < N; ++I)
    if (const TkvNodeSample* A = L->GetNode(I))
      if (Shares(FReader->AttributeTagID(*A), AttributeValue(*A, Made))) return false;
  return true;
}

void TsvgNode::ChildAdded(TkvNodeSample* ANode) {
  // Class id 1 is this file's nodes' alone: no cast's walk for every child.
  if (!ANode || ANode->GetClassID() != 1) return;
  if (IsTextKind(static_cast<TsvgNode*>(ANode)->GetSVGNodeID()))
    GetTextData()->AppendStr(XMLNodeRefPlaceholder(ANode));
}

double TsvgNode::Length(std::string_view AValue, uint8_t AAxis,
                        const TkvSVGContainer* AEntity) const {
  // The number StrToDoubleDot reads, in one pass for the usual short ones.
  const std::string_view T = TrimView(AValue);
  double V = 0;
  size_t At = 0;
  if (!ReadNumberAt(T, At, V) || V == 0) return 0;
  // A number alone has no unit (its only letter, an exponent's e, starts none). Only em
  // lengths need the font size (resolved through the parents).
  const TkvUnitsOfMeasurements Units =
      At == T.size() ? umUndefined : GetUnitsOfMeasurementsBySuffix(AValue);
  const double FontSize =
      Units == umEM && AEntity ? AEntity->GetFontSize() : double(svgDefaults::FontSize);
  return V * FReader->GetUnitFactor(Units, AAxis, FontSize);
}

void TsvgNode::ApplyAttributes(TkvSVGContainer* AEntity) {
  const TsvgEntity Kind = AEntity->GetSVGType();
  ApplyClassStyles(AEntity, cKindNames[Kind <= svgImage ? Kind : 0], true);
  // The geometry attributes, most elements' few without a list.
  // A packed attribute's value stays where it is; a node's is read again.
  struct TLater {
    TkvTagID ID;
    std::string_view Value;
    const TkvNodeSample* Node;
  };
  std::array<TLater, 8> Few;
  size_t FewCount = 0;
  std::vector<TLater> More;
  std::string Made;
  FIdSeen = 0;
  uint8_t IdSeen = 1;
  const auto Visit = [&](TkvTagID ID, std::string_view AValue, const TkvNodeSample* ANode) {
    // Any name an id lookup finds has this tag.
    if (ID == idID) IdSeen = 2;
    if (ID == idUndefined || ApplyAttribute(AEntity, ID, AValue)) return;
    if (FewCount < Few.size())
      Few[FewCount++] = {ID, AValue, ANode};
    else
      More.push_back({ID, AValue, ANode});
  };
  if (!ForEachPackedAttribute([&](const TkvPackedAttribute& A) {
        Visit(FReader->AttributeTagID(A.NameIndex), A.Value, nullptr);
        return true;
      })) {
    const TkvNodeList* L = GetAttributes();
    for (int32_t I = 0, N = L ? L->Count() : 0; I < N; ++I)
      if (const TkvNodeSample* A = L->GetNode(I))
        Visit(FReader->AttributeTagID(*A), AttributeValue(*A, Made), A);
  }
  // Geometry last, with the element's final font size.
  auto Apply = [&](const TLater& Q) {
    ApplyElementAttribute(AEntity, Q.ID, Q.Node ? AttributeValue(*Q.Node, Made) : Q.Value);
  };
  std::for_each(Few.begin(), Few.begin() + std::ptrdiff_t(FewCount), Apply);
  std::for_each(More.begin(), More.end(), Apply);
  FIdSeen = IdSeen;
}

void TsvgNode::ApplyClassStyles(TkvSVGContainer* AEntity, std::string_view ASelectors,
                                bool AIsTypeName) {
  auto Apply = [&](const std::string& AName) {
    if (const std::vector<std::string>* Rules = FReader->FindStyleRules(AName))
      for (const std::string& D : *Rules) // every rule of the selector, in sheet order
        ApplyStyleDeclarations(AEntity, D);
  };
  // A type name is one selector: every shape asks, mostly of an empty sheet.
  if (AIsTypeName) return Apply(std::string(ASelectors));
  std::vector<std::string> Names;
  const char Sep = ASelectors.find(',') != std::string_view::npos ? ',' : ' ';
  size_t P = 0;
  while (P <= ASelectors.size()) {
    size_t E = ASelectors.find(Sep, P);
    if (E == std::string_view::npos) E = ASelectors.size();
    std::string N(TrimView(ASelectors.substr(P, E - P)));
    P = E + 1;
    if (N.empty()) continue;
    if (N.front() != '.' && N.front() != '&') N.insert(N.begin(), '.');
    Names.push_back(std::move(N));
  }
  for (const std::string& N : Names)
    Apply(N);
}

void TsvgNode::ApplyStyleDeclarations(TkvSVGContainer* AEntity, std::string_view AText) {
  std::string_view T = TrimView(AText);
  if (!T.empty() && T.front() == '&') {
    if (T.back() == ';') T.remove_suffix(1);
    ApplyClassStyles(AEntity, T, false);
    return;
  }
  size_t P = 0;
  while (P < T.size()) {
    size_t E = T.find(';', P);
    if (E == std::string_view::npos) E = T.size();
    const std::string_view Item = T.substr(P, E - P);
    P = E + 1;
    const size_t Colon = Item.find(':');
    if (Colon == std::string_view::npos) continue;
    const TkvTagID ID = GetSVGTagID(AsciiLowerCase(TrimView(Item.substr(0, Colon))));
    if (ID == idUndefined) continue;
    std::string_view V = TrimView(Item.substr(Colon + 1));
    // "!important" changes nothing here.
    if (const size_t Bang = V.find('!'); Bang != std::string_view::npos)
      V = TrimView(V.substr(0, Bang));
    ApplyAttribute(AEntity, ID, V);
  }
}

bool TsvgNode::ApplyAttribute(TkvSVGContainer* AEntity, TkvTagID AID, std::string_view AValue) {
  TkvSVGContainer& E = *AEntity;
  auto Number = [&] { return float(StrToDoubleDot(TrimView(AValue))); };
  switch (AID) {
  case idStyle:
    ApplyStyleDeclarations(AEntity, AValue);
    break;
  case idID:
    E.SetID(std::string(TrimView(AValue)));
    break;
  case idTransform:
    E.SetTransformMatrix(MultiplyMatrices2D(E.GetTransformMatrix(), ParseTransform(AValue)));
    break;
  case idClass:
    ApplyClassStyles(AEntity, AValue, false);
    break;
  case idClipPath:
    FReader->NoteClipPath(this, ParseURL(AValue));
    break;
  case idStroke:
    E.SetStrokeColor(URLTarget(AValue).empty() ? ParseSVGColor(TrimView(AValue)) : 0);
    break;
  case idStrokeWidth:
    E.SetStrokeWidth(Length(AValue, 0, AEntity));
    break;
  case idStrokeLineCap:
    E.SetStrokeLineCap(ParseLineCap(AValue));
    break;
  case idStrokeLineJoin:
    E.SetStrokeLineJoin(ParseLineJoin(AValue));
    break;
  case idStrokeMiterlimit:
    E.SetStrokeMiterlimit(Number());
    break;
  case idStrokeDashArray: {
    std::vector<double> Items = ScanSVGNumbers(AValue);
    // An odd list repeats once: "5" is "5 5", "5 3 2" is "5 3 2 5 3 2".
    if (Items.size() % 2 == 1) {
      const std::vector<double> Once = Items;
      Items.insert(Items.end(), Once.begin(), Once.end());
    }
    const size_t M = Items.size();
    if (M < 2) {
      // "none" ends a dash pattern set above.
      if (AsciiLowerCase(TrimView(AValue)) == "none") E.SetStrokeDashArray(nullptr);
      break;
    }
    std::vector<double> Parts;
    bool Any = false;
    for (size_t I = 0; I < M; ++I) {
      Parts.push_back(I % 2 == 0 ? std::fabs(Items[I]) : -std::fabs(Items[I]));
      Any = Any || Items[I] != 0;
    }
    if (!Any) break;
    TkvSVGConverter* C = FReader->GetConv();
    // A name the document does not hold yet.
    int32_t N = C->GetCount(csLTypes) + 1;
    std::string Name;
    do
      Name = "SVGType" + std::to_string(N++);
    while (C->LTypeByName(Name));
    E.SetStrokeDashArray(C->AddLineType(Name, true, Parts));
    break;
  }
  case idStrokeDashOffset:
    E.SetStrokeDashOffset(Number());
    break;
  case idStrokeOpacity:
    E.SetStrokeOpacity(Number());
    break;
  case idVectorEffect:
    E.SetVectorEffect(ParseVectorEffect(AValue));
    break;
  case idFill: {
    // A reference to no gradient or pattern is black.
    const std::string_view Ref = URLTarget(AValue);
    if (Ref.empty())
      E.SetFillColor(TkvFillColor::OfColor(ParseSVGColor(TrimView(AValue))));
    else if (TkvCADStyleFill* S = FReader->FindFillStyle(std::string(Ref)))
      E.SetFillColor(TkvFillColor::OfStyle(S));
    else
      E.SetFillColor(TkvFillColor::OfColor(0));
    break;
  }
  case idFillOpacity:
    E.SetFillOpacity(Number());
    break;
  case idFillRule:
    E.SetFillRule(ParseFillRule(AValue));
    break;
  case idFont:
    break;
  case idFontFamily:
    E.SetFontName(ParseFontFamily(AValue));
    break;
  case idFontStyle:
    E.SetFontStyles(ParseFontStyle(AValue));
    break;
  case idFontWeight:
    E.SetFontWeight(float(ParseFontWeight(AValue)));
    break;
  case idFontSize:
    E.SetFontSize(float(Length(AValue, 0, AEntity)));
    break;
  case idFontVariant:
    E.SetFontVariant(ParseFontVariant(AValue));
    break;
  case idFontStretch:
    E.SetFontStretch(ParseFontStretch(AValue));
    break;
  case idTextAnchor:
    E.SetTextAnchor(ParseTextAnchor(AValue));
    break;
  case idTextDecoration:
    E.SetTextDecoration(ParseTextDecoration(AValue));
    break;
  case idDisplay:
    E.SetDisplay(ParseDisplay(AValue));
    break;
  case idVisibility:
    E.SetEntVis(ParseVisibility(AValue));
    break;
  case idOpacity:
    E.SetOpacity(Number());
    break;
  default:
    return false;
  }
  return true;
}

// ---- containers ----

// A clip path's outlines for an element whose content is ABlock (built now when the clip path
// is defined later); in box units they are fractions of that content's box. None for a clip
// path not found, or in box units of an element without content.
std::optional<TkvSVGConverter::TClipOutlines>
ClipOutlinesFor(TsvgReader& AReader, const std::string& AID, TkvDXFBlock* ABlock) {
  const TkvSVGConverter::TClipOutlines* L = AReader.FindClipPath(AID);
  if (!L) return std::nullopt;
  if (!AReader.ClipPathInBoxUnits(AID)) return *L;
  if (!ABlock) return std::nullopt;
  AReader.GetConv()->Loads(ABlock);
  ABlock->SetIsLoaded(false);
  const TFRect B = ABlock->GetBox();
  if (IsBadFRect(B)) return std::nullopt;
  // The box in SVG's own orientation: its smallest Y is Bottom.
  TkvSVGConverter::TClipOutlines Out = *L;
  for (auto& Outline : Out)
    for (TFPoint& P : Outline)
      P = {B.Left + P.X * (B.Right - B.Left), B.Bottom + P.Y * (B.Top - B.Bottom), P.Z};
  return Out;
}

// An element other than a group, named by a clip path: a group made around it, in its place,
// takes the clip (the outlines through the element's own transform, in which they are given).
TkvEntityPtr<> ClipInGroup(TsvgReader& AReader, const TkvNodeSample* ANode,
                           TkvEntityPtr<> AEntity) {
  const std::string Clip = AReader.TakeClipPath(ANode);
  auto* E = Clip.empty() ? nullptr : EntityCast<TkvSVGContainer>(AEntity.get());
  // The root has nothing around it.
  if (!E || !E->GetOwnerContainer()) return AEntity;
  auto L = ClipOutlinesFor(AReader, Clip, E->GetBlock());
  if (!L) return AEntity;
  // A use's x and y move its clip too.
  const TFMatrix M = E->GetSVGType() == svgUse ? E->GetTransform() : E->GetTransformMatrix();
  for (auto& Outline : *L)
    for (TFPoint& P : Outline)
      P = TransformFPoint(P, M);
  auto G = MakeEntity<TkvSVGGroup>();
  G->SetConverter(AReader.GetConv());
  G->SetOwnerContainer(E->GetOwnerContainer());
  G->CreateClipPoints(true, &*L);
  G->AddEntity(std::move(AEntity));
  AReader.GetConv()->Loads(G.get());
  return TkvEntityPtr<>(G.release());
}

// The values the whole drawing inherits (also the pieces built apart from it: pattern tiles and
// clip outlines).
void SetRootProperties(TkvSVGContainer& R) {
  R.SetFillColor(TkvFillColor::OfColor(0));
  R.SetFillRule(0);
  R.SetFillOpacity(1);
  R.SetFontVariant(0);
  R.SetFontWeight(0);
  R.SetFontStretch(0);
  R.SetFontName(svgDefaults::FontFamily);
  R.SetFontSize(svgDefaults::FontSize);
  R.SetFontStyles({});
  R.SetTextAnchor(0);
  R.SetTextDecoration(0);
  R.SetStrokeColor(svgDefaults::cNone);
  R.SetStrokeWidth(1);
  R.SetStrokeLineCap(0);
  R.SetStrokeLineJoin(0);
  R.SetStrokeMiterlimit(4);
  R.SetStrokeDashArray(nullptr);
  R.SetStrokeDashOffset(0);
  R.SetStrokeOpacity(1);
  R.SetDisplay(0);
  R.SetEntVis(0);
  R.SetOpacity(1);
}

class TsvgNodeContainer : public TsvgNode {
public:
  TkvEntityPtr<> CreateEntity(TkvSVGContainer* AOwner) override;

protected:
  virtual TkvEntityPtr<TkvSVGGroup> NewGroup(TkvSVGContainer* AOwner) {
    return TkvEntityPtr<TkvSVGGroup>(NewElement<TkvSVGGroup>(AOwner).release());
  }
  virtual void BeforeChildren(TkvSVGGroup* AGroup) {}
  virtual void FinishGroup(TkvSVGGroup* AGroup) {}
};

TkvEntityPtr<> TsvgNodeContainer::CreateEntity(TkvSVGContainer* AOwner) {
  auto G = NewGroup(AOwner);
  ApplyAttributes(G.get());
  BeforeChildren(G.get());
  FReader->ReadChildNodes(G.get(), this);
  FinishGroup(G.get());
  // A nested viewport's clip is in the units around it, not its content's: it is clipped as a
  // shape is (ClipInGroup).
  if (!dynamic_cast<TkvSVGGroupDim*>(G.get()))
    if (const std::string Clip = FReader->TakeClipPath(this); !Clip.empty())
      if (auto L = ClipOutlinesFor(*FReader, Clip, G->GetBlock())) G->CreateClipPoints(true, &*L);
  Load(G.get());
  return TkvEntityPtr<>(G.release());
}

class TsvgNodeSVG : public TsvgNodeContainer {
protected:
  TkvEntityPtr<TkvSVGGroup> NewGroup(TkvSVGContainer* AOwner) override {
    auto G = NewElement<TkvSVGGroupDim>(AOwner);
    FPoint1 = {};
    FSize = {};
    if (!AOwner) {
      // The root: SVG's downward Y becomes the drawing's upward Y; the whole drawing inherits
      // these values.
      TFMatrix M = IdentityMatrix;
      M.EY = {0, -1, 0};
      G->SetTransformMatrix(M);
      SetRootProperties(*G);
    }
    FIsRoot = !AOwner;
    return TkvEntityPtr<TkvSVGGroup>(G.release());
  }

  void ApplyElementAttribute(TkvSVGContainer* AEntity, TkvTagID AID,
                             std::string_view AValue) override {
    switch (AID) {
    case idX:
      FPoint1.X = Length(AValue, 0, AEntity);
      break;
    case idY:
      FPoint1.Y = Length(AValue, 1, AEntity);
      break;
    case idWidth:
      FSize.X = Length(AValue, 0, AEntity);
      break;
    case idHeight:
      FSize.Y = Length(AValue, 1, AEntity);
      break;
    default:
      break;
    }
  }
  void BeforeChildren(TkvSVGGroup* AGroup) override {
    if (FIsRoot && !FReader->HasSVGSize()) FReader->SetSVGSize(FSize);
  }
  void FinishGroup(TkvSVGGroup* AGroup) override {
    if (TkvDXFBlock* B = AGroup->GetBlock()) {
      Load(B);
      B->SetIsLoaded(false);
    }
    if (auto* D = dynamic_cast<TkvSVGGroupDim*>(AGroup)) {
      D->SetPoint1(FPoint1);
      D->SetSize(FSize);
    }
  }

  TF2DPoint FPoint1{};
  TF2DPoint FSize{};
  bool FIsRoot = false;
};

class TsvgNodeSymbol : public TsvgNodeContainer {
protected:
  void ApplyElementAttribute(TkvSVGContainer* AEntity, TkvTagID AID,
                             std::string_view AValue) override {
    TsvgNodeContainer::ApplyElementAttribute(AEntity, AID, AValue);
    if (AID == idViewBox) {
      const uint8_t Mode = FViewBox.Mode;
      FViewBox = ParseViewBox(AValue);
      FViewBox.Mode = Mode;
    } else if (AID == idPreserveAspectRatio)
      FViewBox.Mode = ParsePreserveAspectRatio(AValue);
  }
  void FinishGroup(TkvSVGGroup* AGroup) override {
    AGroup->SetVisibility(false);
    AGroup->SetViewBox(FViewBox);
  }
  TkvViewBox FViewBox{5, 0, 0, 0, 0};
};

class TsvgNodeDefs : public TsvgNode {
public:
  TkvEntityPtr<> CreateEntity(TkvSVGContainer* AOwner) override {
    if (TkvSVGGroup* D = FReader->GetDefs()) {
      FReader->ReadChildNodes(D, this);
      Load(D);
    }
    return nullptr;
  }
};

class TsvgNodeSwitch : public TsvgNode {
public:
  TkvEntityPtr<> CreateEntity(TkvSVGContainer* AOwner) override {
    // The first element child is built in the switch's place.
    for (int32_t I = 0; I < GetChildNodesCount(); ++I)
      if (TkvNodeSample* C = GetChildNode(I); C && C->GetClassID() == 1) {
        FReader->ReadNode(AOwner, C);
        break;
      }
    return nullptr;
  }
};

// ---- shapes ----

template <class TEntity> class TsvgNodeShape : public TsvgNode {
  static constexpr bool cPlain =
      std::is_same_v<TEntity, TkvSVGPath> || std::is_same_v<TEntity, TkvSVGPoly> ||
      std::is_same_v<TEntity, TkvSVGRect> || std::is_same_v<TEntity, TkvSVGCircle> ||
      std::is_same_v<TEntity, TkvSVGEllipse> || std::is_same_v<TEntity, TkvSVGLine>;

public:
  TkvEntityPtr<> CreateEntity(TkvSVGContainer* AOwner) override {
    return Commit(Prepare(AOwner, false), false);
  }
  bool IsPlainShape() const override { return cPlain; }
  TkvEntityPtr<> Prepare(TkvSVGContainer* AOwner, bool AAhead) override {
    auto E = NewElement<TEntity>(AOwner);
    ApplyAttributes(E.get());
    if (!Finish(E.get())) return nullptr;
    if (AAhead) PrepareAhead(E.get());
    // Nothing reads them after this: ahead of the commit they go here, off the reading thread.
    if constexpr (cPlain)
      if (AAhead) DropAttributes();
    return TkvEntityPtr<>(E.release());
  }
  TkvEntityPtr<> Commit(TkvEntityPtr<> AEntity, bool AAhead) override {
    if (!AEntity) return nullptr;
    Load(AEntity.get());
    if constexpr (std::is_same_v<TEntity, TkvSVGPath>)
      static_cast<TkvSVGPath*>(AEntity.get())->ForgetPrepared(); // its load took what it needs
    if constexpr (cPlain)
      if (!AAhead) DropAttributes();
    return AEntity;
  }

protected:
  virtual bool Finish(TEntity* AEntity) { return true; }
  // What the element makes ahead of its load, on the preparing thread.
  virtual void PrepareAhead(TEntity* AEntity) {}
};

class TsvgNodeCircle : public TsvgNodeShape<TkvSVGCircle> {
  void ApplyElementAttribute(TkvSVGContainer* AEntity, TkvTagID AID,
                             std::string_view AValue) override {
    auto* C = static_cast<TkvSVGCircle*>(AEntity);
    if (AID == idCX) C->SetX1(Length(AValue, 0, C));
    if (AID == idCY) C->SetY1(Length(AValue, 1, C));
    if (AID == idR) C->SetRadius(Length(AValue, 2, C));
  }
};

class TsvgNodeEllipse : public TsvgNodeShape<TkvSVGEllipse> {
  void ApplyElementAttribute(TkvSVGContainer* AEntity, TkvTagID AID,
                             std::string_view AValue) override {
    auto* C = static_cast<TkvSVGEllipse*>(AEntity);
    if (AID == idCX) C->SetX1(Length(AValue, 0, C));
    if (AID == idCY) C->SetY1(Length(AValue, 1, C));
    if (AID == idRX) C->SetRX(Length(AValue, 0, C));
    if (AID == idRY) C->SetRY(Length(AValue, 1, C));
  }
};

class TsvgNodeLine : public TsvgNodeShape<TkvSVGLine> {
  void ApplyElementAttribute(TkvSVGContainer* AEntity, TkvTagID AID,
                             std::string_view AValue) override {
    auto* L = static_cast<TkvSVGLine*>(AEntity);
    if (AID == idX1) L->SetX1(Length(AValue, 0, L));
    if (AID == idY1) L->SetY1(Length(AValue, 1, L));
    if (AID == idX2) L->SetX2(Length(AValue, 0, L));
    if (AID == idY2) L->SetY2(Length(AValue, 1, L));
  }
};

void ApplyRectAttribute(TsvgNode& ANode, TkvSVGRect* R, TkvTagID AID, double AValue) {
  switch (AID) {
  case idRX:
    R->SetRX(AValue);
    break;
  case idRY:
    R->SetRY(AValue);
    break;
  case idX:
    R->SetX1(AValue);
    break;
  case idY:
    R->SetY1(AValue);
    break;
  case idWidth:
    R->SetWidth(AValue);
    break;
  case idHeight:
    R->SetHeight(AValue);
    break;
  default:
    break;
  }
}

uint8_t RectAxis(TkvTagID AID) {
  if (AID == idRX || AID == idRY) return 2;
  return AID == idY || AID == idHeight ? 1 : 0;
}

class TsvgNodeRect : public TsvgNodeShape<TkvSVGRect> {
  void ApplyElementAttribute(TkvSVGContainer* AEntity, TkvTagID AID,
                             std::string_view AValue) override {
    auto* R = static_cast<TkvSVGRect*>(AEntity);
    ApplyRectAttribute(*this, R, AID, Length(AValue, RectAxis(AID), R));
  }
};

class TsvgNodePoly : public TsvgNodeShape<TkvSVGPoly> {
public:
  virtual bool IsClosedShape() const { return false; }

protected:
  void ApplyElementAttribute(TkvSVGContainer* AEntity, TkvTagID AID,
                             std::string_view AValue) override {
    if (AID != idPoints) return;
    auto* P = static_cast<TkvSVGPoly*>(AEntity);
    const std::vector<double> N = ScanSVGNumbers(AValue);
    for (size_t I = 0; I + 1 < N.size(); I += 2) // a trailing x without y is dropped
      P->AddPointCoords(N[I], N[I + 1]);
  }
  bool Finish(TkvSVGPoly* AEntity) override {
    AEntity->SetClosed(IsClosedShape());
    return true;
  }
};

class TsvgNodePolygon : public TsvgNodePoly {
public:
  bool IsClosedShape() const override { return true; }
};

class TsvgNodePath : public TsvgNodeShape<TkvSVGPath> {
  void ApplyElementAttribute(TkvSVGContainer* AEntity, TkvTagID AID,
                             std::string_view AValue) override {
    // Read where it is held: the last one counts.
    if (AID != idD) return;
    auto* P = static_cast<TkvSVGPath*>(AEntity);
    P->ClearData();
    if (!AValue.empty()) ParsePathData(AValue, *P);
  }
  // Kept here, not on the heap: the reading thread would free it, in another thread's heap.
  void PrepareAhead(TkvSVGPath* AEntity) override {
    AEntity->PrepareEntities(FReader->GetConv(), FPrepared);
  }
  TkvSVGPath::TPrepared FPrepared;
};

class TsvgNodeUse : public TsvgNodeShape<TkvSVGUse> {
  void ApplyElementAttribute(TkvSVGContainer* AEntity, TkvTagID AID,
                             std::string_view AValue) override {
    auto* U = static_cast<TkvSVGUse*>(AEntity);
    switch (AID) {
    case idX:
      U->SetX1(Length(AValue, 0, U));
      break;
    case idY:
      U->SetY1(Length(AValue, 1, U));
      break;
    case idWidth:
      U->SetWidth(Length(AValue, 0, U));
      break;
    case idHeight:
      U->SetHeight(Length(AValue, 1, U));
      break;
    case idHref:
      U->SetHref(HRefToID(AValue));
      break;
    default:
      break;
    }
  }
  bool Finish(TkvSVGUse* AEntity) override {
    if (AEntity->GetHref().empty()) return false;
    AEntity->SetEref(nullptr);
    TkvSVGContainer* T = FReader->FindLinkTarget(AEntity->GetOwnerContainer(), AEntity->GetHref());
    if (T && AEntity->AcceptsTarget(T)) AEntity->SetEref(T);
    return true;
  }
};

class TsvgNodeImage : public TsvgNodeShape<TkvSVGImageEnt> {
  void ApplyElementAttribute(TkvSVGContainer* AEntity, TkvTagID AID,
                             std::string_view AValue) override {
    auto* R = static_cast<TkvSVGImageEnt*>(AEntity);
    if (AID == idHref)
      FHRef = AValue;
    else
      ApplyRectAttribute(*this, R, AID, Length(AValue, RectAxis(AID), R));
  }
  bool Finish(TkvSVGImageEnt* AEntity) override;
  std::string FHRef;
};

bool TsvgNodeImage::Finish(TkvSVGImageEnt* AEntity) {
  const std::string Ref = std::move(FHRef);
  FHRef.clear();
  if (Ref.empty()) return false;
  const size_t Data = Ref.find("data:image");
  if (Data != std::string::npos) {
    const size_t Comma = Ref.find(',', Data);
    if (Comma != std::string::npos) {
      TMemoryStream S;
      DecodeBase64ToStream(std::string_view(Ref).substr(Comma + 1), nullptr, &S);
      if (S.GetSize() > 0) {
        try {
          S.SetPosition(0);
          const std::vector<uint8_t>& Bytes = S.GetData();
          if (TGraphicClass Class = TPicture::SniffGraphicClass(Bytes)) {
            std::unique_ptr<TGraphic> G = Class->Create();
            G->LoadFromStream(S);
            AEntity->SetImage(G.get());
          }
        } catch (const std::exception&) {
          AEntity->SetImage(nullptr); // an image that cannot be decoded has no picture
        }
      }
    }
  } else if (const std::string Name(TrimView(Ref)); !FReader->IsReadInside() && !IsWebPath(Name) &&
                                                    Name.find("://") == std::string::npos &&
                                                    !Name.starts_with("data:")) {
    // A file: as named (relative to the folder of the file being read), else its bare name
    // there. Nothing is fetched from the web.
    TPicture Picture;
    if (LoadPictureFile(Picture, Name)) AEntity->SetImage(Picture.GetGraphic());
  }
  FReader->AddImage(AEntity);
  return true;
}

// ---- text ----

class TsvgNodeText : public TsvgNode {
public:
  TkvEntityPtr<> CreateEntity(TkvSVGContainer* AOwner) override;

protected:
  virtual bool IsSpan() const { return false; }
  virtual std::string GetContentText() { return GetText(); }
  void ApplyElementAttribute(TkvSVGContainer* AEntity, TkvTagID AID,
                             std::string_view AValue) override;
  void SetTextPositions(TkvSVGText* AText, TkvSVGContainer* APositionOwner);
  TkvEntityPtr<> CreateSingleText(TkvSVGContainer* AOwner, const std::string& AText);
  TkvEntityPtr<> CreateTextGroup(TkvSVGContainer* AOwner, const std::vector<std::string>& AItems);

  std::vector<TFPoint> FPoints1;
  std::vector<TFPoint> FPointsD;
  // Which of x and y the element gives itself.
  bool FHasX = false;
  bool FHasY = false;
  // A text whose first piece is not placed yet: that piece starts at its x/y, whichever
  // element holds it.
  bool FStartPending = false;
};

void MergeLengthList(std::vector<TFPoint>& ATarget, const std::vector<double>& AValues,
                     uint8_t AAxis) {
  std::vector<TFPoint> New;
  for (double V : AValues)
    New.push_back(AAxis == 0 ? TFPoint{V, 0, 0} : TFPoint{0, V, 0});
  if (ATarget.empty()) {
    ATarget = std::move(New);
    return;
  }
  if (New.empty()) return;
  while (ATarget.size() < New.size())
    ATarget.push_back(ATarget.back());
  for (size_t I = 0; I < ATarget.size(); ++I) {
    const TFPoint& N = New[std::min(I, New.size() - 1)];
    ATarget[I] = {ATarget[I].X + N.X, ATarget[I].Y + N.Y, 0};
  }
}

void TsvgNodeText::ApplyElementAttribute(TkvSVGContainer* AEntity, TkvTagID AID,
                                         std::string_view AValue) {
  const uint8_t Axis = AID == idX || AID == idDX ? 0 : 1;
  if (AID != idX && AID != idY && AID != idDX && AID != idDY) return;
  FHasX = FHasX || AID == idX;
  FHasY = FHasY || AID == idY;
  const double F =
      FReader->GetUnitFactor(GetUnitsOfMeasurementsBySuffix(AValue), Axis, AEntity->GetFontSize());
  std::vector<double> Values = ScanSVGNumbers(AValue);
  for (double& V : Values)
    V *= F;
  MergeLengthList(AID == idX || AID == idY ? FPoints1 : FPointsD, Values, Axis);
}

void TsvgNodeText::SetTextPositions(TkvSVGText* AText, TkvSVGContainer* APositionOwner) {
  TFPoint P{}, D{};
  if (APositionOwner) {
    AText->SetTextAnchor(0);
    TkvDXFBlock* B = APositionOwner->GetBlock();
    auto* Parent = dynamic_cast<TsvgNodeText*>(GetOwner());
    if (Parent && Parent != this && Parent->FStartPending) {
      if (!Parent->FPoints1.empty()) P = Parent->FPoints1.front();
      if (!Parent->FPointsD.empty()) D = Parent->FPointsD.front();
    } else if (B && B->GetCount() > 0)
      if (auto* T = dynamic_cast<TkvSVGText*>(B->GetEntity(B->GetCount() - 1))) {
        P = T->GetPoints1().empty() ? TFPoint{T->GetX1(), T->GetY1(), 0} : T->GetPoints1().back();
        D = T->GetPointsD().empty() ? T->GetPointD() : T->GetPointsD().back();
        // The next piece starts where this one ends (its box is in the text's own space).
        const TFRect R = T->GetRunsBox();
        if (!IsBadFRect(R)) {
          P.X = R.Right;
          D.X = 0;
        }
      }
    // Its own shifts add to where the text is, shifts before it included.
    if (!FPointsD.empty()) {
      P = {P.X + D.X, P.Y + D.Y, P.Z};
      D = {};
    }
    // An axis the element does not give stays where the text is.
    if (FHasX != FHasY)
      for (TFPoint& Q : FPoints1)
        (FHasX ? Q.Y : Q.X) = FHasX ? P.Y : P.X;
  }
  if (FPoints1.empty())
    AText->SetPoint1({P.X, P.Y});
  else if (FPoints1.size() == 1)
    AText->SetPoint1({FPoints1[0].X, FPoints1[0].Y});
  else
    AText->SetPoints1(FPoints1);
  if (FPointsD.empty())
    AText->SetPointD(D);
  else if (FPointsD.size() == 1)
    AText->SetPointD(FPointsD[0]);
  else
    AText->SetPointsD(FPointsD);
}

TkvEntityPtr<> TsvgNodeText::CreateSingleText(TkvSVGContainer* AOwner, const std::string& AText) {
  auto T = NewElement<TkvSVGText>(AOwner);
  T->SetText(std::string(TrimView(AText)));
  ApplyAttributes(T.get());
  SetTextPositions(T.get(), IsSpan() ? AOwner : nullptr);
  return TkvEntityPtr<>(T.release());
}

TkvEntityPtr<> TsvgNodeText::CreateTextGroup(TkvSVGContainer* AOwner,
                                             const std::vector<std::string>& AItems) {
  auto G = NewElement<TkvSVGGroup>(AOwner);
  ApplyAttributes(G.get());
  TkvDXFBlock* Pieces = G->GetBlock();
  FStartPending = true;
  for (const std::string& Item : AItems) {
    const int32_t Had = Pieces ? Pieces->GetCount() : 0;
    if (IsXMLNodeRefPlaceholder(Item)) {
      if (TkvNodeSample* N = FindXMLNodeByRef(Item)) FReader->ReadNode(G.get(), N);
    } else if (!TrimView(Item).empty()) {
      auto T = NewElement<TkvSVGText>(G.get());
      T->SetText(std::string(TrimView(Item)));
      SetTextPositions(T.get(), G.get());
      Load(T.get());
      G->AddEntity(TkvEntityPtr<>(T.release()));
    }
    if (FStartPending && Pieces && Pieces->GetCount() > Had) {
      // Later pieces continue after the text before them.
      FPoints1.clear();
      FPointsD.clear();
      FStartPending = false;
    }
  }
  FStartPending = false;
  const uint8_t Anchor = G->GetTextAnchor();
  if (Anchor != 0 && G->GetBlock()) {
    Load(G->GetBlock());
    const TFRect B = G->GetBlock()->GetBox();
    if (!IsBadFRect(B)) {
      const TFMatrix M = G->GetTransformMatrix();
      const TFPoint P{B.Left, B.Top, B.Z1};
      TFPoint Q = P;
      Q.X = Anchor == 1 ? (B.Left + B.Right) / 2 : B.Right;
      // The shift acts first, in the group's own units.
      G->SetTransformMatrix(MultiplyMatrices2D(M, MakeTranslationMatrix(P.X - Q.X, P.Y - Q.Y, 0)));
    }
  }
  return TkvEntityPtr<>(G.release());
}

TkvEntityPtr<> TsvgNodeText::CreateEntity(TkvSVGContainer* AOwner) {
  FPoints1.clear();
  FPointsD.clear();
  FHasX = FHasY = FStartPending = false;
  const std::string Text = GetContentText();
  TkvEntityPtr<> R;
  if (!TrimView(Text).empty()) {
    std::vector<std::string> Items;
    size_t P = 0;
    while (P <= Text.size()) {
      size_t E = Text.find('\x01', P);
      if (E == std::string::npos) E = Text.size();
      if (E > P) Items.push_back(Text.substr(P, E - P));
      P = E + 1;
    }
    // A text holding only a child element (a text path, say) still reads that child.
    const bool Marker = std::any_of(Items.begin(), Items.end(), [](const std::string& I) {
      return IsXMLNodeRefPlaceholder(I);
    });
    if (HasChildNodes() && (Items.size() > 1 || Marker)) {
      if (!IsSpan())
        R = CreateTextGroup(AOwner, Items);
      else {
        std::string Joined;
        for (const std::string& I : Items)
          if (IsXMLNodeRefPlaceholder(I)) {
            if (TkvNodeSample* N = FindXMLNodeByRef(I)) Joined += N->GetText();
          } else
            Joined += I;
        R = CreateSingleText(AOwner, Joined);
      }
    } else {
      std::string Plain;
      for (const std::string& I : Items)
        if (!IsXMLNodeRefPlaceholder(I)) Plain += I; // markers never reach the text
      R = CreateSingleText(AOwner, Plain);
    }
    if (R) Load(R.get());
  }
  FPoints1.clear();
  FPointsD.clear();
  return R;
}

class TsvgNodeTSpan : public TsvgNodeText {
protected:
  bool IsSpan() const override { return true; }
};

class TsvgNodeTRef : public TsvgNodeTSpan {
protected:
  void ApplyElementAttribute(TkvSVGContainer* AEntity, TkvTagID AID,
                             std::string_view AValue) override {
    if (AID == idHref)
      FRef = HRefToID(AValue);
    else
      TsvgNodeTSpan::ApplyElementAttribute(AEntity, AID, AValue);
  }
  std::string GetContentText() override {
    // The reference is an attribute: read it before the element's own attributes apply.
    if (TkvNodeSample* A = GetAttributeByName("href")) FRef = HRefToID(A->GetValue());
    if (FRef.empty()) return {};
    if (TkvSVGContainer* E =
            FindSVGEntityByID(FRef, FReader->GetDefs() ? FReader->GetDefs()->GetBlock() : nullptr))
      if (auto* T = dynamic_cast<TkvSVGText*>(E)) return T->GetText();
    if (TkvNodeSample* N = FReader->FindNodeByID(FRef)) return N->GetText();
    return {};
  }
  std::string FRef;
};

class TsvgNodeTextPath : public TsvgNodeShape<TkvSVGTextPath> {
  void ApplyElementAttribute(TkvSVGContainer* AEntity, TkvTagID AID,
                             std::string_view AValue) override {
    if (AID == idHref) static_cast<TkvSVGTextPath*>(AEntity)->SetHref(HRefToID(AValue));
  }
  bool Finish(TkvSVGTextPath* AEntity) override {
    // Child elements (tspan) give their text in place.
    const std::string Own = GetText();
    std::string Text;
    size_t P = 0;
    while (P <= Own.size()) {
      const size_t E = std::min(Own.find('\x01', P), Own.size());
      const std::string_view Item = std::string_view(Own).substr(P, E - P);
      TkvNodeSample* N = IsXMLNodeRefPlaceholder(Item) ? FindXMLNodeByRef(Item) : nullptr;
      if (N)
        Text += N->GetText();
      else if (!IsXMLNodeRefPlaceholder(Item))
        Text += Item;
      P = E + 1;
    }
    AEntity->SetText(std::string(TrimView(Text)));
    const TkvFillColor F = AEntity->GetFillColor();
    if (AEntity->GetStrokeColor() == svgDefaults::cNone && !F.IsStyle &&
        F.Color != svgDefaults::cNone)
      AEntity->SetStrokeColor(F.Color);
    if (AEntity->GetHref().empty()) return false;
    TkvSVGContainer* T = FReader->FindLinkTarget(AEntity->GetOwnerContainer(), AEntity->GetHref());
    if (T && AEntity->AcceptsTarget(T)) AEntity->SetEref(T);
    return true;
  }
};

// ---- gradients, patterns and clip paths ----

// A coordinate of a gradient or pattern: box units are held in percent of the box (0.5 and 50%
// are both 50), user-space numbers as written (a unit suffix is ignored).
double GradientValue(TkvStyleFillUnits AUnits, std::string_view AValue) {
  const std::string_view T = TrimView(AValue);
  const double V = StrToDoubleDot(T);
  if (AUnits == sfObjectBoundingBox && !T.empty() && T.find('%') == std::string_view::npos)
    return V * 100;
  return V;
}

TkvStyleFillUnits ParseStyleFillUnits(std::string_view AValue) {
  return AsciiLowerCase(TrimView(AValue)) == "objectboundingbox" ? sfObjectBoundingBox
                                                                 : sfUserSpaceOnUse;
}

// The style the reference names, or nullptr; one leading "#" is dropped.
TkvCADStyleFill* ReferencedStyle(TsvgReader& AReader, std::string_view ARef) {
  std::string_view R = TrimView(ARef);
  if (!R.empty() && R.front() == '#') R.remove_prefix(1);
  return R.empty() ? nullptr : AReader.FindFillStyle(std::string(R));
}

class TsvgNodeGradient : public TsvgNode {
public:
  virtual bool IsLinear() const { return true; }
  // Builds and registers the style; no entity.
  TkvEntityPtr<> CreateEntity(TkvSVGContainer* AOwner) override;
  // The attributes of a stop (also those its style and class rules name).
  bool ApplyAttribute(TkvSVGContainer* AEntity, TkvTagID AID, std::string_view AValue) override;

private:
  int32_t FStopColor = 0;
  double FStopOffset = 0;
  double FStopOpasity = 1;
};

class TsvgNodeRadialGradient : public TsvgNodeGradient {
public:
  bool IsLinear() const override { return false; }
};

bool TsvgNodeGradient::ApplyAttribute(TkvSVGContainer* AEntity, TkvTagID AID,
                                      std::string_view AValue) {
  switch (AID) {
  case idStyle:
    ApplyStyleDeclarations(nullptr, AValue);
    break;
  case idClass:
    ApplyClassStyles(nullptr, AValue, false);
    break;
  case idStopColor:
    FStopColor = int32_t(ParseSVGColor(TrimView(AValue)));
    break;
  case idStopOpacity:
    FStopOpasity = StrToDoubleDot(TrimView(AValue));
    break;
  case idOffset: {
    const std::string_view T = TrimView(AValue);
    const double V = StrToDoubleDot(T);
    // Held as a fraction of the gradient's length.
    FStopOffset = T.find('%') != std::string_view::npos ? V / 100 : V;
    break;
  }
  default:
    break;
  }
  return true;
}

TkvEntityPtr<> TsvgNodeGradient::CreateEntity(TkvSVGContainer* AOwner) {
  if (!HasAttributeNodes() || !FReader->BeginDefinition(this)) return nullptr;
  auto G = std::make_unique<TkvCADStyleGradient>();
  G->SetUnits(sfObjectBoundingBox);
  G->SetLinear(IsLinear());
  if (IsLinear()) {
    G->SetX2(100); // left to right across the box
  } else {
    G->SetX1(50);
    G->SetY1(50);
    G->SetR(50);
    G->SetX2(std::numeric_limits<double>::max()); // no focus given
    G->SetY2(std::numeric_limits<double>::max());
  }
  for (int32_t I = 0; I < GetAttributeNodesCount(); ++I)
    if (TkvNodeSample* A = GetAttribNode(I); A && GetSVGTagID(A->GetName()) == idGradientUnits)
      G->SetUnits(ParseStyleFillUnits(A->GetValue()));
  std::string Name, Ref;
  bool Geometry = false;
  for (int32_t I = 0; I < GetAttributeNodesCount(); ++I) {
    TkvNodeSample* A = GetAttribNode(I);
    if (!A) continue;
    const std::string V = A->GetValue();
    const TkvTagID ID = GetSVGTagID(A->GetName());
    switch (ID) {
    case idCX:
    case idX1:
      G->SetX1(GradientValue(G->GetUnits(), V));
      break;
    case idCY:
    case idY1:
      G->SetY1(GradientValue(G->GetUnits(), V));
      break;
    case idR:
      G->SetR(GradientValue(G->GetUnits(), V));
      break;
    case idX2:
    case idFX:
      G->SetX2(GradientValue(G->GetUnits(), V));
      break;
    case idY2:
    case idFY:
      G->SetY2(GradientValue(G->GetUnits(), V));
      break;
    case idID:
      Name = TrimView(V);
      break;
    case idHref:
      Ref = V;
      break;
    case idGradientTransform:
      G->SetTransform(ParseTransform(V));
      break;
    default:
      break;
    }
    Geometry = Geometry || ID == idCX || ID == idX1 || ID == idCY || ID == idY1 || ID == idR ||
               ID == idX2 || ID == idFX || ID == idY2 || ID == idFY;
  }
  // Without geometry the defaults are box percentages whatever the units said.
  if (!Geometry) G->SetUnits(sfObjectBoundingBox);
  if (!IsLinear()) {
    if (G->GetX2() == std::numeric_limits<double>::max()) G->SetX2(G->GetX1());
    if (G->GetY2() == std::numeric_limits<double>::max()) G->SetY2(G->GetY1());
  }
  FStopOffset = 0;
  for (int32_t I = 0; I < GetChildNodesCount(); ++I) {
    TkvNodeSample* C = GetChildNode(I);
    FStopOpasity = 1;
    FStopColor = 0;
    if (!C || C->GetNodeType() != ntElement || AsciiLowerCase(C->GetName()) != "stop") continue;
    // A stop without offset repeats the one before it; an offset below it is raised to it.
    const double Previous = FStopOffset;
    for (int32_t J = 0; J < C->GetAttributeNodesCount(); ++J)
      if (TkvNodeSample* A = C->GetAttribNode(J))
        if (const TkvTagID ID = GetSVGTagID(A->GetName()); ID != idUndefined)
          ApplyAttribute(nullptr, ID, A->GetValue());
    FStopOffset = std::clamp(std::isfinite(FStopOffset) ? FStopOffset : 0.0, Previous, 1.0);
    G->AddStops(int32_t(TkvSVGContainer::ApplyColorOpacity(TColor(FStopColor), FStopOpasity)),
                FStopOffset);
  }
  if (HasChildNodes()) G->CheckParams();
  // Nothing can refer to a gradient without id.
  if (Name.empty()) return nullptr;
  TkvCADStyleGradient* Own = G.get();
  TkvCADStyleFill* Kept = FReader->AddFillStyle(Name, std::move(G));
  // A second definition of the id was freed: the first one keeps its own reference.
  if (Kept == Own)
    if (TkvCADStyleFill* R = ReferencedStyle(*FReader, Ref); R && R != Own) Own->SetHRef(R);
  return nullptr;
}

class TsvgNodePattern : public TsvgNode {
public:
  TkvEntityPtr<> CreateEntity(TkvSVGContainer* AOwner) override;
};

TkvEntityPtr<> TsvgNodePattern::CreateEntity(TkvSVGContainer* AOwner) {
  if (!FReader->BeginDefinition(this)) return nullptr;
  auto P = std::make_unique<TkvCADStylePattern>();
  P->SetUnits(sfObjectBoundingBox);
  P->SetContentUnits(sfUserSpaceOnUse);
  std::string Name, Ref;
  std::optional<TkvViewBox> Box;
  if (HasAttributeNodes()) {
    for (int32_t I = 0; I < GetAttributeNodesCount(); ++I)
      if (TkvNodeSample* A = GetAttribNode(I); A && GetSVGTagID(A->GetName()) == idPatternUnits)
        P->SetUnits(ParseStyleFillUnits(A->GetValue()));
    bool Geometry = false;
    for (int32_t I = 0; I < GetAttributeNodesCount(); ++I) {
      TkvNodeSample* A = GetAttribNode(I);
      if (!A) continue;
      const std::string V = A->GetValue();
      const TkvTagID ID = GetSVGTagID(A->GetName());
      switch (ID) {
      case idX:
        P->SetX1(GradientValue(P->GetUnits(), V));
        break;
      case idY:
        P->SetY1(GradientValue(P->GetUnits(), V));
        break;
      case idWidth:
        P->SetWidth(GradientValue(P->GetUnits(), V));
        break;
      case idHeight:
        P->SetHeight(GradientValue(P->GetUnits(), V));
        break;
      case idID:
        Name = TrimView(V);
        break;
      case idHref:
        Ref = V;
        break;
      case idViewBox: {
        const uint8_t Mode = Box ? Box->Mode : 5;
        Box = ParseViewBox(V);
        Box->Mode = Mode;
        break;
      }
      case idPreserveAspectRatio:
        if (!Box) Box = TkvViewBox{5, 0, 0, 0, 0};
        Box->Mode = ParsePreserveAspectRatio(V);
        break;
      case idGradientTransform:
        P->SetTransform(ParseTransform(V));
        break;
      case idPatternContentUnits:
        P->SetContentUnits(ParseStyleFillUnits(V));
        break;
      default:
        break;
      }
      Geometry = Geometry || ID == idX || ID == idY || ID == idWidth || ID == idHeight;
    }
    if (!Geometry) P->SetUnits(sfObjectBoundingBox);
  }
  // The tile: built apart from the drawing, with the values the drawing's root gives.
  auto Tile = NewElement<TkvSVGGroup>(nullptr);
  SetRootProperties(*Tile);
  FReader->ReadChildNodes(Tile.get(), this);
  if (P->GetUnits() == sfObjectBoundingBox) {
    if (TkvDXFBlock* B = Tile->GetBlock())
      while (B->GetCount() > 0) {
        TkvEntityPtr<> E(B->DeleteEntity(0));
        if (!E) break;
        // What the child inherited becomes its own before it leaves the tile group.
        if (auto* S = dynamic_cast<TkvSVGContainer*>(E.get())) {
          S->CopyProps(*S);
          S->SetOwnerContainer(nullptr);
        }
        E->SetOwner(nullptr);
        P->AddEntity(std::move(E));
      }
    Tile.reset();
  } else {
    // Clipped to what lands on the tile: the content's own units, placed by the view box.
    if (Box) P->SetViewBox(*Box);
    if (P->GetWidth() > 0 && P->GetHeight() > 0 &&
        (P->GetViewBox().Width > 0 || P->GetContentUnits() == sfUserSpaceOnUse)) {
      const TFRect C = TkvCADStylePattern::TileContentBox(
          P->GetContentMap(P->GetWidth(), P->GetHeight(), 1, 1), P->GetWidth(), P->GetHeight());
      Tile->CreateClipPoints(false);
      Tile->AddClipPoint(C.Left, C.Bottom, 0);
      Tile->AddClipPoint(C.Right, C.Bottom, 0);
      Tile->AddClipPoint(C.Right, C.Top, 0);
      Tile->AddClipPoint(C.Left, C.Top, 0);
    }
    Load(Tile.get());
    P->AddEntity(TkvEntityPtr<>(Tile.release()));
  }
  P->Loaded(FReader->GetConv());
  if (Box) P->SetViewBox(*Box);
  P->CheckParams();
  if (TkvCADStyleFill* R = ReferencedStyle(*FReader, Ref); R && R != P.get()) P->SetHRef(R);
  // An empty tile paints nothing.
  if (!Name.empty() && !IsBadFRect(P->GetBox())) FReader->AddFillStyle(Name, std::move(P));
  return nullptr;
}

class TsvgNodeClipPath : public TsvgNode {
public:
  TkvEntityPtr<> CreateEntity(TkvSVGContainer* AOwner) override;
};

bool IsClipOutlineKind(TsvgEntity AKind) {
  return AKind == svgCircle || AKind == svgEllipse || AKind == svgPolyline || AKind == svgRect ||
         AKind == svgPath;
}

TkvEntityPtr<> TsvgNodeClipPath::CreateEntity(TkvSVGContainer* AOwner) {
  if (!FReader->BeginDefinition(this)) return nullptr;
  auto G = NewElement<TkvSVGGroup>(AOwner);
  SetRootProperties(*G);
  ApplyAttributes(G.get());
  // Outlines only: no fill, a stroke that every child draws.
  G->SetFillColor(TkvFillColor::OfColor(svgDefaults::cNone));
  G->SetStrokeColor(0);
  if (G->GetID().empty()) return nullptr;
  if (std::string Units; FindAttributeValue("clipPathUnits", Units) &&
                         AsciiLowerCase(TrimView(Units)) == "objectboundingbox")
    FReader->SetClipPathInBoxUnits(G->GetID());
  FReader->ReadChildNodes(G.get(), this);
  TkvSVGConverter::TClipOutlines Outlines;
  size_t Points = 0;
  const TFMatrix Own = G->GetTransformMatrix();
  TkvDXFBlock* B = G->GetBlock();
  for (int32_t I = 0; B && I < B->GetCount(); ++I) {
    auto* C = dynamic_cast<TkvSVGContainer*>(B->GetEntity(I));
    if (!C || !IsClipOutlineKind(C->GetSVGType())) continue;
    // The clip follows the shape whatever the shape's own paint says.
    C->SetStrokeColor(0);
    C->SetStrokeWidth(1);
    C->SetStrokeDashArray(nullptr);
    C->SetOpacity(1);
    Load(C);
    const TFMatrix M = C->GetTransform();
    TkvDXFBlock* CB = C->GetBlock();
    for (int32_t J = 0; CB && J < CB->GetCount(); ++J) {
      auto* P = dynamic_cast<TkvCADBasePolyline*>(CB->GetEntity(J));
      if (!P) continue;
      const TFPointList& L = P->GetPolyPoints();
      std::vector<TFPoint> Outline;
      Outline.reserve(size_t(L.GetCount()));
      // Where the shape draws: its own transform, then the clip path's.
      for (int32_t K = 0; K < L.GetCount(); ++K)
        Outline.push_back(TransformFPoint(TransformFPoint(L.List()[K], M), Own));
      Points += Outline.size();
      Outlines.push_back(std::move(Outline));
    }
  }
  if (Points > 0) FReader->AddClipPolyPolyline(G->GetID(), std::move(Outlines));
  return nullptr;
}

// Elements whose content is read elsewhere: style.
class TsvgNodeInert : public TsvgNode {};

template <class T> std::unique_ptr<TkvNodeSample> MakeNode() {
  return std::make_unique<T>();
}

std::unique_ptr<TkvNodeSample> MakeHTMLNode() {
  return std::make_unique<TkvNodeHTML>();
}

} // namespace

bool IsSVGPreparableNode(TkvNodeSample* ANode, TsvgReader* AReader) {
  if (!ANode || ANode->GetNodeType() != ntElement || ANode->GetClassID() != 1) return false;
  // Class id 1 is this file's nodes' alone.
  auto* N = static_cast<TsvgNode*>(ANode);
  if (!N->IsPlainShape()) return false;
  N->SetReader(AReader);
  return N->SharesNothing();
}

TkvEntityPtr<> PrepareSVGNodeEntity(TkvNodeSample* ANode, TkvSVGContainer* AOwner) {
  return static_cast<TsvgNode*>(ANode)->Prepare(AOwner, true);
}

TkvEntityPtr<> CommitSVGNodeEntity(TkvNodeSample* ANode, TkvEntityPtr<> AEntity) {
  auto* N = static_cast<TsvgNode*>(ANode);
  return ClipInGroup(*N->GetReader(), ANode, N->Commit(std::move(AEntity), true));
}

int32_t SVGDefinitionKind(const TkvNodeSample* ANode) {
  auto* N = dynamic_cast<const TsvgNode*>(ANode);
  if (!N) return 0;
  switch (N->GetSVGNodeID()) {
  case niLGRADIENT:
  case niRGRADIENT:
  case niPATTERN:
    return 1;
  case niClipPath:
    return 2;
  default:
    return 0;
  }
}

// The style element's node is asked for by the reader's style pass.
bool IsSVGStyleNode(const TkvNodeSample* ANode) {
  auto* N = dynamic_cast<const TsvgNode*>(ANode);
  return N && N->GetSVGNodeID() == niSTYLE;
}

TkvEntityPtr<> CreateSVGNodeEntity(TkvNodeSample* ANode, TsvgReader* AReader,
                                   TkvSVGContainer* AOwner) {
  auto* N = dynamic_cast<TsvgNode*>(ANode);
  if (!N) return nullptr;
  N->SetReader(AReader);
  return ClipInGroup(*AReader, ANode, N->CreateEntity(AOwner));
}

void RegisterSVGNodeClasses(TkvParser& AParser) {
  AParser.RegisterClass("a", &MakeNode<TsvgNodeOf<niA, TsvgNodeContainer>>);
  AParser.RegisterClass("svg", &MakeNode<TsvgNodeOf<niSVG, TsvgNodeSVG>>);
  AParser.RegisterClass("g", &MakeNode<TsvgNodeOf<niG, TsvgNodeContainer>>);
  AParser.RegisterClass("circle", &MakeNode<TsvgNodeOf<niCIRCLE, TsvgNodeCircle>>);
  AParser.RegisterClass("ellipse", &MakeNode<TsvgNodeOf<niELLIPSE, TsvgNodeEllipse>>);
  AParser.RegisterClass("line", &MakeNode<TsvgNodeOf<niLINE, TsvgNodeLine>>);
  AParser.RegisterClass("rect", &MakeNode<TsvgNodeOf<niRECT, TsvgNodeRect>>);
  AParser.RegisterClass("path", &MakeNode<TsvgNodeOf<niPATH, TsvgNodePath>>);
  AParser.RegisterClass("polyline", &MakeNode<TsvgNodeOf<nIPOLYLINE, TsvgNodePoly>>);
  AParser.RegisterClass("polygon", &MakeNode<TsvgNodeOf<niPOLYGON, TsvgNodePolygon>>);
  AParser.RegisterClass("text", &MakeNode<TsvgNodeOf<niTEXT, TsvgNodeText>>);
  AParser.RegisterClass("tspan", &MakeNode<TsvgNodeOf<niTSPAN, TsvgNodeTSpan>>);
  AParser.RegisterClass("tref", &MakeNode<TsvgNodeOf<niTREF, TsvgNodeTRef>>);
  AParser.RegisterClass("textpath", &MakeNode<TsvgNodeOf<niTEXTPATH, TsvgNodeTextPath>>);
  AParser.RegisterClass("use", &MakeNode<TsvgNodeOf<niUSE, TsvgNodeUse>>);
  AParser.RegisterClass("defs", &MakeNode<TsvgNodeOf<niDEFS, TsvgNodeDefs>>);
  AParser.RegisterClass("symbol", &MakeNode<TsvgNodeOf<niSYMBOL, TsvgNodeSymbol>>);
  AParser.RegisterClass("style", &MakeNode<TsvgNodeOf<niSTYLE, TsvgNodeInert>>);
  AParser.RegisterClass("lineargradient", &MakeNode<TsvgNodeOf<niLGRADIENT, TsvgNodeGradient>>);
  AParser.RegisterClass("radialgradient",
                        &MakeNode<TsvgNodeOf<niRGRADIENT, TsvgNodeRadialGradient>>);
  AParser.RegisterClass("pattern", &MakeNode<TsvgNodeOf<niPATTERN, TsvgNodePattern>>);
  AParser.RegisterClass("image", &MakeNode<TsvgNodeOf<niIMAGE, TsvgNodeImage>>);
  AParser.RegisterClass("switch", &MakeNode<TsvgNodeOf<niSWITCH, TsvgNodeSwitch>>);
  AParser.RegisterClass("clippath", &MakeNode<TsvgNodeOf<niClipPath, TsvgNodeClipPath>>);
  AParser.RegisterClass("html", &MakeHTMLNode);
  AParser.RegisterClass("head", &MakeHTMLNode);
  AParser.RegisterClass("body", &MakeHTMLNode);
}
