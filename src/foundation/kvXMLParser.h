#pragma once
// The engine's tolerant XML reader and writer: stream, string or file into a node tree, and the
// tree back as indented UTF-8 text (byte-order mark, two-space indent, CR LF).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/kvXMLNodes.h"
#include "platform/ReadPlace.h"
#include "platform/Types.h"

class TStream;
class TkvStringList;
class TkvParserPieces;
struct TkvParserPiece;

using TkvProgressEvent = std::function<void(TProgressStage Stage, int32_t Done, int32_t Count)>;
using TkvObjProcBool = std::function<bool()>;
// Creates an element of a registered node class.
using TkvNodeClass = std::unique_ptr<TkvNodeSample> (*)();

// Told on the parsing thread how the content of the elements at the document's own level is
// read: a reader may build the children read so far while the rest is parsed.
class TkvParserWatch {
public:
  virtual ~TkvParserWatch() = default;
  // AElement's attributes are read; its children follow.
  virtual void ContentStarted(TkvNode& AElement) = 0;
  // A child of that element, read whole, was added to it.
  virtual void ChildAdded(TkvNodeSample& AChild) = 0;
};

// The code page of an encoding name as documents declare it; false when the name is unknown.
bool GetCodePageByName(std::string_view AName, int32_t& ACodePage);

class TkvParser {
public:
  // Limits that keep hostile input from exhausting the stack, memory or time.
  static constexpr int32_t MaxNestingDepth = 2000;
  static constexpr int32_t MaxDocTypeNesting = 4;
  // Entity expansion grows the document to at most this many bytes ...
  static constexpr size_t MinEntityExpansionLimit = size_t(64) << 10;
  // ... or this many times its size, when that is more: a small hostile file costs little.
  static constexpr size_t EntityExpansionFactor = 8;
  // Each pass over the document copies it: all passes together copy at most this many times
  // the expansion limit.
  static constexpr size_t EntityCopyFactor = 16;
  static constexpr int32_t MaxEntityDeclarations = 1024;
  static constexpr int32_t MaxEntityDepth = 16;

  TkvParser();
  virtual ~TkvParser();
  TkvParser(const TkvParser&) = delete;
  TkvParser& operator=(const TkvParser&) = delete;

  virtual void AfterParse() {}
  virtual void BeforeParse() {}

  // True when the parse ran to its end (also for an empty source); false when it stopped on an
  // error (GetLastError tells which), with ROOT holding what was read before it.
  bool LoadFromStream(TStream& S);
  bool LoadFromString(std::string_view AString);
  // Raises EFOpenError when the file cannot be opened. The current folder is left alone; node
  // classes find the file's folder in GetBaseFolder.
  bool LoadFromFile(const std::string& AFileName);
  bool SaveToStream(TStream& S) const;
  // Raises EFOpenError when the file cannot be created.
  bool SaveToFile(const std::string& AFileName) const;
  bool SaveToStrings(TkvStringList& AStrings) const;
  // The saved text without the byte-order mark, every line ended by CR LF; empty on failure.
  std::string SaveToString() const;
  std::string GetXMLString() const { return SaveToString(); }
  void SetXMLString(std::string_view AValue) { LoadFromString(AValue); }

  void Clear();
  TkvNodeList* GetROOT() const { return FROOT.get(); }

  // Node classes by element local name (case-insensitive).
  void RegisterClass(std::string_view AFullName, TkvNodeClass AClass);
  void UnRegisterClass(std::string_view AFullName);
  // Copies the registry of another parser, nothing else.
  void Assign(const TkvParser& AParser);

  // A node of the class registered for an element name; nil when none is.
  std::unique_ptr<TkvNodeSample> NewElementNode(std::string_view AName);
  TkvNode* CreateRootNode(std::string_view AFullName, bool ACreateDocument);
  bool AddDeclaration(std::string_view AVersion, std::string_view AEncoding);

  const TkvProgressEvent& GetOnProgress() const { return FOnProgress; }
  void SetOnProgress(TkvProgressEvent AValue) { FOnProgress = std::move(AValue); }
  const TkvObjProcBool& GetStopRead() const { return FStopped; }
  void SetStopRead(TkvObjProcBool AValue) { FStopped = std::move(AValue); }
  // Threads that may read the content of a long element in pieces (1: this thread only). The
  // tree is the one-thread tree, but node classes are then also made, read and given children
  // on other threads. Not used while progress is reported or positions are kept.
  unsigned GetReadThreads() const { return FReadThreads; }
  void SetReadThreads(unsigned AValue) { FReadThreads = AValue ? AValue : 1; }
  // Elements nested deeper than this stop the load (1 to MaxNestingDepth, which is the default):
  // a caller whose own walks of the tree take more stack a level sets less.
  int32_t GetMaxNesting() const { return FMaxNesting; }
  void SetMaxNesting(int32_t AValue) {
    FMaxNesting = AValue < 1 ? 1 : AValue > MaxNestingDepth ? MaxNestingDepth : AValue;
  }
  // Not taken over by the parsers of pieces or of a document type.
  void SetWatch(TkvParserWatch* AWatch) { FWatch = AWatch; }
  // The elements it reads keep their attributes packed (TkvNode::SetPackedAttributes) until a
  // caller asks for them as nodes; not while positions are kept.
  void SetPackAttributes(bool AValue) { FPackAttributes = AValue; }
  // The caller found the bytes of the next LoadFromStream's source valid UTF-8 (after a UTF-8
  // byte-order mark, if any): that load does not check them again.
  void SetNextSourceValidUtf8() { FNextSourceValidUtf8 = true; }
  bool Stopped() const { return FStopped && FStopped(); }
  bool GetDebugInfo() const { return FDebugInfo != nullptr; }
  void SetDebugInfo(bool AValue);
  const std::string& GetLastError() const { return FLastError; }
  // Where the last load stopped on its error; else the first place its markup was found not
  // well-formed: the end of a text that ends inside an element, or an end tag outside any
  // element. Line 0 where there is none.
  const TTextPlace& GetErrorPlace() const { return FErrorPlace; }
  // The folder of the file being loaded (with a trailing delimiter); empty for other sources.
  const std::string& GetBaseFolder() const { return FBaseFolder; }

  // ---- searches over a list of nodes and their descendants
  static TkvNodeSample* FindNodeByAttrib(std::string_view AAttribName,
                                         std::string_view AAttribValue, const TkvNodeList* AList,
                                         std::vector<TkvNodeSample*>* AFoundNodes,
                                         bool AIgnoreValue = false, int32_t AFindCount = -1);
  static TkvNodeSample* FindNodeByName(std::string_view ANodeName, const TkvNodeList* AList,
                                       std::vector<TkvNodeSample*>* AFoundNodes,
                                       int32_t AFindCount = -1);
  static TkvNodeSample* FindNode(std::string_view AID, const TkvNodeList* AList);
  // Depth-first from ABase (from every root node when nil): the first node equal to ANode, or
  // for which ANodeCompareFunc gives 0. ATree receives the ancestors of the node found.
  TkvNodeSample* FindEqualNode(const TkvNodeSample* ABase, const TkvNodeSample* ANode,
                               const TkvNodeCompareFunc& ANodeCompareFunc,
                               std::vector<const TkvNodeSample*>* ATree) const;

  // ---- the scanner, for the node classes that read their own markup
  std::string_view GetBuffer() const { return FBuffer; }
  size_t GetCursor() const { return FCursor; }
  void SetCursor(size_t APos) { FCursor = APos < FBuffer.size() ? APos : FBuffer.size(); }
  // True at the end of the input, after a stop request or when the load gave up.
  bool Eof() const { return FCursor >= FBuffer.size() || FHalt; }
  char Peek() const { return FCursor < FBuffer.size() ? FBuffer[FCursor] : '\0'; }
  // The next node at the cursor (its header read), or nil at the end.
  std::unique_ptr<TkvNodeSample> ReadNode();
  // The attributes, own value, text and children of an element.
  void ReadElementContent(TkvNode& ANode);
  // '=' and a quoted value after a name; nothing is consumed without them.
  void ReadAttributeValue(TkvNodeSample& ANode);
  // ReadAttributeValue's scan: true with the value's text as written, the cursor after it.
  bool ReadAttributeText(std::string_view& ARaw);
  // The nesting of DOCTYPE parses this parser runs in.
  int32_t GetDocTypeNesting() const { return FDocTypeNesting; }
  void SetDocTypeNesting(int32_t AValue) { FDocTypeNesting = AValue; }

private:
  friend class TkvParserPieces;
  // AText: the text when it views the caller's bytes; otherwise AOwnedText holds it.
  bool Load(std::string_view AText, std::string&& AOwnedText, std::span<const uint8_t> ASourceBytes,
            bool AHasBOM);
  void SetOwnedText(std::string&& AText);
  void DocumentLoop(std::span<const uint8_t> ASourceBytes, bool AHasBOM);
  bool ApplyDeclaredEncoding(TkvNodeSample& ANode, std::span<const uint8_t> ASourceBytes);
  bool ApplyDeclaredEntities(TkvNodeDocType& ANode);
  void Restart();
  void Progress(TProgressStage AStage, int32_t ADone, int32_t ACount);
  void BuildLineEnds();
  void SetNodePosition(TkvNodeSample& ANode, size_t ANameLength) const;
  void Halt(std::string AMessage);
  // Keeps the place of the offset as the error's place, unless one is kept already.
  void NoteErrorPlace(size_t AOffset);
  TkvNodeClass FindElementClass(std::string_view AName);
  // The interned index of a name, through this parser's own table (no lock per name).
  uint32_t NameId(std::string_view AName);
  // The text up to the next tag without line-end and control characters, entities decoded; the
  // cursor is left on the tag (or at the end).
  std::string ReadTextRun(std::string& AScratch);
  // Where an element starts a line ("\n<" and a letter) in [AFrom, ALimit); npos if nowhere.
  static size_t LineStartingElement(std::string_view ABuffer, size_t AFrom, size_t ALimit);
  // A helper's piece of an element's content, read as that content.
  void ReadPiece(TkvParserPiece& APiece);
  // Adds a child read whole to the element whose content is read.
  void AddContentChild(TkvNode& ANode, std::unique_ptr<TkvNodeSample> AChild);
  // SetFullName of a node that is in no list yet.
  void NameNode(TkvNodeSample& ANode, std::string_view AFullName);
  // Reads the value of the attribute named so into FPackedAttributes.
  void PackAttribute(std::string_view AFullName);

  // The text parsed: a view of the source bytes where they need no decoding, else FOwnedText.
  std::string_view FBuffer;
  std::string FOwnedText;
  size_t FCursor = 0;
  size_t FBufferReaded = 0;
  size_t FBufferStep = 0;
  std::unique_ptr<std::vector<size_t>> FDebugInfo;
  TkvProgressEvent FOnProgress;
  std::vector<std::pair<std::string, TkvNodeClass>> FRegisterNodes; // sorted by lower-case name
  // The class of the element name met last (nil: none registered): names mostly repeat.
  std::string FLastElementName;
  TkvNodeClass FLastElementClass = nullptr;
  struct TNameIds;
  std::unique_ptr<TNameIds> FNameIds;
  // The attributes of the element being read, added to it together.
  std::vector<std::unique_ptr<TkvNodeSample>> FAttributes;
  // Or, packed, the records, where a decoded value lies in FPackedText (offset and size; npos:
  // the record views the buffer), and the decoded values.
  std::vector<TkvPackedAttribute> FPackedAttributes;
  std::vector<std::pair<size_t, size_t>> FPackedDecoded;
  std::string FPackedText;
  bool FPackAttributes = false;
  std::unique_ptr<TkvNodeList> FROOT;
  TkvObjProcBool FStopped;
  TkvParserWatch* FWatch = nullptr;
  std::string FLastError;
  TTextPlace FErrorPlace;
  std::string FBaseFolder;
  int32_t FDepth = 0;
  int32_t FMaxNesting = MaxNestingDepth;
  int32_t FDocTypeNesting = 0;
  bool FHalt = false;
  bool FNextSourceValidUtf8 = false;
  unsigned FReadThreads = 1;
  bool FPiecesActive = false;
  int32_t FPiecesWasted = 0;
};
