// Recording metafiles through the vector graphics stand-in. A recording graphics draws on a
// transparent surface of the reference device's pixels, as every other graphics does, so that
// everything the layer draws (text, gradients, images, clips) is recorded. When the recording
// ends the drawn pixels are written as one alpha-blended bitmap record of an enhanced metafile,
// the way down-level metafiles carry what their records cannot say.
#include "platform/DC.h"
#include "platform/Exception.h"
#include "platform/GdiPlusFlat.h"
#include "platform/GdiPlusNative.h"
#include "platform/Metafile.h"
#include "platform/MetafileRecords.h"
#include "platform/Streams.h"
#include "platform/Text.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstring>
#include <new>

using namespace gpi;

// Carries a metafile from creation to finished bytes. Record sizes a pixel surface from the frame
// or the device and hands out an image that owns this state. RecordingGraphics then gives the
// surface to one graphics, which shares the state. Deleting that graphics, or releasing the image
// while no graphics is alive, runs EndRecording: it turns pixels and comments into an enhanced
// metafile, writes it to the stream and file if there are any, and stores it in the image if that
// still exists.
struct TMetafileRecording {
  TSurfaceRef Surface;           // reference device pixels from its origin
  TNativeImage* Image = nullptr; // becomes the picture; null once disposed
  double DpiX = 96, DpiY = 96;
  // While false, the picture's frame is taken from the box of drawn pixels when the recording
  // ends.
  bool HasFrame = false;
  double FrameL = 0, FrameT = 0, FrameR = 0, FrameB = 0; // reference device pixels
  std::u16string Description;
  // Empty when the picture goes to no file.
  std::u16string FileName;
  // Null when there is none. It is not owned here, yet written to only when the recording ends, so
  // the caller must keep it alive until then.
  TStream* Stream = nullptr;
  std::vector<std::vector<uint8_t>> Comments;
  // GraphicsMade stays true once set and so bars a second graphics; GraphicsAlive falls when the
  // graphics is deleted and tells ReleaseRecording whether the ending must wait.
  bool GraphicsMade = false, GraphicsAlive = false, Ended = false;
};

namespace {

// Longest side of the drawing surface in pixels. Record answers OutOfMemory beyond it before cairo
// is asked for any memory.
constexpr int32_t MaxRecordingSide = 32767;

// Reference pixels per frame unit; 0 for a unit a frame cannot have.
double FramePixels(int32_t Unit, double Dpi) {
  switch (Unit) {
  case MetafileFrameUnitPixel:
  case MetafileFrameUnitPoint:
  case MetafileFrameUnitInch:
  case MetafileFrameUnitDocument:
  case MetafileFrameUnitMillimeter:
    return UnitToPixels(Unit, Dpi);
  case MetafileFrameUnitGdi:
    // The unit is a hundredth of a millimetre, 2540 to the inch: at 96 dpi a length of 2540 gives
    // 96 pixels.
    return Dpi / 2540;
  default:
    return 0;
  }
}

Status Record(TDC* Ref, EmfType Type, const TkvGRectF* Frame, int32_t FrameUnit,
              const char16_t* Description, const char16_t* FileName, TStream* Stream,
              TNativeImage** Metafile) {
  if (!Metafile) return InvalidParameter;
  *Metafile = nullptr;
  if (!Ref || Type < EmfTypeEmfOnly || Type > EmfTypeEmfPlusDual) return InvalidParameter;
  auto R = std::make_shared<TMetafileRecording>();
  // At least 1, because these figures become divisors when MetafileBytes converts the frame to
  // hundredths of a millimetre.
  R->DpiX = std::max(1, Ref->GetDeviceCaps(LOGPIXELSX));
  R->DpiY = std::max(1, Ref->GetDeviceCaps(LOGPIXELSY));
  double W = Ref->GetWidth(), H = Ref->GetHeight();
  if (Frame) {
    const double Sx = FramePixels(FrameUnit, R->DpiX), Sy = FramePixels(FrameUnit, R->DpiY);
    const double L = Frame->X * Sx, T = Frame->Y * Sy;
    // The sum is made in double: in float 16777216 + 1 would fall back to 16777216 and the frame
    // would seem empty.
    const double Rt = (double(Frame->X) + Frame->Width) * Sx,
                 B = (double(Frame->Y) + Frame->Height) * Sy;
    // Sx is 0 for an unknown unit. The finite tests are needed beside the comparisons, since a NaN
    // would make both of those false and slip through.
    if (Sx == 0 || !std::isfinite(L) || !std::isfinite(T) || !std::isfinite(Rt) ||
        !std::isfinite(B) || Rt <= L || B <= T)
      return InvalidParameter;
    R->HasFrame = true;
    R->FrameL = L, R->FrameT = T, R->FrameR = Rt, R->FrameB = B;
    // The surface reaches to the frame's far corner; drawing left of or above the device's
    // origin is not kept.
    W = std::ceil(Rt), H = std::ceil(B);
  }
  if (W < 1 || H < 1) return InvalidParameter;
  // The pixels must fit the largest picture.
  if (W > MaxRecordingSide || H > MaxRecordingSide || W * H * 4 > double(MaxMetafileBytes) / 2)
    return OutOfMemory;
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(W), int(H));
  // Cairo reports failure by a surface in an error state, not by a null pointer, so the status has
  // to be asked.
  if (cairo_surface_status(S) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(S);
    return OutOfMemory;
  }
  R->Surface = TSurfaceRef(S);
  // Both texts are copied, so the caller's buffers may go after this call, unlike the stream.
  if (Description) R->Description = Description;
  if (FileName) R->FileName = FileName;
  R->Stream = Stream;
  auto* I = new (std::nothrow) TNativeImage();
  if (!I) return OutOfMemory;
  I->Type = ImageTypeMetafile;
  I->RawFormat = ImageFormatEMF;
  I->PixelFormat = PixelFormat32bppRGB;
  I->DpiX = float(R->DpiX), I->DpiY = float(R->DpiY);
  // These are provisional figures for an image asked before the recording ends; EndRecording
  // replaces them. Without a frame they keep their defaults until then.
  if (R->HasFrame) {
    I->X = int32_t(std::floor(R->FrameL)), I->Y = int32_t(std::floor(R->FrameT));
    I->Width = int32_t(std::lrint(R->FrameR - R->FrameL));
    I->Height = int32_t(std::lrint(R->FrameB - R->FrameT));
  }
  // Must come before the move below, which empties R. The pointer back is a plain one, so image
  // and recording do not keep each other alive.
  R->Image = I;
  I->Recording = std::move(R);
  *Metafile = I;
  return Ok;
}

Status RecordI(TDC* Ref, EmfType Type, const TkvGRect* Frame, int32_t FrameUnit,
               const char16_t* Description, const char16_t* FileName, TStream* Stream,
               TNativeImage** Metafile) {
  // The frame is optional and must stay null on the way, because Record takes null as "use the
  // whole device".
  if (!Frame) return Record(Ref, Type, nullptr, FrameUnit, Description, FileName, Stream, Metafile);
  const TkvGRectF F{float(Frame->X), float(Frame->Y), float(Frame->Width), float(Frame->Height)};
  return Record(Ref, Type, &F, FrameUnit, Description, FileName, Stream, Metafile);
}

// The box of the pixels something was drawn on, within the limits.
TRect InkBox(cairo_surface_t* S, const TRect& Limit) {
  // Cairo may hold drawing back; its pixels may be read directly only after a flush.
  cairo_surface_flush(S);
  const uint8_t* Bits = cairo_image_surface_get_data(S);
  const int Stride = cairo_image_surface_get_stride(S);
  // Starts inside out, so the first drawn pixel sets all four sides, and a box still inside out at
  // the end means nothing was drawn.
  TRect B{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int32_t Y = Limit.Top; Y < Limit.Bottom; ++Y) {
    const auto* Row = reinterpret_cast<const uint32_t*>(Bits + ptrdiff_t(Y) * Stride);
    // The top byte of an ARGB32 pixel is its alpha, and anything above 0 counts as drawn. Right
    // and bottom are exclusive: a single pixel at (5, 7) gives the box 5, 7, 6, 8.
    for (int32_t X = Limit.Left; X < Limit.Right; ++X)
      if (Row[X] >> 24) {
        B.Left = std::min(B.Left, X), B.Right = std::max(B.Right, X + 1);
        B.Top = std::min(B.Top, Y), B.Bottom = std::max(B.Bottom, Y + 1);
      }
  }
  return B.Left < B.Right ? B : TRect{0, 0, 0, 0};
}

// The enhanced metafile of a finished recording, and its frame in reference pixels.
std::vector<uint8_t> MetafileBytes(const TMetafileRecording& R, TRect& FramePx) {
  using namespace emf;
  cairo_surface_t* S = R.Surface.Get();
  const int32_t SW = cairo_image_surface_get_width(S), SH = cairo_image_surface_get_height(S);
  TRect Limit{0, 0, SW, SH};
  // The frame is widened to whole pixels and then cut to the surface, so InkBox stays within the
  // rows that exist: sides at 10.4 and 20.2 search columns 10 to 20.
  if (R.HasFrame)
    Limit = {std::clamp(int32_t(std::floor(R.FrameL)), 0, SW),
             std::clamp(int32_t(std::floor(R.FrameT)), 0, SH),
             std::clamp(int32_t(std::ceil(R.FrameR)), 0, SW),
             std::clamp(int32_t(std::ceil(R.FrameB)), 0, SH)};
  const TRect Ink = InkBox(S, Limit);
  const bool Drawn = Ink.Right > Ink.Left;
  double FL = R.FrameL, FT = R.FrameT, FR = R.FrameR, FB = R.FrameB;
  // With neither frame nor ink all four are 0, which yields an empty picture and not an error.
  if (!R.HasFrame) FL = Ink.Left, FT = Ink.Top, FR = Ink.Right, FB = Ink.Bottom;
  FramePx = {int32_t(std::floor(FL)), int32_t(std::floor(FT)), int32_t(std::floor(FL)),
             int32_t(std::floor(FT))};
  // The size is rounded by itself and not taken from the rounded sides: 10.6 to 20.4 starts at 10
  // and is 9.8, so 10 wide, where rounding outward would make it 11.
  FramePx.Right += int32_t(std::lrint(FR - FL));
  FramePx.Bottom += int32_t(std::lrint(FB - FT));
  // Pixels to hundredths of a millimetre: 48 pixels at 96 dpi give 1270. The clamp keeps the
  // rounded value within 32 bits.
  auto Hundredths = [](double Px, double Dpi) {
    return int32_t(std::lrint(std::clamp(Px * 2540 / Dpi, -1e9, 1e9)));
  };

  TEmfBody Body;
  // Comments come first in the file, in the order they were added, ahead of the one picture
  // record.
  for (const std::vector<uint8_t>& C : R.Comments) {
    TRecord Rec(GDICOMMENT);
    Rec.U32(uint32_t(C.size())).Raw(C.data(), C.size());
    Body.Add(Rec);
  }
  if (Drawn) {
    const int32_t W = Ink.Width(), H = Ink.Height();
    // Offsets count from the record's start: 8 bytes of type and size and the 100 bytes written up
    // to the bitmap header make 108, and that header takes 40 more. A field added or dropped below
    // must change OffBmi too. Record's size limit keeps the product within 32 bits.
    const uint32_t Bits = uint32_t(W) * uint32_t(H) * 4, OffBmi = 108, OffBits = OffBmi + 40;
    TRecord Rec(ALPHABLEND);
    // Record bounds include their last row and column, hence the 1 taken off the exclusive ink
    // box.
    Rec.Rect(TRect{Ink.Left, Ink.Top, Ink.Right - 1, Ink.Bottom - 1});
    Rec.I32(Ink.Left).I32(Ink.Top).I32(W).I32(H);
    Rec.U32(0x01FF0000); // over, constant alpha 255, premultiplied pixels
    Rec.I32(0).I32(0);
    Rec.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0); // source transform
    Rec.U32(0).U32(0).U32(OffBmi).U32(40).U32(OffBits).U32(Bits).I32(W).I32(H);
    Rec.U32(40).I32(W).I32(H).I16(1).I16(32).U32(0).U32(Bits);
    // Pixels per metre, as the bitmap header wants them: 96 / 0.0254 rounds to 3780.
    Rec.I32(int32_t(std::lrint(R.DpiX / 0.0254))).I32(int32_t(std::lrint(R.DpiY / 0.0254)));
    Rec.U32(0).U32(0);
    const uint8_t* Pixels = cairo_image_surface_get_data(S);
    const int Stride = cairo_image_surface_get_stride(S);
    // A bitmap header with a positive height stores its bottom row first. Rows of 32-bit pixels
    // need no padding, so each goes out as exactly W * 4 bytes.
    for (int32_t Y = Ink.Bottom - 1; Y >= Ink.Top; --Y)
      Rec.Raw(Pixels + ptrdiff_t(Y) * Stride + ptrdiff_t(Ink.Left) * 4, size_t(W) * 4);
    Body.Add(Rec);
  }
  // The description: its text and two closing zeros, as pictures name their maker and title.
  std::u16string Text = R.Description;
  if (!Text.empty()) Text.append(2, u'\0');
  // A reference device of 20 by 15 inches keeps pixels and millimetres exactly in ratio.
  const int32_t DevW = int32_t(std::lrint(R.DpiX * 20)), DevH = int32_t(std::lrint(R.DpiY * 15));
  return Body.Finish(Drawn ? TRect{Ink.Left, Ink.Top, Ink.Right - 1, Ink.Bottom - 1}
                           : TRect{0, 0, -1, -1},
                     TRect{Hundredths(FL, R.DpiX), Hundredths(FT, R.DpiY), Hundredths(FR, R.DpiX),
                           Hundredths(FB, R.DpiY)},
                     TSize{DevW, DevH}, TSize{508, 381}, 1, Text);
}

// Ends a recording, once.
Status EndRecording(TMetafileRecording& R) {
  if (R.Ended) return Ok;
  // Set before any work, so that however this attempt ends, a later call neither draws up nor
  // writes the picture again.
  R.Ended = true;
  std::vector<uint8_t> Bytes;
  TRect Frame;
  try {
    Bytes = MetafileBytes(R, Frame);
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  } catch (const std::exception&) {
    return GenericError;
  }
  // Everything needed is in Bytes by now, so the recording lets go of its pixels.
  R.Surface = TSurfaceRef();
  Status S = Ok;
  try {
    // A failed write does not stop the ending: the status is kept for the return, and the image
    // still gets its picture. A failing stream does skip the file, since both share one try block.
    if (R.Stream) R.Stream->WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    if (!R.FileName.empty()) {
      TFileStream F(Utf16ToUtf8(R.FileName), TFileMode::fmCreate);
      F.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    }
  } catch (const std::exception&) {
    S = Win32Error;
  }
  // Null when ReleaseRecording came first; then the stream and the file are the only takers.
  if (TNativeImage* I = R.Image) {
    try {
      // Filled completely before it is handed over, so a failure in SetData leaves the image's
      // Metafile as it was.
      auto M = std::make_shared<TMetafile>();
      M->SetData(std::move(Bytes));
      I->Metafile = std::move(M);
    } catch (const std::bad_alloc&) {
      return OutOfMemory;
    } catch (const std::exception&) {
      return GenericError;
    }
    I->X = Frame.Left, I->Y = Frame.Top, I->Width = Frame.Width(), I->Height = Frame.Height();
    I->Recording.reset(); // last: R may go with it
  }
  // S is a local on purpose: R may no longer exist here, and nothing of it may be read.
  return S;
}

} // namespace

namespace gpi {

Status RecordingGraphics(TNativeImage& Image, TNativeGraphics** G) {
  TMetafileRecording& R = *Image.Recording;
  // One graphics records; the picture is made when it is deleted.
  if (R.GraphicsMade || R.Ended) return WrongState;
  // The flags are set only after this succeeds, so a failed attempt does not use up the one
  // graphics.
  Status S = NewGraphics(G, R.Surface.Get());
  if (S != Ok) return S;
  (*G)->Recording = Image.Recording;
  (*G)->DpiX = R.DpiX;
  (*G)->DpiY = R.DpiY;
  R.GraphicsMade = R.GraphicsAlive = true;
  return Ok;
}

Status AddRecordingComment(TMetafileRecording& R, const uint8_t* Data, uint32_t Size) {
  if (R.Ended) return WrongState;
  // One comment may take half of the largest picture, the same bound that Record sets for the
  // pixels.
  if (Size > uint32_t(MaxMetafileBytes) / 2) return InvalidParameter;
  try {
    R.Comments.emplace_back(Data, Data + Size);
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  return Ok;
}

Status RecordingGraphicsDeleted(TMetafileRecording& R) {
  // Has to precede EndRecording, which may drop the image's hold on R. A later ReleaseRecording
  // relies on the flag as well.
  R.GraphicsAlive = false;
  return EndRecording(R);
}

void ReleaseRecording(TMetafileRecording& R) {
  // Cleared first, so that EndRecording does not touch an image that is going away.
  R.Image = nullptr;
  // With a live graphics the ending waits for RecordingGraphicsDeleted; the graphics' own share
  // keeps R alive until then. If no graphics was ever made, an empty picture is written now.
  if (!R.GraphicsAlive) EndRecording(R);
}

} // namespace gpi

Status GdipRecordMetafile(TDC* Ref, EmfType Type, const TkvGRectF* Frame, int32_t FrameUnit,
                          const char16_t* Description, TNativeImage** Metafile) {
  return Record(Ref, Type, Frame, FrameUnit, Description, nullptr, nullptr, Metafile);
}
Status GdipRecordMetafileI(TDC* Ref, EmfType Type, const TkvGRect* Frame, int32_t FrameUnit,
                           const char16_t* Description, TNativeImage** Metafile) {
  return RecordI(Ref, Type, Frame, FrameUnit, Description, nullptr, nullptr, Metafile);
}
Status GdipRecordMetafileFileName(const char16_t* FileName, TDC* Ref, EmfType Type,
                                  const TkvGRectF* Frame, int32_t FrameUnit,
                                  const char16_t* Description, TNativeImage** Metafile) {
  // An empty name must be refused here, because further on it means "no file" and the recording
  // would end without writing one.
  if (!FileName || !*FileName) return InvalidParameter;
  return Record(Ref, Type, Frame, FrameUnit, Description, FileName, nullptr, Metafile);
}
Status GdipRecordMetafileFileNameI(const char16_t* FileName, TDC* Ref, EmfType Type,
                                   const TkvGRect* Frame, int32_t FrameUnit,
                                   const char16_t* Description, TNativeImage** Metafile) {
  if (!FileName || !*FileName) return InvalidParameter;
  return RecordI(Ref, Type, Frame, FrameUnit, Description, FileName, nullptr, Metafile);
}
Status GdipRecordMetafileStream(TStream* Stream, TDC* Ref, EmfType Type, const TkvGRectF* Frame,
                                int32_t FrameUnit, const char16_t* Description,
                                TNativeImage** Metafile) {
  // Refused here, since Record takes a null stream as a recording that is kept only in its image.
  if (!Stream) return InvalidParameter;
  return Record(Ref, Type, Frame, FrameUnit, Description, nullptr, Stream, Metafile);
}
Status GdipRecordMetafileStreamI(TStream* Stream, TDC* Ref, EmfType Type, const TkvGRect* Frame,
                                 int32_t FrameUnit, const char16_t* Description,
                                 TNativeImage** Metafile) {
  if (!Stream) return InvalidParameter;
  return RecordI(Ref, Type, Frame, FrameUnit, Description, nullptr, Stream, Metafile);
}
