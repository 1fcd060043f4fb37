/*
 * Takes a document from its source to the node tree in FROOT and back to text, and keeps the
 * registry of node classes and the searches over node lists. A load turns the bytes into UTF-8
 * text in FBuffer, then DocumentLoop draws top-level nodes from it with ReadNode and
 * LoadFromParser. A declared encoding or declared entities replace the buffer, after which the
 * reading starts over from an empty tree. The buffer, cursor, depth and halt flag are shared with
 * the node classes' own readers, so a parser runs one load at a time. Errors inside a load end up
 * in FLastError with a false result.
 */
#include "foundation/kvXMLParser.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

#include "foundation/kvStringLists.h"
#include "platform/Exception.h"
#include "platform/Paths.h"
#include "platform/Streams.h"
#include "platform/Text.h"

namespace {

// Bytes to the parser's UTF-8 text after a byte-order mark, if any: a view of the bytes when
// they are UTF-8 already, else the decoded text in Owned. AValidUtf8: the caller checked them.
std::string_view DecodeSource(std::span<const uint8_t> Bytes, bool AValidUtf8, bool& HasBOM,
                              std::string& Owned) {
  HasBOM = false;
  auto Utf16 = [&](size_t Start, bool BigEndian) {
    std::u16string W;
    W.reserve((Bytes.size() - Start) / 2);
    // An odd last byte has no partner and is dropped: five bytes after the mark give two units.
    for (size_t i = Start; i + 1 < Bytes.size(); i += 2)
      W.push_back(BigEndian ? char16_t((Bytes[i] << 8) | Bytes[i + 1])
                            : char16_t(Bytes[i] | (Bytes[i + 1] << 8)));
    return Utf16ToUtf8(W);
  };
  // Any mark settles the encoding: with HasBOM set, DocumentLoop ignores the one the document
  // declares.
  if (Bytes.size() >= 3 && Bytes[0] == 0xEF && Bytes[1] == 0xBB && Bytes[2] == 0xBF) {
    HasBOM = true;
    Bytes = Bytes.subspan(3);
  } else if (Bytes.size() >= 2 && Bytes[0] == 0xFF && Bytes[1] == 0xFE) {
    HasBOM = true;
    // The empty view returned next tells Load to take the text from Owned instead.
    Owned = Utf16(2, false);
    return {};
  } else if (Bytes.size() >= 2 && Bytes[0] == 0xFE && Bytes[1] == 0xFF) {
    HasBOM = true;
    Owned = Utf16(2, true);
    return {};
  }
  std::string_view Text(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
  if (AValidUtf8 || IsValidUtf8(Text)) return Text;
  // Bytes that are not UTF-8 may still be in an encoding the document declares. The repaired text
  // carries the parser as far as the declaration; ApplyDeclaredEncoding then decodes the source
  // bytes afresh, so nothing replaced here is lost to it.
  Owned = SanitizeUtf8(Text);
  return {};
}

} // namespace

// Maps a name to its interned index in two steps: a small table of recent names, where a newcomer
// overwrites the slot's old name, and behind it a map that keeps each name this parser has met.
struct TkvParser::TNameIds {
  // The transparent hash, with equal_to of no fixed type, lets the map be searched by a string
  // view without building a string first.
  struct THash {
    using is_transparent = void;
    size_t operator()(std::string_view S) const { return std::hash<std::string_view>()(S); }
  };
  std::unordered_map<std::string, uint32_t, THash, std::equal_to<>> Ids;
  // The names met last, by a key of their size and ends: elements repeat the same few names, and
  // most are found here without a hash of the name.
  struct TRecent {
    std::string Name;
    uint32_t Id = 0;
  };
  std::array<TRecent, 64> Recent;
  TRecent& RecentOf(std::string_view AName) {
    // The mask works as a remainder because the table's size is a power of two. For "id" the key
    // is 2 * 7 + 105 * 3 + 100 = 429, which gives slot 45. The name must not be empty, as its
    // first and last characters are read.
    return Recent[(AName.size() * 7 + uint8_t(AName.front()) * 3 + uint8_t(AName.back())) &
                  (Recent.size() - 1)];
  }
};

TkvParser::TkvParser()
    : FNameIds(std::make_unique<TNameIds>()), FROOT(TkvNodeList::CreateNodeList(false)) {}

uint32_t TkvParser::NameId(std::string_view AName) {
  // Index 0 stands for no name, as for the prefix of a name without a colon; this test also keeps
  // empty names away from RecentOf.
  if (AName.empty()) return 0;
  TNameIds::TRecent& Recent = FNameIds->RecentOf(AName);
  // Different names can share a slot, so the text is compared as well.
  if (Recent.Id && Recent.Name == AName) return Recent.Id;
  auto It = FNameIds->Ids.find(AName);
  // The shared name table is asked only for a name new to this parser; later lookups stay in its
  // own map.
  if (It == FNameIds->Ids.end())
    It = FNameIds->Ids.emplace(std::string(AName), InternNodeName(AName)).first;
  Recent.Name.assign(AName);
  Recent.Id = It->second;
  return Recent.Id;
}

// Splits at the first colon: "a:b:c" has the prefix "a" and the name "b:c". Where the node does
// not accept the two indexes, the whole name goes through SetFullName.
void TkvParser::NameNode(TkvNodeSample& ANode, std::string_view AFullName) {
  const size_t Colon = AFullName.find(':');
  const std::string_view Prefix =
      Colon == std::string_view::npos ? std::string_view() : AFullName.substr(0, Colon);
  const std::string_view Name =
      Colon == std::string_view::npos ? AFullName : AFullName.substr(Colon + 1);
  if (!ANode.SetInternedName(NameId(Prefix), NameId(Name))) ANode.SetFullName(AFullName);
}

// Defined here because destroying FNameIds needs the complete TNameIds.
TkvParser::~TkvParser() = default;

// Only creates or drops the table of line ends. A load fills it at its start, so a table made here
// stays empty, and gives no positions, until then.
void TkvParser::SetDebugInfo(bool AValue) {
  FDebugInfo.reset();
  if (AValue) FDebugInfo = std::make_unique<std::vector<size_t>>();
}

void TkvParser::Clear() {
  FROOT->ClearNodes();
}

void TkvParser::Progress(TProgressStage AStage, int32_t ADone, int32_t ACount) {
  if (FOnProgress) FOnProgress(AStage, ADone, ACount);
}

// Stops the load without an exception: with FHalt set, Eof is true and ReadNode gives nothing, so
// the nested readers return one after another and the tree keeps what they read. The first message
// is kept, and it is what makes Load return false.
void TkvParser::Halt(std::string AMessage) {
  if (FLastError.empty()) FLastError = std::move(AMessage);
  NoteErrorPlace(FCursor);
  FHalt = true;
}

void TkvParser::NoteErrorPlace(size_t AOffset) {
  if (FErrorPlace.Line == 0 && !FBuffer.empty()) FErrorPlace = TextPlaceAt(FBuffer, AOffset);
}

// ---- loading -----------------------------------------------------------------------------------

bool TkvParser::LoadFromString(std::string_view AString) {
  // The empty source span and the mark flag both tell DocumentLoop that the text is decoded
  // already, so a declared encoding has no effect on it.
  return Load(AString, {}, {}, true);
}

bool TkvParser::LoadFromStream(TStream& S) {
  FLastError.clear();
  FErrorPlace = {};
  // Taken and cleared at once, so that the caller's promise covers this load only, even if it
  // fails.
  const bool ValidUtf8 = std::exchange(FNextSourceValidUtf8, false);
  try {
    S.SetPosition(0);
    // Has to live until Load returns: the text parsed may be a view of bytes held here.
    std::vector<uint8_t> Storage;
    std::span<const uint8_t> Bytes = StreamBytes(S, Storage);
    bool HasBOM = false;
    std::string Owned;
    const std::string_view Text = DecodeSource(Bytes, ValidUtf8, HasBOM, Owned);
    return Load(Text, std::move(Owned), Bytes, HasBOM);
  } catch (const std::exception& E) {
    FLastError = E.what();
    return false;
  }
}

bool TkvParser::LoadFromFile(const std::string& AFileName) {
  // Opened before the base folder changes, so a file that cannot be opened raises with the parser
  // as it was.
  TFileStream F(AFileName, TFileMode::fmOpenRead);
  std::string Saved = std::move(FBaseFolder);
  FBaseFolder = ExtractFilePath(AFileName);
  bool Result = LoadFromStream(F);
  FBaseFolder = std::move(Saved);
  return Result;
}

// The view is set after the move, since a short string's characters move with the string object.
// Views of the earlier owned text are invalid afterwards. An empty text releases the buffer.
void TkvParser::SetOwnedText(std::string&& AText) {
  FOwnedText = std::move(AText);
  FBuffer = FOwnedText;
}

// Resets the state of the last load, reads the document and turns exceptions into FLastError. The
// hooks run inside the try block too, so an exception from BeforeParse or AfterParse also fails
// the load.
bool TkvParser::Load(std::string_view AText, std::string&& AOwnedText,
                     std::span<const uint8_t> ASourceBytes, bool AHasBOM) {
  FLastError.clear();
  FErrorPlace = {};
  FHalt = false;
  FDepth = 0;
  FPiecesWasted = 0;
  bool Ok = true;
  try {
    BeforeParse();
    FROOT->ClearNodes();
    if (AText.empty())
      SetOwnedText(std::move(AOwnedText));
    else
      FBuffer = AText;
    if (!FBuffer.empty()) {
      FCursor = 0;
      FBufferReaded = 0;
      // Progress is reported about every twentieth of the text: for 200000 bytes the step is
      // 10000.
      FBufferStep = 5 * FBuffer.size() / 100;
      Progress(psStarting, 0, 100);
      try {
        DocumentLoop(ASourceBytes, AHasBOM);
      } catch (...) {
        // The end is reported on failure as well, then the exception goes on to the handlers
        // below.
        Progress(psEnding, 100, 100);
        throw;
      }
      Progress(psEnding, 100, 100);
    }
    // The text is let go before AfterParse, which therefore sees the finished tree but an empty
    // buffer; FBuffer must not outlive the caller's bytes.
    SetOwnedText({});
    AfterParse();
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, to give a message of its own.
    FLastError = "Out of memory while reading XML";
    Ok = false;
  } catch (const std::exception& E) {
    FLastError = E.what();
    Ok = false;
  }
  if (!Ok) {
    // Comes before the buffer is emptied, as the line is counted in its text.
    NoteErrorPlace(FCursor);
    SetOwnedText({});
  }
  FCursor = 0;
  FHalt = false;
  // Halt throws nothing, so Ok alone does not show that the load gave up.
  return Ok && FLastError.empty();
}

// Called once FBuffer holds a new text: offsets, line ends, the progress step and any error place
// noted so far belong to the old one. The nodes read from it are dropped.
void TkvParser::Restart() {
  FROOT->ClearNodes();
  FErrorPlace = {};
  FCursor = 0;
  FDepth = 0;
  FBufferReaded = 0;
  FBufferStep = 5 * FBuffer.size() / 100;
  if (FDebugInfo) BuildLineEnds();
  Progress(psStarting, 0, 100);
}

// Stores the offset just after each line feed, and the text's end for a last line without one:
// "ab", a line feed and "cd" give 3 and 5.
void TkvParser::BuildLineEnds() {
  try {
    FDebugInfo->clear();
    size_t Pos = 0;
    while (Pos < FBuffer.size()) {
      size_t Nl = FBuffer.find('\n', Pos);
      Pos = Nl == std::string::npos ? FBuffer.size() : Nl + 1;
      FDebugInfo->push_back(Pos);
    }
  } catch (...) {
    // Running out of memory here costs only the positions: with an empty table SetNodePosition
    // does nothing.
    FDebugInfo->clear();
  }
}

void TkvParser::SetNodePosition(TkvNodeSample& ANode, size_t ANameLength) const {
  if (!FDebugInfo || FDebugInfo->empty()) return;
  auto It = std::upper_bound(FDebugInfo->begin(), FDebugInfo->end(), FCursor);
  // No line end lies past a cursor at the very end of the text.
  if (It == FDebugInfo->end()) {
    ANode.SetPosition({0, 0});
    return;
  }
  const size_t LineStart = It == FDebugInfo->begin() ? 0 : *(It - 1);
  const int64_t X = int64_t(FCursor) - int64_t(LineStart) - int64_t(ANameLength);
  ANode.SetPosition({int32_t(std::clamp<int64_t>(X, 0, INT32_MAX)),
                     int32_t(std::min<ptrdiff_t>(It - FDebugInfo->begin() + 1, INT32_MAX))});
}

void TkvParser::DocumentLoop(std::span<const uint8_t> ASourceBytes, bool AHasBOM) {
  if (FDebugInfo) BuildLineEnds();
  bool DeclarationSeen = false, DocTypeSeen = false;
  while (true) {
    std::unique_ptr<TkvNodeSample> Node = ReadNode();
    if (!Node) break;
    // ReadNode has read only the header; this reads the rest of the node, with its descendants.
    Node->LoadFromParser(*this);
    const TkvNodeType Type = Node->GetNodeType();
    // An end tag closes an element only inside one: here it is stray. (Its '<' is the last one
    // before the cursor.)
    if (Type == ntElement && Node->IsEndTag() && FCursor > 0)
      NoteErrorPlace(std::min(FBuffer.rfind('<', FCursor - 1), FCursor));
    if (Type == ntDocument && !DeclarationSeen && AsciiLowerCase(Node->GetName()) == "xml") {
      // Set before the restart: the decoded text still carries the same declaration, which would
      // otherwise be applied again without end. DocTypeSeen does the same for the entities.
      DeclarationSeen = true;
      if (!AHasBOM && ApplyDeclaredEncoding(*Node, ASourceBytes)) {
        Restart();
        continue;
      }
    } else if (Type == ntDocType && !DocTypeSeen && Node->GetName() == "DOCTYPE") {
      DocTypeSeen = true;
      if (auto* DocType = dynamic_cast<TkvNodeDocType*>(Node.get()))
        if (ApplyDeclaredEntities(*DocType)) {
          Restart();
          continue;
        }
    }
    // Whatever is read at this level becomes a root node, stray end tags included.
    FROOT->Add(std::move(Node));
  }
}

// Decodes the source bytes by the declared code page into a new buffer; true asks the caller to
// restart. With no encoding attribute, no source bytes, an unknown name or UTF-8, the present text
// stays.
bool TkvParser::ApplyDeclaredEncoding(TkvNodeSample& ANode, std::span<const uint8_t> ASourceBytes) {
  const TkvNodeSample* Attr = ANode.GetAttributeByName("encoding");
  if (!Attr || ASourceBytes.empty()) return false;
  int32_t CodePage = 0;
  if (!GetCodePageByName(Attr->GetValueAsStr(), CodePage) || CodePage == int32_t(CP_UTF8))
    return false;
  std::string Text;
  std::string_view Bytes(reinterpret_cast<const char*>(ASourceBytes.data()), ASourceBytes.size());
  // A known code page that cannot be converted stops the load, unlike an unknown name.
  if (!CodePageToUtf8(Bytes, uint32_t(CodePage), Text))
    throw EConvertError("The encoding \"" + Attr->GetValueAsStr() + "\" is not supported");
  SetOwnedText(std::move(Text));
  return true;
}

// Replaces entity references as plain text in the whole buffer, one pass for each entity in the
// order declared, so markup in a value becomes nodes when the document is read again. A value may
// refer to entities declared after it, whose passes come later; its references to earlier ones are
// not expanded. True when the buffer changed.
bool TkvParser::ApplyDeclaredEntities(TkvNodeDocType& ANode) {
  struct TEntity {
    std::string Ref, Value;
  };
  std::vector<TEntity> Entities;
  const TkvNodeList* Values = ANode.GetValues();
  for (int32_t i = 0; Values && i < Values->Count(); ++i) {
    const auto* E = dynamic_cast<const TkvNodeEntity*>(Values->GetNode(i));
    if (!E || E->GetNameIndex() == 0) continue; // external and parameter entities
    if (int32_t(Entities.size()) >= MaxEntityDeclarations)
      throw EConvertError("XML document declares more than " +
                          std::to_string(MaxEntityDeclarations) + " entities");
    Entities.push_back({"&" + E->GetName() + ";", E->GetValueAsStr()});
  }
  if (Entities.empty()) return false;

  // A value that refers to entities applied after it is expanded again by their passes; bound
  // how deep such chains go.
  std::vector<int32_t> Depth(Entities.size(), 1);
  // Runs backwards because Depth[i] builds on the final depths of later entities. If a refers to b
  // and b to c, the depths are 3, 2 and 1.
  for (size_t i = Entities.size(); i-- > 0;) {
    if (Entities[i].Value.find('&') == std::string::npos) continue;
    for (size_t j = i + 1; j < Entities.size(); ++j)
      if (Entities[i].Value.find(Entities[j].Ref) != std::string::npos)
        Depth[i] = std::max(Depth[i], Depth[j] + 1);
    if (Depth[i] > MaxEntityDepth)
      throw EConvertError("XML entities nest deeper than " + std::to_string(MaxEntityDepth) +
                          " levels");
  }

  // A text of 1000 bytes may grow to 65536, as 8 * 1000 is less than that; one of 100000 bytes may
  // grow to 800000. The copy limits are then 1048576 and 12800000.
  const size_t Limit = std::max(MinEntityExpansionLimit, FBuffer.size() * EntityExpansionFactor);
  const size_t CopyLimit = Limit * EntityCopyFactor;
  auto TooMuch = [](size_t Bytes) {
    return EConvertError("XML entity expansion exceeds " + std::to_string(Bytes) + " bytes");
  };
  size_t Copied = 0; // by all passes: each pass rescans what the ones before wrote
  bool Changed = false;
  std::string Out;
  for (const TEntity& E : Entities) {
    size_t Pos = FBuffer.find(E.Ref);
    if (Pos == std::string::npos) continue;
    Out.clear();
    size_t Start = 0;
    while (Pos != std::string::npos) {
      Out.append(FBuffer, Start, Pos - Start);
      Out += E.Value;
      // Checked after each replacement, so that Out cannot grow far past the limit before the pass
      // is stopped.
      if (Out.size() > Limit) throw TooMuch(Limit);
      Start = Pos + E.Ref.size();
      // The search goes on in the old text behind the reference, so a value that contains its own
      // reference does not loop.
      Pos = FBuffer.find(E.Ref, Start);
    }
    Out.append(FBuffer, Start, std::string::npos);
    if (Out.size() > Limit) throw TooMuch(Limit);
    Copied += Out.size();
    if (Copied > CopyLimit) throw TooMuch(CopyLimit);
    // FBuffer may view FOwnedText until here, which is why the pass writes to Out. The swap leaves
    // the old text in Out, where the next pass reuses its memory, and FBuffer must then be pointed
    // at the new text.
    FOwnedText.swap(Out);
    FBuffer = FOwnedText;
    Changed = true;
  }
  return Changed;
}

// ---- registry, building ------------------------------------------------------------------------

void TkvParser::RegisterClass(std::string_view AFullName, TkvNodeClass AClass) {
  if (!AClass) return;
  std::string Key = AsciiLowerCase(AFullName);
  auto It = std::lower_bound(FRegisterNodes.begin(), FRegisterNodes.end(), Key,
                             [](const auto& E, const std::string& K) { return E.first < K; });
  // The list stays sorted by lower-case name, which the binary searches rely on, and the first
  // class registered for a name keeps it.
  if (It != FRegisterNodes.end() && It->first == Key) return; // duplicates ignored
  FRegisterNodes.insert(It, {std::move(Key), AClass});
  // The remembered answer may be "none registered" for the very name added now.
  FLastElementName.clear();
}

void TkvParser::UnRegisterClass(std::string_view AFullName) {
  std::string Key = AsciiLowerCase(AFullName);
  std::erase_if(FRegisterNodes, [&](const auto& E) { return E.first == Key; });
  FLastElementName.clear();
}

void TkvParser::Assign(const TkvParser& AParser) {
  if (&AParser == this) return;
  FRegisterNodes = AParser.FRegisterNodes;
  FLastElementName.clear();
}

// Looks up the name without its prefix and in lower case, so "x:Item" finds "item". The last
// answer is kept under the full name as written, and a null answer is kept too.
TkvNodeClass TkvParser::FindElementClass(std::string_view AName) {
  if (FRegisterNodes.empty()) return nullptr;
  if (!FLastElementName.empty() && AName == FLastElementName) return FLastElementClass;
  size_t Colon = AName.find(':');
  std::string Local(Colon == std::string_view::npos ? AName : AName.substr(Colon + 1));
  for (char& C : Local)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  auto It = std::lower_bound(FRegisterNodes.begin(), FRegisterNodes.end(), Local,
                             [](const auto& E, const std::string& K) { return E.first < K; });
  FLastElementName = AName;
  FLastElementClass = It != FRegisterNodes.end() && It->first == Local ? It->second : nullptr;
  return FLastElementClass;
}

std::unique_ptr<TkvNodeSample> TkvParser::NewElementNode(std::string_view AName) {
  const TkvNodeClass Class = FindElementClass(AName);
  return Class ? Class() : nullptr;
}

// Appends to whatever FROOT holds already. The tree owns the element returned.
TkvNode* TkvParser::CreateRootNode(std::string_view AFullName, bool ACreateDocument) {
  if (ACreateDocument) {
    auto Doc = std::make_unique<TkvNodeDocument>();
    Doc->SetFullName("xml");
    Doc->AddAttribNV("version", "1.0");
    Doc->AddAttribNV("encoding", "UTF-8");
    Doc->AddAttribNV("standalone", "no");
    FROOT->Add(std::move(Doc));
  }
  auto Root = std::make_unique<TkvNode>();
  Root->SetFullName(AFullName);
  return static_cast<TkvNode*>(FROOT->Add(std::move(Root)));
}

// Looks at the first node only, and leaves the tree alone if that is a declaration. The name is
// tested because other processing instructions are TkvNodeDocument nodes as well.
bool TkvParser::AddDeclaration(std::string_view AVersion, std::string_view AEncoding) {
  if (FROOT->Count() > 0) {
    const TkvNodeSample* First = FROOT->GetNode(0);
    if (dynamic_cast<const TkvNodeDocument*>(First) && First->GetNodeType() == ntDocument &&
        First->GetName() == "xml")
      return false;
  }
  auto Doc = std::make_unique<TkvNodeDocument>();
  Doc->SetFullName("xml");
  Doc->AddAttribNV("version", AVersion);
  Doc->AddAttribNV("encoding", AEncoding.empty() ? std::string_view("UTF-8") : AEncoding);
  FROOT->Insert(0, std::move(Doc));
  return true;
}

// ---- saving ------------------------------------------------------------------------------------

bool TkvParser::SaveToStream(TStream& S) const {
  try {
    static const uint8_t BOM[3] = {0xEF, 0xBB, 0xBF};
    S.WriteBuffer(BOM, 3);
    for (int32_t i = 0; i < FROOT->Count(); ++i)
      FROOT->GetNode(i)->WriteToStream(S);
    return true;
  } catch (...) {
    return false;
  }
}

bool TkvParser::SaveToFile(const std::string& AFileName) const {
  // Outside SaveToStream's try block, so a failure to create the file reaches the caller.
  TFileStream F(AFileName, TFileMode::fmCreate);
  return SaveToStream(F);
}

std::string TkvParser::SaveToString() const {
  TStringStream S;
  if (!SaveToStream(S)) return {};
  // Drops the three bytes of the mark, which SaveToStream writes first.
  return S.GetDataString().substr(3);
}

bool TkvParser::SaveToStrings(TkvStringList& AStrings) const {
  AStrings.Clear();
  TStringStream S;
  if (!SaveToStream(S)) return false;
  AStrings.SetText(std::string_view(S.GetDataString()).substr(3));
  return true;
}

// ---- searches ----------------------------------------------------------------------------------

TkvNodeSample* TkvParser::FindNodeByAttrib(std::string_view AAttribName,
                                           std::string_view AAttribValue, const TkvNodeList* AList,
                                           std::vector<TkvNodeSample*>* AFoundNodes,
                                           bool AIgnoreValue, int32_t AFindCount) {
  if (!AList) return nullptr;
  TkvNodeIterator It(AList, std::make_unique<TkvFindByAttribute>(std::string(AAttribName),
                                                                 std::string(AAttribValue),
                                                                 AIgnoreValue, true));
  // Without a list to fill, the first match is enough. The nodes found stay owned by the tree;
  // with a null AList, AFoundNodes is left as it was.
  It.SetFindNotAll(AFoundNodes == nullptr);
  It.Find(AFindCount);
  if (AFoundNodes) *AFoundNodes = It.FindResult();
  return It.FindResult().empty() ? nullptr : It.FindResult().front();
}

TkvNodeSample* TkvParser::FindNodeByName(std::string_view ANodeName, const TkvNodeList* AList,
                                         std::vector<TkvNodeSample*>* AFoundNodes,
                                         int32_t AFindCount) {
  if (!AList) return nullptr;
  TkvNodeIterator It(AList, std::make_unique<TkvFindByNode>(std::string(ANodeName), true));
  It.SetFindNotAll(AFoundNodes == nullptr);
  It.Find(AFindCount);
  if (AFoundNodes) *AFoundNodes = It.FindResult();
  return It.FindResult().empty() ? nullptr : It.FindResult().front();
}

TkvNodeSample* TkvParser::FindNode(std::string_view AID, const TkvNodeList* AList) {
  return FindNodeByAttrib("id", AID, AList, nullptr, false, -1);
}

namespace {

// ATree works as a stack of the nodes on the way down: a node is pushed before its children are
// tried and popped when none of them matches. On a match nothing is popped, so finding c in a, b,
// c leaves a and b.
const TkvNodeSample* FindEqualBelow(const TkvNodeSample* ANode,
                                    const std::function<bool(const TkvNodeSample*)>& Equal,
                                    std::vector<const TkvNodeSample*>* ATree) {
  if (Equal(ANode)) return ANode;
  if (ATree) ATree->push_back(ANode);
  for (int32_t i = 0; i < ANode->GetChildNodesCount(); ++i)
    if (const TkvNodeSample* R = FindEqualBelow(ANode->GetChildNode(i), Equal, ATree)) return R;
  if (ATree) ATree->pop_back();
  return nullptr;
}

} // namespace

TkvNodeSample* TkvParser::FindEqualNode(const TkvNodeSample* ABase, const TkvNodeSample* ANode,
                                        const TkvNodeCompareFunc& ANodeCompareFunc,
                                        std::vector<const TkvNodeSample*>* ATree) const {
  if (!ANode && !ANodeCompareFunc) return nullptr;
  std::function<bool(const TkvNodeSample*)> Equal = [&](const TkvNodeSample* C) {
    // ANode decides when both it and a compare function are given.
    return ANode ? ANode->Compare(C, false) == 0 : ANodeCompareFunc(C, false) == 0;
  };
  if (ATree) ATree->clear();
  const TkvNodeSample* Found = nullptr;
  if (ABase) {
    Found = FindEqualBelow(ABase, Equal, ATree);
  } else {
    for (int32_t i = 0; i < FROOT->Count() && !Found; ++i)
      Found = FindEqualBelow(FROOT->GetNode(i), Equal, ATree);
  }
  return const_cast<TkvNodeSample*>(Found);
}
