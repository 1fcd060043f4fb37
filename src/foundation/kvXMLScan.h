#pragma once
// A quick walk over the markup of an XML text as TkvParser reads it, making no nodes: for a reader
// that must know the outline of a document before its tree is complete.
#include <cstdint>
#include <string_view>

class TkvXMLScanVisitor {
public:
  virtual ~TkvXMLScanVisitor() = default;
  // An element named AName at ADepth (0: the document's own level).
  virtual void Element(std::string_view AName, int32_t ADepth) = 0;
  // The end of the element opened last at ADepth (at once for an empty one).
  virtual void ElementEnd(int32_t ADepth) = 0;
  // A comment or processing instruction at ADepth.
  virtual void OtherNode(int32_t ADepth) = 0;
};

// False where the text holds what this walk does not follow as the parser would: declarations
// and character data sections, an encoding the parser would decode the text from, markup the
// parser reads by its tolerant rules only, nesting past the parser's limit, and an end inside a
// tag or an open element. The visitor has then seen part of the text only.
bool ScanXMLElements(std::string_view AText, TkvXMLScanVisitor& AVisitor);
