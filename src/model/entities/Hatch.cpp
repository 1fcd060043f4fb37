/*
 * Implements hatches whose pattern families are turned into line segments clipped to the
 * boundaries, and the solid-fill variant built on them. FHatchStyles packs two values: the hatch
 * style in the low byte, the fill style in the next. The style, angle and scale setters change
 * only the families; FParsedLines keeps its old content until GenerateFill runs again. The pattern
 * data object can be gone after FreeOwnedData, so the methods test for it, and those that need one
 * create it anew.
 */
#include "model/entities/Hatch.h"

#include <cmath>

#include "foundation/kvGeometryMatrix.h"
#include "model/DXFEntityDocument.h"

KV_ENTITY_CLASS_IMPL(TkvCADHatch, TkvCADCurvePolygon)
KV_ENTITY_CLASS_IMPL(TkvCADMPolygon, TkvCADHatch)

TkvCADHatch::TkvCADHatch() : FHatchPatternData(NewEntity<TkvCADHatchPatternData>()) {
  FHatchStyles = (int32_t(fsCAD) << 8) | hsSolid;
}

const TkvCADHatchPatternData::TPatterns& TkvCADHatch::GetHatchPatternData() const {
  // The result is a reference, so the empty case needs a list that outlives the call.
  static const TkvCADHatchPatternData::TPatterns None;
  return FHatchPatternData ? FHatchPatternData->GetPatterns() : None;
}

void TkvCADHatch::SetFillStyle(TkvFillStyle Value) {
  if (Value == GetFillStyle()) return;
  // The style is stored before the families are built, because ApplyFillStyle itself does not
  // touch FHatchStyles.
  FHatchStyles = (FHatchStyles & ~0xFF00) | (int32_t(Value) << 8);
  ApplyFillStyle(Value, {0, 0, 0});
}

void TkvCADHatch::ApplyFillStyle(TkvFillStyle AStyle, const TFPoint& ABasePoint) {
  // Returning before the clear is what lets a switch to fsCAD keep the families.
  if (AStyle == fsCAD) return;
  ClearHatchPatternData();
  auto Add = [&](double AAngle, int32_t ASign) { AddPatternData(ABasePoint, ASign, AAngle); };
  switch (AStyle) {
  case fsHorizontal:
    Add(0, 1);
    break;
  case fsVertical:
    Add(90, 1);
    break;
  case fsFDiagonal:
    Add(-45, 1);
    break;
  case fsBDiagonal:
    Add(45, -1);
    break;
  case fsCross:
    Add(0, 1);
    Add(90, 1);
    break;
  case fsDiagCross:
    Add(45, -1);
    Add(-45, 1);
    break;
  // Any other style ends up with no families, as the old ones are already cleared.
  default:
    break;
  }
}

double TkvCADHatch::GetPatternAngle() const {
  return FHatchPatternData ? FHatchPatternData->GetAngle() : 0;
}

double TkvCADHatch::GetPatternScale() const {
  return FHatchPatternData ? FHatchPatternData->GetScale() : 1;
}

void TkvCADHatch::SetPatternAngle(double AValue) {
  if (FHatchPatternData) FHatchPatternData->DoAngle(AValue);
  // fsCAD keeps the rotated families.
  if (GetFillStyle() != fsCAD) SetFillStyle(fsCAD);
}

void TkvCADHatch::SetPatternScale(double AValue) {
  if (AValue < 1e-6) return;
  // The switch to fsCAD leaves the families alone, so they are still there to be scaled
  // afterwards.
  if (GetFillStyle() != fsCAD) SetFillStyle(fsCAD);
  if (FHatchPatternData) FHatchPatternData->DoScale(AValue);
}

PkvHatchPatternData TkvCADHatch::AddPatternData(const TFPoint& ABasePoint, int32_t ASign,
                                                double AAngle) {
  if (!FHatchPatternData) FHatchPatternData.reset(NewEntity<TkvCADHatchPatternData>());
  // The order of arguments differs: the pattern data takes the angle before the sign.
  return FHatchPatternData->AddPatternData(ABasePoint, AAngle, ASign);
}

void TkvCADHatch::ClearHatchPatternData() {
  if (FHatchPatternData) FHatchPatternData->ClearPatterns(true);
}

void TkvCADHatch::CopyHatchPatternData(const TkvCADHatch& AHatch) {
  if (&AHatch == this) return;
  // A source without pattern data passes on only its styles; the families here stay unless the
  // caller clears them first, as AssignEntity does.
  if (AHatch.FHatchPatternData) {
    if (!FHatchPatternData) FHatchPatternData.reset(NewEntity<TkvCADHatchPatternData>());
    FHatchPatternData->CopyPatterns(*AHatch.FHatchPatternData);
  }
  FHatchStyles = AHatch.FHatchStyles;
}

bool TkvCADHatch::RotatePattern(double AAngle) {
  if (std::fabs(AAngle) <= 1e-6 || !FHatchPatternData) return false;
  FHatchPatternData->RotatePatterns(AAngle);
  return true;
}

bool TkvCADHatch::ScalePattern(double AScale) {
  if (std::fabs(AScale - 1) <= 1e-6 || !FHatchPatternData) return false;
  FHatchPatternData->ScalePatterns(AScale);
  return true;
}

std::string TkvCADHatch::GetHatchName() const {
  std::string Name = FHatchPatternData ? FHatchPatternData->GetName() : std::string();
  return Name.empty() ? TkvCADCurvePolygon::GetHatchName() : Name;
}

void TkvCADHatch::SetHatchName(const std::string& Value) {
  if (!FHatchPatternData) FHatchPatternData.reset(NewEntity<TkvCADHatchPatternData>());
  FHatchPatternData->SetName(Value);
}

void TkvCADHatch::GenerateFill() {
  FParsedLines.SetCount(0);
  // The earlier state is kept so that the document is told only when it changes, not on each run.
  const bool WasOver = FFillOverLimit;
  FFillOverLimit = false;
  if (GetFillStyle() == fsCAD && FHatchPatternData) {
    try {
      // GenerateLines also answers a hatch style, which replaces the current one.
      SetHatchStyle(
          FHatchPatternData->GenerateLines(FParsedLines, GetBoundaries(), FBox, GetHatchStyle()));
    } catch (const EkvLimitMemoryUsesException&) {
      FFillOverLimit = true;
    } catch (const EkvLimitTimeUsesException&) {
      FFillOverLimit = true;
    }
  }
  // Lines made before the limit struck are dropped, so a partial pattern is never left.
  if (FFillOverLimit) FParsedLines.Clear(true);
  // The document counts such hatches for the user, who otherwise sees an empty boundary.
  if (FFillOverLimit != WasOver) kvDoc::NoteHatchOverLimit(GetConverter(), FFillOverLimit);
}

void TkvCADHatch::ReleaseLinks() {
  TkvCADCurvePolygon::ReleaseLinks();
  if (FHatchPatternData) FHatchPatternData->ReleaseLinks();
  FParsedLines.SetCount(0);
}

void TkvCADHatch::FreeOwnedData() {
  TkvCADCurvePolygon::FreeOwnedData();
  FHatchPatternData.reset();
  FParsedLines.Clear(true);
}

bool TkvCADHatch::InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) {
  TkvDXFEntity* E = AEntity.get();
  // The object is already owned here. Releasing AEntity keeps it from being deleted at the end of
  // the call while FHatchPatternData still points to it.
  if (E && E == FHatchPatternData.get()) {
    (void)AEntity.release();
    return true;
  }
  if (!dynamic_cast<TkvCADHatchPatternData*>(E))
    return TkvCADCurvePolygon::InsertEntity(AIndex, std::move(AEntity));
  // The notification comes while AEntity still owns the object; the reset then deletes the
  // previous pattern data.
  ChildNotify(E, lnAdded);
  FHatchPatternData.reset(static_cast<TkvCADHatchPatternData*>(AEntity.release()));
  return true;
}

void TkvCADHatch::AssignEntity(const TkvDXFEntity* Source) {
  TkvCADCurvePolygon::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvCADHatch*>(Source);
  if (!S || S == this) return;
  FParsedLines.SetCount(0);
  ClearHatchPatternData();
  CopyHatchPatternData(*S);
}

// ---- TkvCADMPolygon ----

void TkvCADMPolygon::Init() {
  TkvCADHatch::Init();
  SetSolidFill(true);
  // The fill colour starts as a copy of the entity colour at this moment and does not follow later
  // changes.
  FFillColor = GetColorCAD();
}

void TkvCADMPolygon::CalcMatrix() {
  TkvCADHatch::CalcMatrix();
  // Matrix products depend on order, so the offset must stay the first factor.
  FMatrix = MultiplyMatrices(MakeTranslationMatrix(FOffset.X, FOffset.Y, 0), FMatrix);
}

void TkvCADMPolygon::AssignEntity(const TkvDXFEntity* Source) {
  TkvCADHatch::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvCADMPolygon*>(Source);
  if (!S || S == this) return;
  FOffset = S->FOffset;
  FFillColor = S->FFillColor;
}

void RegisterHatchClasses() {
  // The base classes are registered before the two classes derived from them.
  Register2DCurveClasses();
  TkvGlobalkvTypes& Types = GlobalkvTypes();
  Types.AddClass(TkvCADHatch::StaticClassInfo());
  Types.AddClass(TkvCADMPolygon::StaticClassInfo());
}
