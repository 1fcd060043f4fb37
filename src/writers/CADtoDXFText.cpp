// The DXF writer's records of references and annotation: inserts, dimensions, texts and
// attributes, multi-line texts and tolerances, shapes and viewports.
#include "foundation/ExtData.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/Viewport.h"
#include "model/entities/Attrib.h"
#include "model/entities/DimStyle.h"
#include "model/entities/Dimension.h"
#include "model/entities/Insert.h"
#include "model/entities/MInsert.h"
#include "model/entities/MText.h"
#include "model/entities/Shape.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/entities/Tolerance.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"
#include "writers/CADtoDXF.h"

namespace {

// "^" followed by a blank reads back as "^" alone; a plain "^" would start a control code.
std::string EscapeCarets(const std::string& AText) {
  std::string R;
  R.reserve(AText.size());
  // Going byte by byte is enough for UTF-8, since "^" cannot occur inside a longer character.
  // "A^J" becomes "A^ J".
  for (char C : AText) {
    R += C;
    if (C == '^') R += ' ';
  }
  return R;
}

} // namespace

// A name in FBlockNames takes precedence over the converted one. Inserts and dimensions both get
// their block names here, so a renamed block is referred to alike by both; a null block gives an
// empty name.
std::string TkvCADtoDXF::BlockNameOf(const TkvDXFBlock* ABlock) const {
  if (!ABlock) return {};
  auto It = FBlockNames.find(ABlock);
  return It != FBlockNames.end() ? It->second : ConvertBlockName(ABlock->GetName());
}

// Returns false before anything is written when there is no block to refer to or the block is a
// redline, so a refused insert leaves no partial record.
bool TkvCADtoDXF::WriteInsert(TkvDXFEntity* AEntity) {
  auto* I = EntityCast<TkvDXFInsert>(AEntity);
  TkvDXFBlock* B = I ? I->GetBlock() : nullptr;
  if (!B || IsRedlineName(B->GetName())) return false;
  WriteCommon(I);
  // The insert's handle must be taken right after WriteCommon, because the attributes written
  // below have handles of their own.
  const uint64_t Owner = FLastHandle;
  if (const TkvDXFLineType* T = I->GetLineType()) WriteStr(6, CorrectName(T->GetName()));
  const bool Attribs = I->HasAttribs();
  // Group 66 announces that attributes follow up to a SEQEND. The same Attribs decides on writing
  // them, so the announcement and the sequence cannot disagree.
  if (Attribs) WriteInt(66, 1);
  // Symbol names are matched without case in DXF, so upper case still finds a block defined in
  // mixed case.
  WriteStr(2, Utf8UpperCase(BlockNameOf(B)));
  TFPoint P, S;
  double A = 0;
  // An insert from SVG is placed by its matrix when that breaks down into point, scale and angle.
  // This branch writes no extrusion and no extended data. If the matrix does not break down, the
  // insert's own fields are used.
  if (I->GetEntClass().EG == gtSVG && I->ExtractParamsFromMatrix2D(P, S, A)) {
    WritePoint(10, P);
    WriteFloat(41, S.X);
    WriteFloat(42, S.Y);
    WriteFloat(43, S.Z);
    if (A != 0) WriteFloat(50, A);
  } else {
    WritePoint(10, I->GetPoint());
    WriteFloat(41, I->GetScale().X);
    WriteFloat(42, I->GetScale().Y);
    WriteFloat(43, I->GetScale().Z);
    if (I->GetAngle() != 0) WriteFloat(50, I->GetAngle());
    WriteExtrusion(I->GetExtrusion());
    if (!GetXDataAppName().empty()) WriteExtData(I);
  }
  // A multiple insert adds its grid, columns before rows: 3 columns and 2 rows give 70 = 3 and 71
  // = 2.
  if (auto* M = EntityCast<TkvCADMInsert>(I)) {
    WriteInt(70, M->GetNumCols());
    WriteInt(71, M->GetNumRows());
    WriteFloat(44, M->GetColSpacing());
    WriteFloat(45, M->GetRowSpacing());
  }
  if (Attribs) {
    // The attributes and their end belong to the insert.
    const uint64_t Space = FEntityOwner;
    // Unlike WriteBlock, this puts back the owner found on entry, because an insert may itself
    // stand inside a block whose remaining entities still need that owner.
    TScopeExit Restore([this, Space] { FEntityOwner = Space; });
    FEntityOwner = Owner;
    // GetAttrib gives null for an item that is no attribute, and such items are passed over.
    for (int32_t K = 0, N = I->GetCount(); K < N; ++K)
      if (TkvDXFAttrib* At = I->GetAttrib(K)) WriteText(At, ceAttrib);
    WriteSeqEnd("0", Owner);
  }
  return true;
}

// A dimension is drawn through its block, so one without a block is refused before anything is
// written.
bool TkvCADtoDXF::WriteDimension(TkvDXFEntity* AEntity) {
  auto* D = EntityCast<TkvDXFDimension>(AEntity);
  TkvDXFBlock* B = D ? D->GetBlock() : nullptr;
  if (!B) return false;
  WriteCommon(D);
  // Without group 1 a reader shows the measured value, so an empty override is left out.
  if (!D->GetTextOverride().empty()) WriteStr(1, D->GetTextOverride());
  if (const TkvDXFDimensionStyle* S = D->GetStyle()) WriteStr(3, S->GetName());
  WriteStr(2, BlockNameOf(B));
  WritePoint(10, D->GetDefPoint());
  WritePoint(11, D->GetMiddlePoint());
  WriteExtrusion(D->GetExtrusion());
  WriteInt(70, D->GetFlags());
  if (D->GetTextRotation() != 0) WriteFloat(53, D->GetTextRotation());
  static const char* const Subclasses[] = {
      "RotatedDimension", "AlignedDimension",       "2LineAngularDimension", "DiametricDimension",
      "RadialDimension",  "3PointAngularDimension", "OrdinateDimension"};
  // The low three bits give the kind and the higher ones are flags: 163 is 128 + 32 + 3, so its
  // kind is 3, diametric.
  const int32_t Type = D->GetFlags() & 7;
  switch (Type) {
  case 2:
  case 5:
    WriteSubclass(Subclasses[Type]);
    WritePoint(13, D->GetLinDefPoint1());
    WritePoint(14, D->GetLinDefPoint2());
    WritePoint(15, D->GetRadDefPoint());
    // Both angular kinds share three points; the one between two lines also needs the point that
    // fixes its arc.
    if (Type == 2) WritePoint(16, D->GetArcDefPoint());
    break;
  case 3:
  case 4:
    WriteSubclass(Subclasses[Type]);
    WritePoint(15, D->GetRadDefPoint());
    break;
  case 6:
    WriteSubclass(Subclasses[Type]);
    WritePoint(13, D->GetLinDefPoint1());
    WritePoint(14, D->GetLinDefPoint2());
    break;
  default:
    // Kinds 0 and 1 come here, and so does 7, which has no entry in Subclasses. A rotated
    // dimension is an aligned one with an addition, so AlignedDimension with its points and angle
    // comes first and RotatedDimension closes the record.
    WritePointOCS(12, D->GetPoint(), D->GetExtrusion());
    WriteSubclass("AlignedDimension");
    WritePoint(13, D->GetLinDefPoint1());
    WritePoint(14, D->GetLinDefPoint2());
    if (D->GetAngle() != 0) WriteFloat(50, D->GetAngle());
    if (Type == 0) WriteSubclass("RotatedDimension");
    break;
  }
  WriteExtData(D);
  return true;
}

// AKind, not the entity's class, decides the form of the record: shape, text, attribute, and an
// attribute definition for any other value.
bool TkvCADtoDXF::WriteText(TkvDXFEntity* AEntity, int32_t AKind) {
  auto* T = EntityCast<TkvDXFText>(AEntity);
  if (!T) return false;
  WriteCommon(T);
  WritePoint(10, T->GetPoint());
  WriteFloat(40, T->GetHeight());
  // A shape shares placement and size with texts but names a shape in group 2, so it leaves before
  // the string, style and alignment groups.
  if (AKind == ceShape) {
    auto* S = EntityCast<TkvDXFShape>(T);
    WriteStr(2, S ? S->GetShapeName() : std::string());
    WriteFloat(50, T->GetRotation());
    WriteFloat(41, T->GetScale());
    WriteFloat(51, T->GetObliqueAngle());
    WriteExtrusion(T->GetExtrusion());
    return true;
  }
  WriteStr(1, EscapeCarets(GetEntityText(T)));
  WriteFloat(50, T->GetRotation());
  WriteFloat(41, T->GetScale());
  WriteFloat(51, T->GetObliqueAngle());
  if (TkvDXFStyle* S = T->GetStyle()) WriteStr(7, CorrectName(S->GetName()));
  WriteInt(71, T->GetGeneration());
  WriteInt(72, T->GetHAlign());
  if (T->HasPoint1()) WritePoint(11, T->GetPoint1());
  WriteExtrusion(T->GetExtrusion());
  if (AKind == ceText) {
    WriteSubclass("Text");
    // Vertical alignment is group 73 for a text but 74 for attributes, where DXF uses 73 for the
    // field length.
    WriteInt(73, T->GetVAlign());
  } else {
    auto* A = EntityCast<TkvDXFAttdef>(T);
    if (AKind == ceAttrib) {
      WriteSubclass("Attribute");
    } else {
      WriteSubclass("AttributeDefinition");
      WriteStr(3, A ? A->GetTag() : std::string());
    }
    WriteStr(2, A ? A->GetTag() : std::string());
    WriteInt(70, T->GetFlags());
    WriteInt(74, T->GetVAlign());
    const int32_t Lock = A && A->GetLockPosition() ? 1 : 0;
    // Group 280 holds the position lock from R2007 on. Below that it travels as extended data
    // under AcDbAttr, which ExportAppIds registers for the same versions.
    if (GetVersion() >= acR2007) {
      WriteInt(280, Lock);
    } else {
      WriteStr(1001, "AcDbAttr");
      WriteInt(1070, 0);
      WriteInt(1070, Lock);
    }
  }
  WriteExtData(T);
  return true;
}

bool TkvCADtoDXF::WriteMText(TkvDXFEntity* AEntity) {
  auto* M = EntityCast<TkvDXFMText>(AEntity);
  if (!M) return false;
  WriteCommon(M);
  // A tolerance also passes the cast to multi-line text, so it has to be picked out before the
  // text groups, which it does not use.
  if (auto* T = EntityCast<TkvDXFTolerance>(M)) {
    const TkvDXFDimensionStyle* S = T->GetDimStyle();
    WriteStr(3, S ? S->GetName() : std::string());
    WritePoint(10, T->GetPoint());
    WriteStr(1, T->GetText());
    if (T->HasPoint1()) WritePoint(11, T->GetPoint1());
    WriteExtrusion(T->GetExtrusion());
    WriteExtData(T);
    return true;
  }
  WritePoint(10, M->GetPoint());
  WriteFloat(40, M->GetHeight());
  // Pieces of 250 characters, cut between characters.
  const std::string& Text = M->GetText();
  size_t At = 0;
  // Full pieces go out as group 3 and the rest as group 1, which ends the text. 600 characters
  // give 250, 250 and 100; exactly 500 give two full pieces and an empty group 1, as an empty text
  // does.
  for (;;) {
    size_t End = At;
    int32_t Chars = 0;
    while (End < Text.size() && Chars < 250) {
      ++End;
      // Bytes of the form 10xxxxxx continue a UTF-8 character. Taking them along counts an
      // accented letter of two bytes as one character and never splits it.
      while (End < Text.size() && (uint8_t(Text[End]) & 0xC0) == 0x80)
        ++End;
      ++Chars;
    }
    // At is left at the start of the short piece, so the group 1 below writes it whole.
    if (Chars < 250) break;
    WriteStr(3, std::string_view(Text).substr(At, End - At));
    At = End;
  }
  WriteStr(1, std::string_view(Text).substr(At));
  WriteFloat(50, M->GetAngle());
  WriteFloat(41, M->GetRectWidth());
  if (TkvDXFStyle* S = M->GetStyle()) WriteStr(7, CorrectName(S->GetName()));
  WriteInt(71, M->GetAlign());
  if (M->HasPoint1()) WritePoint(11, M->GetPoint1());
  WriteExtrusion(M->GetExtrusion());
  WriteInt(73, M->GetLineSpacingStyle());
  WriteFloat(44, M->GetLineSpacingFactor());
  // Columns live in extended data up to R2013: without it the text runs on in one column.
  TkvCADExtendedData Columns;
  if (AddMTextColumnData(*M, Columns)) WriteExtDataItems(Columns, false);
  return true;
}

bool TkvCADtoDXF::WriteViewport(TkvDXFEntity* AEntity) {
  auto* V = EntityCast<TkvDXFViewport>(AEntity);
  if (!V) return false;
  // Number 1 is the viewport of the sheet itself, and the flag records that the drawing brought
  // its own.
  if (V->GetThisID() == 1) FHasViewPortWindow = true;
  WriteCommon(V);
  WritePoint(10, V->GetPSpaceCenter());
  WriteFloat(40, V->GetPSpaceWidth());
  WriteFloat(41, V->GetPSpaceHeight());
  WriteInt(68, V->GetStatusField());
  WriteInt(69, V->GetThisID());
  // Below R2000 the record ends here with the entity's extended data; later versions give the view
  // in groups of its own.
  if (GetVersion() < acR2000) {
    WriteExtData(V);
    return true;
  }
  WritePoint(12, V->GetMSpaceCenter());
  WritePoint(16, V->GetViewDirection());
  WritePoint(17, V->GetViewTarget());
  WriteFloat(42, 50.0);
  WriteFloat(43, V->GetFrontClipPlane());
  WriteFloat(44, V->GetBackClipPlane());
  WriteFloat(45, V->GetMSpaceHeight());
  WriteFloat(51, V->GetViewTwistAngle());
  WriteInt(90, V->GetFlags());
  // The handles of the frozen layers are the same in all versions; only the group they stand under
  // changes with R2004.
  const int32_t Frozen = GetVersion() >= acR2004 ? 331 : 341;
  for (const uint64_t H : WrittenFrozenLayers(*V))
    WriteHandle(Frozen, H);
  // The boundary the viewport clips by, written with the entities of its layout; the handle the
  // file named may be of none.
  const TkvDXFEntity* Clip = V->GetBoundary(GetConverter());
  // H is 0 both when there is no boundary and when the boundary has no handle, and either way the
  // null handle is written.
  if (const uint64_t H = Clip ? Clip->GetHandle() : 0)
    WriteHandle(340, H);
  else
    WriteStr(340, "0");
  return true;
}
