// The XML form of block references: inserts, multiple inserts and multilines.
#include "foundation/kvNumberText.h"
#include "foundation/kvNumberTextEdit.h"
#include "foundation/kvXMLNodes.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFEntityDocument.h"
#include "model/entities/Insert.h"
#include "model/entities/MInsert.h"
#include "model/entities/MLine.h"
#include "model/kvXMLForm.h"

// ---- TkvDXFInsert ------------------------------------------------------------------------------

void TkvDXFInsert::GetXMLNodeName(std::string& AName) const {
  // A scene element number above zero changes only the node's name; zero or less keeps the
  // inherited one.
  if (GetSceneElement() > 0)
    AName = "pwlSceneElement";
  else
    TkvDXFCustomVertex::GetXMLNodeName(AName);
}

int32_t TkvDXFInsert::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  // The base part is written first and its result is returned unchanged. Without a node nothing
  // more is written.
  const int32_t R = TkvDXFCustomVertex::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  // Help mode writes the block name empty without looking at the block. Otherwise the attribute is
  // left out when the insert has no block.
  if (W.Help())
    W.Str(xiBlockName, {});
  else if (const TkvDXFBlock* B = GetBlock())
    W.Str(xiBlockName, B->GetName());
  W.Point(xiExtrusion, GetExtrusion());
  W.Double(xiAngle, GetAngle());
  W.Point(xiPScale, GetScale());
  return R;
}

int32_t TkvDXFInsert::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                    IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFCustomVertex::FromXMLAttrib(AId, ANode, AResult, AKind);
  // A result of -1 means that the base did not take the attribute. Any other result is final, so
  // an id the base handles never reaches the switch below.
  if (R != -1) return R;
  const TkvXMLValue V(ANode, AResult);
  switch (AId.Id) {
  case xiBlockName: {
    TkvDXFConverter* Doc = GetConverter();
    const std::string Text = V.Text();
    TkvDXFBlock* Block = nullptr;
    // A handle reference loses its first character and the rest is read as a hexadecimal handle,
    // looked up in the blocks section only. The cast turns an entity that is not a block into
    // nullptr. Other text is looked up as a block name.
    if (IsHandleReference(Text)) {
      TkvDXFEntity* Blocks = kvDoc::GetSection(Doc, csBlocks);
      Block = Blocks ? dynamic_cast<TkvDXFBlock*>(
                           Blocks->FindEntByHandle(HexStrToHandle(Text.substr(1), 0)))
                     : nullptr;
    } else {
      Block = FindBlock(Doc, Text);
    }
    // A name that names no block leaves the reference as it was.
    if (Block) SetBlock(Block);
    // The attribute counts as handled even when no block was found.
    return 0;
  }
  case xiExtrusion:
    return V.Point([&](const TFPoint& P) { SetExtrusion(P); });
  case xiAngle:
    return V.Double([&](double A) { SetAngle(A); });
  case xiPScale:
    return V.Point([&](const TFPoint& P) { SetScale(P); });
  default:
    return -1;
  }
}

// ---- TkvCADMInsert -----------------------------------------------------------------------------

int32_t TkvCADMInsert::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFInsert::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  W.Int(xiColumnCount, GetNumCols());
  W.Int(xiRowCount, GetNumRows());
  W.Double(xiColSpacing, GetColSpacing());
  W.Double(xiRowSpacing, GetRowSpacing());
  return R;
}

int32_t TkvCADMInsert::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                     IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFInsert::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
  // The array is read back too: without it a round trip would turn it into one reference.
  const TkvXMLValue V(ANode, AResult);
  switch (AId.Id) {
  case xiColumnCount:
    // Both counts are passed with the bounds 1 to 65535, so a value within them fits int32_t.
    return V.Int(1, 65535, [&](int64_t N) { SetNumCols(int32_t(N)); });
  case xiRowCount:
    return V.Int(1, 65535, [&](int64_t N) { SetNumRows(int32_t(N)); });
  case xiColSpacing:
    return V.Double([&](double S) { SetColSpacing(S); });
  case xiRowSpacing:
    return V.Double([&](double S) { SetRowSpacing(S); });
  default:
    return -1;
  }
}

// ---- TkvCADMLine -------------------------------------------------------------------------------

int32_t TkvCADMLine::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFInsert::ToXMLNode(ANode, AMode);
  if (ANode) TkvXMLWriter(ANode, AMode).Int(xiJustify, GetJustify());
  return R;
}

int32_t TkvCADMLine::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                   IkvResultNode* AResult, uint8_t AKind) {
  // Tested before the base call, because TkvDXFInsert would look the name up and replace the
  // block. Returning 0 reports the attribute as handled.
  if (AId.Id == xiBlockName) return 0; // the block is the multiline's own
  const int32_t R = TkvDXFInsert::FromXMLAttrib(AId, ANode, AResult, AKind);
  // Passes on the base's answer, which is still -1 for an id that neither class knows.
  if (R != -1 || AId.Id != xiJustify) return R;
  // The bounds are those of uint8_t, so the cast keeps the value.
  return TkvXMLValue(ANode, AResult).Int(0, 255, [&](int64_t J) { SetJustify(uint8_t(J)); });
}
