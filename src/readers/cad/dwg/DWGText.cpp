/*
 * Carries text, attribute, shape, multi-line text and tolerance records from a DWG file to their
 * model objects. Each ReadEntityData lets a Describe function fill a field struct. Single-line
 * text, attributes and shapes then keep the values in the reader and write them in ResolveLinks.
 * Multi-line text and tolerances write to the model at once and leave for ResolveLinks what
 * depends on other objects, along with a tolerance's line colour and gap. The style handle is read
 * after the base class has read the common part, and is looked up in ResolveLinks.
 */
#include "readers/cad/dwg/DWGText.h"

#include <numbers>

#include "formats/dwg/DWGShapeRecord.h"
#include "formats/dwg/DWGToleranceRecord.h"
#include "foundation/ExtData.h"
#include "model/DXFConv.h"
#include "model/entities/Attrib.h"
#include "model/entities/DimStyle.h"
#include "model/entities/MText.h"
#include "model/entities/Shape.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/entities/Tolerance.h"
#include "readers/cad/dwg/DWGReader.h"
#include "readers/cad/dwg/DWGRecordReadIO.h"
#include "readers/cad/dwg/DWGStrings.h"

namespace {

constexpr double TextRadToDeg = 180.0 / std::numbers::pi;

// The plain reader: escapes stay in the text.
std::unique_ptr<TdwgStringReader> PlainStringReader(TdwgBitCursor& AData, TdwgBitCursor& AStrings,
                                                    TkvDWGVersion AVersion, uint16_t ACodePage) {
  // From R2007 on strings are wide and have a cursor of their own. Older strings lie among the
  // data, so reading one moves the data cursor.
  if (AVersion >= acR2007) return std::make_unique<TdwgWideStringReader>(&AStrings, ACodePage);
  return std::make_unique<TdwgAnsiStringReader>(&AData, ACodePage);
}

} // namespace

// ---- single-line text ----

std::unique_ptr<TdwgStringReader> TdwgText::CreateStringReader(TdwgBitCursor& ACursor,
                                                               TkvDWGVersion AVersion) {
  return PlainStringReader(ACursor, FStrs, AVersion, uint16_t(FReader->Conv()->GetCodePage()));
}

void TdwgText::ReadData(TdwgBitCursor& ACursor) {
  TdwgEntity::ReadData(ACursor);
  // The style handle follows those the base class reads, so the base call must come first. For an
  // incorrect record it is not read and FStyle stays 0.
  if (FCorrectData) FStyle = ReadHandle();
}

void TdwgText::ReadEntityData(TdwgBitCursor& C) {
  TdwgTextFields F;
  TdwgRecordReadIO IO(C, C, Strings(), Version(), true);
  DescribeText(IO, F);
  ApplyTextFields(F);
}

void TdwgText::ApplyTextFields(const TdwgTextFields& F) {
  // The record stores both points flat with one shared elevation: insertion (2, 3), alignment (7,
  // 3) and elevation 5 give (2, 3, 5) and (7, 3, 5).
  FPoint = {F.Insertion.X, F.Insertion.Y, F.Elevation};
  FPoint1 = {F.Alignment.X, F.Alignment.Y, F.Elevation};
  FExtrusion = F.Extrusion;
  // The record's angles are in radians and the model takes degrees: 0.5236 becomes about 30.
  FObliqueAngle = float(F.Oblique * TextRadToDeg);
  FRotation = float(F.Rotation * TextRadToDeg);
  FHeight = F.Height;
  FScale = F.WidthFactor;
  FText = F.Text;
  FGeneration = uint8_t(F.Generation);
  FHAlign = uint8_t(F.HAlign);
  FVAlign = uint8_t(F.VAlign);
}

void TdwgText::ResolveLinks() {
  TdwgEntity::ResolveLinks();
  // Attributes and shapes inherit this method, so their model objects must pass this cast too, or
  // none of the values kept in the reader arrive.
  auto* T = EntityCast<TkvDXFText>(FEntity);
  if (!T) return;
  T->SetStyle(FReader->FindObject(&TkvDXFStyle::StaticClass(), FStyle));
  T->SetPoint(FPoint);
  T->SetPoint1(FPoint1);
  T->SetExtrusion(FExtrusion);
  T->SetObliqueAngle(FObliqueAngle);
  T->SetRotation(FRotation);
  T->SetHeight(FHeight);
  T->SetScale(FScale);
  T->SetGeneration(FGeneration);
  T->SetHAlign(FHAlign);
  T->SetVAlign(FVAlign);
  // The virtual call is where the kinds differ: text sets its string, an attribute its tag and
  // value, a shape its number.
  ApplyText();
}

void TdwgText::ApplyText() {
  if (auto* T = EntityCast<TkvDXFText>(FEntity)) T->SetText(FText);
}

// ---- attributes ----

void TdwgAttdef::ReadEntityData(TdwgBitCursor& C) {
  TdwgTextFields T;
  TdwgAttribFields A;
  TdwgRecordReadIO IO(C, C, Strings(), Version(), true);
  // TdwgAttrib shares this method and overrides only HasPrompt, so that no prompt is expected in a
  // record that has none.
  if (HasPrompt())
    DescribeAttdef(IO, T, A);
  else
    DescribeAttrib(IO, T, A);
  // This also puts the attribute's value into FText, from where ApplyText hands it on.
  ApplyTextFields(T);
  FTag = A.Tag;
  FFlags = A.Flags;
  FLockPosition = A.LockPosition;
}

void TdwgAttdef::ApplyText() {
  auto* A = EntityCast<TkvDXFAttdef>(FEntity);
  if (!A) return;
  A->SetTag(FTag);
  A->SetValue(FText);
  A->SetFlags(FFlags);
  A->SetLockPosition(FLockPosition);
}

// ---- shapes ----

void TdwgShape::ReadEntityData(TdwgBitCursor& C) {
  // A shape does not go through ApplyTextFields: its second point, alignment and generation keep
  // their initial values, which the inherited ResolveLinks then writes.
  TdwgShapeFields F;
  TdwgRecordReadIO IO(C, C, Strings(), Version(), true);
  DescribeShape(IO, F);
  FPoint = F.Point;
  FHeight = F.Height;
  FRotation = float(F.Rotation * TextRadToDeg);
  FScale = F.Scale;
  FObliqueAngle = float(F.ObliqueAngle * TextRadToDeg);
  FShapeNumber = F.ShapeNumber;
  FExtrusion = F.Extrusion;
}

void TdwgShape::ApplyText() {
  if (auto* S = EntityCast<TkvDXFShape>(FEntity)) S->SetShapeNumber(uint16_t(FShapeNumber));
}

// ---- multi-line text ----

std::unique_ptr<TdwgStringReader> TdwgMText::CreateStringReader(TdwgBitCursor& ACursor,
                                                                TkvDWGVersion AVersion) {
  return PlainStringReader(ACursor, FStrs, AVersion, uint16_t(FReader->Conv()->GetCodePage()));
}

void TdwgMText::ReadData(TdwgBitCursor& ACursor) {
  TdwgEntity::ReadData(ACursor);
  if (FCorrectData) FStyle = ReadHandle();
}

void TdwgMText::ReadEntityData(TdwgBitCursor& C) {
  auto* M = EntityCast<TkvDXFMText>(FEntity);
  // The values go straight to the model object, so without one the record is marked incorrect and
  // its body is left unread.
  if (!M) {
    SetIncorrect();
    return;
  }
  TdwgMTextFields F;
  TdwgRecordReadIO IO(C, C, Strings(), Version());
  DescribeMText(IO, F);
  M->SetPoint(F.Insertion);
  M->SetExtrusion(F.Extrusion);
  // The second point holds a direction here, the text's X axis, not a position.
  M->SetPoint1(F.XDirection);
  M->SetRectWidth(F.RectWidth);
  M->SetHeight(F.Height);
  M->SetAlign(uint8_t(F.Attachment));
  M->SetText(F.Text);
  // For files before R2000 the model object keeps the line spacing it already has.
  if (Version() >= acR2000) {
    M->SetLineSpacingStyle(uint8_t(F.LineSpacingStyle));
    M->SetLineSpacingFactor(F.LineSpacingFactor);
  }
  // Columns the record itself carries win over those of the extended data.
  if (FColumnData.Found() && !M->GetColumns()) M->SetColumns(FColumns);
  // This comes after the choice of columns, so the list gets them whichever source they came from.
  if (const TkvMTextColumns* Columns = M->GetColumns())
    FReader->LinkedColumns().Add(GetHandle(), *Columns);
}

bool TdwgMText::AcceptsExtData(uint64_t AAppHandle) {
  return TdwgEntity::AcceptsExtData(AAppHandle) ||
         (AAppHandle != 0 && FReader->IsExtDataOwnerApp(AAppHandle));
}

bool TdwgMText::ApplyExtData(TkvCADExtendedData& AData, uint64_t AAppHandle) {
  if (TdwgEntity::ApplyExtData(AData, AAppHandle)) return true;
  if (!FReader->IsExtDataOwnerApp(AAppHandle)) return false;
  // The block is only parsed into FColumns here. ReadEntityData gives it to the model, so extended
  // data has to be applied before the record's body is read.
  FColumnData.ReadBlock(AData, FColumns);
  return true;
}

void TdwgMText::ResolveLinks() {
  TdwgEntity::ResolveLinks();
  if (auto* M = EntityCast<TkvDXFMText>(FEntity))
    M->SetStyle(FReader->FindObject(&TkvDXFStyle::StaticClass(), FStyle));
}

// ---- tolerances ----

std::unique_ptr<TdwgStringReader> TdwgTolerance::CreateStringReader(TdwgBitCursor& ACursor,
                                                                    TkvDWGVersion AVersion) {
  return PlainStringReader(ACursor, FStrs, AVersion, uint16_t(FReader->Conv()->GetCodePage()));
}

void TdwgTolerance::ReadData(TdwgBitCursor& ACursor) {
  TdwgEntity::ReadData(ACursor);
  if (FCorrectData) FDimStyle = ReadHandle();
}

void TdwgTolerance::ReadEntityData(TdwgBitCursor& C) {
  auto* T = EntityCast<TkvDXFTolerance>(FEntity);
  if (!T) {
    SetIncorrect();
    return;
  }
  TdwgToleranceFields F;
  TdwgRecordReadIO IO(C, C, Strings(), Version());
  DescribeTolerance(IO, F);
  // A zero height is skipped so that it cannot replace one already set, for example by pair 140 of
  // the extended data.
  if (F.Height != 0) T->SetHeight(F.Height);
  T->SetPoint(F.Insertion);
  T->SetPoint1(F.XDirection);
  T->SetExtrusion(F.Extrusion);
  T->SetText(F.Text);
}

bool TdwgTolerance::AcceptsExtData(uint64_t AAppHandle) {
  return TdwgEntity::AcceptsExtData(AAppHandle) ||
         (AAppHandle != 0 && FReader->IsExtDataOwnerApp(AAppHandle));
}

bool TdwgTolerance::ApplyExtData(TkvCADExtendedData& AData, uint64_t AAppHandle) {
  if (TdwgEntity::ApplyExtData(AData, AAppHandle)) return true;
  auto* T = EntityCast<TkvDXFTolerance>(FEntity);
  if (!T || !FReader->IsExtDataOwnerApp(AAppHandle)) return false;
  // Pairs of a 1070 group code and its value, up to the closing brace.
  int32_t Group = -1;
  // Group holds the code awaiting its value, or -1 when a code is expected next. The items 1070:
  // 147 and 1040: 0.09 set the gap to 0.09. Item 0 is not examined.
  for (int32_t I = 1; I < AData.GetDataCount(); ++I) {
    const int32_t Code = AData.GetDataCode(I);
    if (Code == 1002) {
      // Byte 1 marks the closing brace. Another brace is passed over without disturbing a pair.
      if (AData.GetDataByte(I) == 1) break;
      continue;
    }
    // A 1070 item is a group code only when none is pending. Otherwise it is a value, as with the
    // colour of group 176.
    if (Code == 1070 && Group < 0) {
      Group = AData.GetDataInt16(I);
      continue;
    }
    if (Code == 1070 && Group == 176)
      FDimlineColor = {acIndexColor, uint32_t(AData.GetDataInt16(I)), {}};
    else if (Code == 1040 && Group == 40)
      T->SetDimScaleOverall(AData.GetDataDouble(I));
    else if (Code == 1040 && Group == 140)
      T->SetHeight(AData.GetDataDouble(I));
    else if (Code == 1040 && Group == 147) {
      // The gap waits in the reader because its use depends on the file version, which
      // ResolveLinks checks.
      FGAP = AData.GetDataDouble(I);
      FHasGAP = true;
    }
    // The value of an unknown group is used up as well, which keeps the following pairs in step.
    Group = -1;
  }
  return true;
}

void TdwgTolerance::ResolveLinks() {
  TdwgEntity::ResolveLinks();
  auto* T = EntityCast<TkvDXFTolerance>(FEntity);
  if (!T) return;
  T->SetDimStyle(FReader->FindObject(&TkvDXFDimensionStyle::StaticClass(), FDimStyle));
  // Without a 176 pair this writes the initial colour index, 256.
  T->SetDimlineColor(FDimlineColor);
  // The gap of the extended data counts in R14 files only.
  if (Version() == acR14 && FHasGAP) T->SetGAP(FGAP);
}
