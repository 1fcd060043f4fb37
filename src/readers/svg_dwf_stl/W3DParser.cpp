// The W3D opcode loop: the header comment, colours, weight, lines, polylines, arcs, texts, the
// view, the bounding box and the compressed tail.
#include "readers/svg_dwf_stl/W3DParser.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "foundation/kvConsts.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFVport.h"
#include "model/entities/Line.h"
#include "model/entities/Polyline.h"
#include "model/entities/Text.h"
#include "model/entities/Vertex.h"
#include "model/kvEntitySupportEntities.h"
#include "platform/Deflate.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"

namespace {

constexpr const char* cW3DBeyondData = "Corrupt File Error: a count beyond the data";

// Answers the zero vector when the length is zero or not finite; View tests its direction for that
// result.
TFPoint W3DUnit(const TFPoint& P) {
  const double L = std::sqrt(P.X * P.X + P.Y * P.Y + P.Z * P.Z);
  if (!(L > 0) || !std::isfinite(L)) return {};
  return {P.X / L, P.Y / L, P.Z / L};
}

} // namespace

Tw3dParser::Tw3dParser() = default;
Tw3dParser::~Tw3dParser() = default;

bool Tw3dParser::CheckHeader() {
  // The header is not consumed here: Parse reads its first semicolon as an opcode, and Comment
  // takes the version from the rest. Clearing the flag makes Comment do so for this stream.
  FFlagSeenHeader = false;
  return FDataLength >= 8 && std::memcmp(FPData, ";; HSF V", 8) == 0;
}

void Tw3dParser::Parse() {
  // With a negative position ReadByte jumps to the end of the buffer, and the data would be passed
  // over.
  if (FCnt < 0) FCnt = 0;
  // The top level finishes the segments a cut or broken stream leaves open.
  const bool Top = FCompressedDepth == 0;
  try {
    while (FCnt < FDataLength) {
      if ((FOpcodes++ & 0xFFF) == 0) DoProgress();
      if (Top) FOpcodeStart = FCnt;
      Opcode(ReadByte());
    }
  } catch (const Exception&) {
    // Left to the top level, since a segment opened inside compressed data may be closed by an
    // opcode after it.
    if (Top) LoadOpenBlocks();
    throw;
  }
  if (Top) LoadOpenBlocks();
}

// ---- stream elements ----

void Tw3dParser::NeedItems(int64_t ACount, int64_t AItemSize) {
  // Dividing what remains avoids a product that could overflow: with 30 bytes left, two items of
  // 12 pass and three raise. A count of zero passes even at the end.
  if (ACount < 0 || (ACount > 0 && ACount > Remaining() / AItemSize))
    RaiseCmndError(cW3DBeyondData);
}

double Tw3dParser::ReadFloat() {
  const uint32_t Bits = uint32_t(ReadInteger());
  const float F = std::bit_cast<float>(Bits);
  // NaN and infinity become 0, so corrupt bits do not spread into coordinates, sizes and angles.
  return std::isfinite(F) ? double(F) : 0.0;
}

TFPoint Tw3dParser::ReadPoint3() {
  const double X = ReadFloat();
  const double Y = ReadFloat();
  return {X, Y, ReadFloat()};
}

TFMatrix Tw3dParser::ReadMatrix() {
  TFMatrix M;
  M.EX = ReadPoint3();
  M.EY = ReadPoint3();
  M.EZ = ReadPoint3();
  M.E0 = ReadPoint3();
  return M;
}

std::string Tw3dParser::ReadChars(int64_t ACount) {
  NeedItems(ACount, 1);
  std::string S;
  S.reserve(size_t(ACount));
  for (int64_t I = 0; I < ACount; ++I) {
    // Bytes from $80 up are taken as code points of the same number: $E9 becomes the two UTF-8
    // bytes $C3 $A9.
    const uint8_t B = ReadByte();
    if (B < 0x80)
      S.push_back(char(B));
    else
      S += CodePointToUtf8(B);
  }
  return S;
}

std::string Tw3dParser::ReadByteString() {
  return ReadChars(ReadByte());
}

void Tw3dParser::SkipItems(int64_t ACount, int64_t AItemSize) {
  // Unlike Skip, which stops quietly at the end of the buffer, this raises when the items do not
  // fit.
  NeedItems(ACount, AItemSize);
  Skip(ACount * AItemSize);
}

void Tw3dParser::SkipByteString() {
  SkipItems(ReadByte(), 1);
}

void Tw3dParser::SkipWordString() {
  const uint16_t W = ReadWord();
  SkipItems(W == 0xFFFF ? int64_t(ReadInteger()) : int64_t(W), 1);
}

void Tw3dParser::SkipLongString() {
  const uint8_t B = ReadByte();
  SkipItems(B == 254 ? int64_t(ReadWord()) : B == 255 ? int64_t(ReadInteger()) : int64_t(B), 1);
}

void Tw3dParser::SkipShortOrLongString() {
  // Here 254 is a plain length, unlike in SkipLongString; only 255 announces a longer form.
  const uint8_t B = ReadByte();
  SkipItems(B == 255 ? int64_t(ReadInteger()) : int64_t(B), 1);
}

int32_t Tw3dParser::ReadMask() {
  // Another byte follows while the top bit of the last one is set, up to four in all: $81 $02
  // gives $0281. The marker bits stay in the mask.
  uint32_t Mask = ReadByte();
  for (int32_t Shift = 8; Shift <= 24 && (Mask & (1u << (Shift - 1))); Shift += 8)
    Mask |= uint32_t(ReadByte()) << Shift;
  FLastMask = int32_t(Mask);
  return FLastMask;
}

int32_t Tw3dParser::ReadByteOrTwo() {
  int32_t V = ReadByte();
  if (V & 0x80) V |= ReadByte() << 8;
  return V;
}

// ---- entities ----

void Tw3dParser::Render(TkvDXFEntity* E) const {
  // A colour value of 0, which red, green and blue of 0 also give, is written as by-layer.
  E->SetColor(TColor(FColor == 0 ? int32_t(ColorSentinelByLayer) : FColor));
  E->SetLineWeight(FLWeight);
}

TkvDXFEntity* Tw3dParser::Place(TkvEntityPtr<> AEntity) {
  TkvDXFEntity* E = AEntity.get();
  Render(E);
  if (!FCurrentBlock) return Keep(std::move(AEntity));
  return FCurrentBlock->AddEntity(std::move(AEntity)) >= 0 ? E : nullptr;
}

// ---- opcodes ----

void Tw3dParser::Opcode(uint8_t AOp) {
  // Nothing here tells the length of a record in advance, so a case has to consume exactly its
  // operands even when it draws nothing. One byte too few or too many, and operand bytes would run
  // as opcodes.
  switch (AOp) {
  case '"':
    ColorChannels();
    break;
  case '#':
  case '*':
    Skip(1);
    break;
  case '$':
    SkipFloats(12);
    break;
  case '%':
    ModellingMatrix();
    break;
  case '(':
    OpenSegment();
    break;
  case ')':
    CloseSegment();
    break;
  case '-':
    Skip(1);
    SkipByteString();
    break;
  case '0':
  case 'K':
  case 'k':
  case 'I':
    Skip(4);
    break;
  case ';':
    Comment();
    break;
  case '<':
    Include();
    break;
  case '=':
    LineWeight();
    break;
  case 'B':
    BoundingBox();
    break;
  case 'C':
    ArcRecord(true);
    break;
  case 'c':
    ArcRecord(false);
    break;
  case 'E':
    Skip(36);
    break;
  case 'e':
    Skip(44);
    break;
  case 'F':
    Font();
    break;
  case 'G': {
    const int32_t N = ReadInteger();
    // One item more than the count follows, even for 0, and the sum is made in 64 bits. A negative
    // count is taken to have no items.
    if (N >= 0) SkipItems(int64_t(N) + 1, 12);
    break;
  }
  case 'H':
    SkipHeuristics();
    break;
  case 'J':
    SkipByteString();
    SkipWordString();
    break;
  case 'L':
    Polyline();
    break;
  case 'N':
    SkipCurve();
    break;
  case 'R':
    SkipRendering();
    break;
  case 'S':
    Shell();
    break;
  case 'U':
    SkipWordString();
    break;
  case 'V': {
    const uint8_t A = ReadByte();
    Skip(1);
    if (A & 0x80) {
      const uint16_t W = ReadWord();
      Skip(2);
      if (W & 0x8000) Skip(2);
    }
    break;
  }
  case 'W':
    SkipFloats(4);
    break;
  case 'Z':
    Compressed();
    break;
  case 'a': {
    const int32_t N = ReadInteger();
    SkipItems(N, 12);
    Skip(1);
    break;
  }
  case 'd':
    SkipFloats(3);
    // The version comes from the header comment, which therefore has to be read before this
    // opcode.
    if (FVersionW3D >= 1170) Skip(1);
    break;
  case 'g':
    Skip(1 + 36 + 8);
    break;
  case 'l':
    Line();
    break;
  case 'r': {
    Skip(4);
    SkipByteString();
    break;
  }
  case 't':
    SkipTextAttributes();
    break;
  case 'x':
    TextRecord();
    break;
  case '{': {
    const uint8_t B = ReadByte();
    SkipItems(B != 0 ? B : ReadByte(), 1);
    SkipByteString();
    break;
  }
  case '}':
    View();
    break;
  case '~':
    RGBColor();
    break;
  case 0xE0:
    SkipByteString();
    Skip(9);
    break;
  default:
    // $00, ":" and unknown opcodes: the byte alone.
    break;
  }
}

void Tw3dParser::Comment() {
  constexpr size_t cKept = 256;
  std::string Text;
  while (FCnt < FDataLength) {
    const uint8_t B = ReadByte();
    if (B == '\n') break;
    if (Text.size() < cKept) Text.push_back(char(B));
  }
  // The opcode byte has taken the first semicolon of the header, so the text starts with the
  // second. Once a header was seen, later ones change nothing.
  if (FFlagSeenHeader || Text.compare(0, 7, "; HSF V") != 0) return;
  FFlagSeenHeader = true;
  int64_t Version = 0;
  // Digits are joined across other characters up to the first space: 12.15 gives 1215, the form
  // that the version tests use. The limit keeps the value within 32 bits.
  for (size_t I = 7; I < Text.size() && Text[I] != ' '; ++I)
    if (Text[I] >= '0' && Text[I] <= '9' && Version < 100000000)
      Version = Version * 10 + (Text[I] - '0');
  FVersionW3D = int32_t(Version);
}

void Tw3dParser::ColorChannels() {
  ReadMask();
  // The parts follow in the order of their bits, so those present must be skipped in that order
  // even though bit 0 alone changes the colour.
  const int32_t Channels = ReadByteOrTwo();
  if (Channels & 1) {
    int32_t N = ReadByte();
    if (N == 255) N = ReadByte();
    // N is the length of what follows, except that 0 announces three colour bytes. Red goes into
    // the low byte: 255, 128, 0 gives 33023.
    if (N == 0) {
      const uint8_t R = ReadByte(), G = ReadByte(), B = ReadByte();
      FColor = R | G << 8 | B << 16;
    } else {
      SkipItems(N, 1);
    }
  }
  for (int32_t Bit = 1; Bit <= 4; ++Bit)
    if (Channels & (1 << Bit)) {
      const uint8_t N = ReadByte();
      SkipItems(N == 0 ? 3 : N, 1);
    }
  if (Channels & 0x20) SkipFloats(1);
  if (Channels & 0x40) SkipFloats(1);
  if (Channels & 0x100) SkipByteString();
  if (Channels & 0x200) SkipByteString();
}

void Tw3dParser::RGBColor() {
  ReadMask();
  const uint8_t R = ReadByte(), G = ReadByte(), B = ReadByte();
  FColor = R | G << 8 | B << 16;
}

void Tw3dParser::LineWeight() {
  const double W = ReadFloat();
  // A negative weight has an extra byte behind it; the weight itself is kept without the sign.
  if (W < 0) Skip(1);
  FLWeight = std::fabs(W);
}

void Tw3dParser::BoundingBox() {
  const uint8_t Flag = ReadByte();
  const TFPoint P = ReadPoint3();
  TFPoint Lo = P, Hi = P;
  if (Flag == 0) {
    Hi = ReadPoint3();
  } else {
    const double R = ReadFloat();
    Lo = {P.X - R, P.Y - R, P.Z - R};
    Hi = {P.X + R, P.Y + R, P.Z + R};
  }
  double* Lows[3] = {&Lo.X, &Lo.Y, &Lo.Z};
  double* Highs[3] = {&Hi.X, &Hi.Y, &Hi.Z};
  float Edge = 0;
  for (int32_t K = 0; K < 3; ++K) {
    if (*Lows[K] > *Highs[K]) std::swap(*Lows[K], *Highs[K]);
    Edge = std::max(Edge, float(*Highs[K] - *Lows[K]));
  }
  // The box becomes a cube about its centre.
  for (int32_t K = 0; K < 3; ++K) {
    // Sizes of 10, 4 and 2 give an edge of 10: X stays, Y grows by 3 and Z by 4 on both sides.
    const float Extent = float(*Highs[K] - *Lows[K]);
    if (Extent >= Edge) continue;
    const double Half = (double(Edge) - double(Extent)) / 2;
    *Lows[K] -= Half;
    *Highs[K] += Half;
  }
  for (const TFPoint& Corner : {Lo, Hi}) {
    auto* L = NewEntity(MakeEntity<TkvDXFLine>());
    if (!L) continue;
    L->SetPoint(Corner);
    L->SetPoint1(Corner);
  }
}

void Tw3dParser::ArcRecord(bool AFullCircle) {
  const TFPoint Start = ReadPoint3();
  const TFPoint Middle = ReadPoint3();
  const TFPoint End = ReadPoint3();
  // Newer streams add a flag byte and perhaps three floats. They are consumed before the entity is
  // made, so the position is right even if none is placed.
  if (FVersionW3D >= 1215 && (ReadByte() & 1)) SkipFloats(3);
  auto* P = NewEntity(MakeEntity<TkvDXFPolyline>());
  if (!P) return;
  P->SetPolyline3D(true);
  AddArcThroughThreePoints(P, Start, Middle, AFullCircle, 100, End);
}

void Tw3dParser::Polyline() {
  // The sign of the count is dropped, in 64 bits because the lowest 32-bit value has no positive
  // counterpart.
  const int64_t N = std::abs(int64_t(ReadInteger()));
  NeedItems(N, 12);
  std::vector<TFPoint> Points(static_cast<size_t>(N));
  for (TFPoint& Pt : Points)
    Pt = ReadPoint3();
  auto* P = NewEntity(MakeEntity<TkvDXFPolyline>());
  if (!P) return;
  P->SetPolyline3D(true);
  for (const TFPoint& Pt : Points) {
    auto V = MakeEntity<TkvDXFVertex>();
    V->SetPoint(Pt);
    P->AddEntity(std::move(V));
  }
}

void Tw3dParser::Line() {
  const TFPoint A = ReadPoint3();
  const TFPoint B = ReadPoint3();
  auto* L = NewEntity(MakeEntity<TkvDXFLine>());
  if (!L) return;
  L->SetPoint(A);
  L->SetPoint1(B);
}

void Tw3dParser::Font() {
  // Mask and value parts alternate, and the top bit of the mask widens both, first to 16 and then
  // to 32 bits.
  uint32_t M = ReadByte(), V = ReadByte();
  if (M & 0x80) {
    M |= uint32_t(ReadByte()) << 8;
    V |= uint32_t(ReadByte()) << 8;
    if (M & 0x8000) {
      M |= uint32_t(ReadWord()) << 16;
      V |= uint32_t(ReadWord()) << 16;
    }
  }
  // A field follows only when its bit is set in both: mask 3 with value 2 reads the size but no
  // name. The style, size and rotation stay in force for later texts.
  const uint32_t F = M & V;
  if (F & 1) SetFont(ReadByteString());
  if (F & 2) {
    FTextSize = ReadFloat();
    Skip(1);
  }
  if (F & 4) Skip(5);
  if (F & 8) Skip(1);
  if (F & 0x10) FTextRotation = ReadFloat();
  if (F & 0x20) Skip(4);
  if (F & 0x40) Skip(4);
  if (F & 0x100) Skip(5);
  if (F & 0x200) Skip(4);
  if (F & 0x10000) Skip(5);
  if (F & 0x200000) Skip(1);
  if (F & 0x100000) Skip(1);
}

void Tw3dParser::TextRecord() {
  const TFPoint At = ReadPoint3();
  const uint8_t Encoding = ReadByte();
  if (Encoding >= 4) Skip(1);
  const uint8_t B = ReadByte();
  const int64_t Count = B == 254 ? int64_t(ReadWord()) : B == 255 ? int64_t(ReadInteger()) : B;
  std::string Text;
  if (Encoding >= 4) {
    NeedItems(Count, 1);
    // Pairs of bytes are UTF-16 code units, escaped; the text ends at the first zero unit and a
    // last byte without its partner is dropped.
    const int64_t Units = Count / 2;
    bool Ended = false;
    char Buf[16];
    for (int64_t I = 0; I < Units; ++I) {
      const uint16_t U = ReadWord();
      if (U == 0) Ended = true;
      // Units behind the end are still read, so that the next opcode starts after the whole text.
      if (Ended) continue;
      std::snprintf(Buf, sizeof Buf, "\\U+%04X", unsigned(U));
      Text += Buf;
    }
    Skip(Count & 1);
  } else {
    Text = ReadChars(Count);
  }
  auto* T = NewEntity(MakeEntity<TkvDXFText>());
  if (!T) return;
  T->SetStyle(FStyle ? FStyle : FConv->StyleByName("STANDARD"));
  T->SetPoint(At);
  T->SetHeight(FTextSize);
  T->SetRotation(FTextRotation);
  T->SetText(Text);
}

void Tw3dParser::View() {
  const uint8_t Flags = ReadByte();
  const TFPoint Camera = ReadPoint3();
  const TFPoint Target = ReadPoint3();
  const TFPoint Up = ReadPoint3();
  SkipFloats(2);
  for (int32_t Bit = 2; Bit <= 4; ++Bit)
    if (Flags & (1 << Bit)) SkipFloats(1);
  SkipByteString();
  TFPoint Direction = W3DUnit({Camera.X - Target.X, Camera.Y - Target.Y, Camera.Z - Target.Z});
  // A camera on its target looks down the Z axis.
  if (Direction.X == 0 && Direction.Y == 0 && Direction.Z == 0) Direction = {0, 0, 1};
  // The twist is the angle between the up vector and the Z axis, 0 to 180 degrees: up along Z
  // gives 0, up along Y gives 90. The two tests keep rounding errors out of acos.
  const double Cos = W3DUnit(Up).Z;
  const double Twist = Cos >= 1 ? 0 : Cos <= -1 ? 180 : std::acos(Cos) * 180 / M_PI;
  // The document's own viewport takes the view: no second viewport object to own.
  if (FConv->GetLayoutsCount() == 1) {
    if (TkvDXFVport* V = FConv->GetActiveVPort()) {
      V->SetViewTarget(Target);
      V->SetViewDirection(Direction);
      V->SetViewTwistAngle(Twist);
      FConv->SetActiveVPort(V);
    }
  } else if (TkvDXFLayout* L = FConv->GetLayout(FConv->GetLayoutsCount() - 1)) {
    L->SetRotMatrix(MakeViewMatrix(Direction, Twist));
  }
}

void Tw3dParser::Compressed() {
  if (FCompressedDepth >= cMaxCompressedDepth)
    RaiseCmndError("Corrupt File Error: compressed data nested too deeply");
  DoProgress();
  std::vector<uint8_t> Out;
  // The length of the compressed data is not stored, so the whole rest goes in and Consumed tells
  // where the opcodes go on. All blocks share one limit, which shrinks by what earlier ones
  // inflated to.
  const TZlibInflateOutcome R =
      InflateZlib({FPData + FCnt, size_t(Remaining())}, cMaxInflated - FInflated, {}, Out);
  FInflated += int64_t(Out.size());
  const uint8_t* Data = nullptr;
  int64_t Pos = 0, Length = 0;
  SaveDataState(Data, Pos, -1, Length);
  Pos += int64_t(R.Consumed);
  {
    ++FCompressedDepth;
    // While Out is parsed the reader points into this local buffer. The old state has to be back
    // before Out is destroyed, also when an opcode inside it raises.
    TScopeExit Restore([&] {
      --FCompressedDepth;
      SetDataState(Data, Pos, Length);
    });
    ParseData(Out.data(), 0, int64_t(Out.size()));
  }
  // Raised only after the part that did inflate was parsed, so its entities are kept.
  if (R.TooLarge) RaiseCmndError("Corrupt File Error: compressed data too large");
  if (R.Failed || R.NeedsDictionary) RaiseCmndError("Corrupt File Error: compressed data");
}
