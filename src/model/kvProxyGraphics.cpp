/*
 * Turns a stream of drawing commands into entities, with a parallel list of the properties each
 * one was made under. ReadProxyGraphics builds one decoder over the caller's lists and reader; Run
 * loops over the commands, and Command either changes the decoder's state (current properties,
 * fill flag, transform stack) or reads a shape that goes out through Emit. State commands
 * therefore affect only the shapes after them. Points are transformed as they are read, so
 * entities receive finished coordinates. A read error unwinds out of the loop to
 * ReadProxyGraphics, which leaves the earlier entities in the lists.
 */
#include "model/kvProxyGraphics.h"

#include <cmath>
#include <numbers>

#include "foundation/kvColors.h"
#include "foundation/kvEscapes.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvLists.h"
#include "model/DXFConv.h"
#include "model/entities/Line.h"
#include "model/entities/PolyPolygon.h"
#include "model/entities/Polyline.h"
#include "model/entities/Text.h"
#include "model/entities/Vertex.h"
#include "model/kvEntitySupportEntities.h"
#include "model/kvIterate.h"
#include "model/kvProxyReader.h"
#include "platform/Exception.h"

// Read anew at each text command, so a replaced hook takes effect from the next text on.
TkvProxyHooks ProxyHooks;

TkvEntityPtr<> MakeProxyText(const TkvProxyText& ATextData) {
  auto T = MakeEntity<TkvDXFText>();
  T->SetPoint(ATextData.Point);
  T->SetExtrusion(ATextData.Extrusion);
  T->SetRotation(ATextData.Rotation);
  T->SetHeight(ATextData.Height);
  T->SetScale(ATextData.Scale);
  T->SetObliqueAngle(ATextData.ObliqueAngle);
  T->SetText(ATextData.Text);
  // Opcode 36 carries no font name and leaves the flag off; the entity then keeps the font it was
  // created with.
  if (ATextData.HasFontFileName) T->SetFontByName(ATextData.FontFileName);
  return T;
}

bool GetProxyColorCAD(const TkvProxyEntityProps& AProps, TkvColorCAD& AColor) {
  // The sign test is for index colours only, where -1 means that no colour command came. An RGB
  // value passes whatever its sign, as the cast keeps its bits.
  if (AProps.ColorKind == acIndexColor && AProps.Color < 0) return false;
  MakeColorCAD(AProps.ColorKind, uint32_t(AProps.Color), AColor);
  return true;
}

double ProxyDirectionAngle(double ADX, double ADY) {
  if (ADX == 0 && ADY == 0) return 270;
  if (ADY == 0) return ADX > 0 ? 0 : 180;
  if (ADX == 0) return ADY > 0 ? 90 : 270;
  // The arc cosine of |dx| / length is the angle folded into the first quadrant, and the signs
  // unfold it: for (-1, 1) A is 45 and the result 135, for (-1, -1) it is 225, for (1, -1) it is
  // 315.
  const double A = std::acos(std::fabs(ADX) / std::hypot(ADX, ADY)) * 180 / std::numbers::pi;
  if (ADX > 0) return ADY > 0 ? A : 360 - A;
  return ADY > 0 ? 180 - A : 180 + A;
}

namespace {

// Command sizes and counts come from the file; a command can never be shorter than its header.
constexpr int32_t cCommandHeader = 8;
// Three 8-byte doubles, the room one point takes in the stream; ReadPoints bounds its count with
// it.
constexpr size_t cPointBytes = 24;

// Serves one pass: the lists and the reader are held by reference and must outlive it, and Run
// does not reset the state it leaves behind.
class TProxyDecoder {
public:
  TProxyDecoder(std::vector<TkvEntityPtr<>>& AList, std::vector<TkvProxyEntityProps>& AProps,
                TkvDXFConverter* AConverter, IProxyReader& AReader)
      : FList(AList), FProps(AProps), FConverter(AConverter), R(AReader) {}

  // Nothing here moves the reader to the next command. A handler must either consume exactly its
  // own fields or finish with SkipToEnd; one that does neither makes all later headers read from
  // the wrong place.
  void Run() {
    R.Skip(4);
    const int32_t Count = R.ReadLong();
    // Each command has at least its header.
    const size_t N = R.CheckCount(Count, cCommandHeader);
    for (size_t I = 0; I < N; ++I) {
      FSize = R.ReadLong();
      const int32_t Opcode = R.ReadLong();
      // Marks the first byte after the header. The reader remembers a single position, so a
      // handler that called SavePos itself would break SkipToEnd.
      R.SavePos();
      Command(Opcode);
    }
  }

private:
  // ---- reading ----
  TFPoint ReadVector() {
    TFPoint P;
    P.X = R.ReadDouble();
    P.Y = R.ReadDouble();
    P.Z = R.ReadDouble();
    return P;
  }
  // The top matrix is enough, because PushTransform has already combined it with the ones below.
  TFPoint ReadPoint() {
    const TFPoint P = ReadVector();
    return FStack.empty() ? P : TransformFPoint(P, FStack.back().Matrix);
  }
  std::vector<TFPoint> ReadPoints(int64_t ACount) {
    // CheckCount raises on a negative or impossible count before the vector is allocated.
    std::vector<TFPoint> Points(R.CheckCount(ACount, cPointBytes));
    for (TFPoint& P : Points)
      P = ReadPoint();
    return Points;
  }
  // The size includes the 8 header bytes, so a command of size 32 ends 24 bytes after the saved
  // position. Going back first makes the result independent of how much the handler has read. A
  // size below 8 gives a negative skip, which raises.
  void SkipToEnd() {
    R.RestorePos();
    R.Skip(int64_t(FSize) - cCommandHeader);
  }
  // 16-bit values up to a zero; printable ASCII as is, anything else as "\U+XXXX".
  std::string ReadUnicodeString() {
    // Each 16-bit unit is handled alone, so a surrogate pair comes out as two escapes.
    std::string S;
    for (;;) {
      const auto C = uint16_t(R.ReadShort());
      if (C == 0) break;
      if (C >= 32 && C <= 126) {
        S.push_back(char(C));
      } else {
        // Four digits, highest first: 0x00E9 becomes \U+00E9.
        static constexpr char Hex[] = "0123456789ABCDEF";
        S += "\\U+";
        for (int Shift = 12; Shift >= 0; Shift -= 4)
          S.push_back(Hex[(C >> Shift) & 0xF]);
      }
    }
    return S;
  }
  // The drawing's code page; 0, the system code page, without a document.
  uint32_t CodePage() const { return FConverter ? uint32_t(FConverter->GetCodePage()) : 0; }
  std::string FromCodePage(const std::string& ABytes) const {
    std::string S;
    CodePageToWideString(ABytes, CodePage(), S);
    return S;
  }

  // ---- making entities ----
  void Emit(TkvEntityPtr<> AEntity) {
    // Entities and properties are appended here and nowhere else, which keeps the two lists in
    // step. A null, as a text hook may return, must add to neither.
    if (!AEntity) return;
    FList.push_back(std::move(AEntity));
    FProps.push_back(FCurrent);
  }
  static TkvEntityPtr<TkvDXFPolyline> NewPolyline3D() {
    auto P = MakeEntity<TkvDXFPolyline>();
    P->SetPolyline3D(true);
    return P;
  }
  static void AddVertices(TkvDXFPolyline* APolyline, const std::vector<TFPoint>& APoints) {
    for (const TFPoint& P : APoints)
      AddPolylineVertex(APolyline, P, 0);
  }
  void EmitPolyline(const std::vector<TFPoint>& APoints, bool AClosed) {
    // A closed pair stays a polyline, which can carry the closed flag; so does a list of no points
    // or one.
    if (APoints.size() == 2 && !AClosed) {
      auto L = MakeEntity<TkvDXFLine>();
      L->SetPoint(APoints[0]);
      L->SetPoint1(APoints[1]);
      Emit(std::move(L));
      return;
    }
    auto P = NewPolyline3D();
    AddVertices(P.get(), APoints);
    P->SetClosed(AClosed);
    Emit(std::move(P));
  }
  void EmitArcThroughThreePoints(bool AFullCircle) {
    // Declarators are initialised from left to right, so the points are read in stream order.
    const TFPoint P1 = ReadPoint(), P2 = ReadPoint(), P3 = ReadPoint();
    // The arc command has four more bytes than the circle; they are consumed even if no arc can be
    // built.
    if (!AFullCircle) R.Skip(4);
    auto P = NewPolyline3D();
    if (AddArcThroughThreePoints(P.get(), P1, P2, AFullCircle, GetDefaultNumberOfPartsInCircle(),
                                 P3))
      Emit(std::move(P));
  }
  void EmitCircle() {
    const TFPoint Center = ReadPoint();
    const double Radius = R.ReadDouble();
    const TFPoint Normal = ReadVector();
    const TFPoint Axis = Normal.X > 1.000001 || std::fabs(std::fabs(Normal.Y) - 1) <= 1e-9
                             ? TFPoint{1, 0, 0}
                             : TFPoint{0, 1, 0};
    // The cross product is perpendicular to the normal and so lies in the circle's plane: (0, 0,
    // 1) with the axis (0, 1, 0) gives (-1, 0, 0). Dividing by its length makes it a unit vector.
    const TFPoint U = CrossFPoint(Normal, Axis);
    const double L = std::sqrt(DotFPoint(U, U));
    // Written as a negation so that a NaN length is refused along with zero. The fields are all
    // consumed by now, so leaving without an entity keeps the stream aligned.
    if (!(L > 0) || !std::isfinite(L)) return;
    auto P = NewPolyline3D();
    if (AddArcByVectors(P.get(), Center, Normal, GetDefaultNumberOfPartsInCircle(),
                        ScaleFPoint(U, 1 / L), 2 * std::numbers::pi, Radius))
      Emit(std::move(P));
  }
  // Start counts only as a direction: its length is divided out and the radius is passed
  // separately.
  void EmitArc() {
    const TFPoint Center = ReadPoint();
    const double Radius = R.ReadDouble();
    const TFPoint Normal = ReadVector();
    const TFPoint Start = ReadVector();
    const double Sweep = R.ReadDouble();
    R.Skip(4);
    const double L = std::sqrt(DotFPoint(Start, Start));
    if (!(L > 0) || !std::isfinite(L)) return;
    auto P = NewPolyline3D();
    if (AddArcByVectors(P.get(), Center, Normal, GetDefaultNumberOfPartsInCircle(),
                        ScaleFPoint(Start, 1 / L), Sweep, Radius))
      Emit(std::move(P));
  }
  void EmitPolygon() {
    const std::vector<TFPoint> Points = ReadPoints(R.ReadLong());
    // The fill flag stays as the last opcode 20 left it. Unfilled, the polygon is a closed outline
    // that keeps Z; filled, it becomes a single 2D boundary.
    if (!FFill) return EmitPolyline(Points, true);
    auto PP = MakeEntity<TkvCADPolyPolygon>();
    TF2DPointList& B = PP->AddBoundary();
    for (const TFPoint& P : Points)
      B.Add(TF2DPoint{P.X, P.Y});
    Emit(std::move(PP));
  }
  void EmitMesh() {
    const int32_t M = R.ReadLong(), N = R.ReadLong();
    // Two negative sizes would give a believable product, -2 * -3 = 6, so each is tested alone.
    // The call with -1 is there only to raise the reader's error.
    if (M < 0 || N < 0) R.CheckCount(-1, 1);
    // Multiplied in 64 bits: 65536 * 65536 would not fit in 32.
    const std::vector<TFPoint> Points = ReadPoints(int64_t(M) * N);
    auto P = MakeEntity<TkvDXFPolyline>();
    AddVertices(P.get(), Points);
    P->SetMeshM(M);
    P->SetMeshN(N);
    Emit(std::move(P));
    SkipToEnd();
  }
  void EmitShell() {
    const std::vector<TFPoint> Points = ReadPoints(R.ReadLong());
    const size_t K = R.CheckCount(R.ReadLong(), 4);
    std::vector<int32_t> Faces(K);
    for (int32_t& F : Faces)
      F = R.ReadLong();
    auto P = MakeEntity<TkvDXFPolyline>();
    P->SetFlags(TkvCADBasePolyline::cFlagPolyface);
    AddVertices(P.get(), Points);
    P->SetMeshM(int32_t(Points.size()));
    P->SetMeshN(1);
    // Entry c and |c| vertex numbers; c <= 0 marks a hole (or nothing) and makes no face.
    size_t I = 0;
    while (I < Faces.size()) {
      const int64_t C = Faces[I];
      // C was widened to 64 bits, so negating the smallest 32-bit value cannot overflow.
      const uint64_t Numbers = uint64_t(C < 0 ? -C : C);
      if (Numbers > Faces.size() - I - 1) break; // the list ends inside the entry
      if (C > 0) AddFace(P.get(), &Faces[I + 1], size_t(C), Points.size());
      I += 1 + size_t(Numbers);
    }
    Emit(std::move(P));
    SkipToEnd();
  }
  static void AddFace(TkvDXFPolyline* APolyline, const int32_t* ANumbers, size_t ACount,
                      size_t AVertexCount) {
    const size_t Used = ACount < 4 ? ACount : 4;
    // The numbers are checked before the vertex is made, so a face is added whole or not at all.
    for (size_t K = 0; K < Used; ++K)
      if (ANumbers[K] < 0 || size_t(ANumbers[K]) >= AVertexCount) return;
    auto V = MakeEntity<TkvDXFVertex>();
    V->SetFlags(128);
    // The stream counts vertices from 0 and the face record from 1: 0, 1, 2 are stored as 1, 2, 3.
    for (size_t K = 0; K < Used; ++K)
      V->SetPolyFaceVertexIndex(int32_t(K) + 1, ANumbers[K] + 1);
    APolyline->AddEntity(std::move(V));
  }

  // ---- text ----
  void BeginText(TkvProxyText& T) {
    T.Point = ReadPoint();
    T.Extrusion = ReadVector();
    const TFPoint Direction = ReadVector();
    T.Rotation = ProxyDirectionAngle(Direction.X, Direction.Y);
  }
  void ReadTextSizes(TkvProxyText& T) {
    T.Height = R.ReadDouble();
    // A height is a bare length that no matrix has touched, so the scale is applied by hand: 2.5
    // under a Y scale of 2 becomes 5.
    if (!FStack.empty()) T.Height *= FStack.back().YScale;
    T.Scale = R.ReadDouble();
    T.ObliqueAngle = R.ReadDouble() * 180 / std::numbers::pi;
  }
  void EmitText(const TkvProxyText& T) {
    // Done before the hook runs, so the reader stands at the next command whether or not an entity
    // results.
    SkipToEnd();
    if (ProxyHooks.CreateText) Emit(ProxyHooks.CreateText(T));
  }
  void EmitText8() {
    TkvProxyText T;
    BeginText(T);
    std::string Bytes;
    R.ReadAlignedString(Bytes);
    const int32_t Length = R.ReadLong();
    // The length can only shorten the text: 3 cuts "ABCDE" to "ABC", while a negative or larger
    // value keeps it all. It is compared with a byte count, so the cut comes before the code-page
    // conversion.
    if (Length != -1 && Length >= 0 && size_t(Length) < Bytes.size()) Bytes.resize(size_t(Length));
    R.Skip(4);
    ReadTextSizes(T);
    R.Skip(24); // tracking and text flags: nothing the text entity holds
    R.Skip(4);
    std::string Font;
    R.ReadAlignedString(Font);
    R.Skip(4);
    T.Text = FromCodePage(Bytes);
    T.HasFontFileName = true;
    T.FontFileName = FromCodePage(Font);
    EmitText(T);
  }
  void EmitTextUnicode() {
    TkvProxyText T;
    BeginText(T);
    // The sizes precede the string here but follow it in EmitTextUnicode2; the two layouts are not
    // interchangeable.
    ReadTextSizes(T);
    T.Text = ReadUnicodeString();
    EmitText(T);
  }
  void EmitTextUnicode2() {
    TkvProxyText T;
    BeginText(T);
    T.Text = ReadUnicodeString();
    R.Skip(4);
    if (R.ReadLong() > 1) R.Skip(2);
    ReadTextSizes(T);
    R.Skip(24); // tracking and text flags
    R.Skip(24);
    std::string Font;
    for (;;) {
      // One byte, the low one, is kept of each unit, and a zero there ends the name.
      const auto C = uint16_t(R.ReadShort());
      if ((C & 0xFF) == 0) break;
      Font.push_back(char(C & 0xFF));
    }
    T.HasFontFileName = true;
    T.FontFileName = FromCodePage(Font);
    EmitText(T);
  }

  // ---- properties and transforms ----
  void TrueColor() {
    uint32_t V = R.ReadByte();
    V |= uint32_t(R.ReadByte()) << 8;
    V |= uint32_t(R.ReadByte()) << 16;
    V |= uint32_t(R.ReadByte()) << 24;
    // Reset first, since an earlier RGB command may have left the other kind in force.
    FCurrent.ColorKind = acIndexColor;
    // The top byte selects the meaning: 0xC3000005 is index 5. Index 0 is ByBlock and 256 ByLayer.
    switch (V >> 24) {
    case 0xC1:
      FCurrent.Color = 0;
      break;
    case 0xC2:
      FCurrent.ColorKind = acRGBColor;
      // The stream has red in the high byte and the record wants it in the low one: 0xFF8000
      // becomes 0x0080FF.
      FCurrent.Color = int32_t(SwapRedBlue(TColor(V & 0xFFFFFF)));
      break;
    case 0xC3:
      FCurrent.Color = int32_t(V & 0xFF);
      break;
    default:
      FCurrent.Color = 256;
      break;
    }
  }
  void PushTransform() {
    double D[12];
    for (double& X : D)
      X = R.ReadDouble();
    // The fourth row, four doubles, is not used.
    R.Skip(32);
    TkvCADIterate It{};
    It.XScale = It.YScale = It.Angle = 0;
    TFMatrix& M = It.Matrix;
    // Rows of the stream's 4 x 4 matrix hold the X, Y and Z components of the axes and origin.
    M.EX = {D[0], D[4], D[8]};
    M.EY = {D[1], D[5], D[9]};
    M.EZ = {D[2], D[6], D[10]};
    M.E0 = {D[3], D[7], D[11]};
    if (!FStack.empty()) M = MultiplyMatrices(M, FStack.back().Matrix);
    // Must follow the multiplication, so that the Y scale used for text heights covers the
    // enclosing transforms too.
    CalcIterateScaleAngle(&It);
    FStack.push_back(It);
  }

  void Command(int32_t AOpcode) {
    switch (AOpcode) {
    case 2:
      return EmitCircle();
    case 3:
      return EmitArcThroughThreePoints(true);
    case 4:
      return EmitArc();
    case 5:
      return EmitArcThroughThreePoints(false);
    case 6:
      return EmitPolyline(ReadPoints(R.ReadLong()), false);
    case 7:
      return EmitPolygon();
    case 8:
      return EmitMesh();
    case 9:
      return EmitShell();
    case 11:
      return EmitText8();
    case 14:
      FCurrent.Color = R.ReadLong();
      // Set together with the value, or an index after a true colour would be taken for RGB.
      FCurrent.ColorKind = acIndexColor;
      return;
    case 16:
      FCurrent.LayerIndex = R.ReadLong();
      return;
    case 18: {
      const int32_t L = R.ReadLong();
      FCurrent.LineTypeIndex = L == 32766 ? -2 : L == 32767 ? -1 : L;
      return;
    }
    case 19:
      FCurrent.Marker = R.ReadLong();
      return;
    case 20:
      FFill = R.ReadLong() == 1;
      return;
    case 22:
      return TrueColor();
    case 23:
      FCurrent.LineWeight = R.ReadLong();
      return;
    case 24:
      FCurrent.LineTypeScale = R.ReadDouble();
      return;
    case 26:
      FCurrent.PlotStyle1 = R.ReadLong();
      FCurrent.PlotStyle2 = R.ReadLong();
      return;
    case 29:
      return PushTransform();
    case 31:
      // A pop without a matching push is ignored; pop_back on an empty vector is undefined.
      if (!FStack.empty()) FStack.pop_back();
      return;
    case 32: {
      const std::vector<TFPoint> Points = ReadPoints(R.ReadLong());
      // Consumed before the polyline is made, because this command does not end with SkipToEnd.
      R.Skip(24);
      return EmitPolyline(Points, false);
    }
    case 36:
      return EmitTextUnicode();
    case 38:
      return EmitTextUnicode2();
    default:
      // An unknown opcode costs only its own command, since its size tells where the next one
      // starts.
      return SkipToEnd();
    }
  }

  std::vector<TkvEntityPtr<>>& FList;
  std::vector<TkvProxyEntityProps>& FProps;
  TkvDXFConverter* FConverter;
  IProxyReader& R;
  TkvProxyEntityProps FCurrent;
  bool FFill = false;
  int32_t FSize = 0;
  // Each entry is a complete transform, so only the top is used and a pop brings back the previous
  // one.
  std::vector<TkvCADIterate> FStack;
};

} // namespace

// The lists are only appended to, so their indexes match only if both have the same length on
// entry. Exceptions other than EReadError pass through to the caller.
bool ReadProxyGraphics(std::vector<TkvEntityPtr<>>& AList, std::vector<TkvProxyEntityProps>& AProps,
                       TkvDXFConverter* AConverter, IProxyReader& AReader) {
  TProxyDecoder Decoder(AList, AProps, AConverter, AReader);
  try {
    Decoder.Run();
    return true;
  } catch (const EReadError&) {
    // The data ended early or held an impossible count: keep what was made.
    return false;
  }
}
