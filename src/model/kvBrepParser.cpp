/*
 * Reads the SAT text of an ACIS entity into the topology tree, then passes the tree to the mesh
 * builder, or draws plain wires when there is none. PrepareRecords decodes and joins the lines
 * into FText, with FSpans giving each record's place, so that a pointer in the text is an index
 * into FSpans. Parse then walks from body down to edge, each reader adding its node and answering
 * the next record of its chain. FNeedToDec carries a numbering correction from one pointer read to
 * later ones, which makes the order of Follow calls matter. FParsingStatus stops the loops after a
 * failure, and FVisited ends cyclic chains.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFConv.h"
#include "model/entities/BrepEntity.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Line.h"
#include "model/entities/Spline.h"
#include "model/kvBrepConverter.h"
#include "model/kvBrepCreator.h"
#include "model/kvBrepModel.h"
#include "platform/Numbers.h"

namespace {

// AddCurveToBrepBuilder compares edge parameters with these same two limits, so both places must
// change together.
constexpr double cOpenStart = std::numeric_limits<double>::denorm_min();
constexpr double cOpenEnd = std::numeric_limits<double>::max();
// A vertex may point through a few records before its point; a longer chain is a cycle.
constexpr int cMaxVertexHops = 16;

bool IsNumber(std::string_view T, double& V) {
  return !T.empty() && TryStrToFloat(T, V, '.');
}

// Tokens of a text split at the delimiter (empty tokens kept: their positions count).
std::vector<std::string_view> Split(std::string_view S, char D) {
  // The views point into S and are good only as long as its text is. Two delimiters in a row give
  // an empty token: "a", "", "b" for a text with a doubled delimiter between a and b.
  std::vector<std::string_view> T;
  size_t Start = 0;
  for (;;) {
    const size_t P = S.find(D, Start);
    T.push_back(S.substr(Start, P == std::string_view::npos ? std::string_view::npos : P - Start));
    if (P == std::string_view::npos) break;
    Start = P + 1;
  }
  return T;
}

// Reads numbers token by token from a position, skipping empty tokens; no copies.
class TTokenReader {
public:
  TTokenReader(std::string_view AText, char ADelimiter) : FText(AText), FDelimiter(ADelimiter) {}
  // Moves past delimiters first, so trailing ones do not count as more text.
  bool AtEnd() {
    SkipEmpty();
    return FPos >= FText.size();
  }
  std::string_view Next() {
    SkipEmpty();
    if (FPos >= FText.size()) return {};
    size_t E = FText.find(FDelimiter, FPos);
    if (E == std::string_view::npos) E = FText.size();
    const std::string_view T = FText.substr(FPos, E - FPos);
    // Stops on the delimiter, not after it; the next call skips it. At the end of the text the
    // answer is an empty view, which IsNumber rejects.
    FPos = E;
    return T;
  }
  std::string_view Peek() {
    const size_t P = FPos;
    const std::string_view T = Next();
    FPos = P;
    return T;
  }
  // Text that is not a number reads as 0.
  double Number() {
    // The token is used up even when it is not a number: "1 x 3" reads as 1, 0, 3.
    double V = 0;
    return IsNumber(Next(), V) ? V : 0;
  }
  // Tokens that are not numbers are skipped before the first coordinate.
  TFPoint Point() {
    // Only leading words are skipped. "forward 1 2 3" gives (1, 2, 3), but a word between
    // coordinates takes the place of one and reads as 0.
    double V = 0;
    while (!AtEnd() && !IsNumber(Peek(), V))
      Next();
    // The reads happen from left to right, each moving the position, so the order X, Y, Z must be
    // kept.
    const double X = Number(), Y = Number(), Z = Number();
    return {X, Y, Z};
  }
  // The first token that reads as a number.
  double FirstNumber() {
    double V = 0;
    while (!AtEnd())
      if (IsNumber(Next(), V)) return V;
    return 0;
  }
  // "I" is an open bound; "F" is followed by the finite value.
  double Bound(bool AStart) {
    // Uses one token or two: "F 2.5" takes both and gives 2.5, "I" takes one and gives the limit
    // for its side. A bare number is accepted as the bound itself.
    const std::string_view T = Next();
    double V = 0;
    if (T == "F" && IsNumber(Peek(), V)) {
      Next();
      return V;
    }
    if (IsNumber(T, V)) return V;
    return AStart ? cOpenStart : cOpenEnd;
  }

private:
  void SkipEmpty() {
    while (FPos < FText.size() && FText[FPos] == FDelimiter)
      ++FPos;
  }
  std::string_view FText;
  char FDelimiter;
  size_t FPos = 0;
};

// Token N of a text split at the delimiter, empty tokens counted.
std::string_view NthToken(std::string_view S, char D, size_t N) {
  // N counts from 0, so token 1 of "a b c" is "b". A text with fewer than N delimiters gives an
  // empty view.
  size_t Start = 0;
  for (size_t I = 0; I < N; ++I) {
    const size_t P = S.find(D, Start);
    if (P == std::string_view::npos) return {};
    Start = P + 1;
  }
  const size_t E = S.find(D, Start);
  return S.substr(Start, E == std::string_view::npos ? std::string_view::npos : E - Start);
}

// The text from token N on.
std::string_view FromToken(std::string_view S, char D, size_t N) {
  // The rest keeps its delimiters: from token 2, "a b c d" gives "c d".
  size_t Start = 0;
  for (size_t I = 0; I < N; ++I) {
    const size_t P = S.find(D, Start);
    if (P == std::string_view::npos) return {};
    Start = P + 1;
  }
  return S.substr(Start);
}

// A number read from text as an integer: saturated, NaN as 0 (never undefined).
int32_t ToInt(double V) {
  if (!(V == V)) return 0;
  return int32_t(std::clamp(V, double(INT32_MIN), double(INT32_MAX)));
}

// A word that is not in the list answers 0, the same as the first word, so callers cannot tell the
// two apart.
int32_t WordIndex(std::string_view W, std::initializer_list<std::string_view> AWords) {
  int32_t I = 0;
  for (std::string_view S : AWords) {
    if (S == W) return I;
    ++I;
  }
  return 0;
}

// The order is a contract with the model: "periodic" must stay at 2, the value PeriodicFlag tests
// for.
int32_t ClosureIndex(std::string_view W) {
  return WordIndex(W, {"open", "closed", "periodic", "unknown"});
}

// The text between the first "{" and the last "}" (the whole record without them).
std::string_view BracedText(std::string_view R) {
  // The last closing brace is taken so that nested groups stay inside. A delimiter after the
  // opening brace makes token 0 empty, which is why the spline readers look for the subtype name
  // in token 1.
  const size_t A = R.find('{'), B = R.rfind('}');
  if (A == std::string_view::npos || B == std::string_view::npos || B <= A) return R;
  return R.substr(A + 1, B - A - 1);
}

// The (value, multiplicity) pairs of a knot vector; AMultSum gets the sum of multiplicities.
void ReadKnots(TTokenReader& R, int32_t ACount, TkvDoubleList& AKnots, TkvIntegerList& AMults,
               int32_t& AMultSum) {
  // For the text "0 3 1 3" and a count of 2 the knots are 0 and 1, the multiplicities 3 and 3, and
  // the sum 6. Callers derive the number of control points from that sum.
  AMultSum = 0;
  for (int32_t I = 0; I < ACount && !R.AtEnd(); ++I) {
    AKnots.Add(R.Number());
    // The cap keeps one bad number from inflating the sum and the point count that follows from
    // it.
    const int32_t M = int32_t(std::clamp(R.Number(), 0.0, 64.0));
    AMults.Add(M);
    AMultSum += M;
  }
}

// Counts read from text are bounded by the tokens that could hold them.
int32_t BoundedCount(double V, size_t ALimit) {
  // Written as a negation so that NaN gives 0 as well as negative values. A claimed count of a
  // million in a record of 40 tokens becomes 40.
  if (!(V > 0)) return 0;
  return int32_t(std::min<double>(V, double(ALimit)));
}

} // namespace

TkvSATParser::TkvSATParser(TkvDXFConverter* AConv) : FConverter(AConv) {
  // Starting values until a header is read; PrepareRecords falls back to the same version when the
  // header does not begin with a number.
  FHeader.Version = 200;
  FHeader.MillimetersByEachUnit = 1.0;
}

TkvSATParser::~TkvSATParser() = default;

// ---- preparing the records ----

bool TkvSATParser::PrepareRecords() {
  if (!FACIS || !FConverter || FACIS->GetProprietaryData().empty()) return false;
  FDelimiter = FACIS->GetDelimiter();
  FEofStr = FACIS->GetEofStr();
  const bool Direct = FACIS->GetSATDirect();
  std::vector<std::string> Decoded;
  // Points to the entity's own lines, or later to Decoded, which is therefore declared outside the
  // block that fills it.
  const std::vector<std::string>* Lines = &FACIS->GetProprietaryData();
  if (!FACIS->GetProprietaryDataDecoded()) {
    Decoded.reserve(Lines->size());
    for (const std::string& L : *Lines) {
      // The drawing's encoding: 159 - c, spaces kept; an "A" from an encoded caret swallows the
      // character after it.
      std::string D;
      D.reserve(L.size());
      bool SkipNext = false;
      for (char Ch : L) {
        const uint8_t C = uint8_t(Ch);
        if (SkipNext) {
          // Tests the raw byte, not the decoded one: a skipped byte of 65 makes the following one
          // be skipped too.
          SkipNext = C == 65;
          continue;
        }
        // The mapping is its own inverse, so byte 110 becomes 49 and 49 becomes 110. Spaces are
        // left out of it because they separate tokens.
        const char Out = C == ' ' ? ' ' : char(uint8_t(159 - C));
        D += Out;
        SkipNext = Out == 'A';
      }
      Decoded.push_back(std::move(D));
    }
    Lines = &Decoded;
  }
  // The body records: consecutive lines naming "body", after any header lines.
  const std::string BodyWord = std::string("body") + FDelimiter;
  FBodiesIndexes.Clear();
  size_t FirstBody = Lines->size();
  for (size_t I = 0, N = 0; I < Lines->size(); ++I) {
    if ((*Lines)[I].find(BodyWord) != std::string::npos) {
      if (FirstBody == Lines->size()) FirstBody = I;
      // Record indexes counted from the first body. When not direct they start at 1, leaving index
      // 0 for the header record that is put in below; the old layout has none, and the indexes are
      // lowered again at the end.
      FBodiesIndexes.Add(int32_t(Direct ? N : N + 1));
      ++N;
    } else if (N > 0) {
      // Only the first run of body lines counts; a later record that happens to contain the word
      // is not taken for a body.
      break;
    }
  }
  if (FBodiesIndexes.GetCount() == 0) return false;
  {
    std::string HeaderText;
    // Joined into one text because the header may be spread over several lines; fields that are
    // absent read as 0.
    for (size_t I = 0; I < FirstBody; ++I)
      HeaderText += (*Lines)[I] + FDelimiter;
    std::erase(HeaderText, '\t');
    TTokenReader H(HeaderText, FDelimiter);
    double V = 0;
    const std::string_view T0 = H.Next();
    FHeader.Version = IsNumber(T0, V) ? ToInt(V) : 200;
    // Kept apart because Version may be corrected below to match the pointer layout, while
    // ReadSplineSurface needs the number the header gave.
    FHeader.VersionOriginal = FHeader.Version;
    FHeader.TotalNumRecords = ToInt(H.Number());
    FHeader.CountNumOfEnt = ToInt(H.Number());
    FHeader.LeastSignBit = ToInt(H.Number());
  }
  // The body record's pointer count tells the field layout better than the header.
  {
    // With indexes that start at 1 this points one line past the first body, so the next test
    // steps back unless that line is a body too.
    size_t I = FirstBody + size_t(FBodiesIndexes[0]);
    if (I < Lines->size() && IdentifierOf((*Lines)[I]) != "body" && I > FirstBody) --I;
    if (I < Lines->size() && IdentifierOf((*Lines)[I]) == "body") {
      const auto Dollars = std::count((*Lines)[I].begin(), (*Lines)[I].end(), '$');
      // More than four pointers mean the newer layout, whatever the header says: version 106 with
      // five becomes 200. With four or fewer, version 700 becomes 199. Later code only compares
      // against this border.
      if (Dollars > 4) {
        if (FHeader.Version <= 200) FHeader.Version = 200;
      } else if (FHeader.Version > 198) {
        FHeader.Version = 199;
      }
    }
  }
  // Records split over lines are joined; tabs go; records are trimmed.
  FText.clear();
  FSpans.clear();
  // Sizes the buffer once. The spans hold offsets rather than pointers, so they would survive a
  // reallocation anyway.
  size_t Total = 0;
  for (size_t I = FirstBody; I < Lines->size(); ++I)
    Total += (*Lines)[I].size();
  FText.reserve(Total + 32);
  FSpans.reserve(Lines->size() - FirstBody + 1);
  // Fills index 0, so that pointers counted from 1 fit the table without a shift.
  if (!Direct && FHeader.Version >= 200) {
    FText += "ACIS File Header";
    FSpans.emplace_back(0, uint32_t(FText.size()));
  }
  auto AppendLine = [&](const std::string& L) {
    for (char C : L)
      if (C != '\t') FText += C;
  };
  for (size_t I = FirstBody; I < Lines->size(); ++I) {
    const size_t Start = FText.size();
    AppendLine((*Lines)[I]);
    if ((*Lines)[I].find(FEofStr) == std::string::npos) {
      while (++I < Lines->size()) {
        AppendLine((*Lines)[I]);
        if ((*Lines)[I].find(FEofStr) != std::string::npos) break;
      }
      // A doubled delimiter inside a joined record becomes one.
      size_t W = Start;
      // Compacts in place; W never passes R, so no character is overwritten before it is read.
      // Records on a single line keep their doubled delimiters, as this runs only for joined ones.
      for (size_t R = Start; R < FText.size(); ++R)
        if (!(FText[R] == FDelimiter && W > Start && FText[W - 1] == FDelimiter))
          FText[W++] = FText[R];
      FText.resize(W);
    }
    // Trimming narrows the span only; the spaces remain in FText between records.
    size_t A = Start, B = FText.size();
    while (A < B && FText[A] == ' ')
      ++A;
    while (B > A && FText[B - 1] == ' ')
      --B;
    FSpans.emplace_back(uint32_t(A), uint32_t(B - A));
  }
  // No header record was put in for this layout, so the body indexes 1, 2 go back to 0, 1.
  if (!Direct && FHeader.Version < 200)
    for (int32_t I = 0; I < FBodiesIndexes.GetCount(); ++I)
      FBodiesIndexes.SetItem(I, FBodiesIndexes[I] - 1);
  return true;
}

// ---- record primitives ----

std::string_view TkvSATParser::Record(int32_t AIndex) {
  // A bad index becomes a parse failure and an empty view, so callers can go on to their own
  // status test. A good view points into FText, which must not change during the walk.
  if (AIndex < 0 || size_t(AIndex) >= FSpans.size()) {
    Fail();
    return {};
  }
  const auto [Offset, Length] = FSpans[size_t(AIndex)];
  return std::string_view(FText).substr(Offset, Length);
}

std::string TkvSATParser::IdentifierOf(std::string_view ARecord) const {
  // Whatever stands before the first letter, such as a record number, is passed over: "-12 Face
  // $3" gives "face" when the delimiter is a space.
  size_t A = 0;
  while (A < ARecord.size() && !std::isalpha(uint8_t(ARecord[A])))
    ++A;
  std::string S;
  for (size_t I = A; I < ARecord.size() && ARecord[I] != FDelimiter; ++I)
    S += char(std::tolower(uint8_t(ARecord[I])));
  return S;
}

std::string TkvSATParser::Identifier(int32_t AIndex) {
  std::string S = IdentifierOf(Record(AIndex));
  if (S.empty()) Fail();
  return S;
}

// Finds a pointer by counting "$" signs. FieldNumber turns the logical number N into the position
// for the current layout, so callers use the same N for both. In "face $-1 $4 $9" position 3 gives
// 9. AOk is False when the record has too few pointers.
int32_t TkvSATParser::PointerField(std::string_view ARecord, int32_t N, bool& AOk) const {
  AOk = false;
  const int32_t F = FieldNumber(N);
  // Not found yet; the first search therefore starts at 0 and each later one just after the last
  // "$".
  size_t P = std::string_view::npos;
  for (int32_t K = 0; K < F; ++K) {
    P = ARecord.find('$', P == std::string_view::npos ? 0 : P + 1);
    if (P == std::string_view::npos) return 0;
  }
  if (F <= 0) return 0;
  AOk = true;
  // The last pointer may be followed directly by the end mark instead of a delimiter.
  size_t E = ARecord.find(FDelimiter, P + 1);
  if (E == std::string_view::npos) E = ARecord.find(FEofStr, P + 1);
  int32_t V = 0;
  // A pointer that is present but unreadable counts as 0 with AOk still True; the chain loops stop
  // at 0.
  if (!TryStrToInt(ARecord.substr(P + 1, E == std::string_view::npos ? E : E - P - 1), V)) V = 0;
  return V;
}

// The text after the whole pointer token, where a record's numbers begin: after position 1 in
// "point $-1 4 5 6" comes "4 5 6". With no position to count to, the whole record is returned.
std::string_view TkvSATParser::DataAfterPointer(std::string_view ARecord, int32_t N) const {
  const int32_t F = FieldNumber(N);
  size_t P = std::string_view::npos;
  for (int32_t K = 0; K < F; ++K) {
    P = ARecord.find('$', P == std::string_view::npos ? 0 : P + 1);
    if (P == std::string_view::npos) return {};
  }
  if (F <= 0) return ARecord;
  const size_t E = ARecord.find(FDelimiter, P + 1);
  return E == std::string_view::npos ? std::string_view() : ARecord.substr(E + 1);
}

// Reads pointer N of a record as an index into FSpans, answering -1 after a failure. A kind check
// decides whether the numbers are one too high, and that decision holds for later calls without a
// check.
int32_t TkvSATParser::Follow(int32_t AIndex, int32_t N, std::string_view AKindCheck,
                             bool AAllowSelf) {
  bool Ok = false;
  const std::string_view R = Record(AIndex);
  int32_t V = PointerField(R, N, Ok);
  if (!Ok || !FParsingStatus) {
    Fail();
    return -1;
  }
  // If pointer 5 should name a shell but record 5 is something else, the flag is set and 4 is
  // answered. The following reads are lowered by one too, until another check decides anew.
  if (!AKindCheck.empty())
    FNeedToDec = !(V >= 0 && size_t(V) < FSpans.size() && IdentifierOf(Record(V)) == AKindCheck);
  // A null pointer of -1 becomes -2 here, so callers must test the sign and not compare with -1.
  if (FNeedToDec) --V;
  // A record naming itself would make its chain endless. Only the next pointer of a coedge may do
  // so, for a loop of a single edge.
  if (V == AIndex && !AAllowSelf) {
    Fail();
    return -1;
  }
  return V;
}

bool TkvSATParser::Expect(int32_t AIndex, std::initializer_list<std::string_view> AKinds) {
  const std::string K = Identifier(AIndex);
  // Even a matching kind answers the parsing status, so an earlier failure is not hidden by it.
  for (std::string_view S : AKinds)
    if (K == S) return FParsingStatus;
  Fail();
  return false;
}

// A second visit only answers False, which ends a cyclic chain quietly and keeps what was read. An
// index outside the table is a failure.
bool TkvSATParser::Visit(int32_t AIndex) {
  if (AIndex < 0 || size_t(AIndex) >= FVisited.size()) {
    Fail(); // a pointer outside the table
    return false;
  }
  return Mark(FVisited, AIndex);
}

// True just once for each index; it serves both the visited records and the edges already drawn.
bool TkvSATParser::Mark(std::vector<uint8_t>& AMarks, int32_t AIndex) {
  if (AIndex < 0 || size_t(AIndex) >= AMarks.size() || AMarks[size_t(AIndex)]) return false;
  AMarks[size_t(AIndex)] = 1;
  return true;
}

// The word counts only before the first "forward": a sense word that comes after it belongs to a
// later part of the record. "reversed forward" is True for "reversed", "forward reversed" is
// False.
bool TkvSATParser::WordTest(std::string_view ARecord, std::string_view AWord) const {
  const size_t P = ARecord.find(AWord);
  if (P == std::string_view::npos) return false;
  const size_t F = ARecord.find("forward");
  return F == std::string_view::npos || F > P;
}

// ---- the walk ----

bool TkvSATParser::Parse(TkvDXFACISEntity* AEntity) {
  FACIS = AEntity;
  if (!PrepareRecords()) return false;
  FParsingStatus = true;
  FNeedToDec = false;
  // Both mark tables take their size from the records, so they can be set up only after
  // PrepareRecords, and they start empty for each entity.
  FVisited.assign(FSpans.size(), 0);
  FDrawnEdges.assign(FSpans.size(), 0);
  // Fixed once for the whole walk, so that one entity is never partly meshed and partly drawn as
  // wires.
  FMeshing = IsMeshBuilderAvailable();
  TkvSatCreatorEntity Creator(this, FACIS);
  // Lends out a local object, which is why the pointer is cleared before the method returns.
  FSatCreateEntity = &Creator;
  try {
    for (int32_t I = 0; I < FBodiesIndexes.GetCount() && FParsingStatus; ++I)
      ReadBody(FBodiesIndexes[I]);
  } catch (const std::exception&) {
    // After an exception the half-built contents are dropped; the test for a representation below
    // then decides whether there is still something to mesh.
    FACIS->Clear(true);
    FParsingStatus = false;
  }
  if (FACIS->GetBrep()) {
    TkvCreatorEntityBase* Cell = &Creator;
    TkvInitMeshBuilderData Job;
    Job.DrawWireFunc = &TkvCreatorEntityBase::WireSegment;
    Job.DrawISOFunc = &TkvCreatorEntityBase::IsoSegment;
    Job.Self = this;
    Job.Creator = static_cast<TkvCreatorEntityBase*>(&Creator);
    // The callbacks expect the address of a cell that holds the builder, not the builder itself.
    // Cell must live until GetMeshBrep returns.
    Job.MeshParam = &Cell;
    Job.BeginSegment = &TkvCreatorEntityBase::SegmentBegin;
    Job.EndSegment = &TkvCreatorEntityBase::SegmentEnd;
    FACIS->GetMeshBrep(Job, 0.001);
  }
  // Runs last, when wires and meshing results are both among the children.
  for (int32_t I = 0; I < FACIS->GetCount(); ++I)
    FConverter->Loads(FACIS->GetEntity(I));
  FSatCreateEntity = nullptr;
  return FParsingStatus;
}

void TkvSATParser::ReadBody(int32_t AIndex) {
  TkvBrepRoot* Root = FACIS->GetBrep();
  if (!Root || !FParsingStatus) return;
  TkvBody* Body = Root->AddBody();
  const int32_t T = Follow(AIndex, 5, "", false);
  // Indexes below 1 mean that the body has no transform, and the matrix keeps its default.
  if (T >= 1) ReadTransform(T, Body);
  // Copied into the parser because the wire methods, far down the walk, see only an edge and not
  // its body.
  FBodyMatrix = Body->FMatrix;
  FBodyMoved = !(Body->FMatrix == TFMatrix{}) || Body->FMatrixPlus != 1.0;
  int32_t Lump = Follow(AIndex, 3, "", false);
  // A negative lump index is a failure, while 0 merely skips the loop and leaves the body empty.
  if (Lump < 0) {
    Fail();
    return;
  }
  // Each ReadLump answers the next lump. The chain ends at 0 or below, at a failure, or at a
  // record seen before.
  while (Lump > 0 && FParsingStatus && Visit(Lump))
    Lump = ReadLump(Lump, Body);
}

void TkvSATParser::ReadTransform(int32_t AIndex, TkvBody* ABody) {
  TTokenReader R(DataAfterPointer(Record(AIndex), 1), FDelimiter);
  // The newer layout has one more token before the matrix; left in place, it would shift all the
  // numbers after it.
  if (FHeader.Version > 199) R.Next();
  TFMatrix M;
  // Three axis vectors, then the offset, then the scale: "1 0 0 0 1 0 0 0 1 5 0 0 1" is a move by
  // 5 along X with scale 1.
  M.EX = R.Point();
  M.EY = R.Point();
  M.EZ = R.Point();
  M.E0 = R.Point();
  const double S = R.FirstNumber();
  ABody->FMatrix = M;
  // 0 is also what FirstNumber answers when the text has ended, and as a factor it would collapse
  // the body to a point.
  ABody->FMatrixPlus = S != 0 ? S : 1.0;
}

// Each reader takes its record's pointers in order (the kind checks steer the decrement of the
// reads after them), then descends, and answers the next record of its chain.
int32_t TkvSATParser::ReadLump(int32_t AIndex, TkvBody* ABody) {
  TkvBrepLump* Lump = ABody->AddLump();
  // Must come before the read of Next: its kind check settles whether that pointer has to be
  // lowered.
  int32_t Shell = Follow(AIndex, 4, "shell", false);
  const int32_t Next = Follow(AIndex, 3, "", false);
  while (Shell > 0 && FParsingStatus && Visit(Shell))
    Shell = ReadShell(Shell, Lump);
  return Next;
}

int32_t TkvSATParser::ReadShell(int32_t AIndex, TkvBrepLump* ALump) {
  TkvBrepShell* Shell = ALump->AddShell();
  // Here the face check settles the numbering, again before the unchecked read of Next.
  int32_t Face = Follow(AIndex, 5, "face", false);
  const int32_t Next = Follow(AIndex, 3, "", false);
  while (Face > 0 && FParsingStatus && Visit(Face))
    Face = ReadFace(Face, Shell);
  return Next;
}

int32_t TkvSATParser::ReadFace(int32_t AIndex, TkvBrepShell* AShell) {
  // Starts afresh for each face; ReadCurve sets it when an edge of this face has an unknown curve
  // kind.
  FBadSurface = false;
  TkvBrepFace* Face = AShell->AddFace();
  const std::string_view R = Record(AIndex);
  Face->SetOrientation(WordTest(R, "reversed") ? 1 : 0);
  const int32_t Surface = Follow(AIndex, 7, "", false);
  int32_t Loop = Follow(AIndex, 4, "", false);
  const int32_t Next = Follow(AIndex, 3, "", false);
  // Not marked as visited, unlike the loops, so two faces may refer to the same surface record and
  // each gets its own copy.
  if (Surface >= 0 && FParsingStatus) ReadSurface(Surface, Face);
  while (Loop > 0 && FParsingStatus && Visit(Loop))
    Loop = ReadLoop(Loop, Face);
  // Can be decided only after the loops are read. The face keeps its loops and edges, but without
  // a surface the builder is not given it.
  if (FBadSurface) Face->SetSufface(nullptr);
  return Next;
}

int32_t TkvSATParser::ReadLoop(int32_t AIndex, TkvBrepFace* AFace) {
  TkvBrepLoop* Loop = AFace->AddLoop();
  // For wire drawing an empty entity goes into the child list ahead of each loop's wires.
  if (!FMeshing) AddChild(FACIS, MakeEntity<TkvDXFEntity>());
  const int32_t First = Follow(AIndex, 4, "", false);
  const int32_t Next = Follow(AIndex, 3, "", false);
  if (!FParsingStatus || !Expect(First, {"coedge", "tcoedge-coedge"})) return -1;
  int32_t CoEdge = First;
  // The test comes after the body because the ring is closed: its first coedge has to be read
  // before an index equal to First can mean the end. A loop of one edge names itself and stops
  // after one round.
  do {
    if (!Visit(CoEdge)) break; // a chain that never returns to the first
    CoEdge = ReadCoEdgeNext(CoEdge, Loop);
  } while (FParsingStatus && CoEdge >= 0 && CoEdge != First);
  return Next;
}

int32_t TkvSATParser::ReadCoEdgeNext(int32_t AIndex, TkvBrepLoop* ALoop) {
  TkvBrepCoEdge* CoEdge = ALoop->AddCoEdge();
  const std::string_view R = Record(AIndex);
  // Has to be set before ReadEdge, since wires drawn there are turned according to this flag in
  // AdjustForReversedCoEdge.
  FCoEdgeReversed = WordTest(R, "reversed");
  CoEdge->SetOrientation(FCoEdgeReversed ? 1 : 0);
  const int32_t Edge = Follow(AIndex, 6, "", false);
  if (!FParsingStatus || !Expect(Edge, {"edge", "tedge-edge"})) return -1;
  // Self-reference is allowed here, as a full circle can be a loop with one coedge.
  const int32_t Next = Follow(AIndex, 3, "", true);
  ReadEdge(Edge, CoEdge);
  return Next;
}

void TkvSATParser::ReadEdge(int32_t AIndex, TkvBrepCoEdge* ACoEdge) {
  const int32_t V1 = Follow(AIndex, 3, "", false);
  if (!FParsingStatus || !Expect(V1, {"vertex", "tvertex-vertex"})) return;
  const int32_t V2 = Follow(AIndex, 4, "", false);
  if (!FParsingStatus || !Expect(V2, {"vertex", "tvertex-vertex"})) return;
  // Both points are read before the edge is added, so a broken vertex leaves the coedge without an
  // edge rather than with a half-filled one.
  if (!ReadVertexPoint(V1, FPoints[0]) || !ReadVertexPoint(V2, FPoints[1])) return;
  const int32_t Curve = Follow(AIndex, 6, "", false);
  if (!FParsingStatus) return;
  const std::string_view R = Record(AIndex);
  TkvBrepEdge* Edge = ACoEdge->AddEdge();
  Edge->FPointA = FPoints[0];
  Edge->FPointB = FPoints[1];
  Edge->SetOrientation(WordTest(R, "reversed") ? 1 : 0);
  // The text now starts at the first vertex pointer. In "$7 0 $8 2.5" token 1 is the start
  // parameter 0 and token 3 the end parameter 2.5. A layout without parameters has another pointer
  // in token 1, which the "$" test detects, and both stay 0.
  const std::string_view Data = DataAfterPointer(R, 2);
  if (const std::string_view T1 = NthToken(Data, FDelimiter, 1);
      !T1.empty() && T1.find('$') == std::string_view::npos) {
    double V = 0;
    Edge->FStartParam = IsNumber(T1, V) ? V : 0;
    Edge->FEndParam = IsNumber(NthToken(Data, FDelimiter, 3), V) ? V : 0;
  }
  // The curve must be on the edge before AddWireframe looks at its kind. Outside regions the mark
  // on the edge's record then draws an edge shared by two faces once, not twice.
  if (Curve >= 0) ReadCurve(Curve, Edge);
  // A region keeps every loop whole: its loops are its outline.
  if (!FMeshing && FParsingStatus && Curve >= 0 &&
      (FACIS->GetEntType() == ceRegion || Mark(FDrawnEdges, AIndex)))
    AddWireframe(Edge, Curve);
}

bool TkvSATParser::ReadVertexPoint(int32_t AIndex, TFPoint& APoint) {
  int32_t P = Follow(AIndex, 4, "", false);
  // The hop limit is needed because this chain does not use the visited marks: vertices are
  // shared, so meeting one again is normal.
  for (int Hop = 0; Hop < cMaxVertexHops && FParsingStatus; ++Hop) {
    const std::string_view R = Record(P);
    if (!FParsingStatus) return false;
    if (R.find("point") != std::string_view::npos) {
      TTokenReader T(DataAfterPointer(R, 2), FDelimiter);
      const double X = T.Number(), Y = T.Number(), Z = T.Number();
      APoint = {X, Y, Z};
      return true;
    }
    // An attribute record leads away from the geometry, so the search gives up and the parse
    // fails.
    if (R.find("attrib") != std::string_view::npos) break;
    P = Follow(P, 4, "", false);
  }
  Fail();
  return false;
}

// ---- surfaces and curves ----

void TkvSATParser::ReadSurface(int32_t AIndex, TkvBrepFace* AFace) {
  const std::string_view R = Record(AIndex);
  if (!FParsingStatus) return;
  const std::string K = IdentifierOf(R);
  // One reader goes through the numbers in the order of the record, so the reads in each branch
  // must not be swapped or left out. A kind without a branch leaves the face without a surface.
  TTokenReader T(DataAfterPointer(R, 2), FDelimiter);
  if (K == "cone-surface") {
    auto S = MakeEntity<TkvBrepConeSurface>();
    TkvBrepEllipsCurve* B = S->GetBase();
    B->Center = T.Point();
    B->Normal = T.Point();
    B->MajorAxis = T.Point();
    B->RadiusRatio = T.Number();
    // Each bound takes one or two tokens. Reading them here is also what brings the reader to the
    // sine and cosine.
    B->RangeaA = T.Bound(true);
    B->RangeaB = T.Bound(false);
    S->SineAngle = T.Number();
    S->CosineAngle = T.Number();
    S->UParamScale = T.Number();
    S->ReverseU = WordTest(R, "reversed");
    // Hands the object over from the pointer of the concrete class to one of the base class; S is
    // empty afterwards.
    AFace->SetSufface(TkvEntityPtr<TkvBrepSurface>(S.release()));
  } else if (K == "plane-surface") {
    auto S = MakeEntity<TkvBrepPlaneSurface>();
    S->RootPoint = T.Point();
    S->Normal = T.Point();
    S->UDeriv = T.Point();
    S->ReverseV = WordTest(R, "reverse_v");
    AFace->SetSufface(TkvEntityPtr<TkvBrepSurface>(S.release()));
  } else if (K == "torus-surface") {
    auto S = MakeEntity<TkvBrepTorusSurface>();
    S->Center = T.Point();
    S->Normal = T.Point();
    S->MajorRadius = T.Number();
    S->MinorRadius = T.Number();
    S->UVOridir = T.Point();
    S->ReverseV = WordTest(R, "reverse_v");
    AFace->SetSufface(TkvEntityPtr<TkvBrepSurface>(S.release()));
  } else if (K == "sphere-surface") {
    auto S = MakeEntity<TkvBrepSphereSurface>();
    S->Center = T.Point();
    S->Radius = T.Number();
    S->UVOridir = T.Point();
    S->PoleDir = T.Point();
    S->ReverseV = WordTest(R, "reverse_v");
    AFace->SetSufface(TkvEntityPtr<TkvBrepSurface>(S.release()));
  } else if (K == "spline-surface") {
    ReadSplineSurface(R, AFace);
  }
}

void TkvSATParser::ReadSplineSurface(std::string_view ARecord, TkvBrepFace* AFace) {
  const std::vector<std::string_view> Tok = Split(BracedText(ARecord), FDelimiter);
  // Other spline subtypes leave the face without a surface, so it is not meshed.
  if (Tok.size() < 4 || Tok[1] != "exactsur") return;
  // Later formats put one more token before the kind word. The header's own number is used,
  // because Version may have been changed to describe the pointer layout.
  const bool Late = FHeader.VersionOriginal > 300 ||
                    (FConverter && FConverter->GetHeadVarStruct().Version >= acR2004);
  const size_t KindAt = Late ? 3 : 2;
  if (KindAt >= Tok.size()) return;
  const std::string_view Kind = Tok[KindAt];
  TTokenReader R(FromToken(BracedText(ARecord), FDelimiter, KindAt + 1), FDelimiter);
  auto S = MakeEntity<TkvBrepExactSplineSurface>();
  TkvBrepBs3Surface& U = *S->GetBs3SurfaceU();
  TkvBrepBs3Surface& V = *S->GetBs3SurfaceV();
  // The limit keeps the degree in a range where the count arithmetic below cannot overflow.
  U.Degree = std::clamp(ToInt(R.Number()), 0, 64);
  V.Degree = std::clamp(ToInt(R.Number()), 0, 64);
  if (Kind == "nurbs" || Kind == "nubs") {
    // Passes over one token that is not stored; the closures of U and V come after it, then the
    // singularities.
    R.Next();
    U.IdentClosere = ClosureIndex(R.Next());
    V.IdentClosere = ClosureIndex(R.Next());
    U.IdentSingularities = WordIndex(R.Next(), {"none", "low", "high", "both"});
    V.IdentSingularities = WordIndex(R.Next(), {"none", "low", "high", "both"});
  }
  const int32_t UCount = BoundedCount(R.Number(), Tok.size());
  const int32_t VCount = BoundedCount(R.Number(), Tok.size());
  int32_t USum = 0, VSum = 0;
  // All U knots come before the V knots, and each call leaves the reader at the start of the next
  // part.
  ReadKnots(R, UCount, U.Knots, U.Multiplicities, USum);
  ReadKnots(R, VCount, V.Knots, V.Multiplicities, VSum);
  // The text leaves out one knot at each end, hence sum - degree + 1: degree 3 with multiplicities
  // 3 and 3 gives 6 - 3 + 1 = 4 points. Held in 64 bits so that the product of both counts does
  // not overflow.
  const int64_t NU = std::max(0, USum - U.Degree + 1), NV = std::max(0, VSum - V.Degree + 1);
  const bool Rational = Kind == "nurbs";
  // Never more points than the tokens could hold.
  const int64_t N = std::min<int64_t>(NU * NV, int64_t(Tok.size()) / 3);
  for (int64_t I = 0; I < N && !R.AtEnd(); ++I) {
    S->ControlPointsUV.Add(R.Point());
    // Weights stand between the points, so for a rational surface they must be read in the same
    // round, or the next point would begin with a weight.
    if (Rational) S->WeightsUV.Add(R.Number());
  }
  AFace->SetSufface(TkvEntityPtr<TkvBrepSurface>(S.release()));
}

void TkvSATParser::ReadCurve(int32_t AIndex, TkvBrepEdge* AEdge) {
  const std::string_view R = Record(AIndex);
  if (!FParsingStatus) return;
  const std::string K = IdentifierOf(R);
  TTokenReader T(DataAfterPointer(R, 2), FDelimiter);
  if (K == "straight-curve") {
    auto C = MakeEntity<TkvBrepStraightCurve>();
    C->Root = T.Point();
    C->Direction = T.Point();
    C->RangeaA = T.Bound(true);
    C->RangeaB = T.Bound(false);
    AEdge->SetCurve(TkvEntityPtr<TkvBrepCurve>(C.release()));
  } else if (K == "ellipse-curve") {
    auto C = MakeEntity<TkvBrepEllipsCurve>();
    C->Center = T.Point();
    C->Normal = T.Point();
    C->MajorAxis = T.Point();
    // Skips words that may stand before the ratio, unlike the plain Number used for cones.
    C->RadiusRatio = T.FirstNumber();
    C->RangeaA = T.Bound(true);
    C->RangeaB = T.Bound(false);
    AEdge->SetCurve(TkvEntityPtr<TkvBrepCurve>(C.release()));
  } else if (K == "intcurve-curve") {
    ReadIntCurve(R, AEdge);
  } else {
    FBadSurface = true; // helices and the rest: the face is not meshed
  }
}

void TkvSATParser::ReadIntCurve(std::string_view ARecord, TkvBrepEdge* AEdge) {
  const std::vector<std::string_view> Tok = Split(BracedText(ARecord), FDelimiter);
  // This and the returns below leave the edge without a curve. It then gives neither a builder
  // record nor a wire, and the face keeps its surface.
  if (Tok.size() < 4) return;
  const std::string_view Sub = Tok[1];
  if (Sub != "exactcur" && Sub != "surfintcur" && Sub != "int_int_cur" && Sub != "exact_int_cur")
    return;
  double Dummy = 0;
  // The kind word is token 2 in the shortest form. If token 2 is a number the kind is at 4, and if
  // it is some other word at 3.
  size_t KindAt = 2;
  if (Tok[2] != "nullbs" && Tok[2] != "nurbs" && Tok[2] != "nubs")
    KindAt = IsNumber(Tok[2], Dummy) ? 4 : 3;
  if (KindAt >= Tok.size()) return;
  const std::string_view Kind = Tok[KindAt];
  auto C = MakeEntity<TkvBrepExactCurve>();
  TkvBrepBs3Curve& B = *C->GetBs3Curve();
  TTokenReader R(FromToken(BracedText(ARecord), FDelimiter, KindAt + 1), FDelimiter);
  B.Degree = std::clamp(ToInt(R.Number()), 0, 64);
  B.IdentClosere = WordIndex(R.Next(), {"open", "closed", "periodic"});
  int32_t Sum = 0;
  ReadKnots(R, BoundedCount(R.Number(), Tok.size()), B.Knots, B.Multiplicities, Sum);
  // The same count as for surfaces, in one direction, again limited by the tokens, of which a
  // point needs three.
  const int64_t N = std::min<int64_t>(std::max(0, Sum - B.Degree + 1), int64_t(Tok.size()) / 3);
  for (int64_t I = 0; I < N && !R.AtEnd(); ++I) {
    B.ControlPoints.Add(R.Point());
    if (Kind == "nurbs") B.Weights.Add(R.Number());
  }
  AEdge->SetCurve(TkvEntityPtr<TkvBrepCurve>(C.release()));
}

// ---- wireframes, drawn when no mesh builder is there ----

namespace {

// Scales before the offset is added, so M.E0 itself is not scaled: with unit axes, S = 2 and an
// offset of (5, 0, 0) the point (1, 0, 0) goes to (7, 0, 0).
TFPoint Place(const TFPoint& P, const TFMatrix& M, double S) {
  return AddFPoint(ScaleFPoint(TransformVector(P, M), S), M.E0);
}

// The parameter angle of P on the ellipse, in degrees.
double EllipseAngle(const TFPoint& P, const TFPoint& C, const TFPoint& Major, double Ratio) {
  // Works in X and Y only, so the caller must first bring everything into the ellipse's own plane.
  // An axis without length there gives 0 instead of a division by zero.
  const double R1 = std::hypot(Major.X, Major.Y);
  if (R1 <= 0) return 0;
  const double CosA = Major.X / R1, SinA = Major.Y / R1;
  const double DX = P.X - C.X, DY = P.Y - C.Y;
  const double U = (DX * CosA + DY * SinA) / R1;
  // Dividing by both radii turns the ellipse into a unit circle. For centre (0, 0), major axis (2,
  // 0) and ratio 0.5 the point (0, 1) gives U = 0 and V = 1, so 90 degrees.
  const double V = (-DX * SinA + DY * CosA) / (R1 * (Ratio != 0 ? Ratio : 1));
  double A = RadiansToDegrees(std::atan2(V, U));
  if (A < 0) A += 360;
  return A;
}

} // namespace

void TkvSATParser::AddWireframe(TkvBrepEdge* AEdge, int32_t ACurve) {
  TkvBrepCurve* C = AEdge->GetCurve();
  if (!C) return;
  switch (C->BrepEntType()) {
  case seStraightCurve: {
    auto L = MakeEntity<TkvDXFLine>();
    TFPoint A = AEdge->FPointA, B = AEdge->FPointB;
    // The edge holds points in the body's own coordinates; wires go straight into the drawing, so
    // the matrix is applied here.
    if (FBodyMoved) {
      A = Place(A, FBodyMatrix, 1);
      B = Place(B, FBodyMatrix, 1);
    }
    L->SetPoint(A);
    L->SetPoint1(B);
    FSatCreateEntity->AddEntity(TkvEntityPtr<>(L.release()));
    break;
  }
  case seEllipsCurve:
    AddEllipseWire(AEdge);
    break;
  case seExactCurve:
    // Splines are built again from the record's text, not from the curve object, hence the index.
    AddSplineWire(AEdge, Record(ACurve));
    break;
  default:
    break;
  }
}

void TkvSATParser::AddEllipseWire(TkvBrepEdge* AEdge) {
  auto* C = static_cast<TkvBrepEllipsCurve*>(AEdge->GetCurve());
  TFPoint Center = C->Center, Major = C->MajorAxis, N = C->Normal;
  TFPoint A = AEdge->FPointA, B = AEdge->FPointB;
  if (FBodyMoved) {
    Center = Place(Center, FBodyMatrix, 1);
    A = Place(A, FBodyMatrix, 1);
    B = Place(B, FBodyMatrix, 1);
    // Directions take no offset, so they do not go through Place.
    Major = TransformVector(Major, FBodyMatrix);
    N = TransformVector(N, FBodyMatrix);
  }
  auto E = MakeEntity<TkvDXFEllipse>();
  E->SetExtrusion(NormalizeFPoint(N));
  // The ellipse is stored in the coordinates of its extrusion direction. This has to happen before
  // the angles are computed, since EllipseAngle ignores Z.
  if (E->HasExtrusion()) {
    const TFPoint Z = E->GetExtrusion();
    WCSToOCS(Center, Z);
    WCSToOCS(Major, Z);
    WCSToOCS(A, Z);
    WCSToOCS(B, Z);
  }
  E->SetPoint(Center);
  E->SetEndPoint(Major);
  E->SetRatio(C->RadiusRatio);
  double S1 = EllipseAngle(A, Center, Major, C->RadiusRatio);
  double S2 = EllipseAngle(B, Center, Major, C->RadiusRatio);
  // A reversed edge runs against its curve: the arc goes from its end to its start.
  if (AEdge->GetOrientation() == 1) std::swap(S1, S2);
  // The end must lie after the start: 300 and 40 become 300 and 400. Equal angles, as for an edge
  // that begins and ends in one vertex, become a full turn.
  if (S1 >= S2) S2 += 360;
  E->SetStartAngle(S1);
  E->SetEndAngle(S2);
  E->SetIsExtruded(false);
  FSatCreateEntity->AddEntity(TkvEntityPtr<>(E.release()));
}

void TkvSATParser::AddSplineWire(TkvBrepEdge* AEdge, std::string_view ARecord) {
  (void)AEdge;
  const std::vector<std::string_view> Tok = Split(BracedText(ARecord), FDelimiter);
  auto Find = [&](std::string_view W) -> ptrdiff_t {
    for (size_t I = 0; I < Tok.size(); ++I)
      if (Tok[I] == W) return ptrdiff_t(I);
    return -1;
  };
  // A blend curve followed directly by a closure word is not drawn.
  const ptrdiff_t Blend = Find("bldcur");
  if (Blend >= 0 && size_t(Blend + 1) < Tok.size() &&
      (Tok[size_t(Blend + 1)] == "open" || Tok[size_t(Blend + 1)] == "periodic"))
    return;
  const ptrdiff_t Nubs = Find("nubs"), Nurbs = Find("nurbs");
  // Find answers -1 for a missing word, so the larger position tells which kind is there and, if
  // both are, which comes later.
  const bool Rational = Nurbs > Nubs;
  double V = 0;
  int32_t Degree = 3;
  size_t After = 0;
  for (size_t I = size_t(std::max(Nubs, Nurbs) + 1); std::max(Nubs, Nurbs) >= 0 && I < Tok.size();
       ++I)
    if (IsNumber(Tok[I], V)) {
      // The first number after the kind word is the degree, and After moves past it. Without one
      // the degree stays 3.
      Degree = int32_t(std::clamp(V, 1.0, 25.0));
      After = I + 1;
      break;
    }
  // The knot count follows the closure word, so the start moves behind the last of the three
  // found; Find gives the first place of each.
  for (std::string_view W : {"open", "closed", "periodic"})
    if (const ptrdiff_t P = Find(W); P >= 0) After = std::max(After, size_t(P + 1));
  if (After >= Tok.size()) return;
  TTokenReader R(FromToken(BracedText(ARecord), FDelimiter, After), FDelimiter);
  const int32_t KnotPairs = BoundedCount(R.Number(), Tok.size());
  auto S = MakeEntity<TkvDXFSpline>();
  for (int32_t I = 0; I < KnotPairs && !R.AtEnd();) {
    double K = 0, M = 0;
    if (!IsNumber(R.Next(), K)) continue;
    while (!R.AtEnd() && !IsNumber(R.Next(), M)) {
    }
    // The drawing's spline wants a flat knot list: the pairs 0 3 and 1 3 become 0 0 0 1 1 1.
    for (int32_t J = 0, N = int32_t(std::clamp(M, 0.0, 64.0)); J < N; ++J)
      S->AddKnot(float(K));
    ++I;
  }
  if (S->KnotCount() < (Blend >= 0 ? 3 : 2)) return;
  // For these six knots and degree 3 that is 4 points at most, the same rule as in ReadIntCurve.
  const int32_t MaxPoints = S->KnotCount() - Degree + 1;
  for (int32_t I = 0; I < MaxPoints; ++I) {
    double X = 0, Y = 0, Z = 0;
    // The first token that is not a number ends the list, and the points read so far are kept.
    if (!IsNumber(R.Next(), X) || !IsNumber(R.Next(), Y) || !IsNumber(R.Next(), Z)) break;
    TFPoint P{X, Y, Z};
    if (FBodyMoved) P = Place(P, FBodyMatrix, 1);
    S->Controls().Add(P);
    if (Rational) S->AddWeight(float(R.Number()));
  }
  if (S->ControlCount() < 2) return;
  S->SetDegree(uint8_t(Degree));
  if (Degree == 2) S->SetFlags(S->GetFlags() + 4);
  // Six knots and 4 points differ by 2, so the first and last knot are each repeated once. The
  // result is 8 knots, the 4 + 3 + 1 that a cubic needs.
  if (S->KnotCount() - S->ControlCount() < 4) {
    // Ends of the knot vector that the text leaves out.
    const float First = S->GetKnot(0), Last = S->GetKnot(S->KnotCount() - 1);
    S->Knots().Insert(0, First);
    S->AddKnot(Last);
  }
  FSatCreateEntity->AddEntity(TkvEntityPtr<>(S.release()));
}

void TkvSATParser::AdjustForReversedCoEdge(TkvDXFEntity* AEntity) const {
  // With a mesh builder nothing is turned here, because AddCurveToBrepBuilder passes the coedge's
  // orientation on.
  if (!FCoEdgeReversed || FMeshing || !AEntity) return;
  if (auto* L = dynamic_cast<TkvDXFLine*>(AEntity); L && AEntity->GetEntType() == ceLine) {
    // A line is turned by exchanging its ends.
    const TFPoint P = L->GetPoint();
    L->SetPoint(L->GetPoint1());
    L->SetPoint1(P);
  } else if (AEntity->GetEntType() == ceEllipse || AEntity->GetEntType() == ceSpline) {
    // Ellipses and splines keep their geometry and only get a flag bit that marks the reversed
    // direction; the other flags stay as they are.
    AEntity->SetFlags(AEntity->GetFlags() | 8);
  }
}
