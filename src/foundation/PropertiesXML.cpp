// The XML write and read protocol of TkvListObject.
#include "foundation/Properties.h"

#include "foundation/kvXMLData.h"
#include "foundation/kvXMLNodes.h"

int32_t TkvListObject::ToXMLNode(TkvNode* ANode, TkvXMLModes) {
  if (ANode) ANode->SetEntity(this);
  return 0;
}

// The new child is named by GetXMLNodeName and filled by ToXMLNode. A null parent gives nullptr
// with nothing written.
TkvNode* TkvListObject::ToXML(TkvNode* AParrentNode, TkvXMLModes AMode) {
  if (!AParrentNode) return nullptr;
  std::string name;
  GetXMLNodeName(name);
  TkvNode* node = AParrentNode->AddChildNV(name);
  ToXMLNode(node, AMode);
  return node;
}

// The object's own names win: a class is looked up only when GetXMLIdByName gives 0, so Id stays 0
// only when both lookups fail.
TkvXMLIdRef TkvListObject::ResolveXMLName(std::string_view AName) {
  TkvXMLIdRef ref;
  ref.Id = GetXMLIdByName(AName);
  if (ref.Id == 0)
    if (const TkvClassInfo* cls = FindClassByName(AName)) {
      ref.Id = cXMLIdClass;
      ref.IdClass = cls;
    }
  return ref;
}

// A result of -1 is recorded as an error and reading goes on. A result of 1 ends the read at once,
// so AfterFromXML runs only after a full pass.
int32_t TkvListObject::FromXML(TkvNodeSample* ANode, IkvResultNode* AResult) {
  if (!ANode) return 0;
  TkvNode* resultNode = AResult ? AResult->GetResultNode() : nullptr;
  // Kind 0: the attributes, then kind 1: the children.
  for (uint8_t kind = 0; kind < 2; ++kind) {
    const int32_t count = kind == 0 ? ANode->GetAttributeNodesCount() : ANode->GetChildNodesCount();
    for (int32_t i = 0; i < count; ++i) {
      TkvNodeSample* node = kind == 0 ? ANode->GetAttribNode(i) : ANode->GetChildNode(i);
      if (!node) continue;
      const TkvXMLIdRef ref = ResolveXMLName(node->GetName());
      // Starting at -1 makes an unknown name, or the sub-entities name met as an attribute, count
      // as unsupported without any handler being called.
      int32_t result = -1;
      if (ref.Id == cXMLIdSubEntities) {
        if (kind == 1) result = FromXMLChildren(node, AResult);
      } else if (ref.Id != 0) {
        result = FromXMLAttrib(ref, node, AResult, kind);
      }
      if (result == -1 && AResult) AddXMLError(resultNode, kind, 0, node);
      if (result == 1) return 1;
    }
  }
  AfterFromXML();
  return 0;
}

// Codes without a case of their own are row numbers in XMLPropertyTable and give that row's name;
// past the table the message is empty.
std::string TkvListObject::XMLErrorMessage(uint8_t AKind, uint8_t ACode,
                                           const TkvNodeSample* ASource) {
  switch (ACode) {
  case 0:
    return "Unsupported " + std::string(XMLErrorNodeKinds[AKind == 0 ? 0 : 1]) + " " +
           (ASource ? ASource->GetFullName() : std::string());
  case 1:
    return "The lineweight value is out of range.";
  case 4:
    return "value error";
  case 6:
    return "Not the correct name.";
  case 197:
    return "The globalwidth value is out of range.";
  default:
    return ACode < XMLPropertyCount ? std::string(XMLPropertyTable[ACode].Name) : std::string();
  }
}

// Sources other than elements and attributes are dropped silently, so FromXML can pass on whatever
// node it failed to read.
void TkvListObject::AddXMLError(TkvNode* AResultNode, uint8_t AKind, uint8_t ACode,
                                const TkvNodeSample* ASource) {
  if (!AResultNode || !ASource) return;
  const TkvNodeType type = ASource->GetNodeType();
  if (type != ntElement && type != ntAttribute) return;
  TkvNode* error = AResultNode->AddChildNV("Error");
  error->AddAttribNV("Message", XMLErrorMessage(AKind, ACode, ASource));
  if (ASource->HasPosition()) {
    const TkvNodeSamplePosition p = ASource->GetPosition();
    TkvNodeAttrib* position = error->AddAttribNV("Position");
    position->GetValueData()->SetValueAsPoint(TPoint{p.X, p.Y});
  }
}
