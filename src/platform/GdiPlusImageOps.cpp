// Turning, mirroring and saving images of the vector graphics stand-in.
#include "platform/BmpCodec.h"
#include "platform/GdiPlusFlat.h"
#include "platform/GdiPlusNative.h"
#include "platform/JPEGImage.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"
#include "platform/Text.h"

#include <cairo.h>
#include <memory>
#include <new>
#include <vector>

namespace {
// The stride is counted in bytes, so the offset is added to the byte pointer before the cast to
// pixels. Callers flush the surface before they read or write through this pointer.
uint32_t* Row(cairo_surface_t* S, int32_t y) {
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(S) +
                                     size_t(y) * size_t(cairo_image_surface_get_stride(S)));
}

// Straight BGRA pixels of the image in a 32-bit bitmap with alpha.
void ToBitmap(const TNativeImage& I, TBitmap& B) {
  // The surface holds premultiplied colours, so each channel is divided by alpha again. A stored
  // channel of 64 at alpha 128 becomes (64 * 255 + 64) / 128 = 128.
  cairo_surface_t* S = I.Surface.Get();
  cairo_surface_flush(S);
  B.Reset(pf32bit, I.Width, I.Height);
  B.SetAlphaFormat(afDefined);
  std::vector<uint8_t> Line(size_t(I.Width) * 4);
  for (int32_t y = 0; y < I.Height; ++y) {
    const uint32_t* Src = Row(S, y);
    for (int32_t x = 0; x < I.Width; ++x) {
      uint32_t P = Src[x], A = P >> 24;
      // Alpha 0 yields 0 instead of a division by zero. The cap at 255 matters for premultiplied
      // pixels taken over unchecked from a caller, where a channel can exceed its alpha.
      auto Un = [A](uint32_t C) {
        return uint8_t(A ? std::min<uint32_t>(255, (C * 255 + A / 2) / A) : 0);
      };
      uint8_t* D = &Line[size_t(x) * 4];
      D[0] = Un(P & 255), D[1] = Un((P >> 8) & 255), D[2] = Un((P >> 16) & 255), D[3] = uint8_t(A);
    }
    B.WriteRowBGRA(y, Line.data());
  }
}
} // namespace

Status GdipImageRotateFlip(TNativeImage* Image, int32_t Type) {
  // The range check lets the code below split Type into bits: the low two count clockwise quarter
  // turns and bit 4 asks for a horizontal mirror.
  if (!Image || Type < RotateNoneFlipNone || Type > Rotate270FlipX) return InvalidParameter;
  if (Image->Metafile) {
    gpi::TurnMetafile(*Image, Type);
    return Ok;
  }
  if (!Image->Surface.Get()) return WrongState; // still being recorded
  gpi::TurnRaw(*Image, Type);
  int32_t Turns = Type & 3, W = Image->Width, H = Image->Height;
  bool FlipX = Type & 4;
  // Odd turns swap the sides: a 3 x 2 image becomes 2 x 3.
  int32_t NW = Turns & 1 ? H : W, NH = Turns & 1 ? W : H;
  cairo_surface_t* Src = Image->Surface.Get();
  cairo_surface_flush(Src);
  cairo_surface_t* Dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, NW, NH);
  if (cairo_surface_status(Dst) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(Dst);
    return OutOfMemory;
  }
  cairo_surface_flush(Dst);
  for (int32_t y = 0; y < NH; ++y) {
    uint32_t* D = Row(Dst, y);
    for (int32_t x0 = 0; x0 < NW; ++x0) {
      // The loop walks the destination and looks up the source pixel for each position. Mirroring
      // the destination column first means the picture is turned and then mirrored, not the other
      // way round. With W = 3, H = 2, one turn and no mirror, destination (0, 0) reads source (0,
      // 1), the bottom left corner.
      int32_t x = FlipX ? NW - 1 - x0 : x0, sx = x, sy = y;
      switch (Turns) {
      case 1: // clockwise: the left column becomes the top row
        sx = y, sy = H - 1 - x;
        break;
      case 2:
        sx = W - 1 - x, sy = H - 1 - y;
        break;
      case 3:
        sx = W - 1 - y, sy = x;
        break;
      default:
        break;
      }
      D[x0] = Row(Src, sy)[sx];
    }
  }
  // The pixels were written behind cairo's back, so it has to be told before it draws from the
  // surface again.
  cairo_surface_mark_dirty(Dst);
  // Src can be freed by this assignment and must not be used after it.
  Image->Surface = TSurfaceRef(Dst);
  Image->Width = NW;
  Image->Height = NH;
  // The resolution belongs to an axis, so it follows the axes when they trade places.
  if (Turns & 1) std::swap(Image->DpiX, Image->DpiY);
  return Ok;
}

namespace {
// The quality asked of the JPEG encoder: Ok with Quality unchanged when not asked.
Status QualityOf(const EncoderParameters* Params, int& Quality) {
  if (!Params) return Ok;
  for (uint32_t I = 0; I < Params->Count; ++I) {
    const EncoderParameter& P = Params->Parameter[I];
    if (!SameGUID(P.Guid, EncoderQuality)) continue;
    if (P.Type != EncoderParameterValueTypeLong || P.NumberOfValues != 1 || !P.Value)
      return InvalidParameter;
    const uint32_t Q = *static_cast<const uint32_t*>(P.Value);
    if (Q > 100) return InvalidParameter;
    Quality = int(Q);
  }
  return Ok;
}

// The encoders' settings: JPEG takes a quality of 0 to 100, the others none.
uint32_t ParameterListSize(const TkvGUID& Encoder) {
  // The two extra integers hold the lower and upper bound that GdipGetEncoderParameterList writes
  // behind the list.
  if (SameGUID(Encoder, EncoderJpeg)) return sizeof(EncoderParameters) + 2 * sizeof(uint32_t);
  return sizeof(EncoderParameters);
}

// The pixels to save: a bitmap's own (indexes as they are), or a metafile's picture at its size.
Status SavedPixels(const TNativeImage& Image, TBitmap& B) {
  if (gpi::RawToBitmap(Image, B)) return Ok;
  if (Image.Surface.Get()) {
    ToBitmap(Image, B);
    return Ok;
  }
  if (!Image.Metafile) return WrongState; // still being recorded
  TNativeImage* Drawn = nullptr;
  // The product is taken in 64 bits so that it cannot overflow. The limit is 2^28 pixels, or 1 GiB
  // at four bytes each; 16384 x 16384 just passes.
  if (int64_t(Image.Width) * Image.Height > (int64_t(1) << 28)) return OutOfMemory;
  Status S = GdipCreateBitmapFromScan0(Image.Width, Image.Height, 0, PixelFormat32bppARGB, nullptr,
                                       &Drawn);
  if (S != Ok) return S;
  // From here the temporary bitmap is freed on every way out, including an exception in ToBitmap.
  std::unique_ptr<TNativeImage> Owned(Drawn);
  if (S = gpi::RenderMetafile(Image, *Drawn); S != Ok) return S;
  ToBitmap(*Drawn, B);
  return Ok;
}
} // namespace

Status GdipSaveImageToStream(TNativeImage* Image, TStream* Stream, const TkvGUID* Encoder,
                             const EncoderParameters* Params) {
  if (!Image || !Stream || !Encoder) return InvalidParameter;
  bool Png = SameGUID(*Encoder, EncoderPng), Jpeg = SameGUID(*Encoder, EncoderJpeg),
       Bmp = SameGUID(*Encoder, EncoderBmp);
  if (!Png && !Jpeg && !Bmp) return FileNotFound; // no such encoder
  // This default stands when Params is null or holds no quality.
  int Quality = 90;
  // The check runs for each encoder, so a malformed quality also fails a PNG or BMP save, before
  // anything is written.
  if (Status S = QualityOf(Params, Quality); S != Ok) return S;
  try {
    // 16-bit channels keep their precision in a 16-bit PNG.
    if (Png && !Image->Raw.empty() && gpi::FormatBits(Image->PixelFormat) > 32) {
      gpi::WritePng16(*Image, *Stream);
      return Ok;
    }
    TBitmap B;
    if (Status S = SavedPixels(*Image, B); S != Ok) return S;
    if (Bmp) {
      WriteBmp(B, *Stream);
    } else if (Png) {
      TPngImage P;
      P.Assign(B);
      P.SaveToStream(*Stream);
    } else {
      // JPEG has no alpha channel, so the bitmap is reduced to 24 bits before encoding.
      B.SetAlphaFormat(afIgnored);
      B.SetPixelFormat(pf24bit);
      TJPEGImage J;
      J.SetCompressionQuality(Quality);
      J.Assign(B);
      J.SaveToStream(*Stream);
    }
    return Ok;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  } catch (const std::exception&) {
    return Win32Error;
  }
}

Status GdipSaveImageToFile(TNativeImage* Image, const char16_t* FileName, const TkvGUID* Encoder,
                           const EncoderParameters* Params) {
  if (!Image || !FileName || !Encoder) return InvalidParameter;
  try {
    // The image is encoded in memory first, and the file is opened only once that has succeeded,
    // so a failed encoding leaves an existing file as it was.
    TMemoryStream M;
    if (Status S = GdipSaveImageToStream(Image, &M, Encoder, Params); S != Ok) return S;
    TFileStream F(Utf16ToUtf8(FileName), TFileMode::fmCreate);
    // Encoding leaves the position behind the data, so the copy needs a rewind.
    M.SetPosition(0);
    F.CopyFrom(M, M.GetSize());
    return Ok;
  } catch (const std::exception&) {
    return Win32Error;
  }
}

// Every encoder here writes one frame: there is never a multi-frame file to add to.
Status GdipSaveAdd(TNativeImage* Image, const EncoderParameters*) {
  return Image ? WrongState : InvalidParameter;
}
Status GdipSaveAddImage(TNativeImage* Image, TNativeImage* NewImage, const EncoderParameters*) {
  return Image && NewImage ? WrongState : InvalidParameter;
}

Status GdipGetEncoderParameterListSize(TNativeImage* Image, const TkvGUID* Encoder,
                                       uint32_t* Size) {
  if (!Image || !Encoder || !Size) return InvalidParameter;
  if (!SameGUID(*Encoder, EncoderPng) && !SameGUID(*Encoder, EncoderJpeg) &&
      !SameGUID(*Encoder, EncoderBmp))
    return FileNotFound;
  *Size = ParameterListSize(*Encoder);
  return Ok;
}
Status GdipGetEncoderParameterList(TNativeImage* Image, const TkvGUID* Encoder, uint32_t Size,
                                   EncoderParameters* Buffer) {
  uint32_t Needed = 0;
  if (Status S = GdipGetEncoderParameterListSize(Image, Encoder, &Needed); S != Ok) return S;
  // Size is in bytes and may be larger than needed. PNG and BMP get an empty list with a Count of
  // 0.
  if (!Buffer || Size < Needed) return InvalidParameter;
  *Buffer = EncoderParameters{};
  if (SameGUID(*Encoder, EncoderJpeg)) {
    // The range of the quality follows the list in the caller's buffer.
    auto* Range =
        reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(Buffer) + sizeof(EncoderParameters));
    Range[0] = 0, Range[1] = 100;
    Buffer->Count = 1;
    // Value points into the caller's own buffer, so the list is valid only while that buffer stays
    // where it is.
    Buffer->Parameter[0] =
        EncoderParameter{EncoderQuality, 1, EncoderParameterValueTypeLongRange, Range};
  }
  return Ok;
}

Status GdipImageGetFrameDimensionsCount(TNativeImage* Image, uint32_t* Count) {
  if (!Image || !Count) return InvalidParameter;
  *Count = 1;
  return Ok;
}
// Count must equal the 1 that GdipImageGetFrameDimensionsCount reports.
Status GdipImageGetFrameDimensionsList(TNativeImage* Image, TkvGUID* Ids, uint32_t Count) {
  if (!Image || !Ids || Count != 1) return InvalidParameter;
  Ids[0] = FrameDimensionPage;
  return Ok;
}
Status GdipImageGetFrameCount(TNativeImage* Image, const TkvGUID* Id, uint32_t* Count) {
  if (!Image || !Id || !Count || !SameGUID(*Id, FrameDimensionPage)) return InvalidParameter;
  *Count = 1;
  return Ok;
}
// With a single frame there is nothing to switch: index 0 of the page dimension succeeds and
// changes nothing.
Status GdipImageSelectActiveFrame(TNativeImage* Image, const TkvGUID* Id, uint32_t Index) {
  if (!Image || !Id || !SameGUID(*Id, FrameDimensionPage) || Index != 0) return InvalidParameter;
  return Ok;
}
