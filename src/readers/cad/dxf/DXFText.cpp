/*
 * Turns the groups of TEXT, ATTDEF, ATTRIB, MTEXT and TOLERANCE into their model entities.
 * ReadProperty takes one group at a time and stores its value or leaves it to the base class;
 * Commit then runs the base Commit and copies the stored values to FEnt, if that has the expected
 * type. Extended data come as key and value groups, so the readers remember the last key between
 * calls. Texts with linked columns are noted by handle during Commit and joined by
 * ResolveLinkedColumns once the blocks hold their entities.
 */
#include "readers/cad/dxf/DXFText.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "foundation/kvColors.h"
#include "foundation/kvConsts.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Attrib.h"
#include "model/entities/MText.h"
#include "model/entities/Text.h"
#include "model/entities/Tolerance.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFModelCast.h"
#include "readers/cad/dxf/DXFReader.h"

// Compacts the string in place: W never passes R, so no character is overwritten before it is
// read. "a^ b" becomes "a^b", "^  " keeps its second space, and a caret at the end or before
// another character stays as it is.
std::string CaretText(std::string AText) {
  size_t W = 0;
  for (size_t R = 0; R < AText.size(); ++R) {
    AText[W++] = AText[R];
    if (AText[R] == '^' && R + 1 < AText.size() && AText[R + 1] == ' ') ++R;
  }
  AText.resize(W);
  return AText;
}

// ---- TEXT ----

TdxfText::TdxfText() {
  // Marks the second point as not read, which a point at the origin could not show; a file without
  // a scale gets 1.
  FPoints[1] = UndefinedFPoint;
  FFloats[1] = 1.0;
}

void TdxfText::ReadProperty(TdxfReader& AReader) {
  if (AReader.Code() == 1)
    FTexts[0] = CaretText(AReader.StrValue());
  else
    TdxfEntity::ReadProperty(AReader);
}

void TdxfText::Commit(TdxfReader& AReader) {
  TdxfEntity::Commit(AReader);
  // Told before the type check, so the reader hears of the text even when FEnt is of another type.
  AReader.TextRead();
  auto* T = ModelAs<TkvDXFText>(FEnt);
  if (!T) return;
  T->SetText(FTexts[0]);
  T->SetStyle(AReader.GetStyles(std::string(TrimView(FTexts[6]))));
  T->SetPoint(FPoints[0]);
  T->SetPoint1(FPoints[1]);
  T->SetExtrusion(FExtrusion);
  T->SetHeight(FFloats[0]);
  T->SetScale(FFloats[1]);
  T->SetRotation(FFloats[10]);
  T->SetObliqueAngle(FFloats[11]);
  T->SetGeneration(uint8_t(FInts[11]));
  T->SetHAlign(uint8_t(FInts[12]));
  T->SetVAlign(uint8_t(FInts[13]));
}

// ---- ATTDEF, ATTRIB ----

void TdxfAttdef::ReadXDataInteger(TdxfReader& AReader) {
  // FCodeValue starts at -1, so the first 1070 is taken as a key. Only after key 0 is the next
  // 1070 a value: 0 then 1 sets FLockPosition to 1 and returns to -1. After another key, say 5,
  // the next 1070 is a key again.
  if (FCodeValue != 0) {
    FCodeValue = AReader.IntValue();
    return;
  }
  if (FXDataAppName == "ACDBATTR") FLockPosition = AReader.IntValue();
  FCodeValue = -1;
}

void TdxfAttdef::ReadProperty(TdxfReader& AReader) {
  switch (AReader.Code()) {
  case 280:
    // Before R2007 the group is a version number.
    if (AReader.Version() >= acR2007)
      if (auto* A = dynamic_cast<TkvDXFAttdef*>(FEnt)) A->SetLockPosition(AReader.IntValue() != 0);
    break;
  case 1001:
    FXDataAppName = Utf8UpperCase(AReader.StrValue());
    break;
  case 1070:
    ReadXDataInteger(AReader);
    break;
  default:
    TdxfText::ReadProperty(AReader);
    break;
  }
}

void TdxfAttdef::Commit(TdxfReader& AReader) {
  // Attributes carry their vertical alignment in 74.
  FInts[13] = FInts[14];
  // Passes FInts[13] to SetVAlign, so the slot has to be replaced before this call.
  TdxfText::Commit(AReader);
  auto* A = dynamic_cast<TkvDXFAttdef*>(FEnt);
  if (!A) return;
  A->SetValue(FTexts[0]);
  A->SetTag(std::string(TrimView(FTexts[1])));
  A->SetFlags(FInts[10]);
  // -1 means that no flag was read, and the entity's own setting then stays.
  if (FLockPosition >= 0 && AReader.Version() < acR2007) A->SetLockPosition(FLockPosition != 0);
}

// ---- MTEXT ----

TdxfMText::TdxfMText() {
  FPoints[1] = UndefinedFPoint;
  FFloats[4] = 1.0;
  FInts[13] = 1;
}

void TdxfMText::ReadProperty(TdxfReader& AReader) {
  const int32_t Code = AReader.Code();
  // The order of the tests matters. Extended data are taken first, so they are still read after
  // group 101; from then on ReadEmbedded gets the other groups, which keeps repeated codes from
  // overwriting the values of the main part. Group 46 is the defined height before 101 and one
  // column height after it.
  if (Code >= 1000 && Code <= 1071)
    ReadColumnData(AReader);
  else if (FEmbedded)
    ReadEmbedded(AReader);
  else if (Code == 101)
    FEmbedded = true;
  else if (Code == 1)
    FTexts[0] = AReader.StrValue();
  else if (Code == 3)
    FChunks += AReader.StrValue();
  else if (Code == 46)
    FColumns.DefinedHeight = AReader.FloatValue();
  else
    TdxfEntity::ReadProperty(AReader);
}

// The heights of a file are bounded by what it holds: one height per group read.
void TdxfMText::ReadEmbedded(TdxfReader& AReader) {
  switch (AReader.Code()) {
  case 41:
    FColumns.DefinedHeight = AReader.FloatValue();
    break;
  case 71:
    // Clamped before the narrowing: 256 becomes 2, where the cast alone would give 0.
    FColumns.Type = uint8_t(std::clamp(AReader.IntValue(), 0, 2));
    break;
  case 72:
    FColumns.Count = std::max(AReader.IntValue(), 0);
    break;
  case 44:
    FColumns.Width = AReader.FloatValue();
    break;
  case 45:
    FColumns.Gutter = AReader.FloatValue();
    break;
  case 73:
    FColumns.AutoHeight = AReader.IntValue() != 0;
    break;
  case 74:
    FColumns.FlowReversed = AReader.IntValue() != 0;
    break;
  case 46:
    FColumns.Heights.push_back(AReader.FloatValue());
    break;
  default:
    break;
  }
}

void TdxfMText::ReadColumnData(TdxfReader& AReader) {
  switch (const int32_t Code = AReader.Code()) {
  case 1000:
    FColumnData.ReadMark(AReader.StrValue(), FColumns);
    break;
  case 1005:
    FColumnData.ReadHandle(AReader.HandleValue(), FColumns);
    break;
  case 1070:
    FColumnData.ReadNumber(Code, AReader.IntValue(), FColumns);
    break;
  case 1040:
    FColumnData.ReadNumber(Code, AReader.FloatValue(), FColumns);
    break;
  default:
    break;
  }
}

void TdxfMText::Commit(TdxfReader& AReader) {
  TdxfEntity::Commit(AReader);
  AReader.TextRead();
  auto* M = dynamic_cast<TkvDXFMText*>(FEnt);
  if (!M) return;
  // The angle clears the direction: the direction read from the file comes after it.
  M->SetAngle(float(FFloats[10]));
  M->SetText(FChunks + FTexts[0]);
  M->SetStyle(AReader.GetStyles(std::string(TrimView(FTexts[6]))));
  M->SetPoint(FPoints[0]);
  // Files leave the direction out when it is world X, also for mirrored texts (extrusion -Z),
  // whose own X axis runs the other way.
  const bool Mirrored = FExtrusion.X == 0 && FExtrusion.Y == 0 && FExtrusion.Z < 0;
  // An undefined X means that no direction was read. With extrusion (0, 0, -1) and angle 0 the
  // text gets (1, 0, 0); with angle 30 the undefined point is passed on.
  if (FPoints[1].X == UndefinedCoord && FFloats[10] == 0 && Mirrored)
    M->SetPoint1({1, 0, 0});
  else
    M->SetPoint1(FPoints[1]);
  M->SetExtrusion(FExtrusion);
  M->SetHeight(FFloats[0]);
  M->SetRectWidth(float(FFloats[1]));
  M->SetAlign(uint8_t(FInts[11]));
  M->SetLineSpacingFactor(float(FFloats[4]));
  M->SetLineSpacingStyle(uint8_t(FInts[13]));
  M->SetColumns(FColumns);
  // Kept under this text's handle for ResolveLinkedColumns.
  if (const TkvMTextColumns* C = M->GetColumns()) AReader.LinkedColumns().Add(FHandle, *C);
  if (FOwner)
    if (auto* B = dynamic_cast<TkvDXFBlock*>(FOwner->GetEnt()); B && B->IsAcadTableBlock())
      M->SetHyphenation(true);
}

// ---- TOLERANCE ----

TdxfTolerance::TdxfTolerance() {
  FPoints[1] = UndefinedFPoint;
}

void TdxfTolerance::ReadProperty(TdxfReader& AReader) {
  auto* T = dynamic_cast<TkvDXFTolerance*>(FEnt);
  switch (AReader.Code()) {
  case 1:
    FTexts[0] = AReader.UValue();
    break;
  case 1005:
    if (FCodeValue == 340 && T) T->SetStyle(AReader.GetHStyles(AReader.HandleValue()));
    break;
  case 1040:
    if (FCodeValue == 40 && T)
      T->SetDimScaleOverall(float(std::abs(AReader.FloatValue())));
    else if (FCodeValue == 140 && T)
      T->SetHeight(std::abs(AReader.FloatValue()));
    break;
  case 1070:
    // Key 176 has its value in a second 1070, so that group must not be taken as a key: 176 then 3
    // sets colour 3, and the reset to 0 makes the following 1070 a key again. The reset also
    // happens without an entity, to keep keys and values in step.
    if (FCodeValue == 176) {
      if (T) T->SetDimlineColor(IndexToColorCAD(AReader.IntValue()));
      FCodeValue = 0;
    } else
      FCodeValue = AReader.IntValue();
    break;
  default:
    TdxfEntity::ReadProperty(AReader);
    break;
  }
}

void TdxfTolerance::Commit(TdxfReader& AReader) {
  TdxfEntity::Commit(AReader);
  auto* T = dynamic_cast<TkvDXFTolerance*>(FEnt);
  if (!T) return;
  T->SetText(FTexts[0]);
  T->SetPoint(FPoints[0]);
  T->SetPoint1(FPoints[1]);
  T->SetExtrusion(FExtrusion);
  // Without a converter there is no style to look up, and the call is left out.
  if (TkvDXFConverter* Conv = AReader.Conv()) T->SetDimStyle(Conv->DimensionStyleByName(FTexts[2]));
}

// Finds the texts that linked columns name by handle. It has to run after the blocks are filled,
// since only texts already in them are indexed; with no links the walk over the blocks is saved.
void TdxfReader::ResolveLinkedColumns() {
  if (FLinkedColumns.Empty()) return;
  std::unordered_map<uint64_t, TkvDXFMText*> ByHandle;
  if (TkvDXFGroup* Blocks = FConverter->GetSection(csBlocks))
    for (int32_t I = 0; I < Blocks->GetCount(); ++I) {
      const TkvDXFEntity* B = Blocks->GetEntity(I);
      // Looks at the direct entities of each block only. Handle 0 is left out, and of two texts
      // with the same handle emplace keeps the first.
      for (int32_t K = 0; K < B->GetCount(); ++K)
        if (auto* M = dynamic_cast<TkvDXFMText*>(B->GetEntity(K)); M && M->GetHandle() != 0)
          ByHandle.emplace(M->GetHandle(), M);
    }
  FLinkedColumns.Resolve([&ByHandle](uint64_t AHandle) {
    const auto I = ByHandle.find(AHandle);
    return I == ByHandle.end() ? nullptr : I->second;
  });
}
