/*
 * Turns a raster image or metafile into OLE frame entities that carry it as static picture
 * objects. An image entity is prepared for export and rendered to a bitmap through GDI+ where that
 * works; the result, or else the original graphic, is cut into tiles, each wrapped in a compound
 * file and placed as one frame over the image's place in the drawing. Each frame goes first to the
 * caller's callback and then to the caller's list, and the group index in the export data moves on
 * by one per frame, so the order of the tiles decides which handle a frame gets. Separately, a
 * frame's corners and object size can be packed into the fixed header that goes with its data.
 */
#include "writers/kvOle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

#include "fonts/GDIPLUSBase.h"
#include "fonts/GDIPLUSGraphics.h"
#include "fonts/GDIPLUSImage.h"
#include "fonts/kvBitmap.h"
#include "formats/dwg/DWGOleFrameHeaderRecord.h"
#include "formats/dwg/kvDWGBits.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvRasterTiles.h"
#include "model/DXFContainers.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/Ole2Frame.h"
#include "platform/Bitmap.h"
#include "platform/CompoundFile.h"
#include "platform/DC.h"
#include "platform/Metafile.h"
#include "platform/OleObject.h"
#include "platform/Picture.h"
#include "platform/ScopeExit.h"
#include "platform/WindowsMetafile.h"
#include "writers/DWGRecordWriteIO.h"
#include "writers/kvDirectExport.h"

namespace {

// Writes the lowest byte first whatever the machine's byte order: 0x02000001 becomes 01 00 00 02.
// P must have room for four bytes.
void PutU32(uint8_t* P, uint32_t V) {
  for (int I = 0; I < 4; ++I)
    P[I] = uint8_t(V >> (8 * I));
}

// The class identifiers of the static picture objects: a metafile, an enhanced metafile or a
// bitmap.
constexpr TCompoundClassID StaticMetafileID{0x15, 0x03, 0, 0, 0, 0, 0, 0,
                                            0xC0, 0,    0, 0, 0, 0, 0, 0x46};
constexpr TCompoundClassID StaticEnhMetafileID{0x19, 0x03, 0, 0, 0, 0, 0, 0,
                                               0xC0, 0,    0, 0, 0, 0, 0, 0x46};
constexpr TCompoundClassID StaticDibID{0x16, 0x03, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};

// The "\1Ole" stream of an embedded object: version, no flags, no link.
std::vector<uint8_t> OleStream() {
  std::vector<uint8_t> S(20, 0);
  PutU32(S.data(), 0x02000001);
  return S;
}

// The "\1CompObj" stream: the object's class, user type, clipboard format and program name.
std::vector<uint8_t> CompObjStream(const TCompoundClassID& AClass, const std::string& AUserType,
                                   uint32_t AClipFormat, const std::string& AProgID) {
  std::vector<uint8_t> S(12, 0);
  PutU32(S.data(), 0xFFFE0001);
  PutU32(S.data() + 4, 0x00000A03);
  PutU32(S.data() + 8, 0xFFFFFFFF);
  S.insert(S.end(), AClass.begin(), AClass.end());
  // The length counts the closing zero, so "StaticDib" with its 9 characters is written as 10, the
  // text, then a zero byte.
  auto Str = [&S](const std::string& T) {
    uint8_t L[4];
    PutU32(L, uint32_t(T.size() + 1));
    S.insert(S.end(), L, L + 4);
    S.insert(S.end(), T.begin(), T.end());
    S.push_back(0);
  };
  auto Word = [&S](uint32_t V) {
    uint8_t L[4];
    PutU32(L, V);
    S.insert(S.end(), L, L + 4);
  };
  Str(AUserType);
  // This marker says that a standard clipboard format number follows instead of a format name; the
  // number must come directly after it.
  Word(0xFFFFFFFF);
  Word(AClipFormat);
  Str(AProgID);
  Word(0x71B239F4); // no Unicode strings follow
  Word(0);
  Word(0);
  Word(0);
  return S;
}

// The graphic as a bitmap of its own format (bitmaps), or drawn on white at 24 bits.
void BitmapOfGraphic(const TGraphic& AGraphic, TBitmap& B) {
  if (auto* K = dynamic_cast<const TkvBitmap*>(&AGraphic)) {
    K->AssignTo(B);
  } else if (auto* P = dynamic_cast<const TBitmap*>(&AGraphic)) {
    B.Assign(*P);
  } else {
    // The white fill comes before the drawing, so places the graphic leaves untouched come out
    // white. The const_cast is there because Draw is not a const method.
    B.SetPixelFormat(pf24bit);
    B.SetSize(AGraphic.GetWidth(), AGraphic.GetHeight());
    B.GetCanvas().FillRect({0, 0, B.GetWidth(), B.GetHeight()}, TBrushSpec::Solid(clWhite));
    const_cast<TGraphic&>(AGraphic).Draw(B.GetCanvas(), {0, 0, B.GetWidth(), B.GetHeight()});
  }
}

// A metafile of the bitmap's size that draws its pixels with the raster operation.
std::unique_ptr<TMetafile> MetafileOfBitmap(TBitmap& ABitmap, uint32_t ARop) {
  // The canvas records into the metafile it was made on, so Finish has to come before the metafile
  // is handed out. One pixel of the bitmap is one unit of the metafile's width and height.
  auto M = std::make_unique<TMetafile>();
  const int32_t W = ABitmap.GetWidth(), H = ABitmap.GetHeight();
  M->SetWidth(W);
  M->SetHeight(H);
  TMetafileCanvas C(*M);
  C.StretchPixels({0, 0, W, H}, ABitmap.GetCanvas().GetPixels(), {0, 0, W, H}, ARop);
  C.Finish();
  return M;
}

[[noreturn]] void RaiseOle(uint32_t ACode) {
  char Text[64];
  std::snprintf(Text, sizeof Text, "OLE error %.8X", unsigned(ACode));
  throw EOleError(Text);
}

constexpr uint32_t DV_E_FORMATETC = 0x80040064;
constexpr uint32_t STG_E_CANTSAVE = 0x80030103;

} // namespace

// The corners run from the frame's first point along X, then up, and back along X, all at Z 0. For
// points (0,0) and (4,3) they are (0,0), (4,0), (4,3), (0,3).
void FillOleFrameHeader(const TkvDXFOle2Frame& AFrame, uint32_t AFrameId,
                        TkvOleFrameHeader& AHeader) {
  TdwgOleFrameHeaderFields F;
  const TFPoint P = AFrame.GetPoint(), Q = AFrame.GetPoint1();
  F.Corners[0] = {P.X, P.Y, 0};
  F.Corners[1] = {Q.X, P.Y, 0};
  F.Corners[2] = {Q.X, Q.Y, 0};
  F.Corners[3] = {P.X, Q.Y, 0};
  F.FrameId = AFrameId;
  // Flips the lowest bit only: a descriptor of 0 is written as 1, and 1 as 0.
  F.TileMode = uint32_t(AFrame.GetTileModeDescriptor()) ^ 1u;
  F.Aspect = AFrame.GetAspect();
  F.ObjectSize = uint32_t(AFrame.GetBinaryData().size());
  TkvDWGBits B;
  TkvDWGRecordWriteIO Out(B, 0);
  DescribeOleFrameHeader(Out, F);
  // The fields are written to a bit buffer first, and at most the header's size is copied, so a
  // shorter record leaves zeros at the end and a longer one is cut.
  AHeader.fill(0);
  std::copy_n(B.Data(), std::min<size_t>(B.Size(), AHeader.size()), AHeader.begin());
}

// Accepts the formats 2 (bitmap), 3 (metafile) and 14 (enhanced metafile) and raises EOleError for
// others. AData is emptied first and filled only after the compound file is saved, so it stays
// empty when something raises. The default extent comes from the pixels: 96 pixels give 2540, 100
// pixels give 2646. The two metafile formats replace it with the metafile's own size.
void MakeStaticOleData(const TGraphic& AGraphic, uint16_t AFormat, std::string& AData) {
  AData.clear();
  std::vector<uint8_t> Picture;
  uint32_t ClipFormat = 0;
  // Extents in 0.01 mm at 96 pixels per inch.
  TSize Extent{int32_t(std::lround(AGraphic.GetWidth() * 2540.0 / 96)),
               int32_t(std::lround(AGraphic.GetHeight() * 2540.0 / 96))};
  const auto* Meta = dynamic_cast<const TMetafile*>(&AGraphic);
  switch (AFormat) {
  case 2: {
    TBitmap B;
    BitmapOfGraphic(AGraphic, B);
    uint16_t Format = 0;
    B.SaveToClipboardFormat(Format, Picture);
    ClipFormat = 8; // the bitmap handed out is stored device-independent
    break;
  }
  case 3: {
    // Declared outside the if because Meta points into it until the picture has been converted
    // below.
    std::unique_ptr<TMetafile> Drawn;
    if (!Meta) {
      TBitmap B;
      BitmapOfGraphic(AGraphic, B);
      Drawn = MetafileOfBitmap(B, SRCCOPY);
      Meta = Drawn.get();
    }
    Extent = {Meta->GetMMWidth(), Meta->GetMMHeight()};
    Picture = EmfToWmf(Meta->GetData(), 8, false);
    ClipFormat = 3;
    break;
  }
  case 14:
    // Unlike format 3, this one makes no metafile from other graphics; the caller has to pass one.
    if (!Meta) RaiseOle(DV_E_FORMATETC);
    Extent = {Meta->GetMMWidth(), Meta->GetMMHeight()};
    Picture = Meta->GetData();
    ClipFormat = 14;
    break;
  default:
    RaiseOle(DV_E_FORMATETC);
  }
  TCompoundFileWriter W;
  const TCompoundClassID& Class = AFormat == 2    ? StaticDibID
                                  : AFormat == 14 ? StaticEnhMetafileID
                                                  : StaticMetafileID;
  // The empty path names the root of the compound file. The same class is repeated in the CompObj
  // stream, so both must be chosen by the same format.
  W.SetClassID("", Class);
  const std::vector<uint8_t> Ole = OleStream();
  W.AddStream("\x01Ole", Ole);
  const std::vector<uint8_t> CompObj =
      AFormat == 2    ? CompObjStream(Class, "Picture (Device Independent Bitmap)", 8, "StaticDib")
      : AFormat == 14 ? CompObjStream(Class, "Picture (Enhanced Metafile)", 14, "StaticEnhMetafile")
                      : CompObjStream(Class, "Picture (Metafile)", 3, "StaticMetafile");
  // The literal is split because C is a hexadecimal digit: written in one piece, the escape would
  // take it in and the name would lose its leading byte 1. The O of "Ole" above is no such digit.
  W.AddStream("\x01"
              "CompObj",
              CompObj);
  const std::vector<uint8_t> Contents =
      MakeOlePresentation(ClipFormat, DVASPECT_CONTENT, Extent, Picture);
  W.AddStream("CONTENTS", Contents);
  std::vector<uint8_t> Bytes;
  if (!W.Save(Bytes)) RaiseOle(STG_E_CANTSAVE);
  AData.assign(Bytes.begin(), Bytes.end());
}

// ---- images as frames ----

namespace {

constexpr uint32_t cSourceCopy = 0xCC0020;

// The W x H pixels of ASource from (AX, AY) into ADest, in ASource's pixel format.
void CopyTile(const TBitmap& ASource, int32_t AX, int32_t AY, int32_t AW, int32_t AH,
              TBitmap& ADest) {
  // Reset gives the tile its format and size, so one bitmap can serve for tiles of different
  // sizes. The colour table is copied because the pixels of a palette bitmap are only indexes into
  // it.
  ADest.Reset(ASource.GetPixelFormat(), AW, AH);
  if (!ASource.GetColorTable().empty()) ADest.SetColorTable(ASource.GetColorTable());
  const int Bits = ASource.GetBitsPerPixel();
  for (int32_t Y = 0; Y < AH; ++Y) {
    const uint8_t* From = ASource.GetScanLine(AY + Y);
    uint8_t* To = ADest.GetScanLine(Y);
    if (Bits >= 8) {
      const size_t Bytes = size_t(Bits / 8);
      std::memcpy(To, From + size_t(AX) * Bytes, size_t(AW) * Bytes);
      continue;
    }
    // Pixels of 1 or 4 bits, the leftmost in the high bits of a byte.
    const int PerByte = 8 / Bits;
    const unsigned Mask = (1u << Bits) - 1;
    // The pixels are merged in with OR below, so the row must start at zero.
    std::memset(To, 0, size_t(ADest.GetRowSize()));
    for (int32_t X = 0; X < AW; ++X) {
      const int32_t S = AX + X;
      // With 4 bits, source pixel 3 lies in byte 1 and is shifted by 8 - 4 * 2 = 0, the low half.
      // With 1 bit, pixel 10 lies in byte 1 and is shifted by 5. A tile may therefore start in the
      // middle of a byte.
      const unsigned V = (From[S / PerByte] >> (8 - Bits * (S % PerByte + 1))) & Mask;
      To[X / PerByte] |= uint8_t(V << (8 - Bits * (X % PerByte + 1)));
    }
  }
  ADest.PixelsChanged();
}

double Length(const TFPoint& A) {
  return std::sqrt(A.X * A.X + A.Y * A.Y + A.Z * A.Z);
}

// The state shared by the frames of one image: where they go, the box around the image, and the
// drawing units per pixel. It owns none of the objects it points to, and Callback is a reference
// that must outlive it.
struct TFrameMaker {
  TkvDXFImageEnt* Image;
  TkvDWGExportDataClass* Data;
  TkvOleFrameList* List;
  bool SetHandles;
  const TkvOleFrameCallback& Callback;
  TFRect Box;
  double SX = 0, SY = 0;
  // The answer of the latest callback; it stays true when there is no callback.
  bool Result = true;

  // One frame of the tile graphic, lower-left corner at column offset AX and the tile's bottom
  // AY below the box's top (both in drawing units).
  void Add(const TGraphic& ATile, uint16_t AFormat, double AX, double AYBottom, double AW,
           double AH) {
    auto F = MakeEntity<TkvDXFOle2Frame>();
    F->AssignEntity(Image);
    if (SetHandles) {
      // The frame takes the handle of the group member at the current index. Without export data
      // the index is 0, and without a group, or past its last member, the image's own handle is
      // used.
      const int32_t G = Data ? Data->GetGroupIndex() : 0;
      TkvDXFGroup* Group = Image->IsGroupNeeded() ? Image->GetGroup() : nullptr;
      TkvDXFEntity* Member = Group && G < Group->GetCount() ? Group->GetEntity(G) : nullptr;
      F->SetHandle(Member ? Member->GetHandle() : Image->GetHandle());
    }
    F->SetAspect(1);
    std::string Bytes;
    MakeStaticOleData(ATile, AFormat, Bytes);
    F->SetBinaryData(std::move(Bytes));
    // With the box's top at 100 and a tile of height 30 whose bottom lies 30 below it, the frame
    // runs from Y 70 to Y 100.
    const TFPoint P{Box.Left + AX, Box.Top - AYBottom, Box.Z1};
    F->SetPoint(P);
    F->SetPoint1({P.X + AW, P.Y + AH, Box.Z1});
    // The frame is freed after the callback also when it raises, unless the list takes it.
    if (Callback) Result = Callback(F.get(), Data);
    // Moved on only after the callback, which thus still sees the index of the frame it is
    // writing. It counts also when no handles are set.
    if (Data) Data->SetGroupIndex(Data->GetGroupIndex() + 1);
    if (List) List->push_back(std::move(F));
  }
};

} // namespace

// Returns true when there is nothing to write, such as an empty graphic. A metafile of allowed
// size becomes one frame; everything else is turned into pixels and cut into tiles.
bool ConvertGraphicToOleFrames(TkvDXFImageEnt* AImage, const TGraphic& ASource,
                               TkvDWGExportDataClass* AData, TkvOleFrameList* AList,
                               bool ASetHandles, const TkvOleFrameCallback& ACallback) {
  if (ASource.GetEmpty()) return true;
  const TFPoint P = AImage->GetPoint(), P1 = AImage->GetPoint1(), P2 = AImage->GetPoint2(),
                P3 = AImage->GetPoint3();
  const TFPoint U{P1.X - P.X, P1.Y - P.Y, P1.Z - P.Z}, V{P2.X - P.X, P2.Y - P.Y, P2.Z - P.Z};
  double Angle1 = GetAngleOfVector(P, P1), Angle2 = GetAngleOfVector(P, P2);
  // Angles are in degrees. Those next to 0, 360 or 90 are snapped, so rounding in the corner
  // points does not count as a turn.
  if (IsAlmostZero(Angle1) || IsAlmostZero(Angle1 - 360)) Angle1 = 0;
  if (IsAlmostZero(Angle2 - 90)) Angle2 = 90;
  TFRect Box{P.X, P.Y, P.Z, P.X, P.Y, P.Z};
  for (const TFPoint& C : {P1, P2, P3}) {
    Box.Left = std::min(Box.Left, C.X);
    Box.Right = std::max(Box.Right, C.X);
    Box.Bottom = std::min(Box.Bottom, C.Y);
    Box.Top = std::max(Box.Top, C.Y);
    Box.Z1 = std::min(Box.Z1, C.Z);
    Box.Z2 = std::max(Box.Z2, C.Z);
  }
  TFrameMaker Maker{AImage, AData, AList, ASetHandles, ACallback, Box};
  // Drawing units per pixel of the source, used for the single metafile frame; the tiles get new
  // scales once the pixels have been turned.
  Maker.SX = Length(U) / ASource.GetWidth();
  Maker.SY = Length(V) / ASource.GetHeight();

  uint16_t Format = 3;
  if (auto* M = dynamic_cast<const TMetafile*>(&ASource)) {
    // A metafile that is too large keeps this format but falls through to the tiles, each of which
    // is then drawn into a metafile of its own.
    Format = 14;
    if (IsMetafileSizeAllowed(M->GetData().data(), M->GetData().size())) {
      Maker.Add(*M, 14, 0, M->GetHeight() * Maker.SY, M->GetWidth() * Maker.SX,
                M->GetHeight() * Maker.SY);
      return Maker.Result;
    }
  } else if (dynamic_cast<const TBitmap*>(&ASource) || dynamic_cast<const TkvBitmap*>(&ASource)) {
    Format = 2;
  }

  TkvBitmap B2;
  B2.Assign(ASource);
  if (B2.GetEmpty()) return true;
  // Quarter turns are taken out of the pixels, so that every frame stands upright.
  const int32_t K = int32_t(std::nearbyint(Angle1)) / 90;
  bool Odd = false;
  // Only whole quarter turns count: 90 gives K = 1 and a rotation by 270, while 45 gives K = 0 and
  // 100 is 10 away from 90, so both leave the pixels as they are.
  if (std::fabs(K * 90 - Angle1) <= 1e-9 * std::max(1.0, std::fabs(Angle1)) &&
      (Angle1 != 0 || Angle2 != 90) && K != 0) {
    B2.Rotate(360 - 90 * K);
    Odd = (K & 1) != 0;
  }
  const uint32_t Rop = B2.GetROPCode();
  TBitmap B3;
  B2.AssignTo(B3);
  // The picture's edges along X and Y once turned: after an odd number of quarter turns the V
  // edge lies along X.
  const double ExtX = Odd ? Length(V) : Length(U), ExtY = Odd ? Length(U) : Length(V);
  // Take 200 x 100 pixels with edges of 20 and 10 units, turned by 90 degrees: the bitmap is now
  // 100 x 200, so X gets 10 / 100 and Y gets 20 / 200, both 0.1 units per pixel.
  Maker.SX = ExtX / B3.GetWidth();
  Maker.SY = ExtY / B3.GetHeight();

  TPoint Tile{}, Last{};
  // Last holds the index of the last column and row, not their number, so the loops below include
  // it.
  CalcImageTiles(B3.GetWidth(), B3.GetHeight(), B3.GetPixelFormat(), Tile, Last);
  if (Last.X < 0 || Last.Y < 0 || Tile.X <= 0 || Tile.Y <= 0) return true;
  TBitmap B4;
  for (int32_t I = 0; I <= Last.X; ++I)
    for (int32_t J = 0; J <= Last.Y; ++J) {
      const int32_t X0 = I * Tile.X, Y0 = J * Tile.Y;
      // The last column and row take what is left: a width of 1000 in tiles of 400 gives 400, 400
      // and 200.
      const int32_t W = I == Last.X ? B3.GetWidth() - X0 : Tile.X;
      const int32_t H = J == Last.Y ? B3.GetHeight() - Y0 : Tile.Y;
      if (W <= 0 || H <= 0) continue;
      CopyTile(B3, X0, Y0, W, H, B4);
      // Pixel rows count from the top, while Add wants the distance of the tile's lower edge from
      // the box's top, hence Y0 + H.
      const double X = X0 * Maker.SX, YBottom = (Y0 + H) * Maker.SY;
      if (Format == 2) {
        Maker.Add(B4, 2, X, YBottom, W * Maker.SX, H * Maker.SY);
      } else {
        // The metafile carries the bitmap's raster operation along; a tile stored as a plain
        // bitmap has no place for it.
        const std::unique_ptr<TMetafile> M = MetafileOfBitmap(B4, Rop);
        Maker.Add(*M, Format, X, YBottom, W * Maker.SX, H * Maker.SY);
      }
    }
  return Maker.Result;
}

bool ConvertImageToOleFrames(TkvDXFImageEnt* AImage, TkvCADImage* APicture,
                             TkvDWGExportDataClass* AData, TkvOleFrameList* AList, bool ASetHandles,
                             const TkvOleFrameCallback& ACallback) {
  if (!AImage) return true;
  const bool Prepared = AImage->PrepareExport(APicture);
  // Undoes the preparation on every way out, also when a callback raises, but only if it took
  // place.
  TScopeExit Finish([&] {
    if (Prepared) AImage->PrepareExport(nullptr);
  });
  TPicture* Picture = AImage->GetPicture();
  TGraphic* Graphic = Picture ? Picture->GetGraphic() : nullptr;
  if (!Graphic || Graphic->GetEmpty()) return true;
  const std::unique_ptr<TBitmap> Rendered = RenderImageWithGDIPlus(AImage);
  // The rendering may have turned the picture's graphic into an engine bitmap.
  Graphic = Picture->GetGraphic();
  // Rendered owns the bitmap that Source may refer to, so it has to live until the conversion is
  // done.
  const TGraphic& Source = Rendered ? static_cast<const TGraphic&>(*Rendered) : *Graphic;
  return ConvertGraphicToOleFrames(AImage, Source, AData, AList, ASetHandles, ACallback);
}

// Returns a 24-bit copy of the picture on white in its own pixel size, or null for a metafile, a
// missing picture or a failure. Null is no error: the caller then goes on with the original
// graphic.
std::unique_ptr<TBitmap> RenderImageWithGDIPlus(TkvDXFImageEnt* AImage) {
  TPicture* Picture = AImage ? AImage->GetPicture() : nullptr;
  TGraphic* Graphic = Picture ? Picture->GetGraphic() : nullptr;
  if (!Graphic || dynamic_cast<TMetafile*>(Graphic)) return nullptr;
  try {
    AImage->CreateGDIPImage();
    TkvGDIPlusImage* Image = AImage->GetGDIPImage();
    // Fetched again because creating the GDI+ image may replace the picture's graphic.
    Graphic = Picture->GetGraphic();
    if (!Image || !Graphic) return nullptr;
    const int32_t W = Graphic->GetWidth(), H = Graphic->GetHeight();
    if (W <= 0 || H <= 0) return nullptr;
    auto B = std::make_unique<TBitmap>(W, H, pf24bit);
    B->GetCanvas().FillRect({0, 0, W, H}, TBrushSpec::Solid(clWhite));
    std::unique_ptr<TkvGDIPlusImageAttributes> Attr;
    if (auto* K = dynamic_cast<TkvBitmap*>(Graphic);
        K && (AImage->GetTransparency() || K->GetROPCode() != cSourceCopy)) {
      Attr = std::make_unique<TkvGDIPlusImageAttributes>();
      // TColor keeps red in the low byte, ARGB keeps blue there: 0xFF8040 becomes red 0x40, green
      // 0x80, blue 0xFF. Low and high key are equal, so only this exact colour is left out and
      // shows the white below.
      const TColor C = AImage->GetTransparentColor();
      const uint32_t Key =
          GPColorFromARGB(255, uint8_t(C & 0xFF), uint8_t((C >> 8) & 0xFF), uint8_t(C >> 16));
      Attr->SetColorKey(Key, Key);
    }
    {
      // The inner block ends the graphics object before the canvas it draws on is released.
      TkvGDIPlusGraphics G(&B->GetCanvas());
      // Pixel for pixel: the tiles must hold the picture's own pixels.
      G.SetInterpolationMode(InterpolationModeNearestNeighbor);
      // Samples at pixel centres; without it nearest-neighbour drawing would be shifted by half a
      // pixel.
      G.SetPixelOffsetMode(PixelOffsetModeHalf);
      const Status S = G.DrawImage(Image, TkvGRectF{0, 0, float(W), float(H)}, 0, 0, float(W),
                                   float(H), UnitPixel, Attr.get());
      if (S == OutOfMemory || S != Ok) return nullptr;
    }
    B->FreeCanvas();
    return B;
  } catch (const std::exception&) {
    return nullptr;
  }
}
