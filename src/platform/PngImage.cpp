/*
 * Decodes PNG data into a bitmap and encodes it back through libpng, with a separate path that
 * keeps 16-bit samples. Loading and saving go through RunDecoder and RunEncoder, which own the
 * libpng structures and run a step function holding the actual call sequence. A TPngContext
 * carries input, output, row pointers and error text between the step function and the callbacks.
 * On an error OnError stores the message and jumps back into the step function, which returns
 * false; the runner then frees the structures and the failure surfaces as EInvalidGraphic or a
 * false result.
 */
#include "platform/PngImage.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace {

std::unique_ptr<TGraphic> CreatePngImage() {
  return std::make_unique<TPngImage>();
}

// Everything the decoder keeps lives here, outside the frame that libpng may jump out of.
struct TPngContext {
  // A view only: the bytes belong to the caller and must outlive the decoding.
  std::span<const uint8_t> Input;
  size_t Position = 0;
  std::vector<uint8_t>* Output = nullptr;
  std::string Error;
  TBitmap Bitmap;
  std::vector<png_bytep> Rows;
  std::vector<uint8_t> Scratch;
  std::vector<TRGBQuad> Palette;
  TPngTransparencyMode Mode = ptmNone;
  TColor TransparentColor = clNone;
};

// Must not return, as libpng requires of its error handler. The message is copied into the context
// because the libpng structures are already destroyed when the exception text is built.
void OnError(png_structp Png, png_const_charp Message) {
  auto* C = static_cast<TPngContext*>(png_get_error_ptr(Png));
  C->Error = Message ? Message : "unknown error";
  png_longjmp(Png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

void ReadData(png_structp Png, png_bytep Out, png_size_t Count) {
  auto* C = static_cast<TPngContext*>(png_get_io_ptr(Png));
  // Compared with what is left, so a huge Count cannot overflow a sum; Position never exceeds the
  // input size, so the subtraction cannot wrap.
  if (Count > C->Input.size() - C->Position) png_error(Png, "the data is cut short");
  std::memcpy(Out, C->Input.data() + C->Position, Count);
  C->Position += Count;
}

void WriteData(png_structp Png, png_bytep Data, png_size_t Count) {
  auto* C = static_cast<TPngContext*>(png_get_io_ptr(Png));
  C->Output->insert(C->Output->end(), Data, Data + Count);
}
void FlushData(png_structp) {}

// Brings a sample of 1 to 16 bits to 8 bits, so that a transparent colour matches the decoded
// pixels. At depth 2 the value 1 gives 1 * 255 / 3 = 85; at depth 16 the low byte is dropped, as
// png_set_strip_16 does.
uint8_t Scale(unsigned Value, int Depth) {
  if (Depth == 16) return uint8_t(Value >> 8);
  unsigned Max = (1u << Depth) - 1;
  return uint8_t((Value & Max) * 255 / Max);
}

// Bytes of image data in the chunks of a PNG file (walks the chunk headers only).
uint64_t CompressedDataSize(std::span<const uint8_t> File) {
  uint64_t Total = 0;
  // Skips the 8-byte signature. A chunk takes 12 bytes besides its data: length, type and
  // checksum, four each.
  size_t At = 8;
  while (At + 12 <= File.size()) {
    uint32_t Length = (uint32_t(File[At]) << 24) | (uint32_t(File[At + 1]) << 16) |
                      (uint32_t(File[At + 2]) << 8) | File[At + 3];
    if (std::memcmp(File.data() + At + 4, "IDAT", 4) == 0) Total += Length;
    if (std::memcmp(File.data() + At + 4, "IEND", 4) == 0) break;
    // The loop condition keeps File.size() - At at 12 or more, so the subtraction cannot wrap.
    if (Length > File.size() - At - 12) break;
    At += size_t(Length) + 12;
  }
  return Total;
}

// No automatic objects with destructors in here: libpng leaves through longjmp.
bool DecodeSteps(png_structp Png, png_infop Info, TPngContext& C) {
  // An error in a later libpng call of this function returns here a second time with a nonzero
  // value. This has to come before the first call that may fail, and no local changed afterwards
  // may be read on that return.
  if (setjmp(png_jmpbuf(Png))) return false;
  png_set_read_fn(Png, &C, &ReadData);
  png_set_user_limits(Png, MaxGraphicSide, MaxGraphicSide);
  png_set_chunk_malloc_max(Png, 64u << 20);
  png_read_info(Png, Info);
  png_uint_32 Width = 0, Height = 0;
  int Depth = 0, ColorType = 0, Interlace = 0;
  png_get_IHDR(Png, Info, &Width, &Height, &Depth, &ColorType, &Interlace, nullptr, nullptr);
  CheckGraphicSize(Width, Height);
  // Deflate packs at most about 1032 bytes into one: a picture whose data could not fill it is
  // refused before its pixels are allocated.
  if (CompressedDataSize(C.Input) * 1032 + 4096 <
      uint64_t(Height) * (1 + (uint64_t(Width) * unsigned(Depth) + 7) / 8))
    png_error(Png, "the image data is too short for the declared size");

  const bool HasTrns = png_get_valid(Png, Info, PNG_INFO_tRNS) != 0;
  if (HasTrns) {
    png_bytep TransAlpha = nullptr;
    int NumTrans = 0;
    png_color_16p TransColor = nullptr;
    png_get_tRNS(Png, Info, &TransAlpha, &NumTrans, &TransColor);
    C.Mode = ptmBit;
    if (ColorType == PNG_COLOR_TYPE_PALETTE) {
      png_colorp Palette = nullptr;
      int NumPalette = 0;
      png_get_PLTE(Png, Info, &Palette, &NumPalette);
      for (int I = 0; I < NumTrans && TransAlpha; ++I) {
        // One alpha strictly between 0 and 255 makes the whole picture ptmPartial; the colour
        // reported is that of the first entry with alpha 0. Alphas 255, 0, 128 give ptmPartial and
        // the colour of entry 1.
        if (TransAlpha[I] != 0 && TransAlpha[I] != 255) C.Mode = ptmPartial;
        if (TransAlpha[I] == 0 && C.TransparentColor == clNone && I < NumPalette)
          C.TransparentColor = RGB(Palette[I].red, Palette[I].green, Palette[I].blue);
      }
    } else if (TransColor) {
      if (ColorType == PNG_COLOR_TYPE_GRAY) {
        uint8_t G = Scale(TransColor->gray, Depth);
        C.TransparentColor = RGB(G, G, G);
      } else {
        C.TransparentColor = RGB(Scale(TransColor->red, Depth), Scale(TransColor->green, Depth),
                                 Scale(TransColor->blue, Depth));
      }
    }
  } else if (ColorType & PNG_COLOR_MASK_ALPHA) {
    C.Mode = ptmPartial;
  }

  // Without tRNS, palette and grey pictures stay at one byte per pixel; everything else becomes
  // BGR or, with transparency, BGRA. Grey with an alpha channel is a colour type of its own and
  // takes the last branch.
  TPixelFormat Format = pf24bit;
  if (ColorType == PNG_COLOR_TYPE_PALETTE && !HasTrns) {
    Format = pf8bit;
    if (Depth < 8) png_set_packing(Png);
  } else if (ColorType == PNG_COLOR_TYPE_GRAY && !HasTrns) {
    Format = pf8bit;
    // Spreads packed pixels to one per byte without scaling them, so the colour table has to do
    // the scaling.
    if (Depth < 8) png_set_packing(Png);
    if (Depth == 16) png_set_strip_16(Png);
  } else {
    png_set_expand(Png);
    png_set_strip_16(Png);
    png_set_gray_to_rgb(Png);
    png_set_bgr(Png);
    if (HasTrns || (ColorType & PNG_COLOR_MASK_ALPHA)) Format = pf32bit;
  }
  png_set_interlace_handling(Png);
  // Applies the transformations chosen above; the row size asked for below is right only after
  // this call.
  png_read_update_info(Png, Info);

  C.Bitmap.Reset(Format, int32_t(Width), int32_t(Height));
  if (Format == pf32bit) C.Bitmap.SetAlphaFormat(afDefined);
  if (Format == pf8bit) {
    std::vector<TRGBQuad>& Table = C.Palette;
    // All 256 entries are filled, so a pixel index beyond the file's palette finds a zeroed entry.
    Table.assign(256, TRGBQuad{});
    if (ColorType == PNG_COLOR_TYPE_PALETTE) {
      png_colorp Palette = nullptr;
      int NumPalette = 0;
      png_get_PLTE(Png, Info, &Palette, &NumPalette);
      for (int I = 0; I < NumPalette && I < 256; ++I)
        Table[size_t(I)] = {Palette[I].blue, Palette[I].green, Palette[I].red, 0};
    } else {
      int Levels = Depth >= 8 ? 256 : 1 << Depth;
      for (int I = 0; I < Levels; ++I) {
        // Spreads the levels evenly: at depth 4 there are 16, and level 1 becomes 255 / 15 = 17.
        uint8_t V = uint8_t(I * 255 / (Levels - 1));
        Table[size_t(I)] = {V, V, V, 0};
      }
    }
    C.Bitmap.SetColorTable(Table);
  }
  // libpng writes this many bytes into a bitmap row; more than the row holds would run past its
  // end. The bitmap's row may be longer.
  if (png_get_rowbytes(Png, Info) > size_t(C.Bitmap.GetRowSize()))
    png_error(Png, "unexpected row size");
  C.Rows.resize(Height);
  for (png_uint_32 Y = 0; Y < Height; ++Y)
    C.Rows[Y] = C.Bitmap.GetScanLine(int32_t(Y));
  png_read_image(Png, C.Rows.data());
  png_read_end(Png, nullptr); // a file cut after its pixels is still cut
  return true;
}

bool EncodeSteps(png_structp Png, png_infop Info, TPngContext& C, const TBitmap& B, int Level) {
  if (setjmp(png_jmpbuf(Png))) return false;
  png_set_write_fn(Png, &C, &WriteData, &FlushData);
  png_set_compression_level(Png, Level);
  const int32_t W = B.GetWidth(), H = B.GetHeight();
  const TPixelFormat Format = B.GetPixelFormat();
  const bool Indexed = Format == pf1bit || Format == pf4bit || Format == pf8bit;
  // A 32-bit bitmap whose alpha is ignored is written as plain RGB, so its fourth byte does not
  // turn into transparency.
  const bool Alpha = Format == pf32bit && B.GetAlphaFormat() != afIgnored;
  if (Indexed) {
    const auto& Table = B.GetColorTable();
    png_color Palette[256];
    for (size_t I = 0; I < Table.size(); ++I)
      Palette[I] = {Table[I].rgbRed, Table[I].rgbGreen, Table[I].rgbBlue};
    png_set_IHDR(Png, Info, png_uint_32(W), png_uint_32(H), B.GetBitsPerPixel(),
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(Png, Info, Palette, int(Table.size()));
  } else {
    png_set_IHDR(Png, Info, png_uint_32(W), png_uint_32(H), 8,
                 Alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  }
  png_write_info(Png, Info);
  // Bitmap rows are blue first while PNG stores red first; indexed rows hold no colours to swap.
  if (!Indexed) png_set_bgr(Png);
  for (int32_t Y = 0; Y < H; ++Y) {
    if (Indexed) {
      png_write_row(Png, const_cast<png_bytep>(B.GetScanLine(Y)));
      continue;
    }
    B.ReadRowBGRA(Y, C.Scratch.data());
    // Runs forward in place: pixel 1 moves from bytes 4..6 to 3..5, an overlap that needs memmove,
    // and no pixel is overwritten before it has moved.
    if (!Alpha) // pack to three bytes per pixel
      for (int32_t X = 0; X < W; ++X)
        std::memmove(C.Scratch.data() + 3 * X, C.Scratch.data() + 4 * X, 3);
    png_write_row(Png, C.Scratch.data());
  }
  png_write_end(Png, nullptr);
  return true;
}

} // namespace

bool IsPngSignature(std::span<const uint8_t> Bytes) {
  return Bytes.size() >= 8 && png_sig_cmp(Bytes.data(), 0, 8) == 0;
}

const TGraphicClassInfo TPngImage::ClassInfo{"TPngImage", &CreatePngImage};

// Copies another PNG with its settings, or takes over a bitmap and derives the transparency from
// its alpha format, keeping this object's compression level. Other sources go to the base class,
// and assigning an object to itself does nothing, not even Changed.
void TPngImage::Assign(const TGraphic& Source) {
  if (&Source == this) return;
  if (auto* P = dynamic_cast<const TPngImage*>(&Source)) {
    FBitmap.Assign(P->FBitmap);
    FCompressionLevel = P->FCompressionLevel;
    FTransparencyMode = P->FTransparencyMode;
    FTransparentColor = P->FTransparentColor;
    if (GetTransparent() != P->GetTransparent()) SetTransparent(P->GetTransparent());
    Changed();
  } else if (auto* B = dynamic_cast<const TBitmap*>(&Source)) {
    FBitmap.Assign(*B);
    bool Alpha = B->GetPixelFormat() == pf32bit && B->GetAlphaFormat() != afIgnored;
    FTransparencyMode = Alpha ? ptmPartial : ptmNone;
    FTransparentColor = clNone;
    if (GetTransparent() != Alpha) SetTransparent(Alpha);
    Changed();
  } else {
    TGraphic::Assign(Source);
  }
}

void TPngImage::SetCompressionLevel(int Value) {
  FCompressionLevel = std::clamp(Value, 0, 9);
}

namespace {
// Runs a decoding step function under libpng's error handling.
template <typename TSteps> bool RunDecoder(TPngContext& C, TSteps Steps) {
  png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &C, &OnError, &OnWarning);
  png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
  if (!Info) {
    png_destroy_read_struct(&Png, nullptr, nullptr);
    throw EInvalidGraphic("Cannot start the PNG decoder");
  }
  bool Ok = false;
  // There are two ways to fail in Steps: a libpng error returns false, while a C++ exception, for
  // instance from an allocation, is caught here. The structures are freed on both.
  try {
    Ok = Steps(Png, Info);
  } catch (...) {
    png_destroy_read_struct(&Png, &Info, nullptr);
    throw;
  }
  png_destroy_read_struct(&Png, &Info, nullptr);
  return Ok;
}
} // namespace

void TPngImage::LoadFromStream(TStream& Stream) {
  // C.Input may view this buffer, so it has to live until decoding is over.
  std::vector<uint8_t> Storage;
  int64_t Start = 0;
  TPngContext C;
  C.Input = RemainingStreamBytes(Stream, Storage, Start);
  if (!IsPngSignature(C.Input)) throw EInvalidGraphic("Invalid PNG data: no PNG signature");
  const bool Ok =
      RunDecoder(C, [&C](png_structp Png, png_infop Info) { return DecodeSteps(Png, Info, C); });
  if (!Ok) throw EInvalidGraphic("Invalid PNG data: " + C.Error);
  // Puts the stream just behind the bytes libpng consumed, so that data following the picture can
  // be read next. The decoded picture is still only in C up to here, so a failed decoding keeps
  // the old one.
  Stream.SetPosition(Start + int64_t(C.Position));
  FBitmap.Assign(C.Bitmap);
  FTransparencyMode = C.Mode;
  FTransparentColor = C.TransparentColor;
  if (GetTransparent() != (C.Mode != ptmNone)) SetTransparent(C.Mode != ptmNone);
  Changed();
}

namespace {
// Runs an encoding step function under libpng's error handling and writes what it made.
template <typename TSteps> void RunEncoder(TStream& Stream, size_t ScratchBytes, TSteps Steps) {
  // The encoded bytes are collected in memory first, so a failed encoding writes nothing to the
  // stream.
  std::vector<uint8_t> Output;
  TPngContext C;
  C.Output = &Output;
  C.Scratch.resize(ScratchBytes);
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &C, &OnError, &OnWarning);
  png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
  if (!Info) {
    png_destroy_write_struct(&Png, nullptr);
    throw EInvalidGraphic("Cannot start the PNG encoder");
  }
  bool Ok = false;
  try {
    Ok = Steps(Png, Info, C);
  } catch (...) {
    png_destroy_write_struct(&Png, &Info);
    throw;
  }
  png_destroy_write_struct(&Png, &Info);
  if (!Ok) throw EInvalidGraphic("Cannot write PNG data: " + C.Error);
  Stream.WriteBuffer(Output.data(), int64_t(Output.size()));
}

bool Encode16Steps(png_structp Png, png_infop Info, TPngContext& C, int32_t W, int32_t H,
                   bool Alpha, std::span<const uint16_t> Samples) {
  if (setjmp(png_jmpbuf(Png))) return false;
  png_set_write_fn(Png, &C, &WriteData, &FlushData);
  png_set_IHDR(Png, Info, png_uint_32(W), png_uint_32(H), 16,
               Alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(Png, Info);
  const size_t PerRow = size_t(W) * (Alpha ? 4 : 3);
  for (int32_t Y = 0; Y < H; ++Y) {
    for (size_t I = 0; I < PerRow; ++I) { // the file is big-endian
      // Sample 0x1234 is stored as 0x12, 0x34 whatever the byte order of the machine.
      const uint16_t V = Samples[size_t(Y) * PerRow + I];
      C.Scratch[2 * I] = uint8_t(V >> 8), C.Scratch[2 * I + 1] = uint8_t(V);
    }
    png_write_row(Png, C.Scratch.data());
  }
  png_write_end(Png, nullptr);
  return true;
}
} // namespace

void TPngImage::SaveToStream(TStream& Stream) {
  if (FBitmap.GetEmpty()) throw EInvalidGraphic("Cannot save an empty PNG picture");
  RunEncoder(Stream, size_t(FBitmap.GetWidth()) * 4,
             [this](png_structp Png, png_infop Info, TPngContext& C) {
               return EncodeSteps(Png, Info, C, FBitmap, FCompressionLevel);
             });
}

namespace {
// The sixteen-bit path of the decoder: false with Depth set when the file has another depth.
bool Decode16Steps(png_structp Png, png_infop Info, TPngContext& C, TPng16& Out, int& Depth) {
  if (setjmp(png_jmpbuf(Png))) return false;
  png_set_read_fn(Png, &C, &ReadData);
  png_set_user_limits(Png, MaxGraphicSide, MaxGraphicSide);
  png_set_chunk_malloc_max(Png, 64u << 20);
  png_read_info(Png, Info);
  png_uint_32 Width = 0, Height = 0;
  int ColorType = 0, Interlace = 0;
  png_get_IHDR(Png, Info, &Width, &Height, &Depth, &ColorType, &Interlace, nullptr, nullptr);
  // Leaves without an error text; ReadPng16 tells this case from a failure by Depth, which lives
  // in the caller and so survives a jump out of libpng.
  if (Depth != 16) return false;
  CheckGraphicSize(Width, Height);
  if (CompressedDataSize(C.Input) * 1032 + 4096 < uint64_t(Height) * (1 + uint64_t(Width) * 8))
    png_error(Png, "the image data is too short for the declared size");
  const bool Trns = png_get_valid(Png, Info, PNG_INFO_tRNS) != 0;
  Out.Alpha = Trns || (ColorType & PNG_COLOR_MASK_ALPHA);
  // Turns the colour key into a 16-bit alpha channel; the row size below counts on it, with 8
  // bytes per pixel with alpha and 6 without.
  if (Trns) png_set_tRNS_to_alpha(Png);
  png_set_gray_to_rgb(Png);
  png_set_interlace_handling(Png);
  png_read_update_info(Png, Info);
  const size_t RowBytes = size_t(Width) * (Out.Alpha ? 8 : 6);
  if (png_get_rowbytes(Png, Info) != RowBytes) png_error(Png, "unexpected row size");
  C.Scratch.resize(RowBytes * Height);
  C.Rows.resize(Height);
  for (png_uint_32 Y = 0; Y < Height; ++Y)
    C.Rows[Y] = C.Scratch.data() + RowBytes * Y;
  png_read_image(Png, C.Rows.data());
  png_read_end(Png, nullptr);
  Out.Width = int32_t(Width), Out.Height = int32_t(Height);
  return true;
}
} // namespace

bool ReadPng16(std::span<const uint8_t> Bytes, TPng16& Out) {
  if (!IsPngSignature(Bytes)) return false;
  TPngContext C;
  C.Input = Bytes;
  int Depth = 0;
  const bool Ok = RunDecoder(
      C, [&](png_structp Png, png_infop Info) { return Decode16Steps(Png, Info, C, Out, Depth); });
  // Depth is 16 here only when the header was read and something after it failed.
  if (!Ok && Depth == 16) throw EInvalidGraphic("Invalid PNG data: " + C.Error);
  if (!Ok) return false;
  Out.Samples.resize(C.Scratch.size() / 2);
  for (size_t I = 0; I < Out.Samples.size(); ++I) // the file is big-endian
    Out.Samples[I] = uint16_t(C.Scratch[2 * I] << 8 | C.Scratch[2 * I + 1]);
  return true;
}

void WritePng16(TStream& Stream, int32_t Width, int32_t Height, bool Alpha,
                std::span<const uint16_t> Samples) {
  // A 2 x 2 picture with alpha needs 16 samples; surplus samples are ignored. The sides are tested
  // first because a negative one would turn into a huge size_t.
  if (Width <= 0 || Height <= 0 ||
      Samples.size() < size_t(Width) * size_t(Height) * (Alpha ? 4 : 3))
    throw EInvalidGraphic("Cannot save an empty PNG picture");
  RunEncoder(Stream, size_t(Width) * 8, [&](png_structp Png, png_infop Info, TPngContext& C) {
    return Encode16Steps(Png, Info, C, Width, Height, Alpha, Samples);
  });
}
