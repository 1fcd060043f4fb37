// The XML form of layouts, viewports, VPORT entries, external references, the document objects
// and B-rep topology records.
#include <climits>

#include "foundation/kvGeometry.h"
#include "foundation/kvNumberText.h"
#include "foundation/kvNumberTextEdit.h"
#include "foundation/kvXMLNodes.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFVport.h"
#include "model/DXFXref.h"
#include "model/Viewport.h"
#include "model/entities/BrepEntity.h"
#include "model/entities/DocumentObjects.h"
#include "model/kvXMLForm.h"
#include "platform/Text.h"

// ---- TkvDXFLayout ------------------------------------------------------------------------------

int32_t TkvDXFLayout::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  // The base class writes its part first, and its result is returned unchanged by every exit. With
  // a null node the call ends here, before a writer is built on it.
  const int32_t R = TkvDXFOwneredItem::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  // Help mode names the attribute with an empty value and doesn't look at the block at all. In the
  // other modes a layout without a block gets no such attribute.
  if (W.Help())
    W.Str(xiPaperSpaceBlock, {});
  else if (const TkvDXFBlock* B = PeekPaperSpaceBlock())
    W.Str(xiPaperSpaceBlock, B->GetName());
  // Leaves out a point that lies within 1e-9 of the origin unless a full listing is asked for. So
  // (0,0,0) is skipped in a normal write, while an X direction of (1,0,0) is written.
  auto PutDir = [&](TkvXMLId AId, const TFPoint& P) {
    if (W.Full() || !IsEqualFPoints(P, {0, 0, 0}, 1e-9)) W.Point(AId, P);
  };
  PutDir(xiUCSOrigin, GetUCSOrigin());
  PutDir(xiUCSXDir, GetUCSXDir());
  PutDir(xiUCSYDir, GetUCSYDir());
  return R;
}

// Reads one attribute per call. The result -1 means that the name is unknown at this level and
// below. Any other value is the final answer for the attribute.
int32_t TkvDXFLayout::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                    IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFOwneredItem::FromXMLAttrib(AId, ANode, AResult, AKind);
  // The base class has the first say: a name it handles, or refuses with an error, never reaches
  // the switch below. A new case here therefore works just for names that the base answers with
  // -1.
  if (R != -1) return R;
  const TkvXMLValue V(ANode, AResult);
  switch (AId.Id) {
  case xiUCSXDir:
    // The setter goes in as a callback, so the conversion of the text stays with the value reader,
    // whose result becomes the result for this attribute.
    return V.Point([&](const TFPoint& P) { SetUCSXDir(P); });
  case xiUCSYDir:
    return V.Point([&](const TFPoint& P) { SetUCSYDir(P); });
  case xiUCSOrigin:
    return V.Point([&](const TFPoint& P) { SetUCSOrigin(P); });
  case xiPaperSpaceBlock: {
    TkvDXFConverter* Doc = GetConverter();
    TkvDXFEntity* Blocks = Doc ? Doc->GetSection(csBlocks) : nullptr;
    const std::string Text = V.Text();
    // Without a document, a block section or a text, the attribute counts as handled and the
    // layout keeps the block it has.
    if (!Blocks || Text.empty()) return 0;
    // The text is either a handle reference or a block name. For a reference the leading mark is
    // cut off and the rest is read as hexadecimal, so a mark followed by 1F looks up handle 31.
    TkvDXFEntity* B = IsHandleReference(Text)
                          ? Blocks->FindEntByHandle(HexStrToHandle(Text.substr(1), 0))
                          : Blocks->FindEntByName(Text);
    // Linked both ways, so that the block knows it is this layout's.
    if (dynamic_cast<TkvDXFBlock*>(B)) SetPaperSpaceBlock(B);
    // Also reached when the lookup finds nothing or finds something other than a block. The link
    // then stays as it was, and the attribute is still reported as handled, not refused.
    return 0;
  }
  default:
    return -1;
  }
}

// ---- TkvDXFViewport, TkvDXFVport ---------------------------------------------------------------

int32_t TkvDXFViewport::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFPenEntity::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  // Unlike the directions of a layout, these values are written in every mode, zeros included.
  W.Point(xiPSpaceCenter, GetPSpaceCenter());
  W.Point(xiMSpaceCenter, GetMSpaceCenter());
  W.Point(xiViewDirection, GetViewDirection());
  W.Point(xiViewTarget, GetViewTarget());
  W.Double(xiPSpaceWidth, GetPSpaceWidth());
  W.Double(xiPSpaceHeight, GetPSpaceHeight());
  W.Double(xiFrontClipPlane, GetFrontClipPlane());
  W.Double(xiBackClipPlane, GetBackClipPlane());
  W.Double(xiMSpaceHeight, GetMSpaceHeight());
  W.Double(xiViewTwistAngle, GetViewTwistAngle());
  W.Int(xiStatusField, GetStatusField());
  W.Int(xiThisID, GetThisID());
  W.Handle(xiClippingBoundaryHandle, GetClippingBoundaryHandle());
  return R;
}

// Follows the same protocol as the layout: base class first, then the names of this class, and -1
// for a name that neither knows.
int32_t TkvDXFViewport::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                      IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFPenEntity::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
  const TkvXMLValue V(ANode, AResult);
  switch (AId.Id) {
  case xiPSpaceCenter:
    return V.Point([&](const TFPoint& P) { SetPSpaceCenter(P); });
  case xiMSpaceCenter:
    return V.Point([&](const TFPoint& P) { SetMSpaceCenter(P); });
  case xiViewDirection:
    return V.Point([&](const TFPoint& P) { SetViewDirection(P); });
  case xiViewTarget:
    return V.Point([&](const TFPoint& P) { SetViewTarget(P); });
  case xiPSpaceWidth:
    return V.Double([&](double X) { SetPSpaceWidth(X); });
  case xiPSpaceHeight:
    return V.Double([&](double X) { SetPSpaceHeight(X); });
  case xiFrontClipPlane:
    // Both clip planes and the twist angle are narrowed to float before they are stored, so a
    // value such as 0.1 comes back as about 0.1000000015 and may not match its source text
    // exactly.
    return V.Double([&](double X) { SetFrontClipPlane(float(X)); });
  case xiBackClipPlane:
    return V.Double([&](double X) { SetBackClipPlane(float(X)); });
  case xiMSpaceHeight:
    return V.Double([&](double X) { SetMSpaceHeight(X); });
  case xiViewTwistAngle:
    return V.Double([&](double X) { SetViewTwistAngle(float(X)); });
  case xiStatusField:
    // The limits passed are those of int32_t, so a number inside them passes through the cast from
    // int64_t without loss.
    return V.Int(INT32_MIN, INT32_MAX, [&](int64_t X) { SetStatusField(int32_t(X)); });
  case xiThisID:
    return V.Int(INT32_MIN, INT32_MAX, [&](int64_t X) { SetThisID(int32_t(X)); });
  // The text is resolved with the help of the document. If that fails, the attribute is refused
  // with a value error and the setter isn't called, so the old handle stays. This is stricter than
  // the block reference of a layout, where a failed lookup changes nothing and returns 0.
  case xiClippingBoundaryHandle: {
    uint64_t H = 0;
    if (!XMLTextToHandle(GetConverter(), V.Text(), H)) return V.Refuse(cXMLErrValue);
    SetClippingBoundaryHandle(H);
    return 0;
  }
  default:
    return -1;
  }
}

// Shares several attribute names with the viewport entity, such as the view target and the twist
// angle. The two classes have different bases and separate switches, so a change to one doesn't
// carry over to the other.
int32_t TkvDXFVport::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFPenTableItem::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  W.Int(xiCircleZoomPercent, GetCircleZoomPercent());
  W.Point(xiUCSOrigin, GetUCSOrigin());
  W.Point(xiUCSXDir, GetUCSXDir());
  W.Point(xiUCSYDir, GetUCSYDir());
  W.Bool(xiUCSVP, GetUCSVP());
  W.Double(xiViewAspectRatio, GetViewAspectRatio());
  W.Point(xiViewCenterPoint, GetViewCenterPoint());
  W.Point(xiViewDirection, GetViewDirection());
  W.Point(xiViewTarget, GetViewTarget());
  W.Double(xiViewHeight, GetViewHeight());
  W.Double(xiViewTwistAngle, GetViewTwistAngle());
  return R;
}

// Each name written above has its case here. An attribute added to the writer needs one too, or
// reading it back ends in -1 unless the base class knows it.
int32_t TkvDXFVport::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                   IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFPenTableItem::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
  const TkvXMLValue V(ANode, AResult);
  switch (AId.Id) {
  case xiCircleZoomPercent:
    return V.Int(INT32_MIN, INT32_MAX, [&](int64_t X) { SetCircleZoomPercent(int32_t(X)); });
  case xiUCSOrigin:
    return V.Point([&](const TFPoint& P) { SetUCSOrigin(P); });
  case xiUCSXDir:
    return V.Point([&](const TFPoint& P) { SetUCSXDir(P); });
  case xiUCSYDir:
    return V.Point([&](const TFPoint& P) { SetUCSYDir(P); });
  case xiUCSVP:
    return V.Bool([&](bool B) { SetUCSVP(B); });
  case xiViewAspectRatio:
    return V.Double([&](double X) { SetViewAspectRatio(X); });
  case xiViewCenterPoint:
    return V.Point([&](const TFPoint& P) { SetViewCenterPoint(P); });
  case xiViewDirection:
    return V.Point([&](const TFPoint& P) { SetViewDirection(P); });
  case xiViewTarget:
    return V.Point([&](const TFPoint& P) { SetViewTarget(P); });
  case xiViewHeight:
    return V.Double([&](double X) { SetViewHeight(X); });
  case xiViewTwistAngle:
    // Passed on as a double, whereas the viewport entity narrows its twist angle to float.
    return V.Double([&](double X) { SetViewTwistAngle(X); });
  default:
    return -1;
  }
}

// ---- TkvDXFXref --------------------------------------------------------------------------------

int32_t TkvDXFXref::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFXrefBase::ToXMLNode(ANode, AMode);
  if (ANode) TkvXMLWriter(ANode, AMode).Str(xiFileName, GetPath());
  return R;
}

// Setting the file name is more than storing a string: a new path makes the reference load its
// drawing.
int32_t TkvDXFXref::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                  IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFXrefBase::FromXMLAttrib(AId, ANode, AResult, AKind);
  // One test covers two exits: an answer already given by the base class, and -1 for a name other
  // than the file name.
  if (R != -1 || AId.Id != xiFileName) return R;
  const std::string Path = TkvXMLValue(ANode, AResult).Text();
  // An empty path, or one that matches the current path, is accepted without a load. Reading back
  // an unchanged document thus doesn't load its references again.
  if (Path.empty() || Utf8SameText(Path, GetPath())) return 0;
  TkvDXFConverter* Doc = GetConverter();
  // The search paths come from the owning document. Without one, both the document and the list
  // are passed as null.
  LoadXRef(Doc, Path, Doc ? Doc->GetXRefSearchPaths() : nullptr);
  return 0;
}

// ---- document objects --------------------------------------------------------------------------

int32_t TkvDXFScale::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFOwneredItem::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  W.Str(xiDescription, GetDescription());
  W.Double(xiLayoutScale, GetLayoutScale());
  W.Double(xiModelScale, GetModelScale());
  return R;
}

// All three attributes written above can be read back, each through its setter, once the base
// class has declined the name.
int32_t TkvDXFScale::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                   IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFOwneredItem::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
  const TkvXMLValue V(ANode, AResult);
  switch (AId.Id) {
  case xiDescription:
    return V.Str([&](const std::string& S) { SetDescription(S); });
  case xiLayoutScale:
    return V.Double([&](double X) { SetLayoutScale(X); });
  case xiModelScale:
    return V.Double([&](double X) { SetModelScale(X); });
  default:
    return -1;
  }
}

// The scale is written by its name, not by handle, and the attribute is absent when no scale is
// set.
int32_t TkvDXFObjectContextData::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFOwneredItem::ToXMLNode(ANode, AMode);
  if (ANode)
    if (const TkvDXFScale* S = GetScale()) TkvXMLWriter(ANode, AMode).Str(xiScale, S->GetName());
  return R;
}

// Adds no names to those of the base class, so the scale name written above has no case at this
// level.
int32_t TkvDXFObjectContextData::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                               IkvResultNode* AResult, uint8_t AKind) {
  return TkvDXFOwneredItem::FromXMLAttrib(AId, ANode, AResult, AKind);
}

int32_t TkvDXFDictionaryVar::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFDictionary::ToXMLNode(ANode, AMode);
  if (ANode) TkvXMLWriter(ANode, AMode).Str(xiDictValue, GetValue());
  return R;
}

// There is a single attribute of its own, so a comparison takes the place of the switch. As
// elsewhere, the answer of the base class wins.
int32_t TkvDXFDictionaryVar::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                           IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFDictionary::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1 || AId.Id != xiDictValue) return R;
  return TkvXMLValue(ANode, AResult).Str([&](const std::string& S) { SetValue(S); });
}

// ---- TkvBrepObjectTopology ---------------------------------------------------------------------

int32_t TkvBrepObjectTopology::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvBrepGroupChild::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  W.Str(xiOriginalName, FOriginalName);
  // A volume of zero or less is left out unless a full listing is asked for, while the area and
  // the centre of mass are written every time. A reader of the XML must therefore allow for a
  // missing volume.
  if (FVolume > 0 || W.Full()) W.Double(xiVolume, FVolume);
  W.Double(xiArea, FArea);
  W.Point(xiCenterMass, FCenterMass);
  return R;
}

// The name, volume, area and centre of mass written above have no cases here; whatever is read
// goes through the base class.
int32_t TkvBrepObjectTopology::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                             IkvResultNode* AResult, uint8_t AKind) {
  return TkvBrepGroupChild::FromXMLAttrib(AId, ANode, AResult, AKind);
}
