#pragma once
// Helpers of the XML form tests: a document or an entity as XML text and back.
#include <string>
#include <string_view>
#include <vector>

#include "DocTestSupport.h"
#include "foundation/kvXMLNodes.h"
#include "foundation/kvXMLParser.h"

inline constexpr TkvXMLModes XMLFullDocument{xmAddSubEntities, xmAddSectionEntities};

// The document's form as text.
inline std::string DocumentXMLText(TkvDXFConverter* ADoc, TkvXMLModes AMode = XMLFullDocument) {
  TkvParser P;
  ADoc->ToXML(P.CreateRootNode("Drawing", false), AMode);
  return P.SaveToString();
}

// One object's form as text.
inline std::string ObjectXMLText(TkvListObject* AObject, TkvXMLModes AMode = {}) {
  TkvParser P;
  AObject->ToXML(P.CreateRootNode("Root", false), AMode);
  return P.SaveToString();
}

// Parses AText and hands the children of its root element to AUse.
struct TParsedXML {
  explicit TParsedXML(std::string_view AText) { Parser.LoadFromString(AText); }
  TkvNode* Root() const {
    for (int32_t I = 0; I < Parser.GetROOT()->Count(); ++I)
      if (auto* N = dynamic_cast<TkvNode*>(Parser.GetROOT()->GetNode(I));
          N && N->GetNodeType() == ntElement)
        return N;
    return nullptr;
  }
  // The first child element of the root.
  TkvNode* First() const {
    TkvNode* R = Root();
    return R && R->GetChildNodesCount() > 0 ? dynamic_cast<TkvNode*>(R->GetChildNode(0)) : nullptr;
  }
  TkvParser Parser;
};

// Collects the result nodes of a read.
struct TXMLResult : IkvResultNode {
  TXMLResult() { Node.SetFullName("Result"); }
  TkvNode* GetResultNode() const override { return const_cast<TkvNode*>(&Node); }
  // The "Message" of every "Error" child.
  std::vector<std::string> Errors() const {
    std::vector<std::string> R;
    for (int32_t I = 0; I < Node.GetChildNodesCount(); ++I) {
      const TkvNodeSample* C = Node.GetChildNode(I);
      if (C->GetName() != "Error") continue;
      const TkvNodeSample* M = C->GetAttributeByName("Message");
      R.push_back(M ? M->GetValueAsStr() : std::string());
    }
    return R;
  }
  int Count(std::string_view AKind) const {
    int N = 0;
    for (int32_t I = 0; I < Node.GetChildNodesCount(); ++I)
      if (Node.GetChildNode(I)->GetName() == AKind) ++N;
    return N;
  }
  TkvNode Node;
};

// Reads the document form AText (its root's first element) into ADoc.
inline int32_t ReadDocumentXML(TkvDXFConverter* ADoc, std::string_view AText,
                               TXMLResult* AResult = nullptr) {
  TParsedXML X(AText);
  return ADoc->FromXML(X.First(), AResult);
}
