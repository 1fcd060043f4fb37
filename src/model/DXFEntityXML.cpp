// The XML form of the entity base and of the object entity bases: the attributes every object
// shares, its children under "SubEntities", and the reading of child nodes into children.
#include <climits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/kvLineWeights.h"
#include "foundation/kvXMLData.h"
#include "foundation/kvXMLNodes.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFConvXML.h"
#include "model/DXFEntitySample.h"
#include "model/DXFLayout.h"
#include "model/DXFLinks.h"
#include "model/DXFObjectEntity.h"
#include "model/DXFTableItems.h"
#include "model/kvEntitySupportObjects.h"
#include "model/kvXMLForm.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

namespace {

// The layer every object gets when nothing names another.
bool IsDefaultLayerName(const std::string& AName) {
  return AName == "0";
}

// The layer that a new object made from a node gets: the header's current layer.
TkvDXFLayer* CurrentLayer(TkvDXFConverter* AConverter) {
  if (!AConverter) return nullptr;
  std::string Name = AConverter->GetHeadVarStruct().CLayer;
  if (Name.empty()) Name = "0";
  try {
    return AConverter->LayerByName(Name);
  } catch (const EkvIncorrectNameLayer&) {
    return nullptr;
  }
}

// The child nodes of the XML form that make objects; other classes are reported.
bool IsCreatableByXML(const TkvClassInfo& AClass) {
  return AClass.InheritsFrom(TkvDXFEntity::StaticClassInfo()) &&
         !AClass.InheritsFrom(TkvDXFSection::StaticClassInfo()) &&
         !AClass.InheritsFrom(TkvLinkObject::StaticClassInfo()) && !AClass.IsAbstract();
}

// Reads a child from its node; a value that converts to nothing its reader asked for (the
// readers of boundary edges ask the nodes for typed values) is a value error.
int32_t ReadChild(TkvDXFEntity* AChild, TkvNodeSample* ANode, IkvResultNode* AResult) {
  try {
    return AChild->FromXML(ANode, AResult);
  } catch (const EConvertError&) {
    if (AResult) TkvListObject::AddXMLError(AResult->GetResultNode(), 1, cXMLErrValue, ANode);
    return 1;
  }
}

// Where new objects may go: layouts only among the document's layouts, blocks among its blocks,
// the block-record table among its tables (the document unlinks them there when it goes), and a
// table of counted entries (layers, line types, styles) takes only named entries, the only ones
// it frees.
bool MayHold(TkvDXFEntity* AOwner, const TkvClassInfo& AClass, TkvDXFConverter* ADocument) {
  auto Is = [&](const TkvClassInfo& C) { return AClass.InheritsFrom(C); };
  if (Is(TkvDXFLayout::StaticClassInfo()))
    return ADocument && AOwner == ADocument->GetSection(csLayouts);
  if (Is(TkvDXFBlock::StaticClassInfo()))
    return ADocument && AOwner == ADocument->GetSection(csBlocks);
  if (Is(TkvDXFBlockRecords::StaticClassInfo()))
    return ADocument && AOwner == ADocument->GetSection(csTables);
  if ((AOwner->GetInternalFlags() & 0x02) != 0 && dynamic_cast<TkvDXFTable*>(AOwner))
    return Is(TkvDXFOwneredItem::StaticClassInfo());
  return true;
}

// Finds the children an object had before its child nodes are read (children made for nodes
// meanwhile are no other node's), by handle or, for nodes with neither handle nor name, by
// place. A large object gets an index on first use. Of children with equal handles, the first
// that no node has taken yet is found.
class TChildFinder {
public:
  explicit TChildFinder(TkvDXFEntity* AOwner)
      : FOwner(AOwner), FCount(AOwner->GetCount()), FTaken(size_t(FCount), false) {}
  int32_t Count() const { return FCount; }
  // The index of the child, or -1.
  int32_t Find(uint64_t AHandle) const {
    if (AHandle == 0) return -1;
    int32_t Any = -1;
    auto Consider = [&](int32_t I) {
      if (!FTaken[size_t(I)]) return true;
      if (Any < 0) Any = I;
      return false;
    };
    if (!FIndexed && FCount <= 16) {
      for (int32_t I = 0; I < FCount; ++I)
        if (const TkvDXFEntity* E = FOwner->GetEntity(I);
            E && E->GetHandle() == AHandle && Consider(I))
          return I;
      return Any;
    }
    if (!FIndexed) BuildIndex();
    auto It = FFirst.find(AHandle);
    if (It == FFirst.end()) return -1;
    if (Consider(It->second)) return It->second;
    if (auto M = FMore.find(AHandle); M != FMore.end())
      for (int32_t I : M->second)
        if (Consider(I)) return I;
    return Any;
  }
  // The next child after the last one found this way whose class has that XML name and which
  // has no handle and no name of its own (its name is its class's); -1 when none is left.
  int32_t NextUnnamed(const std::string& ANodeName) {
    for (; FNextUnnamed < FCount; ++FNextUnnamed) {
      const TkvDXFEntity* E = FOwner->GetEntity(FNextUnnamed);
      if (!E || E->GetHandle() != 0 || FTaken[size_t(FNextUnnamed)]) continue;
      std::string Name;
      E->GetXMLNodeName(Name);
      if (Name != ANodeName || E->GetName() != E->EntName()) continue;
      return FNextUnnamed++;
    }
    return -1;
  }
  void Take(int32_t AIndex) { FTaken[size_t(AIndex)] = true; }
  // The child at AIndex got another handle while it was read.
  void Rehandled(int32_t AIndex) {
    if (FIndexed) Index(AIndex);
  }
  // A child made for a node that has a name: a later node of that name makes another.
  void MadeNamed(const TkvDXFEntity* AEntity) { FMadeNamed.insert(AEntity); }
  bool IsMadeNamed(const TkvDXFEntity* AEntity) const { return FMadeNamed.count(AEntity) != 0; }

private:
  void BuildIndex() const {
    FIndexed = true;
    FFirst.reserve(size_t(FCount));
    for (int32_t I = 0; I < FCount; ++I)
      Index(I);
  }
  void Index(int32_t AIndex) const {
    const TkvDXFEntity* E = FOwner->GetEntity(AIndex);
    const uint64_t H = E ? E->GetHandle() : 0;
    if (H == 0) return;
    auto [It, New] = FFirst.emplace(H, AIndex);
    if (!New && It->second != AIndex) FMore[H].push_back(AIndex);
  }
  TkvDXFEntity* FOwner;
  int32_t FCount;
  std::vector<bool> FTaken;
  mutable bool FIndexed = false;
  mutable std::unordered_map<uint64_t, int32_t> FFirst;
  mutable std::unordered_map<uint64_t, std::vector<int32_t>> FMore;
  std::unordered_set<const TkvDXFEntity*> FMadeNamed;
  int32_t FNextUnnamed = 0;
};

// When the nodes name every child of AOwner, the children take the nodes' order: the form
// then describes the whole list. A partial form leaves the order alone.
void FollowNodeOrder(TkvDXFEntity* AOwner, const std::vector<TkvDXFEntity*>& ANamed) {
  auto* Group = dynamic_cast<TkvDXFGroup*>(AOwner);
  // The block-record table lists the records of the blocks; it holds none of its own.
  if (!Group || dynamic_cast<TkvDXFBlockRecords*>(AOwner)) return;
  const int32_t Count = Group->GetCount();
  std::unordered_map<const TkvDXFEntity*, uint32_t> Index;
  Index.reserve(size_t(Count));
  for (int32_t I = 0; I < Count; ++I)
    Index.emplace(Group->GetEntity(I), uint32_t(I));
  std::vector<uint32_t> From;
  From.reserve(size_t(Count));
  std::vector<bool> Taken(size_t(Count), false);
  for (const TkvDXFEntity* E : ANamed) {
    auto It = Index.find(E);
    if (It == Index.end() || Taken[It->second]) continue;
    Taken[It->second] = true;
    From.push_back(It->second);
  }
  if (int32_t(From.size()) != Count) return; // some child was not named
  for (int32_t I = 0; I < Count; ++I)
    if (From[size_t(I)] != uint32_t(I)) {
      Group->SetEntityOrder(From);
      return;
    }
}

} // namespace

// ---- TkvDXFEntity ------------------------------------------------------------------------------

TkvNode* TkvDXFEntity::ToXML(TkvNode* AParrentNode, TkvXMLModes AMode) {
  TkvNode* Node = TkvListObject::ToXML(AParrentNode, AMode);
  SubEntitiesToXML(Node, AMode);
  return Node;
}

void TkvDXFEntity::SubEntitiesToXML(TkvNode* ANode, TkvXMLModes AMode) {
  if (!ANode || !AMode.Contains(xmAddSubEntities) || GetCount() == 0) return;
  TkvNode* Parent =
      AMode.Contains(xmNoSubEntitiesNode) ? ANode : ANode->AddChildNV(XMLIdName(xiSubEntities));
  TkvXMLModes ChildMode = AMode;
  if (AMode.Contains(xmOnlyChildNodes)) ChildMode.Exclude(xmAddSubEntities);
  for (int32_t I = 0; I < GetCount(); ++I)
    if (TkvDXFEntity* E = GetEntity(I)) E->ToXML(Parent, ChildMode);
}

int32_t TkvDXFEntity::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvListObject::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  // Weights are hundredths of a millimetre: digits below them are noise of their conversion.
  if (const double LW = GetLineWeight(); LW != -1.0)
    W.Double(xiLineWeight, LW > 0 && LW < 1e6 ? double(Round(LW * 100)) / 100 : LW);
  if (GetHandle() != 0 || W.Help()) W.Handle(xiHandle, GetHandle());
  if (GetFlags() != 0 || W.Full()) W.Int(xiFlags, GetFlags());
  if (W.Help()) {
    W.Str(xiLineType, {});
  } else if (const TkvDXFLineType* LT = GetLineType()) {
    const std::string Name = LT->GetName();
    if (Name != "BYLAYER" || W.Defaults()) W.Str(xiLineType, Name);
  }
  return R;
}

int32_t TkvDXFEntity::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                    IkvResultNode* AResult, uint8_t AKind) {
  const TkvXMLValue V(ANode, AResult);
  TkvDXFConverter* Doc = GetConverter();
  switch (AId.Id) {
  case xiLineWeight: {
    double W = 0;
    if (!XMLTextToDouble(V.Text(), W)) return V.Refuse(cXMLErrValue);
    if (W == -1.0 || W == -2.0 || W == -3.0)
      SetLineWeight(W);
    else if (W < 0)
      return V.Refuse(cXMLErrLineWeight);
    else
      SetLineWeight(MMToLineWeight(W) / 100.0);
    return 0;
  }
  case xiFlags:
    return V.Int(INT32_MIN, INT32_MAX, [&](int64_t X) { SetFlags(int32_t(X)); });
  case xiLineType: {
    if (!Doc) return 0;
    TkvDXFEntity* Found = Doc->LineTypeFromXMLValue(ANode);
    SetLineType(Found);
    TkvConverterXMLState* State = Doc->GetXMLState();
    if (!Found && State && State->Reading) {
      // The line types may come later in the document's form (after the layers).
      TkvDXFEntity* Self = this;
      State->Deferred.push_back([Self, Doc, Node = ANode] {
        if (!IsDXFEntityObject(Self)) return;
        if (TkvDXFEntity* T = Doc->LineTypeFromXMLValue(Node)) Self->SetLineType(T);
      });
    }
    return 0;
  }
  case xiHandle: {
    uint64_t H = 0;
    if (!XMLTextToHandle(Doc, V.Text(), H)) return V.Refuse(cXMLErrValue);
    SetHandle(H);
    return 0;
  }
  case xiHandleSave:
    if (Doc) Doc->SaveExtendedHandle(V.Text(), this);
    return 0;
  default:
    return TkvListObject::FromXMLAttrib(AId, ANode, AResult, AKind);
  }
}

int32_t TkvDXFEntity::FromXMLChildren(TkvNodeSample* ANode, IkvResultNode* AResult) {
  TkvListObject::FromXMLChildren(ANode, AResult);
  if (!ANode) return 0;
  TkvDXFConverter* Doc = GetConverter();
  TChildFinder Finder(this);
  // The children the nodes stand for, in the nodes' order (kept only when there were children
  // before: new ones are appended in that order anyway).
  const bool HadChildren = Finder.Count() > 0;
  std::vector<TkvDXFEntity*> Named;
  // Classes by node name: a document's nodes have few names, and the registry compares names
  // ignoring case.
  std::unordered_map<std::string, const TkvClassInfo*> Classes;
  for (int32_t I = 0; I < ANode->GetChildNodesCount(); ++I) {
    TkvNodeSample* Child = ANode->GetChildNode(I);
    if (!Child || Child->GetNodeType() != ntElement) continue;
    const std::string NodeName = Child->GetName();
    TkvNodeSample* NameNode = FindXMLAttribute(Child, xiName);
    const TkvNodeSample* HandleNode = FindXMLAttribute(Child, xiHandle);
    const std::string Name = NameNode ? NameNode->GetValueAsStr() : std::string();
    TkvDXFEntity* Target = nullptr;
    int32_t Index = -1;
    if (HandleNode) {
      uint64_t H = 0;
      if (XMLTextToHandle(Doc, HandleNode->GetValueAsStr(), H)) Index = Finder.Find(H);
      Target = Index >= 0 ? GetEntity(Index) : nullptr;
      // A handle of another document may name an object of this one by chance: a named object
      // must also carry the name.
      if (Target && NameNode && !Utf8SameText(Target->GetName(), Name)) {
        Target = nullptr;
        Index = -1;
      }
    }
    if (!Target && NameNode) {
      Target = FindEntByName(Name);
      // Two nodes of one name made two objects.
      if (Target && Finder.IsMadeNamed(Target)) Target = nullptr;
    }
    // A node with neither handle nor name stands for the next child of its class that has
    // neither either (vertices, attributes without handles): read again, it updates it.
    if (!Target && !NameNode && !HandleNode) {
      Index = Finder.NextUnnamed(NodeName);
      Target = Index >= 0 ? GetEntity(Index) : nullptr;
    }
    if (Target) {
      if (Index >= 0) Finder.Take(Index);
      if (Doc) Target->SetConverter(Doc);
      if (auto* B = dynamic_cast<TkvDXFBlock*>(Target)) B->SetIsLoaded(false);
      const uint64_t OldHandle = Target->GetHandle();
      if (ReadChild(Target, Child, AResult) == 0)
        AddXMLResultNode(AResult, "Updated", Target, Child);
      if (Index >= 0 && Target->GetHandle() != OldHandle) Finder.Rehandled(Index);
      if (HadChildren) Named.push_back(Target);
      continue;
    }
    auto [Known, New] = Classes.try_emplace(NodeName, nullptr);
    if (New) Known->second = FindClassByName(NodeName);
    const TkvClassInfo* Class = Known->second;
    if (!Class || !IsCreatableByXML(*Class) || !MayHold(this, *Class, Doc)) {
      if (AResult) AddXMLError(AResult->GetResultNode(), 1, cXMLErrUnsupported, Child);
      continue;
    }
    TkvEntityPtr<> Made(dynamic_cast<TkvDXFEntity*>(Class->Create().release()));
    if (!Made) continue;
    // Named before it is added, so that its owner files it under its name.
    if (NameNode) {
      try {
        Made->SetName(Name);
      } catch (const EkvIncorrectNameLayer&) {
        if (AResult) AddXMLError(AResult->GetResultNode(), 0, cXMLErrName, NameNode);
        continue;
      }
    }
    if (Doc) {
      Made->SetConverter(Doc);
      // Tables, blocks and document objects have no use for a layer.
      if (Made->IsGraphicEntity()) Made->SetLayer(CurrentLayer(Doc));
    }
    TkvDXFEntity* E = Made.get();
    if (AddEntity(std::move(Made)) < 0) { // refused, and already freed
      if (AResult) AddXMLError(AResult->GetResultNode(), 1, cXMLErrUnsupported, Child);
      continue;
    }
    if (NameNode) Finder.MadeNamed(E);
    auto Drop = [&] {
      RemoveEntity(E);
      E->Free();
      if (TkvConverterXMLState* State = Doc ? Doc->GetXMLState() : nullptr) ++State->Dropped;
    };
    int32_t Res = 1;
    try {
      Res = ReadChild(E, Child, AResult);
    } catch (...) {
      Drop();
      throw;
    }
    if (Res != 0) {
      Drop();
      continue;
    }
    if (HadChildren) Named.push_back(E);
    AddXMLResultNode(AResult, "Created", E, Child);
  }
  if (HadChildren) FollowNodeOrder(this, Named);
  return 0;
}

void TkvDXFEntity::AfterFromXML() {
  TkvListObject::AfterFromXML();
  TkvDXFConverter* Doc = GetConverter();
  if (!Doc) return;
  // While the document reads its form, objects load once when it ends: the form may name an
  // object twice (model space is both a block and the ENTITIES section).
  if (TkvConverterXMLState* State = Doc->GetXMLState(); State && State->Reading) {
    State->ToLoad.push_back(this);
    return;
  }
  LoadReadObject(this, Doc);
}

void LoadReadObject(TkvDXFEntity* AEntity, TkvDXFConverter* ADocument) {
  // Only a handle read from the form is registered: an object is not given a handle for being
  // read.
  if (AEntity->GetHandle() != 0) AEntity->RegisterInConverter(ADocument);
  AEntity->SetConverter(ADocument);
  AEntity->Loaded(ADocument);
}

// ---- TkvDXFObjectEntity ------------------------------------------------------------------------

int32_t TkvDXFObjectEntity::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFEntity::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  if (W.Help()) {
    W.Str(xiLayer, {});
  } else if (const TkvDXFLayer* L = GetLayer(); L || IsGraphicEntity()) {
    // An entity without a layer is drawn as one on layer "0".
    const std::string Name = L ? L->GetName() : std::string("0");
    // A node without "Layer" is read onto the current layer: layer "0" is left out only when
    // that is the current layer too.
    const TkvDXFConverter* Doc = GetConverter();
    const bool CurrentIsDefault = !Doc || Doc->GetHeadVarStruct().CLayer.empty() ||
                                  IsDefaultLayerName(Doc->GetHeadVarStruct().CLayer);
    if (!IsDefaultLayerName(Name) || !CurrentIsDefault || W.Defaults()) W.Str(xiLayer, Name);
  }
  return R;
}

int32_t TkvDXFObjectEntity::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                          IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFEntity::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1 || AId.Id != xiLayer) return R;
  TkvDXFConverter* Doc = GetConverter();
  TkvDXFEntity* Layer = Doc ? Doc->LayerFromXMLValue(ANode) : nullptr;
  if (Layer) SetLayer(Layer);
  if (!GetLayer()) return TkvXMLValue(ANode, AResult).Refuse(cXMLErrValue);
  return 0;
}

// ---- TkvDXFObjectEntityColor -------------------------------------------------------------------

int32_t TkvDXFObjectEntityColor::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFObjectEntity::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  const TkvColorCAD C = GetColorCAD();
  if (W.Full() || C.Active != acIndexColor || C.Color != 256) W.Color(xiColor, C);
  return R;
}

int32_t TkvDXFObjectEntityColor::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                               IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFObjectEntity::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1 || AId.Id != xiColor) return R;
  return TkvXMLValue(ANode, AResult).Color([&](const TkvColorCAD& C) { SetColorCAD(C); });
}

// ---- TkvDXFPenEntity ---------------------------------------------------------------------------

int32_t TkvDXFPenEntity::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFObjectEntityColor::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  if (GetLineTypeScale() != 1.0) W.Double(xiLineTypeScale, GetLineTypeScale());
  return R;
}

int32_t TkvDXFPenEntity::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                       IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFObjectEntityColor::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1 || AId.Id != xiLineTypeScale) return R;
  return TkvXMLValue(ANode, AResult).Double([&](double S) { SetLineTypeScale(S); });
}

// ---- TkvDXFEntitySample ------------------------------------------------------------------------

int32_t TkvDXFEntitySample::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFEntitySampleCustom::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  if (GetLineTypeScale() != 1.0) W.Double(xiLineTypeScale, GetLineTypeScale());
  if (W.Help()) {
    W.Str(xiLayer, {});
  } else if (const TkvDXFLayer* L = GetLayer()) {
    const std::string Name = L->GetName();
    if (!IsDefaultLayerName(Name) || W.Defaults()) W.Str(xiLayer, Name);
  }
  return R;
}

int32_t TkvDXFEntitySample::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                          IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFEntitySampleCustom::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
  if (AId.Id == xiLineTypeScale)
    return TkvXMLValue(ANode, AResult).Double([&](double S) { SetLineTypeScale(S); });
  if (AId.Id == xiLayer) {
    TkvDXFConverter* Doc = GetConverter();
    TkvDXFEntity* Layer = Doc ? Doc->LayerFromXMLValue(ANode) : nullptr;
    if (!Layer) return -1;
    SetLayer(Layer);
    return 0;
  }
  return -1;
}
