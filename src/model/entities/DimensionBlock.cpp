// The block of a rotated or aligned dimension: two definition points, the extension lines, the
// dimension line in two halves (and the leader lines of a text outside), the measurement text,
// two arrowheads and two short ticks.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "foundation/kvArrowNames.h"
#include "foundation/kvConsts.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvNumberText.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFTableItems.h"
#include "model/entities/Dimension.h"
#include "model/entities/Line.h"
#include "model/entities/Point.h"
#include "model/entities/Text.h"
#include "model/kvEntitySupportArrows.h"
#include "platform/SettingScope.h"

namespace {

// One absolute tolerance serves lengths, coordinate differences, the determinant and the segment
// parameters alike. It does not grow with the drawing, so geometry smaller than this counts as a
// single point.
constexpr double cTol = 1e-6;
const char* const cTickBlockName = "kvCLOSEDFILEDLINE";
const TkvColorCAD cByBlock{acIndexColor, 0, {}};
const TkvColorCAD cByLayer{acIndexColor, 256, {}};

TFPoint Plus(const TFPoint& A, const TFPoint& B) {
  return {A.X + B.X, A.Y + B.Y, A.Z + B.Z};
}
TFPoint Minus(const TFPoint& A, const TFPoint& B) {
  return {A.X - B.X, A.Y - B.Y, A.Z - B.Z};
}
TFPoint Times(const TFPoint& A, double K) {
  return {A.X * K, A.Y * K, A.Z * K};
}
TFPoint Middle(const TFPoint& A, const TFPoint& B) {
  return {(A.X + B.X) / 2, (A.Y + B.Y) / 2, (A.Z + B.Z) / 2};
}
double Dist(const TFPoint& A, const TFPoint& B) {
  return DistanceFPoint(A, B, 1e-9);
}
// The unit vector from A to B, or zero when they meet.
TFPoint Direction(const TFPoint& A, const TFPoint& B) {
  // Points closer than the tolerance count as meeting, which keeps the division away from zero.
  // AboveTheLine tests for the zero result to turn to another line.
  const double D = Dist(A, B);
  return D > cTol ? Times(Minus(B, A), 1 / D) : TFPoint{};
}

// The foot of the perpendicular from P on the line through A and B; on a vertical line the
// point of A's X at P's height.
TFPoint Foot(const TFPoint& P, const TFPoint& A, const TFPoint& B) {
  const double DX = B.X - A.X, DY = B.Y - A.Y;
  // A and B that coincide also end here, so the divisor below cannot be zero.
  if (std::fabs(DX) <= cTol) return {A.X, P.Y, 0};
  // T is the position along A-B, 0 at A and 1 at B, and is not limited to that span. With A (0,0),
  // B (4,0) and P (1,3) it is 4/16 = 0.25, which gives the foot (1,0).
  const double T = ((P.X - A.X) * DX + (P.Y - A.Y) * DY) / (DX * DX + DY * DY);
  return {A.X + T * DX, A.Y + T * DY, 0};
}

// -1 when P lies more than the tolerance below the line through A and B (right of a vertical
// one), else +1.
int Side(const TFPoint& P, const TFPoint& A, const TFPoint& B) {
  if (std::fabs(B.X - A.X) <= cTol) return P.X > A.X + cTol ? -1 : 1;
  const double Y = A.Y + (P.X - A.X) * (B.Y - A.Y) / (B.X - A.X);
  return P.Y < Y - cTol ? -1 : 1;
}

// The crossing of the segments A1-A2 and B1-B2, parameters within the tolerance of [0, 1].
bool CrossSegments(const TFPoint& A1, const TFPoint& A2, const TFPoint& B1, const TFPoint& B2,
                   TFPoint& X) {
  const TFPoint DA = Minus(A2, A1), DB = Minus(B2, B1), D0 = Minus(B1, A1);
  // The cross product of the two directions. It vanishes for parallel segments and for a segment
  // without length, so two segments lying on one line report no crossing even where they overlap.
  const double Den = DA.X * DB.Y - DA.Y * DB.X;
  if (std::fabs(Den) <= cTol) return false;
  // Crossing both sides of A1 + T*DA = B1 + U*DB with one direction removes the other unknown. For
  // (0,0)-(4,0) and (1,-1)-(1,1), Den is 8, T is 2/8 = 0.25 and U is 4/8 = 0.5, so they meet at
  // (1,0).
  const double T = (D0.X * DB.Y - D0.Y * DB.X) / Den;
  const double U = (D0.X * DA.Y - D0.Y * DA.X) / Den;
  if (T < -cTol || T > 1 + cTol || U < -cTol || U > 1 + cTol) return false;
  X = {A1.X + T * DA.X, A1.Y + T * DA.Y, 0};
  return true;
}

// The result lies between -180 and 180; NewArrow brings negative angles up by a full turn.
double DirectionDegrees(const TFPoint& From, const TFPoint& To) {
  return RadiansToDegrees(std::atan2(To.Y - From.Y, To.X - From.X));
}

// Builds the block's entities for one dimension. The steps work on shared members and depend on
// the order in Run: measuring may move Lin2, the text size must be known before the lines are laid
// out, and Fit needs both. The entities stay owned by the members until AddAll hands them to the
// block, so an instance serves for one run.
class TDimBlockGenerator {
public:
  // The points are copied, so a step may change them without touching the dimension itself.
  TDimBlockGenerator(TkvDXFDimension& ADim, TkvDXFConverter* AConv, TkvDXFBlock* ABlock)
      : D(ADim), C(AConv), Blk(ABlock), Flags(ADim.GetFlags()), Lin1(ADim.GetLinDefPoint1()),
        Lin2(ADim.GetLinDefPoint2()), Def(ADim.GetDefPoint()), Mid(ADim.GetMiddlePoint()) {}

  void Run();

private:
  // ---- steps ----
  void ReadVariables();
  double MeasuredDistance();
  void MakeDefinitionPoints();
  void MakeText(double ADistance);
  void MakeLines();
  void LinesOnDefinitionPoint();
  void Fit();
  void AboveTheLine(int M);
  void TextOutside(int M);
  void AboveTheLeader();
  void MakeArrows();
  void AddAll();

  // ---- helpers ----
  TkvEntityPtr<TkvDXFLine> NewLine();
  std::string MeasurementText(double ADistance);
  // Places the text at TextPt (rotation after the alignment rules) and takes its corners.
  void Place();
  // Whether the dimension-line end P (of the two, P and AOther) is on the first origin's side.
  bool IsFirstEnd(const TFPoint& P, const TFPoint& AOther) const {
    // At equal distances both ends answer true, and EndVisible then goes by SD1 for both.
    return Dist(P, Lin1) <= Dist(AOther, Lin1);
  }
  bool EndVisible(const TFPoint& P, const TFPoint& AOther) const {
    return IsFirstEnd(P, AOther) ? !SD1 : !SD2;
  }
  TkvDXFBlock* ArrowBlock(uint8_t AType, TkvDXFEntity* ASlot);
  TkvEntityPtr<TkvDXFInsert> NewArrow(TkvDXFBlock* ABlock, const TFPoint& P, double AAngle,
                                      double AScale, bool AVisible);

  TkvDXFDimension& D;
  TkvDXFConverter* C;
  TkvDXFBlock* Blk;
  const int32_t Flags;
  TFPoint Lin1, Lin2, Def, Mid;
  double Gap = 0, Asz = 0, Exo = 0, Exe = 0, TextRot = 0;
  int32_t Align = 0;
  bool SD1 = false, SD2 = false;
  TkvEntityPtr<TkvDXFPoint> Pts[2];
  // L[0] is the extension line at the second origin and L[1] the one at the first; L[2] and L[3]
  // are the halves of the dimension line, starting at the ends that belong to L[0] and L[1]. L4
  // and L5 exist only after TextOutside has made them, and Fit uses L4 as the sign that the text
  // has a leader.
  TkvEntityPtr<TkvDXFLine> L[4], L4, L5;
  TkvEntityPtr<TkvDXFText> Text;
  TkvEntityPtr<TkvDXFInsert> Arrows[2], Ticks[2];
  // Size of the text box as MakeText measures it at the origin with A = 0. A fixed TextRot is
  // therefore already included, while a turn that comes from the alignment is not.
  double W = 0, H = 0;
  double A = 0; // direction of the dimension line in degrees, for the text's rotation
  // The insertion point before any turn. Place never writes the turned point back, so later steps
  // can shift this one and place the text again without adding up rotations.
  TFPoint TextPt;
  // Counter-clockwise from the lower left before turning, so that neighbouring entries form the
  // edges of the box that Fit intersects.
  TFPoint Corners[4];
  // Set when the arrows stand outside; MakeArrows then turns them by 180 degrees.
  bool Swapped = false;
};

void TDimBlockGenerator::ReadVariables() {
  // In DXF a negative DIMGAP asks for a frame round the text; only its size matters as a distance
  // here.
  Gap = std::fabs(D.GetTextOffset());
  Asz = D.GetArrowSize();
  Exo = D.GetExtLineOffset();
  Exe = D.GetExtLineExt();
  TextRot = D.GetTextRotation();
  Align = D.GetTextAlign();
  SD1 = D.GetDIMSD1();
  SD2 = D.GetDIMSD2();
}

// The length the dimension measures: across the extension lines, so that a rotated dimension
// between points of different heights measures its own direction only.
double TDimBlockGenerator::MeasuredDistance() {
  if (Dist(Def, Lin2) > cTol) {
    // The extension lines run from the second origin to the definition point, and the cross
    // product with that unit direction leaves the part of Lin1-Lin2 across them. With Lin1 (0,0),
    // Lin2 (4,3) and Def (4,5) the angle is 90 degrees and the result 4, not the 5 between the
    // origins.
    const double Ang = GetAngleOfVector(Lin2, Def, 1);
    const double Cs = std::cos(Ang), Sn = std::sin(Ang);
    const TFPoint V = Minus(Lin2, Lin1);
    return std::fabs(V.X * Sn - V.Y * Cs);
  }
  if (Flags == 0) {
    // The dimension line runs through the definition and the middle point.
    const TFPoint Far = Dist(Def, Mid) > cTol ? Mid : Plus(Def, {1, 0, 0});
    // This overwrites the generator's copy of Lin2 only. With Lin1 (0,2), Def (5,0) and Mid (3,0)
    // the foot is (0,0) and the measured length 5.
    Lin2 = std::fabs(Far.X - Def.X) <= cTol ? Lin1 : Foot(Lin1, Def, Far);
    return Dist(Def, Lin2);
  }
  return Dist(Lin1, Lin2);
}

std::string TDimBlockGenerator::MeasurementText(double ADistance) {
  // An override replaces the number as a whole, so neither precision nor scale touches it.
  if (!D.GetTextOverride().empty()) return D.GetTextOverride();
  std::string S;
  // The scale acts on the displayed number only: a distance of 2.5 with scale 10 is formatted as
  // 25, while the lines keep their drawn length.
  FloatToStrFWithSep(D.GetPrecision(), D.GetProperties()->GetDIMDSEP(), S,
                     ADistance * D.GetMeasurementsScale());
  return S;
}

void TDimBlockGenerator::MakeDefinitionPoints() {
  TkvDXFLayer* Layer = kvDoc::LayerByName(C, "DEFPOINTS");
  // Points on this layer mark the origins on screen and must not appear on paper.
  if (Layer) Layer->SetIsPlotting(false);
  // Mode 0 is the plain dot, and it has to be in force while the two points load below. AddAll
  // adds them without loading them again, since that would happen outside this scope.
  TSettingScope<int32_t> Mode(kvDoc::GetPHeadVarStruct(C)->PointDisplayMode, 0);
  const TFPoint At[2] = {D.GetLinDefPoint2(), D.GetLinDefPoint1()};
  for (int I = 0; I < 2; ++I) {
    Pts[I].reset(NewEntity<TkvDXFPoint>());
    kvDoc::DoCreate(C, Pts[I].get());
    Pts[I]->SetColorCAD(cByBlock);
    Pts[I]->SetLayer(Layer);
    Pts[I]->SetPoint(At[I]);
    kvDoc::Loads(C, Pts[I].get());
  }
}

void TDimBlockGenerator::MakeText(double ADistance) {
  Text.reset(NewEntity<TkvDXFText>());
  kvDoc::DoCreate(C, Text.get());
  Text->SetText(MeasurementText(ADistance));
  Text->SetColorCAD(D.GetDIMCLRT());
  Text->UpdateStyle(D.GetTextStyle());
  Text->SetHeight(D.GetActualTextHeight());
  TextPt = {};
  A = 0;
  // A trial placement at the origin, made only to get a box to measure. Fit decides the real
  // position and needs W and H for it.
  Place();
  const TFRect B = Text->GetBox();
  W = IsBadFRect(B) ? 0 : B.Right - B.Left;
  H = IsBadFRect(B) ? 0 : B.Top - B.Bottom;
}

void TDimBlockGenerator::Place() {
  // The box is wanted unturned, so a rotation left by an earlier call is cleared and the text
  // loaded before its box is read.
  Text->SetPoint(TextPt);
  Text->SetRotation(0);
  Text->BindAndLoad(C);
  double Rot = 0;
  if (std::fabs(TextRot) > cTol)
    Rot = TextRot;
  else if (Align != 0) {
    // Directions that would put the text upside down are turned by half a circle: 135 becomes 315
    // and 225 becomes 45. Exactly 90 stays, and 270 becomes 90, so vertical text reads the same
    // way from either end.
    Rot = A;
    if (A > 90 && A < 180)
      Rot = A + 180;
    else if (A >= 180 && A <= 270)
      Rot = A - 180;
  }
  TFRect B = Text->GetBox();
  // Text without a usable box shrinks to its insertion point, which keeps the corners finite for
  // the later steps.
  if (IsBadFRect(B)) B = {TextPt.X, TextPt.Y, 0, TextPt.X, TextPt.Y, 0};
  if (!Text->GetWinFont()) {
    B.Left -= Gap;
    B.Right += Gap;
    B.Top += Gap;
    B.Bottom -= Gap;
  }
  Corners[0] = {B.Left, B.Bottom, 0};
  Corners[1] = {B.Right, B.Bottom, 0};
  Corners[2] = {B.Right, B.Top, 0};
  Corners[3] = {B.Left, B.Top, 0};
  // Without a turn the text loaded above is already final, and a second load is spared.
  if (IsEqualRelative(Rot, 0, 1e-9) || IsEqualRelative(Rot, 360, 1e-9)) return;
  // Turned about the middle of its box, so that the text stays centred where it was placed.
  const TFPoint Centre{(B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2, 0};
  const double R = DegreesToRadians(Rot);
  auto Turn = [&](const TFPoint& P) {
    const double X = P.X - Centre.X, Y = P.Y - Centre.Y;
    return TFPoint{Centre.X + X * std::cos(R) - Y * std::sin(R),
                   Centre.Y + X * std::sin(R) + Y * std::cos(R), P.Z};
  };
  for (TFPoint& P : Corners)
    P = Turn(P);
  // The insertion point turns with the corners about the same centre; setting the rotation alone
  // would swing the text about its insertion point and away from them.
  Text->SetPoint(Turn(TextPt));
  Text->SetRotation(Rot);
  Text->BindAndLoad(C);
}

// The line comes back created but not loaded, because its points are still to be set. Fit
// recolours the four main lines; leader lines and the tick keep the colour by block.
TkvEntityPtr<TkvDXFLine> TDimBlockGenerator::NewLine() {
  TkvEntityPtr<TkvDXFLine> E(NewEntity<TkvDXFLine>());
  kvDoc::DoCreate(C, E.get());
  E->SetColorCAD(cByBlock);
  return E;
}

void TDimBlockGenerator::MakeLines() {
  for (auto& E : L)
    E = NewLine();
  L[0]->SetPoint(Lin2);
  L[0]->SetPoint1(Def);
  L[1]->SetPoint(Lin1);
  const double T = Dist(Def, Lin2);
  if (T <= cTol) {
    LinesOnDefinitionPoint();
    return;
  }
  const double Ang = GetAngleOfVector(Lin2, Def, 1);
  const TFPoint U{std::cos(Ang), std::sin(Ang), 0};
  // P1 only serves as a second point on the first extension line, which runs parallel to the
  // other. The foot of Def on it gives the end: for Lin1 (0,0), Lin2 (4,3) and Def (4,5) that is
  // (0,5), level with Def.
  const TFPoint P1{Lin1.X + T * U.X, Lin1.Y + T * U.Y, 0};
  L[1]->SetPoint1(std::fabs(P1.X - Lin1.X) <= cTol ? TFPoint{Lin1.X, Def.Y, 0}
                                                   : Foot(Def, Lin1, P1));
  // The extension lines start Exo away from the origins, leaving a gap to the measured object. The
  // ends were found from the origins before this shift.
  L[0]->SetPoint(Plus(L[0]->GetPoint(), Times(U, Exo)));
  L[1]->SetPoint(Plus(L[1]->GetPoint(), Times(U, Exo)));
  if (Flags >= 128 && ((Def.Y < Lin2.Y && Mid.X < Def.X) || Def.Y > Lin2.Y)) {
    // The dimension line goes through the text the user placed.
    const TFPoint E0 = L[0]->GetPoint1(), E1 = L[1]->GetPoint1();
    if (std::fabs(E0.X - E1.X) <= cTol) {
      L[0]->SetPoint1({Mid.X, E0.Y, E0.Z});
      L[1]->SetPoint1({Mid.X, E1.Y, E1.Z});
    } else {
      // Mid2 gives the direction of the old dimension line through the user's text point, and both
      // ends are projected on it. Ends (4,5) and (0,5) with Mid (2,7) move to (4,7) and (0,7).
      const TFPoint Mid2 = Plus(Mid, Minus(E1, E0));
      L[0]->SetPoint1(Foot(E0, Mid, Mid2));
      L[1]->SetPoint1(Foot(E1, Mid, Mid2));
    }
  }
  // The dimension line starts Exe before the ends of the extension lines, which thus reach past
  // it. It is set after the move above so that it follows the final ends; the second points are
  // left to Fit.
  L[2]->SetPoint(Minus(L[0]->GetPoint1(), Times(U, Exe)));
  L[3]->SetPoint(Minus(L[1]->GetPoint1(), Times(U, Exe)));
}

// The definition point on the second origin.
void TDimBlockGenerator::LinesOnDefinitionPoint() {
  auto StretchExtensionLines = [&] {
    // The direction comes from L[1] for both lines, since L[0] may have no length here. It is
    // taken before the loop because the loop moves the points it is computed from.
    const TFPoint U = Direction(L[1]->GetPoint(), L[1]->GetPoint1());
    for (int I = 0; I < 2; ++I) {
      L[I]->SetPoint(Plus(L[I]->GetPoint(), Times(U, Exo)));
      L[I]->SetPoint1(Plus(L[I]->GetPoint1(), Times(U, Exe)));
    }
  };
  if (Flags == 129) {
    TFPoint E0, E1;
    if (std::fabs(Lin1.X - Lin2.X) <= cTol) {
      E0 = {Mid.X, Lin2.Y, 0};
      E1 = {Mid.X, Lin1.Y, 0};
    } else {
      const TFPoint Mid2 = Plus(Mid, Minus(Lin2, Lin1));
      E0 = Foot(Lin2, Mid, Mid2);
      E1 = Foot(Lin1, Mid, Mid2);
    }
    L[0]->SetPoint1(E0);
    L[1]->SetPoint1(E1);
    TextPt = {Mid.X - W / 2, Mid.Y - H / 2, 0};
    const bool Outside = Mid.X < std::min(E0.X, E1.X) - cTol ||
                         Mid.X > std::max(E0.X, E1.X) + cTol ||
                         Mid.Y < std::min(E0.Y, E1.Y) - cTol || Mid.Y > std::max(E0.Y, E1.Y) + cTol;
    if (Outside && std::fabs(W * (Lin2.Y - Lin1.Y)) >= cTol) {
      const double Len1 = Dist(L[1]->GetPoint(), E1);
      const bool LeftBelow = Mid.X < Def.X && Mid.Y < Def.Y;
      const bool RightBelow = Mid.X > Def.X && Mid.Y < Def.Y;
      // Lines with hardly any run in X are left out, as the tangent used below becomes very large
      // for them.
      if (Len1 > cTol && !LeftBelow && std::fabs(L[1]->GetPoint().X - E1.X) > 0.2) {
        const TFPoint& Low = E0.X < E1.X ? E0 : E1;
        const TFPoint& High = E0.X < E1.X ? E1 : E0;
        const double DX = (Low.Y > High.Y && !RightBelow) ? W : -W;
        // The slope angle of the first extension line. The clamp keeps rounding from pushing the
        // ratio outside the range of asin. At 45 degrees and a text width of 3, both ends shift by
        // 3 in X and 3 in Y, so they stay on their extension lines' slope.
        const double Hh = std::asin(std::clamp((L[1]->GetPoint().Y - E1.Y) / Len1, -1.0, 1.0));
        const double DY = std::fabs(std::tan(Hh) * W) * (Mid.Y >= Def.Y ? 1 : -1);
        L[0]->SetPoint1(Plus(E0, {DX, DY, 0}));
        L[1]->SetPoint1(Plus(E1, {DX, DY, 0}));
      }
    }
    // The dimension line takes the ends before they are stretched, so the extension lines pass it
    // by Exe.
    L[3]->SetPoint(L[1]->GetPoint1());
    L[2]->SetPoint(L[0]->GetPoint1());
    StretchExtensionLines();
  } else if (Flags != 0) {
    // GenerateBlock admits 1 and 128 here. The extension lines shrink to points and the dimension
    // line joins the origins directly; AboveTheLine has fallbacks for directions lost this way.
    for (int I = 0; I < 2; ++I)
      L[I]->SetPoint1(L[I]->GetPoint());
    L[2]->SetPoint(L[0]->GetPoint());
    L[3]->SetPoint(L[1]->GetPoint());
  } else {
    // Lin2 is the foot of the first origin on the dimension line (MeasuredDistance).
    L[0]->SetPoint1(L[0]->GetPoint());
    L[1]->SetPoint1(Lin2);
    StretchExtensionLines();
    L[2]->SetPoint(Lin2);
    L[2]->SetPoint1(Def);
    L[3]->SetPoint(Def);
    L[3]->SetPoint1(Lin2);
  }
}

void TDimBlockGenerator::Fit() {
  // 1. Where the text goes.
  TextPt = Flags < 128 ? Middle(L[2]->GetPoint(), L[3]->GetPoint()) : Mid;
  // From the wanted centre of the text to the lower left corner of its box.
  TextPt = {TextPt.X - W / 2, TextPt.Y - H / 2, 0};
  if (Flags >= 128) TextPt.Y += Text->GetWinFont() ? Gap : Gap * 1.4;
  // 2. Placed along the dimension line.
  const TFPoint S2 = L[2]->GetPoint(), S3 = L[3]->GetPoint();
  A = GetAngleOfVector(S3, S2);
  Place();
  // 3. Where the dimension line crosses the text box.
  TFPoint X[2] = {S3, S2};
  int NCross = 0;
  for (int I = 0; I < 4 && NCross < 2; ++I) {
    TFPoint P;
    if (CrossSegments(Corners[I], Corners[(I + 1) % 4], S2, S3, P)) X[NCross++] = P;
  }
  // The length of line hidden by the text. Without two crossings the text width stands in for it.
  const double Cw = NCross == 2 ? Dist(X[0], X[1]) : W;
  // 4. The fit: 1 all inside, 2 text outside, 3 arrows outside, 4 both outside.
  const double Len = Dist(S2, S3);
  int M;
  if (Flags != 129) {
    // With Asz 2, Cw 6 and Gap 1 everything fits inside above a length of 14. A length of 10 still
    // holds the text, giving 3; at 7 four arrow lengths no longer fit but three do, giving 2; at 5
    // not even three fit, giving 4.
    if (2 * Asz + Cw + 4 * Gap < Len)
      M = 1;
    else if (4 * Asz > Len || Len <= 1)
      M = 3 * Asz >= Len ? 4 : 2;
    else
      M = 3;
    // Text the user moved past the ends of the line needs a leader even though there is room
    // between them.
    if (Flags == 128 && M == 1 &&
        (TextPt.X < std::min(S2.X, S3.X) || TextPt.X > std::max(S2.X, S3.X)))
      M = 2;
  } else if (NCross == 2) {
    // Each end needs more than an arrow length up to the nearest edge of the text box, or the
    // arrows go outside.
    const double D2 = std::min(Dist(S2, X[0]), Dist(S2, X[1]));
    const double D3 = std::min(Dist(S3, X[0]), Dist(S3, X[1]));
    M = Asz < D2 && Asz < D3 ? 1 : 3;
  } else if (Mid.X > std::min(S2.X, S3.X) && Mid.X < std::max(S2.X, S3.X))
    M = 4;
  else
    M = 3 * Asz >= Len ? 4 : 2;
  // 5. Lines as the fit asks.
  const TkvColorCAD ClrE = D.GetDIMCLRE(), ClrD = D.GetDIMCLRD();
  const double LwE = D.GetDIMLWE(), LwD = D.GetDIMLWD();
  // The first extension line is the one at the first origin (L1), as the peer draws it.
  const bool Vis[4] = {!D.GetDIMSE2(), !D.GetDIMSE1(), EndVisible(S2, S3), EndVisible(S3, S2)};
  for (int I = 0; I < 4; ++I) {
    L[I]->SetColorCAD(I < 2 ? ClrE : ClrD);
    L[I]->SetLineWeight(I < 2 ? LwE : LwD);
    L[I]->SetVisibility(Vis[I]);
  }
  switch (M) {
  case 1: {
    // Each half ends at the crossing nearer to its own start, leaving the gap for the text. The
    // order in which the box edges were met says nothing about this.
    const bool Near0 = Dist(S2, X[0]) <= Dist(S2, X[1]);
    L[2]->SetPoint1(Near0 ? X[0] : X[1]);
    L[3]->SetPoint1(Near0 ? X[1] : X[0]);
    break;
  }
  case 2:
    // No text interrupts the line, so each half runs its full length.
    L[2]->SetPoint1(S3);
    L[3]->SetPoint1(S2);
    TextOutside(M);
    break;
  default: // 3, 4: only the arrows mark the dimension line, from outside
    // Both halves shrink to points, but their starts still tell TextOutside and MakeArrows where
    // the ends are.
    L[2]->SetPoint(S3);
    L[3]->SetPoint(S2);
    L[2]->SetPoint1(S3);
    L[3]->SetPoint1(S2);
    Swapped = true;
    // The text leaves the line only if Len is below Cw + 3 * Gap; with Cw 6 and Gap 1 that means
    // below 9.
    if (M == 4 && Flags != 129 && !(Gap <= Len - (2 * Gap + Cw))) TextOutside(M);
    break;
  }
  // 6. Text above or outside the line.
  const TkvDimTextPosVert Pos = D.GetTextPosVert();
  if (Pos == pvAbove || Pos == pvOutSide) {
    if (L4)
      AboveTheLeader();
    else
      AboveTheLine(M);
  }
  // The text stands where it was last placed; user-placed text is measured along the final line.
  if (Flags == 128) {
    // The final ends may differ from the distance first measured, so the number is made anew, and
    // the changed text has to be placed again to be loaded.
    Text->SetText(MeasurementText(Dist(L[3]->GetPoint(), L[2]->GetPoint())));
    Place();
  }
}

void TDimBlockGenerator::AboveTheLine(int M) {
  auto Dir = [](const TkvDXFLine& E) { return Direction(E.GetPoint(), E.GetPoint1()); };
  TFPoint U = Dir(*L[0]);
  // The text moves along the extension lines. Where both are points, the normal of the dimension
  // line takes their place.
  if (U.X == 0 && U.Y == 0) U = Dir(*L[1]);
  if (U.X == 0 && U.Y == 0) {
    const TFPoint V = Dir(*L[2]);
    U = {V.Y, -V.X, 0};
  }
  TFPoint R1 = L[2]->GetPoint(), R2 = L[2]->GetPoint1();
  // Fits 3 and 4 leave both halves without length, so the line between the ends of the extension
  // lines serves as reference.
  if (Dist(R1, R2) <= cTol) {
    R1 = L[3]->GetPoint();
    R2 = L[3]->GetPoint1();
  }
  if (Dist(R1, R2) <= cTol) {
    R1 = L[0]->GetPoint1();
    R2 = L[1]->GetPoint1();
  }
  // Moving by the largest corner distance brings the whole box to one side: a box from -2 to 2
  // about the line has F = 2 and ends up from 0 to 4.
  double F = 0;
  for (const TFPoint& P : Corners)
    F = std::max(F, Dist(P, Foot(P, R1, R2)));
  int Sign = 1;
  if (D.GetTextPosVert() == pvAbove) {
    double Len = Dist(R1, R2);
    if (Len <= cTol) Len = 1024;
    // A probe far along U shows which side it leads to. If that is below the line, the move is
    // reversed, so the text goes above whichever way the extension lines point. The outside
    // position keeps following U.
    Sign = Side(Plus(TextPt, Times(U, Len)), R1, R2);
  }
  TextPt = Plus(TextPt, Times(U, Sign * F));
  Place();
  if (M == 1) {
    // The text no longer interrupts the line, so the first half covers it all and the second
    // shrinks to its start, which MakeArrows still reads.
    L[2]->SetPoint1(L[3]->GetPoint());
    L[3]->SetPoint1(L[3]->GetPoint());
  }
}

void TDimBlockGenerator::TextOutside(int M) {
  A = 0;
  const TFPoint R = Flags >= 128 ? Mid : Def;
  const TFPoint S2 = L[2]->GetPoint(), S3 = L[3]->GetPoint();
  // The leader leaves from the end nearer to the user's text point or, without one, to the
  // definition point. N is that end and Q the opposite one.
  const bool AtL2 = Dist(S2, R) <= Dist(S3, R);
  const TFPoint N = AtL2 ? S2 : S3, Q = AtL2 ? S3 : S2;
  const bool Visible = EndVisible(N, Q);
  const double DX = N.X - Q.X, DY = N.Y - Q.Y, Len = Dist(N, Q);
  double G = 0;
  // The slope of the line as an angle from 0 to 90 degrees, without sign; the direction factors
  // below supply it. A vertical line takes the asin so that DX is never a divisor.
  if (Len > cTol)
    G = std::fabs(DX) < cTol ? std::asin(std::min(1.0, std::fabs(DY) / Len))
                             : std::atan(std::fabs(DY / DX));
  const double O = N.X > Q.X ? 1 : -1;
  // Arrows outside take up the first arrow length, so the leader is twice as long in fit 4. From N
  // (10,0) with Q (0,0) and Asz 2 it ends at (12,0) in fit 2 and at (14,0) in fit 4.
  const double K = M == 2 ? 1 : 2;
  constexpr double cSteep = std::numbers::pi / 12;
  L4 = NewLine();
  L4->SetPoint(N);
  if (Flags != 129) {
    const TFPoint E{N.X + O * K * Asz * std::cos(G),
                    N.Y + (N.Y > Q.Y ? 1 : -1) * K * Asz * std::sin(G), 0};
    L4->SetPoint1(E);
    TFPoint Start = E, End = E;
    // Beyond 15 degrees the leader gets a horizontal piece, one arrow long, for the text to stand
    // at.
    if (G > cSteep) {
      L5 = NewLine();
      End = {E.X + O * Asz, E.Y, 0};
      L5->SetPoint(E);
      L5->SetPoint1(End);
    }
    // The text starts beyond the leader's end, on whichever side the leader points to.
    TextPt = {End.X + O * Gap, E.Y, 0};
    // On the left side the right edge of the text must face the leader, so the insertion point
    // goes back by the whole width.
    if (Start.X > TextPt.X) TextPt.X -= W;
  } else {
    const double O2 = Mid.X >= N.X ? -1 : 1;
    if (G < cSteep) {
      TFPoint E = Mid;
      if (Dist(Mid, N) > Asz + Gap) E.X += N.X > Mid.X ? W / 2 : -W / 2;
      const double K2 = M == 2 ? 1 : 0;
      E.Y += (N.Y > Q.Y ? -1 : 1) * (1 + K2) * Asz * std::sin(G);
      L4->SetPoint1(E);
      L5 = NewLine();
      L5->SetPoint(N);
      // A line without length, which AboveTheLeader recognises and passes over in favour of L4.
      L5->SetPoint1(N);
      TextPt = E;
      TextPt.X = E.X > N.X ? E.X - O2 * Asz : E.X - O2 * Gap - W / 2;
    } else {
      const double Y = Mid.Y;
      // The leader prolongs the dimension line up to the height of the user's point. With N (3,4),
      // Q (0,0) and Mid.Y 8 it ends at X = 3 + 4 * 3/4 = 6.
      const double EndX =
          std::fabs(Q.Y - N.Y) > cTol ? N.X + (Y - N.Y) * (Q.X - N.X) / (Q.Y - N.Y) : N.X;
      L5 = NewLine();
      L5->SetPoint({EndX - O2 * Asz, Y, 0});
      L5->SetPoint1({EndX, Y, 0});
      L4->SetPoint1(L5->GetPoint1());
      TextPt = L5->GetPoint();
      TextPt.X += L5->GetPoint().X > L5->GetPoint1().X ? Gap : -(Gap + W);
    }
  }
  // Centres the text on the leader's height; AboveTheLeader starts from this position.
  TextPt.Y -= H / 2;
  L4->SetVisibility(Visible);
  if (L5) L5->SetVisibility(Visible);
  Place();
}

void TDimBlockGenerator::AboveTheLeader() {
  const bool HasL5 = L5 && Dist(L5->GetPoint(), L5->GetPoint1()) > cTol;
  const TkvDXFLine& Ref = HasL5 ? *L5 : *L4;
  // After TextOutside the insertion point lies half a text height below a horizontal leader, so
  // Side gives -1 and the text moves up. The outside position moves towards the side of the
  // definition point instead.
  const int Sign = D.GetTextPosVert() == pvAbove ? -Side(TextPt, Ref.GetPoint(), Ref.GetPoint1())
                                                 : Side(Def, L4->GetPoint(), L4->GetPoint1());
  Place();
  double F = 0;
  for (const TFPoint& P : Corners)
    F = std::max(F, Dist(P, Foot(P, Ref.GetPoint(), Ref.GetPoint1())));
  TextPt.Y += Sign * (F + Gap);
  Place();
  if (HasL5) {
    // The free end runs under the whole text.
    const TFPoint Free = L5->GetPoint1();
    double Lo = Corners[0].X, Hi = Corners[0].X;
    for (const TFPoint& P : Corners) {
      Lo = std::min(Lo, P.X);
      Hi = std::max(Hi, P.X);
    }
    L5->SetPoint1({std::fabs(Lo - Free.X) > std::fabs(Hi - Free.X) ? Lo : Hi, Free.Y, Free.Z});
    return;
  }
  const TFPoint P0 = L4->GetPoint(), P1 = L4->GetPoint1(), LM = Middle(P0, P1);
  TFPoint Far = LM;
  for (const TFPoint& P : Corners) {
    const TFPoint Pr = Foot(P, P0, P1);
    if (Dist(Pr, LM) > Dist(Far, LM)) Far = Pr;
  }
  // Without a horizontal piece the leader itself is lengthened under the text, at the end nearer
  // to the farthest projected corner; the other end stays at the arrow.
  if (Dist(P0, Far) < Dist(P1, Far))
    L4->SetPoint(Far);
  else
    L4->SetPoint1(Far);
}

TkvDXFBlock* TDimBlockGenerator::ArrowBlock(uint8_t AType, TkvDXFEntity* ASlot) {
  // A user arrow is the block in the style's slot.
  if (AType == 19)
    if (auto* B = dynamic_cast<TkvDXFBlock*>(ASlot)) return B;
  const std::string Name = GetArrowBlockName(AType);
  if (Name.empty()) return nullptr;
  // Dimensions share one block per arrow type, so a block already in the document is used as it
  // is.
  if (TkvDXFBlock* B = kvDoc::BlockByName(C, Name)) return B;
  auto* B = dynamic_cast<TkvDXFBlock*>(
      kvDoc::NewNamedEntity(C, kvDoc::GetSection(C, csBlocks), &TkvDXFBlock::StaticClass(), Name));
  if (!B) return nullptr;
  AddArrowEntities(C, B, AType);
  kvDoc::Loads(C, B);
  return B;
}

TkvEntityPtr<TkvDXFInsert> TDimBlockGenerator::NewArrow(TkvDXFBlock* ABlock, const TFPoint& P,
                                                        double AAngle, double AScale,
                                                        bool AVisible) {
  TkvEntityPtr<TkvDXFInsert> E(NewEntity<TkvDXFInsert>());
  kvDoc::DoCreate(C, E.get());
  E->SetBlock(ABlock);
  E->SetPoint(P);
  // One turn is enough, as the angles passed in do not fall below -180. Values above 360 are
  // passed on unchanged.
  E->SetAngle(AAngle < 0 ? AAngle + 360 : AAngle);
  E->SetScale({AScale, AScale, AScale});
  E->SetColorCAD(D.GetDIMCLRD());
  E->SetLineWeight(D.GetDIMLWD());
  E->SetVisibility(AVisible);
  return E;
}

void TDimBlockGenerator::MakeArrows() {
  const TFPoint S2 = L[2]->GetPoint(), S3 = L[3]->GetPoint();
  const bool FirstAtL2 = IsFirstEnd(S2, S3);
  const TFPoint E1 = FirstAtL2 ? S2 : S3, E2 = FirstAtL2 ? S3 : S2;
  // Pointing from the other end towards this one; turned round when the arrows are outside.
  double Angle = Dist(E1, E2) > cTol ? DirectionDegrees(E2, E1) : 0;
  if (Swapped) Angle += 180;
  TkvDXFDimensionProperties* P = D.GetProperties();
  const bool V1 = !SD1, V2 = !SD2;
  // For a line from (0,0) to (10,0) with the first origin at the left, Angle is 180: the first
  // arrow points left and the second, at 360, right. Arrows outside get 360 and 540 and so point
  // inwards.
  Arrows[0] = NewArrow(ArrowBlock(P->GetFirstArrowType(), P->GetDimBlk1()), E1, Angle, Asz, V1);
  Arrows[1] =
      NewArrow(ArrowBlock(P->GetSecondArrowType(), P->GetDimBlk2()), E2, Angle + 180, Asz, V2);
  if (Flags >= 128) return;
  TkvDXFBlock* Tick = kvDoc::BlockByName(C, cTickBlockName);
  Ticks[0] = NewArrow(Tick, E1, Angle + 180, Exe, V1);
  Ticks[1] = NewArrow(Tick, E2, Angle + 180, Exe, V2);
}

void TDimBlockGenerator::AddAll() {
  auto Add = [&](auto& E, bool ALoad) {
    if (!E) return;
    // Lines and arrows load only now, because Fit and its helpers change their points until the
    // end.
    if (ALoad) kvDoc::Loads(C, E.get());
    // The block takes ownership here and the member is left empty. Leader lines and ticks that
    // were never made are skipped above.
    Blk->AddEntity(TkvEntityPtr<>(E.release()));
  };
  for (auto& E : Pts)
    Add(E, false);
  Add(L5, true);
  Add(L4, true);
  for (auto& E : L)
    Add(E, true);
  Add(Text, false); // loaded where it was placed last
  for (auto& E : Arrows)
    Add(E, true);
  for (auto& E : Ticks)
    Add(E, true);
}

void TDimBlockGenerator::Run() {
  ReadVariables();
  // The tick block is made once for the document and shared by later dimensions.
  if (!kvDoc::BlockByName(C, cTickBlockName)) {
    auto* T = dynamic_cast<TkvDXFBlock*>(kvDoc::NewNamedEntity(
        C, kvDoc::GetSection(C, csBlocks), &TkvDXFBlock::StaticClass(), cTickBlockName));
    if (T) {
      TkvEntityPtr<TkvDXFLine> Tick = NewLine();
      // Drawn at unit size and scaled by Exe on insertion: with Exe 3 the tick reaches from 1 to 3
      // units away from the end of the line.
      Tick->SetPoint({0, -1.0 / 3, 0});
      Tick->SetPoint1({0, -1, 0});
      kvDoc::Loads(C, Tick.get());
      T->AddEntity(TkvEntityPtr<>(Tick.release()));
      kvDoc::Loads(C, T);
    }
  }
  MakeDefinitionPoints();
  // Measuring comes before MakeLines because it may replace Lin2, and the text before the layout
  // because W and H decide the fit.
  MakeText(MeasuredDistance());
  MakeLines();
  Fit();
  MakeArrows();
  AddAll();
}

} // namespace

void TkvDXFDimension::GenerateBlock(TkvDXFConverter* AConverter) {
  if (!AConverter) return;
  TkvDXFBlock* B = GetBlock();
  std::string Name = B ? B->GetName() : std::string();
  if (Name.empty()) GetNewBlockName(AConverter, Name);
  if (FMiddlePoint.X == FDefPoint.X && FMiddlePoint.Y == FDefPoint.Y) return;
  // The low values are the rotated and the aligned dimension; 128 is added when the user has
  // placed the text. Other kinds leave the method before their block is touched.
  if (FFlags != 0 && FFlags != 1 && FFlags != 128 && FFlags != 129) return;
  if (!NeedsGeneratedBlock()) return;
  // An existing block is emptied and filled again, so it keeps its name and its place in the
  // document.
  if (B)
    B->Clear(true);
  else {
    B = dynamic_cast<TkvDXFBlock*>(kvDoc::NewNamedEntity(
        AConverter, kvDoc::GetSection(AConverter, csBlocks), &TkvDXFBlock::StaticClass(), Name));
    if (!B) return;
    SetBlock(B);
  }
  // Flag 1 marks an anonymous block in DXF, one the program made rather than the user.
  B->SetFlags(1);
  B->SetOffset({0, 0, 0});
  B->SetColorCAD(cByLayer);
  TDimBlockGenerator(*this, AConverter, B).Run();
  kvDoc::Loads(AConverter, B);
  // The entities are drawn at the dimension's own coordinates, so block base and insertion point
  // must both be zero; anything else would shift the picture off the measured points.
  SetPoint({0, 0, 0});
}
