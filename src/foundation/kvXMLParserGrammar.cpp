// The tolerant grammar: how the parser reads a node header and how each node class reads the
// markup that follows it.
#include <algorithm>
#include <cstring>

#include "foundation/kvXMLGrammarChars.h"
#include "foundation/kvXMLParser.h"
#include "foundation/kvXMLParserPieces.h"
#include "platform/Text.h"

namespace {

using kvxml::IsLetter;
using kvxml::NameEnd;
using kvxml::SkipWhiteSpace;

// What the marks after '<' have shown so far; ReadNode lets a later mark replace an earlier one,
// as '[' after '!' turns a declaration into CDATA.
enum TTagKind { tkElement, tkProcessing, tkDeclaration, tkCData, tkComment };

// A value's tab and line-end characters; with AAmpersand its references' starts too. (One pass:
// find_first_of would look each character up in the set.)
bool HasSpecialChar(std::string_view V, bool AAmpersand) {
  return std::any_of(V.begin(), V.end(), [AAmpersand](char C) {
    return C == '\t' || C == '\r' || C == '\n' || (AAmpersand && C == '&');
  });
}

// Attribute values as XML reads them: a line end (CR LF, CR or LF) and a tab each become one
// space; references written for those characters keep them, as they are decoded afterwards.
std::string NormalizeAttributeSpace(std::string_view V) {
  std::string R(V);
  size_t Out = 0;
  for (size_t I = 0; I < R.size(); ++I) {
    const char C = R[I];
    // The line feed that follows writes the one space for the pair. Out never runs ahead of I, so
    // the string can be rewritten in place: "a", CR LF, "b", tab, "c" becomes "a b c".
    if (C == '\r' && I + 1 < R.size() && R[I + 1] == '\n') continue;
    R[Out++] = (C == '\t' || C == '\r' || C == '\n') ? ' ' : C;
  }
  R.resize(Out);
  return R;
}

} // namespace

// Reads a node's header and makes the node; the cursor is left just behind the name, or on a
// comment's second '-'. The caller must then call LoadFromParser, which goes on from exactly
// there.
std::unique_ptr<TkvNodeSample> TkvParser::ReadNode() {
  if (FHalt) return nullptr;
  if (Stopped()) {
    // Raising the halt flag makes the enclosing readers stop as well, without an error message.
    FHalt = true;
    return nullptr;
  }
  const std::string_view B = FBuffer;
  const size_t Size = B.size();
  if (FCursor < Size) {
    // Characters before the next '<' are skipped. Inside an element ReadTextRun has taken them
    // already; at the document's level they are dropped.
    const void* Lt = std::memchr(B.data() + FCursor, '<', Size - FCursor);
    FCursor = Lt ? size_t(static_cast<const char*>(Lt) - B.data()) : Size;
  }
  TTagKind Kind = tkElement;
  bool EndTag = false;
  size_t NameStart = Size, NameStop = Size;
  // Marks are gathered until a name starts. Characters that mean nothing here, the '<' itself
  // among them, are stepped over, so spaces before the name do no harm.
  while (FCursor < Size) {
    const char C = B[FCursor];
    if (C == '/') {
      EndTag = true;
    } else if (C == '?') {
      Kind = tkProcessing;
    } else if (C == '!') {
      Kind = tkDeclaration;
    } else if (C == '[') {
      // The scan goes on to the word CDATA, which is taken as the name, so the cursor stops before
      // the second '['.
      Kind = tkCData;
    } else if (C == '-') {
      if (Kind == tkDeclaration && FCursor + 1 < Size && B[FCursor + 1] == '-') {
        Kind = tkComment;
        ++FCursor; // on the second '-'
        NameStart = NameStop = FCursor;
        break;
      }
      // A '-' that does not open a comment is taken as the first character of an element's name.
      Kind = tkElement;
      NameStart = FCursor;
      NameStop = FCursor = NameEnd(B, FCursor + 1);
      break;
    } else if (IsLetter(C)) {
      NameStart = FCursor;
      NameStop = FCursor = NameEnd(B, FCursor + 1);
      break;
    }
    ++FCursor;
  }
  const std::string_view Name =
      NameStart < Size ? B.substr(NameStart, NameStop - NameStart) : std::string_view();

  std::unique_ptr<TkvNodeSample> Node;
  switch (Kind) {
  case tkCData:
    Node = std::make_unique<TkvNodeCDATA>();
    break;
  case tkComment:
    Node = std::make_unique<TkvNodeComment>();
    break;
  case tkProcessing:
    Node = std::make_unique<TkvNodeDocument>();
    NameNode(*Node, Name);
    break;
  case tkDeclaration:
    if (Utf8SameText(Name, "DOCTYPE")) {
      Node = std::make_unique<TkvNodeDocType>();
    } else if (Utf8SameText(Name, "ENTITY")) {
      Node = std::make_unique<TkvNodeEntity>();
    } else {
      // Other declarations become plain nodes of the same type as a document type, so the type
      // alone does not tell them apart: DocumentLoop tests the name and the class too.
      Node = std::make_unique<TkvNode>();
      Node->SetNodeType(ntDocType);
      NameNode(*Node, Name);
    }
    break;
  case tkElement: {
    // The name is empty only when the text ended before one began.
    if (Name.empty()) return nullptr;
    if (TkvNodeClass Class = FindElementClass(Name)) Node = Class();
    // Also covers a registered class whose function returns null.
    if (!Node) Node = std::make_unique<TkvNode>();
    NameNode(*Node, Name);
    Node->SetNodeType(ntElement);
    // An end tag gets a node too; whoever reads the enclosing content recognizes it by this flag.
    Node->SetEndTag(EndTag);
    break;
  }
  }
  if (FDebugInfo) SetNodePosition(*Node, Name.size());
  // The step is measured from the last report, so one long jump of the cursor gives one report.
  if (FCursor > FBufferReaded + FBufferStep) {
    FBufferReaded = FCursor;
    Progress(psRunning, int32_t(std::min<size_t>(FCursor, INT32_MAX)),
             int32_t(std::min<size_t>(Size, INT32_MAX)));
  }
  return Node;
}

bool TkvParser::ReadAttributeText(std::string_view& ARaw) {
  const std::string_view B = FBuffer;
  SkipWhiteSpace(B, FCursor);
  if (FCursor >= B.size() || B[FCursor] != '=') return false;
  ++FCursor;
  SkipWhiteSpace(B, FCursor);
  if (FCursor >= B.size() || !IsQuoteChar(B[FCursor])) return false;
  // The value ends at the same kind of quote that opened it, so the other kind may stand inside.
  // ARaw is set only on success and views the buffer.
  const size_t Close = B.find(B[FCursor], FCursor + 1);
  if (Close == std::string_view::npos) {
    // No closing quote: the value stays empty; go on after the quote and one more character.
    FCursor = std::min(FCursor + 2, B.size());
    return false;
  }
  ARaw = B.substr(FCursor + 1, Close - FCursor - 1);
  FCursor = Close + 1;
  return true;
}

void TkvParser::ReadAttributeValue(TkvNodeSample& ANode) {
  std::string_view Raw;
  // The value is scanned even for a node without value data, so that the cursor still moves past
  // it.
  if (!ReadAttributeText(Raw)) return;
  if (TkvData* D = ANode.GetValueData()) {
    // Most values hold no line breaks or tabs: they are decoded straight from the buffer.
    if (!HasSpecialChar(Raw, false))
      D->SetValueAsText(Raw);
    else
      D->SetValueAsText(NormalizeAttributeSpace(Raw));
  }
}

// Adds a record and its place in FPackedDecoded under the same index. A decoded value is kept as
// offset and size, because FPackedText may move in memory while later attributes are appended;
// ReadElementContent turns these into views once the tag is read.
void TkvParser::PackAttribute(std::string_view AFullName) {
  const size_t Colon = AFullName.find(':');
  TkvPackedAttribute A;
  A.PrefixIndex = Colon == std::string_view::npos ? 0 : NameId(AFullName.substr(0, Colon));
  A.NameIndex = NameId(Colon == std::string_view::npos ? AFullName : AFullName.substr(Colon + 1));
  std::pair<size_t, size_t> Decoded{std::string::npos, 0};
  std::string_view Raw;
  A.HasValue = ReadAttributeText(Raw);
  // As ReadAttributeValue decodes it: most values are views of the buffer.
  if (A.HasValue && HasSpecialChar(Raw, true)) {
    std::string Text =
        !HasSpecialChar(Raw, false) ? std::string(Raw) : NormalizeAttributeSpace(Raw);
    // Decoding follows the space rule, so a line end written as a reference survives while a
    // literal one has become a space.
    if (Text.find('&') != std::string::npos) Text = DecodeXMLEntities(Text);
    Decoded = {FPackedText.size(), Text.size()};
    FPackedText += Text;
    Raw = {};
  }
  A.Value = Raw;
  FPackedAttributes.push_back(A);
  FPackedDecoded.push_back(Decoded);
}

// Starts behind the element's name and reads the tag, then the content, calling itself through
// LoadFromParser for child elements. End tags pass through here too and return once their tag is
// read.
void TkvParser::ReadElementContent(TkvNode& ANode) {
  const std::string_view B = FBuffer;
  // A value may follow the element's name directly, before any attribute.
  ReadAttributeValue(ANode);
  // In the tag: attributes up to '>', added to the node together. (A node that fails to read
  // is dropped whole, so nothing waits here on failure.)
  FAttributes.clear();
  // Positions are kept on attribute nodes, which packed records do not have.
  const bool Packed = FPackAttributes && !FDebugInfo;
  if (Packed) {
    FPackedAttributes.clear();
    FPackedDecoded.clear();
    FPackedText.clear();
  }
  while (!Eof()) {
    const char C = B[FCursor];
    if (C == '/') {
      // A '/' anywhere between the attributes closes the element; the scan still runs on to the
      // '>'.
      ANode.SetClosed(true);
      ++FCursor;
    } else if (C == '>') {
      ++FCursor;
      break;
    } else if (IsLetter(C)) {
      const size_t Start = FCursor;
      FCursor = NameEnd(B, FCursor + 1);
      const std::string_view Name = B.substr(Start, FCursor - Start);
      // The attribute named NodeValue gives the element its own value instead of becoming an
      // attribute, so it is read through a node even when packing.
      if (Packed && Name != "NodeValue") {
        PackAttribute(Name);
        continue;
      }
      auto Attr = std::make_unique<TkvNodeAttrib>();
      NameNode(*Attr, Name);
      if (FDebugInfo) SetNodePosition(*Attr, FCursor - Start);
      ReadAttributeValue(*Attr);
      if (Name == "NodeValue")
        ANode.GetValueData()->Assign(*Attr->GetValueData());
      else
        FAttributes.push_back(std::move(Attr));
    } else {
      ++FCursor;
    }
  }
  // Has to come before the content: FAttributes and the packed buffers are shared by all levels,
  // and the first child element read clears them.
  ANode.AddAttribs(FAttributes);
  if (Packed && !FPackedAttributes.empty()) {
    for (size_t I = 0; I < FPackedAttributes.size(); ++I)
      if (const auto [At, Size] = FPackedDecoded[I]; At != std::string::npos)
        FPackedAttributes[I].Value = std::string_view(FPackedText).substr(At, Size);
    ANode.SetPackedAttributes(FPackedAttributes);
  }
  // A closed element and an end tag have no content. Only a text that ends within an open tag is
  // noted as an error.
  if (Eof() || ANode.IsClosed() || ANode.IsEndTag()) {
    if (FCursor >= B.size() && !ANode.IsClosed() && !ANode.IsEndTag()) NoteErrorPlace(FCursor);
    return;
  }

  // Content: text runs and child nodes up to an end tag.
  if (FDepth >= FMaxNesting) {
    Halt("XML elements nested deeper than " + std::to_string(FMaxNesting) + " levels");
    return;
  }
  // Depth 0 means that the element stands at the document's own level.
  if (FWatch && FDepth == 0) FWatch->ContentStarted(ANode);
  ++FDepth;
  // A long content is read in pieces on other threads as well, once a few children show that
  // it is made of many.
  constexpr int32_t cChildrenBeforePieces = 8;
  std::unique_ptr<TkvParserPieces> Pieces;
  int32_t Children = 0;
  std::string Run;
  while (!Eof()) {
    const std::string Text = ReadTextRun(Run);
    // Text runs between children are joined into the one text of the element.
    if (!Text.empty()) ANode.GetTextData()->AppendStr(Text);
    if (Pieces)
      if (const TkvParserPieces::TTakeOver Taken = Pieces->TakeOver(ANode);
          Taken != TkvParserPieces::toNone) {
        // The content is finished; any other result than toNone goes on with the next text run
        // instead of reading a child here.
        if (Taken == TkvParserPieces::toEnded) break;
        continue;
      }
    std::unique_ptr<TkvNodeSample> Child = ReadNode();
    if (!Child) break;
    Child->LoadFromParser(*this);
    // Any end tag closes the innermost open element, as its name is not compared. Its node is
    // dropped, while LoadFromParser has already moved the cursor past it.
    if (Child->IsEndTag()) {
      ANode.SetClosed(true);
      break;
    }
    AddContentChild(ANode, std::move(Child));
    // Tested for equality, so pieces are tried at most once for an element, just after its eighth
    // child.
    if (++Children == cChildrenBeforePieces && FReadThreads > 1 && !FPiecesActive && !FDebugInfo &&
        !FOnProgress)
      Pieces = TkvParserPieces::Start(*this);
  }
  // An exception skips this; Load sets the depth back to 0 when it starts.
  --FDepth;
  // The text ended inside the element.
  if (!ANode.IsClosed() && FCursor >= B.size()) NoteErrorPlace(FCursor);
}

void TkvParser::AddContentChild(TkvNode& ANode, std::unique_ptr<TkvNodeSample> AChild) {
  // The reference is taken before the pointer is given away, as the child is still needed for the
  // calls below.
  TkvNodeSample& C = *AChild;
  ANode.AddChild(std::move(AChild));
  ANode.ChildAdded(&C);
  // The depth was raised for the content being read, so 1 here means a child of a top-level
  // element.
  if (FWatch && FDepth == 1) FWatch->ChildAdded(C);
}

std::string TkvParser::ReadTextRun(std::string& AScratch) {
  const std::string_view B = FBuffer;
  const void* Lt = std::memchr(B.data() + FCursor, '<', B.size() - FCursor);
  const size_t RunEnd = Lt ? size_t(static_cast<const char*>(Lt) - B.data()) : B.size();
  AScratch.clear();
  for (size_t i = FCursor; i < RunEnd; ++i)
    if (uint8_t(B[i]) > 13) AScratch += B[i];
  FCursor = RunEnd;
  return AScratch.empty() ? std::string() : DecodeXMLEntities(AScratch);
}

// Gives the offset of the '<'. ALimit bounds the line feed, so the result can be ALimit itself.
// End tags, comments and declarations do not count, as no letter follows their '<'.
size_t TkvParser::LineStartingElement(std::string_view ABuffer, size_t AFrom, size_t ALimit) {
  ALimit = std::min(ALimit, ABuffer.size());
  while (AFrom < ALimit) {
    const void* Nl = std::memchr(ABuffer.data() + AFrom, '\n', ALimit - AFrom);
    if (!Nl) break;
    const size_t At = size_t(static_cast<const char*>(Nl) - ABuffer.data()) + 1;
    if (At + 1 < ABuffer.size() && ABuffer[At] == '<' && IsLetter(ABuffer[At + 1])) return At;
    AFrom = At;
  }
  return std::string_view::npos;
}

// Reads as the loop in ReadElementContent does, but collects into the piece and records in Kind
// why it stopped and in Cursor where. The first kind set stands if the text simply runs out.
void TkvParser::ReadPiece(TkvParserPiece& APiece) {
  std::string Run;
  APiece.Kind = peEndOfText;
  while (!Eof()) {
    std::string Text = ReadTextRun(Run);
    // Each text is stored with the number of children before it, which keeps its place among them.
    if (!Text.empty()) APiece.Texts.emplace_back(APiece.Children.size(), std::move(Text));
    // Landing exactly on the end shows that the next piece starts where this content goes on.
    if (FCursor == APiece.End) {
      APiece.Kind = peNextPiece;
      break;
    }
    std::unique_ptr<TkvNodeSample> Child = ReadNode();
    if (!Child) {
      APiece.Kind = peNoNode;
      break;
    }
    Child->LoadFromParser(*this);
    // A child cut short by a halt is not added.
    if (FHalt) break;
    if (Child->IsEndTag()) {
      APiece.Kind = peEndTag;
      break;
    }
    APiece.Children.push_back(std::move(Child));
    // The last child reached past the end, so the place chosen for the next piece lay inside that
    // child.
    if (FCursor > APiece.End) {
      APiece.Kind = peOverran;
      break;
    }
  }
  // Overrides the other kinds, because ReadNode also returns nothing after a halt.
  if (FHalt) APiece.Kind = peHalted;
  APiece.Cursor = FCursor;
}

// ---- LoadFromParser of the node classes --------------------------------------------------------

void TkvNode::LoadFromParser(TkvParser& AParser) {
  AParser.ReadElementContent(*this);
}

void TkvNodeAttrib::LoadFromParser(TkvParser& AParser) {
  AParser.ReadAttributeValue(*this);
}

void TkvNodeComment::LoadFromParser(TkvParser& AParser) {
  const std::string_view B = AParser.GetBuffer();
  size_t Pos = AParser.GetCursor();
  if (Pos < B.size()) ++Pos; // the second '-'
  AParser.SetCursor(Pos);
  const size_t End = B.find("-->", Pos);
  // The terminator is consumed, so that inside an element it does not end up in the text.
  if (End != std::string_view::npos && End > Pos) {
    FValue.SetValueAsText(B.substr(Pos, End - Pos));
    AParser.SetCursor(End + 3);
    return;
  }
  // Without a usable "-->" the comment runs to the next '>'. If there is none either, the value
  // stays as it was and reading goes on behind the opening.
  const size_t Gt = B.find('>', Pos);
  if (Gt != std::string_view::npos) {
    FValue.SetValueAsText(B.substr(Pos, Gt - Pos));
    AParser.SetCursor(Gt + 1);
  }
}

void TkvNodeCDATA::LoadFromParser(TkvParser& AParser) {
  const std::string_view B = AParser.GetBuffer();
  // ReadNode stopped behind the word CDATA, so this finds the second '[', after which the data
  // begins.
  size_t Start = B.find('[', AParser.GetCursor());
  Start = Start == std::string_view::npos ? AParser.GetCursor() : Start + 1;
  size_t End = B.find("]]", Start);
  if (End == std::string_view::npos) {
    // A ']' among the last two characters also ends the section.
    const size_t Last = B.rfind(']');
    // Otherwise an unended section gets an empty value, and what follows its start is read as
    // ordinary markup.
    End = Last != std::string_view::npos && Last >= Start && Last + 2 >= B.size() ? Last : Start;
  }
  GetValueData()->SetValueAsText(B.substr(Start, End - Start));
  // Past "]]>", so that inside an element the terminator does not end up in the text.
  size_t After = End;
  // Each step is optional, as the text may end within the terminator.
  if (After < B.size() && B[After] == ']') ++After;
  if (After < B.size() && B[After] == ']') ++After;
  if (After < B.size() && B[After] == '>') ++After;
  AParser.SetCursor(After);
}

// Collects what stands between the brackets and parses it as a document of its own, whose root
// nodes become the values that ApplyDeclaredEntities searches.
void TkvNodeDocType::LoadFromParser(TkvParser& AParser) {
  const std::string_view B = AParser.GetBuffer();
  size_t Pos = AParser.GetCursor();
  int32_t Depth = 0;
  std::string Subset;
  for (; Pos < B.size(); ++Pos) {
    const char C = B[Pos];
    // A '>' inside the brackets ends a declaration, not the document type.
    if (C == '>' && Depth == 0) {
      ++Pos;
      break;
    }
    if (C == '[')
      ++Depth;
    else if (C == ']')
      Depth = std::max(0, Depth - 1);
    else if (Depth > 0)
      Subset += C;
  }
  AParser.SetCursor(Pos);
  FValues->ClearNodes();
  if (Subset.empty()) return;
  GetValueData()->SetValueAsText(Subset);
  // A subset can contain another document type, and each one nests a further parser. At the limit
  // the subset is kept as text but not parsed.
  if (AParser.GetDocTypeNesting() >= TkvParser::MaxDocTypeNesting) return;
  try {
    TkvParser Nested;
    Nested.Assign(AParser);
    Nested.SetDocTypeNesting(AParser.GetDocTypeNesting() + 1);
    Nested.LoadFromString(Subset);
    // Moves the nodes out before the nested parser is destroyed with its tree. The load's result
    // is not asked for, so declarations read before an error are kept.
    FValues->TakeAll(*Nested.GetROOT());
  } catch (...) {
    // A broken internal subset only costs the declarations.
    FValues->ClearNodes();
  }
}

void TkvNodeEntity::LoadFromParser(TkvParser& AParser) {
  const std::string_view B = AParser.GetBuffer();
  size_t Pos = AParser.GetCursor();
  while (Pos < B.size() && !IsLetter(B[Pos]))
    ++Pos;
  const size_t NameStart = Pos;
  Pos = NameEnd(B, Pos);
  const std::string_view Name = B.substr(NameStart, Pos - NameStart);
  while (Pos < B.size() && (IsWhiteSpaceChar(B[Pos]) || B[Pos] == '>'))
    ++Pos;
  AParser.SetCursor(Pos);
  // Something other than a quoted value follows the name, such as the keyword of an external
  // entity: the node stays without a name.
  if (Name.empty() || Pos >= B.size() || !IsQuoteChar(B[Pos])) return;
  const size_t Close = B.find(B[Pos], Pos + 1);
  if (Close == std::string_view::npos) return;
  AParser.SetCursor(Close + 1);
  if (Close == Pos + 1) return;
  // The name is set only together with a value, since ApplyDeclaredEntities takes a node without a
  // name as one to skip.
  SetName(Name);
  GetValueData()->SetValueAsText(B.substr(Pos + 1, Close - Pos - 1));
}
