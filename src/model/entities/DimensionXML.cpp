// The XML form of dimension styles, their override objects, dimensions and leaders, and the
// dimension variables that the header writes alike.
#include <climits>

#include "foundation/kvDWGHelpers.h"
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
#include "model/kvXMLForm.h"
#include "platform/Text.h"

// ---- the dimension variables -------------------------------------------------------------------

void PutXMLDimVars(TkvXMLWriter& W, const TkvDimStyle& D) {
  W.Bool(xiDimAlt, D.Alt);
  W.Double(xiDimAltF, D.AltF);
  W.Str(xiDimAPost, D.APost);
  W.Double(xiDimAsz, D.Asz);
  W.Bool(xiDimSah, D.Sah);
  W.Double(xiDimCen, D.Cen);
  W.Color(xiDimClrD, D.ClrD);
  W.Color(xiDimClrE, D.ClrE);
  W.Color(xiDimClrT, D.ClrT);
  W.Bool(xiDimSD1, D.SD1);
  W.Bool(xiDimSD2, D.SD2);
  W.Bool(xiDimSE1, D.SE1);
  W.Bool(xiDimSE2, D.SE2);
  W.Int(xiDimDec, D.Dec);
  W.Double(xiDimExe, D.Exe);
  W.Double(xiDimExo, D.Exo);
  W.Double(xiDimGap, D.Gap);
  W.Double(xiDimLFac, D.LFac);
  W.Double(xiDimLwD, D.LwD);
  W.Double(xiDimLwE, D.LwE);
  W.Str(xiDimPost, D.Post);
  W.Double(xiDimScale, D.Scale);
  W.Int(xiDimTad, D.Tad);
  W.Bool(xiDimTih, D.Tih);
  W.Int(xiDimTix, D.Tix);
  W.Bool(xiDimToh, D.Toh);
  W.Double(xiDimTxt, D.Txt);
}

int32_t ReadXMLDimVar(TkvXMLId AId, const TkvXMLValue& V, TkvDimStyle& D) {
  auto Bool = [&](bool& F) { return V.Bool([&](bool B) { F = B; }); };
  auto Double = [&](double& F) { return V.Double([&](double X) { F = X; }); };
  auto Color = [&](TkvColorCAD& F) { return V.Color([&](const TkvColorCAD& C) { F = C; }); };
  // Counts of decimals and the text placement codes are small numbers.
  auto Small = [&](int32_t& F) { return V.Int(0, 255, [&](int64_t X) { F = int32_t(X); }); };
  switch (AId) {
  case xiDimAlt:
    return Bool(D.Alt);
  case xiDimAltF:
    return Double(D.AltF);
  case xiDimAPost:
    return V.Str([&](const std::string& S) { D.APost = S; });
  case xiDimAsz:
    return Double(D.Asz);
  case xiDimSah:
    return Bool(D.Sah);
  case xiDimCen:
    return Double(D.Cen);
  case xiDimClrD:
    return Color(D.ClrD);
  case xiDimClrE:
    return Color(D.ClrE);
  case xiDimClrT:
    return Color(D.ClrT);
  case xiDimSD1:
    return Bool(D.SD1);
  case xiDimSD2:
    return Bool(D.SD2);
  case xiDimSE1:
    return Bool(D.SE1);
  case xiDimSE2:
    return Bool(D.SE2);
  case xiDimDec:
    return Small(D.Dec);
  case xiDimExe:
    return Double(D.Exe);
  case xiDimExo:
    return Double(D.Exo);
  case xiDimGap:
    return Double(D.Gap);
  case xiDimLFac:
    return Double(D.LFac);
  case xiDimLwD:
    return Double(D.LwD);
  case xiDimLwE:
    return Double(D.LwE);
  case xiDimPost:
    return V.Str([&](const std::string& S) { D.Post = S; });
  case xiDimScale:
    return Double(D.Scale);
  case xiDimTad:
    return Small(D.Tad);
  case xiDimTih:
    return Bool(D.Tih);
  case xiDimTix:
    return Small(D.Tix);
  case xiDimToh:
    return Bool(D.Toh);
  case xiDimTxt:
    return Double(D.Txt);
  default:
    return -1;
  }
}

void ApplyXMLDimVar(TkvDXFDimensionStyle* S, TkvXMLId AId, const TkvDimStyle& D) {
  if (!S) return;
  auto Record = [&](auto AField) {
    TkvDimStyle Own = S->GetDimProps();
    AField(Own);
    S->SetDimProps(Own);
  };
  switch (AId) {
  case xiDimAlt:
    Record([&](TkvDimStyle& O) { O.Alt = D.Alt; });
    break;
  case xiDimAltF:
    Record([&](TkvDimStyle& O) { O.AltF = D.AltF; });
    break;
  case xiDimAPost:
    Record([&](TkvDimStyle& O) { O.APost = D.APost; });
    break;
  case xiDimPost:
    Record([&](TkvDimStyle& O) { O.Post = D.Post; });
    break;
  case xiDimAsz:
    S->SetArrowSize(D.Asz);
    break;
  case xiDimSah:
    S->SetDIMSAH(D.Sah);
    break;
  case xiDimCen:
    S->SetSizeCenterMark(D.Cen);
    break;
  case xiDimClrD:
    S->SetDIMCLRD(D.ClrD);
    break;
  case xiDimClrE:
    S->SetDIMCLRE(D.ClrE);
    break;
  case xiDimClrT:
    S->SetDIMCLRT(D.ClrT);
    break;
  case xiDimSD1:
    S->SetDIMSD1(D.SD1);
    break;
  case xiDimSD2:
    S->SetDIMSD2(D.SD2);
    break;
  case xiDimSE1:
    S->SetDIMSE1(D.SE1);
    break;
  case xiDimSE2:
    S->SetDIMSE2(D.SE2);
    break;
  case xiDimDec:
    S->SetDIMDEC(D.Dec);
    break;
  case xiDimExe:
    S->SetExtLineExt(D.Exe);
    break;
  case xiDimExo:
    S->SetExtLineOffset(D.Exo);
    break;
  case xiDimGap:
    S->SetTextOffset(D.Gap);
    break;
  case xiDimLFac:
    S->SetDimLFac(D.LFac);
    break;
  case xiDimLwD:
    S->SetDIMLWD(D.LwD);
    break;
  case xiDimLwE:
    S->SetDIMLWE(D.LwE);
    break;
  case xiDimScale:
    S->SetScale(D.Scale);
    break;
  case xiDimTad:
    S->SetTextPosVert(TkvDimTextPosVert(D.Tad));
    break;
  case xiDimTih:
    S->SetDIMTIH(D.Tih);
    break;
  case xiDimTix:
    S->SetDIMTIX(D.Tix);
    break;
  case xiDimToh:
    S->SetDIMTOH(D.Toh);
    break;
  case xiDimTxt:
    S->SetTextHeight(D.Txt);
    break;
  default:
    break;
  }
}

namespace {

// The variables as the style reads them (an override object answers for its owner where it
// overrides nothing).
TkvDimStyle EffectiveVars(TkvDXFDimensionStyle* S) {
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
  if (IsHandleReference(AText))
    return dynamic_cast<TkvDXFDimensionStyle*>(
        Table->FindEntByHandle(HexStrToHandle(AText.substr(1), 0)));
  return dynamic_cast<TkvDXFDimensionStyle*>(Table->FindEntByName(AText));
}

// What dimensions and leaders share: the style, its override object, the arrow.
struct TDimStyleUser {
  TkvDXFEntity* Entity;
  std::function<TkvDXFDimensionStyle*()> GetStyle;
  std::function<void(TkvDXFEntity*)> SetStyle;
  std::function<TkvDXFDimensionProperties*()> PropertiesIfAny;
  std::function<TkvDXFDimensionProperties*()> Properties;
  std::function<uint8_t()> GetArrowType;
  std::function<void(uint8_t)> SetArrowType;
  std::function<double()> GetArrowSize;
  std::function<void(double)> SetArrowSize;
  TkvDimNameVal ArrowMark; // the override that holds this user's arrow
};

void PutDimStyleUser(TkvXMLWriter& W, const TDimStyleUser& U) {
  if (W.Help()) {
    W.Str(xiDimStyle, {});
    W.Child(xiProperties);
  } else {
    if (TkvDXFDimensionStyle* S = U.GetStyle()) W.Str(xiDimStyle, S->GetName());
    TkvDXFDimensionProperties* P = U.PropertiesIfAny();
    if (P && (W.Full() || !P->GetPropertiesInit().Empty())) {
      TkvNode* Child = W.Child(xiProperties);
      P->ToXMLNode(Child, W.Mode());
      TkvXMLWriter(Child, W.Mode()).Remove(xiName);
    }
  }
}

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
    if (!Style) return 0;
    const uint8_t Type = U.GetArrowType();
    const double Size = U.GetArrowSize();
    TkvDXFDimensionProperties* P = U.PropertiesIfAny();
    const TkvDimNameVals Marks = P ? P->GetPropertiesInit() : TkvDimNameVals();
    struct TRestore {
      const TDimStyleUser& U;
      TkvDimNameVals Marks;
      uint8_t Type;
      double Size;
      ~TRestore() {
        if (Marks.Contains(U.ArrowMark)) U.SetArrowType(Type);
        if (Marks.Contains(vnDIMASZ)) U.SetArrowSize(Size);
      }
    } Restore{U, Marks, Type, Size};
    U.SetStyle(Style);
    if (TkvDXFDimensionProperties* Own = U.PropertiesIfAny()) Own->SetOwnerStyle(Style);
    return 0;
  }
  case xiProperties: {
    if (!ANode->HasAttributeNodes() && !ANode->HasChildNodes()) return 0;
    TkvDXFDimensionProperties* P = U.Properties();
    if (!P) return 0;
    if (!P->GetOwnerStyle() || P->GetPropertiesInit().Empty()) P->SetOwnerStyle(U.GetStyle());
    return P->FromXML(ANode, AResult);
  }
  case xiArrowType:
    return V.Int(-1, 20, [&](int64_t T) {
      if (uint8_t(T) != U.GetArrowType()) U.SetArrowType(uint8_t(T));
    });
  default:
    return -1;
  }
}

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
  if (U.GetStyle() || !Doc) return;
  const std::string& Name = kvDoc::GetHeadVarStruct(Doc)->DimStyle;
  if (!Name.empty()) U.SetStyle(kvDoc::DimensionStyleByName(Doc, Name));
}

} // namespace

// ---- TkvDXFDimensionStyle, TkvDXFDimensionProperties ------------------------------------------

int32_t TkvDXFDimensionStyle::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFPenTableItem::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  W.Str(xiDimBlk, ArrowSlotName(this, vnDIMBLK));
  W.Str(xiDimBlk1, ArrowSlotName(this, vnDIMBLK1));
  W.Str(xiDimBlk2, ArrowSlotName(this, vnDIMBLK2));
  W.Str(xiDimRBlk, ArrowSlotName(this, vnDIMLRBLK));
  PutXMLDimVars(W, EffectiveVars(this));
  return R;
}

int32_t TkvDXFDimensionStyle::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                            IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFPenTableItem::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
  const TkvXMLValue V(ANode, AResult);
  if (AId.Id >= xiDimBlk && AId.Id <= xiDimRBlk) {
    static constexpr TkvDimNameVal Slots[] = {vnDIMBLK, vnDIMBLK1, vnDIMBLK2, vnDIMLRBLK};
    const TkvDimNameVal Slot = Slots[AId.Id - xiDimBlk];
    const std::string Name = Utf8UpperCase(V.Text());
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
  W.Int(xiLeaderPathType, GetIsSpline() ? 1 : 0);
  PutDimArrow(W, U);
  return R;
}

int32_t TkvDXFLeader::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                    IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFSpline::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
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
