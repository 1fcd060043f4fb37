// Classic metafiles turned into enhanced ones, record by record.
#include "platform/WindowsMetafile.h"

#include "platform/Exception.h"
#include "platform/Graphic.h"
#include "platform/Metafile.h"
#include "platform/MetafileRecords.h"
#include "platform/Text.h"
#include "platform/WindowsMetafileRecords.h"

#include <algorithm>
#include <cmath>

using namespace emf;
using namespace wmf;

namespace {

// Reads a little-endian word: bytes 34 12 give 0x1234. Nothing is checked here, so Off + 1 must
// lie inside B.
uint16_t U16(std::span<const uint8_t> B, size_t Off) {
  return uint16_t(B[Off] | (B[Off + 1] << 8));
}

// Walks the records after the header up to the end record; answers the end's offset.
size_t ValidateWmf(std::span<const uint8_t> B) {
  if (B.size() < WmfHeaderSize) throw EInvalidGraphic("Metafile truncated");
  if (B.size() > size_t(MaxMetafileBytes)) throw EInvalidGraphic("Metafile too large");
  const uint16_t Type = U16(B, 0), HeaderWords = U16(B, 2);
  if ((Type != 1 && Type != 2) || HeaderWords != 9) throw EInvalidGraphic("Not a metafile");
  size_t Pos = WmfHeaderSize;
  for (;;) {
    // Pos never passes B.size(), so the subtraction cannot wrap. A file without an end record
    // fails here.
    if (B.size() - Pos < 6) throw EInvalidGraphic("Metafile truncated");
    // Sizes count 16-bit words; doubling in 64 bits cannot overflow. The minimum of 6 bytes (size
    // and function) keeps the walk moving forward.
    const uint64_t Size = uint64_t(U32(B, Pos)) * 2;
    if (Size < 6 || Size > B.size() - Pos) throw EInvalidGraphic("Invalid metafile record size");
    const uint16_t Function = U16(B, Pos + 4);
    Pos += size_t(Size);
    // Pos is already past the end record, so Run hands that record to Translate too, which has no
    // case for it.
    if (Function == META_EOF) return Pos;
  }
}

// One translation of one metafile. Run validates first, because its own walk trusts the record
// sizes; Translate then appends enhanced records to FBody and Finish adds the header data. FSlots
// mirrors the classic player's object table, since the file names objects only by slot number.
// FWmf is a view: the bytes must outlive the translator.
class TTranslator {
public:
  TTranslator(std::span<const uint8_t> Wmf, const TWmfPlaceable& Box) : FWmf(Wmf), FBox(Box) {}

  std::vector<uint8_t> Run() {
    const size_t End = ValidateWmf(FWmf);
    const int32_t W = std::max(1, FBox.Right - FBox.Left), H = std::max(1, FBox.Bottom - FBox.Top);
    // Logical units map onto the box's device pixels until the records set their own window.
    AddU32(SETMAPMODE, MM_ANISOTROPIC);
    // Window and viewport start out equal, a 1:1 mapping. A later window record changes the window
    // alone, which scales the drawing into the same box.
    AddPoint(SETWINDOWORGEX, FBox.Left, FBox.Top);
    AddPoint(SETWINDOWEXTEX, W, H);
    AddPoint(SETVIEWPORTORGEX, FBox.Left, FBox.Top);
    AddPoint(SETVIEWPORTEXTEX, W, H);
    for (size_t Pos = WmfHeaderSize; Pos < End;) {
      const size_t Size = size_t(U32(FWmf, Pos)) * 2;
      Translate(U16(FWmf, Pos + 4), FWmf.subspan(Pos + 6, Size - 6));
      Pos += Size;
    }
    return Finish(W, H);
  }

private:
  // An Object has an enhanced counterpart with the handle slot + 1; a Placeholder only occupies
  // its number.
  enum TSlot : uint8_t { Free, Object, Placeholder };

  std::span<const uint8_t> FWmf;
  TWmfPlaceable FBox;
  TEmfBody FBody;
  // FSlots and FCharSets run in parallel and grow together in NewSlot.
  std::vector<TSlot> FSlots;
  std::vector<int16_t> FCharSets; // of the font in each slot; -1 for other objects
  // Stays 0 until a font is selected, which CodePageOfCharSet answers with the system ANSI code
  // page.
  uint8_t FCharSet = 0;           // of the selected font

  void Add(TRecord& R) { FBody.Add(R); }
  void AddU32(uint32_t Type, uint32_t V) { FBody.AddU32(Type, V); }
  void AddPoint(uint32_t Type, int32_t X, int32_t Y) { FBody.AddPoint(Type, X, Y); }
  // A box record from the classic order bottom, right, top, left.
  void AddBox(uint32_t Type, std::span<const uint8_t> P) {
    TRecord R(Type);
    // The words 10, 20, 0, 5 come out as left 5, top 0, right 20, bottom 10.
    R.I32(I16(P, 6)).I32(I16(P, 4)).I32(I16(P, 2)).I32(I16(P, 0));
    Add(R);
  }

  // The lowest free object slot, as the classic player hands them out.
  uint32_t NewSlot(TSlot Kind) {
    // Create records carry no number, so later select and delete records only hit the right object
    // if slots are given out in exactly this order.
    auto It = std::find(FSlots.begin(), FSlots.end(), Free);
    if (It == FSlots.end()) {
      // Keeps the highest handle (0xFFFE) and the handle count given to Finish (0xFFFF) within 16
      // bits.
      if (FSlots.size() >= 0xFFFE) throw EInvalidGraphic("Too many metafile objects");
      FSlots.push_back(Free);
      FCharSets.push_back(-1);
      It = FSlots.end() - 1;
    }
    *It = Kind;
    // A reused slot must not keep the character set of a deleted font.
    FCharSets[size_t(It - FSlots.begin())] = -1;
    return uint32_t(It - FSlots.begin());
  }

  // Copies the 16-bit points unchanged, as both formats store x, y pairs. A count of zero or one
  // that the record cannot hold drops the record: 3 points need 12 bytes after the count.
  void Poly(uint32_t Type, std::span<const uint8_t> P) {
    if (P.size() < 2) return;
    const uint32_t N = U16(P, 0);
    if (N == 0 || size_t(N) * 4 > P.size() - 2) return;
    TRecord R(Type);
    R.Rect(TRect{0, 0, -1, -1}).U32(N).Raw(P.data() + 2, size_t(N) * 4);
    Add(R);
  }

  // Widens the per-polygon counts from 16 to 32 bits and copies the points behind them. Counts 3
  // and 4 put the points at offset 6 and need 28 bytes there.
  void PolyPolygon(std::span<const uint8_t> P) {
    if (P.size() < 2) return;
    const uint32_t Polys = U16(P, 0);
    if (Polys == 0 || size_t(Polys) * 2 > P.size() - 2) return;
    // 64 bits, because 65535 counts of 65535 points would overflow 32 bits once multiplied by 4.
    uint64_t Points = 0;
    for (uint32_t I = 0; I < Polys; ++I)
      Points += U16(P, 2 + 2 * size_t(I));
    const size_t At = 2 + 2 * size_t(Polys);
    if (Points == 0 || Points * 4 > P.size() - At) return;
    TRecord R(POLYPOLYGON16);
    R.Rect(TRect{0, 0, -1, -1}).U32(Polys).U32(uint32_t(Points));
    for (uint32_t I = 0; I < Polys; ++I)
      R.U32(U16(P, 2 + 2 * size_t(I)));
    R.Raw(P.data() + At, size_t(Points) * 4);
    Add(R);
  }

  void CreateFont(std::span<const uint8_t> P) {
    if (P.size() < 18) return;
    const uint32_t Slot = NewSlot(Object);
    TRecord R(EXTCREATEFONTINDIRECTW);
    // Enhanced handles start at 1; index 0 is reserved for the metafile itself.
    R.U32(Slot + 1);
    for (size_t Off = 0; Off < 10; Off += 2)
      R.I32(I16(P, Off)); // height, width, escapement, orientation, weight
    // These eight one-byte fields have the same order in both font structures; the character set
    // is the fourth, hence P[13].
    R.Raw(P.data() + 10, 8);
    const uint8_t CharSet = P[13];
    FCharSets[Slot] = CharSet;
    std::string Face;
    // The name ends at a zero byte, at the record's end or after 32 bytes, whichever comes first.
    for (size_t I = 18; I < std::min<size_t>(P.size(), 18 + 32) && P[I]; ++I)
      Face.push_back(char(P[I]));
    std::u16string Name = Utf8ToUtf16(CodePageToUtf8(Face, CodePageOfCharSet(CharSet)));
    // The record has a fixed field of 32 UTF-16 units (64 bytes). Short names are padded with
    // zeros, and the last unit is forced to zero, so at most 31 remain.
    Name.resize(32, u'\0');
    Name[31] = u'\0';
    R.Raw(Name.data(), 64);
    Add(R);
  }

  // The text of bytes in the selected font's code page, with one advance per character.
  void Text(int32_t X, int32_t Y, uint32_t Options, const TRect* Box, std::span<const uint8_t> S,
            std::span<const uint8_t> Dx) {
    const uint32_t Page = CodePageOfCharSet(FCharSet);
    std::u16string Chars;
    std::vector<int32_t> Advances;
    for (size_t I = 0; I < S.size();) {
      // A lead byte at the very end has no partner and is converted alone.
      const size_t Len = I + 1 < S.size() && IsDBCSLeadByte(Page, S[I]) ? 2 : 1;
      const std::u16string C = Utf8ToUtf16(
          CodePageToUtf8(std::string_view(reinterpret_cast<const char*>(S.data() + I), Len), Page));
      // Dx has one entry per byte, so a two-byte character with 10 and 10 advances by 20.
      int32_t Advance = 0;
      if (!Dx.empty())
        for (size_t K = I; K < I + Len; ++K)
          Advance += I16(Dx, 2 * K);
      // When one character gives several UTF-16 units, the first takes the whole advance and the
      // others 0, which keeps one advance per unit.
      for (size_t K = 0; K < C.size(); ++K) {
        Chars.push_back(C[K]);
        Advances.push_back(K == 0 ? Advance : 0);
      }
      I += Len;
    }
    const uint32_t N = uint32_t(Chars.size());
    // The fixed part takes 76 bytes, record header included. The advances follow the text at the
    // next multiple of 4, matching Pad: 3 units take 6 bytes, padded to 8, so OffDx is 84. Zero
    // means no advances.
    const uint32_t OffString = 76, OffDx = Dx.empty() ? 0 : OffString + (N * 2 + 3) / 4 * 4;
    TRecord R(EXTTEXTOUTW);
    R.Rect(TRect{0, 0, -1, -1}).U32(1).F32(1).F32(1); // compatible mode, no scale
    R.I32(X).I32(Y).U32(N).U32(OffString).U32(Options).Rect(Box ? *Box : TRect{}).U32(OffDx);
    R.Raw(Chars.data(), Chars.size() * 2).Pad();
    if (OffDx)
      for (int32_t A : Advances)
        R.I32(A);
    Add(R);
  }

  // A bitmap record: Dib holds the header, colours and pixels; YSrc counts from the top.
  void Dib(int32_t XDest, int32_t YDest, int32_t CxDest, int32_t CyDest, int32_t XSrc, int32_t YSrc,
           int32_t CxSrc, int32_t CySrc, uint32_t Rop, bool FromTop, std::span<const uint8_t> D) {
    if (D.size() < 40) return;
    const uint32_t InfoSize = U32(D, 0);
    const int32_t Height = I32(D, 8);
    const uint16_t Bits = U16(D, 14);
    const uint32_t Compression = U32(D, 16), Used = U32(D, 32);
    if (InfoSize < 40 || InfoSize > D.size() || Bits == 0 || Bits > 32) return;
    // Up to 8 bits per pixel, Used = 0 means a full table, and larger values are capped: 4 bits
    // give 16 entries, 64 bytes. At higher depths the table is optional and Used is its length.
    uint64_t Colours =
        Bits <= 8 ? (Used ? std::min<uint32_t>(Used, 1u << Bits) : 1u << Bits) : Used;
    // Compression 3 (bit fields) with a 40-byte header has three 4-byte colour masks behind it.
    uint64_t BmiSize = InfoSize + Colours * 4 + (Compression == 3 && InfoSize == 40 ? 12 : 0);
    // At least one byte of pixels must remain; this also keeps the 32-bit casts below in range.
    if (BmiSize >= D.size()) return;
    // The source row in a bottom-up bitmap is counted from the bottom: height 100, YSrc 10 and
    // CySrc 20 give 70. A negative height means top-down rows and stays as it is.
    if (FromTop && Height > 0) YSrc = Height - YSrc - CySrc;
    // 80 bytes is the fixed part with the record header; the pixels start at the next multiple of
    // 4 after header and colours.
    const uint32_t OffBmi = 80, OffBits = OffBmi + uint32_t((BmiSize + 3) / 4 * 4);
    TRecord R(STRETCHDIBITS);
    R.Rect(TRect{0, 0, -1, -1}).I32(XDest).I32(YDest).I32(XSrc).I32(YSrc).I32(CxSrc).I32(CySrc);
    R.U32(OffBmi).U32(uint32_t(BmiSize)).U32(OffBits).U32(uint32_t(D.size() - BmiSize));
    R.U32(0).U32(Rop).I32(CxDest).I32(CyDest);
    R.Raw(D.data(), size_t(BmiSize)).Pad();
    R.Raw(D.data() + BmiSize, D.size() - size_t(BmiSize));
    Add(R);
  }

  // Works in stages of rising parameter length: each size test guards the fixed offsets read in
  // the switch after it, so a new record belongs in a stage that covers its reads. The first
  // switch has records that need no parameters or check their own. Unknown and too short records
  // are skipped.
  void Translate(uint16_t Function, std::span<const uint8_t> P) {
    const size_t N = P.size();
    switch (Function) {
    case META_SAVEDC: {
      TRecord R(SAVEDC);
      Add(R);
      return;
    }
    case META_CREATEPALETTE:
    case META_CREATEREGION:
      // Nothing is written, but the slot must be taken, or the numbers of later objects would
      // shift.
      NewSlot(Placeholder);
      return;
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEPATTERNBRUSH: {
      // Pattern fills are not played here: the brush paints nothing.
      TRecord R(CREATEBRUSHINDIRECT);
      R.U32(NewSlot(Object) + 1).U32(1).U32(0).U32(0);
      Add(R);
      return;
    }
    case META_POLYGON:
      return Poly(POLYGON16, P);
    case META_POLYLINE:
      return Poly(POLYLINE16, P);
    case META_POLYPOLYGON:
      return PolyPolygon(P);
    case META_CREATEFONTINDIRECT:
      return CreateFont(P);
    }
    if (N < 2) return;
    const uint16_t A = U16(P, 0);
    switch (Function) {
    case META_SETBKMODE:
      return AddU32(SETBKMODE, A);
    case META_SETMAPMODE:
      return AddU32(SETMAPMODE, A);
    case META_SETROP2:
      return AddU32(SETROP2, A);
    case META_SETPOLYFILLMODE:
      return AddU32(SETPOLYFILLMODE, A);
    case META_SETSTRETCHBLTMODE:
      return AddU32(SETSTRETCHBLTMODE, A);
    case META_SETTEXTALIGN:
      return AddU32(SETTEXTALIGN, A);
    case META_RESTOREDC:
      // Sign-extended, because negative values count back from the current state: 0xFFFF must
      // become -1, not 65535.
      return AddU32(RESTOREDC, uint32_t(int32_t(int16_t(A))));
    case META_SELECTOBJECT:
      // Placeholders and free or unknown slots have no enhanced object to select. Only a font
      // changes FCharSet; a pen or brush leaves the text's code page alone.
      if (A < FSlots.size() && FSlots[A] == Object) {
        AddU32(SELECTOBJECT, uint32_t(A) + 1);
        if (FCharSets[A] >= 0) FCharSet = uint8_t(FCharSets[A]);
      }
      return;
    case META_DELETEOBJECT:
      if (A < FSlots.size() && FSlots[A] != Free) {
        // A placeholder was never created in the output, so only its slot is released.
        if (FSlots[A] == Object) AddU32(DELETEOBJECT, uint32_t(A) + 1);
        FSlots[A] = Free;
      }
      return;
    case META_SELECTCLIPREGION:
      // Slot 0 stands for no region: the clip is lifted. Regions themselves are not read.
      if (A == 0) {
        TRecord R(EXTSELECTCLIPRGN);
        R.U32(0).U32(RGN_COPY);
        Add(R);
      }
      return;
    }
    if (N < 4) return;
    switch (Function) {
    case META_SETBKCOLOR:
      return AddU32(SETBKCOLOR, U32(P, 0));
    case META_SETTEXTCOLOR:
      return AddU32(SETTEXTCOLOR, U32(P, 0));
    case META_SETWINDOWORG:
      // Classic parameters are stored last argument first: y at 0, x at 2.
      return AddPoint(SETWINDOWORGEX, I16(P, 2), I16(P, 0));
    case META_SETWINDOWEXT:
      return AddPoint(SETWINDOWEXTEX, I16(P, 2), I16(P, 0));
    case META_MOVETO:
      return AddPoint(MOVETOEX, I16(P, 2), I16(P, 0));
    case META_LINETO:
      return AddPoint(LINETO, I16(P, 2), I16(P, 0));
    case META_TEXTOUT: {
      // The string is padded to an even length, with y and x after it: 5 bytes of text put y at 8
      // and x at 10, so N must be 12.
      const size_t Len = A, At = 2 + (Len + 1) / 2 * 2;
      if (N < At + 4) return;
      return Text(I16(P, At + 2), I16(P, At), 0, nullptr, P.subspan(2, Len), {});
    }
    }
    if (N < 8) return;
    switch (Function) {
    case META_RECTANGLE:
      return AddBox(RECTANGLE, P);
    case META_ELLIPSE:
      return AddBox(ELLIPSE, P);
    case META_INTERSECTCLIPRECT:
      return AddBox(INTERSECTCLIPRECT, P);
    case META_EXCLUDECLIPRECT:
      return AddBox(EXCLUDECLIPRECT, P);
    case META_CREATEBRUSHINDIRECT: {
      TRecord R(CREATEBRUSHINDIRECT);
      R.U32(NewSlot(Object) + 1).U32(A).U32(U32(P, 2)).U32(U16(P, 6));
      Add(R);
      return;
    }
    case META_SETPIXEL: {
      TRecord R(SETPIXELV);
      R.I32(I16(P, 6)).I32(I16(P, 4)).U32(U32(P, 0));
      Add(R);
      return;
    }
    case META_EXTTEXTOUT: {
      const int32_t Y = I16(P, 0), X = I16(P, 2);
      const size_t Len = U16(P, 4);
      const uint16_t Options = U16(P, 6);
      size_t At = 8;
      TRect Box;
      const bool HasBox = (Options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
      if (HasBox) {
        if (N < At + 8) return;
        // Unlike the box records above, this rectangle is stored as left, top, right, bottom.
        Box = {I16(P, At), I16(P, At + 2), I16(P, At + 4), I16(P, At + 6)};
        At += 8;
      }
      if (N < At + Len) return;
      auto S = P.subspan(At, Len);
      At += (Len + 1) / 2 * 2;
      // Advances are optional, and an incomplete array is ignored as a whole. For 5 bytes without
      // a box, At is 14 and N must reach 24.
      auto Dx = N >= At + Len * 2 ? P.subspan(At, Len * 2) : std::span<const uint8_t>();
      return Text(X, Y, Options, HasBox ? &Box : nullptr, S, Dx);
    }
    }
    if (N < 10) return;
    switch (Function) {
    case META_CREATEPENINDIRECT: {
      TRecord R(CREATEPEN);
      R.U32(NewSlot(Object) + 1).U32(A).I32(I16(P, 2)).I32(I16(P, 4)).U32(U32(P, 6));
      Add(R);
      return;
    }
    }
    if (N < 16) return;
    if (Function == META_ARC) {
      TRecord R(ARC);
      // The eight words in reverse: the box, then the start point, then the end point.
      R.I32(I16(P, 14)).I32(I16(P, 12)).I32(I16(P, 10)).I32(I16(P, 8));
      R.I32(I16(P, 6)).I32(I16(P, 4)).I32(I16(P, 2)).I32(I16(P, 0));
      Add(R);
      return;
    }
    // The bitmap follows 16 bytes of parameters; a record without one is skipped. W and H serve as
    // source and destination size, so nothing is scaled.
    if (Function == META_DIBBITBLT && N > 16) {
      const int32_t W = I16(P, 10), H = I16(P, 8);
      return Dib(I16(P, 14), I16(P, 12), W, H, I16(P, 6), I16(P, 4), W, H, U32(P, 0), true,
                 P.subspan(16));
    }
    if (N < 20) return;
    if (Function == META_DIBSTRETCHBLT && N > 20)
      return Dib(I16(P, 18), I16(P, 16), I16(P, 14), I16(P, 12), I16(P, 10), I16(P, 8), I16(P, 6),
                 I16(P, 4), U32(P, 0), true, P.subspan(20));
    // Only usage 0, a table of RGB colours, is taken. YSrc passes through unflipped here.
    if (Function == META_STRETCHDIB && N > 22 && U16(P, 4) == 0)
      return Dib(I16(P, 20), I16(P, 18), I16(P, 16), I16(P, 14), I16(P, 12), I16(P, 10), I16(P, 8),
                 I16(P, 6), U32(P, 0), false, P.subspan(22));
  }

  std::vector<uint8_t> Finish(int32_t W, int32_t H) {
    // Units per inch, 1440 when the box gives none. Hundredths of a millimetre follow from it: 720
    // units are half an inch, 1270.
    const double Inch = FBox.Inch ? FBox.Inch : 1440;
    auto Hundredths = [&](int32_t V) { return int32_t(std::lrint(V * 2540.0 / Inch)); };
    // A reference device of 20 by 15 inches in the box's units keeps them exactly in ratio.
    const int32_t DevW = int32_t(std::min(Inch * 20, 1e9)),
                  DevH = int32_t(std::min(Inch * 15, 1e9));
    // The bounds include their last pixel, hence the - 1, while the frame uses the full extent.
    // 508 by 381 mm is 20 by 15 inches. The handle count includes the reserved index 0.
    return FBody.Finish(TRect{FBox.Left, FBox.Top, FBox.Left + W - 1, FBox.Top + H - 1},
                        TRect{Hundredths(FBox.Left), Hundredths(FBox.Top),
                              Hundredths(FBox.Left + W), Hundredths(FBox.Top + H)},
                        TSize{DevW, DevH}, TSize{508, 381}, uint32_t(FSlots.size() + 1));
  }
};

} // namespace

// Character sets not listed, 0 among them, follow GetACP, so the text of one file can decode
// differently after SetACP.
uint32_t wmf::CodePageOfCharSet(uint8_t CharSet) {
  switch (CharSet) {
  case 2: // symbol: the bytes are the characters
    return 28591;
  case 77:
    return 10000;
  case 128:
    return 932;
  case 129:
    return 949;
  case 130:
    return 1361;
  case 134:
    return 936;
  case 136:
    return 950;
  case 161:
    return 1253;
  case 162:
    return 1254;
  case 163:
    return 1258;
  case 177:
    return 1255;
  case 178:
    return 1256;
  case 186:
    return 1257;
  case 204:
    return 1251;
  case 222:
    return 874;
  case 238:
    return 1250;
  case 255:
    return 437;
  default:
    return GetACP();
  }
}

TWindowsMetafile::TWindowsMetafile(std::vector<uint8_t> Bytes) : FData(std::move(Bytes)) {
  // Throws on malformed bytes, so a constructed object holds a complete record chain.
  ValidateWmf(FData);
}

bool IsWmfPlaceable(std::span<const uint8_t> B) {
  if (B.size() < WmfPlaceableSize || U32(B, 0) != WmfPlaceableKey) return false;
  // The checksum is the XOR of the first ten words, stored as the eleventh.
  uint16_t Sum = 0;
  for (size_t I = 0; I < 20; I += 2)
    Sum ^= U16(B, I);
  return Sum == U16(B, 20);
}

// Reads up to byte 15 without a check; B must have at least 16 bytes.
TWmfPlaceable ReadWmfPlaceable(std::span<const uint8_t> B) {
  return TWmfPlaceable{I16(B, 6), I16(B, 8), I16(B, 10), I16(B, 12), U16(B, 14)};
}

bool WmfWindowBox(std::span<const uint8_t> Wmf, TWmfPlaceable& Box) {
  const size_t End = ValidateWmf(Wmf);
  bool Org = false, Ext = false;
  int16_t X = 0, Y = 0, W = 0, H = 0;
  // The first origin and the first extent count; the walk stops once both are found.
  for (size_t Pos = WmfHeaderSize; Pos < End && !(Org && Ext);) {
    const size_t Size = size_t(U32(Wmf, Pos)) * 2;
    const uint16_t F = U16(Wmf, Pos + 4);
    // Two words of parameters after the 6-byte record head make 10 bytes.
    if (Size >= 10 && F == META_SETWINDOWORG && !Org)
      Y = I16(Wmf, Pos + 6), X = I16(Wmf, Pos + 8), Org = true;
    if (Size >= 10 && F == META_SETWINDOWEXT && !Ext)
      H = I16(Wmf, Pos + 6), W = I16(Wmf, Pos + 8), Ext = true;
    Pos += Size;
  }
  if (!Ext || W == 0 || H == 0) return false;
  // A negative extent flips the axis, so the edges are sorted: X 100 and W -40 give 60 to 100.
  const int32_t L = std::min<int32_t>(X, X + W), T = std::min<int32_t>(Y, Y + H);
  const int32_t R = std::max<int32_t>(X, X + W), B = std::max<int32_t>(Y, Y + H);
  // The sums can leave the 16-bit range of the box: 32000 + 1000 is refused.
  if (L < INT16_MIN || R > INT16_MAX || T < INT16_MIN || B > INT16_MAX) return false;
  Box = TWmfPlaceable{int16_t(L), int16_t(T), int16_t(R), int16_t(B), 96};
  return true;
}

std::vector<uint8_t> WmfToEmf(std::span<const uint8_t> Wmf, const TWmfPlaceable& Box) {
  // Translation needs a box of positive size for its extents.
  if (Box.Right <= Box.Left || Box.Bottom <= Box.Top)
    throw EInvalidGraphic("Empty metafile bounds");
  return TTranslator(Wmf, Box).Run();
}
