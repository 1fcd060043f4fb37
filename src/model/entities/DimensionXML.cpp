// The XML form of dimension styles, their override objects, dimensions and leaders, and the
// dimension variables that the header writes alike.
#include <climits>

#include "foundation/kvArrowNames.h"
#include "foundation/kvNumberText.h"
#include "foundation/kvNumberTextEdit.h"
#include "foundation/kvXMLNodes.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFTableItems.h"
#include "model/entities/DimStyle.h"
#include "model/entities/Dimension.h"
#include "model/entities/Leader.h"
#include "model/kvFieldXML.h"
#include "model/kvHeaderFields.h"
#include "model/kvXMLForm.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"

// ---- the dimension variables -------------------------------------------------------------------

void PutXMLDimVars(TkvXMLWriter& W, const TkvDimStyle& D) {
  // The field table drives both writing and reading. Rows with the id 0 have no XML form and are
  // left out.
  for (const TkvDimVarField& F : DimVarFields().Rows())
    if (F.XMLId != 0) PutXMLField(W, F, F.Get(D));
}

int32_t ReadXMLDimVar(TkvXMLId AId, const TkvXMLValue& V, TkvDimStyle& D) {
  const TkvDimVarField* F = DimVarFields().FindXML(AId);
  // The answer -1 tells the caller that the id is no dimension variable, so that it can pass it on
  // or report it.
  if (!F) return -1;
  TkvFieldValue X;
  const int32_t Res = ReadXMLField(V, *F, X);
  // The value goes through a temporary, so a text that cannot be read leaves D as it was.
  if (Res == 0) F->Set(D, X);
  return Res;
}

void ApplyXMLDimVar(TkvDXFDimensionStyle* S, TkvXMLId AId, const TkvDimStyle& D) {
  // A missing style and an unknown id both end as a null field, and nothing is applied. Only the
  // one variable named by the id is carried over, whatever else D holds.
  const TkvDimVarField* F = S ? DimVarFields().FindXML(AId) : nullptr;
  if (F) ApplyDimVar(*S, *F, F->Get(D));
}

namespace {

// The variables as the style reads them (an override object answers for its owner where it
// overrides nothing).
TkvDimStyle EffectiveVars(TkvDXFDimensionStyle* S) {
  // Variables not listed below keep the stored value. One whose getter can fall back on the owner
  // needs its own line here, or an override object would write its raw value instead of the one in
  // force.
  TkvDimStyle D = S->GetDimProps();
  D.Asz = S->GetArrowSize();
  D.Sah = S->GetDIMSAH();
  D.Cen = S->GetSizeCenterMark();
  D.ClrD = S->GetDIMCLRD();
  D.ClrE = S->GetDIMCLRE();
  D.ClrT = S->GetDIMCLRT();
  D.SD1 = S->GetDIMSD1();
  D.SD2 = S->GetDIMSD2();
  D.SE1 = S->GetDIMSE1();
  D.SE2 = S->GetDIMSE2();
  D.Dec = S->GetDIMDEC();
  D.Exe = S->GetExtLineExt();
  D.Exo = S->GetExtLineOffset();
  D.Gap = S->GetTextOffset();
  D.LFac = S->GetDimLFac();
  D.LwD = S->GetDIMLWD();
  D.LwE = S->GetDIMLWE();
  D.Scale = S->GetScale();
  D.Tad = S->GetTextPosVert();
  D.Tih = S->GetDIMTIH();
  D.Tix = S->GetDIMTIX();
  D.Toh = S->GetDIMTOH();
  D.Txt = S->GetTextHeight();
  return D;
}

std::string ArrowSlotName(TkvDXFDimensionStyle* S, TkvDimNameVal ASlot) {
  std::string Name;
  GetLinkObjectName(S->GetArrowBlock(ASlot), Name);
  return Name;
}

// The DIMSTYLE entry that a "$" handle or a name stands for, or nullptr.
TkvDXFDimensionStyle* FindDimStyle(TkvDXFConverter* ADocument, const std::string& AText) {
  TkvDXFEntity* Table = kvDoc::GetSection(ADocument, csDimStyles);
  if (!Table || AText.empty()) return nullptr;
  // The "$" is cut off and the rest read as a hexadecimal handle, so "$2F" looks for handle 47.
  // The casts turn an entry of another type into nullptr.
  if (IsHandleReference(AText))
    return dynamic_cast<TkvDXFDimensionStyle*>(
        Table->FindEntByHandle(HexStrToHandle(AText.substr(1), 0)));
  return dynamic_cast<TkvDXFDimensionStyle*>(Table->FindEntByName(AText));
}

// What dimensions and leaders share: the style, its override object, the arrow.
struct TDimStyleUser {
  // Nothing here is owned: the functions hold the bare pointer to the entity, so the struct must
  // not outlive it. It is built afresh for each call that reads or writes.
  TkvDXFEntity* Entity;
  std::function<TkvDXFDimensionStyle*()> GetStyle;
  std::function<void(TkvDXFEntity*)> SetStyle;
  // May answer nullptr and is used where a missing override object should stay missing. Properties
  // is asked only when there is content to store in it.
  std::function<TkvDXFDimensionProperties*()> PropertiesIfAny;
  std::function<TkvDXFDimensionProperties*()> Properties;
  std::function<uint8_t()> GetArrowType;
  std::function<void(uint8_t)> SetArrowType;
  std::function<double()> GetArrowSize;
  std::function<void(double)> SetArrowSize;
  TkvDimNameVal ArrowMark; // the override that holds this user's arrow
};

void PutDimStyleUser(TkvXMLWriter& W, const TDimStyleUser& U) {
  // Help mode lists the possible nodes and so needs neither a style nor an override object.
  if (W.Help()) {
    W.Str(xiDimStyle, {});
    W.Child(xiProperties);
  } else {
    if (TkvDXFDimensionStyle* S = U.GetStyle()) W.Str(xiDimStyle, S->GetName());
    TkvDXFDimensionProperties* P = U.PropertiesIfAny();
    // Outside full mode an override object that overrides nothing is not worth a node.
    if (P && (W.Full() || !P->GetPropertiesInit().Empty())) {
      TkvNode* Child = W.Child(xiProperties);
      P->ToXMLNode(Child, W.Mode());
      // The override object belongs to its entity and has no name of its own in the XML; reading
      // passes over that attribute as well.
      TkvXMLWriter(Child, W.Mode()).Remove(xiName);
    }
  }
}

// These are the values in force, whether they come from the style or from an override. Reading
// compares before it sets for that reason.
void PutDimArrow(TkvXMLWriter& W, const TDimStyleUser& U) {
  W.Int(xiArrowType, U.GetArrowType());
  W.Double(xiArrowSize, U.GetArrowSize());
}

// -1 for the ids that are not the style user's own.
int32_t ReadDimStyleUser(const TDimStyleUser& U, const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                         IkvResultNode* AResult) {
  const TkvXMLValue V(ANode, AResult);
  TkvDXFConverter* Doc = U.Entity->GetConverter();
  switch (AId.Id) {
  case xiArrowSize: {
    // A size the entity already reads is no override of its own.
    return V.Double([&](double S) {
      if (S != U.GetArrowSize()) U.SetArrowSize(S);
    });
  }
  case xiDimStyle: {
    TkvDXFDimensionStyle* Style = FindDimStyle(Doc, V.Text());
    // An unknown style name counts as handled and keeps the present style, so the rest of the node
    // is still read.
    if (!Style) return 0;
    const uint8_t Type = U.GetArrowType();
    const double Size = U.GetArrowSize();
    TkvDXFDimensionProperties* P = U.PropertiesIfAny();
    // Copied before the style changes, since the guard below has to know which overrides existed
    // beforehand.
    const TkvDimNameVals Marks = P ? P->GetPropertiesInit() : TkvDimNameVals();
    // Runs on leaving this case, after the new style and owner are in place. An arrow size of 4
    // that overrode the old style is set again as 4; without the DIMASZ mark nothing is written
    // back. The type is treated alike through the mark that fits a dimension or a leader.
    TScopeExit Restore([&U, Marks, Type, Size] {
      if (Marks.Contains(U.ArrowMark)) U.SetArrowType(Type);
      if (Marks.Contains(vnDIMASZ)) U.SetArrowSize(Size);
    });
    U.SetStyle(Style);
    // The object must answer from the new style wherever it overrides nothing, so its owner
    // changes along with the entity's style.
    if (TkvDXFDimensionProperties* Own = U.PropertiesIfAny()) Own->SetOwnerStyle(Style);
    return 0;
  }
  case xiProperties: {
    // An empty node must not bring an override object into being.
    if (!ANode->HasAttributeNodes() && !ANode->HasChildNodes()) return 0;
    TkvDXFDimensionProperties* P = U.Properties();
    if (!P) return 0;
    // The owner has to be known before the attributes are read, because reading starts from the
    // values in force. An owner already set is kept once there are overrides that were made
    // against it.
    if (!P->GetOwnerStyle() || P->GetPropertiesInit().Empty()) P->SetOwnerStyle(U.GetStyle());
    return P->FromXML(ANode, AResult);
  }
  case xiArrowType:
    // The type is stored in a byte, so -1 arrives as 255. A type already in force is not set
    // again, which would turn it into an override.
    return V.Int(-1, 20, [&](int64_t T) {
      if (uint8_t(T) != U.GetArrowType()) U.SetArrowType(uint8_t(T));
    });
  default:
    return -1;
  }
}

// Joins a dimension's accessors to the shared code, with DIMBLK as the override that holds its
// arrow.
TDimStyleUser DimensionUser(TkvDXFDimension* D) {
  return {D,
          [D] { return D->GetStyle(); },
          [D](TkvDXFEntity* S) { D->SetStyle(S); },
          [D] { return D->GetPropertiesIfAny(); },
          [D] { return D->GetProperties(); },
          [D] { return D->GetArrowType(); },
          [D](uint8_t T) { D->SetArrowType(T); },
          [D] { return D->GetArrowSize(); },
          [D](double S) { D->SetArrowSize(S); },
          vnDIMBLK};
}

// The same for a leader, whose style has other accessor names and whose arrow is held by DIMLRBLK.
TDimStyleUser LeaderUser(TkvDXFLeader* L) {
  return {L,
          [L] { return L->GetDimStyle(); },
          [L](TkvDXFEntity* S) { L->SetDimStyle(S); },
          [L] { return L->GetPropertiesIfAny(); },
          [L] { return L->GetProperties(); },
          [L] { return L->GetArrowType(); },
          [L](uint8_t T) { L->SetArrowType(T); },
          [L] { return L->GetArrowSize(); },
          [L](double S) { L->SetArrowSize(S); },
          vnDIMLRBLK};
}

// A style user without style takes the document's current dimension style.
void TakeCurrentDimStyle(const TDimStyleUser& U) {
  TkvDXFConverter* Doc = U.Entity->GetConverter();
  // A style already present is never replaced, so this can run before each attribute that is read.
  if (U.GetStyle() || !Doc) return;
  const std::string& Name = kvDoc::GetHeadVarStruct(Doc)->DimStyle;
  if (!Name.empty()) U.SetStyle(kvDoc::DimensionStyleByName(Doc, Name));
}

} // namespace

// ---- TkvDXFDimensionStyle, TkvDXFDimensionProperties ------------------------------------------

int32_t TkvDXFDimensionStyle::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFPenTableItem::ToXMLNode(ANode, AMode);
  // The base class is called even without a node and its result is passed on; only the part below
  // needs one.
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  W.Str(xiDimBlk, ArrowSlotName(this, vnDIMBLK));
  W.Str(xiDimBlk1, ArrowSlotName(this, vnDIMBLK1));
  W.Str(xiDimBlk2, ArrowSlotName(this, vnDIMBLK2));
  W.Str(xiDimRBlk, ArrowSlotName(this, vnDIMLRBLK));
  // Writes the values in force, so the node of an override object also shows what it takes from
  // its owner.
  PutXMLDimVars(W, EffectiveVars(this));
  return R;
}

int32_t TkvDXFDimensionStyle::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                            IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFPenTableItem::FromXMLAttrib(AId, ANode, AResult, AKind);
  // Here -1 means that the base class does not know the id; any other result, an error included,
  // is final.
  if (R != -1) return R;
  const TkvXMLValue V(ANode, AResult);
  // The slot is found by the distance from xiDimBlk, so these four ids must stay consecutive and
  // in the order of the table.
  if (AId.Id >= xiDimBlk && AId.Id <= xiDimRBlk) {
    static constexpr TkvDimNameVal Slots[] = {vnDIMBLK, vnDIMBLK1, vnDIMBLK2, vnDIMLRBLK};
    const TkvDimNameVal Slot = Slots[AId.Id - xiDimBlk];
    const std::string Name = Utf8UpperCase(V.Text());
    // The type is looked up by the upper-case name, with 255 as the answer for an unknown one. The
    // search for a block below uses the text as written.
    const uint8_t Type = uint8_t(GetArrowTypeByName(Name, 255));
    switch (Slot) {
    case vnDIMBLK:
      ApplyArrowType(Type);
      break;
    case vnDIMBLK1:
      ApplyArrowType1(Type);
      break;
    case vnDIMBLK2:
      ApplyArrowType2(Type);
      break;
    default:
      ApplyArrowTypeL(Type);
      break;
    }
    // A block of one's own keeps its block: the type alone would lose which one it is.
    if (Type == 19)
      if (TkvDXFConverter* Doc = GetConverter())
        if (TkvDXFBlock* B = kvDoc::BlockByName(Doc, V.Text())) SetArrowBlock(Slot, B);
    return 0;
  }
  // One variable is read into a copy of the values in force, and only that one is applied. Storing
  // the whole copy would turn every inherited value into an override.
  TkvDimStyle D = EffectiveVars(this);
  const int32_t Res = ReadXMLDimVar(TkvXMLId(AId.Id), V, D);
  if (Res == 0) ApplyXMLDimVar(this, TkvXMLId(AId.Id), D);
  return Res;
}

int32_t TkvDXFDimensionProperties::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  return TkvDXFDimensionStyle::ToXMLNode(ANode, AMode);
}

int32_t TkvDXFDimensionProperties::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                                 IkvResultNode* AResult, uint8_t AKind) {
  if (AId.Id == xiName) return 0; // the object is the entity's own
  return TkvDXFDimensionStyle::FromXMLAttrib(AId, ANode, AResult, AKind);
}

// ---- TkvDXFDimension ---------------------------------------------------------------------------

int32_t TkvDXFDimension::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFInsert::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  const TDimStyleUser U = DimensionUser(this);
  PutDimStyleUser(W, U);
  W.Point(xiDefPoint, GetDefPoint());
  W.Point(xiLinDefPoint1, GetLinDefPoint1());
  W.Point(xiLinDefPoint2, GetLinDefPoint2());
  W.Point(xiMiddlePoint, GetMiddlePoint());
  const int32_t Type = GetDimType();
  // Types 0, 1 and 6, in DXF the linear, aligned and ordinate dimensions, are written without
  // these two points. Reading accepts them for every type.
  if (W.Help() || (Type >= 2 && Type <= 5) || Type == 7) {
    W.Point(xiArcDefPoint, GetArcDefPoint());
    W.Point(xiRadDefPoint, GetRadDefPoint());
  }
  PutDimArrow(W, U);
  return R;
}

int32_t TkvDXFDimension::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                       IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFInsert::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
  const TDimStyleUser U = DimensionUser(this);
  // The style has to be there before the shared attributes are read, since arrow and overrides are
  // compared with the values in force.
  TakeCurrentDimStyle(U);
  const int32_t Res = ReadDimStyleUser(U, AId, ANode, AResult);
  if (Res != -1) return Res;
  const TkvXMLValue V(ANode, AResult);
  switch (AId.Id) {
  case xiArcDefPoint:
    return V.Point([&](const TFPoint& P) { SetArcDefPoint(P); });
  case xiDefPoint:
    return V.Point([&](const TFPoint& P) { SetDefPoint(P); });
  case xiLinDefPoint1:
    return V.Point([&](const TFPoint& P) { SetLinDefPoint1(P); });
  case xiLinDefPoint2:
    return V.Point([&](const TFPoint& P) { SetLinDefPoint2(P); });
  case xiMiddlePoint:
    return V.Point([&](const TFPoint& P) { SetMiddlePoint(P); });
  case xiRadDefPoint:
    return V.Point([&](const TFPoint& P) { SetRadDefPoint(P); });
  default:
    return -1;
  }
}

// ---- TkvDXFLeader ------------------------------------------------------------------------------

int32_t TkvDXFLeader::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFSpline::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  const TDimStyleUser U = LeaderUser(this);
  W.Bool(xiArrowhead, GetArrowhead());
  PutDimStyleUser(W, U);
  // Written as 1 for a spline and 0 for straight segments; reading takes any value other than 0 as
  // a spline.
  W.Int(xiLeaderPathType, GetIsSpline() ? 1 : 0);
  PutDimArrow(W, U);
  return R;
}

int32_t TkvDXFLeader::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                    IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFSpline::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
  // The order is the same as for a dimension: base class, current style, shared attributes, then
  // the leader's own. Each stage passes an id on only by answering -1.
  const TDimStyleUser U = LeaderUser(this);
  TakeCurrentDimStyle(U);
  const int32_t Res = ReadDimStyleUser(U, AId, ANode, AResult);
  if (Res != -1) return Res;
  const TkvXMLValue V(ANode, AResult);
  if (AId.Id == xiArrowhead) return V.Bool([&](bool B) { SetArrowhead(B); });
  if (AId.Id == xiLeaderPathType)
    return V.Int(INT32_MIN, INT32_MAX, [&](int64_t T) { SetIsSpline(T != 0); });
  return -1;
}
