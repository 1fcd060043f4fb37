// Seismic traces: the display parameters of GDP -4 and the traces of GDP -5 as flat lines and
// fills.
#include "readers/plot/cgm/CGMSism.h"

#include <cfloat>
#include <cmath>

#include "foundation/kvGeometryBox.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/FlatEntity.h"
#include "readers/plot/cgm/CGMImage.h"

namespace {

// A display mode of 64 and more repeats the negative fill; more repeats than this draw nothing
// new.
constexpr int32_t MaxNegativeFills = 16;

} // namespace

// A null image is accepted here, but the reading and drawing methods use FImage without testing
// it.
TkvSism::TkvSism(TkvCGMImage* AImage)
    : FImage(AImage), FActiveSection(AImage ? AImage->GetCurrentBlock() : nullptr) {}

// The entities are only forgotten, not deleted, since they belong to the block.
TkvSism::~TkvSism() {
  Clear();
  FFlatPoly = nullptr;
  FFlatHatch = nullptr;
}

void TkvSism::Clear() {
  // Restarts the numbering, so the next trace lies at FTraceStartPoint again.
  FTrace = 0;
  FSampleD.clear();
  FCoind.clear();
}

// Each read moves the reader on, so the order below is the layout of the element, and even a value
// that is not used later must be read to reach the next one.
void TkvSism::ReadTraceParameters() {
  Clear();
  TkvCGMReader& R = FImage->Reader();
  FTraceStartPoint = R.ReadP();
  FBaseDirection = R.ReadP();
  FAmpDirection = R.ReadP();
  FTraceDirection = R.ReadP();
  // The result is dropped; the call only passes over these bytes.
  R.ReadByteCount(2);
  FBaseScaleFactor = R.ReadR();
  FAmplitudeScaleFactor = R.ReadR();
  FTraceStepFactor = R.ReadR();
  FVAOffset = R.ReadR();
  FPositiveClippingLimit = R.ReadR();
  FNegativeClippingLimit = R.ReadR();
  FTraceDisplayMode = R.ReadI();
  FSampleType = R.ReadI();
  FNumberOfSamples = R.ReadI();
  FPositiveBackFillBoundary = R.ReadR();
  FNegativeBackFillBoundary = R.ReadR();
  FWiggleTraceModulus = R.ReadI();
  FNullColorIndex = R.ReadI();
  FNumberTracesPerLocation = R.ReadI();
}

double TkvSism::SampleY(int32_t I) const {
  return FTraceStartPoint.Y + I * FBaseDirection.Y * FBaseScaleFactor;
}

double TkvSism::BaseX() const {
  // FTrace counts from 1 while drawing, so the first trace lies on the start point. With start 10,
  // direction 1 and step 5, trace 3 lies at 20.
  return FTraceStartPoint.X + (FTrace - 1) * FTraceDirection.X * FTraceStepFactor;
}

// Linear interpolation between two neighbouring samples. Values 0 and 10 at Y 100 and 102 reach 4
// at Y 100.8. The two values must differ, as A - B is the divisor, and sample I + 1 must exist.
double TkvSism::CrossingY(int32_t I, double AValue) const {
  const double A = FSampleD[size_t(I)], B = FSampleD[size_t(I) + 1];
  return ((AValue - B) * SampleY(I) + (A - AValue) * SampleY(I + 1)) / (A - B);
}

TkvColorCAD TkvSism::SampleColor(int32_t I) const {
  // Samples without colours draw by layer.
  if (I < 0 || size_t(I) >= FCoind.size()) return {acIndexColor, 256, {}};
  return FImage->Reader().CgmColorToColorCAD(FCoind[size_t(I)]);
}

// Reads the samples, scales them to drawing units, then draws them once for each part of the
// display mode. ReadTraceParameters must have run before, as it sets the sample type, the count
// and the scales.
void TkvSism::ReadTrace() {
  TkvCGMReader& R = FImage->Reader();
  FSampleD.clear();
  FCoind.clear();
  const bool HasColours = FSampleType == 4 || FSampleType == 5;
  // Full is the raw value that counts as full amplitude; the samples are divided by it below.
  double Full = 1;
  switch (FSampleType) {
  case 0:
  case 4:
    Full = 32767;
    break;
  case 1:
    Full = 2147483647;
    break;
  case 2:
    Full = DBL_MAX;
    break;
  case 3:
  case 5:
    Full = 127;
    break;
  default:
    Full = 0; // nothing is read
  }
  // The sample count is bounded by the element's data.
  for (int32_t I = 0; Full != 0 && I < FNumberOfSamples && !R.IsTagEOF(); ++I) {
    // If a pass leaves the reader where it was, the loop ends, so a large sample count cannot keep
    // it spinning on the same data.
    const int64_t Mark = R.ReadMark();
    double S = 0;
    switch (FSampleType) {
    case 0:
      S = double(R.ReadIntegerOf(ipSmallInt));
      break;
    case 1:
      S = double(R.ReadIntegerOf(ipInteger));
      break;
    case 2:
      S = R.ReadR();
      break;
    case 3:
    case 5:
      S = R.ReadByteCount(1);
      break;
    case 4:
      S = double(R.ReadIntegerOf(ipWord));
      break;
    }
    FSampleD.push_back(S);
    if (HasColours) FCoind.push_back(R.ReadCI());
    if (R.ReadMark() == Mark) break;
  }
  // Counted even when no sample was read, so the following traces keep their positions.
  ++FTrace;
  const double A = FAmpDirection.X;
  const double Sign = A == 0 ? 1 : A / std::fabs(A); // an amplitude X of 0 counts as +1
  for (double& S : FSampleD) {
    S = Sign * S;
    // Sign * A is the magnitude of A, so a negative amplitude X does not mirror the trace: raw
    // 32767 of type 0 with A = -2 and factor 10 gives +20.
    S = A * (S / Full * FAmplitudeScaleFactor);
  }
  int32_t Mode = FTraceDisplayMode;
  if (Mode > 0) {
    // Each 64 in the mode is one negative fill, and the rest is a set of bits. Mode 97 = 64 + 32 +
    // 1 gives one negative fill, one fill in sample colours and the wiggle line.
    for (int32_t Repeat = 0; Mode >= 64; ++Repeat) {
      if (Repeat < MaxNegativeFills) DrawVariableArea(64);
      Mode -= 64;
      // Beyond the limit the remaining multiples of 64 go in one step; the remainder keeps the low
      // bits for the loop below.
      if (Repeat >= MaxNegativeFills) Mode %= 64;
    }
    // Going from 32 down to 1 adds the wiggle line after the fills.
    for (int32_t Bit : {32, 16, 8, 4, 2, 1}) {
      if (!(Mode & Bit)) continue;
      if (Bit == 1)
        DrawWiggle();
      else if (Bit == 8 || Bit == 16)
        DrawColorBands();
      else
        DrawVariableArea(Bit);
    }
  }
  // The samples stay until the next trace or Clear, and CrossingY reads them.
  FCoind.clear();
}

void TkvSism::DrawWiggle() {
  const int32_t N = int32_t(FSampleD.size());
  const double S = FAmplitudeScaleFactor;
  const double Lo = FNegativeClippingLimit * S, Hi = FPositiveClippingLimit * S;
  TkvDXFConverter* C = FImage->GetConverter();
  // One entity takes the wiggle lines of all traces: it is made at the first and reused
  // afterwards.
  if (!FFlatPoly) {
    FFlatPoly = static_cast<TkvFlatPoly*>(FImage->AddToCurrentBlock(MakeEntity<TkvFlatPoly>()));
    if (!FFlatPoly) return;
  }
  const double X0 = BaseX();
  bool First = true;
  // First is true only for the first point of the trace, which separates its line from that of the
  // trace before.
  const auto Add = [&](double AValue, double AY) {
    FFlatPoly->AddSegmentPoint({X0 + AValue, AY, 0}, First);
    First = false;
  };
  const auto Inside = [Lo, Hi](double V) { return Lo < V && V < Hi; };
  for (int32_t I = 0; I + 1 < N; ++I) {
    const double A = FSampleD[size_t(I)], B = FSampleD[size_t(I) + 1];
    if (Inside(A) && Inside(B)) {
      Add(A, SampleY(I));
    } else if (A < Lo && Lo < B && B < Hi) {
      Add(Lo, CrossingY(I, Lo));
    } else if (A < Lo && B > Hi) {
      Add(Lo, CrossingY(I, Lo));
      Add(Hi, CrossingY(I, Hi));
    } else if (Inside(A) && B > Hi) {
      Add(A, SampleY(I));
      Add(Hi, CrossingY(I, Hi));
    } else if (A > Hi && Lo < B && B < Hi) {
      Add(Hi, CrossingY(I, Hi));
    } else if (A > Hi && B < Lo) {
      Add(Hi, CrossingY(I, Hi));
      Add(Lo, CrossingY(I, Lo));
    } else if (Inside(A) && B < Lo) {
      Add(A, SampleY(I));
      Add(Lo, CrossingY(I, Lo));
    }
  }
  // The last sample ends the line when it lies inside the limits.
  if (N > 0 && Inside(FSampleD[size_t(N) - 1])) Add(FSampleD[size_t(N) - 1], SampleY(N - 1));
  if (!First) C->Loads(FFlatPoly);
}

void TkvSism::NewFlatHatch(const TkvColorCAD& AColor) {
  auto H = MakeEntity<TkvFlatHatch>();
  H->SetColorCAD(AColor);
  H->SetLayer(FImage->GetConverter()->LayerByName("0"));
  // Three zeros are the empty form of the list: the number of boundaries, then the two closing
  // entries that AddFillPolygon replaces.
  for (int K = 0; K < 3; ++K)
    H->Counts().Add(0);
  FFlatHatch = static_cast<TkvFlatHatch*>(FImage->AddToCurrentBlock(std::move(H)));
}

// Each polygon gets a hatch of its own. Four vertices go in as 3 pairs, or 6 points, and leave the
// counts 1, 6, 6, 0; a colour band of 4 plain corners leaves 1, 4, 4, 0.
void TkvSism::AddFillPolygon(const TFPoint* APoints, int32_t ACount, const TkvColorCAD& AColor,
                             bool APairs) {
  NewFlatHatch(AColor);
  if (!FFlatHatch || ACount < 2) return;
  TkvIntegerList& Counts = FFlatHatch->Counts();
  // Open a boundary: the running total from the second-last count, the last two counts go.
  FFlatHatchBox = FFlatHatch->GetBox();
  // The points are added at Z 0, so the box is flattened before it grows around them.
  FFlatHatchBox.Z1 = FFlatHatchBox.Z2 = 0;
  FFlatHatchCount = 0;
  FFlatHatchSumCounts = Counts.GetCount() >= 2 ? Counts[Counts.GetCount() - 2] : 0;
  Counts.SetCount(std::max(Counts.GetCount() - 2, 0));
  const auto AddPoint = [this](const TFPoint& P) {
    FFlatHatch->AddXY(P.X, P.Y, 0);
    ++FFlatHatchCount;
    ExpandFRect(FFlatHatchBox, {P.X, P.Y, 0});
  };
  if (APairs) {
    // Variable-area polygons go in as the pairs of their consecutive vertices.
    for (int32_t I = 0; I + 1 < ACount; ++I) {
      AddPoint(APoints[I]);
      AddPoint(APoints[I + 1]);
    }
  } else {
    for (int32_t I = 0; I < ACount; ++I)
      AddPoint(APoints[I]);
  }
  if (FFlatHatchCount > 0) {
    if (Counts.GetCount() == 0) Counts.Add(0);
    Counts.List()[0] += 1;
    FFlatHatchSumCounts += FFlatHatchCount;
    Counts.Add(FFlatHatchCount);
    Counts.Add(FFlatHatchSumCounts);
    Counts.Add(0);
    FFlatHatchCount = 0;
    FFlatHatch->SetBox(FFlatHatchBox);
  }
  // Called last, when points, counts and box are complete.
  FImage->GetConverter()->Loads(FFlatHatch);
}

// Fills the area between the base line and the trace, one polygon for each pair of neighbouring
// samples, cut off at the clipping limit.
void TkvSism::DrawVariableArea(int32_t ABit) {
  const int32_t N = int32_t(FSampleD.size());
  if (N < 2) return;
  const double S = FAmplitudeScaleFactor;
  double Base, Limit, Sign;
  if (ABit == 64) {
    // The base is zero unless the opposite limit lies beyond zero on this side; then the fill
    // starts at that limit.
    Base = FPositiveClippingLimit < 0 ? FPositiveClippingLimit * S : 0;
    Limit = FNegativeClippingLimit * S;
    Sign = -1; // the tests run on the negated values
  } else {
    Base = FNegativeClippingLimit > 0 ? FNegativeClippingLimit * S : 0;
    Limit = FPositiveClippingLimit * S;
    Sign = 1;
  }
  // Negating both bounds and samples lets one set of tests serve both sides. With base 0 and limit
  // -5, a sample of -3 is tested as 3 between 0 and 5 but still drawn at -3.
  const double Lo = Sign * Base, Hi = Sign * Limit;
  const double X0 = BaseX();
  for (int32_t I = 0; I + 1 < N; ++I) {
    const double RA = FSampleD[size_t(I)], RB = FSampleD[size_t(I) + 1];
    const double A = Sign * RA, B = Sign * RB;
    const double YI = SampleY(I), YJ = SampleY(I + 1);
    // Points at the values themselves.
    const auto P = [X0](double AValue, double AY) { return TFPoint{X0 + AValue, AY, 0}; };
    // Equal values have no crossing and would divide by zero; the branches that use a crossing
    // have different values.
    const TFPoint LoCross = A != B ? P(Base, CrossingY(I, Base)) : TFPoint{};
    const TFPoint HiCross = A != B ? P(Limit, CrossingY(I, Limit)) : TFPoint{};
    const auto In = [Lo, Hi](double V) { return Lo < V && V < Hi; };
    // The branches sort the pair by where its samples lie. With base 0, limit 5 and values 2 and 8
    // at Y 100 and 102, the corners are (0,100), (2,100), (5,101), (5,102) and (0,102), with X
    // counted from X0.
    std::vector<TFPoint> Poly;
    if (A < Lo && In(B))
      Poly = {LoCross, P(RB, YJ), P(Base, YJ)};
    else if (A < Lo && B > Hi)
      Poly = {LoCross, HiCross, P(Limit, YJ), P(Base, YJ)};
    else if (In(A) && In(B))
      Poly = {P(Base, YI), P(RA, YI), P(RB, YJ), P(Base, YJ)};
    else if (In(A) && B > Hi)
      Poly = {P(Base, YI), P(RA, YI), HiCross, P(Limit, YJ), P(Base, YJ)};
    else if (A > Hi && B > Hi)
      Poly = {P(Base, YI), P(Limit, YI), P(Limit, YJ), P(Base, YJ)};
    else if (A > Hi && In(B))
      Poly = {P(Base, YI), P(Limit, YI), HiCross, P(RB, YJ), P(Base, YJ)};
    else if (In(A) && B < Lo)
      Poly = {P(Base, YI), P(RA, YI), LoCross};
    else if (A > Hi && B < Lo)
      Poly = {P(Base, YI), P(Limit, YI), HiCross, LoCross};
    // This is the case when both samples lie below the base, for example.
    if (Poly.empty()) continue;
    const TkvColorCAD Colour =
        ABit == 32 || ABit == 64 ? SampleColor(I) : TkvColorCAD{acIndexColor, 256, {}};
    AddFillPolygon(Poly.data(), int32_t(Poly.size()), Colour, true);
  }
}

void TkvSism::DrawColorBands() {
  const int32_t N = int32_t(FSampleD.size());
  const double S = FAmplitudeScaleFactor, A = FAmpDirection.X;
  const double P = FPositiveBackFillBoundary * S * A, Q = FNegativeBackFillBoundary * S * A;
  const double X0 = BaseX();
  for (int32_t I = 0; I < N; ++I) {
    // A band reaches from its sample to the next sample position, and its width depends on the
    // boundaries, not on the sample value. Boundaries 1 and -1 with S = 10 and A = 2 span X0 + 20
    // to X0 - 20.
    const TFPoint Band[4] = {{X0 + P, SampleY(I), 0},
                             {X0 + P, SampleY(I + 1), 0},
                             {X0 + Q, SampleY(I + 1), 0},
                             {X0 + Q, SampleY(I), 0}};
    AddFillPolygon(Band, 4, SampleColor(I), false);
  }
}
