/*
 * Searches a node tree depth-first with a pluggable match test. Find resets the results and calls
 * Walk for each start node; Walk tests the children, appends matches to the shared result vector
 * and recurses until Enough reports the limit. Results are plain pointers into the tree, valid
 * only while those nodes live.
 */
#include "foundation/kvXMLNodes.h"
#include "platform/Text.h"

namespace {

bool SameText(std::string_view A, std::string_view B, bool ACaseSensitive) {
  return ACaseSensitive ? A == B : Utf8SameText(A, B);
}

} // namespace

bool TkvFindByAttribute::Compare(const TkvNodeSample* ANode) const {
  const TkvNodeSample* Attr = ANode->GetAttributeByName(Name);
  if (!Attr) return false;
  // With IgnoreValue the attribute's presence suffices and its value is not read.
  return IgnoreValue || SameText(Attr->GetValueAsStr(), Value, CaseSensitivity);
}

bool TkvFindByNode::Compare(const TkvNodeSample* ANode) const {
  return SameText(ANode->GetName(), Name, CaseSensitivity);
}

TkvNodeIterator::TkvNodeIterator(const TkvNodeList* AList,
                                 std::unique_ptr<TkvFindNodeCustom> AComparer)
    : FComparer(std::move(AComparer)), FRootNotes(AList) {}

TkvNodeIterator::TkvNodeIterator(const TkvNodeSample* ANode,
                                 std::unique_ptr<TkvFindNodeCustom> AComparer)
    : FComparer(std::move(AComparer)), FROOT(ANode) {
  if (ANode && ANode->GetNodeType() == ntElement) FRootNotes = ANode->GetNodeList(ntElement);
}

bool TkvNodeIterator::Walk(const TkvNodeSample* ANode) {
  if (FFindNotAll) FFindTree.push_back(ANode);
  const size_t Before = FFindNodes.size();
  const int32_t Count = ANode->GetChildNodesCount();
  for (int32_t i = 0; i < Count && !Enough(); ++i) {
    TkvNodeSample* Child = ANode->GetChildNode(i);
    if (FComparer->Compare(Child)) {
      FFindNodes.push_back(Child);
      if (Enough()) break;
    }
    Walk(Child);
  }
  const bool Found = FFindNodes.size() > Before;
  // A branch without a match drops off the path. Starting at a, a match at a/b/c leaves a, b: the
  // match itself is not included.
  if (FFindNotAll && !Found) FFindTree.pop_back();
  return Found;
}

int32_t TkvNodeIterator::Find(int32_t AFindCount) {
  FFindCount = AFindCount;
  FFindNodes.clear();
  if (FFindNotAll) {
    // Overrides AFindCount, even a negative one, since the path describes a single match.
    FFindCount = 1;
    FFindTree.clear();
  }
  if (!FComparer) return 0;
  if (FRootNotes) {
    for (int32_t i = 0; i < FRootNotes->Count() && !Enough(); ++i)
      Walk(FRootNotes->GetNode(i));
  } else if (FROOT) {
    Walk(FROOT);
  }
  return int32_t(FFindNodes.size());
}
