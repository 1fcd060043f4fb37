// The opcodes of W2D streams: single bytes, parenthesised names and braced binary records, and
// the entities they make.
#include <cmath>

#include "foundation/kvConsts.h"
#include "model/DXFConv.h"
#include "model/entities/Arc.h"
#include "model/entities/Circle.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Line.h"
#include "model/entities/Polyline.h"
#include "model/entities/Text.h"
#include "model/entities/Vertex.h"
#include "readers/svg_dwf_stl/W2DParser.h"

namespace {

constexpr const char* cW2DASCIIError = "ExtASCII error code";
constexpr const char* cW2DBinaryError = "ExtBinary comand format error";

// The colour map a buffer starts with: red, green, blue, alpha per entry.
struct TW2DDefaultMap {
  // Entries 0 to 9 and 246 to 255 are fixed colours, 10 to 225 a colour cube and 226 to 245 greys,
  // so the 256 entries are all filled.
  uint8_t Bytes[256 * 4];
  TW2DDefaultMap() {
    static constexpr uint32_t First[10] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                           0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
    static constexpr uint32_t Last[10] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                          0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    auto Put = [this](int32_t I, uint32_t RGB) {
      Bytes[I * 4] = uint8_t(RGB >> 16);
      Bytes[I * 4 + 1] = uint8_t(RGB >> 8);
      Bytes[I * 4 + 2] = uint8_t(RGB);
      Bytes[I * 4 + 3] = 255;
    };
    for (int32_t I = 0; I < 10; ++I) {
      Put(I, First[I]);
      Put(246 + I, Last[I]);
    }
    // The cube has six steps of 51 per channel: R 1, G 2, B 3 lands at 10 + 36 + 12 + 3 = 61 with
    // the colour 51, 102, 153.
    for (uint32_t R = 0; R < 6; ++R)
      for (uint32_t G = 0; G < 6; ++G)
        for (uint32_t B = 0; B < 6; ++B)
          Put(int32_t(10 + 36 * R + 6 * G + B), (51 * R) << 16 | (51 * G) << 8 | 51 * B);
    for (uint32_t K = 0; K < 20; ++K) {
      // Integer division spreads the greys from 0 to 255: K 1 gives 13, K 19 gives 255.
      const uint32_t V = K * 255 / 19;
      Put(int32_t(226 + K), V << 16 | V << 8 | V);
    }
  }
};

const uint8_t* W2DDefaultMap() {
  // The table is built on the first call and lives to the end of the process, so the pointer may
  // be kept.
  static const TW2DDefaultMap Map;
  return Map.Bytes;
}

// Hundredths of a millimetre from the stream's weight, halves to even.
int32_t W2DWeight(int32_t AValue) {
  // A weight of 10000 gives 4; one of 1000 gives 0.4 and so rounds to 0.
  return int32_t(std::nearbyint(AValue * 0.0004));
}

} // namespace

// ---- colours ----

void Tw2dParser::SetCurrentColor(int32_t ARGB) {
  // Zero stands for by layer here, so a colour whose three channels are 0 is stored as the
  // by-layer value.
  FColor = ARGB == 0 ? int32_t(ColorSentinelByLayer) : ARGB;
}

void Tw2dParser::SetColorByIndex(int32_t AIndex) {
  // A null FColorMap means that the current buffer has set no map of its own; the default map with
  // its 256 entries then answers.
  const uint8_t* Map = FColorMap ? FColorMap : W2DDefaultMap();
  const int32_t Count = FColorMap ? FColorMapCount : 256;
  // An index outside the map leaves the colour.
  if (AIndex < 0 || AIndex >= Count) return;
  const uint8_t* E = Map + AIndex * 4;
  // Red goes into the lowest byte: 255, 128, 0 becomes 0x0080FF. The entry's alpha is not used.
  SetCurrentColor(E[0] | E[1] << 8 | E[2] << 16);
}

// Accepts two forms. "7" is an index, left in FRed with FSingleIndex set; "255,0,0,255" fills all
// four channels. After the index form the other channels still hold older values, so callers must
// test FSingleIndex before using them.
void Tw2dParser::ReadASCIIColor() {
  FRed = ReadASCIIIntegerAfterBlanks();
  FSingleIndex = PeekByte() != ',';
  if (FSingleIndex) return;
  ReadByte();
  FGreen = ReadASCIIInteger();
  if (ReadByte() != ',') RaiseCmndError(cW2DASCIIError);
  FBlue = ReadASCIIInteger();
  if (ReadByte() != ',') RaiseCmndError(cW2DASCIIError);
  FAlpha = ReadASCIIInteger();
}

// Turns what ReadASCIIColor left behind into a packed colour. False means an index outside the
// map; ARGB is then untouched and the callers keep their present colour. Channels are cut to their
// low eight bits.
bool Tw2dParser::ColorOfASCII(int32_t& ARGB) const {
  if (FSingleIndex) {
    const uint8_t* Map = FColorMap ? FColorMap : W2DDefaultMap();
    const int32_t Count = FColorMap ? FColorMapCount : 256;
    if (FRed < 0 || FRed >= Count) return false;
    const uint8_t* E = Map + FRed * 4;
    ARGB = E[0] | E[1] << 8 | E[2] << 16;
    return true;
  }
  ARGB = (FRed & 0xFF) | (FGreen & 0xFF) << 8 | (FBlue & 0xFF) << 16;
  return true;
}

void Tw2dParser::ReadASCIIColorMap() {
  const int32_t Count = ReadASCIIIntegerAfterBlanks();
  // Every entry takes at least "0,0,0,0".
  if (Count < 0) RaiseCmndError(cW2DASCIIError);
  NeedItems(Count, 7);
  std::vector<uint8_t> Map(size_t(Count) * 4);
  for (int32_t I = 0; I < Count; ++I) {
    ReadASCIIColor();
    if (FSingleIndex) RaiseCmndError(cW2DASCIIError);
    Map[size_t(I) * 4] = uint8_t(FRed);
    Map[size_t(I) * 4 + 1] = uint8_t(FGreen);
    Map[size_t(I) * 4 + 2] = uint8_t(FBlue);
    Map[size_t(I) * 4 + 3] = uint8_t(FAlpha);
  }
  // The finished map replaces the old one only here, so an error in the middle of the list leaves
  // the old map in use. FColorMap points into the vector's storage and has to be set again after
  // each move.
  FCustomColorMap = std::move(Map);
  FColorMap = FCustomColorMap.data();
  FColorMapCount = Count;
}

// ---- entities ----

void Tw2dParser::Render(TkvDXFEntity* E) {
  // The entity takes the colour, weight and visibility in force now; later opcodes change only the
  // entities made after them.
  E->SetColor(TColor(FColor == 0 ? int32_t(ColorSentinelByLayer) : FColor));
  E->SetLWeight(FLineWeight);
  E->SetVisibility(FVisible);
}

void Tw2dParser::AddLine(const TFPoint& A, const TFPoint& B) {
  auto* L = Keep(MakeEntity<TkvDXFLine>());
  Render(L);
  L->SetPoint(A);
  L->SetPoint1(B);
}

void Tw2dParser::AddPolyline(const std::vector<TFPoint>& APoints) {
  auto* P = Keep(MakeEntity<TkvDXFPolyline>());
  Render(P);
  P->SetPolyline3D(true);
  for (const TFPoint& Pt : APoints) {
    auto V = MakeEntity<TkvDXFVertex>();
    V->SetPoint(Pt);
    P->AddEntity(std::move(V));
  }
}

void Tw2dParser::AddStripOutline(const std::vector<TFPoint>& APoints) {
  const size_t N = APoints.size();
  if (N < 2) return;
  AddLine(APoints[0], APoints[1]);
  for (size_t I = 0; I + 2 < N; ++I)
    AddLine(APoints[I], APoints[I + 2]);
  AddLine(APoints[N - 2], APoints[N - 1]);
}

void Tw2dParser::AddCircle(const TFPoint& ACentre, double ARadius) {
  auto* C = Keep(MakeEntity<TkvDXFCircle>());
  Render(C);
  C->SetPoint(ACentre);
  C->SetRadius(ARadius);
}

void Tw2dParser::AddEllipse(const TFPoint& ACentre, double AMajor, double AMinor, bool AArc,
                            double AStart, double AEnd) {
  // Without a major axis the ratio means nothing.
  if (AMajor == 0) return;
  auto* E = Keep(MakeEntity<TkvDXFEllipse>());
  Render(E);
  E->SetPoint(ACentre);
  // The major axis lies along X from the centre, and the minor one is given as a share of it: 200
  // and 50 give the ratio 0.25. A full ellipse keeps the entity's own default angles.
  E->SetRadPt({AMajor, 0, 0});
  E->SetRatio(AMinor / AMajor);
  if (AArc) {
    E->SetStartAngle(AStart);
    E->SetEndAngle(AEnd);
  }
}

// Reads at least AMinimum points even when the count is smaller. The size is checked before memory
// is reserved: ten 16-bit points with integers need 80 bytes. Each point moves the relative
// position, so the call matters even where the caller throws the result away.
std::vector<TFPoint> Tw2dParser::ReadPoints(int32_t ACount, bool A32, bool AWithIntegers,
                                            int32_t AMinimum) {
  const int32_t N = std::max(ACount, AMinimum);
  NeedItems(N, (A32 ? 8 : 4) + (AWithIntegers ? 4 : 0));
  std::vector<TFPoint> Points;
  Points.reserve(size_t(N));
  for (int32_t I = 0; I < N; ++I) {
    Points.push_back(A32 ? ReadRelPoint32() : ReadRelPoint16());
    // The integer that follows each point is not used, but it must be consumed to reach the next
    // point.
    if (AWithIntegers) ReadInteger();
  }
  return Points;
}

// All run lengths come first, then the points of all runs. Lengths 3 and 2 read five points and
// give three lines, since no line joins one run to the next. The relative position does carry over
// between runs.
void Tw2dParser::LineSets(bool A32) {
  const int32_t Runs = ReadCount();
  NeedItems(Runs, 1);
  std::vector<int32_t> Counts(static_cast<size_t>(Runs));
  // The sum is kept in 64 bits and checked against the remaining bytes before the first line is
  // made.
  int64_t Total = 0;
  for (int32_t& K : Counts) {
    K = ReadCount();
    Total += K;
  }
  NeedItems(Total, A32 ? 8 : 4);
  for (int32_t K : Counts) {
    TFPoint Last{};
    for (int32_t I = 0; I < K; ++I) {
      const TFPoint P = A32 ? ReadRelPoint32() : ReadRelPoint16();
      if (I > 0) AddLine(Last, P);
      Last = P;
    }
  }
}

// ---- extended opcodes ----

void Tw2dParser::ExtendedASCII() {
  // Reads "(" and a name, acts on the few names known here and leaves the rest to SkipToClose.
  // That method calls back for a nested "(", so the two recurse; the depth limit keeps a stream of
  // opening parentheses from exhausting the stack.
  DoProgress();
  if (FASCIIDepth >= cMaxASCIIDepth)
    RaiseCmndError("Corrupt File Error: opcodes nested too deeply");
  ++FASCIIDepth;
  // The destructor lowers the depth on a normal return and on an exception alike.
  struct TDepth {
    int32_t& D;
    ~TDepth() { --D; }
  } Depth{FASCIIDepth};
  ReadByte(); // "("
  const std::string Name = ReadToken();
  int32_t RGB = 0;
  if (Name == "Background") {
    ReadASCIIColor();
    if (ColorOfASCII(RGB)) FBackgroundColor = RGB;
  } else if (Name == "Circle") {
    const TFPoint Centre = ReadASCIIPoint();
    AddCircle(Centre, ReadASCIIIntegerAfterBlanks());
  } else if (Name == "Color") {
    ReadASCIIColor();
    if (ColorOfASCII(RGB)) SetCurrentColor(RGB);
  } else if (Name == "ColorMap") {
    ReadASCIIColorMap();
  } else if (Name == "FillPattern") {
    ReadToken();
  } else if (Name == "LineWeight") {
    FLineWeight = W2DWeight(ReadASCIIIntegerAfterBlanks());
  }
  SkipToClose();
}

// Passes over unread operands up to and including the matching ")". A nested "(" is executed, not
// just skipped, so it can still draw or change state. The end of the buffer ends the search
// without an error.
void Tw2dParser::SkipToClose() {
  while (FCnt < FDataLength) {
    const uint8_t B = FPData[FCnt];
    if (B == ')') {
      ++FCnt;
      return;
    }
    if (B == '(')
      ExtendedASCII();
    else
      ++FCnt;
  }
}

void Tw2dParser::ExtendedBinary() {
  DoProgress();
  ReadByte(); // "{"
  const int64_t Size = ReadInteger();
  const int64_t AfterSize = FCnt;
  const uint16_t Op = ReadWord();
  if (Op == 1) {
    // The count is one byte, so a full map of 256 entries is written as 0.
    int32_t Count = ReadByte();
    if (Count == 0) Count = 256;
    NeedItems(Count, 4);
    std::vector<uint8_t> Map(size_t(Count) * 4);
    for (int32_t I = 0; I < Count; ++I) {
      // The stream stores blue, green, red, alpha, while maps in memory start with red. Separate
      // declarations keep the reads in that order.
      const uint8_t B = ReadByte(), G = ReadByte(), R = ReadByte(), A = ReadByte();
      Map[size_t(I) * 4] = R;
      Map[size_t(I) * 4 + 1] = G;
      Map[size_t(I) * 4 + 2] = B;
      Map[size_t(I) * 4 + 3] = A;
    }
    if (ReadByte() != '}') RaiseCmndError(cW2DBinaryError);
    FCustomColorMap = std::move(Map);
    FColorMap = FCustomColorMap.data();
    FColorMapCount = Count;
    return;
  }
  // The closing "}" is the record's last byte: it must lie inside the buffer.
  const int64_t Close = AfterSize + Size - 1;
  if (Size < 3 || Close >= FDataLength) RaiseCmndError(cW2DBinaryError);
  if ((Op >= 2 && Op <= 9) || Op == 12) ImageRecord(Op, Close);
  if (FCnt > Close) RaiseCmndError(cW2DBinaryError);
  // Jumps over whatever the record's reader left, which also passes over unknown records whole.
  // The "}" itself stays unread; the main loop then takes it as a single byte without effect.
  FCnt = Close;
  if (PeekByte() != '}') RaiseCmndError(cW2DBinaryError);
}

// ---- single-byte opcodes ----

void Tw2dParser::FontOpcode() {
  // The mask tells which fields follow, in the order of its bits: 0x0021 means a name and then a
  // height. Fields that are not used are still read, or the next field would start at the wrong
  // byte.
  const uint16_t Mask = ReadWord();
  if (Mask & 0x0001) SetFont(ReadString());
  for (uint16_t Bit = 0x0002; Bit <= 0x0010; Bit <<= 1)
    if (Mask & Bit) ReadByte();
  if (Mask & 0x0020) FFontHeight = ReadInteger();
  if (Mask & 0x0040) FFontRotation = ReadAngle();
  // The width scale is in units of 1/1024, so 1024 is normal width and 512 half of it.
  if (Mask & 0x0080) FXScale = ReadWord() / 1024.0;
  if (Mask & 0x0100) ReadWord();
  if (Mask & 0x0200) ReadWord();
  if (Mask & 0x0400) ReadInteger();
}

void Tw2dParser::SkipOptionList() {
  const uint8_t B = ReadByte();
  // The leading number is larger than the number of items: a byte of 4 gives K = 3 and two items,
  // and a byte of 1 gives none. After a zero byte the number comes from the next word, without the
  // first subtraction.
  const int32_t K = B != 0 ? B - 1 : ReadWord();
  NeedItems(K - 1, 1);
  for (int32_t I = 1; I < K; ++I)
    ReadCount();
}

void Tw2dParser::TextOpcode(bool AExtended) {
  auto* T = Keep(MakeEntity<TkvDXFText>());
  T->SetStyle(FStyle ? FStyle : FConv->StyleByName("STANDARD"));
  T->SetColor(TColor(FColor == 0 ? int32_t(ColorSentinelByLayer) : FColor));
  T->SetHeight(FFontHeight * 0.64);
  T->SetScale(FXScale);
  T->SetRotation(FFontRotation);
  T->SetVisibility(FVisible);
  // The point precedes the string in the stream, so these two reads cannot change places.
  T->SetPoint(ReadRelPoint32());
  T->SetText(ReadString());
  if (!AExtended) return;
  SkipOptionList();
  SkipOptionList();
  // In the extended form the direction from A to B replaces the font's rotation. A step of 0, -10
  // gives -90 degrees, which becomes 270; a result within rounding of 360 becomes 0.
  const TFPoint A = ReadRelPoint32();
  const TFPoint B = ReadRelPoint32();
  double Angle = std::atan2(B.Y - A.Y, B.X - A.X) * 180.0 / M_PI;
  if (Angle < 0) Angle += 360.0;
  if (std::fabs(Angle - 360.0) < 1e-9) Angle = 0;
  T->SetRotation(Angle);
  // These two points are not used for the text, but they move the relative position that later
  // opcodes start from.
  ReadRelPoint32();
  ReadRelPoint32();
  // A byte of 1 is an empty list that takes only itself. Any other byte is left in place as the
  // next opcode.
  if (PeekByte() == 1) SkipOptionList();
}

// Runs one opcode whose operands have no closing mark, so each case must read exactly its own
// bytes. Binary points are steps from the relative position and move it; points written as text
// are absolute and leave it alone.
void Tw2dParser::SingleByte() {
  DoProgress();
  const uint8_t Op = ReadByte();
  switch (Op) {
  case 0x03: {
    const uint8_t R = ReadByte(), G = ReadByte(), B = ReadByte();
    ReadByte();
    SetCurrentColor(R | G << 8 | B << 16);
    break;
  }
  case 0x06:
    FontOpcode();
    break;
  case 0x07:
    AddStripOutline(ReadPoints(ReadCount(), false, true, 2));
    break;
  case 0x0B:
    LineSets(false);
    break;
  case 0x0C: {
    // The first point is read in its own statement, because the order in which arguments are
    // evaluated is not fixed and both reads move the same position.
    const TFPoint A = ReadRelPoint16();
    AddLine(A, ReadRelPoint16());
    break;
  }
  case 0x10:
    AddPolyline(ReadPoints(ReadCount(), false, false, 0));
    break;
  case 0x11:
    AddPolyline(ReadPoints(ReadCount(), false, true, 2));
    break;
  case 0x12: {
    const TFPoint C = ReadRelPoint16();
    AddCircle(C, ReadWord());
    break;
  }
  case 0x14:
    AddStripOutline(ReadPoints(ReadCount(), false, false, 2));
    break;
  case 0x17:
    FLineWeight = W2DWeight(ReadInteger());
    break;
  case 0x18:
    TextOpcode(true);
    break;
  case 'C':
    SetColorByIndex(ReadASCIIIntegerAfterBlanks());
    break;
  case 'E': {
    const TFPoint C = ReadASCIIPoint();
    const int32_t Major = ReadASCIIIntegerAfterBlanks();
    ReadByte();
    AddEllipse(C, Major, ReadASCIIInteger(), false, 0, 0);
    break;
  }
  case 'G':
  case 'S':
    ReadASCIIIntegerAfterBlanks();
    break;
  case 'L': {
    const TFPoint A = ReadASCIIPoint();
    AddLine(A, ReadASCIIPoint());
    break;
  }
  case 'M':
  case 'P': {
    const int32_t N = ReadASCIIIntegerAfterBlanks();
    // Every point takes at least "0,0".
    NeedItems(N, 3);
    std::vector<TFPoint> Points;
    for (int32_t I = 0; I < N; ++I)
      Points.push_back(ReadASCIIPoint());
    // Both opcodes read their points, but only "P" draws them.
    if (Op == 'P') AddPolyline(Points);
    break;
  }
  case 'N':
  case 's':
    ReadInteger();
    break;
  case 'O':
    // Sets the position that relative points count from. After 1000, 2000 a line with the steps
    // 10, 0 and 0, 5 runs from 1010, 2000 to 1010, 2005.
    FAbsX = ReadInteger();
    FAbsY = ReadInteger();
    FRelX = FAbsX;
    FRelY = FAbsY;
    break;
  case 'R': {
    const TFPoint C = ReadASCIIPoint();
    AddCircle(C, ReadASCIIIntegerAfterBlanks());
    break;
  }
  case 'T': {
    const int32_t N = ReadASCIIInteger();
    NeedItems(N, 3);
    std::vector<TFPoint> Points;
    for (int32_t I = 0; I < std::max(N, 2); ++I)
      Points.push_back(ReadASCIIPoint());
    AddStripOutline(Points);
    break;
  }
  case 'V':
    FVisible = true;
    break;
  case 'v':
    FVisible = false;
    break;
  case 'b': {
    const int32_t N = ReadCount();
    // One start point and three more for each count are consumed without drawing; they still move
    // the relative position.
    ReadRelPoint32();
    ReadPoints(N * 3, true, false, 0);
    break;
  }
  case 'c':
    SetColorByIndex(ReadByte());
    break;
  case 'e': {
    const TFPoint C = ReadRelPoint32();
    const int32_t Major = ReadInteger();
    const int32_t Minor = ReadInteger();
    const double Start = ReadAngle();
    const double End = ReadAngle();
    ReadWord();
    AddEllipse(C, Major, Minor, true, Start, End);
    break;
  }
  case 'g':
    AddStripOutline(ReadPoints(ReadCount(), true, true, 2));
    break;
  case 'k':
    LineSets(true);
    break;
  case 'l': {
    const TFPoint A = ReadRelPoint32();
    AddLine(A, ReadRelPoint32());
    break;
  }
  case 'm':
  case 'w':
    // Nothing is drawn from these points, yet reading them keeps the relative position right for
    // the next opcode.
    ReadPoints(ReadCount(), true, false, 0);
    break;
  case 'n':
    ReadSmallInt();
    break;
  case 'p':
    AddPolyline(ReadPoints(ReadCount(), true, false, 0));
    break;
  case 'q':
    AddPolyline(ReadPoints(ReadCount(), true, true, 2));
    break;
  case 'r': {
    const TFPoint C = ReadRelPoint32();
    AddCircle(C, ReadInteger());
    break;
  }
  case 't':
    AddStripOutline(ReadPoints(ReadCount(), true, false, 2));
    break;
  case 'x':
    TextOpcode(false);
    break;
  case 0x87:
    ReadWord();
    break;
  case 0x8C: {
    // This count is a plain byte: 0 means no lines, unlike the counts that ReadCount extends with
    // a word.
    const int32_t N = ReadByte();
    NeedItems(N, 8);
    for (int32_t I = 0; I < N; ++I) {
      const TFPoint A = ReadRelPoint16();
      AddLine(A, ReadRelPoint16());
    }
    break;
  }
  case 0x8D:
    ReadPoints(ReadCount(), false, false, 0);
    break;
  case 0x92: {
    const TFPoint C = ReadRelPoint32();
    const int32_t Radius = ReadInteger();
    const double Start = ReadAngle();
    double End = ReadAngle();
    // Equal angles mean a full turn: 90 and 90 become 90 and 450.
    if (End == Start) End += 360;
    auto* A = Keep(MakeEntity<TkvDXFArc>());
    Render(A);
    A->SetPoint(C);
    A->SetRadius(Radius);
    A->SetStartAngle(Start);
    A->SetEndAngle(End);
    break;
  }
  case 0xAC:
    ReadCount();
    break;
  default:
    // "F" and "f" fill nothing; unknown bytes are ignored.
    break;
  }
}
