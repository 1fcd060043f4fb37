// Images, bitmaps and image attributes of the vector graphics stand-in. Pictures are decoded
// through the platform's codecs and kept as premultiplied ARGB32 surfaces.
#include "platform/BmpCodec.h"
#include "platform/Exception.h"
#include "platform/GdiPlusFlat.h"
#include "platform/GdiPlusNative.h"
#include "platform/IccProfile.h"
#include "platform/JPEGImage.h"
#include "platform/Metafile.h"
#include "platform/Picture.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"
#include "platform/Text.h"

#include <algorithm>
#include <cairo.h>
#include <cstring>
#include <memory>
#include <new>

// Builds images from files, streams, bitmaps, DIBs and pixel memory, answers questions about them,
// and stores the colour settings of image attributes. Encoded input ends up in FromBytes, which
// picks a decoder by content; ordinary pictures then pass through FromBitmap, which premultiplies
// the pixels. NewImage moves the finished image to the heap, and the caller ends its life with
// GdipDisposeImage. Copies of a TSurfaceRef share one counted cairo surface, so code that needs
// pixels of its own calls DeepCopy. Attribute setters that take a type reach their slot through
// Settings, which also rejects bad arguments.
TSurfaceRef::TSurfaceRef(const TSurfaceRef& Other) : FSurface(Other.FSurface) {
  if (FSurface) cairo_surface_reference(FSurface);
}

// Afterwards both objects share one surface, and drawing through either shows in both. The new
// reference is taken before the old one is dropped, so a surface held on both sides cannot be
// freed in between.
TSurfaceRef& TSurfaceRef::operator=(const TSurfaceRef& Other) {
  if (this != &Other) {
    if (Other.FSurface) cairo_surface_reference(Other.FSurface);
    if (FSurface) cairo_surface_destroy(FSurface);
    FSurface = Other.FSurface;
  }
  return *this;
}

TSurfaceRef::~TSurfaceRef() {
  if (FSurface) cairo_surface_destroy(FSurface);
}

// Gives a surface with pixels of its own, or an empty reference if there is none to copy. The
// source is flushed first so that pending drawing reaches its memory.
TSurfaceRef TSurfaceRef::DeepCopy() const {
  if (!FSurface) return {};
  cairo_surface_flush(FSurface);
  int W = cairo_image_surface_get_width(FSurface), H = cairo_image_surface_get_height(FSurface);
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  cairo_surface_flush(S);
  // The two strides are asked for separately and rows are copied one by one, so the surfaces need
  // not have the same padding.
  int SS = cairo_image_surface_get_stride(FSurface), DS = cairo_image_surface_get_stride(S);
  const uint8_t* Src = cairo_image_surface_get_data(FSurface);
  uint8_t* Dst = cairo_image_surface_get_data(S);
  for (int y = 0; y < H && Src && Dst; ++y)
    std::memcpy(Dst + y * DS, Src + y * SS, size_t(W) * 4);
  cairo_surface_mark_dirty(S);
  return TSurfaceRef(S);
}

namespace {
// The largest width or height accepted, which is also the limit of cairo's image surfaces.
constexpr int32_t MaxSide = 32767;

// The caller owns the new image. A failed allocation is reported as a status and leaves null in
// *Out.
Status NewImage(TNativeImage** Out, TNativeImage&& I) {
  if (!Out) return InvalidParameter;
  *Out = new (std::nothrow) TNativeImage(std::move(I));
  return *Out ? Ok : OutOfMemory;
}

// Straight ARGB of a 16-bit pixel.
uint32_t Argb16(int32_t Format, uint16_t V) {
  // Stretches 0..31 to 0..255 with rounding: 16 becomes (16 * 255 + 15) / 31 = 132, and 31 becomes
  // 255.
  auto Five = [](uint32_t C) { return (C * 255 + 15) / 31; };
  // Only the upper byte of the grey value survives: 0x8034 gives 0xFF808080.
  if (Format == PixelFormat16bppGrayScale) return 0xFF000000u | (V >> 8) * 0x010101u;
  // Green has six bits here and so its own scale with 63 as the maximum. Pure red, 0xF800, gives
  // 0xFFFF0000.
  if (Format == PixelFormat16bppRGB565)
    return 0xFF000000u | Five(V >> 11) << 16 | ((V >> 5 & 63) * 255 + 31) / 63 << 8 | Five(V & 31);
  // The top bit is alpha only in ARGB1555, where a clear bit means transparent. In the plain 555
  // format it is ignored and the pixel is opaque.
  const uint32_t A = Format == PixelFormat16bppARGB1555 && !(V & 0x8000) ? 0 : 255;
  return A << 24 | Five(V >> 10 & 31) << 16 | Five(V >> 5 & 31) << 8 | Five(V & 31);
}

// Scales the colours by alpha with rounding, as cairo's ARGB32 format requires. A channel of 200
// at alpha 128 becomes (25600 + 127) / 255 = 100. At alpha 0 the whole pixel becomes 0, so its
// colour is lost.
uint32_t Premultiply(uint32_t Argb) {
  uint32_t A = Argb >> 24;
  if (A == 255) return Argb;
  auto Mul = [A](uint32_t C) { return (C * A + 127) / 255; };
  return (A << 24) | (Mul((Argb >> 16) & 255) << 16) | (Mul((Argb >> 8) & 255) << 8) |
         Mul(Argb & 255);
}

// A surface from the pixels of a platform bitmap.
Status FromBitmap(const TBitmap& B, TNativeImage& I) {
  int32_t W = B.GetWidth(), H = B.GetHeight();
  if (W <= 0 || H <= 0 || W > MaxSide || H > MaxSide) return InvalidParameter;
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  if (cairo_surface_status(S) != CAIRO_STATUS_SUCCESS) {
    // Cairo reports a failed allocation through an error surface rather than null, hence the
    // status check and the destroy.
    cairo_surface_destroy(S);
    return OutOfMemory;
  }
  cairo_surface_flush(S);
  uint8_t* Data = cairo_image_surface_get_data(S);
  int Stride = cairo_image_surface_get_stride(S);
  std::vector<uint8_t> Row(size_t(W) * 4);
  for (int32_t y = 0; y < H; ++y) {
    B.ReadRowBGRA(y, Row.data());
    auto* Dst = reinterpret_cast<uint32_t*>(Data + size_t(y) * Stride);
    for (int32_t x = 0; x < W; ++x) {
      const uint8_t* p = &Row[size_t(x) * 4];
      Dst[x] =
          Premultiply(uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    }
  }
  cairo_surface_mark_dirty(S);
  I.Surface = TSurfaceRef(S);
  I.Width = W;
  I.Height = H;
  I.Type = ImageTypeBitmap;
  // The surface is 32-bit in each case; PixelFormat only remembers what the source was. Depths
  // without a case of their own, such as 16 bits, are reported as 24-bit RGB.
  switch (B.GetPixelFormat()) {
  case pf1bit:
    I.PixelFormat = PixelFormat1bppIndexed;
    break;
  case pf4bit:
    I.PixelFormat = PixelFormat4bppIndexed;
    break;
  case pf8bit:
    I.PixelFormat = PixelFormat8bppIndexed;
    break;
  case pf32bit:
    I.PixelFormat = B.GetAlphaFormat() == afIgnored ? PixelFormat32bppRGB : PixelFormat32bppARGB;
    break;
  default:
    I.PixelFormat = PixelFormat24bppRGB;
  }
  // The colour table's entries become opaque ARGB, whatever their fourth byte holds.
  for (const auto& Q : B.GetColorTable())
    I.Palette.push_back(0xFF000000u | uint32_t(Q.rgbRed) << 16 | uint32_t(Q.rgbGreen) << 8 |
                        Q.rgbBlue);
  // RawStride is the bitmap's own row size, so each row can be copied whole, padding included.
  if (gpi::KeepsRaw(I.PixelFormat)) { // the indexes, so that the palette can change
    I.RawStride = B.GetRowSize();
    I.Raw.resize(size_t(I.RawStride) * size_t(H));
    for (int32_t y = 0; y < H; ++y)
      std::memcpy(I.Raw.data() + size_t(y) * I.RawStride, B.GetScanLine(y), size_t(I.RawStride));
  }
  return Ok;
}

// The class is sniffed from the content, so a file's extension plays no part. Metafile bytes take
// their own path and stay a metafile.
Status FromBytes(std::vector<uint8_t> Bytes, TNativeImage** Image) {
  if (!Image) return InvalidParameter;
  TGraphicClass Class = TPicture::SniffGraphicClass(Bytes);
  if (!Class) return UnknownImageFormat;
  if (Class == &TMetafile::ClassInfo) return gpi::MetafileFromBytes(std::move(Bytes), Image);
  try {
    // 16 bits a sample stay 16 bits a channel.
    if (TPng16 Wide; Class == &TPngImage::ClassInfo && ReadPng16(Bytes, Wide)) {
      TNativeImage I;
      if (Status S = gpi::RawFromPng16(Wide, I); S != Ok) return S;
      I.RawFormat = ImageFormatPNG;
      return NewImage(Image, std::move(I));
    }
    TPicture P;
    TMemoryStream M(std::move(Bytes));
    P.LoadFromStream(M);
    TNativeImage I;
    if (Status S = FromBitmap(P.GetBitmap(), I); S != Ok) return S;
    // Remembers the container the picture came from. A picture that decodes but is none of these
    // three classes is marked as undefined.
    I.RawFormat = Class == &TPngImage::ClassInfo    ? ImageFormatPNG
                  : Class == &TJPEGImage::ClassInfo ? ImageFormatJPEG
                  : Class == &TBitmap::ClassInfo    ? ImageFormatBMP
                                                    : ImageFormatUndefined;
    return NewImage(Image, std::move(I));
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  } catch (const std::exception&) {
    return InvalidParameter;
  }
}

// An exception while opening or reading gives FileNotFound. Decoding errors that FromBytes has
// already turned into a status pass through unchanged.
Status FromFile(const char16_t* FileName, TNativeImage** Image) {
  if (!FileName) return InvalidParameter;
  try {
    TFileStream F(Utf16ToUtf8(FileName), TFileMode::fmOpenRead);
    return FromBytes(ReadRemainingBytes(F), Image);
  } catch (const std::exception&) {
    return FileNotFound;
  }
}

// A bitmap asked of metafile bytes holds their picture drawn at its size.
Status AsBitmap(Status S, TNativeImage** Image) {
  // Failures and ordinary bitmaps pass straight through. S is tested first because *Image may be
  // read only after a successful load.
  if (S != Ok || !(*Image)->Metafile) return S;
  // Takes the metafile over and clears the caller's pointer, so a failure below frees the metafile
  // and leaves null instead of a dangling pointer.
  std::unique_ptr<TNativeImage> Meta(*Image);
  *Image = nullptr;
  // Each side may be up to 32767 by itself, but together they must not exceed 2^28 pixels, which
  // is 1 GiB of surface.
  if (int64_t(Meta->Width) * Meta->Height > (int64_t(1) << 28)) return OutOfMemory;
  TNativeImage* Out = nullptr;
  S = GdipCreateBitmapFromScan0(Meta->Width, Meta->Height, 0, PixelFormat32bppARGB, nullptr, &Out);
  if (S != Ok) return S;
  std::unique_ptr<TNativeImage> Owned(Out);
  if (S = gpi::RenderMetafile(*Meta, *Out); S != Ok) return S;
  // The result has bitmap pixels but still reports a metafile as its origin.
  Out->RawFormat = ImageFormatEMF;
  *Image = Owned.release();
  return Ok;
}

// Tests blue, green and red, each with inclusive bounds; alpha plays no part. With Lo 0x102030 and
// Hi 0x203040, 0xFF182838 is inside, while 0xFF182850 fails because blue 0x50 is above 0x40.
bool InKey(uint32_t Px, uint32_t Lo, uint32_t Hi) {
  for (int Sh = 0; Sh <= 16; Sh += 8) {
    uint32_t C = (Px >> Sh) & 255;
    if (C < ((Lo >> Sh) & 255) || C > ((Hi >> Sh) & 255)) return false;
  }
  return true;
}
} // namespace

// A metafile stays a metafile here, whereas GdipCreateBitmapFromFile turns it into pixels.
Status GdipLoadImageFromFile(const char16_t* FileName, TNativeImage** Image) {
  return FromFile(FileName, Image);
}
Status GdipCreateBitmapFromFile(const char16_t* FileName, TNativeImage** Image) {
  return AsBitmap(FromFile(FileName, Image), Image);
}

// An exception while reading gives GenericError here, since no file is involved. Image is checked
// for null in FromBytes.
Status GdipLoadImageFromStream(TStream* Stream, TNativeImage** Image) {
  if (!Stream) return InvalidParameter;
  try {
    return FromBytes(ReadRemainingBytes(*Stream), Image);
  } catch (const std::exception&) {
    return GenericError;
  }
}
Status GdipCreateBitmapFromStream(TStream* Stream, TNativeImage** Image) {
  return AsBitmap(GdipLoadImageFromStream(Stream, Image), Image);
}

// The unnamed second argument is ignored. The image gets its own copy of the pixels and does not
// depend on Bitmap later.
Status GdipCreateBitmapFromHBITMAP(const TBitmap* Bitmap, const void*, TNativeImage** Image) {
  if (!Bitmap || !Image) return InvalidParameter;
  TNativeImage I;
  if (Status S = FromBitmap(*Bitmap, I); S != Ok) return S;
  return NewImage(Image, std::move(I));
}

// Scan0 may be null for a blank bitmap, and Stride is then not checked on the path below. Formats
// for which KeepsRaw holds are built by RawBitmap; the others are converted to a premultiplied
// surface here.
Status GdipCreateBitmapFromScan0(int32_t Width, int32_t Height, int32_t Stride, int32_t Format,
                                 uint8_t* Scan0, TNativeImage** Image) {
  if (!Image || Width <= 0 || Height <= 0 || Width > MaxSide || Height > MaxSide)
    return InvalidParameter;
  if (gpi::KeepsRaw(Format)) {
    TNativeImage I;
    if (Status S = gpi::RawBitmap(Width, Height, Stride, Format, Scan0, I); S != Ok) return S;
    return NewImage(Image, std::move(I));
  }
  const bool Short = Format == PixelFormat16bppGrayScale || Format == PixelFormat16bppRGB555 ||
                     Format == PixelFormat16bppRGB565 || Format == PixelFormat16bppARGB1555;
  int Bpp = Format == PixelFormat24bppRGB ? 3 : Short ? 2 : 4;
  if (!Short && Format != PixelFormat24bppRGB && Format != PixelFormat32bppRGB &&
      Format != PixelFormat32bppARGB && Format != PixelFormat32bppPARGB)
    return InvalidParameter;
  // Stride may be negative for rows stored bottom up, with Scan0 pointing at the row shown on top.
  // Its size must cover a full row: 3 pixels at 24 bits need at least 9 bytes.
  if (Scan0 && std::abs(int64_t(Stride)) < int64_t(Width) * Bpp) return InvalidParameter;
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height);
  if (cairo_surface_status(S) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(S);
    return OutOfMemory;
  }
  cairo_surface_flush(S);
  uint8_t* Data = cairo_image_surface_get_data(S);
  int DS = cairo_image_surface_get_stride(S);
  // Without Scan0 the formats that have no alpha are filled with opaque black. Those with alpha
  // keep the transparent pixels that cairo starts a new surface with.
  if (Scan0)
    for (int32_t y = 0; y < Height; ++y) {
      const uint8_t* Src = Scan0 + int64_t(y) * Stride;
      auto* Dst = reinterpret_cast<uint32_t*>(Data + size_t(y) * DS);
      for (int32_t x = 0; x < Width; ++x) {
        const uint8_t* p = Src + size_t(x) * Bpp;
        if (Short) {
          // The 16-bit value is stored low byte first: bytes 0x00, 0xF8 give 0xF800.
          Dst[x] = Premultiply(Argb16(Format, uint16_t(p[0] | p[1] << 8)));
          continue;
        }
        // The fourth byte counts as alpha only in the two formats that have it. In 32bppRGB it is
        // ignored and the pixel becomes opaque.
        uint32_t A = Bpp == 4 && Format != PixelFormat32bppRGB ? p[3] : 255;
        uint32_t Px = A << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        // PARGB pixels are premultiplied already; doing it again would darken them.
        Dst[x] = Format == PixelFormat32bppPARGB ? Px : Premultiply(Px);
      }
    }
  else if (Format != PixelFormat32bppARGB && Format != PixelFormat32bppPARGB &&
           Format != PixelFormat16bppARGB1555)
    for (int32_t y = 0; y < Height; ++y)
      std::fill_n(reinterpret_cast<uint32_t*>(Data + size_t(y) * DS), Width, 0xFF000000u);
  cairo_surface_mark_dirty(S);
  TNativeImage I;
  I.Surface = TSurfaceRef(S);
  I.Width = Width;
  I.Height = Height;
  I.PixelFormat = Format;
  return NewImage(Image, std::move(I));
}

// Info must be followed directly in memory by any colour masks and the colour table, because they
// are copied together with the header. Bits points to the rows separately. A negative height is
// allowed and marks rows stored top down.
Status GdipCreateBitmapFromGdiDib(const TBitmapInfoHeader* Info, const void* Bits,
                                  TNativeImage** Image) {
  if (!Info || !Bits || !Image || Info->biSize < 40 || Info->biWidth <= 0 || Info->biHeight == 0 ||
      Info->biWidth > MaxSide || std::abs(int64_t(Info->biHeight)) > MaxSide)
    return InvalidParameter;
  // A biClrUsed of 0 means a full table for indexed depths, for example 256 entries at 8 bits, and
  // no table above that.
  int Bits_ = Info->biBitCount;
  if (Bits_ != 1 && Bits_ != 4 && Bits_ != 8 && Bits_ != 16 && Bits_ != 24 && Bits_ != 32)
    return InvalidParameter;
  // Lay header, colour table and rows out as one block for the platform's reader.
  size_t Colors = Info->biClrUsed ? Info->biClrUsed : (Bits_ <= 8 ? (size_t(1) << Bits_) : 0);
  if (Colors > 256) return InvalidParameter;
  // With a 40-byte header, compression 3 puts three 4-byte masks behind it; longer headers contain
  // them.
  size_t Masks = Info->biCompression == 3 && Info->biSize == 40 ? 12 : 0;
  // An 8-bit DIB with a 40-byte header and a full table gives 40 + 0 + 1024 = 1064 bytes before
  // the rows.
  size_t Head = Info->biSize + Masks + Colors * 4;
  // Run-length encoded rows have no fixed length, so for compression 1 and 2 the size must come
  // from biSizeImage.
  size_t Rows = Info->biCompression == 1 || Info->biCompression == 2
                    ? Info->biSizeImage
                    : size_t(BytesPerScanLine(Info->biWidth, Bits_)) *
                          size_t(std::abs(int64_t(Info->biHeight)));
  std::vector<uint8_t> Block(Head + Rows);
  std::memcpy(Block.data(), Info, Head);
  std::memcpy(Block.data() + Head, Bits, Rows);
  try {
    TBitmap B;
    ReadDib(Block, B);
    TNativeImage I;
    if (Status S = FromBitmap(B, I); S != Ok) return S;
    return NewImage(Image, std::move(I));
  } catch (const std::exception&) {
    return InvalidParameter;
  }
}

// Needs a surface, so a metafile or an image still being recorded gives InvalidParameter. The
// result is straight ARGB, recovered from the premultiplied pixel.
Status GdipBitmapGetPixel(TNativeImage* Image, int32_t X, int32_t Y, uint32_t* Color) {
  if (!Image || !Color || !Image->Surface.Get() || X < 0 || Y < 0 || X >= Image->Width ||
      Y >= Image->Height)
    return InvalidParameter;
  cairo_surface_t* S = Image->Surface.Get();
  cairo_surface_flush(S);
  uint32_t Px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(S) +
                                                  size_t(Y) * cairo_image_surface_get_stride(S))[X];
  uint32_t A = Px >> 24;
  // A fully transparent pixel has no colour left to recover, and dividing by its alpha is
  // impossible.
  if (A == 0) {
    *Color = 0;
  } else if (A < 255) {
    // Rounding in both directions can cost a step: 200 at alpha 128 is stored as 100 and comes
    // back as (25500 + 64) / 128 = 199.
    auto Un = [A](uint32_t C) { return std::min<uint32_t>(255, (C * 255 + A / 2) / A); };
    *Color = A << 24 | Un((Px >> 16) & 255) << 16 | Un((Px >> 8) & 255) << 8 | Un(Px & 255);
  } else {
    *Color = Px;
  }
  return Ok;
}

Status GdipCloneImage(TNativeImage* Image, TNativeImage** Clone) {
  if (!Image) return InvalidParameter;
  if (Image->Recording) return WrongState; // a picture only once the recording ends
  TNativeImage I = *Image;
  // Copying the struct only shares the cairo surface. Without the deep copy, drawing on the clone
  // would change the original too.
  I.Surface = Image->Surface.DeepCopy();
  I.Played = nullptr;
  return NewImage(Clone, std::move(I));
}

Status GdipDisposeImage(TNativeImage* Image) {
  // The recording is reached through the image, so it has to be released before the image is
  // deleted. A null image is reported but does no harm.
  if (Image && Image->Recording) gpi::ReleaseRecording(*Image->Recording);
  delete Image;
  return Image ? Ok : InvalidParameter;
}

// Body of a simple getter: it checks the image and the output pointers, runs Expr and returns, so
// nothing after it would run. An Expr with several assignments needs parentheses around it, or its
// commas would split it into further macro arguments.
#define KV_IMAGE_GET(Cond, Expr)                                                                   \
  if (!Image || !(Cond)) return InvalidParameter;                                                  \
  Expr;                                                                                            \
  return Ok

Status GdipGetImageType(TNativeImage* Image, ImageType* Type) {
  KV_IMAGE_GET(Type, *Type = Image->Type);
}
Status GdipGetImageDimension(TNativeImage* Image, float* Width, float* Height) {
  KV_IMAGE_GET(Width && Height, (*Width = float(Image->Width), *Height = float(Image->Height)));
}
Status GdipGetImageBounds(TNativeImage* Image, TkvGRectF* Rect, int32_t* Unit) {
  KV_IMAGE_GET(Rect && Unit, (*Rect = {float(Image->X), float(Image->Y), float(Image->Width),
                                       float(Image->Height)},
                              *Unit = UnitPixel));
}
Status GdipGetImageWidth(TNativeImage* Image, uint32_t* Width) {
  KV_IMAGE_GET(Width, *Width = uint32_t(Image->Width));
}
Status GdipGetImageHeight(TNativeImage* Image, uint32_t* Height) {
  KV_IMAGE_GET(Height, *Height = uint32_t(Image->Height));
}
Status GdipGetImageHorizontalResolution(TNativeImage* Image, float* Dpi) {
  KV_IMAGE_GET(Dpi, *Dpi = Image->DpiX);
}
Status GdipGetImageVerticalResolution(TNativeImage* Image, float* Dpi) {
  KV_IMAGE_GET(Dpi, *Dpi = Image->DpiY);
}
Status GdipGetImageFlags(TNativeImage* Image, uint32_t* Flags) {
  KV_IMAGE_GET(Flags, *Flags = (Image->PixelFormat & 0x00040000) ? 2u : 0u);
}
Status GdipGetImagePixelFormat(TNativeImage* Image, int32_t* Format) {
  KV_IMAGE_GET(Format, *Format = Image->PixelFormat);
}
Status GdipGetImagePaletteSize(TNativeImage* Image, int32_t* Size) {
  // ColorPalette already contains one entry, hence the 4 bytes taken off. An empty palette and one
  // of a single entry both need sizeof(ColorPalette); 256 entries need 1020 bytes more.
  KV_IMAGE_GET(Size, *Size = int32_t(sizeof(ColorPalette) +
                                     4 * std::max<size_t>(1, Image->Palette.size()) - 4));
}
// Size is the buffer's size in bytes, not a number of entries. A buffer that is too small is left
// untouched.
Status GdipGetImagePalette(TNativeImage* Image, ColorPalette* Palette, int32_t Size) {
  if (!Image || !Palette) return InvalidParameter;
  int32_t Need = 0;
  GdipGetImagePaletteSize(Image, &Need);
  if (Size < Need) return InsufficientBuffer;
  Palette->Flags = Image->PaletteFlags;
  Palette->Count = uint32_t(Image->Palette.size());
  std::copy(Image->Palette.begin(), Image->Palette.end(), Palette->Entries);
  return Ok;
}
Status GdipSetImagePalette(TNativeImage* Image, const ColorPalette* Palette) {
  if (!Image || !Palette || Palette->Count > 256) return InvalidParameter;
  // Replaces the whole palette, so a shorter one leaves no old entries behind.
  Image->Palette.assign(Palette->Entries, Palette->Entries + Palette->Count);
  Image->PaletteFlags = Palette->Flags;
  return gpi::ShowRaw(*Image); // an indexed bitmap shows its pixels in the new colours
}

Status GdipGetImageRawFormat(TNativeImage* Image, TkvGUID* Format) {
  KV_IMAGE_GET(Format, *Format = Image->RawFormat);
}

// Width and height are scaled independently, so the proportions are not kept: 400 x 200 at the
// default size becomes 120 x 120, with factors 0.3 and 0.6. *Thumb is set only on success and then
// belongs to the caller.
Status GdipGetImageThumbnail(TNativeImage* Image, uint32_t Width, uint32_t Height,
                             TNativeImage** Thumb, ImageAbort Callback, void* Data) {
  if (!Image || !Thumb || (!Image->Surface.Get() && !Image->Metafile)) return InvalidParameter;
  if (Width == 0) Width = 120;
  if (Height == 0) Height = 120;
  if (Width > uint32_t(MaxSide) || Height > uint32_t(MaxSide)) return InvalidParameter;
  // The callback is asked once, before anything is allocated, so aborting has nothing to clean up.
  if (Callback && Callback(Data)) return Aborted;
  TNativeImage* Out = nullptr;
  if (Status S = GdipCreateBitmapFromScan0(int32_t(Width), int32_t(Height), 0, PixelFormat32bppARGB,
                                           nullptr, &Out);
      S != Ok)
    return S;
  if (Image->Metafile) {
    // A white page under the picture, as a bitmap of it would have.
    cairo_t* Cr = cairo_create(Out->Surface.Get());
    cairo_set_source_rgb(Cr, 1, 1, 1);
    cairo_paint(Cr);
    cairo_destroy(Cr);
    cairo_surface_mark_dirty(Out->Surface.Get());
    Status S = gpi::RenderMetafile(*Image, *Out);
    if (S != Ok) {
      delete Out;
      return S;
    }
    *Thumb = Out;
    return Ok;
  }
  cairo_t* Cr = cairo_create(Out->Surface.Get());
  // The scale has to be set before the source, because cairo fixes a source's position and size by
  // the transformation in force when it is set.
  cairo_scale(Cr, double(Width) / Image->Width, double(Height) / Image->Height);
  cairo_set_source_surface(Cr, Image->Surface.Get(), 0, 0);
  cairo_paint(Cr);
  cairo_destroy(Cr);
  *Thumb = Out;
  return Ok;
}

// --- Image attributes ---

namespace {
// Each adjust type has its own slot. Null stands for a missing object or a type out of range, so
// callers need only one test. The pointer leads into A and lives no longer than A does.
TNativeImageAttr::TSettings* Settings(TNativeImageAttr* A, ColorAdjustType T) {
  if (!A || T < ColorAdjustTypeDefault || T >= ColorAdjustTypeCount) return nullptr;
  return &A->Types[T];
}
} // namespace

Status GdipCreateImageAttributes(TNativeImageAttr** Attr) {
  if (!Attr) return InvalidParameter;
  *Attr = new (std::nothrow) TNativeImageAttr();
  return *Attr ? Ok : OutOfMemory;
}
Status GdipCloneImageAttributes(const TNativeImageAttr* Attr, TNativeImageAttr** Clone) {
  if (!Attr || !Clone) return InvalidParameter;
  *Clone = new (std::nothrow) TNativeImageAttr(*Attr);
  return *Clone ? Ok : OutOfMemory;
}
Status GdipDisposeImageAttributes(TNativeImageAttr* Attr) {
  delete Attr;
  return Attr ? Ok : InvalidParameter;
}
// Switches off only the colour matrix; gamma, threshold, keys and the other settings of the type
// remain.
Status GdipSetImageAttributesToIdentity(TNativeImageAttr* Attr, ColorAdjustType Type) {
  auto* S = Settings(Attr, Type);
  if (!S) return InvalidParameter;
  S->MatrixOn = false;
  return Ok;
}
// Puts all settings of one type back to their defaults. Other types are untouched, as are the wrap
// mode and its colour, which belong to the whole object.
Status GdipResetImageAttributes(TNativeImageAttr* Attr, ColorAdjustType Type) {
  auto* S = Settings(Attr, Type);
  if (!S) return InvalidParameter;
  *S = {};
  return Ok;
}
Status GdipSetImageAttributesColorMatrix(TNativeImageAttr* Attr, ColorAdjustType Type,
                                         int32_t Enable, const ColorMatrix* Matrix,
                                         const ColorMatrix* Gray, ColorMatrixFlags Flags) {
  auto* S = Settings(Attr, Type);
  if (!S || (Enable && !Matrix)) return InvalidParameter;
  // The flags are checked even when switching off, but the grey matrix is required only when it
  // would be used.
  if (Flags < ColorMatrixFlagsDefault || Flags > ColorMatrixFlagsAltGray ||
      (Enable && Flags == ColorMatrixFlagsAltGray && !Gray))
    return InvalidParameter;
  S->MatrixOn = Enable != 0;
  S->GrayOn = Enable && Flags == ColorMatrixFlagsAltGray;
  S->SkipGrays = Enable && Flags == ColorMatrixFlagsSkipGrays;
  // The matrices are copied, so the caller's may go away. Switching off keeps the old values and
  // clears just the switches.
  if (Enable) S->Matrix = *Matrix;
  if (S->GrayOn) S->GrayMatrix = *Gray;
  return Ok;
}
Status GdipSetImageAttributesThreshold(TNativeImageAttr* Attr, ColorAdjustType Type, int32_t Enable,
                                       float Threshold) {
  auto* S = Settings(Attr, Type);
  // Written as a negated range so that NaN, which fails each comparison, is refused as well.
  if (!S || (Enable && !(Threshold >= 0 && Threshold <= 1))) return InvalidParameter;
  S->ThresholdOn = Enable != 0;
  S->Threshold = Threshold;
  return Ok;
}
Status GdipSetImageAttributesGamma(TNativeImageAttr* Attr, ColorAdjustType Type, int32_t Enable,
                                   float Gamma) {
  auto* S = Settings(Attr, Type);
  if (!S || (Enable && !(Gamma > 0 && Gamma <= 100))) return InvalidParameter;
  S->GammaOn = Enable != 0;
  // Switching off also goes back to 1, the exponent that changes nothing.
  S->Gamma = Enable ? Gamma : 1;
  return Ok;
}
Status GdipSetImageAttributesNoOp(TNativeImageAttr* Attr, ColorAdjustType Type, int32_t Enable) {
  auto* S = Settings(Attr, Type);
  if (!S) return InvalidParameter;
  S->NoOp = Enable != 0;
  return Ok;
}
Status GdipSetImageAttributesColorKeys(TNativeImageAttr* Attr, ColorAdjustType Type, int32_t Enable,
                                       uint32_t Low, uint32_t High) {
  auto* S = Settings(Attr, Type);
  if (!S) return InvalidParameter;
  S->KeyOn = Enable != 0;
  // The bounds are stored unchecked. If Low is above High in some channel, InKey matches no colour
  // at all.
  S->KeyLow = Low;
  S->KeyHigh = High;
  return Ok;
}
Status GdipSetImageAttributesOutputChannel(TNativeImageAttr* Attr, ColorAdjustType Type,
                                           int32_t Enable, ColorChannelFlags Flags) {
  auto* S = Settings(Attr, Type);
  if (!S || (Enable && (Flags < ColorChannelFlagsC || Flags > ColorChannelFlagsK)))
    return InvalidParameter;
  S->ChannelOn = Enable != 0;
  S->Channel = Enable ? Flags : ColorChannelFlagsC;
  return Ok;
}
Status GdipSetImageAttributesOutputChannelColorProfile(TNativeImageAttr* Attr, ColorAdjustType Type,
                                                       int32_t Enable, const char16_t* FileName) {
  auto* S = Settings(Attr, Type);
  if (!S || (Enable && !FileName)) return InvalidParameter;
  if (!Enable) {
    S->Profile.reset();
    return Ok;
  }
  std::vector<uint8_t> Bytes;
  try {
    TFileStream F(Utf16ToUtf8(FileName), TFileMode::fmOpenRead);
    // The limit is 64 MiB, tested before the file is read into memory.
    if (F.GetSize() > (int64_t(1) << 26)) return InvalidParameter; // no profile is that large
    Bytes = ReadRemainingBytes(F);
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  } catch (const std::exception&) {
    return FileNotFound;
  }
  std::string Error;
  auto Profile = TIccOutputProfile::Read(Bytes, Error);
  if (!Profile) return InvalidParameter;
  // Reached only once the new profile has been read and accepted, so after an error the previous
  // one stays in force.
  S->Profile = std::move(Profile);
  return Ok;
}
Status GdipSetImageAttributesRemapTable(TNativeImageAttr* Attr, ColorAdjustType Type,
                                        int32_t Enable, uint32_t MapSize, const ColorMap* Map) {
  auto* S = Settings(Attr, Type);
  if (!S || (Enable && (!Map || MapSize == 0))) return InvalidParameter;
  // The table is copied and replaces the earlier one. Its order matters, since the first entry
  // that matches a colour is used in GdipGetImageAttributesAdjustedPalette.
  if (Enable)
    S->Remap.assign(Map, Map + MapSize);
  else
    S->Remap.clear();
  return Ok;
}
// Applies to the whole object rather than to one adjust type. The last argument is ignored.
Status GdipSetImageAttributesWrapMode(TNativeImageAttr* Attr, WrapMode Wrap, uint32_t Color,
                                      int32_t) {
  if (!Attr || Wrap < WrapModeTile || Wrap > WrapModeClamp) return InvalidParameter;
  Attr->Wrap = Wrap;
  Attr->WrapColor = Color;
  return Ok;
}
// Changes the caller's palette in place: first the remap table, then the colour key.
Status GdipGetImageAttributesAdjustedPalette(TNativeImageAttr* Attr, ColorPalette* Palette,
                                             ColorAdjustType Type) {
  auto* S = Settings(Attr, Type);
  if (!S || !Palette) return InvalidParameter;
  for (uint32_t i = 0; i < Palette->Count; ++i) {
    uint32_t& C = Palette->Entries[i];
    // The comparison includes alpha. Stopping at the first match keeps entries from chaining: with
    // A to B and B to C in the table, A ends as B.
    for (const auto& M : S->Remap)
      if (M.ColorOld == C) {
        C = M.ColorNew;
        break;
      }
    // The key is tested against the colour after remapping, and a hit becomes fully transparent.
    if (S->KeyOn && InKey(C, S->KeyLow, S->KeyHigh)) C = 0;
  }
  return Ok;
}
