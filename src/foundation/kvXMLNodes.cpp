/*
 * Keeps the XML tree in memory: elements, attributes, comments and document types, with node lists
 * that own what they hold. Names are interned in one process-wide table, so a node stores small
 * indexes instead of texts. An element's attributes can start as one packed block, which counting
 * and value look-ups read directly; whatever needs attribute nodes unpacks the block into a list
 * first. The adding methods set the owner and then hand the node to its list, which may keep a
 * name index. Renaming a node under an owner goes through that list, so that the index follows.
 */
#include "foundation/kvXMLNodes.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <typeinfo>
#include <unordered_map>

#include "foundation/kvStringLists.h"
#include "platform/Exception.h"
#include "platform/Text.h"

namespace {

// Parsers on several threads add names while others read them: names are read without a lock
// from chunks that never move, published by the count; adding takes the lock.
struct TNameTable {
  // An entry number splits into a chunk number (high bits) and a slot (low ten bits): entry 2050
  // is slot 2 of chunk 2. With 16384 chunks of 1024 names the table ends at 16777216 names.
  // Growing adds a chunk and never moves a string, so references handed out earlier stay valid.
  static constexpr uint32_t ChunkBits = 10;
  static constexpr uint32_t ChunkSize = 1u << ChunkBits;
  static constexpr uint32_t MaxChunks = 1u << 14;
  std::mutex Lock;
  std::unordered_map<std::string, uint32_t> Index; // under the lock
  // Entry i - 1 holds the name of index i. Names are never removed.
  std::atomic<std::string*> Chunks[MaxChunks] = {};
  // A reader that sees a count of n may read the first n entries without the lock, because the
  // count is raised after the text of an entry is in place.
  std::atomic<uint32_t> Count{0};
};

// Built on first use, which the language makes thread-safe, so interning works even from the
// initialisers of other static objects.
TNameTable& NameTable() {
  static TNameTable Table;
  return Table;
}

// GetInternedNodeName returns a reference, so its empty answer needs an object that outlives the
// call.
const std::string EmptyName;

bool SameName(std::string_view A, std::string_view B, bool ACaseSensitive) {
  return ACaseSensitive ? A == B : Utf8SameText(A, B);
}

// Reduces a text comparison to -1, 0 or 1, so that Compare and CompareLists return the same range
// of results.
int Sign(int V) {
  return V < 0 ? -1 : V > 0 ? 1 : 0;
}

// Orders two lists by size first and by content second: an empty list comes before a filled one, a
// shorter one before a longer one. Two attributes against three gives -1 without looking at a
// name. With equal sizes the first differing pair decides.
int CompareLists(const TkvNodeSample& A, const TkvNodeSample* B, bool AChilds) {
  const int32_t CountA = AChilds ? A.GetChildNodesCount() : A.GetAttributeNodesCount();
  const int32_t CountB = AChilds ? B->GetChildNodesCount() : B->GetAttributeNodesCount();
  if (CountA == 0 && CountB == 0) return 0;
  if (CountA == 0) return -1;
  if (CountB == 0) return 1;
  if (CountA != CountB) return CountB > CountA ? -1 : 1;
  for (int32_t i = 0; i < CountA; ++i) {
    // Nodes are paired by position, so the same attributes in another order compare as different.
    const TkvNodeSample* NA = AChilds ? A.GetChildNode(i) : A.GetAttribNode(i);
    const TkvNodeSample* NB = AChilds ? B->GetChildNode(i) : B->GetAttribNode(i);
    // Child lists pass true and so compare whole subtrees; attribute lists pass false and stop at
    // the attributes.
    if (int R = NA->Compare(NB, AChilds)) return R;
  }
  return 0;
}

// Rebuilds Target as a deep copy of Source (nil source: no list).
void CopyList(std::unique_ptr<TkvNodeList>& Target, const TkvNodeList* Source,
              TkvNodeSample* Owner) {
  if (!Source) {
    Target.reset();
    return;
  }
  // An existing list is emptied and reused, its index setting changed while it holds no nodes,
  // which leaves nothing to index twice.
  if (!Target)
    Target = TkvNodeList::CreateNodeList(Source->GetQwickFind());
  else {
    Target->ClearNodes();
    Target->SetQwickFind(Source->GetQwickFind());
  }
  // Set before nodes go in, since index keys depend on it; changing it later would rebuild the
  // index.
  Target->SetCaseSensitivity(Source->GetCaseSensitivity());
  for (int32_t i = 0; i < Source->Count(); ++i) {
    const TkvNodeSample* Src = Source->GetNode(i);
    std::unique_ptr<TkvNodeSample> Copy = Src->NewInstance();
    // The copy gets its name here, before Add, because Add takes the index key from the name the
    // node has at that moment.
    Copy->Assign(*Src);
    Copy->SetOwner(Owner);
    Target->Add(std::move(Copy));
  }
}

} // namespace

// The name index of a list, keyed by TkvNodeList::Key. Names may repeat, hence a multimap; equal
// keys stand in the order they were added. It points to nodes owned by the list, so an entry must
// go before its node does.
struct TkvNodeNameIndex {
  std::multimap<std::string, TkvNodeSample*, std::less<>> Map;
};

// ---- names -------------------------------------------------------------------------------------

uint32_t InternNodeName(std::string_view AName) {
  // Index 0 stands for the empty name and takes no entry. Other names are matched exactly: "Rect"
  // and "rect" get two indexes, and ignoring case is left to the look-ups.
  if (AName.empty()) return 0;
  TNameTable& T = NameTable();
  // The copy is made before locking, which keeps its allocation out of the locked section.
  std::string Key(AName);
  std::lock_guard<std::mutex> Guard(T.Lock);
  auto It = T.Index.find(Key);
  if (It != T.Index.end()) return It->second;
  // Relaxed order is enough here: the count changes only under the lock this thread holds.
  const uint32_t N = T.Count.load(std::memory_order_relaxed);
  if (N >= TNameTable::MaxChunks * TNameTable::ChunkSize)
    throw EConvertError("Too many different names in XML documents");
  std::atomic<std::string*>& Slot = T.Chunks[N >> TNameTable::ChunkBits];
  std::string* Chunk = Slot.load(std::memory_order_relaxed);
  if (!Chunk) {
    Chunk = new std::string[TNameTable::ChunkSize];
    Slot.store(Chunk, std::memory_order_release);
  }
  Chunk[N & (TNameTable::ChunkSize - 1)] = Key;
  // The count is still unchanged here, so if this insertion throws, the slot stays unpublished and
  // the next new name overwrites it.
  T.Index.emplace(std::move(Key), N + 1);
  // Must come last: the release store pairs with the acquire load in GetInternedNodeName, and a
  // reader that sees the new count also sees the chunk and the text.
  T.Count.store(N + 1, std::memory_order_release);
  return N + 1;
}

// Takes no lock. Index 0 and indexes beyond the published count give the empty name. Index 1025
// becomes entry 1024, which is slot 0 of chunk 1.
const std::string& GetInternedNodeName(uint32_t AIndex) {
  const TNameTable& T = NameTable();
  if (AIndex == 0 || AIndex > T.Count.load(std::memory_order_acquire)) return EmptyName;
  const uint32_t I = AIndex - 1;
  return T.Chunks[I >> TNameTable::ChunkBits].load(
      std::memory_order_acquire)[I & (TNameTable::ChunkSize - 1)];
}

// ---- enumerator --------------------------------------------------------------------------------

bool TkvNodeEnumerator::MoveNext() {
  // At the last node the position stays where it is, so GetCurrent still answers that node after a
  // false. The count is read on each call, so nodes appended meanwhile are visited too.
  if (!FList || FIndex >= FList->Count() - 1) return false;
  ++FIndex;
  return true;
}

// The position is checked again here: before the first MoveNext, or after the list has shrunk, the
// answer is null and not a stale node.
TkvNodeSample* TkvNodeEnumerator::GetCurrent() const {
  return FList && FIndex >= 0 && FIndex < FList->Count() ? FList->GetNode(FIndex) : nullptr;
}

TkvNodeSample* TkvNodeEnumerator::iterator::operator*() const {
  return List->GetNode(Index);
}

// A range-for evaluates this once, so nodes added during the loop are not visited, and none may be
// removed inside it.
TkvNodeEnumerator::iterator TkvNodeEnumerator::end() const {
  return {FList, FList ? FList->Count() : 0};
}

// ---- TkvNodeSample ------------------------------------------------------------------------------

TkvNodeSample::~TkvNodeSample() {
  // Nodes that never gave out an id skip the id table. For the others the release makes a later
  // look-up of the id answer nil.
  if (FExtra && FExtra->HasRefId) ReleasePointerRefId(this);
}

// Sets the flag that tells the destructor to release the id; taking an id for a node without it
// would leave the id pointing at freed memory.
uint32_t TkvNodeSample::GetRefId() const {
  Extra().HasRefId = true;
  return GetPointerRefId(this);
}

// The default name is the class name without its first seven characters, so "TkvNodeComment" would
// give "Comment". A class name of seven characters or fewer, such as "TkvNode", stays whole.
std::string TkvNodeSample::GetName() const {
  std::string_view N = ClassName();
  return std::string(N.size() > 7 ? N.substr(7) : N);
}

std::string TkvNodeSample::GetValueMarkup() const {
  const TkvData* D = GetValueData();
  return D ? D->GetValueAsText() : std::string();
}

void TkvNodeSample::SetName(std::string_view AValue) {
  // Outside a list no index keys the node by its old name (the parser names every node so).
  if (!FOwner) {
    StoreName(AValue);
    return;
  }
  // Read before StoreName, because the list's index still holds the node under this name and Rekey
  // needs it to find the entry.
  std::string Old = GetName();
  std::string New(AValue); // AValue may view the old name
  StoreName(New);
  if (!Old.empty() && FOwner)
    if (TkvNodeList* List = FOwner->GetNodeList(GetNodeType())) List->Rekey(this, Old);
}

std::string TkvNodeSample::GetFullName() const {
  std::string P = GetPrefix();
  return P.empty() ? GetName() : P + ":" + GetName();
}

// Splits at the first colon: "a:b:c" gives prefix "a" and name "b:c". A name without a colon also
// clears a prefix set earlier.
void TkvNodeSample::SetFullName(std::string_view AValue) {
  size_t Colon = AValue.find(':');
  if (Colon == std::string_view::npos) {
    SetPrefix({});
    SetName(AValue);
  } else {
    SetPrefix(AValue.substr(0, Colon));
    SetName(AValue.substr(Colon + 1));
  }
}

// Counts the owners above the node, so a root has level 0. The chain is walked on each call, and
// the cost grows with depth.
int32_t TkvNodeSample::GetLevel() const {
  int32_t L = 0;
  for (const TkvNodeSample* O = FOwner; O; O = O->GetOwner())
    ++L;
  return L;
}

// Two spaces per level: a node at level 3 gets six.
void TkvNodeSample::WriteIndent(std::string& S) const {
  S.append(size_t(GetLevel()) * 2, ' ');
}

TkvUnitsOfMeasurements TkvNodeSample::GetUnitsOfMeasurements() const {
  const TkvData* D = GetValueData();
  return D ? D->GetMeasurements() : umUndefined;
}

// Compares name, value, attributes and, if asked, children, and stops at the first difference. A
// null node or one of another class gives 1 whichever side it is on, so that result means "not
// equal" and is no order.
int TkvNodeSample::Compare(const TkvNodeSample* ANode, bool ACompareChilds) const {
  if (!ANode || typeid(*this) != typeid(*ANode)) return 1;
  if (int R = Sign(Utf8CompareText(GetName(), ANode->GetName()))) return R;
  if (int R = Sign(Utf8CompareText(GetValueAsStr(), ANode->GetValueAsStr()))) return R;
  if (int R = CompareLists(*this, ANode, false)) return R;
  return ACompareChilds ? CompareLists(*this, ANode, true) : 0;
}

// Makes one getter and setter pair over Get<Part>Data. Where a node has no such data, the getter
// answers Zero and the setter does nothing. The getter is const for the node but not for its
// TkvData, whose first typed read fixes the kind: after reading a text as Int, reading it as
// FPoint raises.
#define KV_NODE_ACCESSORS(Part, Name, Type, Zero)                                                  \
  Type TkvNodeSample::Get##Part##As##Name() const {                                                \
    TkvData* D = Get##Part##Data();                                                                \
    return D ? D->GetValueAs##Name() : Zero;                                                       \
  }                                                                                                \
  void TkvNodeSample::Set##Part##As##Name(Type AValue) {                                           \
    if (TkvData* D = Get##Part##Data()) D->SetValueAs##Name(AValue);                               \
  }
// Bool has no neutral default, so its getter raises on a node without data, where the string
// getter gives an empty text.
#define KV_NODE_ACCESSOR_SET(Part)                                                                 \
  KV_NODE_ACCESSORS(Part, Double, double, 0)                                                       \
  KV_NODE_ACCESSORS(Part, Int, int32_t, 0)                                                         \
  KV_NODE_ACCESSORS(Part, Int64, int64_t, 0)                                                       \
  KV_NODE_ACCESSORS(Part, Handle, uint64_t, 0)                                                     \
  KV_NODE_ACCESSORS(Part, FPoint, TFPoint, TFPoint())                                              \
  KV_NODE_ACCESSORS(Part, FRect, TFRect, TFRect())                                                 \
  KV_NODE_ACCESSORS(Part, F2DRect, TF2DRect, TF2DRect())                                           \
  KV_NODE_ACCESSORS(Part, Pointer, void*, nullptr)                                                 \
  bool TkvNodeSample::Get##Part##AsBool() const {                                                  \
    TkvData* D = Get##Part##Data();                                                                \
    if (!D) throw EConvertError("");                                                               \
    return D->GetValueAsBool();                                                                    \
  }                                                                                                \
  void TkvNodeSample::Set##Part##AsBool(bool AValue) {                                             \
    if (TkvData* D = Get##Part##Data()) D->SetValueAsBool(AValue);                                 \
  }                                                                                                \
  std::string TkvNodeSample::Get##Part##AsStr() const {                                            \
    TkvData* D = Get##Part##Data();                                                                \
    return D ? D->GetValueAsStr() : std::string();                                                 \
  }                                                                                                \
  void TkvNodeSample::Set##Part##AsStr(std::string AValue) {                                       \
    if (TkvData* D = Get##Part##Data()) D->SetValueAsStr(AValue);                                  \
  }
KV_NODE_ACCESSOR_SET(Text)
KV_NODE_ACCESSOR_SET(Value)
#undef KV_NODE_ACCESSOR_SET
#undef KV_NODE_ACCESSORS

// ---- comment, attribute ------------------------------------------------------------------------

void TkvNodeComment::Assign(const TkvNodeSample& Obj) {
  // A source of an unrelated class leaves the value as it was.
  if (auto* Src = dynamic_cast<const TkvNodeComment*>(&Obj)) FValue.Assign(Src->FValue);
}

// Names are copied as table indexes, with no look-up and no Rekey. Assign before the node enters
// an indexed list, as CopyList does; otherwise the index keeps the old name.
void TkvNodeAttrib::Assign(const TkvNodeSample& Obj) {
  TkvNodeComment::Assign(Obj);
  if (auto* Src = dynamic_cast<const TkvNodeAttrib*>(&Obj)) {
    FNameIndex = Src->FNameIndex;
    FPrefixIndex = Src->FPrefixIndex;
  }
}

// ---- element -----------------------------------------------------------------------------------

TkvNode::TkvNode() = default;
TkvNode::~TkvNode() = default;

// The index must be below GetAttributeNodesCount. That also ensures there is a list to read once
// Unpack has run.
TkvNodeSample* TkvNode::GetAttribNode(int32_t AIndex) const {
  Unpack();
  return FAttributes->GetNode(AIndex);
}
// A packed block starts with its count, so counting makes no nodes.
int32_t TkvNode::GetAttributeNodesCount() const {
  if (FAttributes) return FAttributes->Count();
  return FPacked ? int32_t(*FPacked) : 0;
}
TkvNodeSample* TkvNode::GetChildNode(int32_t AIndex) const {
  return FChilds->GetNode(AIndex);
}
int32_t TkvNode::GetChildNodesCount() const {
  return FChilds ? FChilds->Count() : 0;
}

// The list that holds nodes of the given type, which is how SetName finds the index to update. It
// is null for other types and for an element that has had no children.
TkvNodeList* TkvNode::GetNodeList(TkvNodeType AType) const {
  if (AType == ntElement) return FChilds.get();
  if (AType == ntAttribute) return GetAttributes();
  return nullptr;
}

// The text data is made on first access, even by a read. A const call can therefore change the
// node, and threads sharing one need their own locking.
TkvData* TkvNode::GetTextData() const {
  if (!FText) FText = std::make_unique<TkvData>();
  return FText.get();
}

void TkvNode::Assign(const TkvNodeSample& Obj) {
  TkvNodeAttrib::Assign(Obj);
  auto* Src = dynamic_cast<const TkvNode*>(&Obj);
  if (!Src || Src == this) return;
  // Unpacking the source leaves one form to copy, the list. The target's own block is dropped, or
  // its old attributes would remain beside the copied ones.
  Src->Unpack();
  FPacked.reset();
  FType = Src->FType;
  if (Src->FText) {
    FText = std::make_unique<TkvData>(*Src->FText);
  } else {
    FText.reset();
  }
  CopyList(FAttributes, Src->FAttributes.get(), this);
  CopyList(FChilds, Src->FChilds.get(), this);
}

// Drops attributes and children but keeps name, value and text. The list objects stay, and with
// them their index and case settings.
void TkvNode::Clear() {
  FPacked.reset();
  if (FAttributes) FAttributes->ClearNodes();
  if (FChilds) FChilds->ClearNodes();
}

TkvNodeEnumerator TkvNode::GetAttributesEnumerable() const {
  return TkvNodeEnumerator(GetAttributes());
}
TkvNodeEnumerator TkvNode::GetChildsEnumerable() const {
  return TkvNodeEnumerator(FChilds.get());
}

// Searches the packed block first, ignoring case, so a miss leaves the element packed. A hit has
// to unpack, since the caller gets a node.
TkvNodeSample* TkvNode::GetAttributeByName(std::string_view AName) const {
  // Nodes are made only for a name that is there.
  bool Found = false;
  if (ForEachPackedAttribute([&](const TkvPackedAttribute& A) {
        Found = SameName(GetInternedNodeName(A.NameIndex), AName, false);
        return !Found;
      }) &&
      !Found)
    return nullptr;
  Unpack();
  return FAttributes ? FAttributes->GetNodeByName(AName) : nullptr;
}

// Copies the value straight out of the block, so even a hit creates no nodes; prefer it to
// GetAttributeByName when the text is all that is needed. AValue is left alone when the name is
// missing.
bool TkvNode::FindAttributeValue(std::string_view AName, std::string& AValue) const {
  bool Found = false;
  if (ForEachPackedAttribute([&](const TkvPackedAttribute& A) {
        Found = SameName(GetInternedNodeName(A.NameIndex), AName, false);
        if (Found) AValue.assign(A.Value);
        return !Found;
      }))
    return Found;
  const TkvNodeSample* Attr = FAttributes ? FAttributes->GetNodeByName(AName) : nullptr;
  if (Attr) AValue = Attr->GetValueAsStr();
  return Attr != nullptr;
}

// The block is raw memory from operator new and its records need no destructor, so it is released
// the same way.
void TkvNode::TPackedFree::operator()(uint32_t* ABlock) const {
  ::operator delete(ABlock);
}

// Stores the attributes in one allocation: the count, a record for each attribute, then the value
// texts end to end without terminators. Values "10" and "abc" take five text bytes, "10abc". No
// offsets are kept: the second value is found by adding up the sizes before it, so records and
// texts must stay in the same order.
void TkvNode::SetPackedAttributes(const std::vector<TkvPackedAttribute>& AItems) {
  if (AItems.empty()) return;
  size_t TextBytes = 0;
  // cNoValue marks an attribute without a value, so a real size must stay below it. A node that
  // already has attributes cannot take a block either.
  bool Fits = !FPacked && !FAttributes && AItems.size() < cNoValue;
  for (const TkvPackedAttribute& A : AItems) {
    Fits = Fits && A.Value.size() < cNoValue;
    TextBytes += A.Value.size();
  }
  if (!Fits) {
    // Not a fresh node, or a value too long for a record: nodes, as anywhere else.
    for (const TkvPackedAttribute& A : AItems) {
      auto Attr = std::make_unique<TkvNodeAttrib>();
      Attr->SetInternedName(A.PrefixIndex, A.NameIndex);
      if (A.HasValue) Attr->GetValueData()->SetValueAsStr(A.Value);
      // AddAttrib unpacks an existing block first, so earlier attributes keep their place before
      // the new ones.
      AddAttrib(std::move(Attr));
    }
    return;
  }
  const size_t RecordBytes = sizeof(uint32_t) + AItems.size() * sizeof(TPackedRecord);
  std::unique_ptr<uint32_t, TPackedFree> Block(
      static_cast<uint32_t*>(::operator new(RecordBytes + TextBytes)));
  *Block = uint32_t(AItems.size());
  auto* Records = reinterpret_cast<TPackedRecord*>(Block.get() + 1);
  char* Text = reinterpret_cast<char*>(Block.get()) + RecordBytes;
  for (const TkvPackedAttribute& A : AItems) {
    *Records++ = {A.PrefixIndex, A.NameIndex, A.HasValue ? uint32_t(A.Value.size()) : cNoValue};
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!A.Value.empty()) std::memcpy(Text, A.Value.data(), A.Value.size());
    Text += A.Value.size();
  }
  // The node takes the block only once it is completely filled.
  FPacked = std::move(Block);
}

// Turns the block into attribute nodes in the same order; FPacked must be set. It fills a local
// list and not AddAttrib, which would call Unpack again. The list is stored at the end, so an
// exception on the way leaves the packed form as it was.
void TkvNode::UnpackNodes() const {
  auto List = TkvNodeList::CreateNodeList(false);
  List->Reserve(int32_t(*FPacked));
  auto* Self = const_cast<TkvNode*>(this);
  ForEachPackedAttribute([&](const TkvPackedAttribute& A) {
    auto Attr = std::make_unique<TkvNodeAttrib>();
    Attr->SetInternedName(A.PrefixIndex, A.NameIndex);
    // An attribute written without a value keeps its value data untouched, which differs from one
    // set to an empty text.
    if (A.HasValue) Attr->GetValueData()->SetValueAsStr(A.Value);
    Attr->SetOwner(Self);
    List->Add(std::move(Attr));
    return true;
  });
  FAttributes = std::move(List);
}

TkvNodeSample* TkvNode::GetChildByName(std::string_view AName) const {
  return FChilds ? FChilds->GetNodeByName(AName) : nullptr;
}

void TkvNode::AddAttrib(std::unique_ptr<TkvNodeSample> ANode) {
  if (!ANode) return;
  // Has to precede the creation of the list: GetAttributeNodesCount prefers a list to a block, so
  // a fresh list would hide the packed attributes.
  Unpack();
  if (!FAttributes) FAttributes = TkvNodeList::CreateNodeList(false);
  ANode->SetOwner(this);
  FAttributes->Add(std::move(ANode));
}

// Takes ownership and ignores null. The node should have its name by now, since an indexed list
// keys it on entry.
void TkvNode::AddChild(std::unique_ptr<TkvNodeSample> ANode) {
  if (!ANode) return;
  if (!FChilds) FChilds = TkvNodeList::CreateNodeList(false);
  ANode->SetOwner(this);
  FChilds->Add(std::move(ANode));
}

// ACount is the total to make room for, not an addition. Zero or less creates no list.
void TkvNode::ReserveChildNodes(int32_t ACount) {
  if (ACount <= 0) return;
  if (!FChilds) FChilds = TkvNodeList::CreateNodeList(false);
  FChilds->Reserve(ACount);
}

// The result belongs to this element. The name is set while the attribute has no owner, so no
// index is touched. An empty AValue is still stored as a value, unlike in AddChildNV.
TkvNodeAttrib* TkvNode::AddAttribNV(std::string_view AFullName, std::string_view AValue) {
  if (AFullName.empty()) return nullptr;
  auto Attr = std::make_unique<TkvNodeAttrib>();
  Attr->SetFullName(AFullName);
  Attr->GetValueData()->SetValueAsStr(AValue);
  TkvNodeAttrib* Result = Attr.get();
  AddAttrib(std::move(Attr));
  return Result;
}

TkvNode* TkvNode::AddChildNV(std::string_view AFullName, std::string_view AValue) {
  if (AFullName.empty()) return nullptr;
  auto Child = std::make_unique<TkvNode>();
  Child->SetFullName(AFullName);
  if (!AValue.empty()) Child->GetValueData()->SetValueAsStr(AValue);
  TkvNode* Result = Child.get();
  AddChild(std::move(Child));
  return Result;
}

// Entries with an empty name are skipped and not counted.
int32_t TkvNode::AddAttribs(const TkvStringList* AAttribs) {
  if (!AAttribs) return 0;
  int32_t Added = 0;
  for (int32_t i = 0; i < AAttribs->Count(); ++i)
    if (AddAttribNV(AAttribs->GetName(i), AAttribs->GetValueFromIndex(i))) ++Added;
  return Added;
}

// Takes over the nodes, growing the list once for all of them. Null entries are skipped, and
// ANodes comes back empty.
void TkvNode::AddAttribs(std::vector<std::unique_ptr<TkvNodeSample>>& ANodes) {
  if (ANodes.empty()) return;
  Unpack();
  if (!FAttributes) FAttributes = TkvNodeList::CreateNodeList(false);
  FAttributes->Reserve(FAttributes->Count() + int32_t(ANodes.size()));
  for (std::unique_ptr<TkvNodeSample>& N : ANodes)
    if (N) {
      N->SetOwner(this);
      FAttributes->Add(std::move(N));
    }
  ANodes.clear();
}

// Gives the node back to the caller, so dropping the result deletes it. Null, or a node owned by
// another element, changes nothing and returns null.
std::unique_ptr<TkvNodeSample> TkvNode::RemoveAttrib(TkvNodeSample* ANode) {
  if (!ANode || ANode->GetOwner() != this) return nullptr;
  Unpack();
  if (!FAttributes) return nullptr;
  int32_t I = FAttributes->IndexOf(ANode);
  if (I < 0) return nullptr;
  ANode->SetOwner(nullptr);
  return FAttributes->Extract(I);
}

std::unique_ptr<TkvNodeSample> TkvNode::RemoveChild(TkvNodeSample* ANode) {
  if (!ANode || ANode->GetOwner() != this || !FChilds) return nullptr;
  int32_t I = FChilds->IndexOf(ANode);
  if (I < 0) return nullptr;
  ANode->SetOwner(nullptr);
  return FChilds->Extract(I);
}

// Removes the first match; further attributes of that name stay. With ADoFree false the caller
// must already hold a pointer to the node and has to delete it.
bool TkvNode::RemoveAttributeByName(std::string_view AName, bool ADoFree) {
  auto Node = RemoveAttrib(GetAttributeByName(AName));
  if (!Node) return false;
  if (!ADoFree) (void)Node.release(); // the caller keeps it, as it asked
  return true;
}

bool TkvNode::RemoveChildByName(std::string_view AName, bool ADoFree) {
  auto Node = RemoveChild(GetChildByName(AName));
  if (!Node) return false;
  if (!ADoFree) (void)Node.release();
  return true;
}

// Looks at direct children and returns the first match. An empty ANodeName accepts any child.
// Names follow the case setting of the child list, while ACaseSensitivity applies to the attribute
// value alone.
TkvNodeSample* TkvNode::GetNodeByAttribValue(std::string_view ANodeName, std::string_view AName,
                                             std::string_view AValue, bool ACaseSensitivity) const {
  if (!FChilds) return nullptr;
  const bool NameCase = FChilds->GetCaseSensitivity();
  for (TkvNodeSample* Child : TkvNodeEnumerator(FChilds.get())) {
    if (!ANodeName.empty() && !SameName(Child->GetName(), ANodeName, NameCase)) continue;
    TkvNodeSample* Attr = Child->GetAttributeByName(AName);
    if (Attr && SameName(Attr->GetValueAsStr(), AValue, ACaseSensitivity)) return Child;
  }
  return nullptr;
}

// ---- document type, entity ---------------------------------------------------------------------

TkvNodeDocType::TkvNodeDocType() : FValues(TkvNodeList::CreateNodeList(false)) {}
TkvNodeDocType::~TkvNodeDocType() = default;

// The values are copied aside before the old list is replaced, so assigning a document type to
// itself works. FValues is never left null, and the copies have no owner.
void TkvNodeDocType::Assign(const TkvNodeSample& Obj) {
  TkvNodeDocument::Assign(Obj);
  if (auto* Src = dynamic_cast<const TkvNodeDocType*>(&Obj)) {
    std::unique_ptr<TkvNodeList> Copy;
    CopyList(Copy, Src->FValues.get(), nullptr);
    FValues = Copy ? std::move(Copy) : TkvNodeList::CreateNodeList(false);
  }
}

std::string TkvNodeEntity::GetName() const {
  std::string N = TkvNodeAttrib::GetName();
  return N.empty() ? "ENTITY" : N;
}

// Any spelling of the default is stored as no name, and GetName turns that back into "ENTITY":
// storing "entity" reads back in capitals.
void TkvNodeEntity::StoreName(std::string_view AName) {
  if (Utf8SameText(AName, "ENTITY"))
    TkvNodeAttrib::StoreName({});
  else
    TkvNodeAttrib::StoreName(AName);
}

// ---- TkvNodeList -------------------------------------------------------------------------------

TkvNodeList::TkvNodeList() = default;

TkvNodeList::~TkvNodeList() {
  ClearNodes();
}

std::unique_ptr<TkvNodeList> TkvNodeList::CreateNodeList(bool AQwickFind) {
  auto L = std::make_unique<TkvNodeList>();
  L->SetQwickFind(AQwickFind);
  return L;
}

// The form under which a name is indexed. Adding, removing and finding must all use it. Plain
// ASCII is lowered here, "viewBox" to "viewbox"; one byte of 0x80 or above sends the whole name
// through the UTF-8 conversion.
std::string TkvNodeList::Key(std::string_view AName) const {
  if (GetCaseSensitivity()) return std::string(AName);
  for (char C : AName)
    if (uint8_t(C) >= 0x80) return Utf8LowerCase(AName);
  std::string K(AName);
  for (char& C : K)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return K;
}

// Compares pointers, not names, and searches from the end, so recently added nodes are found
// soonest.
int32_t TkvNodeList::IndexOf(const TkvNodeSample* ANode) const {
  for (size_t i = FItems.size(); i-- > 0;)
    if (FItems[i] == ANode) return int32_t(i);
  return -1;
}

// Answers elements and attributes; a comment whose default name matches is passed over. With an
// index the search covers the equal keys, otherwise the list is scanned in order.
TkvNodeSample* TkvNodeList::GetNodeByName(std::string_view AName) const {
  auto Findable = [](const TkvNodeSample* N) {
    TkvNodeType T = N->GetNodeType();
    return T == ntElement || T == ntAttribute;
  };
  if (FIndex) {
    auto [B, E] = FIndex->Map.equal_range(Key(AName));
    for (auto It = B; It != E; ++It)
      if (Findable(It->second)) return It->second;
    return nullptr;
  }
  const bool CaseSensitive = GetCaseSensitivity();
  for (TkvNodeSample* N : FItems)
    if (Findable(N) && SameName(N->GetName(), AName, CaseSensitive)) return N;
  return nullptr;
}

void TkvNodeList::IndexAdd(TkvNodeSample* ANode) {
  if (FIndex) FIndex->Map.emplace(Key(ANode->GetName()), ANode);
}

void TkvNodeList::IndexRemove(TkvNodeSample* ANode, std::string_view AName) {
  if (!FIndex) return;
  auto [B, E] = FIndex->Map.equal_range(Key(AName));
  for (auto It = B; It != E; ++It)
    if (It->second == ANode) {
      FIndex->Map.erase(It);
      return;
    }
  // The node was not under the expected key, as after a name change without Rekey. The full scan
  // removes it anyway, because an entry left behind would outlive its node.
  for (auto It = FIndex->Map.begin(); It != FIndex->Map.end(); ++It)
    if (It->second == ANode) {
      FIndex->Map.erase(It);
      return;
    }
}

void TkvNodeList::RebuildIndex() {
  FIndex = std::make_unique<TkvNodeNameIndex>();
  for (TkvNodeSample* N : FItems)
    IndexAdd(N);
}

TkvNodeSample* TkvNodeList::Add(std::unique_ptr<TkvNodeSample> ANode) {
  return Insert(Count(), std::move(ANode));
}

// Takes ownership but does not set the owner; that is the caller's part. AIndex equal to Count()
// appends.
TkvNodeSample* TkvNodeList::Insert(int32_t AIndex, std::unique_ptr<TkvNodeSample> ANode) {
  if (!ANode) return nullptr;
  if (AIndex < 0 || AIndex > Count()) throw EListError("List index out of bounds");
  TkvNodeSample* N = ANode.get();
  // Elements mostly carry a few attributes: one block for them, not one per doubling.
  if (FItems.capacity() == 0) FItems.reserve(4);
  // The unique_ptr lets go after the insertion, so if the vector cannot grow, the node is still
  // freed.
  FItems.insert(FItems.begin() + AIndex, N);
  ANode.release();
  IndexAdd(N);
  return N;
}

std::unique_ptr<TkvNodeSample> TkvNodeList::Extract(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= Count()) throw EListError("List index out of bounds");
  TkvNodeSample* N = FItems[size_t(AIndex)];
  // Done while the node still carries the name it was indexed under.
  IndexRemove(N, N->GetName());
  FItems.erase(FItems.begin() + AIndex);
  return std::unique_ptr<TkvNodeSample>(N);
}

// The items are moved out first, so the list is already empty while the nodes are destroyed, last
// to first.
void TkvNodeList::ClearNodes() {
  if (FIndex) FIndex->Map.clear();
  std::vector<TkvNodeSample*> Items;
  Items.swap(FItems);
  for (size_t i = Items.size(); i-- > 0;)
    delete Items[i];
}

// Passes ownership to the caller in list order. The nodes keep their old owner pointer until
// someone sets it.
std::vector<std::unique_ptr<TkvNodeSample>> TkvNodeList::ReleaseNodes() {
  if (FIndex) FIndex->Map.clear();
  std::vector<TkvNodeSample*> Items;
  Items.swap(FItems);
  std::vector<std::unique_ptr<TkvNodeSample>> Nodes(Items.size());
  for (size_t I = 0; I < Items.size(); ++I)
    Nodes[I].reset(Items[I]);
  return Nodes;
}

// Appends the nodes of the other list and leaves that one empty with its settings intact. Keys are
// made anew under this list's case rule. Owner pointers are not changed.
void TkvNodeList::TakeAll(TkvNodeList& ASource) {
  if (&ASource == this) return;
  std::vector<TkvNodeSample*> Items;
  Items.swap(ASource.FItems);
  if (ASource.FIndex) ASource.FIndex->Map.clear();
  FItems.reserve(FItems.size() + Items.size());
  for (TkvNodeSample* N : Items) {
    FItems.push_back(N);
    IndexAdd(N);
  }
}

// Switching on builds the index from the current items, even if there was one before.
void TkvNodeList::SetQwickFind(bool AValue) {
  FIndexed = AValue;
  if (!AValue)
    FIndex.reset();
  else
    RebuildIndex();
}

void TkvNodeList::SetCaseSensitivity(bool AValue) {
  if (AValue == GetCaseSensitivity()) return;
  // Bit 2 holds the case setting; the other flags are kept. Existing keys were folded under the
  // old setting, so the index has to be rebuilt.
  FFlags = AValue ? (FFlags | 2) : (FFlags & ~2);
  if (FIndex) RebuildIndex();
}

// Call it after the new name is stored: the old entry is found by AOldName, while the new key
// comes from the node's current name.
void TkvNodeList::Rekey(TkvNodeSample* ANode, std::string_view AOldName) {
  if (!FIndex) return;
  IndexRemove(ANode, AOldName);
  IndexAdd(ANode);
}
