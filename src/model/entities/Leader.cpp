/*
 * Builds and draws a leader: a path held in the spline's control points, plus an owned insert that
 * shows the arrowhead. AddHookLine changes the vertices, so it has to run before Loaded, which
 * derives the tip, the text point and the arrow's angle, has the spline generate the path and then
 * places the insert through LoadArrowhead. DoIterate hands out the path first and the arrowhead
 * after it. Arrow size, scale, type and blocks are read and written through the override object of
 * the style holder.
 */
#include "model/entities/Leader.h"

#include <algorithm>
#include <cmath>

#include "foundation/ExtData.h"
#include "foundation/kvConsts.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFEntityDocument.h"
#include "model/entities/Insert.h"
#include "model/kvEntitySupportArrows.h"

KV_ENTITY_CLASS_IMPL(TkvDXFLeader, TkvDXFSpline)

namespace {

double Distance(const TFPoint& A, const TFPoint& B) {
  return DistanceFPoint(A, B, 1e-9);
}

// The document's AutoInsert for the lifetime of the object, put back on every way out.
class TAutoInsertScope {
public:
  // With no converter the scope does nothing, neither here nor in the destructor.
  TAutoInsertScope(TkvDXFConverter* AConverter, bool AValue)
      : FConverter(AConverter), FSaved(AConverter && kvDoc::GetAutoInsert(AConverter)) {
    if (FConverter) kvDoc::SetAutoInsert(FConverter, AValue);
  }
  ~TAutoInsertScope() {
    if (FConverter) kvDoc::SetAutoInsert(FConverter, FSaved);
  }
  // Not copyable, since a second object would restore the saved value a second time.
  TAutoInsertScope(const TAutoInsertScope&) = delete;
  TAutoInsertScope& operator=(const TAutoInsertScope&) = delete;

private:
  TkvDXFConverter* FConverter;
  bool FSaved;
};

} // namespace

void TkvDXFLeader::Init() {
  TkvDXFSpline::Init();
  FArrowhead = true;
  // This insert lives until FreeOwnedData frees it and sets the pointer to nullptr, which is why
  // the other methods test it.
  FInsert = NewEntity<TkvDXFInsert>();
}

// ---- variables ----

double TkvDXFLeader::GetArrowSize() {
  return GetProperties()->GetArrowSize();
}

void TkvDXFLeader::SetArrowSize(double Value) {
  if (Value < 0) return;
  GetProperties()->SetArrowSize(Value);
  // The drawn size is size times scale. With an old scale of 2, a new size of 5 would otherwise be
  // drawn as 10.
  SetArrowScale(1);
}

double TkvDXFLeader::GetArrowScale() {
  return GetProperties()->GetScale();
}

void TkvDXFLeader::SetArrowScale(double Value) {
  GetProperties()->SetScale(Value);
}

uint8_t TkvDXFLeader::GetArrowType() {
  return GetProperties()->GetArrowTypeL();
}

void TkvDXFLeader::SetArrowType(uint8_t Value) {
  GetProperties()->ApplyArrowTypeL(ArrowTypeToByte(Value));
}

TkvDXFEntity* TkvDXFLeader::GetDIMLDRBLK() {
  return GetProperties()->GetDIMLDRBLK();
}

void TkvDXFLeader::SetDIMLDRBLK(TkvDXFEntity* Value) {
  GetProperties()->SetArrowBlock(vnDIMLRBLK, Value);
  // LoadArrowhead picks a block only while the insert has none.
  if (FInsert) FInsert->SetBlock(nullptr);
}

TkvDXFEntity* TkvDXFLeader::GetDIMBLK() {
  return GetProperties()->GetDIMBLK();
}
void TkvDXFLeader::SetDIMBLK(TkvDXFEntity* Value) {
  GetProperties()->SetArrowBlock(vnDIMBLK, Value);
}
TkvDXFEntity* TkvDXFLeader::GetDimBlk1() {
  return GetProperties()->GetDimBlk1();
}
void TkvDXFLeader::SetDimBlk1(TkvDXFEntity* Value) {
  GetProperties()->SetArrowBlock(vnDIMBLK1, Value);
}
TkvDXFEntity* TkvDXFLeader::GetDimBlk2() {
  return GetProperties()->GetDimBlk2();
}
void TkvDXFLeader::SetDimBlk2(TkvDXFEntity* Value) {
  GetProperties()->SetArrowBlock(vnDIMBLK2, Value);
}
TkvDXFStyle* TkvDXFLeader::GetTextStyle() {
  return GetProperties()->GetTextStyle();
}
void TkvDXFLeader::SetTextStyle(TkvDXFEntity* Value) {
  GetProperties()->SetTextStyle(Value);
}

// ---- the path ----

void TkvDXFLeader::AddHookLine(bool AHookIncluded, int32_t ADirection, double AWidth, double AGap,
                               int32_t ATextPosVert, const TFPoint& AHookVector) {
  // With the hook already in the path and the text not above the line, there is nothing to add.
  if (AHookIncluded && ATextPosVert < pvAbove) return;
  TkvDXFDimensionStyle* Style = GetDimStyle();
  double Size = GetArrowSize();
  // A size or scale of zero falls back to the style's value.
  if (Size == 0 && Style) Size = Style->GetArrowSize();
  double Scale = GetArrowScale();
  if (Scale == 0 && Style) Scale = Style->GetScale();
  const double S = Size * Scale;
  // Any direction other than 1 reverses the hook vector.
  const double Sign = ADirection == 1 ? 1 : -1;
  const TFPoint H{AHookVector.X * Sign, AHookVector.Y * Sign, AHookVector.Z * Sign};
  TFPointList& V = Controls();
  if (V.GetCount() == 0) return;
  if (!AHookIncluded) {
    const TFPoint Last = V.GetLast();
    // The last vertex is doubled and the earlier copy is moved along the hook. With the last
    // vertex at (10, 5), H = (1, 0, 0) and S = 2.5, the path ends (12.5, 5), (10, 5).
    V.Add(Last);
    V.SetItem(V.GetCount() - 2, {Last.X + H.X * S, Last.Y + H.Y * S, Last.Z + H.Z * S});
  }
  if (ATextPosVert >= pvAbove) {
    const int32_t N = V.GetCount();
    if (N > 1) {
      const double Y1 = V[N - 1].Y, Y2 = V[N - 2].Y;
      // If the last segment is not level, its end is doubled so that the old end stays as a
      // corner; if it is level, its end simply moves. The tolerance is relative to the larger Y.
      if (std::fabs(Y1 - Y2) > 1e-9 * std::max(std::fabs(Y1), std::fabs(Y2))) V.Add(V.GetLast());
    }
    const TFPoint L = V.GetLast();
    const double K = AWidth + AGap;
    // Runs the line under the text, against the hook: width 8 and gap 1 move (10, 5) to (1, 5) for
    // H = (1, 0, 0).
    V.SetLast({L.X - H.X * K, L.Y - H.Y * K, L.Z - H.Z * K});
  }
}

// ---- load ----

void TkvDXFLeader::Loaded(TkvDXFConverter* AConverter) {
  if (!GetDimStyle() && AConverter)
    SetDimStyle(kvDoc::DimensionStyleByName(AConverter, "STANDARD"));
  const TFPointList& V = Controls();
  if (V.GetCount() < 2) {
    TkvDXFSpline::Loaded(AConverter);
    // Fewer than two vertices give no direction, so the box is marked bad and the arrowhead
    // hidden.
    GetBadRect(FBox);
    if (FInsert) FInsert->SetVisibility(false);
    return;
  }
  FArrowPoint = V[0];
  FTextPoint = V.GetLast();
  // The direction from the first vertex that is apart from the tip towards the tip.
  int32_t B = 1;
  FArrowAngle = 0;
  for (int32_t I = 1; I < V.GetCount(); ++I) {
    const double D = Distance(FArrowPoint, V[I]);
    // Vertices lying on the tip give no direction. If all of them do, B stays 1 and the angle 0.
    if (D < 1e-6) continue;
    B = I;
    // Clamped because rounding could push the quotient outside the domain of acos. The arccosine
    // covers 0 to 180 degrees and the Y difference gives the sign: tip (0, 0) and vertex (3, 4)
    // give acos(-0.6), about 126.87, negated.
    const double C = std::clamp((FArrowPoint.X - V[I].X) / D, -1.0, 1.0);
    FArrowAngle = RadiansToDegrees(std::acos(C));
    if (FArrowPoint.Y - V[I].Y < 0) FArrowAngle = -FArrowAngle;
    break;
  }
  if (FIsSpline) {
    // Chord lengths as the knots of a cubic through the vertices; a reload starts them anew.
    Knots().Clear();
    // The list comes to the vertex count plus four, as a cubic needs. Vertices (0, 0), (3, 0), (3,
    // 4) give 0, 0, 3, 7, 7, 7, 7.
    AddKnot(0);
    AddKnot(0);
    double Sum = 0;
    for (int32_t I = 1; I < V.GetCount(); ++I) {
      Sum += Distance(V[I - 1], V[I]);
      AddKnot(float(Sum));
    }
    for (int I = 0; I < 3; ++I)
      AddKnot(float(Sum));
  }
  if (FIsSpline && V.GetCount() > 2) {
    // The curve runs through the vertices, from the arrow's tip to the text: the vertices are
    // its fit points while the points are generated (the B-spline over the knots above would
    // start away from the tip, and is no curve at all below four vertices).
    TFPointList Path;
    Path.Assign(Controls());
    Fit().Assign(Path);
    Controls().Clear();
    TkvDXFSpline::Loaded(AConverter);
    // The vertices must be back before LoadArrowhead, which indexes them.
    Controls().Assign(Path);
    Fit().Clear();
  } else
    TkvDXFSpline::Loaded(AConverter);
  LoadArrowhead(AConverter, B);
}

void TkvDXFLeader::LoadArrowhead(TkvDXFConverter* AConverter, int32_t AIndexB) {
  if (!FInsert) return;
  FInsert->SetLayer(GetLayer());
  if (!FArrowhead) {
    FInsert->SetVisibility(false);
    return;
  }
  TkvDXFDimensionProperties* P = GetProperties();
  const double Size = GetArrowSize() * GetArrowScale();
  const TFPointList& V = Controls();
  // The arrowhead shows only if the first segment of any length is at least twice its size: size
  // 2.5 needs 5.
  FInsert->SetVisibility(Distance(V[0], V[AIndexB]) / 2 >= Size);
  if (FInsert->GetVisibility() && !FInsert->GetBlock() && P->GetDimProps().Arrows.LrBlk != 255 &&
      AConverter) {
    const uint8_t T = P->GetArrowTypeL();
    if (!P->GetArrowBlock(vnDIMLRBLK)) P->ApplyArrowTypeL(T);
    if (auto* Blk = dynamic_cast<TkvDXFBlock*>(P->GetArrowBlock(vnDIMLRBLK))) {
      FInsert->SetBlock(Blk);
      // Only an empty block without a valid box is filled, so a block that already has entities is
      // not given them twice.
      if (Blk->GetCount() == 0 && IsBadFRect(Blk->GetBox())) {
        AddArrowEntities(AConverter, Blk, T);
        kvDoc::Loads(AConverter, Blk);
      }
    }
  }
  FInsert->SetAngle(FArrowAngle);
  FInsert->SetScale({Size, Size, Size});
  FInsert->SetColorCAD(GetColorCAD());
  FInsert->SetPoint(FArrowPoint);
  FInsert->BindAndLoad(AConverter);
  const TFRect R = FInsert->GetBox();
  // A hidden arrowhead or a bad box leaves the leader's box as the path made it.
  if (FInsert->GetVisibility() && !IsBadFRect(R)) {
    ExpandFRect(FBox, R.TopLeft());
    ExpandFRect(FBox, R.BottomRight());
  }
}

int32_t TkvDXFLeader::DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                                const TkvCADEntityProc& FinishProc) {
  int32_t Result = TkvDXFSpline::DoIterate(AConverter, Proc, FinishProc);
  if (GetVisible() && FInsert && FInsert->GetVisibility()) {
    // AutoInsert is on only while the arrowhead is iterated.
    TAutoInsertScope Auto(AConverter, true);
    Result += FInsert->DoIterate(AConverter, Proc, FinishProc);
  }
  return Result;
}

// ---- the entity's operations ----

bool TkvDXFLeader::BeginExtData(TkvCADExtendedData* AData) {
  return TkvDimStyleHolder::BeginExtData(AData);
}

void TkvDXFLeader::EndExtData(TkvCADExtendedData* AData) {
  TkvDimStyleHolder::EndExtData(AData);
}

bool TkvDXFLeader::GetExtData(TkvCADExtendedData* AData) {
  if (!AData) return false;
  BeginExtData(AData);
  // Each variable is a pair: its number under 1070, then its value. 40 is the scale, 41 the size
  // and 341 the handle of the block record.
  AData->AddInt16(1070, 40, 1070);
  AData->AddDouble(1040, GetArrowScale(), 1040);
  AData->AddInt16(1070, 41, 1070);
  AData->AddDouble(1040, GetArrowSize(), 1040);
  if (TkvDXFBlock* B = FInsert ? FInsert->GetBlock() : nullptr)
    if (B->GetBlockRecord()) {
      AData->AddInt16(1070, 341, 1070);
      AData->AddInt64(1005, int64_t(B->GetBlockRecord()->GetHandle()), 1005);
    }
  EndExtData(AData);
  return AData->GetDataCount() > 0;
}

void TkvDXFLeader::ReleaseLinks() {
  TkvDXFSpline::ReleaseLinks();
  if (FInsert) FInsert->ReleaseLinks();
  // Asks only for an existing override object, so that releasing does not create one.
  if (TkvDXFDimensionProperties* P = GetPropertiesIfAny()) P->SetOwnerStyle(nullptr);
  FStyles.Release();
}

void TkvDXFLeader::FreeOwnedData() {
  TkvDXFSpline::FreeOwnedData();
  if (FInsert) FInsert->Free();
  FInsert = nullptr;
  FStyles.Release();
}

void TkvDXFLeader::ResolveLinks(TkvDXFConverter* AConverter) {
  TkvDXFSpline::ResolveLinks(AConverter);
  FStyles.ResolveLinks(AConverter);
}

void TkvDXFLeader::SetColorCAD(const TkvColorCAD& Value) {
  TkvDXFSpline::SetColorCAD(Value);
  if (FInsert) FInsert->SetColorCAD(Value);
}

void TkvDXFLeader::SetConverter(TkvDXFConverter* AConverter) {
  TkvDXFSpline::SetConverter(AConverter);
  FStyles.SetConverter(AConverter);
}

void TkvDXFLeader::SetVisibility(bool Value) {
  TkvDXFSpline::SetVisibility(Value);
  if (FInsert) FInsert->SetVisibility(Value);
}

void TkvDXFLeader::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFSpline::AssignEntity(Source);
  auto* S = dynamic_cast<const TkvDXFLeader*>(Source);
  if (!S || S == this) return;
  // Dropped so that the next load takes the arrow block from the copied style data. The tip, text
  // point and angle are not copied; Loaded derives them.
  if (FInsert) FInsert->SetBlock(nullptr);
  FArrowhead = S->FArrowhead;
  FAnnotationType = S->FAnnotationType;
  FAnnotationHandle = S->FAnnotationHandle;
  FIsSpline = S->FIsSpline;
  FStyles.Assign(S->FStyles, GetConverter());
}
