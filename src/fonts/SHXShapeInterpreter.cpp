// The byte-code interpreter of shape definitions and the per-shape stroke cache.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "fonts/SHXFont.h"
#include "fonts/SHXFontBytes.h"

namespace {

// Deep enough for any real font; a chain this long is a cycle or a hostile file.
constexpr int kMaxShapeDepth = 32;
// One shape never holds more points than this: sub-shapes repeated by a hostile file could
// otherwise multiply without bound.
constexpr size_t kMaxShapePoints = size_t(1) << 20;
constexpr double kPi = std::numbers::pi;

// The longer component of each direction is 1, so diagonals are not shortened: length 4 in
// direction 1 moves by (4, 2), not by a distance of 4.
constexpr double kVectorDX[16] = {1, 1, 1, 0.5, 0, -0.5, -1, -1, -1, -1, -1, -0.5, 0, 0.5, 1, 1};
constexpr double kVectorDY[16] = {0, 0.5, 1, 1, 1, 1, 1, 0.5, 0, -0.5, -1, -1, -1, -1, -1, -0.5};

double Deg(double ADegrees) {
  return ADegrees * kPi / 180.0;
}

// Empty separates a box without points from one at the origin; the first point replaces the zeros
// instead of being merged with them.
struct TBox {
  double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
  bool Empty = true;
  void Add(double x, double y) {
    if (Empty) {
      MinX = MaxX = x;
      MinY = MaxY = y;
      Empty = false;
      return;
    }
    MinX = std::min(MinX, x);
    MaxX = std::max(MaxX, x);
    MinY = std::min(MinY, y);
    MaxY = std::max(MaxY, y);
  }
};

// Widens the box by samples of the arc from P0 to P1 with bulge b.
void AddBulgeArcToBox(const TkvSHXPoint& P0, const TkvSHXPoint& P1, double b, TBox& ABox) {
  double dx = P1.X - P0.X, dy = P1.Y - P0.Y;
  // The bulge is the tangent of a quarter of the arc's angle. k places the centre on the chord's
  // perpendicular: b = 1 gives k = 0, the middle of the chord. A b of 0 would divide by zero, so
  // the caller skips straight segments.
  double k = (1.0 / b - b) / 4.0;
  double cx = (P0.X + P1.X) / 2 - dy * k;
  double cy = (P0.Y + P1.Y) / 2 + dx * k;
  // A bulge of 0.5 is an arc of about 106 degrees; wider arcs get more samples.
  int n = std::fabs(b) < 0.5 ? 5 : 15;
  double step = 4.0 * std::atan(b) / n;
  // The radius vector is turned by the same small angle each time, so one sine and cosine serve
  // all the samples, and the last one lands on P1.
  double c = std::cos(step), s = std::sin(step);
  double x = P0.X - cx, y = P0.Y - cy;
  for (int i = 0; i < n; ++i) {
    double nx = x * c - y * s;
    y = x * s + y * c;
    x = nx;
    ABox.Add(cx + x, cy + y);
  }
}

// The byte code after a definition's name, read without going past its end.
class TByteCode {
public:
  TByteCode(std::span<const uint8_t> ABytes, size_t AStart) : FBytes(ABytes), FPos(AStart) {}
  bool AtEnd() const { return FPos >= FBytes.size(); }
  bool Next(uint8_t& AByte) {
    if (AtEnd()) return false;
    AByte = FBytes[FPos++];
    return true;
  }
  // Reads the byte as signed, so 0xFF gives -1. The type of the variable passed picks the
  // overload: uint8_t for counts and radii, int for steps and bulges.
  bool Next(int& AValue) {
    uint8_t b;
    if (!Next(b)) return false;
    AValue = int8_t(b);
    return true;
  }

private:
  std::span<const uint8_t> FBytes;
  size_t FPos;
};

// If no zero is found within the limit, the code is taken to start one byte after the limit. An
// empty definition gives 1, which TByteCode treats as already at its end.
size_t ByteCodeStart(std::span<const uint8_t> ADef) {
  size_t limit = std::min(kSHXMaxNameLength, ADef.size());
  size_t zero = 0;
  while (zero < limit && ADef[zero] != 0)
    ++zero;
  return zero + 1;
}

} // namespace

bool TkvSHXFont::InterpretShape(int AIndex, std::span<const uint8_t> ABytes, double& AX, double& AY,
                                double& AScale, bool AVertical, TkvSHXPointList& APoly,
                                int ADepth) {
  return Interpret(AIndex, ABytes, AX, AY, AScale, AVertical, APoly, ADepth, false);
}

bool TkvSHXFont::InterpretExtendedShape(int AIndex, std::span<const uint8_t> ABytes, double& AX,
                                        double& AY, double& AScale, bool AVertical,
                                        TkvSHXPointList& APoly, int ADepth) {
  return Interpret(AIndex, ABytes, AX, AY, AScale, AVertical, APoly, ADepth, true);
}

// AX and AY are the start on entry and receive the end only on success, while AScale changes as
// the codes run, even if the shape then fails. False rejects the shape; code that merely stops
// early still succeeds with what was drawn.
bool TkvSHXFont::Interpret(int AIndex, std::span<const uint8_t> ABytes, double& AX, double& AY,
                           double& AScale, bool AVertical, TkvSHXPointList& APoly, int ADepth,
                           bool AExtended) {
  const double x0 = AX, y0 = AY;
  double x = AX, y = AY;
  double& scale = AScale;
  bool pen = true, skip = false;
  double stackX[4], stackY[4];
  int sp = 0;
  // A point's pen flag describes the segment leading to it. This one has the pen up, so the shape
  // is not joined to whatever APoly already holds.
  APoly.push_back({x, y, 0, false});
  auto add = [&](double bulge) { APoly.push_back({x, y, bulge, pen}); };
  auto move = [&](double dx, double dy, double bulge) {
    x += dx * scale;
    y += dy * scale;
    add(bulge);
  };
  // An arc about (cx, cy) from angle a0 over a sweep (degrees); a sweep of a full turn or more
  // is split so that no bulge becomes infinite or turns round.
  auto arc = [&](double cx, double cy, double R, double a0, double sweep) {
    // A sweep of 360 becomes two parts of 180, each with bulge tan(45) = 1; as one part its bulge
    // would be tan(90).
    int parts = std::fabs(sweep) < 360.0 - 1e-9 ? 1 : int(std::ceil(std::fabs(sweep) / 180.0));
    double part = sweep / parts;
    for (int i = 1; i <= parts; ++i) {
      double a = Deg(a0 + part * i);
      x = cx + R * std::cos(a);
      y = cy + R * std::sin(a);
      add(std::tan(Deg(part) / 4.0));
    }
  };

  TByteCode code(ABytes, ByteCodeStart(ABytes));
  while (!code.AtEnd()) {
    if (APoly.size() > kMaxShapePoints) return false;
    uint8_t op;
    code.Next(op);
    // A skip covers exactly one opcode. The cases below still read their operands when act is
    // false, or the operands would be taken for opcodes.
    bool act = !skip;
    skip = false;
    if (op >= 16) {
      if (act) {
        // The high four bits are the length and the low four the direction: 0x41 moves 4 units in
        // direction 1.
        int len = op >> 4, dir = op & 15;
        move(len * kVectorDX[dir], len * kVectorDY[dir], 0);
      }
      continue;
    }
    switch (op) {
    case 0:
      AX = x;
      AY = y;
      return true;
    case 1:
      if (act) pen = true;
      break;
    case 2:
      if (act) pen = false;
      break;
    case 3: {
      uint8_t n;
      // Running out of operands ends the shape and keeps the strokes made so far.
      if (!code.Next(n)) goto done;
      // A divisor of 0 is ignored, which keeps the scale finite.
      if (act && n != 0) scale /= n;
      break;
    }
    case 4: {
      uint8_t n;
      if (!code.Next(n)) goto done;
      if (act) scale *= n;
      break;
    }
    case 5:
      // The stack has four places. A push onto a full stack and a pop from an empty one do
      // nothing.
      if (act && sp < 4) {
        stackX[sp] = x;
        stackY[sp] = y;
        ++sp;
      }
      break;
    case 6:
      if (act && sp > 0) {
        --sp;
        x = stackX[sp];
        y = stackY[sp];
        // The return is recorded as a move with the pen up, while the pen variable keeps its
        // state, so the next step may draw from here.
        APoly.push_back({x, y, 0, false});
      }
      break;
    case 7: {
      if (AExtended && FKind == tkBigSHX && FExtndBig) {
        // All seven bytes are read before act is tested, so a skipped reference leaves the reader
        // at the next opcode. The last two are not used.
        uint8_t b[7]; // ignored, number high, number low, origin x, origin y, width, height
        for (auto& v : b)
          if (!code.Next(v)) goto done;
        if (!act) break;
        int sub = FindShapeIndex(uint32_t(b[1]) * 256 + b[2]);
        // An unknown number, a reference to itself or too deep a chain rejects the whole shape,
        // not just this part.
        if (sub < 0 || sub == AIndex || ADepth >= kMaxShapeDepth) return false;
        auto& rec = FShapes[size_t(sub)];
        // Set while a shape is being run, so it catches longer cycles, such as A using B and B
        // using A.
        if (rec.Interpreting) return false;
        if (!rec.ShapeBytes) ReadShapeBytes(sub);
        if (!rec.ShapeBytes) return false;
        // The local vector owns the bytes while the nested call reads them through a span. A shape
        // added in memory gets its copy back at once; others are read again when next needed.
        std::vector<uint8_t> bytes = std::move(*rec.ShapeBytes);
        rec.ShapeBytes.reset();
        if (rec.Added) rec.ShapeBytes = bytes;
        // The origin is counted from where this shape started, not from the current pen position.
        x = x0 + b[3] * scale;
        y = y0 + b[4] * scale;
        rec.Interpreting = true;
        // The nested call appends straight to APoly and shares x, y and scale, so its final
        // position and scale carry on here. It does not use the stroke cache.
        bool ok = Interpret(sub, std::span<const uint8_t>(bytes.data(), bytes.size() - 1), x, y,
                            scale, AVertical, APoly, ADepth + 1, true);
        // Cleared before the result is tested, or a failed shape would look like a cycle from then
        // on.
        FShapes[size_t(sub)].Interpreting = false;
        if (!ok) return false;
        break;
      }
      uint32_t number;
      uint8_t hi, lo;
      // Ordinary shape files give the number in one byte, the other kinds in two with the high
      // byte first: 1, 5 means 261.
      if (FKind == tkNormSHX) {
        if (!code.Next(lo)) goto done;
        number = lo;
      } else {
        if (!code.Next(hi) || !code.Next(lo)) goto done;
        number = uint32_t(hi) * 256 + lo;
      }
      // Sub-shapes come from the stroke cache, and x, y and scale are advanced by the call. An
      // index of -1 for an unknown number makes it fail, and this shape with it.
      if (act && !DrawShapeAt(FindShapeIndex(number), x, y, APoly, AVertical, scale, ADepth + 1))
        return false;
      break;
    }
    case 8: {
      int dx, dy;
      if (!code.Next(dx) || !code.Next(dy)) goto done;
      if (act) move(dx, dy, 0);
      break;
    }
    case 9:
      for (;;) {
        int dx, dy;
        if (!code.Next(dx) || !code.Next(dy)) goto done;
        // The pair 0, 0 ends the list. This break leaves only the inner loop; the one after it
        // leaves the switch.
        if (dx == 0 && dy == 0) break;
        if (act) move(dx, dy, 0);
      }
      break;
    case 10: {
      uint8_t r, o;
      if (!code.Next(r) || !code.Next(o)) goto done;
      if (!act) break;
      double R = r * scale;
      bool cw = (o & 0x80) != 0;
      // Bits 4 to 6 give the starting octant and the low four bits the number of octants. With
      // 0x12 the arc runs from 45 to 135 degrees, and its bulge is tan(2 * pi / 16), about 0.414.
      int s = (o & 0x7F) >> 4, c = o & 15;
      double dir = cw ? -1 : 1;
      // The pen is already on the circle at the starting angle, so the centre lies one radius back
      // from it.
      double cx = x - R * std::cos(Deg(45.0 * s)), cy = y - R * std::sin(Deg(45.0 * s));
      if (c != 0 && c < 8) {
        int e = cw ? s - c : s + c;
        x = cx + R * std::cos(Deg(45.0 * e));
        y = cy + R * std::sin(Deg(45.0 * e));
        add(dir * std::tan(c * kPi / 16.0));
        break;
      }
      // A full circle (count 0, or 8 and more): two half circles back to the start.
      int opp = cw ? s - 4 : s + 4;
      APoly.push_back(
          {cx + R * std::cos(Deg(45.0 * opp)), cy + R * std::sin(Deg(45.0 * opp)), dir, pen});
      APoly.push_back({x, y, dir, pen});
      // The octants above 8 are drawn on after the full circle: a count of 10 adds a quarter turn.
      if (c > 8) {
        int e = cw ? s - (c - 8) : s + (c - 8);
        x = cx + R * std::cos(Deg(45.0 * e));
        y = cy + R * std::sin(Deg(45.0 * e));
        add(dir * std::tan((c - 8) * kPi / 16.0));
      }
      break;
    }
    case 11: {
      uint8_t so, eo, rh, rl, o;
      if (!code.Next(so) || !code.Next(eo) || !code.Next(rh) || !code.Next(rl) || !code.Next(o))
        goto done;
      if (!act) break;
      double R = (rh * 256.0 + rl) * scale;
      bool cw = (o & 0x80) != 0;
      int s = (o & 0x7F) >> 4, c = o & 15;
      if (c == 0) c = 8;
      // Offsets are 256ths of 45 degrees, rounded up to whole degrees: 128 is 22.5 and becomes 23.
      // An end offset of 0 means that the last octant is drawn in full.
      double ee = std::ceil(eo * 45.0 / 256.0);
      if (ee < 0.9) ee = 45;
      double start = std::ceil(so * 45.0 / 256.0);
      // Both angles are counted from the starting octant, and the last octant counts only up to
      // its end offset. Two octants with offsets 64 and 128 give a start of 12 and a span of 45 +
      // 23 = 68, so the arc sweeps 56 degrees.
      double span = (c - 1) * 45.0 + ee;
      double a0 = cw ? 45.0 * s - start : 45.0 * s + start;
      double a1 = cw ? 45.0 * s - span : 45.0 * s + span;
      double cx = x - R * std::cos(Deg(a0)), cy = y - R * std::sin(Deg(a0));
      arc(cx, cy, R, a0, a1 - a0);
      break;
    }
    case 12: {
      int dx, dy, b;
      if (!code.Next(dx) || !code.Next(dy) || !code.Next(b)) goto done;
      // 127 gives a bulge of 1, a half circle; a negative value turns the arc clockwise.
      if (act) move(dx, dy, b / 127.0);
      break;
    }
    case 13:
      for (;;) {
        int dx, dy, b;
        if (!code.Next(dx) || !code.Next(dy)) goto done;
        // The closing pair has no bulge byte, so it must be recognised before the bulge is read.
        if (dx == 0 && dy == 0) break;
        if (!code.Next(b)) goto done;
        if (act) move(dx, dy, b / 127.0);
      }
      break;
    case 14:
      // In horizontal text the next opcode is passed over; in vertical text it runs.
      skip = !AVertical;
      break;
    default: // 15 means nothing
      break;
    }
  }
done:
  AX = x;
  AY = y;
  return true;
}

// Gives a pointer into the shape's record, which stays the font's property. Horizontal and
// vertical strokes are cached apart, since code 14 can make them differ. Null means a bad index, a
// cycle, unreadable bytes or a rejected shape; failures are not cached, so the next call tries
// again.
const TkvSHXShapeStrokes* TkvSHXFont::MakeStrokes(int AIndex, bool AVertical, int ADepth) {
  if (AIndex < 0 || size_t(AIndex) >= FShapes.size()) return nullptr;
  {
    auto& rec = FShapes[size_t(AIndex)];
    auto& cache = AVertical ? rec.ShapePolyVert : rec.ShapePoly;
    if (cache) return &*cache;
    if (rec.Interpreting || ADepth > kMaxShapeDepth) return nullptr;
    if (!rec.ShapeBytes) ReadShapeBytes(AIndex);
    if (!rec.ShapeBytes) return nullptr;
  }
  TkvSHXShapeStrokes strokes;
  // The bytes are moved out for the run, so a shape from a file keeps only its strokes afterwards.
  std::vector<uint8_t> bytes = std::move(*FShapes[size_t(AIndex)].ShapeBytes);
  FShapes[size_t(AIndex)].ShapeBytes.reset();
  FShapes[size_t(AIndex)].Interpreting = true;
  std::span<const uint8_t> def(bytes.data(), bytes.size() - 1);
  double x = 0, y = 0;
  bool ok =
      FKind == tkBigSHX && FExtndBig
          ? InterpretExtendedShape(AIndex, def, x, y, strokes.Scaleoff, AVertical, strokes.Points,
                                   ADepth)
          : InterpretShape(AIndex, def, x, y, strokes.Scaleoff, AVertical, strokes.Points, ADepth);
  auto& rec = FShapes[size_t(AIndex)];
  rec.Interpreting = false;
  // Shapes made in memory have no file to be read from again.
  if (rec.Added) rec.ShapeBytes = std::move(bytes);
  // Tested only after the flag and the bytes are restored, so a failure leaves the record usable.
  if (!ok) return nullptr;
  strokes.Xoff = x;
  strokes.Yoff = y;
  TBox box;
  const auto& pts = strokes.Points;
  for (size_t i = 1; i < pts.size(); ++i) {
    // Only drawn segments widen the box, so a leading or trailing pen-up move does not count.
    if (!pts[i].PenDown) continue;
    box.Add(pts[i - 1].X, pts[i - 1].Y);
    box.Add(pts[i].X, pts[i].Y);
    if (pts[i].Bulge != 0) AddBulgeArcToBox(pts[i - 1], pts[i], pts[i].Bulge, box);
  }
  // A shape that draws nothing, such as a space, keeps the initial extents and is described by its
  // offsets alone.
  if (!box.Empty) {
    strokes.FirstDown = box.MinX;
    strokes.LastDown = box.MaxX;
    strokes.Top = box.MaxY;
    strokes.Bottom = box.MinY;
  }
  auto& cache = AVertical ? rec.ShapePolyVert : rec.ShapePoly;
  cache = std::move(strokes);
  return &*cache;
}

const TkvSHXShapeStrokes* TkvSHXFont::ShapeStrokes(int AIndex, bool AVertical) {
  return MakeStrokes(AIndex, AVertical, 0);
}

bool TkvSHXFont::DrawShapeAt(int AIndex, double& AX, double& AY, TkvSHXPointList& APoly,
                             bool AVertical, double& AScale, int ADepth) {
  const TkvSHXShapeStrokes* strokes = MakeStrokes(AIndex, AVertical, ADepth);
  if (!strokes || strokes->Points.empty()) return false;
  // The limit holds only for sub-shapes; at depth 0 APoly may be a whole text, which can grow
  // longer.
  if (ADepth > 0 && APoly.size() + strokes->Points.size() > kMaxShapePoints) return false;
  for (const auto& p : strokes->Points)
    APoly.push_back({p.X * AScale + AX, p.Y * AScale + AY, p.Bulge, p.PenDown});
  // The offsets are in the scale on entry, so the pen must move before the scale changes. With
  // AScale 3, Xoff 4 and Scaleoff 2 the pen moves 12 and the scale becomes 6.
  AX += strokes->Xoff * AScale;
  AY += strokes->Yoff * AScale;
  AScale *= strokes->Scaleoff;
  return true;
}

bool TkvSHXFont::DrawShape(uint32_t ACode, double& AX, double& AY, TkvSHXPointList& APoly,
                           bool AVertical, double& AScale) {
  return DrawShapeAt(FindShapeIndex(ACode), AX, AY, APoly, AVertical, AScale, 0);
}

bool TkvSHXFont::GetSymbol(uint32_t ASymb, double AInX, double AInY, bool AVert, bool ABackward,
                           bool AUnderscore, bool AOverscore, TkvSHXPointList& APoly, double& AOutX,
                           double& AOutY) {
  // Local copies leave the outputs untouched when the symbol cannot be drawn.
  double x = AInX, y = AInY, scale = 1;
  if (!DrawShape(ASymb, x, y, APoly, AVert, scale)) return false;
  AOutX = x;
  AOutY = y;
  double a = AOutX - AInX;
  double A = FAbove;
  if (AUnderscore) {
    // The line is moved left by 15% of the advance. For an advance of 10 and an FAbove of 20 it
    // runs from -1.5 to 8.5 at height -4, and the overscore lies at 24.
    APoly.push_back({AInX - 0.15 * a, AInY - 0.2 * A, 0, false});
    APoly.push_back({AOutX - 0.15 * a, AInY - 0.2 * A, 0, true});
  }
  if (AOverscore) {
    APoly.push_back({AInX - 0.15 * a, AInY + 1.2 * A, 0, false});
    APoly.push_back({AOutX - 0.15 * a, AInY + 1.2 * A, 0, true});
  }
  return true;
}

bool TkvSHXFont::GetScaledSymbol(uint32_t ASymb, double AInX, double AInY, bool AVert,
                                 bool ABackward, bool AUnderscore, bool AOverscore,
                                 TkvSHXPointList& APoly, double& AOutX, double& AOutY,
                                 double AScale) {
  TkvSHXPointList local;
  double ox = 0, oy = 0;
  // The symbol is built at the origin and then scaled, so its underscore and overscore scale with
  // it, and a failure adds nothing to APoly.
  if (!GetSymbol(ASymb, 0, 0, AVert, ABackward, AUnderscore, AOverscore, local, ox, oy))
    return false;
  for (const auto& p : local)
    APoly.push_back({AInX + AScale * p.X, AInY + AScale * p.Y, p.Bulge, p.PenDown});
  AOutX = AInX + AScale * ox;
  AOutY = AInY + AScale * oy;
  return true;
}
