// The DXF writer's HEADER section: the variables in the writer's order, each written with the
// group code, kind and value of its row in the header's field table.
#include <cmath>
#include <cstdio>

#include "foundation/kvCodePageIndexes.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/kvHeaderFields.h"
#include "render/CADImage.h"
#include "writers/CADtoDXF.h"
#include "writers/DXFWriterShared.h"
#include "writers/kvBufferedStream.h"

namespace {

// The order of the section. Rows of the field table but for the extents and limits, which come
// from the picture and its layouts.
constexpr std::string_view HeaderOrder[] = {
    "$ACADVER",     "$DWGCODEPAGE", "$CECOLOR",  "$CLAYER",   "$CELTYPE",  "$CELTSCALE",
    "$CELWEIGHT",   "$DIMALT",      "$DIMALTF",  "$DIMAPOST", "$DIMSCALE", "$DIMASZ",
    "$DIMCLRD",     "$DIMCLRE",     "$DIMCLRT",  "$DIMEXE",   "$DIMEXO",   "$DIMGAP",
    "$DIMLFAC",     "$DIMDEC",      "$DIMTAD",   "$DIMCEN",   "$DIMTIH",   "$DIMTIX",
    "$DIMTOH",      "$DIMSE1",      "$DIMSE2",   "$DIMSD1",   "$DIMSD2",   "$DIMLWD",
    "$DIMLWE",      "$DIMPOST",     "$DIMSAH",   "$DIMBLK",   "$DIMBLK1",  "$DIMBLK2",
    "$DIMLDRBLK",   "$DIMSTYLE",    "$DIMTXT",   "$DIMTXSTY", "$TEXTSIZE", "$TEXTSTYLE",
    "$HANDSEED",    "$FILLETRAD",   "$INSUNITS", "$LIMMIN",   "$LIMMAX",   "$LTSCALE",
    "$MEASUREMENT", "$ATTMODE",     "$PDMODE",   "$PDSIZE",   "$PLIMMIN",  "$PLIMMAX",
    "$TILEMODE",    "$UCSORG",      "$UCSXDIR",  "$UCSYDIR",  "$INSBASE"};

} // namespace

// The cases follow the order of the variant's alternatives: integer, real, text, point, handle.
// Reordering the variant without this switch makes std::get throw.
void TkvCADtoDXF::WriteDXFValue(int32_t ACode, const TkvDXFValue& AValue) {
  switch (AValue.index()) {
  case 0:
    WriteInt(ACode, std::get<int32_t>(AValue));
    break;
  case 1:
    WriteFloat(ACode, std::get<double>(AValue));
    break;
  case 2:
    WriteStr(ACode, std::get<std::string>(AValue));
    break;
  case 3:
    WritePoint(ACode, std::get<TFPoint>(AValue));
    break;
  default:
    WriteHandle(ACode, std::get<uint64_t>(AValue));
    break;
  }
}

// Returns the stream position of the $HANDSEED group, so that the final value can be written over
// it later, or 0 if the variable was not written.
int64_t TkvCADtoDXF::ExportHeader() {
  TkvDXFConverter* Doc = GetConverter();
  TkvCADImage* Picture = GetCADImage();
  const TkvHeadVarStruct& Head = Doc->GetHeadVarStruct();
  const TkvHeadVarTable& Fields = HeadVarFields();
  if (GetOutFileInfo()) {
    WriteStr(999, cProducerComment);
    WriteStr(999, Picture->GetFileInfo());
  }
  BeginSection("HEADER");
  int64_t HandSeed = 0;
  // The arrows: one common arrow, or a first and a second one.
  const TkvArrows& Arrows = Head.DimProps.Arrows;
  const bool OneArrow = Arrows.Blk1 == Arrows.Blk2;
  // Gives one corner of a box: upper right for a maximum, lower left for a minimum. An unusable
  // box gives 0, 0 instead of its own limits.
  auto Box = [this](int32_t ACode, const TFRect& B, bool AMax) {
    const TFRect R = IsGoodBox(B) ? B : TFRect{};
    Write2DPoint(ACode, AMax ? TFPoint{R.Right, R.Top, 0} : TFPoint{R.Left, R.Bottom, 0});
  };
  for (std::string_view Name : HeaderOrder) {
    if (Name == "$LIMMIN" || Name == "$LIMMAX") {
      WriteStr(9, Name);
      Box(10, Picture->Extents(), Name == "$LIMMAX");
      continue;
    }
    if (Name == "$PLIMMIN" || Name == "$PLIMMAX") {
      // The paper limits come from layout 1 and are left out unless there are more than two
      // layouts.
      if (Doc->GetLayoutsCount() <= 2) continue;
      WriteStr(9, Name);
      Box(10, Doc->GetLayout(1)->GetBox(), Name == "$PLIMMAX");
      continue;
    }
    const TkvHeadVarField* F = Fields.Find(Name);
    // Names without a row, and variables newer than the target version, are passed over before
    // their name is written.
    if (!F || GetVersion() < F->Since) continue;
    // A row without a getter starts with an empty value, which a branch below may still fill.
    TkvFieldValue V = F->Get ? F->Get(Head) : TkvFieldValue();
    if (Name == "$ACADVER") {
      V = int32_t(GetVersion());
    } else if (Name == "$DWGCODEPAGE") {
      WriteStr(9, Name);
      WriteStr(F->Code, FileCodePageName(int32_t(FCodePage)));
      continue;
    } else if (Name == "$HANDSEED") {
      WriteStr(9, Name);
      // A placeholder of the length of the final value, which the end of the file puts in.
      HandSeed = FStream->GetPosition();
      char Buf[24];
      // The placeholder is 16 characters wide, 15 spaces and a zero, which is room for a 64-bit
      // handle in hexadecimal.
      std::snprintf(Buf, sizeof Buf, "%16d", 0);
      WriteStr(F->Code, Buf);
      continue;
    } else if (Name == "$CECOLOR") {
      const TkvColorCAD& C = Head.CEColor;
      // Colours that are not an index, and index 256 (ByLayer), are left out.
      if (C.Active != acIndexColor || C.Color == 256) continue;
    } else if (Name == "$DIMBLK") {
      // Equal arrows go into $DIMBLK, with 255 turned into 0, and the other two become 0.
      // Different arrows 3 and 5 give $DIMBLK 0, $DIMBLK1 3 and $DIMBLK2 5.
      V = int32_t(OneArrow ? (Arrows.Blk == 255 ? 0 : Arrows.Blk) : 0);
    } else if (Name == "$DIMBLK1" || Name == "$DIMBLK2") {
      V = int32_t(OneArrow ? 0 : Name == "$DIMBLK1" ? Arrows.Blk1 : Arrows.Blk2);
    } else if (Name == "$TILEMODE") {
      V = int32_t(Picture->GetCurrentLayout() == Doc->GetLayout(0) ? 1 : 0);
    } else if (Name == "$LTSCALE") {
      V = Doc->GetLTScale();
    } else if (Name == "$DIMTXSTY" || Name == "$TEXTSTYLE") {
      // Style names get the same correction as in the entity records, so that the reference still
      // matches. The value must be text here, or std::get throws.
      V = CorrectName(std::get<std::string>(V));
    }
    // An empty value is dropped before group 9, so no name stands without a value.
    if (V.index() == 0) continue;
    WriteStr(9, Name);
    WriteDXFValue(F->Code, FieldToDXF(F->Kind, V));
  }
  EndSection();
  return HandSeed;
}
