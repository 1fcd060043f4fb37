// Metafile images of the vector graphics stand-in: enhanced metafile pictures drawn by the
// platform's metafile player onto a transparent surface of the destination's pixels, which then
// goes the way of a bitmap (colour adjustments, clip, parallelogram).
#include "platform/Exception.h"
#include "platform/GdiPlusFlat.h"
#include "platform/GdiPlusNative.h"
#include "platform/Metafile.h"
#include "platform/MetafileRecords.h"
#include "platform/ScopeExit.h"
#include "platform/Streams.h"
#include "platform/Text.h"
#include "platform/WindowsMetafile.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

using namespace gpi;

namespace {

// Wraps enhanced metafiles in native image objects, draws them, answers their headers and replays
// their records through a callback. Classic metafiles are translated to enhanced ones on loading,
// so one drawing path serves both, and their own header travels beside the translated picture. The
// loaders fill a TLoaded, which becomes either an image or a header answer. Turning an image
// changes its orientation matrix and size but not its records, and drawing inverts that matrix.
// Enumeration lends the image a record buffer through Played, and records can be added while that
// pointer is set.
constexpr uint32_t EmfPlusSignature = 0x2B464D45; // "EMF+" in a comment record
constexpr uint32_t EmfPlusHeaderType = 0x4001;

// The header of valid metafile bytes, with the bounds in device pixels as the player places the
// frame.
MetafileHeaderRecord ReadHeader(std::span<const uint8_t> Bytes) {
  using namespace emf;
  MetafileHeaderRecord H;
  ENHMETAHEADER3& E = H.Header.EmfHeader;
  // Copies a full ENHMETAHEADER3, so Bytes must hold at least that much.
  std::memcpy(&E, Bytes.data(), sizeof(E));
  H.Type_ = MetafileTypeEmf;
  H.Size = E.nBytes;
  H.Version = E.nVersion;
  // The frame is in hundredths of a millimetre, 2540 to the inch, so these factors are pixels per
  // hundredth, at 96 dpi unless the device sizes are usable. A device of 1920 pixels over 508 mm
  // gives 1920 / 50800, which times 2540 is again 96 dpi.
  double PxX = 96.0 / 2540, PxY = 96.0 / 2540;
  if (E.szlDevice[0] > 0 && E.szlDevice[1] > 0 && E.szlMillimeters[0] > 0 &&
      E.szlMillimeters[1] > 0) {
    PxX = double(E.szlDevice[0]) / (E.szlMillimeters[0] * 100.0);
    PxY = double(E.szlDevice[1]) / (E.szlMillimeters[1] * 100.0);
  }
  H.DpiX = float(PxX * 2540);
  H.DpiY = float(PxY * 2540);
  // Clamped before rounding, because a result outside int32_t would not survive the cast.
  auto Px = [](double V) { return int32_t(std::lrint(std::clamp(V, -1e9, 1e9))); };
  const TRectL& F = E.rclFrame;
  int32_t X0 = Px(F.Left * PxX), Y0 = Px(F.Top * PxY), X1 = Px(F.Right * PxX),
          Y1 = Px(F.Bottom * PxY);
  // An empty or inverted frame falls back to the bounds. Their right and bottom edges are
  // inclusive, hence the added 1: bounds from 0 to 99 are 100 pixels wide.
  if (X1 <= X0 || Y1 <= Y0) {
    const TRectL& B = E.rclBounds;
    X0 = B.Left, Y0 = B.Top, X1 = Px(B.Right + 1.0), Y1 = Px(B.Bottom + 1.0);
  }
  H.X = X0, H.Y = Y0;
  // The difference is taken in 64 bits because Left and Top of the bounds arrive unclamped and
  // could overflow a 32-bit subtraction.
  H.Width = std::max(0, int32_t(std::clamp(int64_t(X1) - X0, int64_t(0), int64_t(INT32_MAX))));
  H.Height = std::max(0, int32_t(std::clamp(int64_t(Y1) - Y0, int64_t(0), int64_t(INT32_MAX))));
  H.LogicalDpiX = H.LogicalDpiY = 96;
  // A first record that carries an extended header makes an extended metafile.
  const size_t First = U32(Bytes, 4);
  // First is the size of the header record, hence the offset of the second record. The 12 bytes
  // checked here cover its type, its size and the comment's data length.
  if (First + 12 <= Bytes.size() && U32(Bytes, First) == emf::GDICOMMENT) {
    const size_t Size = U32(Bytes, First + 4);
    // 40 bytes reach to the end of the horizontal logical resolution at offset 36. The vertical
    // one at offset 40 needs 44 bytes, so a shorter record reuses the horizontal value.
    if (Size >= 40 && First + Size <= Bytes.size() && U32(Bytes, First + 12) == EmfPlusSignature &&
        (U32(Bytes, First + 16) & 0xFFFF) == EmfPlusHeaderType) {
      const uint32_t Flags = U32(Bytes, First + 16) >> 16;
      H.Type_ = (Flags & 1) ? MetafileTypeEmfPlusDual : MetafileTypeEmfPlusOnly;
      H.Version = U32(Bytes, First + 28);
      H.EmfPlusFlags = U32(Bytes, First + 32);
      H.LogicalDpiX = I32(Bytes, First + 36);
      H.LogicalDpiY = Size >= 44 ? I32(Bytes, First + 40) : H.LogicalDpiX;
      H.EmfPlusHeaderSize = int32_t(U32(Bytes, First + 20));
    }
  }
  return H;
}

// The pixel memory of an image surface, for a device context that draws on it.
uint8_t* SurfacePixels(cairo_surface_t* S) {
  // Flushing finishes cairo's pending drawing before the memory is touched directly. Callers mark
  // the surface dirty afterwards, so that cairo notices the new pixels.
  cairo_surface_flush(S);
  return cairo_image_surface_get_data(S);
}

// Takes shared ownership of the picture and sizes the image from its header. A picture whose frame
// and bounds give no area is refused, so images made here have a positive width and height, which
// RenderMetafile divides by.
Status NewMetafileImage(std::shared_ptr<const TMetafile> M, TNativeImage** Out) {
  if (!Out) return InvalidParameter;
  if (!M || M->GetEmpty()) return InvalidParameter;
  MetafileHeaderRecord H = ReadHeader(M->GetData());
  if (H.Width <= 0 || H.Height <= 0) return InvalidParameter;
  TNativeImage I;
  I.Type = ImageTypeMetafile;
  I.Metafile = std::move(M);
  I.X = H.X, I.Y = H.Y, I.Width = H.Width, I.Height = H.Height;
  I.DpiX = H.DpiX, I.DpiY = H.DpiY;
  I.PixelFormat = PixelFormat32bppRGB;
  I.RawFormat = ImageFormatEMF;
  *Out = new (std::nothrow) TNativeImage(std::move(I));
  // The allocation does not throw, so a failure leaves null in *Out and is reported as a status.
  return *Out ? Ok : OutOfMemory;
}

// A picture read from a file or stream: enhanced, or translated from a classic metafile whose
// header it keeps.
struct TLoaded {
  std::shared_ptr<TMetafile> M;
  // Set for a classic source. When empty, the header is read from the bytes of M instead.
  std::optional<MetafileHeaderRecord> Classic;
};

// Classic records (no placeable header) over a box: the placeable header given, else the
// records' own window.
Status TranslateClassic(std::span<const uint8_t> Wmf, const WmfPlaceableFileHeader* Given,
                        TLoaded& Out) {
  // The bad_alloc handler must stay first, since std::exception would catch it too and turn a
  // memory shortage into InvalidParameter.
  try {
    TWmfPlaceable Box;
    if (Given)
      Box = TWmfPlaceable{Given->Left, Given->Top, Given->Right, Given->Bottom, Given->Inch};
    else if (!WmfWindowBox(Wmf, Box))
      return InvalidParameter;
    // A header without a scale counts as 1440 units to the inch.
    if (Box.Inch == 0) Box.Inch = 1440;
    if (Box.Right <= Box.Left || Box.Bottom <= Box.Top) return InvalidParameter;
    auto M = std::make_shared<TMetafile>();
    M->SetData(WmfToEmf(Wmf, Box));
    MetafileHeaderRecord H;
    H.Type_ = Given ? MetafileTypeWmfPlaceable : MetafileTypeWmf;
    std::memcpy(&H.Header.WmfHeader, Wmf.data(), sizeof(TMetaHeader));
    // mtSize counts 16-bit words, so it is doubled to get bytes. The 64-bit product is capped
    // because a count from 0x80000000 up would wrap in 32 bits.
    H.Size = uint32_t(std::min<uint64_t>(uint64_t(H.Header.WmfHeader.mtSize) * 2, UINT32_MAX));
    H.Version = H.Header.WmfHeader.mtVersion;
    // Position and size stay in the box's own units, with units per inch as the resolution: a box
    // 2880 wide at 1440 to the inch reads as 2 inches.
    H.DpiX = H.DpiY = Box.Inch;
    H.X = Box.Left, H.Y = Box.Top, H.Width = Box.Right - Box.Left, H.Height = Box.Bottom - Box.Top;
    // Out is filled after the steps that can throw, so a failed translation leaves it as it was.
    Out.M = std::move(M);
    Out.Classic = H;
    return Ok;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  } catch (const std::exception&) {
    return InvalidParameter;
  }
}

// An enhanced metafile read by the platform's reader, or a classic one (placeable when it starts
// with that header, else over the header Given or its window).
Status LoadMetafile(TStream& Stream, TLoaded& Out, const WmfPlaceableFileHeader* Given = nullptr) {
  try {
    std::vector<uint8_t> Head(emf::HeaderMinSize);
    // The start is remembered and restored because the bytes read here just decide the format. The
    // real readers then begin at the same place, which need not be the start of the stream.
    const int64_t Start = Stream.GetPosition();
    const int64_t Got = Stream.Read(Head.data(), int64_t(Head.size()));
    Stream.SetPosition(Start);
    // Limited to the bytes actually read, so a short stream is not judged by the zeros that fill
    // the rest of Head. A negative count becomes an empty span.
    const std::span<const uint8_t> H(Head.data(), size_t(std::max<int64_t>(Got, 0)));
    if (IsEmfSignature(H)) {
      auto M = std::make_shared<TMetafile>();
      M->LoadFromStream(Stream);
      Out.M = std::move(M);
      return Ok;
    }
    const bool Placeable = IsWmfPlaceable(H);
    // Matches a type word of 1 or 2 followed by a header length of 9 words.
    const bool Classic = H.size() >= 4 && (H[0] == 1 || H[0] == 2) && H[1] == 0 && H[2] == 9;
    if (!Placeable && !Classic) return UnknownImageFormat;
    // Everything from the start position to the end of the stream is taken as the metafile. The
    // limit is tested before the buffer is allocated.
    const int64_t Size = Stream.GetSize() - Start;
    if (Size > MaxMetafileBytes) return OutOfMemory;
    std::vector<uint8_t> Bytes(size_t(std::max<int64_t>(Size, 0)));
    Stream.ReadBuffer(Bytes.data(), int64_t(Bytes.size()));
    if (!Placeable) return TranslateClassic(Bytes, Given, Out);
    WmfPlaceableFileHeader Own;
    // The placeable header precedes the classic records, so it is copied out and skipped. A header
    // given by the caller wins over the one in the stream.
    std::memcpy(&Own, Bytes.data(), sizeof(Own));
    return TranslateClassic(std::span<const uint8_t>(Bytes).subspan(WmfPlaceableSize),
                            Given ? Given : &Own, Out);
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  } catch (const std::exception&) {
    return InvalidParameter;
  }
}

// A failure to open answers FileNotFound, while trouble with the content keeps the status of
// LoadMetafile. The file is closed on return.
Status LoadMetafileFile(const char16_t* FileName, TLoaded& Out,
                        const WmfPlaceableFileHeader* Given = nullptr) {
  if (!FileName) return InvalidParameter;
  std::unique_ptr<TFileStream> F;
  try {
    F = std::make_unique<TFileStream>(Utf16ToUtf8(FileName), TFileMode::fmOpenRead);
  } catch (const std::exception&) {
    return FileNotFound;
  }
  return LoadMetafile(*F, Out, Given);
}

// Callers pass the load as the second argument. That works because L is a reference: the load has
// filled the same object by the time this body reads it. On failure Header is left untouched.
Status HeaderOf(const TLoaded& L, Status S, MetafileHeaderRecord* Header) {
  if (S != Ok) return S;
  *Header = L.Classic ? *L.Classic : ReadHeader(L.M->GetData());
  return Ok;
}

// Moves the picture alone out of L, so Classic can still be read afterwards. The image keeps the
// pixel size of the translated picture but reports the classic format and resolution.
Status NewLoadedImage(TLoaded&& L, TNativeImage** Out) {
  Status S = NewMetafileImage(std::move(L.M), Out);
  if (S == Ok && L.Classic) {
    (*Out)->Classic = L.Classic;
    (*Out)->RawFormat = ImageFormatWMF;
    (*Out)->DpiX = L.Classic->DpiX, (*Out)->DpiY = L.Classic->DpiY;
  }
  return S;
}

// Appends a record of a type and its bytes after the type and size words.
void AppendRecord(std::vector<uint8_t>& Out, uint32_t Type, const uint8_t* Data, size_t Size) {
  // Records are padded with zeros to a multiple of 4: 5 data bytes give (8 + 5 + 3) / 4 * 4 = 16.
  // The stored size includes the padding, so the next record is found by adding it.
  const size_t Total = (8 + Size + 3) / 4 * 4;
  const size_t At = Out.size();
  // Growing may move the buffer, so Data must not point into Out.
  Out.resize(At + Total, 0);
  std::memcpy(Out.data() + At, &Type, 4);
  const uint32_t Size32 = uint32_t(Total);
  std::memcpy(Out.data() + At + 4, &Size32, 4);
  if (Size) std::memcpy(Out.data() + At + 8, Data, Size);
}

} // namespace

namespace gpi {

// Finds the whole pixels touched by the box around four corners, cut to the surface. Corners from
// 10.4 to 20.2 give 10 to 21. It answers false for an empty result or a corner that is not finite,
// and in the latter case the outputs are not set.
bool DevicePixelsUnder(const TNativeGraphics& G, const double X[4], const double Y[4], int32_t& L,
                       int32_t& T, int32_t& R, int32_t& B) {
  // Starts as an inverted box, which also limits the result. On a surface 100 wide, corners from
  // 150 to 200 leave X0 at 100, so L and R are both 100 and nothing is covered.
  double X0 = G.Width, Y0 = G.Height, X1 = 0, Y1 = 0;
  for (int I = 0; I < 4; ++I) {
    if (!std::isfinite(X[I]) || !std::isfinite(Y[I])) return false;
    X0 = std::min(X0, X[I]), Y0 = std::min(Y0, Y[I]);
    X1 = std::max(X1, X[I]), Y1 = std::max(Y1, Y[I]);
  }
  L = int32_t(std::max(0.0, std::floor(X0)));
  T = int32_t(std::max(0.0, std::floor(Y0)));
  R = int32_t(std::min(double(G.Width), std::ceil(X1)));
  B = int32_t(std::min(double(G.Height), std::ceil(Y1)));
  return R > L && B > T;
}

// Takes over the bytes and turns exceptions into a status, so callers need no handler of their
// own.
Status MetafileFromBytes(std::vector<uint8_t> Bytes, TNativeImage** Image) {
  try {
    auto M = std::make_shared<TMetafile>();
    M->SetData(std::move(Bytes));
    return NewMetafileImage(std::move(M), Image);
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  } catch (const std::exception&) {
    return InvalidParameter;
  }
}

namespace {
// Maps the image's turned pixel space back to the picture as recorded, both measured from 0, 0.
// Drawing needs the opposite direction and inverts it.
TAffine Orientation(const TNativeImage& I) {
  const double* O = I.Orient;
  return {O[0], O[1], O[2], O[3], O[4], O[5]};
}

// The picture's own size: the image's, unless a quarter turn swapped it.
void PictureSize(const TNativeImage& I, int32_t& W, int32_t& H) {
  // Orient is built from quarter turns and mirrors, so its first entry is exactly 0 after an odd
  // number of quarter turns, and comparing with 0 is exact.
  const bool Swapped = I.Orient[0] == 0;
  W = Swapped ? I.Height : I.Width;
  H = Swapped ? I.Width : I.Height;
}

// From the picture's space (frame at X, Y) to the image's.
TAffine PictureToImage(const TNativeImage& I) {
  TAffine Inv;
  Invert(Orientation(I), Inv);
  // The orientation works around 0, 0, so the frame corner is moved there first and moved back
  // after the turn.
  TAffine In{1, 0, 0, 1, -double(I.X), -double(I.Y)}, Out{1, 0, 0, 1, double(I.X), double(I.Y)};
  return Then(Then(In, Inv), Out);
}
} // namespace

void TurnMetafile(TNativeImage& Image, int32_t Type) {
  // The low two bits count clockwise quarter turns and bit 4 asks for a mirror: type 5 is one
  // turn, then a mirror. W and H are the sizes before this turn.
  const int32_t Turns = Type & 3, W = Image.Width, H = Image.Height;
  const int32_t NW = Turns & 1 ? H : W;
  // The new pixel space to the old one: mirror first, then turn back.
  TAffine Flip;
  // The mirror applies to the turned picture, so it reflects across the new width NW.
  if (Type & 4) Flip.A = -1, Flip.E = NW;
  TAffine Turn;
  switch (Turns) {
  case 1: // clockwise: the old left column is the new top row
    // Sends new (x, y) to old (y, H - x). With a height of 50, new (50, 0) comes from old (0, 0),
    // so the old top left corner ends at the top right.
    Turn = {0, -1, 1, 0, 0, double(H)};
    break;
  case 2:
    Turn = {-1, 0, 0, -1, double(W), double(H)};
    break;
  case 3:
    Turn = {0, 1, -1, 0, double(W), 0};
    break;
  default:
    break;
  }
  // The earlier orientation goes last, so repeated turns add up and the matrix still leads back to
  // the recorded picture.
  const TAffine O = Then(Then(Flip, Turn), Orientation(Image));
  const double New[6] = {O.A, O.B, O.C, O.D, O.E, O.F};
  std::copy(New, New + 6, Image.Orient);
  if (Turns & 1) {
    std::swap(Image.Width, Image.Height);
    std::swap(Image.DpiX, Image.DpiY);
  }
}

Status DrawMetafile(TNativeGraphics& G, const TNativeImage& Image, const TAffine& SrcToWorld,
                    const TkvGRectF& Src, const TNativeImageAttr* Attr) {
  const TAffine T = Then(SrcToWorld, WorldToDevice(G));
  double Cx[4], Cy[4];
  // The corners run around the source rectangle in order, so the path built from them below does
  // not cross itself.
  const double Sx[4] = {Src.X, double(Src.X) + Src.Width, double(Src.X) + Src.Width, Src.X};
  const double Sy[4] = {Src.Y, Src.Y, double(Src.Y) + Src.Height, double(Src.Y) + Src.Height};
  for (int I = 0; I < 4; ++I) {
    Cx[I] = Sx[I], Cy[I] = Sy[I];
    Apply(T, Cx[I], Cy[I]);
  }
  // Only the destination's pixels that the parallelogram covers are played.
  int32_t L, Tp, R, B;
  // With no destination pixel covered there is nothing to draw, which counts as success.
  if (!DevicePixelsUnder(G, Cx, Cy, L, Tp, R, B)) return Ok;
  // A new cairo image surface starts fully transparent, so pixels the records do not touch leave
  // the destination as it is.
  cairo_surface_t* Temp = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, R - L, B - Tp);
  if (cairo_surface_status(Temp) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(Temp);
    return OutOfMemory;
  }
  try {
    TDC DC(SurfacePixels(Temp), R - L, B - Tp, cairo_image_surface_get_stride(Temp));
    const int32_t S = G.State.Smoothing;
    DC.SetAntialias(S == SmoothingModeAntiAlias || S == SmoothingModeHighQuality);
    // Source coordinates are in the image's turned space, so the picture is first brought there
    // and then to the device. The surface begins at pixel L, Tp, hence the subtraction: device
    // pixel 10 is column 0 when L is 10.
    const TAffine P = Then(PictureToImage(Image), T);
    DC.SetWorldTransform(TXForm{P.A, P.B, P.C, P.D, P.E - L, P.F - Tp});
    int32_t PW, PH;
    PictureSize(Image, PW, PH);
    // The whole picture is played into its frame. Src takes effect through the transform and
    // through the outline filled below.
    PlayEnhMetafile(DC, Image.Metafile->GetData(),
                    TRect{Image.X, Image.Y, Image.X + PW, Image.Y + PH});
  } catch (const std::bad_alloc&) {
    cairo_surface_destroy(Temp);
    return OutOfMemory;
  } catch (const std::exception&) {
    cairo_surface_destroy(Temp);
    return GenericError;
  }
  cairo_surface_mark_dirty(Temp);
  cairo_surface_t* Adjusted = AdjustedImage(Temp, Attr);
  Begin(G);
  cairo_t* Cr = G.Cr;
  // The corners are already in device pixels, so a transform left on the context would apply
  // twice.
  cairo_identity_matrix(Cr);
  cairo_move_to(Cr, Cx[0], Cy[0]);
  for (int I = 1; I < 4; ++I)
    cairo_line_to(Cr, Cx[I], Cy[I]);
  cairo_close_path(Cr);
  // Without an adjusted copy the played surface is used directly. Placing it at L, Tp undoes the
  // shift used while playing.
  cairo_set_source_surface(Cr, Adjusted ? Adjusted : Temp, L, Tp);
  cairo_fill(Cr);
  End(G);
  // The context holds its own reference to its source, so both surfaces can be released here.
  if (Adjusted) cairo_surface_destroy(Adjusted);
  cairo_surface_destroy(Temp);
  return Ok;
}

// Draws the picture over the whole target, scaled from the image's size: a target 200 wide for an
// image 100 wide doubles it. The frame's position is left out, so the picture is played from 0, 0.
Status RenderMetafile(const TNativeImage& Image, TNativeImage& Target) {
  cairo_surface_t* S = Target.Surface.Get();
  try {
    {
      // The inner block ends the device context before the surface is marked dirty.
      TDC DC(SurfacePixels(S), Target.Width, Target.Height, cairo_image_surface_get_stride(S));
      TAffine Inv;
      Invert(Orientation(Image), Inv);
      const TAffine P = Then(Inv, TAffine{double(Target.Width) / Image.Width, 0, 0,
                                          double(Target.Height) / Image.Height, 0, 0});
      DC.SetWorldTransform(TXForm{P.A, P.B, P.C, P.D, P.E, P.F});
      int32_t PW, PH;
      PictureSize(Image, PW, PH);
      PlayEnhMetafile(DC, Image.Metafile->GetData(), TRect{0, 0, PW, PH});
    }
    cairo_surface_mark_dirty(S);
    return Ok;
  } catch (const std::exception&) {
    // Records played before the failure may already have changed pixels, so the surface is marked
    // here too.
    cairo_surface_mark_dirty(S);
    return GenericError;
  }
}

} // namespace gpi

// Without DeleteEmf the image refers to the caller's object through a deleter that does nothing,
// so that object must outlive the image.
Status GdipCreateMetafileFromEmf(const TMetafile* Emf, int32_t DeleteEmf, TNativeImage** Metafile) {
  if (!Emf) return InvalidParameter;
  // A handed-over picture is the image's from here on, also when the image cannot be made.
  std::shared_ptr<const TMetafile> M =
      DeleteEmf ? std::shared_ptr<const TMetafile>(Emf)
                : std::shared_ptr<const TMetafile>(Emf, [](const TMetafile*) {});
  return NewMetafileImage(std::move(M), Metafile);
}
Status GdipCreateMetafileFromFile(const char16_t* FileName, TNativeImage** Metafile) {
  TLoaded L;
  if (Status S = LoadMetafileFile(FileName, L); S != Ok) return S;
  return NewLoadedImage(std::move(L), Metafile);
}
// Reads from the stream's current position, and the stream stays the caller's.
Status GdipCreateMetafileFromStream(TStream* Stream, TNativeImage** Metafile) {
  if (!Stream) return InvalidParameter;
  TLoaded L;
  if (Status S = LoadMetafile(*Stream, L); S != Ok) return S;
  return NewLoadedImage(std::move(L), Metafile);
}
Status GdipCreateMetafileFromWmf(const TWindowsMetafile* Wmf, int32_t DeleteWmf,
                                 const WmfPlaceableFileHeader* Header, TNativeImage** Metafile) {
  if (!Wmf) return InvalidParameter;
  // The records are read now, so a handed-over metafile is not needed after this call.
  std::unique_ptr<const TWindowsMetafile> Owned(DeleteWmf ? Wmf : nullptr);
  TLoaded L;
  // Wmf must live until this returns, as its bytes are read directly. L then holds the translated
  // picture, and Owned can delete the source on each way out.
  if (Status S = TranslateClassic(Wmf->GetData(), Header, L); S != Ok) return S;
  return NewLoadedImage(std::move(L), Metafile);
}
Status GdipCreateMetafileFromWmfFile(const char16_t* FileName, const WmfPlaceableFileHeader* Header,
                                     TNativeImage** Metafile) {
  TLoaded L;
  if (Status S = LoadMetafileFile(FileName, L, Header); S != Ok) return S;
  return NewLoadedImage(std::move(L), Metafile);
}

Status GdipGetMetafileHeaderFromMetafile(TNativeImage* Metafile, MetafileHeaderRecord* Header) {
  if (!Metafile || !Header || !Metafile->Metafile) return InvalidParameter;
  *Header = Metafile->Classic ? *Metafile->Classic : ReadHeader(Metafile->Metafile->GetData());
  // A turned picture answers its turned size; the record header stays the recorded one.
  if (Metafile->Orient[0] == 0) {
    // The size and resolution are swapped together, as in TurnMetafile, so they stay matched.
    std::swap(Header->Width, Header->Height);
    std::swap(Header->DpiX, Header->DpiY);
  }
  return Ok;
}
Status GdipGetMetafileHeaderFromWmf(const TWindowsMetafile* Wmf,
                                    const WmfPlaceableFileHeader* Placeable,
                                    MetafileHeaderRecord* Header) {
  if (!Wmf || !Header) return InvalidParameter;
  TLoaded L;
  // The records are translated in full just to answer the header, so records that fail to
  // translate give an error here as well.
  return HeaderOf(L, TranslateClassic(Wmf->GetData(), Placeable, L), Header);
}
Status GdipGetMetafileHeaderFromEmf(const TMetafile* Emf, MetafileHeaderRecord* Header) {
  if (!Emf || !Header || Emf->GetEmpty()) return InvalidParameter;
  *Header = ReadHeader(Emf->GetData());
  return Ok;
}
Status GdipGetMetafileHeaderFromFile(const char16_t* FileName, MetafileHeaderRecord* Header) {
  if (!Header) return InvalidParameter;
  TLoaded L;
  return HeaderOf(L, LoadMetafileFile(FileName, L), Header);
}
Status GdipGetMetafileHeaderFromStream(TStream* Stream, MetafileHeaderRecord* Header) {
  if (!Stream || !Header) return InvalidParameter;
  TLoaded L;
  return HeaderOf(L, LoadMetafile(*Stream, L), Header);
}

// Meant to be called twice: first without a buffer to learn the size, then with one. The
// conversion runs both times, and 0 stands for bad arguments, a failed conversion or a buffer that
// is too small.
uint32_t GdipEmfToWmfBits(const TMetafile* Emf, uint32_t BufferSize, uint8_t* Buffer,
                          int32_t MapMode, int32_t Flags) {
  if (!Emf || Emf->GetEmpty() || MapMode < 1 || MapMode > 8) return 0;
  std::vector<uint8_t> Wmf;
  try {
    Wmf = EmfToWmf(Emf->GetData(), MapMode, (Flags & EmfToWmfBitsFlagsIncludePlaceable) != 0);
  } catch (const std::exception&) {
    return 0;
  }
  // Without a buffer the size is the answer; a buffer too small gets nothing.
  if (!Buffer) return uint32_t(Wmf.size());
  if (BufferSize < Wmf.size()) return 0;
  std::memcpy(Buffer, Wmf.data(), Wmf.size());
  return uint32_t(Wmf.size());
}

Status GdipGetHemfFromMetafile(TNativeImage* Metafile, TMetafile** Emf) {
  if (!Metafile || !Emf || !Metafile->Metafile) return InvalidParameter;
  auto* M = new (std::nothrow) TMetafile();
  if (!M) return OutOfMemory;
  // The caller receives a copy of its own, and the image keeps its picture. Turns are not applied,
  // since they live in the image and not in the records.
  M->Assign(*Metafile->Metafile);
  *Emf = M;
  return Ok;
}

// Accepts 0 or a value from 10 up; 1 to 9 are refused and leave the stored limit as it was.
Status GdipSetMetafileDownLevelRasterizationLimit(TNativeImage* Metafile, uint32_t Dpi) {
  if (!Metafile || !Metafile->Metafile || (Dpi != 0 && Dpi < 10)) return InvalidParameter;
  Metafile->RasterizationLimit = Dpi;
  return Ok;
}
Status GdipGetMetafileDownLevelRasterizationLimit(TNativeImage* Metafile, uint32_t* Dpi) {
  if (!Metafile || !Dpi || !Metafile->Metafile) return InvalidParameter;
  *Dpi = Metafile->RasterizationLimit;
  return Ok;
}

// Offers each enumerated record to the callback, which passes on those it wants through
// GdipPlayMetafileRecord. The collected records become a temporary metafile that is then drawn, so
// a record not passed on is missing from the result.
Status GdipEnumerateMetafileSrcRectDestPoints(TNativeGraphics* G, TNativeImage* Metafile,
                                              const TkvGPointF* Points, int32_t Count,
                                              const TkvGRectF* Src, int32_t SrcUnit,
                                              EnumerateMetafileProc Callback, void* CallbackData,
                                              const TNativeImageAttr* Attr) {
  if (!G || !Metafile || !Metafile->Metafile || !Points || !Callback) return InvalidParameter;
  if (Count != 3 && Count != 4) return InvalidParameter;
  if (Metafile->Played) return ObjectBusy; // already being enumerated
  // Shares ownership so that the bytes behind the spans stay alive during the callbacks.
  std::shared_ptr<const TMetafile> Keep = Metafile->Metafile;
  std::span<const uint8_t> Bytes(Keep->GetData());
  // The new picture starts with a copy of the header record, whose size is at offset 4.
  std::vector<uint8_t> Played(Bytes.begin(), Bytes.begin() + emf::U32(Bytes, 4));
  // Clears the pointer on each way out. Declared after Played, it runs before that vector is
  // destroyed, so the image is not left pointing at a dead buffer.
  TScopeExit Busy([Metafile] { Metafile->Played = nullptr; });
  Metafile->Played = &Played;
  try {
    EnumerateEmfRecords(Bytes, [&](uint32_t Type, std::span<const uint8_t> Record) {
      // The record's first 8 bytes are its type and size, so the callback gets the data behind
      // them and a count that is 8 smaller.
      return Callback(int32_t(Type), 0, uint32_t(Record.size() - 8), Record.data() + 8,
                      CallbackData);
    });
  } catch (const std::exception&) {
    return GenericError;
  }
  const uint8_t Eof[12] = {0, 0, 0, 0, 16, 0, 0, 0, 20, 0, 0, 0};
  // Added here because GdipPlayMetafileRecord skips the end record when the callback passes it on.
  AppendRecord(Played, emf::EOF_, Eof, sizeof(Eof));
  uint32_t Records = 0;
  // Counts by stepping from size to size: the header, three played records and the end record give
  // 5.
  for (size_t Pos = 0; Pos + 8 <= Played.size(); Pos += emf::U32(Played, Pos + 4))
    ++Records;
  const uint32_t Size = uint32_t(Played.size());
  // The copied header still describes the source picture, so its byte and record counts are
  // replaced by those of the new one.
  std::memcpy(Played.data() + emf::HeaderBytes, &Size, 4);
  std::memcpy(Played.data() + emf::HeaderRecords, &Records, 4);
  TNativeImage* Image = nullptr;
  if (Status S = MetafileFromBytes(std::move(Played), &Image); S != Ok) return S;
  std::unique_ptr<TNativeImage> Owned(Image);
  // The new image comes from the recorded header and knows nothing of turns. It takes over the
  // orientation and the possibly swapped size, so Whole covers the picture as the caller sees it.
  std::copy(Metafile->Orient, Metafile->Orient + 6, Image->Orient);
  Image->Width = Metafile->Width, Image->Height = Metafile->Height;
  const TkvGRectF Whole{float(Image->X), float(Image->Y), float(Image->Width),
                        float(Image->Height)};
  return GdipDrawImagePointsRect(G, Image, Points, Count, Src ? Src->X : Whole.X,
                                 Src ? Src->Y : Whole.Y, Src ? Src->Width : Whole.Width,
                                 Src ? Src->Height : Whole.Height, SrcUnit, Attr, nullptr, nullptr);
}

// Works while an enumeration has set Played, and answers WrongState otherwise. Data is copied, so
// the caller's buffer need not outlive the call.
Status GdipPlayMetafileRecord(TNativeImage* Metafile, int32_t RecordType, uint32_t,
                              uint32_t DataSize, const uint8_t* Data) {
  if (!Metafile || (DataSize && !Data) || DataSize > uint32_t(MaxMetafileBytes))
    return InvalidParameter;
  if (!Metafile->Played) return WrongState;
  // The header opens and the end record closes what is played.
  if (RecordType == int32_t(emf::HEADER) || RecordType == int32_t(emf::EOF_)) return Ok;
  if (RecordType <= 0) return InvalidParameter;
  // The 16 extra bytes cover the 8-byte record head and up to 3 bytes of padding that AppendRecord
  // adds.
  if (Metafile->Played->size() + DataSize + 16 > size_t(MaxMetafileBytes)) return OutOfMemory;
  AppendRecord(*Metafile->Played, uint32_t(RecordType), Data, DataSize);
  return Ok;
}
