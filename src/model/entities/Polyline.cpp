#include "model/entities/Polyline.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <typeinfo>

#include "foundation/kvGeometryBox.h"
#include "foundation/kvPolygons.h"
#include "foundation/kvTessellator.h"
#include "model/DXFEntityDocument.h"
#include "model/entities/Arc.h"
#include "model/entities/CreatorSegments.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Line.h"
#include "model/entities/ScratchPoints.h"
#include "model/entities/Vertex.h"

KV_ENTITY_CLASS_IMPL(TkvDXFPolyline, TkvCADBasePolyline)

// The vertices as read, in one block after this header: X and Y of each vertex (and Z when
// the vertices' Z differ), then the bulges, start widths and end widths that are kept. A
// light-weight polyline's vertices share one Z, so most blocks hold two numbers a vertex.
// With pShared the points live in a block held with others (MakeWithSharedPoints): this block
// holds a TShared record, then the positions of the vertices that repeat the point before them.
struct TkvDXFPolyline::TPacked {
  enum : uint8_t { pOwnZ = 1, pBulges = 2, pStartWidths = 4, pEndWidths = 8, pShared = 16 };
  struct TShared {
    // The vertices' points, repeats left out, are its first Kept points (TF2DPoint items).
    TkvSharedItems* Items = nullptr;
    uint32_t Kept = 0;
    uint32_t Repeats = 0;
  };
  // The first vertex's handle from the load pass, the others following; 0: none given.
  uint64_t FirstHandle = 0;
  double Z = 0; // of every vertex, without pOwnZ
  uint32_t Count = 0;
  uint8_t Parts = 0;
  // The load pass went over them: objects made later are loaded as it would have loaded them.
  bool Loaded = false;
  // In the polyline's own allocation (MakeWithPackedPoints): freed with it.
  bool InObject = false;

  static size_t Doubles(uint32_t ACount, uint8_t AParts) {
    size_t K = (AParts & pOwnZ) ? 3 : 2;
    for (uint8_t B : {pBulges, pStartWidths, pEndWidths})
      if (AParts & B) ++K;
    return K * ACount;
  }
  static constexpr uint8_t cLists[3] = {pBulges, pStartWidths, pEndWidths};
  // The parts of packed vertices made from these lists; false when they are not to be packed.
  static bool PartsOf(std::span<const TFPoint> APoints, const std::span<const double> (&ALists)[3],
                      uint8_t& AParts) {
    if (APoints.empty() || APoints.size() > UINT32_MAX) return false;
    const size_t N = APoints.size();
    // Compared bit for bit, so that a -0 or a NaN among them is kept as it is.
    const auto Z0 = std::bit_cast<uint64_t>(APoints[0].Z);
    const bool OwnZ = std::any_of(APoints.begin(), APoints.end(), [Z0](const TFPoint& P) {
      return std::bit_cast<uint64_t>(P.Z) != Z0;
    });
    AParts = OwnZ ? pOwnZ : 0;
    // A list of zeros is left out.
    for (int I = 0; I < 3; ++I)
      if (ALists[I].size() == N &&
          std::any_of(ALists[I].begin(), ALists[I].end(), [](double V) { return V != 0; }))
        AParts |= cLists[I];
    return true;
  }
  static size_t Bytes(uint32_t ACount, uint8_t AParts) {
    return sizeof(TPacked) + Doubles(ACount, AParts) * sizeof(double);
  }
  static size_t SharedBytes(size_t ARepeats) {
    return sizeof(TPacked) + sizeof(TShared) + ARepeats * sizeof(uint32_t);
  }
  size_t Size() const {
    return (Parts & pShared) ? SharedBytes(Shared().Repeats) : Bytes(Count, Parts);
  }
  // In AAt when given (room for Bytes), else in a block of its own.
  static TPacked* Make(uint32_t ACount, uint8_t AParts, void* AAt = nullptr) {
    void* M = AAt ? AAt : ::operator new(Bytes(ACount, AParts));
    auto* P = new (M) TPacked;
    P->Count = ACount;
    P->Parts = AParts;
    P->InObject = AAt != nullptr;
    return P;
  }
  TPacked* Clone() const {
    const size_t N = Size();
    auto* P = ::new (::operator new(N)) TPacked;
    std::memcpy(static_cast<void*>(P), this, N);
    P->InObject = false;
    if (Parts & pShared) P->Shared().Items->Hold();
    return P;
  }
  double* Data() { return reinterpret_cast<double*>(this + 1); }
  const double* Data() const { return reinterpret_cast<const double*>(this + 1); }
  TShared& Shared() { return *reinterpret_cast<TShared*>(this + 1); }
  const TShared& Shared() const { return *reinterpret_cast<const TShared*>(this + 1); }
  uint32_t* RepeatsAt() { return reinterpret_cast<uint32_t*>(&Shared() + 1); }
  const uint32_t* RepeatsAt() const { return reinterpret_cast<const uint32_t*>(&Shared() + 1); }
  size_t Stride() const { return (Parts & pOwnZ) ? 3 : 2; }
  // X and Y of each distinct point (and Z with pOwnZ), in order, and how many there are: the
  // vertices' points, but once where the shared form repeats one.
  const double* Points(size_t& ACount) const {
    if (Parts & pShared) {
      ACount = Shared().Kept;
      return Shared().Items->ItemsAs<double>();
    }
    ACount = Count;
    return Data();
  }
  TFPoint Point(size_t I) const {
    if (Parts & pShared) {
      const TShared& S = Shared();
      // Each repeat at or before I is a vertex without a point of its own.
      const uint32_t* R = RepeatsAt();
      const size_t Before = S.Repeats == 0 ? 0 : size_t(std::upper_bound(R, R + S.Repeats, I) - R);
      const TF2DPoint& Q = S.Items->ItemsAs<TF2DPoint>()[I - Before];
      return {Q.X, Q.Y, Z};
    }
    const double* D = Data() + I * Stride();
    return {D[0], D[1], (Parts & pOwnZ) ? D[2] : Z};
  }
  // The list of APart (which must be kept): after the points and the lists before it.
  const double* ListOf(uint8_t APart) const {
    const double* D = Data() + Stride() * Count;
    for (uint8_t B : {pBulges, pStartWidths, pEndWidths}) {
      if (B == APart) break;
      if (Parts & B) D += Count;
    }
    return D;
  }
  double Value(uint8_t APart, size_t I) const { return (Parts & APart) ? ListOf(APart)[I] : 0; }
};

void TkvDXFPolyline::TPackedFree::operator()(TPacked* P) const {
  if (P->Parts & TPacked::pShared) P->Shared().Items->Release();
  const bool Own = !P->InObject;
  P->~TPacked();
  if (Own) ::operator delete(P);
}

TkvDXFPolyline::TkvDXFPolyline() = default;

TkvDXFPolyline::~TkvDXFPolyline() = default;

TListNotify& TkvDXFPolyline::Entities() const {
  if (!FEntities) {
    auto* Self = const_cast<TkvDXFPolyline*>(this);
    FEntities = std::make_unique<TListNotify>([Self](void* P, TListNotification A) {
      Self->ChildNotify(static_cast<TkvDXFEntity*>(P), A);
    });
  }
  return *FEntities;
}

void TkvDXFPolyline::SetPackedVertices(std::span<const TFPoint> APoints,
                                       std::span<const double> ABulges,
                                       std::span<const double> AStartWidths,
                                       std::span<const double> AEndWidths) {
  const std::span<const double> Lists[] = {ABulges, AStartWidths, AEndWidths};
  uint8_t Parts = 0;
  if (VertexCount() > 0 || !TPacked::PartsOf(APoints, Lists, Parts)) return;
  PackVertices(APoints, Lists, Parts, nullptr);
}

void TkvDXFPolyline::PackVertices(std::span<const TFPoint> APoints,
                                  const std::span<const double> (&ALists)[3], uint8_t AParts,
                                  void* AAt) {
  const size_t N = APoints.size();
  std::unique_ptr<TPacked, TPackedFree> P(TPacked::Make(uint32_t(N), AParts, AAt));
  P->Z = APoints[0].Z;
  double* D = P->Data();
  const bool OwnZ = (AParts & TPacked::pOwnZ) != 0;
  for (const TFPoint& Q : APoints) {
    *D++ = Q.X;
    *D++ = Q.Y;
    if (OwnZ) *D++ = Q.Z;
  }
  for (int I = 0; I < 3; ++I)
    if (AParts & TPacked::cLists[I]) D = std::copy(ALists[I].begin(), ALists[I].end(), D);
  FPacked = std::move(P);
}

void* TkvDXFPolyline::operator new(size_t ASize) {
  return ::operator new(ASize);
}

void TkvDXFPolyline::operator delete(void* P) {
  ::operator delete(P);
}

void TkvDXFPolyline::PackShared(TkvSharedItems& APoints, uint32_t AKept,
                                std::span<const uint32_t> ARepeats, double AZ, void* AAt) {
  const auto N = uint32_t(AKept + ARepeats.size());
  std::unique_ptr<TPacked, TPackedFree> P(TPacked::Make(N, TPacked::pShared, AAt));
  P->Z = AZ;
  APoints.Hold();
  P->Shared() = {&APoints, AKept, uint32_t(ARepeats.size())};
  std::copy(ARepeats.begin(), ARepeats.end(), P->RepeatsAt());
  FPacked = std::move(P);
}

namespace {

// A light-weight polyline with ARoom bytes after it in its own block, which AFill fills.
template <class F> TkvEntityPtr<TkvDXFLWPolyline> MakeWithRoomAfter(size_t ARoom, F&& AFill) {
  void* M = ::operator new(sizeof(TkvDXFLWPolyline) + ARoom);
  TkvDXFLWPolyline* E;
  try {
    E = ::new (M) TkvDXFLWPolyline();
  } catch (...) {
    ::operator delete(M);
    throw;
  }
  TkvEntityPtr<TkvDXFLWPolyline> Result(E);
  E->Init();
  if (ARoom > 0) AFill(*E, static_cast<std::byte*>(M) + sizeof(TkvDXFLWPolyline));
  return Result;
}

} // namespace

TkvEntityPtr<TkvDXFLWPolyline>
TkvDXFLWPolyline::MakeWithPackedPoints(std::span<const TFPoint> APoints) {
  const std::span<const double> None[3];
  uint8_t Parts = 0;
  const bool Packed = TPacked::PartsOf(APoints, None, Parts);
  static_assert(sizeof(TkvDXFLWPolyline) % alignof(TPacked) == 0);
  return MakeWithRoomAfter(
      Packed ? TPacked::Bytes(uint32_t(APoints.size()), Parts) : 0,
      [&](TkvDXFLWPolyline& E, void* AAt) { E.PackVertices(APoints, None, Parts, AAt); });
}

TkvEntityPtr<TkvDXFLWPolyline>
TkvDXFLWPolyline::MakeWithSharedPoints(TkvSharedItems& APoints, uint32_t AKept,
                                       std::span<const uint32_t> ARepeats, double AZ) {
  const bool Packed = AKept > 0 && APoints.GetCount() > 0 &&
                      AKept <= uint32_t(APoints.GetCount()) &&
                      ARepeats.size() <= UINT32_MAX - AKept;
  return MakeWithRoomAfter(
      Packed ? TPacked::SharedBytes(ARepeats.size()) : 0,
      [&](TkvDXFLWPolyline& E, void* AAt) { E.PackShared(APoints, AKept, ARepeats, AZ, AAt); });
}

TkvSharedItems* TkvDXFPolyline::SharedPackedPoints(uint32_t& AKept) const {
  if (!FPacked || !(FPacked->Parts & TPacked::pShared)) return nullptr;
  AKept = FPacked->Shared().Kept;
  return FPacked->Shared().Items;
}

void TkvDXFPolyline::UnpackVertices() const {
  if (!FPacked) return;
  const TPacked& P = *FPacked;
  const size_t N = P.Count;
  TkvDXFConverter* Conv = P.Loaded ? GetConverter() : nullptr;
  // The objects as the reader makes them; the list takes them once all are made.
  std::vector<TkvEntityPtr<TkvDXFVertex>> Made;
  Made.reserve(N);
  for (size_t I = 0; I < N; ++I) {
    TkvEntityPtr<TkvDXFVertex> V(NewEntity<TkvDXFVertex>());
    V->SetPoint(P.Point(I));
    V->SetStartWidth(P.Value(TPacked::pStartWidths, I));
    V->SetEndWidth(P.Value(TPacked::pEndWidths, I));
    V->SetBulge(P.Value(TPacked::pBulges, I));
    if (P.FirstHandle != 0) V->SetHandle(P.FirstHandle + I);
    if (Conv) {
      V->SetConverter(Conv);
      V->Loaded(Conv);
    }
    Made.push_back(std::move(V));
  }
  TListNotify& L = Entities();
  for (auto& V : Made)
    L.Add(V.release());
  FPacked.reset();
}

void TkvDXFPolyline::PackedVerticesLoaded(uint64_t AFirstHandle) {
  if (!FPacked) return;
  FPacked->FirstHandle = AFirstHandle;
  FPacked->Loaded = true;
}

int32_t TkvDXFPolyline::VertexCount() const {
  if (FPacked) return int32_t(FPacked->Count);
  return FEntities ? FEntities->GetCount() : 0;
}

TFPoint TkvDXFPolyline::VertexPoint(int32_t I) const {
  if (FPacked) return FPacked->Point(size_t(I));
  return GetVertex(I)->GetPoint();
}

double TkvDXFPolyline::VertexBulge(int32_t I) const {
  if (FPacked) return FPacked->Value(TPacked::pBulges, size_t(I));
  return GetVertex(I)->GetBulge();
}

double TkvDXFPolyline::VertexStartWidth(int32_t I) const {
  if (FPacked) return FPacked->Value(TPacked::pStartWidths, size_t(I));
  return GetVertex(I)->GetStartWidth();
}

double TkvDXFPolyline::VertexEndWidth(int32_t I) const {
  if (FPacked) return FPacked->Value(TPacked::pEndWidths, size_t(I));
  return GetVertex(I)->GetEndWidth();
}

bool TkvDXFPolyline::HasStraightPackedVertices() const {
  return FPacked && !(FPacked->Parts & TPacked::pBulges);
}

bool TkvDXFPolyline::StraightPackedPoints(const double*& AXY, size_t& AStride, double& AZ) const {
  if (!HasStraightPackedVertices()) return false;
  size_t Distinct = 0;
  const double* XY = FPacked->Points(Distinct);
  // Repeated vertices have no points of their own to step over.
  if (Distinct != FPacked->Count) return false;
  AXY = XY;
  AStride = FPacked->Stride();
  AZ = FPacked->Z;
  return true;
}

int32_t TkvDXFPolyline::VertexFlags(int32_t I) const {
  return FPacked ? 0 : GetVertex(I)->GetFlags();
}

TkvDXFPolyline::TRare& TkvDXFPolyline::Rare() {
  if (!FRare) FRare = std::make_unique<TRare>();
  return *FRare;
}

template <class T> void TkvDXFPolyline::SetRare(T TRare::*AField, T Value) {
  // Bit for bit, so that a -0 is kept.
  if (FRare || std::any_of(reinterpret_cast<const unsigned char*>(&Value),
                           reinterpret_cast<const unsigned char*>(&Value) + sizeof(T),
                           [](unsigned char B) { return B != 0; }))
    Rare().*AField = Value;
}

void TkvDXFPolyline::SetArrowsLines(TkvLines* Value) {
  SetRare(&TRare::ArrowsLines, Value);
}

void TkvDXFPolyline::SetMeshM(int32_t Value) {
  SetRare(&TRare::MeshM, Value);
}

void TkvDXFPolyline::SetMeshN(int32_t Value) {
  SetRare(&TRare::MeshN, Value);
}

void TkvDXFPolyline::SetStartWidth(double Value) {
  SetRare(&TRare::StartW, Value);
}

void TkvDXFPolyline::SetEndWidth(double Value) {
  SetRare(&TRare::EndW, Value);
}

void TkvDXFPolyline::SetGlobalWidth(double Value) {
  FGlobalW = Value;
}

void TkvDXFPolyline::AddFaceRecord(const TkvDXFVertex& V) {
  auto& Faces = Rare().PolyFaceVertexIndexes;
  if (!Faces) Faces = std::make_unique<TkvIntegerList>();
  for (int32_t K = 1; K <= 4; ++K)
    Faces->Add(V.GetPolyFaceVertexIndex(K));
}

const std::vector<TkvEntityPtr<>>& TkvDXFPolyline::GetPolyLineEntities() const {
  static const std::vector<TkvEntityPtr<>> None;
  return FRare ? FRare->PolyLineEntities : None;
}

TFPointList& TkvDXFPolyline::ArrowsNeeded() {
  auto& A = Rare().Arrows;
  if (!A) A = std::make_unique<TFPointList>();
  return *A;
}

void TkvDXFPolyline::SetPointsCounts(std::unique_ptr<TkvIntegerList> Value) {
  FPointsCounts = std::move(Value);
}

const TkvIntegerList& TkvDXFPolyline::GetPointsCounts() const {
  if (PointsDropped()) GetPolyPoints();
  if (!FPointsCounts) FPointsCounts = std::make_unique<TkvIntegerList>();
  return *FPointsCounts;
}

TkvDXFVertex* TkvDXFPolyline::GetVertex(int32_t I) const {
  UnpackVertices();
  return static_cast<TkvDXFVertex*>(static_cast<TkvDXFEntity*>(Entities().GetItem(I)));
}

bool TkvDXFPolyline::UsesVertexList() const {
  return !FConverter || kvDoc::GetAllArcsAsCurves(FConverter);
}

int32_t TkvDXFPolyline::GetCount() const {
  return UsesVertexList() ? VertexCount() : int32_t(GetPolyLineEntities().size());
}

TkvDXFEntity* TkvDXFPolyline::GetEntity(int32_t AIndex) const {
  if (UsesVertexList()) {
    UnpackVertices();
    return static_cast<TkvDXFEntity*>(Entities().GetItem(AIndex));
  }
  const auto& L = GetPolyLineEntities();
  if (AIndex < 0 || size_t(AIndex) >= L.size()) return nullptr;
  return L[size_t(AIndex)].get();
}

void TkvDXFPolyline::SetEntity(int32_t AIndex, TkvDXFEntity* AEntity) {
  if (UsesVertexList()) {
    UnpackVertices();
    if (dynamic_cast<TkvDXFVertex*>(AEntity)) Entities().SetItem(AIndex, AEntity);
  } else if (AIndex >= 0 && size_t(AIndex) < GetPolyLineEntities().size())
    FRare->PolyLineEntities[size_t(AIndex)].reset(AEntity);
}

int32_t TkvDXFPolyline::IndexOfEntity(const TkvDXFEntity* AEntity) const {
  UnpackVertices();
  return FEntities ? FEntities->IndexOf(const_cast<TkvDXFEntity*>(AEntity)) : -1;
}

bool TkvDXFPolyline::InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) {
  if (!AEntity || &AEntity->GetClass() != &TkvDXFVertex::StaticClass()) return false;
  UnpackVertices();
  auto V = static_cast<TkvDXFVertex*>(AEntity.get());
  if (GetPolyline3D()) V->SetIs3DVertex(true);
  Entities().Insert(AIndex, V);
  AEntity.release();
  return true;
}

TkvDXFEntity* TkvDXFPolyline::DeleteEntity(int32_t AIndex) {
  UnpackVertices();
  if (!FEntities || AIndex < 0 || AIndex >= FEntities->GetCount()) return nullptr;
  auto E = static_cast<TkvDXFEntity*>(FEntities->GetItem(AIndex));
  FEntities->Delete(AIndex);
  return E;
}

void TkvDXFPolyline::Clear(bool ADoFree) {
  TkvCADBasePolyline::Clear(ADoFree);
  // Packed vertices have no objects that anybody could hold.
  FPacked.reset();
  while (FEntities && FEntities->GetCount() > 0) {
    TkvDXFEntity* E = DeleteEntity(FEntities->GetCount() - 1);
    if (ADoFree && E) E->Free();
  }
}

bool TkvDXFPolyline::GetIsPolygonMesh() const {
  return MeshM() > 1 && MeshN() > 1 && int64_t(MeshM()) * MeshN() == PointCount();
}

bool TkvDXFPolyline::GetIsPolyFaceMesh() const {
  const TkvIntegerList* Faces = GetPolyFaceVertexIndexes();
  return Faces && GetFlags() == cFlagPolyface &&
         ((MeshM() > 1 && MeshN() > 0) || Faces->GetCount() > 1);
}

bool TkvDXFPolyline::HasExtrusion() const {
  if (GetFlags() & (cFlagMesh | cFlagPolyline3D)) return false;
  return TkvCADBasePolyline::HasExtrusion();
}

bool TkvDXFPolyline::HasWidth(bool AFull) const {
  if (GetGlobalWidth() != 0 || GetStartWidth() != 0 || GetEndWidth() != 0) return true;
  if (!AFull) return false;
  // A packed list of widths is kept only where one is not zero.
  if (FPacked) return (FPacked->Parts & (TPacked::pStartWidths | TPacked::pEndWidths)) != 0;
  for (int32_t I = 0, N = VertexCount(); I < N; ++I)
    if (VertexStartWidth(I) != 0 || VertexEndWidth(I) != 0) return true;
  return false;
}

const TFPointList* TkvDXFPolyline::GetArrows() const {
  if (!Arrows() && HasWidth(true)) {
    // The outline the load would have kept; the width and pattern state it sets are the same.
    auto* Self = const_cast<TkvDXFPolyline*>(this);
    Self->CreateWidthSegments(nullptr, nullptr);
    if (TFPointList* A = Arrows();
        A && (GetZThick() != 0 || GetElevation() != 0) && !GetIsPolygonMesh())
      AddElevationAndThickness(*A);
  }
  return Arrows();
}

bool TkvDXFPolyline::KeepsBuiltArrows() const {
  return GetZThick() != 0 || GetElevation() != 0;
}

void TkvDXFPolyline::CreateWidthSegments(TkvLines* ALines, const TFMatrix* AMatrix) {
  FreeArrows();
  if (!HasWidth(true)) return;
  TkvCreatorSegments Creator(this, ALines, AMatrix);
  Creator.LoadSegments(false);
}

void TkvDXFPolyline::BuildWidthOutline(TkvLines* ALines, const TFMatrix* AMatrix, TFPointList& AOut,
                                       const TFPointList* APoints, const TkvIntegerList* ACounts) {
  AOut.Clear();
  if (!HasWidth(true)) return;
  TkvCreatorSegments Creator(this, ALines, AMatrix, &AOut, true, APoints, ACounts);
  Creator.LoadSegments(false);
}

void TkvDXFPolyline::Iterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                             const TkvCADEntityProc& FinishProc) {
  if (AConverter && kvDoc::GetAllArcsAsCurves(AConverter)) return;
  for (auto& E : GetPolyLineEntities())
    E->DoIterate(AConverter, Proc, FinishProc);
}

double TkvDXFPolyline::GetArea() const {
  int32_t Last = PointCount() - 1;
  if (GetZThick() != 0) Last = PointCount() / 2;
  return GetPolygonArea(GetPolyPoints(), Last);
}

double TkvDXFPolyline::GetLength() const {
  int32_t Count = PointCount();
  if (GetZThick() != 0) Count /= 2;
  return GetPolylineLength(GetPolyPoints(), GetClosed(), Count);
}

void TkvDXFPolyline::ApplyElevation() {
  TkvCADBasePolyline::ApplyElevation();
  if (TFPointList* A = Arrows();
      A && (GetZThick() != 0 || GetElevation() != 0) && !GetIsPolygonMesh())
    AddElevationAndThickness(*A);
}

void TkvDXFPolyline::CalcPolyBox() {
  TkvCADBasePolyline::CalcPolyBox();
  if (const TFPointList* A = Arrows()) {
    for (const TFPoint& P : *A)
      ExpandFRect(FBox, P);
  } else if (HasWidth(true)) {
    // The load settles the widths that every draw reads.
    TkvScratchPoints Scratch;
    TkvCreatorSegments Creator(this, nullptr, nullptr, &Scratch.List());
    Creator.LoadSegments(false);
    for (const TFPoint& P : Scratch.List())
      ExpandFRect(FBox, P);
  }
}

TFPoint TkvDXFPolyline::AdjustPoint(const TFPoint& P) const {
  TFPoint R = P;
  if (GetEntType() != ceLWPolyline && GetElevation() != 0) {
    if (GetPolyline3D())
      R.Z -= GetElevation();
    else
      R.Z = 0;
  }
  return HasExtrusion() ? DoExtrusion(R) : R;
}

template <class T> T* TkvDXFPolyline::NewImportEntity() {
  T* E = NewEntity<T>();
  Rare().PolyLineEntities.emplace_back(E);
  E->AssignEntity(this);
  E->SetFlags(0);
  E->SetVisibility(GetVisibility());
  return E;
}

void TkvDXFPolyline::FinishImportEntity(TkvDXFEntity* E) {
  kvDoc::DoCreate(FConverter, E);
  E->BindAndLoad(FConverter);
}

bool TkvDXFPolyline::CanPrepareGeometry(const TkvDXFConverter* AConverter) const {
  return typeid(*this) == typeid(TkvDXFPolyline) && CanPrepareOwnGeometry(AConverter);
}

bool TkvDXFPolyline::CanDropPoints() const {
  // Meshes, kept bands and the entities of import stay as the load made them.
  const std::type_info& T = typeid(*this);
  if (T != typeid(TkvDXFPolyline) && T != typeid(TkvDXFLWPolyline)) return false;
  return !Arrows() && !KeepsBuiltArrows() && GetPolyLineEntities().empty() &&
         !GetPolyFaceVertexIndexes() && (GetFlags() & (cFlagMesh | cFlagPolyface)) == 0 &&
         !(FConverter && kvDoc::GetImportMode(FConverter) == imImport);
}

bool TkvDXFPolyline::CanPrepareOwnGeometry(const TkvDXFConverter* AConverter) const {
  return kvDoc::GetImportMode(AConverter) != imImport && GetPolyLineEntities().empty();
}

void TkvDXFPolyline::GeneratePoints() {
  PolyPoints().Clear();
  if (FRare) {
    FRare->PolyFaceVertexIndexes.reset();
    FRare->PolyLineEntities.clear();
  }
  if (VertexCount() == 0) return;
  BuildPoints();
  ApplyDashesToPoints(FPointsCounts.get());
  PolyPoints().SetCapacity(PolyPoints().GetCount());
  FreeArrows();
  // Without elevation or thickness the outline is what drawing builds: only its box is kept.
  if (KeepsBuiltArrows()) CreateWidthSegments(nullptr, nullptr);
}

namespace {

// What a vertex gives the points: its point alone (the last of an open polyline, or one that
// meets the next), its point as the start of a straight segment or of a bulge arc, nothing (a
// spline frame point) or a face record.
enum TStep : uint8_t { sPoint, sLine, sArc, sFrame, sFace };

TStep StepOf(const TkvDXFPolyline& P, int32_t I, int32_t Count, bool ClosedLoop) {
  const int32_t Flags = P.VertexFlags(I);
  // As TkvDXFVertex::IsSplineFrameControlPoint and IsPolyfaceMeshVertex.
  if (Flags & 0x10) return sFrame;
  if (Flags == 128) return sFace;
  if (I == Count - 1 && !ClosedLoop) return sPoint;
  const TFPoint& Q = P.VertexPoint(I == Count - 1 ? 0 : I + 1);
  if (IsEqualFPoints(P.VertexPoint(I), Q, 1e-6)) return sPoint;
  return P.VertexBulge(I) != 0 ? sArc : sLine;
}

} // namespace

int64_t TkvDXFPolyline::CountBuiltPoints() const {
  const int32_t Count = VertexCount();
  if (int64_t(MeshM()) * MeshN() == Count) return -1;
  const int32_t N = PartsInCircle();
  const bool ClosedLoop = GetClosed() || GetIsMeshNClosed();
  int64_t Total = 0;
  for (int32_t I = 0; I < Count; ++I) {
    switch (StepOf(*this, I, Count, ClosedLoop)) {
    case sArc: {
      const double B = VertexBulge(I);
      Total += B == 0 || !std::isfinite(B) ? 2 : N + 1;
      break;
    }
    case sPoint:
    case sLine:
      ++Total;
      break;
    default:
      break;
    }
  }
  return Total;
}

int32_t TkvDXFPolyline::CountPointsToMake() const {
  if (!PointsDropped()) return PointCount();
  const int64_t N = CountBuiltPoints();
  return N >= 0 && N <= INT32_MAX ? int32_t(N) : -1;
}

template <class F> TFPoint* TkvDXFPolyline::WritePoints(TFPoint* AOut, F&& AVertex) const {
  const int32_t Count = VertexCount();
  const int32_t N = PartsInCircle();
  const bool ClosedLoop = GetClosed() || GetIsMeshNClosed();
  // Lightweight polylines and polylines without elevation keep their points unless extruded.
  const bool Plain = !HasExtrusion() && (GetEntType() == ceLWPolyline || GetElevation() == 0);
  auto Put = [&](const TFPoint& P) { *AOut++ = Plain ? P : AdjustPoint(P); };
  for (int32_t I = 0; I < Count; ++I) {
    const TStep Step = StepOf(*this, I, Count, ClosedLoop);
    switch (Step) {
    case sPoint:
    case sLine:
      Put(VertexPoint(I));
      AVertex(Step, I, nullptr);
      break;
    case sArc: {
      const TFPoint& P = VertexPoint(I);
      const TFPoint& Q = VertexPoint(I == Count - 1 ? 0 : I + 1);
      const TkvBulgeArc A = BulgeArcOf(P, Q, VertexBulge(I), N);
      EmitBulgeArc(A, P, Q, N, Put);
      AVertex(Step, I, &A);
      break;
    }
    default:
      AVertex(Step, I, nullptr);
      break;
    }
  }
  return AOut;
}

bool TkvDXFPolyline::MakeDroppedPoints(TFPointList& AOut) const {
  return MakePointsAndCounts(AOut, nullptr);
}

bool TkvDXFPolyline::PointsFromVerticesAlone() const {
  // No elevation, thickness or dashes are added to them, and making them creates nothing.
  const std::type_info& T = typeid(*this);
  if ((T != typeid(TkvDXFPolyline) && T != typeid(TkvDXFLWPolyline)) || GetZThick() != 0 ||
      GetElevation() != 0 || (FConverter && kvDoc::GetImportMode(FConverter) == imImport))
    return false;
  return int64_t(MeshM()) * MeshN() != VertexCount();
}

bool TkvDXFPolyline::MakePointsAndCounts(TFPointList& AOut, TkvIntegerList* ACounts) const {
  if (!PointsFromVerticesAlone()) return false;
  const int32_t Count = VertexCount();
  // No vertex gives more than an arc's points: a small polyline is written into that room
  // without counting its points first, where the list has it already. A list that would grow
  // gets the exact count: its new room is zeroed, and that bound is mostly unused.
  const int64_t Most = Count * std::max<int64_t>(int64_t(PartsInCircle()) + 1, 2);
  const int64_t Total = Most <= 4096 && Most <= AOut.GetCapacity() ? Most : CountBuiltPoints();
  if (Total > INT32_MAX) return false;
  // A list too small is let go before it grows: grown in place, it would copy the points it
  // held, which are not kept.
  AOut.Clear(Total > AOut.GetCapacity());
  AOut.SetCount(int32_t(Total));
  if (ACounts) {
    ACounts->Clear();
    if (ACounts->GetCapacity() < Count + 1) ACounts->SetCapacity(Count + 1);
  }
  const int32_t N = PartsInCircle();
  // Face records belong to the entity: a polyline with them makes its points in place.
  bool Faces = false;
  auto Vertex = [&](TStep AStep, int32_t, const TkvBulgeArc* AArc) {
    Faces = Faces || AStep == sFace;
    if (!ACounts) return;
    // As BuildPoints counts them.
    if (AStep == sFrame)
      ACounts->Add(-1);
    else if (AStep == sPoint || AStep == sLine)
      ACounts->Add(1);
    else if (AStep == sArc)
      ACounts->Add(AArc->Straight ? 2 : N + 1);
  };
  const TFPoint* End = WritePoints(AOut.List(), Vertex);
  AOut.SetCount(int32_t(End - AOut.List()));
  return !Faces;
}

bool TkvDXFPolyline::BoxWithoutPoints(TFRect& ABox) {
  // A width outline widens the box.
  if (HasWidth(true) || (GetFlags() & (cFlagMesh | cFlagPolyface)) != 0) return false;
  // As GeneratePoints leaves them.
  auto LetGo = [this] {
    if (FRare) {
      FRare->PolyFaceVertexIndexes.reset();
      FRare->PolyLineEntities.clear();
    }
    FreeArrows();
  };
  // Packed vertices without bulges are the points themselves, in order: no list is made.
  if (HasStraightPackedVertices() && !HasExtrusion()) {
    if (!PointsFromVerticesAlone()) return false;
    LetGo();
    const TPacked& P = *FPacked;
    if (P.Count == 0) return true;
    if (P.Parts & TPacked::pOwnZ) {
      for (size_t I = 0; I < P.Count; ++I)
        ExpandFRect(ABox, P.Point(I));
      return true;
    }
    // One Z for all: it widens the box as the first point's does; a repeated point adds nothing.
    ExpandFRect(ABox, P.Point(0));
    size_t N = 0;
    const double* D = P.Points(N);
    double L = ABox.Left, T = ABox.Top, R = ABox.Right, B = ABox.Bottom;
    for (size_t I = 1; I < N; ++I) {
      const double X = D[2 * I], Y = D[2 * I + 1];
      L = X < L ? X : L;
      T = Y > T ? Y : T;
      R = X > R ? X : R;
      B = Y < B ? Y : B;
    }
    ABox.Left = L;
    ABox.Top = T;
    ABox.Right = R;
    ABox.Bottom = B;
    return true;
  }
  TkvScratchPoints Scratch;
  if (!MakeDroppedPoints(Scratch.List())) return false;
  LetGo();
  for (const TFPoint& P : Scratch.List())
    ExpandFRect(ABox, P);
  return true;
}

void TkvDXFPolyline::BuildPoints() {
  if (!FPointsCounts) FPointsCounts = std::make_unique<TkvIntegerList>();
  TkvIntegerList& Counts = *FPointsCounts;
  Counts.Clear();
  const int32_t Count = VertexCount();
  if (int64_t(MeshM()) * MeshN() == Count) {
    for (int32_t I = 0; I < Count; ++I) {
      const TkvDXFVertex* V = GetVertex(I);
      if (V->IsSplineFrameControlPoint())
        Counts.Add(-1);
      else if (V->IsPolyfaceMeshVertex()) {
        AddFaceRecord(*V);
        Counts.Add(4);
      } else {
        PolyPoints().Add(V->GetPoint());
        Counts.Add(1);
      }
    }
    return;
  }
  const int32_t N = PartsInCircle();
  const bool Import = FConverter && kvDoc::GetImportMode(FConverter) == imImport;
  // The points are counted first and written in place.
  const int64_t Total = CountBuiltPoints();
  if (Total > INT32_MAX) throw EListError("Too many polyline points");
  TFPointList& Points = PolyPoints();
  Points.Clear();
  Points.SetCapacity(int32_t(Total));
  Points.SetCount(int32_t(Total));
  Counts.SetCapacity(Count + 1);
  WritePoints(Points.List(), [&](TStep AStep, int32_t I, const TkvBulgeArc* AArc) {
    switch (AStep) {
    case sFrame:
      Counts.Add(-1);
      break;
    case sFace:
      AddFaceRecord(*GetVertex(I));
      Counts.Add(4);
      break;
    case sPoint:
      Counts.Add(1);
      break;
    case sLine:
      Counts.Add(1);
      if (Import) {
        const TFPoint& P = VertexPoint(I);
        const TFPoint& Q = VertexPoint(I == Count - 1 ? 0 : I + 1);
        auto E = NewImportEntity<TkvDXFLine>();
        E->SetPoint(HasExtrusion() ? DoExtrusion(P) : P);
        E->SetPoint1(HasExtrusion() ? DoExtrusion(Q) : Q);
        FinishImportEntity(E);
      }
      break;
    case sArc:
      Counts.Add(AArc->Straight ? 2 : N + 1);
      if (Import) {
        auto E = NewImportEntity<TkvDXFArc>();
        E->SetPoint(AArc->Arc.Center);
        E->SetRadius(AArc->Arc.Radius);
        E->SetStartAngle(AArc->Arc.AngleS);
        E->SetEndAngle(AArc->Arc.AngleE);
        FinishImportEntity(E);
      }
      break;
    }
  });
}

void TkvDXFPolyline::AssignEntity(const TkvDXFEntity* Source) {
  TkvCADBasePolyline::AssignEntity(Source);
  auto S = dynamic_cast<const TkvDXFPolyline*>(Source);
  if (!S || S == this) return;
  FreeArrows();
  Clear(true);
  if (S->FPacked) {
    // Copies take no handles.
    FPacked.reset(S->FPacked->Clone());
    FPacked->FirstHandle = 0;
  } else
    for (int32_t I = 0; I < S->VertexCount(); ++I) {
      auto V = NewEntity<TkvDXFVertex>();
      V->AssignEntity(S->GetVertex(I));
      Entities().Add(V);
    }
  SetMeshM(S->GetMeshM());
  SetMeshN(S->GetMeshN());
  SetStartWidth(S->GetStartWidth());
  SetEndWidth(S->GetEndWidth());
  SetGlobalWidth(S->GetGlobalWidth());
}

void TkvDXFPolyline::ReleaseLinks() {
  TkvCADBasePolyline::ReleaseLinks();
  if (TFPointList* A = Arrows()) A->Clear();
  if (FRare && FRare->PolyFaceVertexIndexes) FRare->PolyFaceVertexIndexes->Clear();
  if (FPointsCounts) FPointsCounts->Clear();
  if (FRare) FRare->PolyLineEntities.clear();
}

void TkvDXFPolyline::FreeOwnedData() {
  TkvCADBasePolyline::FreeOwnedData();
  Clear(true);
  FreeArrows();
  FPointsCounts.reset();
  if (FRare) {
    FRare->PolyFaceVertexIndexes.reset();
    FRare->PolyLineEntities.clear();
  }
}
