/*
 * Keeps a path element as one flat list of 32-bit words, each command code followed by its
 * arguments as float bits, and turns that list into polylines and a fill. The loader walks the
 * words, gathers the points of the current subpath and emits an outline at a move, a close or the
 * end. The element either builds directly from the list or first runs PrepareEntities, which
 * leaves finished outlines and perhaps a fill for BuildEntities and CreateFillByList to take over.
 * The same commands also travel through extended data, written and read back in one argument
 * order.
 */
#include "readers/svg_dwf_stl/SVGPath.h"

#include <bit>
#include <cmath>
#include <numbers>
#include <span>

#include "foundation/ExtData.h"
#include "foundation/kvConsts.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/BasePolyline.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/PolyPolygon.h"
#include "platform/ScopeExit.h"
#include "readers/svg_dwf_stl/SVGContour.h"

KV_ENTITY_CLASS_IMPL(TkvSVGPath, TkvSVGEntity)

namespace {

// Indexed by command code. From 2 up, an even code is absolute and the odd one after it relative.
// Code 10, an arc, has 6 arguments and so takes 7 words of the list; every reader steps by this
// count plus one, so a wrong entry would make the following arguments read as codes.
constexpr int32_t cPathArgCounts[20] = {0, 0, 2, 2, 2, 2, 6, 6, 4, 4, 6, 6, 1, 1, 1, 1, 4, 4, 2, 2};

// Reinterprets the bits instead of converting the number: the word 0x3F800000 gives 1.0.
float AsSingle(uint32_t V) {
  return std::bit_cast<float>(V);
}

// Segments per full circle or per curve, as the document asks; 3 at least.
int32_t PartsCount(int32_t AValue, int32_t ADefault) {
  // A count of 2 or less counts as unset: 2 with a default of 48 gives 48.
  if (AValue > 2) return AValue;
  return ADefault >= 3 ? ADefault : 3;
}

} // namespace

// Zero is returned both for a bad code and for commands without arguments, so callers that must
// tell them apart test IsBadPathCommand too.
int32_t PathArgumentCount(int32_t ACode) {
  return IsBadPathCommand(ACode) ? 0 : cPathArgCounts[ACode];
}

// ---- the element ----

void TkvSVGPath::AppendData(std::span<const uint32_t> AData) {
  // The words go in unchecked, so they must already be whole commands with float bits as
  // arguments.
  FData.reserve(FData.size() + AData.size());
  FData.insert(FData.end(), AData.begin(), AData.end());
}

void TkvSVGPath::AddMove(float AX, float AY, bool AAbsCoords) {
  const float A[2] = {AX, AY};
  AddCommand(AAbsCoords ? 2 : 3, A, 2);
}

void TkvSVGPath::AddLine(float AX, float AY, bool AAbsCoords) {
  const float A[2] = {AX, AY};
  AddCommand(AAbsCoords ? 4 : 5, A, 2);
}

void TkvSVGPath::AddCloseFigure() {
  AddCommand(1, nullptr, 0);
}

void TkvSVGPath::AddArc(uint8_t AArcFlags, float AAxisAngle, float AX, float AY, float ARX,
                        float ARY, bool AAbsCoords) {
  // The order flags, angle, end point, radii is what Load, WriteExtData and SetExtData rely on.
  const float A[6] = {float(AArcFlags), AAxisAngle, AX, AY, ARX, ARY};
  AddCommand(AAbsCoords ? 10 : 11, A, 6);
}

void TkvSVGPath::CopyData(const TkvSVGPath& APath) {
  FData.insert(FData.end(), APath.FData.begin(), APath.FData.end());
}

void TkvSVGPath::AssignEntity(const TkvDXFEntity* Source) {
  TkvSVGEntity::AssignEntity(Source);
  // A source of another type leaves the present path data alone.
  if (auto* S = dynamic_cast<const TkvSVGPath*>(Source); S && S != this) FData = S->FData;
}

TkvSVGPath::TkvSVGPath() = default;

TkvSVGPath::~TkvSVGPath() = default;

// Does the loading, geometry and fill ahead of BuildEntities. FPrepared is a plain pointer to the
// caller's AInto, so AInto must stay alive and in place until BuildEntities has run. It is set
// last: an early return leaves it null, and BuildEntities then loads the path itself.
void TkvSVGPath::PrepareEntities(TkvDXFConverter* AConverter, TPrepared& AInto) {
  FPrepared = nullptr;
  AInto = TPrepared();
  TkvPathLoader Loader;
  if (!Loader.LoadEntities(AConverter, FData, AInto.One, AInto.Many) ||
      (!AInto.One && AInto.Many.empty())) {
    AInto = TPrepared();
    return;
  }
  bool Ready = true;
  for (TkvEntityPtr<>& E : AInto.Outlines()) {
    E->SetConverter(AConverter);
    auto* P = EntityCast<TkvCADBasePolyline>(E.get());
    // PrepareGeometry stands before Ready in the chain so that an outline is still prepared after
    // an earlier one has failed; one failure only rules out the fill.
    Ready = P && P->PrepareGeometry(AConverter) && Ready;
  }
  // The fill reads the outlines' points; a layer is a counted reference of the document.
  if (Ready && !GetLayerRef()) {
    AInto.Fill = MakeFill(TOutlines(AInto.Outlines()).Get());
    if (auto* P = EntityCast<TkvCADPolyPolygon>(AInto.Fill.get())) P->PrepareBox();
    // Set even when MakeFill gave nothing, so that CreateFillByList takes the missing fill as the
    // result and does not compute it again.
    AInto.FillMade = true;
  }
  // After the geometry and the fill, which read none of it, as in the load.
  for (TkvEntityPtr<>& E : AInto.Outlines())
    ApplyStrokeOwn(E.get());
  AInto.OwnStroke = true;
  // The block takes the fill and the outlines in one growth made here.
  if (TkvDXFBlock* B = GetBlock()) B->ReserveMore(int32_t(AInto.Outlines().size()) + 1);
  FPrepared = &AInto;
}

// Uses the prepared fill when there is one and otherwise leaves the work to the base class.
// Clearing FillMade means a second call takes the base route, since the fill has been moved out by
// then.
void TkvSVGPath::CreateFillByList(std::span<TkvDXFEntity* const> AList) {
  if (!FPrepared || !FPrepared->FillMade) return TkvSVGEntity::CreateFillByList(AList);
  FPrepared->FillMade = false; // once
  if (!FPrepared->Fill) return;
  // Made without a layer, as the element had none.
  if (FPrepared->Layer) FPrepared->Fill->SetLayer(FPrepared->Layer);
  AddGenerated(std::move(FPrepared->Fill), 0); // beneath the outlines, as for any list
}

// Takes the prepared outlines if PrepareEntities left some, else loads the path now. FPrepared is
// dropped only on leaving, because CreateFillByList still needs it while the stroke entities are
// being added.
void TkvSVGPath::BuildEntities() {
  if (FPrepared) {
    // The prepared fill stays for the fill of these outlines.
    TScopeExit Drop([this] { FPrepared = nullptr; });
    // Its outlines and fill read the element's layer alone here, and their loads default theirs
    // alike.
    FPrepared->Layer = TakeDefaultLayer();
    AddStrokeEntities(FPrepared->Outlines(), FPrepared->OwnStroke);
    return;
  }
  std::vector<TkvEntityPtr<>> List;
  TkvPathLoader Loader;
  if (!Loader.LoadEntities(GetConverter(), FData, List)) return;
  if (!List.empty()) AddStrokeEntities(List);
}

// Writes each command as a 73 item with its code, followed by its arguments. An arc becomes 73, 74
// for the flags, 130 for the angle, 16 for the end point and 17 for the radii. SetExtData collects
// values in item order, so changing the order here would swap arguments there.
void TkvSVGPath::WriteExtData(TkvCADExtendedData* AData) {
  TkvSVGEntity::WriteExtData(AData);
  size_t I = 0;
  auto Arg = [&](size_t K) { return double(AsSingle(FData[I + 1 + K])); };
  while (I < FData.size()) {
    const int32_t Code = int32_t(FData[I]);
    const int32_t N = PathArgumentCount(Code);
    // Writing stops at the first bad code or cut command, whereas Load steps over a bad code as a
    // single word.
    if (IsBadPathCommand(Code) || I + N >= FData.size() + (N == 0 ? 1 : 0)) break;
    AData->AddByte(73, uint8_t(Code), 1070);
    auto Point = [&](int16_t ACode, size_t K) {
      AData->AddPoint2D(ACode, {Arg(K), Arg(K + 1)}, 1010);
    };
    switch (Code) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 18:
    case 19:
      Point(16, 0);
      break;
    case 6:
    case 7:
      Point(16, 0);
      Point(17, 2);
      Point(18, 4);
      break;
    case 8:
    case 9:
    case 16:
    case 17:
      Point(16, 0);
      Point(17, 2);
      break;
    case 10:
    case 11:
      AData->AddByte(74, uint8_t(Arg(0)), 1070);
      AData->AddDouble(130, Arg(1), 1040);
      Point(16, 2);
      Point(17, 4);
      break;
    case 12:
    case 13:
    case 14:
    case 15:
      AData->AddDouble(130, Arg(0), 1040);
      break;
    default:
      break;
    }
    I += size_t(N) + 1;
  }
}

// Rebuilds commands from the items: a 73 item stores the command gathered so far and starts the
// next one, and the items after it supply arguments.
void TkvSVGPath::SetExtData(TkvCADExtendedData* AData) {
  if (!AData) return;
  int32_t Code = 0;
  std::vector<float> Args;
  auto Store = [&] {
    if (Code != 0) AddCommand(Code, Args.data(), int32_t(Args.size()));
  };
  // The caller's setting is kept and put back before the base class reads the same data.
  const bool UseCode = AData->GetUseCode();
  AData->SetUseCode(false);
  for (int32_t I = 0; I < AData->GetDataCount(); ++I) {
    switch (AData->GetDataCode(I)) {
    case 73:
      if (AData->GetDataType(I) != edtByte) break; // the key item of a container value
      Store();
      Code = AData->GetDataByte(I);
      Args.clear();
      break;
    case 16:
    case 17:
    case 18:
      // At most 8 values are kept per command; the longest command needs 6.
      if (Args.size() + 2 <= 8) {
        const TFPoint P = ItemPoint(AData, I);
        Args.push_back(float(P.X));
        Args.push_back(float(P.Y));
      }
      break;
    case 74:
    case 130:
      if (Args.size() < 8) Args.push_back(float(ItemNumber(AData, I)));
      break;
    default:
      break;
    }
  }
  // No further 73 item follows the last command, so it is stored here.
  Store();
  AData->SetUseCode(UseCode);
  TkvSVGEntity::SetExtData(AData);
}

// ---- arcs ----

bool GetArcCenter(uint8_t AFlags, double ARotation, double& ARY, double& ARX, const TFPoint& AEnd,
                  const TFPoint& AStart, TFPoint& ACenter) {
  const double Phi = ARotation * std::numbers::pi / 180;
  const double C = std::cos(Phi), S = std::sin(Phi);
  const double DX = (AStart.X - AEnd.X) / 2, DY = (AStart.Y - AEnd.Y) / 2;
  const double X1 = C * DX + S * DY, Y1 = -S * DX + C * DY;
  ARX = std::fabs(ARX);
  ARY = std::fabs(ARY);
  if (ARX < 1e-12 || ARY < 1e-12) return false;
  // Radii too small for the chord grow until the arc reaches its end point.
  const double Lambda = (X1 * X1) / (ARX * ARX) + (Y1 * Y1) / (ARY * ARY);
  // From (0,0) to (10,0) with both radii 3, Lambda is 25/9, so the radii grow by 5/3 to 5 and the
  // centre falls on (5,0).
  if (Lambda > 1) {
    ARX *= std::sqrt(Lambda);
    ARY *= std::sqrt(Lambda);
  }
  const double D = ARX * ARX * Y1 * Y1 + ARY * ARY * X1 * X1;
  if (std::fabs(D) <= 1e-9) return false;
  const double Arg = (ARX * ARX * ARY * ARY - D) / D;
  // Rounding can bring Arg slightly below zero when the radii just span the chord; the square root
  // would then give NaN.
  double K = Arg <= 1e-9 ? 0 : std::sqrt(Arg);
  // Two centres fit the same chord. Bit 1 of the flags is the sweep and bit 0 the large arc; when
  // both are equal, 0 or 3, the centre on the other side is the right one.
  if (AFlags == 0 || AFlags == 3) K = -K;
  const double CX1 = K * ARX * Y1 / ARY, CY1 = -K * ARY * X1 / ARX;
  ACenter = {(AStart.X + AEnd.X) / 2 + C * CX1 - S * CY1,
             (AStart.Y + AEnd.Y) / 2 + S * CX1 + C * CY1, 0};
  return true;
}

// ---- the loader ----

TkvPathLoader::TWeights::TWeights(int32_t AParts) : Parts(AParts) {
  Cubic.reserve(size_t(AParts) + 1);
  Quadratic.reserve(size_t(AParts) + 1);
  for (int32_t K = 0; K <= AParts; ++K) {
    const double T = double(K) / AParts, U = 1 - T;
    Cubic.push_back({U * U * U, 3 * U * U * T, 3 * U * T * T, T * T * T});
    Quadratic.push_back({U * U, 2 * U * T, T * T});
  }
}

// The result may refer to FOwnWeights and then holds only until a call with another count replaces
// it. Load uses a single count throughout, so its pointer stays good.
const TkvPathLoader::TWeights& TkvPathLoader::Weights(int32_t AParts) {
  // The part count of every document that keeps the default: made once for all loads.
  static const TWeights cUsual(24);
  if (AParts == cUsual.Parts) return cUsual;
  if (!FOwnWeights || FOwnWeights->Parts != AParts)
    FOwnWeights = std::make_unique<TWeights>(AParts);
  return *FOwnWeights;
}

namespace {

TF2DPoint XYOf(const TFPoint& P) {
  return {P.X, P.Y};
}

// Stricter than ==: 0.0 and -0.0 differ here, so a point counted as a repeat can be restored bit
// for bit.
bool SameBits(double A, double B) {
  return std::bit_cast<uint64_t>(A) == std::bit_cast<uint64_t>(B);
}

} // namespace

// Needs at least one point, which Emit ensures. For (0,0), (5,0), (5,0), (5,5) the shared items
// are (0,0), (5,0), (5,5) and the closing (0,0); Kept is 3 and FRepeats holds index 2, from which
// the outline knows its repeated point.
TkvEntityPtr<TkvDXFLWPolyline> TkvPathLoader::MakeOutline() {
  // The points are held as the fill's contour of them (SVGContour.h), which the fill then holds
  // too. A point the contour leaves out must be the very point before it, else the outline keeps
  // a copy of its own.
  const TFPoint* V = FPoints.data();
  const size_t N = FPoints.size();
  auto OwnCopy = [&] { return TkvDXFLWPolyline::MakeWithPackedPoints(FPoints); };
  // The closing point may bring the count to N + 1, which must still fit an int32_t.
  if (N >= size_t(INT32_MAX)) return OwnCopy();
  FRepeats.clear();
  // Room for every point and the closing one.
  const bool Long = N > cInlinePoints;
  if (Long && FContourMore.size() < N + 1) FContourMore.resize(N + 1);
  TF2DPoint* const Out = Long ? FContourMore.data() : reinterpret_cast<TF2DPoint*>(FContourInline);
  Out[0] = XYOf(V[0]);
  size_t K = 1;
  const uint64_t Z = std::bit_cast<uint64_t>(V[0].Z);
  for (size_t I = 1; I < N; ++I) {
    const TFPoint& P = V[I];
    // The shared points are 2D with one Z for all, so a differing Z calls for a full copy.
    if (std::bit_cast<uint64_t>(P.Z) != Z) return OwnCopy();
    const TF2DPoint Q = XYOf(P);
    const TF2DPoint& Last = Out[K - 1];
    if (!SameContourPoint(Last, Q))
      Out[K++] = Q;
    else if (SameBits(Last.X, Q.X) && SameBits(Last.Y, Q.Y))
      FRepeats.push_back(uint32_t(I));
    else
      return OwnCopy();
  }
  // Taken before the closing point is added, as that one belongs to the contour and not to the
  // outline's own points.
  const size_t Kept = K;
  if (!SameContourPoint(Out[0], Out[K - 1])) Out[K++] = Out[0];
  TkvSharedItemsRef Points(TkvSharedItems::Make(int32_t(K), sizeof(TF2DPoint)));
  std::copy(Out, Out + K, Points->ItemsAs<TF2DPoint>());
  return TkvDXFLWPolyline::MakeWithSharedPoints(*Points, uint32_t(Kept), FRepeats, V[0].Z);
}

// Turns the gathered points into one outline and empties the buffer; with no points it does
// nothing, so moves in a row yield no empty outlines. With FOne set, a lone outline stays there
// and the vector is untouched. A second one first moves the lone outline into the vector, which
// keeps the path order.
void TkvPathLoader::Emit(bool AClosed) {
  if (FPoints.empty()) return;
  auto Polyline = MakeOutline();
  Polyline->SetClosed(AClosed);
  FPoints.clear();
  if (FOne && !*FOne && FOut->empty()) {
    *FOne = std::move(Polyline);
    return;
  }
  if (FOne && *FOne) FOut->push_back(std::move(*FOne));
  FOut->push_back(std::move(Polyline));
}

void TkvPathLoader::Arc(uint8_t AFlags, double ARotation, const TFPoint& AStart,
                        const TFPoint& AEnd, double ARX, double ARY) {
  const TFPoint Start = AStart;
  TFPoint Center;
  double RX = ARX, RY = ARY;
  if (!GetArcCenter(AFlags, ARotation, RY, RX, AEnd, Start, Center)) {
    Vertex(Start);
    Vertex(AEnd);
    return;
  }
  const double Phi = ARotation * std::numbers::pi / 180;
  const double C = std::cos(Phi), S = std::sin(Phi);
  // The angle is measured on the ellipse's unrotated, unit-scaled form, so it matches the cos and
  // sin used for the points below.
  auto Param = [&](const TFPoint& P) {
    const double DX = P.X - Center.X, DY = P.Y - Center.Y;
    return std::atan2((-S * DX + C * DY) / RY, (C * DX + S * DY) / RX);
  };
  const double T1 = Param(Start);
  double DT = Param(AEnd) - T1;
  const bool Sweep = (AFlags & 2) != 0;
  const double TwoPi = 2 * std::numbers::pi;
  // Forces the turn to follow the sweep flag. From 170 to -170 degrees DT is -340; with sweep it
  // becomes 20, without it stays -340.
  if (Sweep && DT < 0) DT += TwoPi;
  if (!Sweep && DT > 0) DT -= TwoPi;
  // Radii too large for the arithmetic leave no angle: the arc is drawn as its chord.
  if (!std::isfinite(T1) || !std::isfinite(DT)) {
    Vertex(Start);
    Vertex(AEnd);
    return;
  }
  const int32_t Parts = PartsCount(FCircleParts, 48);
  // Segments in proportion to the turn: 100 degrees at 48 per circle is 13.3, so 14.
  const int32_t N = std::max<int32_t>(2, int32_t(std::ceil(std::fabs(DT) / TwoPi * Parts)));
  Vertex(Start);
  for (int32_t I = 1; I < N; ++I) {
    const double T = T1 + DT * I / N;
    const double X = RX * std::cos(T), Y = RY * std::sin(T);
    Vertex({Center.X + C * X - S * Y, Center.Y + S * X + C * Y, 0});
  }
  // The given end point is used instead of a computed one, so rounding leaves no gap before the
  // next segment.
  Vertex(AEnd);
}

bool TkvPathLoader::LoadEntities(TkvDXFConverter* AConverter, const std::vector<uint32_t>& AData,
                                 std::vector<TkvEntityPtr<>>& AEntities) {
  FOne = nullptr;
  FOut = &AEntities;
  return Load(AConverter, AData);
}

bool TkvPathLoader::LoadEntities(TkvDXFConverter* AConverter, const std::vector<uint32_t>& AData,
                                 TkvEntityPtr<>& AOne, std::vector<TkvEntityPtr<>>& AMany) {
  FOne = &AOne;
  FOut = &AMany;
  return Load(AConverter, AData);
}

// Walks the word list once, with Current as the pen position and SubStart as the place a close
// returns to. It returns false only without a converter; a cut list still yields the outlines
// before the cut.
bool TkvPathLoader::Load(TkvDXFConverter* AConverter, const std::vector<uint32_t>& AData) {
  if (!AConverter) return false;
  FPoints.clear();
  FPoints.reserve(cInlinePoints);
  FRepeats.reserve(cInlineRepeats);
  FCircleParts = AConverter->GetNumberOfPartsInCircle();
  const int32_t CurveParts = PartsCount(AConverter->GetNumberOfPartsInSpline(), 24);
  TFPoint Current{}, SubStart{}, LastControl{};
  int32_t LastKind = 0; // 1 after C or S, 2 after Q or T: what a smooth curve may reflect
  size_t I = 0;
  auto Arg = [&](int32_t K) { return double(AsSingle(AData[I + 1 + size_t(K)])); };
  // Relative points are offset from Current, which changes only after a command has read all its
  // arguments, so every control point of a curve counts from the curve's start.
  auto Pt = [&](int32_t K, bool ARel) {
    TFPoint P{Arg(K), Arg(K + 1), 0};
    if (ARel) {
      P.X += Current.X;
      P.Y += Current.Y;
    }
    return P;
  };
  const TWeights* Steps = nullptr;
  auto Cubic = [&](const TFPoint& P0, const TFPoint& P1, const TFPoint& P2, const TFPoint& P3) {
    if (!Steps) Steps = &Weights(CurveParts);
    for (const auto& [B0, B1, B2, B3] : Steps->Cubic)
      Vertex({B0 * P0.X + B1 * P1.X + B2 * P2.X + B3 * P3.X,
              B0 * P0.Y + B1 * P1.Y + B2 * P2.Y + B3 * P3.Y, 0});
  };
  auto Quadratic = [&](const TFPoint& P0, const TFPoint& P1, const TFPoint& P2) {
    if (!Steps) Steps = &Weights(CurveParts);
    for (const auto& [B0, B1, B2] : Steps->Quadratic)
      Vertex({B0 * P0.X + B1 * P1.X + B2 * P2.X, B0 * P0.Y + B1 * P1.Y + B2 * P2.Y, 0});
  };
  try {
    while (I < AData.size()) {
      int32_t Code = int32_t(AData[I]);
      if (IsBadPathCommand(Code)) Code = 0;
      const int32_t N = PathArgumentCount(Code);
      // A line code at index 10 needs words 11 and 12, so the list must hold at least 13.
      if (I + size_t(N) >= AData.size()) break; // a cut list: the last command lacks arguments
      const bool Rel = Code > 1 && (Code & 1) != 0;
      int32_t Kind = 0;
      switch (Code) {
      case 1:
        Emit(true);
        // After any close, a second one too, the subpath's start is the current point.
        Current = SubStart;
        break;
      case 2:
      case 3:
        // Ends the running subpath as an open outline. The move itself adds no point; the next
        // drawing command puts in Current first.
        Emit(false);
        Current = Pt(0, Rel);
        SubStart = Current;
        break;
      case 4:
      case 5: {
        const TFPoint P = Pt(0, Rel);
        Vertex(Current);
        Vertex(P);
        Current = P;
        break;
      }
      case 12:
      case 13:
      case 14:
      case 15: {
        TFPoint P = Current;
        double& V = Code < 14 ? P.X : P.Y;
        V = Rel ? V + Arg(0) : Arg(0);
        Vertex(Current);
        Vertex(P);
        Current = P;
        break;
      }
      case 6:
      case 7:
      case 16:
      case 17: {
        const bool Smooth = Code >= 16;
        // The smooth form lacks the first control point, so its remaining pairs sit two places
        // earlier: the second control at 0 and the end at 2.
        const int32_t Base = Smooth ? -2 : 0;
        TFPoint C1 = Current;
        if (Smooth) {
          // Mirrors the previous control about the current point: (8,3) about (10,0) gives
          // (12,-3). After any other kind of command the control is the current point itself.
          if (LastKind == 1) C1 = {2 * Current.X - LastControl.X, 2 * Current.Y - LastControl.Y, 0};
        } else
          C1 = Pt(0, Rel);
        const TFPoint C2 = Pt(Base + 2, Rel), End = Pt(Base + 4, Rel);
        Cubic(Current, C1, C2, End);
        LastControl = C2;
        Current = End;
        Kind = 1;
        break;
      }
      case 8:
      case 9:
      case 18:
      case 19: {
        const bool Smooth = Code >= 18;
        TFPoint Ctl = Current;
        TFPoint End;
        if (Smooth) {
          if (LastKind == 2)
            Ctl = {2 * Current.X - LastControl.X, 2 * Current.Y - LastControl.Y, 0};
          End = Pt(0, Rel);
        } else {
          Ctl = Pt(0, Rel);
          End = Pt(2, Rel);
        }
        Quadratic(Current, Ctl, End);
        // A mirrored control is stored as well, so a chain of smooth curves goes on reflecting
        // from it.
        LastControl = Ctl;
        Current = End;
        Kind = 2;
        break;
      }
      case 10:
      case 11: {
        const TFPoint End = Pt(2, Rel);
        Arc(uint8_t(std::floor(Arg(0))), Arg(1), Current, End, Arg(4), Arg(5));
        Current = End;
        break;
      }
      default:
        break;
      }
      LastKind = Kind;
      I += size_t(N) + 1;
    }
  } catch (...) {
    // Points gathered before the exception still become an outline, and the exception then goes on
    // to the caller.
    Emit(false);
    throw;
  }
  Emit(false);
  return true;
}
