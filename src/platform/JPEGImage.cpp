/*
 * Reads JPEG data into a bitmap and writes the bitmap out as JPEG, both through libjpeg.
 * LoadFromStream and SaveToStream own the libjpeg object, while DecodeSteps and EncodeSteps make
 * the library calls that may fail. A library error reaches OnErrorExit, which keeps the message
 * and jumps back to the setjmp of the running step function; that returns false, and the caller
 * releases the object and throws. The compressed bytes are not kept, so each save codes the pixels
 * anew.
 */
#include "platform/JPEGImage.h"

#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace {

std::unique_ptr<TGraphic> CreateJPEGImage() {
  return std::make_unique<TJPEGImage>();
}

// Manager must stay the first member: libjpeg hands back a pointer to it, which OnErrorExit casts
// to the whole structure.
struct TJpegError {
  jpeg_error_mgr Manager;
  jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void OnErrorExit(j_common_ptr Info) {
  auto* E = reinterpret_cast<TJpegError*>(Info->err);
  E->Manager.format_message(Info, E->Message);
  std::longjmp(E->Jump, 1);
}

// A file that ends early is an error here, not a picture padded with grey.
void OnMessage(j_common_ptr Info, int Level) {
  if (Level < 0 && Info->err->msg_code == JWRN_JPEG_EOF) Info->err->error_exit(Info);
}

// Huffman-coded data spends at least one bit on each 8 x 8 block of every scan; a picture far
// larger than its bytes could code (beyond a few million pixels) is corrupt, not worth decoding
// into grey. Arithmetic coding may spend less, so it is not judged this way.
void CheckCodedSize(const jpeg_decompress_struct& Info, size_t Bytes) {
  // One byte holds 8 bits for 8 blocks of 64 pixels, hence 512. A picture of 10000 x 10000 needs
  // at least 195313 bytes; one of 2000 x 2000 is below the 4194304 free pixels and passes at any
  // length.
  constexpr uint64_t FreePixels = uint64_t(1) << 22, PixelsPerByte = 512;
  if (Info.arith_code) return;
  if (uint64_t(Info.image_width) * Info.image_height > std::max(FreePixels, PixelsPerByte * Bytes))
    throw EInvalidGraphic("Invalid JPEG data: too short for the picture size");
}

// Everything the decoder keeps lives here, outside the frame that libjpeg may jump out of.
struct TJpegContext {
  TBitmap Bitmap;
  std::vector<uint8_t> Row;
  bool Grey = false;
};

// CMYK as Adobe writes it (inverted) or plain; converted to BGR.
void CmykToBgr(const uint8_t* Src, int32_t Width, bool Inverted, uint8_t* Dest) {
  for (int32_t X = 0; X < Width; ++X) {
    unsigned Cy = Src[4 * X], M = Src[4 * X + 1], Ye = Src[4 * X + 2], K = Src[4 * X + 3];
    if (!Inverted) {
      Cy = 255 - Cy;
      M = 255 - M;
      Ye = 255 - Ye;
      K = 255 - K;
    }
    // Here 255 means no ink, so each colour is its own lightness times that of black: Cy 255 with
    // K 128 gives red 128.
    Dest[3 * X] = uint8_t(Ye * K / 255);
    Dest[3 * X + 1] = uint8_t(M * K / 255);
    Dest[3 * X + 2] = uint8_t(Cy * K / 255);
  }
}

// No automatic objects with destructors in here: libjpeg leaves through longjmp.
bool DecodeSteps(jpeg_decompress_struct& Info, TJpegError& Error, std::span<const uint8_t> Bytes,
                 TJpegContext& C) {
  // Set before the first library call, since creating the object can fail too.
  if (setjmp(Error.Jump)) return false;
  jpeg_create_decompress(&Info);
  jpeg_mem_src(&Info, Bytes.data(), static_cast<unsigned long>(Bytes.size()));
  jpeg_read_header(&Info, TRUE);
  CheckGraphicSize(Info.image_width, Info.image_height);
  CheckCodedSize(Info, Bytes.size());
  Info.mem->max_memory_to_use = 1024L << 20;
  const bool Cmyk = Info.jpeg_color_space == JCS_CMYK || Info.jpeg_color_space == JCS_YCCK;
  C.Grey = Info.jpeg_color_space == JCS_GRAYSCALE;
  // libjpeg turns YCCK into CMYK but not CMYK into BGR, so CmykToBgr does that last step.
  Info.out_color_space = C.Grey ? JCS_GRAYSCALE : Cmyk ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_start_decompress(&Info);
  const int32_t W = int32_t(Info.output_width), H = int32_t(Info.output_height);
  C.Bitmap.Reset(C.Grey ? pf8bit : pf24bit, W, H);
  if (C.Grey) {
    // The row buffer lends its room to the grey ramp, because a longjmp would skip the destructor
    // of a local vector.
    C.Row.resize(256 * sizeof(TRGBQuad));
    auto* Ramp = reinterpret_cast<TRGBQuad*>(C.Row.data());
    for (int I = 0; I < 256; ++I)
      Ramp[I] = {uint8_t(I), uint8_t(I), uint8_t(I), 0};
    C.Bitmap.SetColorTable({Ramp, 256});
  }
  C.Row.resize(size_t(W) * 4);
  while (Info.output_scanline < Info.output_height) {
    // Kept before the read, which moves output_scanline on to the next row.
    int32_t Y = int32_t(Info.output_scanline);
    if (Cmyk) {
      JSAMPROW Rows[1] = {C.Row.data()};
      jpeg_read_scanlines(&Info, Rows, 1);
      CmykToBgr(C.Row.data(), W, Info.saw_Adobe_marker, C.Bitmap.GetScanLine(Y));
    } else {
      JSAMPROW Rows[1] = {C.Bitmap.GetScanLine(Y)};
      jpeg_read_scanlines(&Info, Rows, 1);
    }
  }
  jpeg_finish_decompress(&Info);
  return true;
}

bool EncodeSteps(jpeg_compress_struct& Info, TJpegError& Error, const TBitmap& B, bool Grey,
                 int Quality, bool Progressive, unsigned char** Out, unsigned long* OutSize,
                 std::vector<uint8_t>& Row) {
  if (setjmp(Error.Jump)) return false;
  jpeg_create_compress(&Info);
  jpeg_mem_dest(&Info, Out, OutSize);
  Info.image_width = JDIMENSION(B.GetWidth());
  Info.image_height = JDIMENSION(B.GetHeight());
  Info.input_components = Grey ? 1 : 3;
  Info.in_color_space = Grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  // The defaults depend on in_color_space and would undo the quality and progression settings, so
  // they come between the two.
  jpeg_set_defaults(&Info);
  jpeg_set_quality(&Info, Quality, TRUE);
  if (Progressive) jpeg_simple_progression(&Info);
  jpeg_start_compress(&Info, TRUE);
  const int32_t W = B.GetWidth();
  uint8_t* Bgra = Row.data();
  // Row holds W * 4 bytes of BGRA, then up to W * 3 packed bytes: the 7 per pixel that
  // SaveToStream reserves.
  uint8_t* Packed = Row.data() + size_t(W) * 4;
  while (Info.next_scanline < Info.image_height) {
    B.ReadRowBGRA(int32_t(Info.next_scanline), Bgra);
    for (int32_t X = 0; X < W; ++X) {
      const uint8_t* P = Bgra + 4 * X;
      // The weights add up to 1000, and 500 rounds: pure red gives (76245 + 500) / 1000 = 76.
      if (Grey)
        Packed[X] = uint8_t((P[2] * 299 + P[1] * 587 + P[0] * 114 + 500) / 1000);
      else
        std::memcpy(Packed + 3 * X, P, 3);
    }
    JSAMPROW Rows[1] = {Packed};
    jpeg_write_scanlines(&Info, Rows, 1);
  }
  jpeg_finish_compress(&Info);
  return true;
}

// True when every colour-table entry is grey.
bool IsGreyTable(const std::vector<TRGBQuad>& Table) {
  return std::all_of(Table.begin(), Table.end(), [](const TRGBQuad& Q) {
    return Q.rgbRed == Q.rgbGreen && Q.rgbGreen == Q.rgbBlue;
  });
}

} // namespace

bool IsJpegSignature(std::span<const uint8_t> Bytes) {
  return Bytes.size() >= 3 && Bytes[0] == 0xFF && Bytes[1] == 0xD8 && Bytes[2] == 0xFF;
}

const TGraphicClassInfo TJPEGImage::ClassInfo{"TJPEGImage", &CreateJPEGImage};

void TJPEGImage::Assign(const TGraphic& Source) {
  if (&Source == this) return;
  if (auto* J = dynamic_cast<const TJPEGImage*>(&Source)) {
    FBitmap.Assign(J->FBitmap);
    FCompressionQuality = J->FCompressionQuality;
    FGrayscale = J->FGrayscale;
    FProgressiveEncoding = J->FProgressiveEncoding;
    Changed();
  } else if (auto* B = dynamic_cast<const TBitmap*>(&Source)) {
    FBitmap.Assign(*B);
    // Grey is judged by the colour table, not the pixels, so a 24-bit bitmap is saved in colour
    // even when it looks grey.
    FGrayscale = B->GetBitsPerPixel() <= 8 && IsGreyTable(B->GetColorTable());
    Changed();
  } else {
    TGraphic::Assign(Source);
  }
}

void TJPEGImage::SetCompressionQuality(int Value) {
  // Takes effect at the next save; the pixels held now do not change.
  FCompressionQuality = std::clamp(Value, 1, 100);
}

void TJPEGImage::LoadFromStream(TStream& Stream) {
  std::vector<uint8_t> Storage;
  int64_t Start = 0;
  std::span<const uint8_t> Bytes = RemainingStreamBytes(Stream, Storage, Start);
  if (!IsJpegSignature(Bytes)) throw EInvalidGraphic("Invalid JPEG data: no JPEG signature");
  jpeg_decompress_struct Info{};
  TJpegError Error{};
  Info.err = jpeg_std_error(&Error.Manager);
  Error.Manager.error_exit = &OnErrorExit;
  Error.Manager.emit_message = &OnMessage;
  // Decoding goes into C, so a failure leaves the current picture as it was.
  TJpegContext C;
  bool Ok = false;
  try {
    Ok = DecodeSteps(Info, Error, Bytes, C);
  } catch (...) {
    // C++ exceptions, such as the one from CheckCodedSize, bypass the setjmp, so the object is
    // released on this path as well.
    jpeg_destroy_decompress(&Info);
    throw;
  }
  jpeg_destroy_decompress(&Info);
  if (!Ok) throw EInvalidGraphic(std::string("Invalid JPEG data: ") + Error.Message);
  Stream.SetPosition(Start + int64_t(Bytes.size()));
  FBitmap.Assign(C.Bitmap);
  FGrayscale = C.Grey;
  Changed();
}

void TJPEGImage::SaveToStream(TStream& Stream) {
  if (FBitmap.GetEmpty()) throw EInvalidGraphic("Cannot save an empty JPEG picture");
  jpeg_compress_struct Info{};
  TJpegError Error{};
  Info.err = jpeg_std_error(&Error.Manager);
  Error.Manager.error_exit = &OnErrorExit;
  unsigned char* Out = nullptr;
  unsigned long OutSize = 0;
  std::vector<uint8_t> Row(size_t(FBitmap.GetWidth()) * 7);
  bool Ok = false;
  try {
    Ok = EncodeSteps(Info, Error, FBitmap, FGrayscale, FCompressionQuality, FProgressiveEncoding,
                     &Out, &OutSize, Row);
  } catch (...) {
    jpeg_destroy_compress(&Info);
    std::free(Out);
    throw;
  }
  jpeg_destroy_compress(&Info);
  if (!Ok) {
    std::free(Out);
    throw EInvalidGraphic(std::string("Cannot write JPEG data: ") + Error.Message);
  }
  try {
    // The stream receives bytes only once the whole picture is coded. libjpeg allocated Out with
    // malloc, hence std::free.
    Stream.WriteBuffer(Out, int64_t(OutSize));
  } catch (...) {
    std::free(Out);
    throw;
  }
  std::free(Out);
}
