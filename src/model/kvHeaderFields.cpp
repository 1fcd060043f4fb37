/*
 * Builds two lookup tables, one of drawing header variables and one of dimension variables, whose
 * rows tie a name and a DXF group code to accessors generated from member pointers. Both reach the
 * same TkvDimStyle members: the header rows through DimProps, the dimension rows directly.
 * Dimension rows can also carry a function that calls a setter of TkvDXFDimensionStyle, and
 * ApplyDimVar chooses between that function and the plain member setter. Each table is made at its
 * first use and shared from then on.
 */
#include "model/kvHeaderFields.h"

#include "foundation/kvConsts.h"
#include "model/entities/DimStyle.h"
#include "model/kvXMLForm.h"

namespace {

using H = TkvHeadVarStruct;
using Dim = TkvDimStyle;

// A header variable of TkvHeadVarStruct::M.
#define KV_HV(M) KV_FIELD_MEMBER(H, &H::M)
// A header variable of its dimension variables, TkvDimStyle::M.
#define KV_HD(M) KV_FIELD_MEMBER(H, &H::DimProps, &Dim::M)
// An arrow type of the header's dimension variables.
#define KV_HA(M) KV_FIELD_MEMBER(H, &H::DimProps, &Dim::Arrows, &TkvArrows::M)
// A dimension variable, TkvDimStyle::M.
#define KV_DV(M) KV_FIELD_MEMBER(Dim, &Dim::M)
// The style's setter S taking the member's type T.
#define KV_DS(S, T)                                                                                \
  +[](TkvDXFDimensionStyle& AStyle, const TkvFieldValue& AValue) {                                 \
    AStyle.S(FromFieldValue<T>(AValue));                                                           \
  }

// Replaces SetMember for this one field so that IntToAttributeMode maps the integer, instead of a
// plain conversion. Reading needs no counterpart, because GetMember already turns the mode into an
// int32_t.
void SetAttMode(H& AHead, const TkvFieldValue& AValue) {
  AHead.AttMode = IntToAttributeMode(std::get<int32_t>(AValue));
}

// Since, XMLMin and XMLMax keep their defaults, acR09 and the full int32_t range; HeadVarFields
// adjusts them afterwards where needed. An AXMLId of 0 keeps the row out of the XML index, so
// FindXML cannot return it.
TkvHeadVarField Var(std::string_view AName, int16_t ACode, TkvFieldKind AKind,
                    TkvFieldValue (*AGet)(const H&), void (*ASet)(H&, const TkvFieldValue&),
                    uint16_t AXMLId = 0, TkvFieldFlags AFlags = {}) {
  TkvHeadVarField F;
  F.Name = AName;
  F.Code = ACode;
  F.Kind = AKind;
  F.Get = AGet;
  F.Set = ASet;
  F.XMLId = AXMLId;
  F.Flags = AFlags;
  return F;
}

// Does for dimension variables what Var does for header ones, and adds Val and Apply. Rows that
// leave these out, such as DIMALT and DIMPOST, get -1 and a null Apply, which sends ApplyDimVar to
// the member setter. AXMLId has no default here, so a row without an attribute has to pass 0
// itself.
TkvDimVarField DimVar(std::string_view AName, int16_t ACode, TkvFieldKind AKind,
                      TkvFieldValue (*AGet)(const Dim&), void (*ASet)(Dim&, const TkvFieldValue&),
                      uint16_t AXMLId, int16_t AVal = -1,
                      void (*AApply)(TkvDXFDimensionStyle&, const TkvFieldValue&) = nullptr,
                      TkvFieldFlags AFlags = {}) {
  TkvDimVarField F;
  F.Name = AName;
  F.Code = ACode;
  F.Kind = AKind;
  F.Get = AGet;
  F.Set = ASet;
  F.XMLId = AXMLId;
  F.Val = AVal;
  F.Apply = AApply;
  F.Flags = AFlags;
  return F;
}

// A handle of a DIMSTYLE entry: the text style (vnDIMTXSTY) or an arrow block.
TkvDimVarField DimHandle(std::string_view AName, int16_t ACode, TkvDimNameVal AVal) {
  // With Get, Set and Apply all null, Default gives no value for such a row and ApplyDimVar leaves
  // the style unchanged. Resolving the handle is left to the code that reads the entry.
  return DimVar(AName, ACode, fkHandle, nullptr, nullptr, 0, AVal);
}

} // namespace

// Look these rows up by name: many share a group code, such as 70 or 40, and the code index keeps
// only the first row added for each, so FindCode cannot tell them apart. The table refers to
// DefaultHeadVarStruct instead of copying it, so Default reflects whatever that record holds at
// the time of the call.
const TkvHeadVarTable& HeadVarFields() {
  static const TkvHeadVarTable T(DefaultHeadVarStruct, [] {
    const TkvFieldFlags One{ffOnlyOne};
    // $HANDSEED has to stay first, because its Since is set through R[0] below. Rows made with
    // KV_HD have no XML id here; the same members get theirs in DimVarFields.
    std::vector<TkvHeadVarField> R = {
        Var("$HANDSEED", 5, fkHandle, nullptr, nullptr, 0, {ffDocument}),
        Var("$DIMALT", 70, fkBool, KV_HD(Alt)),
        Var("$DIMALTF", 40, fkDouble, KV_HD(AltF)),
        Var("$DIMAPOST", 1, fkText, KV_HD(APost)),
        Var("$DIMCLRD", 70, fkColor, KV_HD(ClrD)),
        Var("$DIMCLRE", 70, fkColor, KV_HD(ClrE)),
        Var("$DIMCLRT", 70, fkColor, KV_HD(ClrT)),
        Var("$DIMEXE", 40, fkDouble, KV_HD(Exe)),
        Var("$DIMEXO", 40, fkDouble, KV_HD(Exo)),
        Var("$DIMGAP", 40, fkDouble, KV_HD(Gap)),
        Var("$DIMLFAC", 40, fkDouble, KV_HD(LFac)),
        Var("$DIMPOST", 1, fkText, KV_HD(Post)),
        Var("$MEASUREMENT", 70, fkBool, KV_HV(Measurement), xiMeasurement, {ffXMLInt}),
        Var("$UCSORG", 10, fkPoint, KV_HV(UCSORG), xiUCSORG),
        Var("$UCSXDIR", 10, fkPoint, KV_HV(UCSXDir), xiUCSXDir),
        Var("$UCSYDIR", 10, fkPoint, KV_HV(UCSYDir), xiUCSYDir),
        Var("$DWGCODEPAGE", 3, fkCodePage, KV_HV(CodePage), xiCodePage, {ffDocument}),
        Var("$PDMODE", 70, fkInt, KV_HV(PointDisplayMode), xiPDMODE),
        Var("$TILEMODE", 70, fkInt, KV_HV(TileMode), xiTileMode),
        Var("$LTSCALE", 40, fkDouble, KV_HV(LTScale), xiLTScale, {ffZeroIsOne, ffXMLPositive}),
        Var("$DIMASZ", 40, fkDouble, KV_HD(Asz)),
        Var("$DIMSCALE", 40, fkDouble, KV_HD(Scale)),
        Var("$DIMSTYLE", 2, fkText, KV_HV(DimStyle), xiDimStyle, {ffTrim, ffXMLName}),
        Var("$PDSIZE", 40, fkDouble, KV_HV(PointDisplaySize), xiPDSIZE),
        Var("$ACADVER", 1, fkVersion, KV_HV(Version), xiACADVer, {ffDocument}),
        Var("$CECOLOR", 62, fkColor, KV_HV(CEColor), xiCEColor),
        Var("$CLAYER", 8, fkText, KV_HV(CLayer), xiCLayer, {ffXMLName}),
        Var("$CELTYPE", 6, fkText, KV_HV(CELType), xiCELType, {ffXMLName}),
        Var("$CELTSCALE", 40, fkDouble, KV_HV(CELTScale), xiCELTScale, {ffXMLPositive}),
        Var("$CELWEIGHT", 370, fkLineWeight, KV_HV(CELWeight), xiCELWeight),
        Var("$DIMDEC", 70, fkInt, KV_HD(Dec)),
        Var("$DIMTAD", 70, fkInt, KV_HD(Tad)),
        Var("$DIMTIH", 70, fkBool, KV_HD(Tih), 0, One),
        Var("$DIMTIX", 70, fkInt, KV_HD(Tix)),
        Var("$DIMTOH", 70, fkBool, KV_HD(Toh), 0, One),
        Var("$DIMBLK", 1, fkArrow, KV_HA(Blk)),
        Var("$DIMBLK1", 1, fkArrow, KV_HA(Blk1)),
        Var("$DIMBLK2", 1, fkArrow, KV_HA(Blk2)),
        Var("$DIMLDRBLK", 1, fkArrow, KV_HA(LrBlk)),
        Var("$DIMTXT", 40, fkDouble, KV_HD(Txt)),
        Var("$TEXTSIZE", 40, fkDouble, KV_HV(TextSize), xiTextSize),
        Var("$FILLETRAD", 40, fkDouble, KV_HV(FilletRadius), xiFILLETRAD),
        Var("$INSUNITS", 70, fkInt, KV_HV(InsUnits), xiInsUnits),
        Var("$DIMTXSTY", 7, fkText, KV_HV(DimTextStyle), xiDIMTXSTY, {ffXMLName}),
        Var("$TEXTSTYLE", 7, fkText, KV_HV(TextStyle), xiTextStyle, {ffXMLName}),
        Var("$EXTMIN", 10, fkPoint, KV_HV(ExtMim), xiEXTMIN),
        Var("$EXTMAX", 10, fkPoint, KV_HV(ExtMax), xiExtMax),
        Var("$INSBASE", 10, fkPoint, KV_HV(InsBase), xiInsBase),
        Var("$ATTMODE", 70, fkInt, &GetMember<H, &H::AttMode>, &SetAttMode, xiAttmode),
        Var("$DIMSE1", 70, fkBool, KV_HD(SE1), 0, One),
        Var("$DIMSE2", 70, fkBool, KV_HD(SE2), 0, One),
        Var("$DIMSD1", 70, fkBool, KV_HD(SD1), 0, One),
        Var("$DIMSD2", 70, fkBool, KV_HD(SD2), 0, One),
        Var("$DIMLWD", 70, fkLineWeight, KV_HD(LwD)),
        Var("$DIMLWE", 70, fkLineWeight, KV_HD(LwE)),
        Var("$DIMSAH", 70, fkBool, KV_HD(Sah), 0, One)};
    // Files before R13 keep no handle seed (the DXF writer's rule).
    R[0].Since = acR13;
    // The integers the XML form takes.
    for (TkvHeadVarField& F : R)
      if (F.XMLId == xiInsUnits)
        F.XMLMin = 0, F.XMLMax = 20;
      else if (F.XMLId == xiAttmode)
        F.XMLMin = attDisable, F.XMLMax = attEnable;
    // Since and the limits must be set before this return, as the finished table gives out its
    // rows as const only. The limits serve the XML reader alone: FieldFromDXF takes no range, so
    // an $INSUNITS of 25 passes through it unchanged.
    return R;
  }());
  return T;
}

// The non-zero group codes differ from row to row, so FindCode works on this table, unlike on the
// header one. DIMALT, DIMALTF, DIMAPOST and DIMPOST have code 0 and can be found only by name or
// XML id. The defaults are the DimProps inside DefaultHeadVarStruct, so a member shared with the
// header table has the same default in both.
const TkvDimVarTable& DimVarFields() {
  static const TkvDimVarTable T(DefaultHeadVarStruct.DimProps, [] {
    // Abs only marks a row: FieldFromDXF does not act on it, so the code that reads an override
    // has to take the absolute value itself.
    const TkvFieldFlags One{ffOnlyOne}, Abs{ffAbsOverride};
    // The type given to KV_DS must be the one the row's kind stores, since FromFieldValue calls
    // std::get with it: double for a line weight, TkvColorCAD for a colour. A mismatch compiles
    // and throws when the value is applied. DIMLWD and DIMLWE use millimetres in XML, so 0.25 mm
    // is written as 0.25 here but as 25 for $CELWEIGHT in the header.
    std::vector<TkvDimVarField> R = {
        DimVar("DIMALT", 0, fkBool, KV_DV(Alt), xiDimAlt),
        DimVar("DIMALTF", 0, fkDouble, KV_DV(AltF), xiDimAltF),
        DimVar("DIMAPOST", 0, fkText, KV_DV(APost), xiDimAPost),
        DimVar("DIMASZ", 41, fkDouble, KV_DV(Asz), xiDimAsz, vnDIMASZ, KV_DS(SetArrowSize, double),
               Abs),
        DimVar("DIMSAH", 173, fkBool, KV_DV(Sah), xiDimSah, vnDIMSAH, KV_DS(SetDIMSAH, bool), One),
        DimVar("DIMCEN", 141, fkDouble, KV_DV(Cen), xiDimCen, vnDIMCEN,
               KV_DS(SetSizeCenterMark, double)),
        DimVar("DIMCLRD", 176, fkColor, KV_DV(ClrD), xiDimClrD, vnDIMCLRD,
               KV_DS(SetDIMCLRD, TkvColorCAD)),
        DimVar("DIMCLRE", 177, fkColor, KV_DV(ClrE), xiDimClrE, vnDIMCLRE,
               KV_DS(SetDIMCLRE, TkvColorCAD)),
        DimVar("DIMCLRT", 178, fkColor, KV_DV(ClrT), xiDimClrT, vnDIMCLRT,
               KV_DS(SetDIMCLRT, TkvColorCAD)),
        DimVar("DIMSD1", 281, fkBool, KV_DV(SD1), xiDimSD1, vnDIMSD1, KV_DS(SetDIMSD1, bool), One),
        DimVar("DIMSD2", 282, fkBool, KV_DV(SD2), xiDimSD2, vnDIMSD2, KV_DS(SetDIMSD2, bool), One),
        DimVar("DIMSE1", 75, fkBool, KV_DV(SE1), xiDimSE1, vnDIMSE1, KV_DS(SetDIMSE1, bool), One),
        DimVar("DIMSE2", 76, fkBool, KV_DV(SE2), xiDimSE2, vnDIMSE2, KV_DS(SetDIMSE2, bool), One),
        DimVar("DIMDEC", 271, fkInt, KV_DV(Dec), xiDimDec, vnDIMDEC, KV_DS(SetDIMDEC, int32_t)),
        DimVar("DIMEXE", 44, fkDouble, KV_DV(Exe), xiDimExe, vnDIMEXE,
               KV_DS(SetExtLineExt, double)),
        DimVar("DIMEXO", 42, fkDouble, KV_DV(Exo), xiDimExo, vnDIMEXO,
               KV_DS(SetExtLineOffset, double)),
        DimVar("DIMGAP", 147, fkDouble, KV_DV(Gap), xiDimGap, vnDIMGAP,
               KV_DS(SetTextOffset, double)),
        DimVar("DIMLFAC", 144, fkDouble, KV_DV(LFac), xiDimLFac, vnDIMLFAC,
               KV_DS(SetDimLFac, double), Abs),
        DimVar("DIMLWD", 371, fkLineWeight, KV_DV(LwD), xiDimLwD, vnDIMLWD,
               KV_DS(SetDIMLWD, double), {ffXMLMillimetres}),
        DimVar("DIMLWE", 372, fkLineWeight, KV_DV(LwE), xiDimLwE, vnDIMLWE,
               KV_DS(SetDIMLWE, double), {ffXMLMillimetres}),
        DimVar("DIMPOST", 0, fkText, KV_DV(Post), xiDimPost),
        DimVar("DIMSCALE", 40, fkDouble, KV_DV(Scale), xiDimScale, vnDIMSCALE,
               KV_DS(SetScale, double)),
        // The vertical text position keeps its low byte.
        DimVar(
            "DIMTAD", 77, fkInt, KV_DV(Tad), xiDimTad, vnDIMTAD,
            +[](TkvDXFDimensionStyle& S, const TkvFieldValue& V) {
              // The uint8_t cast drops the higher bits before the enumeration is formed: 257
              // becomes 1.
              S.SetTextPosVert(TkvDimTextPosVert(uint8_t(std::get<int32_t>(V))));
            }),
        DimVar("DIMTIH", 73, fkBool, KV_DV(Tih), xiDimTih, vnDIMTIH, KV_DS(SetDIMTIH, bool), One),
        DimVar("DIMTIX", 174, fkInt, KV_DV(Tix), xiDimTix, vnDIMTIX, KV_DS(SetDIMTIX, int32_t)),
        DimVar("DIMTOH", 74, fkBool, KV_DV(Toh), xiDimToh, vnDIMTOH, KV_DS(SetDIMTOH, bool), One),
        DimVar("DIMTXT", 140, fkDouble, KV_DV(Txt), xiDimTxt, vnDIMTXT,
               KV_DS(SetTextHeight, double), Abs),
        // Only a character of the ASCII range separates decimals.
        DimVar(
            "DIMDSEP", 278, fkInt, KV_DV(DSep), 0, vnDIMDSEP,
            +[](TkvDXFDimensionStyle& S, const TkvFieldValue& V) {
              // The range is tested on the full integer, before narrowing to char: 46 sets a
              // point, while 302, whose low byte is also 46, leaves the style's separator as it
              // was. So does 0.
              const int32_t C = std::get<int32_t>(V);
              if (C > 0 && C < 128) S.SetDIMDSEP(char(C));
            }),
        DimHandle("DIMTXSTY", 340, vnDIMTXSTY), DimHandle("DIMLDRBLK", 341, vnDIMLRBLK),
        DimHandle("DIMBLK", 342, vnDIMBLK), DimHandle("DIMBLK1", 343, vnDIMBLK1),
        DimHandle("DIMBLK2", 344, vnDIMBLK2)};
    // Counts of decimals and the text placement codes are small numbers in the XML form.
    for (TkvDimVarField& F : R)
      if (F.XMLId == xiDimDec || F.XMLId == xiDimTad || F.XMLId == xiDimTix)
        F.XMLMin = 0, F.XMLMax = 255;
    // DIMDSEP, the remaining fkInt row, keeps the full range; it has no XML id, so the limits
    // never come into play for it.
    return R;
  }());
  return T;
}

// AValue must hold the alternative of the field's kind. An empty result of FieldFromDXF has to be
// filtered out by the caller, because the setters would throw on std::monostate.
void ApplyDimVar(TkvDXFDimensionStyle& AStyle, const TkvDimVarField& AField,
                 const TkvFieldValue& AValue) {
  // Apply takes precedence when a row has both, so the value goes through the style's own setter.
  // A row with neither, such as a handle, changes nothing.
  if (AField.Apply) {
    AField.Apply(AStyle, AValue);
  } else if (AField.Set) {
    // Set works on a plain TkvDimStyle, so the properties are copied, one member is changed and
    // the whole set is handed back. Without the final SetDimProps the change would stay in the
    // local copy.
    TkvDimStyle Own = AStyle.GetDimProps();
    AField.Set(Own, AValue);
    AStyle.SetDimProps(Own);
  }
}
