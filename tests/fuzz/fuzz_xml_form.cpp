// A drawing's XML form read into a new document (whole forms and loose nodes alike) and the
// document written back as XML.
#include "foundation/kvXMLNodes.h"
#include "foundation/kvXMLParser.h"
#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"
#include "model/DXFConv.h"
#include "model/DXFConvXML.h"
#include "model/kvModelInitialize.h"

namespace {

struct TResult : IkvResultNode {
  TkvNode Node;
  TkvNode* GetResultNode() const override { return const_cast<TkvNode*>(&Node); }
};

} // namespace

KV_FUZZ_ENTRY(fuzz_xml_form) {
  kvModelInitialize();
  TMemoryStream S = kvfuzz::StreamOf(Data, Size);
  TkvParser Parser;
  Parser.LoadFromStream(S);
  TkvDXFConverter* Doc = TkvDXFConverter::New();
  for (int32_t I = 0; I < Parser.GetROOT()->Count(); ++I) {
    auto* Root = dynamic_cast<TkvNode*>(Parser.GetROOT()->GetNode(I));
    if (!Root || Root->GetNodeType() != ntElement) continue;
    TResult R;
    try {
      Doc->FromXML(Root, &R);
    } catch (const EkvXMLSectionError&) {
      // a section node that names no section ends the read
    }
  }
  TkvParser Out;
  Doc->ToXML(Out.CreateRootNode("Drawing", false), {xmAddSubEntities, xmAddSectionEntities});
  (void)Out.SaveToString();
  Doc->Release();
  return 0;
}
