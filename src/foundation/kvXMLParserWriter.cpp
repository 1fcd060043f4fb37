// How each node class writes its markup: UTF-8 lines, two spaces of indentation per level, CR LF.
#include "foundation/kvXMLParser.h"
#include "platform/Streams.h"

namespace {

// Each attribute brings its own leading space, so the caller appends the list straight after the
// name or NodeValue, and an empty list adds nothing.
void WriteAttributes(const TkvNodeSample& ANode, std::string& S, bool AEncode) {
  for (const TkvNodeSample* Attr : ANode.GetAttributesEnumerable()) {
    S += ' ';
    S += EncodeXMLEntities(Attr->GetName());
    S += "=\"";
    // Elements ask for the encoded markup form; the document declaration passes false, and its
    // values go out as GetValueAsStr gives them.
    S += AEncode ? Attr->GetValueMarkup() : Attr->GetValueAsStr();
    S += '"';
  }
}

} // namespace

void TkvNodeSample::WriteToStream(TStream& AStream) const {
  std::string S;
  WriteIndent(S);
  S += '<' + EncodeXMLEntities(GetName()) + "/>\r\n";
  AStream.WriteString(S);
}

void TkvNodeComment::WriteToStream(TStream& AStream) const {
  AStream.WriteString("<!--" + GetValueMarkup() + "-->\r\n");
}

void TkvNodeAttrib::WriteToStream(TStream& AStream) const {
  std::string S;
  WriteIndent(S);
  S += '<' + EncodeXMLEntities(GetName());
  // The test is on the type, not on the text: a typed value whose markup is empty still writes
  // NodeValue, while TkvNode leaves an empty one out.
  if (GetValueData()->GetDataType() != dtUndefined) S += " NodeValue=\"" + GetValueMarkup() + '"';
  S += "/>\r\n";
  AStream.WriteString(S);
}

void TkvNode::WriteToStream(TStream& AStream) const {
  std::string S;
  WriteIndent(S);
  const std::string Name = EncodeXMLEntities(GetName());
  S += '<';
  S += Name;
  std::string Value = GetValueMarkup();
  if (!Value.empty()) S += " NodeValue=\"" + Value + '"';
  WriteAttributes(*this, S, true);
  const std::string Text = FText ? FText->GetValueAsText() : std::string();
  const bool Children = GetChildNodesCount() > 0;
  if (!Children && Text.empty()) {
    S += "/>\r\n";
    AStream.WriteString(S);
    return;
  }
  S += '>';
  S += Text;
  if (Children) {
    S += "\r\n";
    AStream.WriteString(S);
    for (const TkvNodeSample* Child : GetChildsEnumerable())
      Child->WriteToStream(AStream);
    // The opening tag is already in the stream; without the clear it would be written twice. A
    // node with text alone skips this block, so its tags and text share one line.
    S.clear();
    WriteIndent(S);
  }
  S += "</" + Name + ">\r\n";
  AStream.WriteString(S);
}

void TkvNodeDocument::WriteToStream(TStream& AStream) const {
  const std::string Name = GetName();
  if (Name.empty()) return;
  std::string S;
  WriteIndent(S);
  S += '<';
  // A name held as xml or as ?xml gives the same opening; front is defined because an empty name
  // has returned above.
  if (Name.front() != '?') S += '?';
  S += Name;
  WriteAttributes(*this, S, false);
  S += "?>\r\n";
  AStream.WriteString(S);
}

void TkvNodeCDATA::WriteToStream(TStream& AStream) const {
  // "]]>" cannot stand inside a section: split it across two.
  std::string Value = GetValueAsStr(), Body;
  for (size_t Pos = 0;;) {
    size_t End = Value.find("]]>", Pos);
    if (End == std::string::npos) {
      Body.append(Value, Pos, std::string::npos);
      break;
    }
    // Both brackets stay in this section and the > opens the next: a]]>b is cut into a]] and >b,
    // so joining the sections gives the value back.
    Body.append(Value, Pos, End - Pos + 2);
    Body += "]]><![CDATA[";
    Pos = End + 2;
  }
  std::string S;
  WriteIndent(S);
  AStream.WriteString(S + "<![CDATA[" + Body + "]]>\r\n");
}

void TkvNodeEntity::WriteToStream(TStream& AStream) const {
  if (GetNameIndex() == 0) return; // an external or parameter entity that was not kept
  std::string S;
  WriteIndent(S);
  std::string Value = GetValueAsStr();
  const char Quote = Value.find('"') == std::string::npos ? '"' : '\'';
  AStream.WriteString(S + "<!ENTITY " + GetName() + ' ' + Quote + Value + Quote + ">\r\n");
}

void TkvNodeDocType::WriteToStream(TStream& AStream) const {
  std::string S;
  WriteIndent(S);
  // A null list and an empty one give the same short form, and past this point FValues can be
  // dereferenced.
  if (!FValues || FValues->Count() == 0) {
    AStream.WriteString(S + "<!DOCTYPE>\r\n");
    return;
  }
  AStream.WriteString(S + "<!DOCTYPE [\r\n");
  for (const TkvNodeSample* Decl : TkvNodeEnumerator(FValues.get()))
    Decl->WriteToStream(AStream);
  AStream.WriteString(S + "]>\r\n");
}
