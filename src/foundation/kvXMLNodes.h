#pragma once
// The XML document tree: node classes, the owning node list with its optional name index,
// interned node names, enumerators, and searches over the tree.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/kvSVGText.h"
#include "foundation/kvXMLData.h"

class TkvParser;
class TkvNodeList;
class TkvStringList;
class TStream;

enum TkvNodeType : uint8_t {
  ntUndefined,
  ntElement,
  ntAttribute,
  ntText,
  ntCData,
  ntEntityRef,
  ntEntity,
  ntProcessingInstr,
  ntComment,
  ntDocument,
  ntDocType,
  ntDocFragment,
  ntNotation
};

// Column and line where the reader met the node; (-1, -1) when unknown.
struct TkvNodeSamplePosition {
  int32_t X = -1;
  int32_t Y = -1;
};

// Interned names: every element, attribute and entity name is stored once per process and nodes
// keep its 1-based index (0 = no name). Names are never removed.
uint32_t InternNodeName(std::string_view AName);
const std::string& GetInternedNodeName(uint32_t AIndex);

// A range over the nodes of a list (empty without a list), usable in range-for and as the
// enumerator (MoveNext, GetCurrent, Reset).
class TkvNodeEnumerator {
public:
  explicit TkvNodeEnumerator(const TkvNodeList* AList) : FList(AList) {}
  bool MoveNext();
  TkvNodeSample* GetCurrent() const;
  void Reset() { FIndex = -1; }
  struct iterator {
    const TkvNodeList* List;
    int32_t Index;
    TkvNodeSample* operator*() const;
    iterator& operator++() {
      ++Index;
      return *this;
    }
    bool operator!=(const iterator& O) const { return Index != O.Index; }
  };
  iterator begin() const { return {FList, 0}; }
  iterator end() const;

private:
  const TkvNodeList* FList;
  int32_t FIndex = -1;
};

class TkvNodeSample {
public:
  TkvNodeSample() = default;
  TkvNodeSample(const TkvNodeSample&) = delete;
  TkvNodeSample& operator=(const TkvNodeSample&) = delete;
  virtual ~TkvNodeSample();

  // A new, empty node of the same class (the deep copy and the parser's registry use it).
  virtual std::unique_ptr<TkvNodeSample> NewInstance() const = 0;
  virtual const char* ClassName() const = 0;

  // ---- virtual operations
  virtual void ChildAdded(TkvNodeSample* ANode) {}
  virtual TkvNodeSample* GetAttribNode(int32_t AIndex) const { return nullptr; }
  virtual int32_t GetAttributeNodesCount() const { return 0; }
  virtual TkvNodeSample* GetChildNode(int32_t AIndex) const { return nullptr; }
  virtual int32_t GetChildNodesCount() const { return 0; }
  virtual uint32_t GetClassID() const { return 0; }
  virtual bool IsClosed() const { return true; }
  virtual void* CreateData(void* AOwner) { return nullptr; }
  virtual std::string GetName() const;
  virtual TkvNodeType GetNodeType() const { return ntUndefined; }
  virtual TkvNodeList* GetNodeList(TkvNodeType AType) const { return nullptr; }
  virtual bool IsEndTag() const { return false; }
  virtual std::string GetPrefix() const { return {}; }
  // The entity-encoded value, as the writer puts it into markup.
  virtual std::string GetValueMarkup() const;
  virtual TkvData* GetTextData() const { return nullptr; }
  virtual TkvData* GetValueData() const { return nullptr; }
  virtual void LoadFromParser(TkvParser& AParser) {}
  virtual void WriteToStream(TStream& AStream) const;
  virtual void SetClosed(bool AValue) {}
  virtual void StoreName(std::string_view AName) {}
  // Names a node that is in no list yet by interned indices (the parser's way); false where the
  // class keeps its name its own way, and SetFullName must serve.
  virtual bool SetInternedName(uint32_t APrefixIndex, uint32_t ANameIndex) { return false; }
  virtual void SetNodeType(TkvNodeType AType) {}
  virtual void SetEndTag(bool AValue) {}
  virtual void SetPrefix(std::string_view AValue) {}
  virtual void SetReader(void* AReader) {}
  virtual void Assign(const TkvNodeSample& Obj) {}
  virtual void Clear() {}
  // 0 when equal; see the comparison order in the implementation.
  virtual int Compare(const TkvNodeSample* ANode, bool ACompareChilds) const;
  virtual TkvNodeEnumerator GetAttributesEnumerable() const { return TkvNodeEnumerator(nullptr); }
  virtual TkvNodeEnumerator GetChildsEnumerable() const { return TkvNodeEnumerator(nullptr); }
  virtual TkvNodeSample* GetAttributeByName(std::string_view AName) const { return nullptr; }
  virtual TkvNodeSample* GetChildByName(std::string_view AName) const { return nullptr; }

  // ---- names and place
  void SetName(std::string_view AValue);
  std::string GetFullName() const;
  void SetFullName(std::string_view AValue);
  TkvNodeSample* GetOwner() const { return FOwner; }
  void SetOwner(TkvNodeSample* AOwner) { FOwner = AOwner; }
  TkvNodeSamplePosition GetPosition() const {
    return FExtra ? FExtra->Position : TkvNodeSamplePosition();
  }
  void SetPosition(TkvNodeSamplePosition APosition) { Extra().Position = APosition; }
  bool HasPosition() const {
    const TkvNodeSamplePosition P = GetPosition();
    return P.X >= 0 && P.Y >= 0;
  }
  // The number of owners above the node.
  int32_t GetLevel() const;
  void* GetEntity() const { return FExtra ? FExtra->Entity : nullptr; }
  void SetEntity(void* AEntity) {
    if (AEntity || FExtra) Extra().Entity = AEntity;
  }
  void* GetUserData() const { return FExtra ? FExtra->UserData : nullptr; }
  void SetUserData(void* AData) {
    if (AData || FExtra) Extra().UserData = AData;
  }
  // A stable id for node-reference placeholders; valid while the node lives.
  uint32_t GetRefId() const;

  bool HasAttribute(std::string_view AName) const { return GetAttributeByName(AName) != nullptr; }
  bool HasAttributeNodes() const { return GetAttributeNodesCount() > 0; }
  bool HasChildNodes() const { return GetChildNodesCount() > 0; }
  TkvNodeSample* GetAttributeByTagID(TkvTagID ATag) const {
    return GetAttributeByName(GetSVGTagName(ATag));
  }
  void* GetData(void* AReader, void* AOwner) {
    SetReader(AReader);
    return CreateData(AOwner);
  }
  bool IsEqual(const TkvNodeSample* ANode, bool ACompareChilds) const {
    return Compare(ANode, ACompareChilds) == 0;
  }
  TkvUnitsOfMeasurements GetUnitsOfMeasurements() const;

  // ---- text and value (element text / node value) in every form of TkvData. Without a data
  // object readers give zero values (the Boolean ones raise EConvertError) and writers do nothing.
#define KV_NODE_ACCESSORS(Part, Name, Type)                                                        \
  Type Get##Part##As##Name() const;                                                                \
  void Set##Part##As##Name(Type AValue);
#define KV_NODE_ACCESSOR_SET(Part)                                                                 \
  KV_NODE_ACCESSORS(Part, Bool, bool)                                                              \
  KV_NODE_ACCESSORS(Part, Double, double)                                                          \
  KV_NODE_ACCESSORS(Part, Int, int32_t)                                                            \
  KV_NODE_ACCESSORS(Part, Int64, int64_t)                                                          \
  KV_NODE_ACCESSORS(Part, Handle, uint64_t)                                                        \
  KV_NODE_ACCESSORS(Part, FPoint, TFPoint)                                                         \
  KV_NODE_ACCESSORS(Part, FRect, TFRect)                                                           \
  KV_NODE_ACCESSORS(Part, F2DRect, TF2DRect)                                                       \
  KV_NODE_ACCESSORS(Part, Pointer, void*)                                                          \
  KV_NODE_ACCESSORS(Part, Str, std::string)
  KV_NODE_ACCESSOR_SET(Text)
  KV_NODE_ACCESSOR_SET(Value)
#undef KV_NODE_ACCESSOR_SET
#undef KV_NODE_ACCESSORS
  std::string GetText() const {
    return GetTextAsStr();
  }
  void SetText(std::string AValue) {
    SetTextAsStr(std::move(AValue));
  }
  std::string GetValue() const {
    return GetValueAsStr();
  }
  void SetValue(std::string AValue) {
    SetValueAsStr(std::move(AValue));
  }

protected:
  // Writes the indentation of the node's level.
  void WriteIndent(std::string& S) const;

private:
  // What few nodes carry, apart: a large document's nodes stay small.
  struct TExtra {
    TkvNodeSamplePosition Position;
    void* Entity = nullptr;
    void* UserData = nullptr;
    bool HasRefId = false;
  };
  TExtra& Extra() const {
    if (!FExtra) FExtra = std::make_unique<TExtra>();
    return *FExtra;
  }

  TkvNodeSample* FOwner = nullptr;
  mutable std::unique_ptr<TExtra> FExtra;
};

// Declares the class-name and new-instance operations of a node class.
#define KV_NODE_CLASS(Name)                                                                        \
  std::unique_ptr<TkvNodeSample> NewInstance() const override {                                    \
    return std::make_unique<Name>();                                                               \
  }                                                                                                \
  const char* ClassName() const override {                                                         \
    return #Name;                                                                                  \
  }

class TkvNodeComment : public TkvNodeSample {
public:
  KV_NODE_CLASS(TkvNodeComment)
  TkvNodeType GetNodeType() const override { return ntComment; }
  TkvData* GetValueData() const override { return &FValue; }
  void LoadFromParser(TkvParser& AParser) override;
  void WriteToStream(TStream& AStream) const override;
  void Assign(const TkvNodeSample& Obj) override;

private:
  mutable TkvData FValue;
};

class TkvNodeAttrib : public TkvNodeComment {
public:
  KV_NODE_CLASS(TkvNodeAttrib)
  std::string GetName() const override { return GetInternedNodeName(FNameIndex); }
  TkvNodeType GetNodeType() const override { return ntAttribute; }
  std::string GetPrefix() const override { return GetInternedNodeName(FPrefixIndex); }
  void SetPrefix(std::string_view AValue) override { FPrefixIndex = InternNodeName(AValue); }
  void StoreName(std::string_view AName) override { FNameIndex = InternNodeName(AName); }
  bool SetInternedName(uint32_t APrefixIndex, uint32_t ANameIndex) override {
    FPrefixIndex = APrefixIndex;
    FNameIndex = ANameIndex;
    return true;
  }
  void LoadFromParser(TkvParser& AParser) override;
  void WriteToStream(TStream& AStream) const override;
  void Assign(const TkvNodeSample& Obj) override;
  uint32_t GetNameIndex() const { return FNameIndex; }

protected:
  void SetNameIndex(uint32_t AIndex) { FNameIndex = AIndex; }

private:
  // Prefixes are few and repeat on every node: interned like the names.
  uint32_t FPrefixIndex = 0;
  uint32_t FNameIndex = 0;
};

// One attribute the parser read, as TkvNode holds it packed: names by interned index, the value
// decoded (empty without HasValue: the name had no value).
struct TkvPackedAttribute {
  uint32_t PrefixIndex = 0;
  uint32_t NameIndex = 0;
  std::string_view Value;
  bool HasValue = false;
};

class TkvNode : public TkvNodeAttrib {
public:
  KV_NODE_CLASS(TkvNode)
  TkvNode();
  ~TkvNode() override;

  TkvNodeSample* GetAttribNode(int32_t AIndex) const override;
  int32_t GetAttributeNodesCount() const override;
  TkvNodeSample* GetChildNode(int32_t AIndex) const override;
  int32_t GetChildNodesCount() const override;
  bool IsClosed() const override { return FFlags & 1; }
  TkvNodeType GetNodeType() const override { return FType; }
  TkvNodeList* GetNodeList(TkvNodeType AType) const override;
  bool IsEndTag() const override { return FFlags & 2; }
  TkvData* GetTextData() const override;
  void LoadFromParser(TkvParser& AParser) override;
  void WriteToStream(TStream& AStream) const override;
  void SetClosed(bool AValue) override { FFlags = AValue ? (FFlags | 1) : (FFlags & ~1); }
  void SetNodeType(TkvNodeType AType) override { FType = AType; }
  void SetEndTag(bool AValue) override { FFlags = AValue ? (FFlags | 2) : (FFlags & ~2); }
  void Assign(const TkvNodeSample& Obj) override;
  void Clear() override;
  TkvNodeEnumerator GetAttributesEnumerable() const override;
  TkvNodeEnumerator GetChildsEnumerable() const override;
  TkvNodeSample* GetAttributeByName(std::string_view AName) const override;
  TkvNodeSample* GetChildByName(std::string_view AName) const override;

  TkvNodeList* GetAttributes() const {
    Unpack();
    return FAttributes.get();
  }
  TkvNodeList* GetChilds() const { return FChilds.get(); }
  bool HasText() const { return FText != nullptr; }

  void AddAttrib(std::unique_ptr<TkvNodeSample> ANode);
  void AddChild(std::unique_ptr<TkvNodeSample> ANode);
  // Room for that many children in all (no list is made for none).
  void ReserveChildNodes(int32_t ACount);
  TkvNodeAttrib* AddAttribNV(std::string_view AFullName, std::string_view AValue = {});
  TkvNode* AddChildNV(std::string_view AFullName, std::string_view AValue = {});
  // One attribute per name=value line; the number added.
  int32_t AddAttribs(const TkvStringList* AAttribs);
  // Moves the nodes to the end of the attributes, leaving ANodes empty.
  void AddAttribs(std::vector<std::unique_ptr<TkvNodeSample>>& ANodes);
  // Take the node out of the list without freeing it (the caller gets ownership back).
  std::unique_ptr<TkvNodeSample> RemoveAttrib(TkvNodeSample* ANode);
  // Frees every attribute and the list that held them.
  void FreeAttributes() {
    FAttributes.reset();
    FPacked.reset();
  }
  // The attributes of a fresh node (none yet), kept packed in one block until a caller asks for
  // them as nodes: a large document's elements make one block each instead of a node and a text
  // per attribute.
  void SetPackedAttributes(const std::vector<TkvPackedAttribute>& AItems);
  // AVisit(const TkvPackedAttribute&) for each attribute in order, without making nodes, until
  // it returns false; false (nothing visited) when the node holds its attributes as nodes.
  template <class F> bool ForEachPackedAttribute(F&& AVisit) const;
  // The value of the first attribute of that name (as GetAttributeByName finds it), without
  // making nodes; false when there is none.
  bool FindAttributeValue(std::string_view AName, std::string& AValue) const;
  std::unique_ptr<TkvNodeSample> RemoveChild(TkvNodeSample* ANode);
  bool RemoveAttributeByName(std::string_view AName, bool ADoFree);
  bool RemoveChildByName(std::string_view AName, bool ADoFree);
  TkvNodeSample* GetNodeByAttribValue(std::string_view ANodeName, std::string_view AName,
                                      std::string_view AValue, bool ACaseSensitivity) const;

private:
  // Records of the packed attributes, then their values' bytes.
  struct TPackedRecord {
    uint32_t PrefixIndex;
    uint32_t NameIndex;
    uint32_t Size; // cNoValue: no value
  };
  static constexpr uint32_t cNoValue = UINT32_MAX;
  struct TPackedFree {
    void operator()(uint32_t* ABlock) const;
  };
  // Makes the attribute nodes of a packed block (the block stays: a caller may still be walking
  // it). The nodes rule from then on.
  void Unpack() const {
    if (FPacked && !FAttributes) UnpackNodes();
  }
  void UnpackNodes() const;

  mutable std::unique_ptr<TkvNodeList> FAttributes;
  // The attribute count, then the records and the values' bytes.
  std::unique_ptr<uint32_t, TPackedFree> FPacked;
  std::unique_ptr<TkvNodeList> FChilds;
  mutable std::unique_ptr<TkvData> FText;
  uint8_t FFlags = 0;
  TkvNodeType FType = ntElement;
};

template <class F> bool TkvNode::ForEachPackedAttribute(F&& AVisit) const {
  if (!FPacked || FAttributes) return false;
  const uint32_t Count = *FPacked;
  const auto* Records = reinterpret_cast<const TPackedRecord*>(FPacked.get() + 1);
  const char* Text = reinterpret_cast<const char*>(Records + Count);
  TkvPackedAttribute A;
  for (uint32_t I = 0; I < Count; ++I) {
    const TPackedRecord& R = Records[I];
    A.PrefixIndex = R.PrefixIndex;
    A.NameIndex = R.NameIndex;
    A.HasValue = R.Size != cNoValue;
    A.Value = A.HasValue ? std::string_view(Text, R.Size) : std::string_view();
    Text += A.Value.size();
    if (!AVisit(static_cast<const TkvPackedAttribute&>(A))) break;
  }
  return true;
}

class TkvNodeCDATA : public TkvNodeComment {
public:
  KV_NODE_CLASS(TkvNodeCDATA)
  TkvNodeType GetNodeType() const override { return ntCData; }
  void LoadFromParser(TkvParser& AParser) override;
  void WriteToStream(TStream& AStream) const override;
};

// A processing instruction, the "xml" declaration among them.
class TkvNodeDocument : public TkvNode {
public:
  KV_NODE_CLASS(TkvNodeDocument)
  TkvNodeDocument() { SetNodeType(ntDocument); }
  bool IsClosed() const override { return true; }
  TkvNodeType GetNodeType() const override { return ntDocument; }
  void WriteToStream(TStream& AStream) const override;
};

class TkvNodeDocType : public TkvNodeDocument {
public:
  KV_NODE_CLASS(TkvNodeDocType)
  TkvNodeDocType();
  ~TkvNodeDocType() override;
  std::string GetName() const override { return "DOCTYPE"; }
  TkvNodeType GetNodeType() const override { return ntDocType; }
  void StoreName(std::string_view AName) override {}
  bool SetInternedName(uint32_t, uint32_t) override { return false; }
  void LoadFromParser(TkvParser& AParser) override;
  void WriteToStream(TStream& AStream) const override;
  void Assign(const TkvNodeSample& Obj) override;
  // The declarations of the internal subset.
  TkvNodeList* GetValues() const { return FValues.get(); }

private:
  std::unique_ptr<TkvNodeList> FValues;
};

class TkvNodeEntity : public TkvNodeAttrib {
public:
  KV_NODE_CLASS(TkvNodeEntity)
  std::string GetName() const override;
  TkvNodeType GetNodeType() const override { return ntEntity; }
  void StoreName(std::string_view AName) override;
  bool SetInternedName(uint32_t, uint32_t) override { return false; }
  void LoadFromParser(TkvParser& AParser) override;
  void WriteToStream(TStream& AStream) const override;
};

// The HTML wrapper elements (html, head, body) around an SVG document.
class TkvNodeHTML : public TkvNode {
public:
  KV_NODE_CLASS(TkvNodeHTML)
  uint32_t GetClassID() const override { return 2; }
};

// An owning list of nodes with an optional name index (QwickFind).
class TkvNodeList {
public:
  TkvNodeList();
  ~TkvNodeList();
  TkvNodeList(const TkvNodeList&) = delete;
  TkvNodeList& operator=(const TkvNodeList&) = delete;
  static std::unique_ptr<TkvNodeList> CreateNodeList(bool AQwickFind);

  int32_t Count() const { return int32_t(FItems.size()); }
  void Reserve(int32_t ACount) { FItems.reserve(size_t(ACount)); }
  TkvNodeSample* GetNode(int32_t AIndex) const { return FItems[size_t(AIndex)]; }
  TkvNodeSample* operator[](int32_t AIndex) const { return GetNode(AIndex); }
  int32_t IndexOf(const TkvNodeSample* ANode) const;
  // The first element or attribute node of that name (comments and the like are never found).
  TkvNodeSample* GetNodeByName(std::string_view AName) const;

  TkvNodeSample* Add(std::unique_ptr<TkvNodeSample> ANode);
  TkvNodeSample* Insert(int32_t AIndex, std::unique_ptr<TkvNodeSample> ANode);
  // Takes the node out of the list and hands it back.
  std::unique_ptr<TkvNodeSample> Extract(int32_t AIndex);
  void Delete(int32_t AIndex) { Extract(AIndex).reset(); }
  void ClearNodes();
  // Hands every node over in order, leaving the list empty.
  std::vector<std::unique_ptr<TkvNodeSample>> ReleaseNodes();
  // Moves every node of ASource to the end of this list.
  void TakeAll(TkvNodeList& ASource);

  bool GetQwickFind() const { return FIndexed; }
  void SetQwickFind(bool AValue);
  bool GetCaseSensitivity() const { return FFlags & 2; }
  void SetCaseSensitivity(bool AValue);
  // Re-enters a renamed node in the name index.
  void Rekey(TkvNodeSample* ANode, std::string_view AOldName);

private:
  std::string Key(std::string_view AName) const;
  void IndexAdd(TkvNodeSample* ANode);
  void IndexRemove(TkvNodeSample* ANode, std::string_view AName);
  void RebuildIndex();

  std::vector<TkvNodeSample*> FItems; // owned
  uint8_t FFlags = 0;
  bool FIndexed = false;
  std::unique_ptr<struct TkvNodeNameIndex> FIndex;
};

// ---- search
// --------------------------------------------------------------------------------------

class TkvFindNodeCustom {
public:
  virtual ~TkvFindNodeCustom() = default;
  virtual bool Compare(const TkvNodeSample* ANode) const = 0;
};

class TkvFindByAttribute : public TkvFindNodeCustom {
public:
  TkvFindByAttribute(std::string AName, std::string AValue, bool AIgnoreValue,
                     bool ACaseSensitivity)
      : Name(std::move(AName)), Value(std::move(AValue)), IgnoreValue(AIgnoreValue),
        CaseSensitivity(ACaseSensitivity) {}
  bool Compare(const TkvNodeSample* ANode) const override;
  std::string Name, Value;
  bool IgnoreValue, CaseSensitivity;
};

class TkvFindByNode : public TkvFindNodeCustom {
public:
  TkvFindByNode(std::string AName, bool ACaseSensitivity)
      : Name(std::move(AName)), CaseSensitivity(ACaseSensitivity) {}
  bool Compare(const TkvNodeSample* ANode) const override;
  std::string Name;
  bool CaseSensitivity;
};

// Walks the descendants of a start list (or of a start node) depth-first and collects the nodes
// that match the comparer; the start nodes themselves are never tested.
class TkvNodeIterator {
public:
  TkvNodeIterator(const TkvNodeList* AList, std::unique_ptr<TkvFindNodeCustom> AComparer);
  TkvNodeIterator(const TkvNodeSample* ANode, std::unique_ptr<TkvFindNodeCustom> AComparer);
  // Up to AFindCount matches (all for a negative count); the number found.
  int32_t Find(int32_t AFindCount);
  const std::vector<TkvNodeSample*>& FindResult() const { return FFindNodes; }
  // The path of ancestors to the first match (kept only while FindNotAll is on).
  const std::vector<const TkvNodeSample*>& FindTree() const { return FFindTree; }
  bool GetFindNotAll() const { return FFindNotAll; }
  void SetFindNotAll(bool AValue) { FFindNotAll = AValue; }

private:
  bool Walk(const TkvNodeSample* ANode);
  bool Enough() const { return FFindCount >= 0 && int32_t(FFindNodes.size()) >= FFindCount; }

  std::unique_ptr<TkvFindNodeCustom> FComparer;
  const TkvNodeSample* FROOT = nullptr;
  const TkvNodeList* FRootNotes = nullptr;
  int32_t FFindCount = -1;
  std::vector<TkvNodeSample*> FFindNodes;
  std::vector<const TkvNodeSample*> FFindTree;
  bool FFindNotAll = false;
};

using TkvNodeCompareFunc = std::function<int(const TkvNodeSample* ANode, bool ACompareChilds)>;
