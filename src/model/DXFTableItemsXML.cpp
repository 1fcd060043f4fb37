// The XML form of named entries, layers, named groups, tables, blocks and block records.
#include "foundation/kvGeometry.h"
#include "foundation/kvXMLNodes.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFTableItems.h"
#include "model/kvXMLForm.h"

// ---- TkvDXFOwneredItem -------------------------------------------------------------------------

int32_t TkvDXFOwneredItem::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  // The inherited attributes are written first, and their result is returned even when there is no
  // node to write to.
  const int32_t R = TkvDXFEntity::ToXMLNode(ANode, AMode);
  if (ANode) TkvXMLWriter(ANode, AMode).Str(xiName, GetName());
  return R;
}

int32_t TkvDXFOwneredItem::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                         IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFEntity::FromXMLAttrib(AId, ANode, AResult, AKind);
  // An inherited result of -1 means that no base class knew the attribute; any other result is
  // final and is passed on. The readers below follow the same rule.
  if (R != -1 || AId.Id != xiName) return R;
  // The virtual SetName applies the rules of the actual class, so a line type read as "ByBlock" is
  // stored as "BYBLOCK".
  return TkvXMLValue(ANode, AResult).Str([&](const std::string& S) { SetName(S); });
}

// ---- TkvDXFCustomColor -------------------------------------------------------------------------

int32_t TkvDXFCustomColor::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFPenTableItem::ToXMLNode(ANode, AMode);
  if (ANode) TkvXMLWriter(ANode, AMode).Color(xiColor, GetColorCAD());
  return R;
}

int32_t TkvDXFCustomColor::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                         IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFPenTableItem::FromXMLAttrib(AId, ANode, AResult, AKind);
  // The colour is tried only after the base classes have declined the attribute.
  if (R != -1 || AId.Id != xiColor) return R;
  return TkvXMLValue(ANode, AResult).Color([&](const TkvColorCAD& C) { SetColorCAD(C); });
}

// ---- TkvDXFLayer -------------------------------------------------------------------------------

int32_t TkvDXFLayer::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFCustomColor::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  // These values come from the getters, so the flag attributes are single bits taken out of the
  // layer's flags word.
  TkvXMLWriter W(ANode, AMode);
  W.Bool(xiVisible, GetVisible());
  W.Bool(xiLocked, GetLocked());
  W.Bool(xiFrozen, GetFrozen());
  W.Bool(xiFrozenByNewViewPort, GetIsFrozenByNewViewPort());
  W.Bool(xiXrefLink, GetXrefLink());
  W.Bool(xiIsPlotting, GetIsPlotting()); // "DEFPOINTS" never plots
  return R;
}

int32_t TkvDXFLayer::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                   IkvResultNode* AResult, uint8_t AKind) {
  const TkvXMLValue V(ANode, AResult);
  // The name is handled before the inherited reader, which would call the same checked SetName
  // without catching its exception. Here an invalid name becomes a refusal, and the layer keeps
  // its old name.
  if (AId.Id == xiName) {
    try {
      SetName(V.Text());
    } catch (const EkvIncorrectNameLayer&) {
      return V.Refuse(cXMLErrName);
    }
    return 0;
  }
  const int32_t R = TkvDXFCustomColor::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
  // Locked, Frozen, FrozenByNewViewPort and XrefLink share one flags word. Each setter changes
  // only its own bits there, so these four may arrive in any order.
  switch (AId.Id) {
  case xiVisible:
    return V.Bool([&](bool B) { SetVisible(B); });
  case xiLocked:
    return V.Bool([&](bool B) { SetLocked(B); });
  case xiFrozen:
    return V.Bool([&](bool B) { SetFrozen(B); });
  case xiFrozenByNewViewPort:
    return V.Bool([&](bool B) { SetIsFrozenByNewViewPort(B); });
  case xiXrefLink:
    // A true value sets both 0x10 and 0x20, although the getter tests 0x10 alone.
    return V.Bool([&](bool B) { SetXrefLink(B); });
  case xiIsPlotting:
    // Stored even for "DEFPOINTS", whose getter still answers false.
    return V.Bool([&](bool B) { SetIsPlotting(B); });
  default:
    // Tells the caller that the attribute is unknown at this level too.
    return -1;
  }
}

// ---- TkvDXFGroupName, TkvDXFTable --------------------------------------------------------------

int32_t TkvDXFGroupName::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFGroup::ToXMLNode(ANode, AMode);
  // Named groups do not inherit from TkvDXFOwneredItem, so they write and read the name
  // themselves.
  if (ANode) TkvXMLWriter(ANode, AMode).Str(xiName, GetName());
  return R;
}

int32_t TkvDXFGroupName::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                       IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFGroup::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1 || AId.Id != xiName) return R;
  return TkvXMLValue(ANode, AResult).Str([&](const std::string& S) { SetName(S); });
}

int32_t TkvDXFTable::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFGroupName::ToXMLNode(ANode, AMode);
  // The removal has to follow the inherited write, or a layer attribute written there would stay
  // in the node.
  if (ANode) TkvXMLWriter(ANode, AMode).Remove(xiLayer);
  return R;
}

int32_t TkvDXFTable::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                   IkvResultNode* AResult, uint8_t AKind) {
  // A layer attribute is still passed to the inherited reader, although tables do not write one.
  return TkvDXFGroupName::FromXMLAttrib(AId, ANode, AResult, AKind);
}

// ---- TkvDXFBlock, TkvDXFBlockRecord ------------------------------------------------------------

int32_t TkvDXFBlock::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFGroupName::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  // Outside full mode a base point at the origin is left out, within a tolerance of 1e-9: (0, 0,
  // 5) is written, (0, 0, 0) is not. A reader that finds no base point leaves the block's offset
  // as it was.
  if (W.Full() || !IsEqualFPoints(GetOffset(), {0, 0, 0}, 1e-9)) W.Point(xiBasePoint, GetOffset());
  return R;
}

int32_t TkvDXFBlock::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                   IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFGroupName::FromXMLAttrib(AId, ANode, AResult, AKind);
  // The base point is stored as the block's offset, the same value that ToXMLNode writes.
  if (R != -1 || AId.Id != xiBasePoint) return R;
  return TkvXMLValue(ANode, AResult).Point([&](const TFPoint& P) { SetOffset(P); });
}

int32_t TkvDXFBlockRecord::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFObjectEntity::ToXMLNode(ANode, AMode);
  // Block records build on TkvDXFObjectEntity, which is why the name is added at this level.
  if (ANode) TkvXMLWriter(ANode, AMode).Str(xiName, GetName());
  return R;
}

int32_t TkvDXFBlockRecord::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                         IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFObjectEntity::FromXMLAttrib(AId, ANode, AResult, AKind);
  // As in the other readers, the name is taken only when the base class answered -1.
  if (R != -1 || AId.Id != xiName) return R;
  return TkvXMLValue(ANode, AResult).Str([&](const std::string& S) { SetName(S); });
}

int32_t TkvDXFSection::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                     IkvResultNode* AResult, uint8_t AKind) {
  // Both attributes are accepted and ignored: 0 reports them as handled, and returning before the
  // inherited reader keeps the XML from renaming a section.
  if (AId.Id == xiLayer || AId.Id == xiName) return 0;
  return TkvDXFTable::FromXMLAttrib(AId, ANode, AResult, AKind);
}
