// Shapes made from stroke lists, and fonts written as shape files.
#include <algorithm>
#include <cmath>

#include "fonts/SHXFont.h"
#include "platform/Exception.h"
#include "platform/Streams.h"

namespace {

// NaN is the one value unequal to itself and becomes 0. The inner clamp brings huge or infinite
// values into the range lrint can return, and the outer one limits the result to -127..127, so
// -128 is not produced.
int8_t ClampToByte(double AValue) {
  if (!(AValue == AValue)) return 0;
  return int8_t(std::clamp<long>(std::lrint(std::clamp(AValue, -1e6, 1e6)), -127, 127));
}

// Encodes a stroke list whose first point is where the pen starts. The unit is chosen so that
// the longest step is close to 127 units, and every step is measured in the unit actually
// encoded, so that the interpreter gives back the points it was given.
std::vector<uint8_t> EncodeStrokes(const TkvSHXPointList& APoly) {
  std::vector<uint8_t> out;
  double m = 0;
  // m becomes the longest move along a single axis, which decides the unit.
  for (size_t i = 1; i < APoly.size(); ++i)
    m = std::max(
        {m, std::fabs(APoly[i].X - APoly[i - 1].X), std::fabs(APoly[i].Y - APoly[i - 1].Y)});
  double unit = 1;
  // With m at 0 (no points, one point, or points that coincide) no scale codes are written and the
  // unit stays 1, which also keeps the divisions below valid.
  if (m > 0 && std::isfinite(m)) {
    double wanted = m / 127.0;
    unit = 1;
    // Each pass writes code 4 (multiply) with 127, until the remaining ratio is at most 2.5 and
    // 100 times it fits in one byte.
    while (wanted / unit > 2.5) {
      out.insert(out.end(), {4, 127});
      unit *= 127;
    }
    // The same with code 3 (divide) for tiny shapes, until the remaining ratio gives an n of at
    // least 1.
    while (wanted / unit < 0.01) {
      out.insert(out.end(), {3, 127});
      unit /= 127;
    }
    // The remaining ratio is written as n / 100. A longest step of 254 gives wanted = 2 and n =
    // 200, so the bytes 4 200 3 100 set the unit to 2 and that step becomes 127.
    long n = std::clamp<long>(std::lrint(100 * wanted / unit), 1, 250);
    // Rounding n down can make the unit too small, and the longest step would then be cut at 127.
    // With m = 1.9, n = 1 would give 190 units; n = 2 gives 95.
    if (m / (unit * n / 100.0) > 127.49) ++n;
    out.insert(out.end(), {4, uint8_t(n), 3, 100});
    unit = unit * n / 100.0;
  }
  if (!APoly.empty()) {
    // The interpreter starts with the pen down. A first point with the pen up sets the same state
    // here, so a drawn second point needs no pen code.
    bool pen = !APoly[0].PenDown;
    for (size_t i = 1; i < APoly.size(); ++i) {
      const auto& p = APoly[i];
      if (p.PenDown != pen) {
        out.push_back(p.PenDown ? 1 : 2);
        pen = p.PenDown;
      }
      // The signed steps are stored as two's complement bytes, which the interpreter reads back
      // through int8_t.
      int8_t dx = ClampToByte((p.X - APoly[i - 1].X) / unit);
      int8_t dy = ClampToByte((p.Y - APoly[i - 1].Y) / unit);
      if (std::fabs(p.Bulge) < 1e-6) {
        out.insert(out.end(), {8, uint8_t(dx), uint8_t(dy)});
      } else {
        // The interpreter divides this byte by 127, so a bulge of 0.5 is stored as 64 and read as
        // about 0.504. The limit of 127 stands for a bulge of 1, a half circle.
        out.insert(out.end(), {12, uint8_t(dx), uint8_t(dy), uint8_t(ClampToByte(127 * p.Bulge))});
      }
    }
  }
  out.push_back(0);
  return out;
}

// The name's characters as single bytes (the low byte of each character).
std::vector<uint8_t> NameBytes(const std::string& AName) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < AName.size();) {
    uint8_t b = uint8_t(AName[i]);
    uint32_t cp = b;
    size_t len = 1;
    // The lead byte of a UTF-8 sequence gives its length and the top bits of the character: C3 A9
    // gives 3, then 3 * 64 + 0x29 = 0xE9.
    if (b >= 0xC0 && b < 0xE0) {
      len = 2;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b < 0xF0) {
      len = 3;
      cp = b & 0x0F;
    } else if (b >= 0xF0) {
      len = 4;
      cp = b & 0x07;
    }
    // The bound on i + k stops a sequence cut off by the end of the string from reading past it.
    for (size_t k = 1; k < len && i + k < AName.size(); ++k)
      cp = (cp << 6) | (uint8_t(AName[i + k]) & 0x3F);
    i += len;
    // A zero byte would end the name early in the definition, so a character such as U+0100 is
    // left out.
    if ((cp & 0xFF) != 0) out.push_back(uint8_t(cp & 0xFF));
  }
  return out;
}

// Words are stored low byte first.
void PutWord(std::vector<uint8_t>& AOut, uint16_t AValue) {
  AOut.push_back(uint8_t(AValue & 0xFF));
  AOut.push_back(uint8_t(AValue >> 8));
}

} // namespace

void TkvSHXFont::AddNewShape(uint16_t AShapeNumber, const std::string& AShapeName,
                             const TkvSHXPointList& AShapePoly) {
  // The number of shapes is saved as a 16-bit word, and FixedTable holds 16-bit indices. This
  // check and the length check below come before the font is changed, so a throw leaves it as it
  // was.
  if (FShapes.size() >= 0xFFFF) throw EListError("The SHX font holds too many shapes");
  std::vector<uint8_t> code = EncodeStrokes(AShapePoly);
  std::vector<uint8_t> def = NameBytes(AShapeName);
  // This zero ends the name; ByteCodeStart looks for it to find the first opcode.
  def.push_back(0);
  def.insert(def.end(), code.begin(), code.end());
  if (def.size() > 0xFFFF) throw EConvertError("The shape \"" + AShapeName + "\" is too long");
  TkvSHXRecord rec;
  rec.ShapeNumber = AShapeNumber;
  rec.ShapeName = AShapeName;
  // The size is taken before the spare zero is added, so that byte is not counted and SaveAs does
  // not write it.
  rec.DefBytes = uint16_t(def.size());
  // MakeStrokes and Interpret pass on size() - 1 bytes, so without this spare byte they would cut
  // off the final opcode.
  def.push_back(0);
  rec.ShapeBytes = std::move(def);
  // Added tells the interpreter to put the bytes back after use, as they exist only in memory.
  rec.Added = true;
  if (FKind == tkBigSHX || FKind == tkUnicodeSHX) {
    // These kinds are searched by number and must stay sorted.
    auto it = std::upper_bound(FShapes.begin(), FShapes.end(), AShapeNumber,
                               [](uint16_t n, const TkvSHXRecord& r) { return n < r.ShapeNumber; });
    // A repeated number goes after the shapes that already have it. Insertion shifts the index of
    // each later shape, so indices obtained earlier may no longer match.
    FShapes.insert(it, std::move(rec));
  } else {
    FShapes.push_back(std::move(rec));
    // The table leads from a number to an index. Appending leaves older entries valid, and a
    // repeated number now leads to the newest shape.
    if (FKind == tkNormSHX && AShapeNumber >= 1 && AShapeNumber <= 255)
      FixedTable[AShapeNumber] = uint16_t(FShapes.size() - 1);
  }
  ++FNumChars;
}

void TkvSHXFont::SaveAs(const std::string& AFileName) {
  // Definitions of shapes loaded from a file are read for the copy and dropped again.
  std::vector<size_t> reread;
  for (size_t i = 0; i < FShapes.size(); ++i)
    if (!FShapes[i].ShapeBytes) {
      // Loading all definitions first means an unreadable shape throws before the target file is
      // created.
      ReadShapeBytes(int(i));
      if (!FShapes[i].ShapeBytes)
        throw EWriteError("Cannot read the shape " + std::to_string(FShapes[i].ShapeNumber) +
                          " of \"" + FName + "\"");
      // Only the definitions loaded here are remembered, so those that were in memory before the
      // call stay there.
      reread.push_back(i);
    }
  std::vector<uint8_t> out;
  const char* header = "AutoCAD-86 shapes 1.1";
  out.insert(out.end(), header, header + 21);
  out.insert(out.end(), {13, 10, 26});
  PutWord(out, FShapes.empty() ? 0 : FShapes.front().ShapeNumber);
  PutWord(out, FShapes.empty() ? 0 : FShapes.back().ShapeNumber);
  PutWord(out, uint16_t(FShapes.size()));
  // The table holds numbers and sizes but no offsets, so the definitions must follow in the same
  // order.
  for (const auto& rec : FShapes) {
    PutWord(out, rec.ShapeNumber);
    PutWord(out, rec.DefBytes);
  }
  for (const auto& rec : FShapes) {
    const auto& bytes = *rec.ShapeBytes;
    size_t n = std::min<size_t>(rec.DefBytes, bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.begin() + long(n));
    // A definition shorter than its stated size is filled up with zeros, or each later one would
    // start at the wrong place.
    out.insert(out.end(), size_t(rec.DefBytes) - n, 0);
  }
  out.insert(out.end(), {'E', 'O', 'F'});
  for (size_t i : reread)
    FShapes[i].ShapeBytes.reset();
  TFileStream file(AFileName, TFileMode::fmCreate);
  file.WriteBuffer(out.data(), int64_t(out.size()));
}
