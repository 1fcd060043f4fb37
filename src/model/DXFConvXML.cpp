// The document's XML form: its sections written in a fixed order, an incoming tree arranged
// into sections before it is read, the section lookup, and the references that entity readers
// resolve through the document (layers, line types, extended handles).
#include "model/DXFConvXML.h"

#include <algorithm>
#include <unordered_set>

#include "foundation/kvNumberText.h"
#include "foundation/kvNumberTextEdit.h"
#include "foundation/kvXMLData.h"
#include "foundation/kvXMLNodes.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFSectionsXML.h"
#include "model/DXFTableItems.h"
#include "model/entities/Dimension.h"
#include "model/entities/Insert.h"
#include "model/kvEntitySupportObjects.h"
#include "model/kvXMLForm.h"
#include "platform/Numbers.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"

// ---- TkvConverterExtented ----------------------------------------------------------------------

TkvConverterExtented::TkvConverterExtented(TkvDXFConverter* AOwner) : FOwner(AOwner) {
  if (!AOwner) throw Exception("Does not have owner!");
}

int32_t TkvConverterExtented::ParseHandleIndex(std::string_view AValue) {
  const size_t At = AValue.find('@');
  if (At == std::string_view::npos) return -1;
  // Only the text behind the first "@" is parsed: "x@12" gives 12, while "@200", "@-1" and "@@5"
  // all give 201.
  int64_t Index = 0;
  if (!TryStrToInt64(AValue.substr(At + 1), Index) || Index < 0 || Index >= SlotCount)
    return SlotCount + 1;
  return int32_t(Index);
}

void TkvConverterExtented::SaveHandle(std::string_view AValue, TkvDXFEntity* AEntity) {
  const int32_t Index = ParseHandleIndex(AValue);
  // Both failure values of ParseHandleIndex, -1 and 201, stop here, so the array is indexed with 0
  // to 199 only.
  if (Index < 0 || Index >= SlotCount || !AEntity) return;
  // The handle must exist before the next line copies it into the slot; RestoreHandle takes 0 as
  // "nothing kept".
  FOwner->AssignHandle(AEntity);
  FHandles[size_t(Index)] = AEntity->GetHandle();
}

uint64_t TkvConverterExtented::RestoreHandle(std::string_view AValue) const {
  const int32_t Index = ParseHandleIndex(AValue);
  if (Index < 0) {
    // Leading spaces are skipped, then every character must be a digit: "  42" gives 42, while "42
    // ", "+42" and "2A" give 0.
    uint64_t H = 0;
    std::string_view S = AValue;
    while (!S.empty() && S.front() == ' ')
      S.remove_prefix(1);
    for (char C : S)
      if (C < '0' || C > '9') return 0;
    return TryStrToUInt64(S, H) ? H : 0;
  }
  // An index of 201 gives 0, and so does a valid slot that was never filled, because the table
  // starts zeroed.
  return Index < SlotCount ? FHandles[size_t(Index)] : 0;
}

// ---- what the document keeps for its XML form -------------------------------------------------

TkvConverterXMLState::TkvConverterXMLState() = default;
TkvConverterXMLState::~TkvConverterXMLState() = default;

void TkvDXFConverter::TXMLStateDeleter::operator()(TkvConverterXMLState* P) const {
  delete P;
}

TkvConverterXMLState& TkvDXFConverter::XMLState() {
  // Made on first use, so a document that never touches its XML form carries no state for it.
  if (!FXMLState) FXMLState.reset(new TkvConverterXMLState);
  return *FXMLState;
}

namespace {

// Marks the document as reading its form; when the read ends (also by an exception) the work
// left for its end is dropped.
class TReadingScope {
public:
  // A counter rather than a flag, so that a read started inside another one does not end the outer
  // one's work early.
  explicit TReadingScope(TkvConverterXMLState& AState) : FState(AState) { ++FState.Reading; }
  ~TReadingScope() {
    // Only the outermost scope clears the lists; an inner one leaves them for the read around it.
    if (--FState.Reading != 0) return;
    FState.Deferred.clear();
    FState.ToLoad.clear();
    FState.Dropped = 0;
  }
  TReadingScope(const TReadingScope&) = delete;
  TReadingScope& operator=(const TReadingScope&) = delete;

private:
  TkvConverterXMLState& FState;
};

std::string AttribText(const TkvNodeSample* ANode, TkvXMLId AId) {
  const TkvNodeSample* A = ANode ? ANode->GetAttributeByName(XMLIdName(AId)) : nullptr;
  // A missing node, a missing attribute and an empty attribute all come out as empty text, so
  // callers need a single test.
  return A ? A->GetValueAsStr() : std::string();
}

// Blocks may refer to blocks that come later among the blocks: every block the form names is
// made (empty) before anything is read, so that references find it by name.
void MakeNamedBlocks(TkvDXFConverter* ADocument, const TkvNodeSample* ADocumentNode) {
  TkvDXFGroup* Blocks = ADocument->GetSection(csBlocks);
  if (!Blocks) return;
  std::string BlockNodeName;
  TkvDXFBlock::StaticClassInfo().GetXMLName().swap(BlockNodeName);
  for (int32_t I = 0; I < ADocumentNode->GetChildNodesCount(); ++I) {
    const TkvNodeSample* Section = ADocumentNode->GetChildNode(I);
    // A section is recognised by its name attribute, without regard to case, and not by the name
    // of its node.
    if (!Section || !Utf8SameText(AttribText(Section, xiName), Blocks->GetName())) continue;
    const TkvNodeSample* List = XMLChildById(Section, xiSubEntities);
    for (int32_t J = 0; List && J < List->GetChildNodesCount(); ++J) {
      const TkvNodeSample* B = List->GetChildNode(J);
      if (!B || !Utf8SameText(B->GetName(), BlockNodeName)) continue;
      const std::string Name = AttribText(B, xiName);
      // Looking the name up first keeps blocks the document already has, and two nodes of the same
      // name share one block.
      if (!Name.empty() && !Blocks->FindEntByName(Name))
        ADocument->NewNamedEntity(Blocks, &TkvDXFBlock::StaticClass(), Name);
    }
  }
}

// Loads every object read, once, in the order each was first read. Objects freed meanwhile (a
// node that could not be read takes its object away) are passed over.
void LoadReadObjects(TkvConverterXMLState& AState, TkvDXFConverter* ADocument) {
  // Each pointer is paired with its position and sorted, which puts equal pointers side by side
  // with the earliest position in front. That position alone is flagged: for A, B, A the flags are
  // true, true, false, and the loop below then loads A and B in reading order.
  std::vector<std::pair<const TkvDXFEntity*, uint32_t>> Order(AState.ToLoad.size());
  for (size_t I = 0; I < Order.size(); ++I)
    Order[I] = {AState.ToLoad[I], uint32_t(I)};
  std::sort(Order.begin(), Order.end());
  std::vector<bool> First(Order.size(), false);
  for (size_t I = 0; I < Order.size(); ++I)
    if (I == 0 || Order[I].first != Order[I - 1].first) First[Order[I].second] = true;
  // The liveness test is made only when some object was dropped during the read. It has to come
  // before LoadReadObject, as the pointer may belong to an object that is gone.
  const bool Freed = AState.Dropped > 0;
  for (size_t I = 0; I < AState.ToLoad.size(); ++I)
    if (First[I] && (!Freed || IsDXFEntityObject(AState.ToLoad[I])))
      LoadReadObject(AState.ToLoad[I], ADocument);
}

// References were loaded when they were read, possibly before the blocks they show: they load
// again, blocks they show first, so that every box holds what it contains.
void ReloadReferences(TkvDXFConverter* ADocument, bool AOnlyWithoutBlock) {
  // Walks the blocks depth first with a stack of its own instead of recursion. With
  // AOnlyWithoutBlock false every insert is loaded again and every block box updated; with true
  // only dimensions that have no block are loaded, and boxes stay as they are.
  TkvDXFGroup* Blocks = ADocument->GetSection(csBlocks);
  if (!Blocks) return;
  // A block is entered here when it is pushed, not when it is finished, so blocks that contain
  // each other cannot make the walk endless.
  std::unordered_set<const TkvDXFEntity*> Done;
  struct TFrame {
    TkvDXFBlock* Block;
    int32_t Next;
  };
  std::vector<TFrame> Stack;
  for (int32_t I = 0; I < Blocks->GetCount(); ++I) {
    auto* Root = dynamic_cast<TkvDXFBlock*>(Blocks->GetEntity(I));
    if (!Root || !Done.insert(Root).second) continue;
    Stack.push_back({Root, 0});
    while (!Stack.empty()) {
      TFrame& F = Stack.back();
      if (F.Next < F.Block->GetCount()) {
        TkvDXFEntity* E = F.Block->GetEntity(F.Next);
        auto* Ref = E && E->IsInsert() ? dynamic_cast<TkvDXFInsert*>(E) : nullptr;
        TkvDXFBlock* Inner = Ref ? Ref->GetBlock() : nullptr;
        // Next is not advanced here. Once Inner has been popped, the same insert comes round
        // again, finds Inner in Done and is loaded with the block's contents already up to date.
        if (Inner && Done.insert(Inner).second) {
          Stack.push_back({Inner, 0}); // F may move: the same child is visited again
          continue;
        }
        if (Ref && (!AOnlyWithoutBlock || (!Inner && dynamic_cast<TkvDXFDimension*>(Ref))))
          Ref->Loaded(ADocument);
        ++F.Next;
        continue;
      }
      // By now every insert in the block has been loaded, so the box is computed from their final
      // extents.
      if (!AOnlyWithoutBlock) F.Block->UpdateBox();
      Stack.pop_back();
    }
  }
}

} // namespace

TkvDXFEntity* TkvDXFConverter::GetHeaderSection() {
  TkvConverterXMLState& S = XMLState();
  // The section object is made on first request and kept in the state, so later calls return the
  // same one.
  if (!S.Header) S.Header = TkvDXFSectionHeader::CreateByConverter(this);
  return S.Header.get();
}

TkvDXFEntity* TkvDXFConverter::GetEntitiesSection() {
  TkvConverterXMLState& S = XMLState();
  if (!S.Entities) S.Entities = TkvDXFSectionEntities::CreateByConverter(this);
  return S.Entities.get();
}

TkvConverterExtented* TkvDXFConverter::ConvExtended() {
  TkvConverterXMLState& S = XMLState();
  if (!S.Extended) S.Extended = std::make_unique<TkvConverterExtented>(this);
  return S.Extended.get();
}

void TkvDXFConverter::SaveExtendedHandle(const std::string& AValue, TkvDXFEntity* AEntity) {
  ConvExtended()->SaveHandle(AValue, AEntity);
}

uint64_t TkvDXFConverter::RestoreExtendedHandle(const std::string& AValue) {
  return ConvExtended()->RestoreHandle(AValue);
}

uint64_t TkvDXFConverter::ReadExtendedHandle(const TkvNodeSample* ANode) {
  return ANode ? RestoreExtendedHandle(ANode->GetValueAsStr()) : 0;
}

TkvDXFEntity* TkvDXFConverter::LayerFromXMLValue(const TkvNodeSample* ANode) {
  const std::string Value = ANode ? ANode->GetValueAsStr() : std::string();
  // A handle reference carries one marker character before its hex digits, which substr drops. A
  // handle that matches no layer gives null and does not create a layer, unlike an unknown name
  // further down.
  if (IsHandleReference(Value))
    return FLayers ? FLayers->FindEntByHandle(HexStrToHandle(Value.substr(1), 0)) : nullptr;
  if (Value.empty()) return nullptr;
  if (TkvDXFEntity* Found = FLayers ? FLayers->FindEntByName(Value) : nullptr) return Found;
  // A layer is made only under a name a layer may have.
  if (!IsValidName(Value)) return nullptr;
  try {
    return LayerByName(Value);
  } catch (const EkvIncorrectNameLayer&) {
    // A name that LayerByName still refuses is treated like an unusable one; other exceptions pass
    // on to the caller.
    return nullptr;
  }
}

TkvDXFEntity* TkvDXFConverter::LineTypeFromXMLValue(const TkvNodeSample* ANode) {
  const std::string Value = ANode ? ANode->GetValueAsStr() : std::string();
  if (IsHandleReference(Value)) {
    TkvDXFEntity* Found =
        FLTypes ? FLTypes->FindEntByHandle(HexStrToHandle(Value.substr(1), 0)) : nullptr;
    // Where LayerFromXMLValue returns null for an unknown handle, a line type falls back to
    // CONTINUOUS.
    return Found ? Found : LTypeByName("CONTINUOUS");
  }
  return LTypeByName(Value);
}

void TkvDXFConverter::GetSubEntities(std::vector<TkvDXFEntity*>* AList) {
  if (!AList) return;
  // ToXML writes the sections in this order, tables ahead of the blocks and entities that name
  // their items. The table, block and object sections may be null, so users of the list test each
  // entry.
  AList->push_back(GetHeaderSection());
  AList->push_back(FTablesSection);
  AList->push_back(FBlocksSection);
  AList->push_back(GetEntitiesSection());
  AList->push_back(FObjectsSection);
}

TkvNode* TkvDXFConverter::ToXML(TkvNode* AParrentNode, TkvXMLModes AMode) {
  TkvNode* Node = TkvListObject::ToXML(AParrentNode, AMode);
  if (!Node) return nullptr;
  // This list only selects; the order of writing comes from GetSubEntities. ENTITIES is left out
  // unless the mode asks for it.
  std::vector<std::string_view> Wanted = {"HEADER", "TABLES", "BLOCKS", "OBJECTS"};
  if (AMode.Contains(xmAddSectionEntities)) Wanted.push_back("ENTITIES");
  std::vector<TkvDXFEntity*> Sections;
  GetSubEntities(&Sections);
  for (TkvDXFEntity* S : Sections) {
    if (!S) continue;
    const std::string Name = S->GetName();
    for (std::string_view W : Wanted)
      if (Utf8SameText(Name, W)) {
        S->ToXML(Node, AMode);
        break;
      }
  }
  return Node;
}

int32_t TkvDXFConverter::FromXML(TkvNodeSample* ANode, IkvResultNode* AResult) {
  if (!ANode) return 0;
  std::string NodeName;
  GetXMLNodeName(NodeName);
  TkvNodeSample* DocumentNode = ANode;
  if (!Utf8SameText(ANode->GetName(), NodeName)) {
    auto* Container = dynamic_cast<TkvNode*>(ANode);
    // Loose nodes have to be moved about, which needs a node that can be changed; any other kind
    // is not read and gives 0.
    if (!Container) return 0;
    // Loose nodes: sections move into a new document node, everything else into model space.
    TkvNode* D = Container->AddChildNV(NodeName);
    TkvDXFEntity* Entities = GetEntitiesSection();
    std::string SectionNodeName;
    Entities->GetXMLNodeName(SectionNodeName);
    std::unique_ptr<TkvNode> NewSection;
    TkvNode* List = nullptr;
    if (auto* Existing = dynamic_cast<TkvNode*>(D->GetChildByName(SectionNodeName))) {
      if (Existing->GetChildNodesCount() == 1)
        List = dynamic_cast<TkvNode*>(XMLChildById(Existing->GetChildNode(0), xiSubEntities));
    } else {
      // Builds the missing levels around the loose entities: an entities section, in it the model
      // space block, and in that the list which receives them. The section stays outside the
      // document node until the loop below has run.
      NewSection = std::make_unique<TkvNode>();
      NewSection->SetFullName(SectionNodeName);
      NewSection->AddAttribNV(XMLIdName(xiName), Entities->GetName());
      std::string BlockNodeName;
      TkvDXFBlock* Model = GetModelSpaceBlock();
      if (Model) Model->GetXMLNodeName(BlockNodeName);
      TkvNode* Block = NewSection->AddChildNV(BlockNodeName);
      if (Model) Block->AddAttribNV(XMLIdName(xiName), Model->GetName());
      List = Block->AddChildNV(XMLIdName(xiSubEntities));
    }
    std::vector<TkvDXFEntity*> Sections;
    GetSubEntities(&Sections);
    // The front child is taken until one is left, and that one must be the new document node,
    // which was added last. With three loose nodes the count goes from 4 down to 1.
    while (Container->GetChildNodesCount() > 1) {
      std::unique_ptr<TkvNodeSample> Child = Container->RemoveChild(Container->GetChildNode(0));
      const std::string Name = AttribText(Child.get(), xiName);
      bool IsSection = false;
      for (TkvDXFEntity* S : Sections)
        if (S && !Name.empty() && Utf8SameText(S->GetName(), Name)) IsSection = true;
      if (IsSection || !List)
        D->AddChild(std::move(Child));
      else
        List->AddChild(std::move(Child));
    }
    // Added after the moved sections, so the entities stand behind the tables and blocks they may
    // refer to.
    if (NewSection) D->AddChild(std::move(NewSection));
    DocumentNode = D;
  }
  TkvConverterXMLState& State = XMLState();
  int32_t Result = 0;
  {
    TReadingScope Reading(State);
    // A whole form is a load: what generators made is in the form already (dimension and table
    // blocks are not made again from their entities meanwhile).
    const TConvStatus OldStatus = GetStatus();
    // Puts the old status back when the block is left, also by an exception, and before the
    // reading scope clears its lists.
    TScopeExit RestoreStatus([this, OldStatus] { SetStatus(OldStatus); });
    SetStatus(stLoading);
    // Has to run before the tree is read, since an insert looks its block up by name.
    MakeNamedBlocks(this, DocumentNode);
    Result = TkvListObject::FromXML(DocumentNode, AResult);
    // What named objects that came later in the form.
    for (size_t I = 0; I < State.Deferred.size(); ++I)
      State.Deferred[I]();
    LoadReadObjects(State, this);
    ReloadReferences(this, false);
  }
  // Dimensions that the form gave no block get theirs now.
  ReloadReferences(this, true);
  return Result;
}

int32_t TkvDXFConverter::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                       IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvListObject::FromXMLAttrib(AId, ANode, AResult, AKind);
  // A node counts as a section only if the base class left it with -1 and its name maps to id 0;
  // otherwise the base result stands.
  if (R != -1 || !ANode || GetXMLIdByName(ANode->GetName()) != 0) return R;
  std::vector<TkvDXFEntity*> Sections;
  GetSubEntities(&Sections);
  TkvDXFEntity* Found = nullptr;
  const std::string Name = AttribText(ANode, xiName);
  // The name decides whenever there is one: a name that fits no section raises the error even if
  // the node also has a matching handle.
  if (!Name.empty()) {
    for (TkvDXFEntity* S : Sections)
      if (S && Utf8SameText(S->GetName(), Name)) {
        Found = S;
        break;
      }
  } else {
    uint64_t H = 0;
    const TkvNodeSample* HandleNode = ANode->GetAttributeByName(XMLIdName(xiHandle));
    // Zero is ruled out because it would match any section that has no handle yet.
    if (HandleNode && XMLTextToHandle(this, HandleNode->GetValueAsStr(), H) && H != 0)
      for (TkvDXFEntity* S : Sections)
        if (S && S->GetHandle() == H) {
          Found = S;
          break;
        }
  }
  if (!Found) throw EkvXMLSectionError("Error section!");
  // The section needs its document before it reads, because entity readers resolve layers, line
  // types and handles through it.
  Found->SetConverter(this);
  Found->FromXML(ANode, AResult);
  return 0;
}
