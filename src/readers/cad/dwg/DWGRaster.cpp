// IMAGE, WIPEOUT, IMAGEDEF, WIPEOUTVARIABLES, RASTERVARIABLES and OLE2FRAME records.
#include "readers/cad/dwg/DWGRaster.h"

#include "formats/dwg/DWGImageDefRecord.h"
#include "formats/dwg/DWGOle2FrameRecord.h"
#include "formats/dwg/DWGOleFrameHeaderRecord.h"
#include "formats/dwg/DWGRasterRecord.h"
#include "formats/dwg/DWGRasterVariablesRecord.h"
#include "formats/dwg/DWGTypes.h"
#include "formats/dwg/DWGWipeoutVariablesRecord.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/entities/CADVariables.h"
#include "model/entities/ImageDef.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/Ole2Frame.h"
#include "model/entities/PolyPolygonWipeout.h"
#include "readers/cad/dwg/DWGReader.h"
#include "readers/cad/dwg/DWGRecordReadIO.h"
#include "readers/cad/dwg/DWGStrings.h"

namespace {

constexpr int32_t RasterImageType = dtImage;
constexpr int32_t RasterImageDefType = dtImageDef;
// The bits between the class version and the first group code of the group-code forms.
constexpr uint64_t RasterGroupFormGap = 103;

} // namespace

// ---- WIPEOUT, IMAGE ----

void TdwgWipeOut::ReadEntityData(TdwgBitCursor& C) {
  const uint64_t Start = C.GetPosition();
  const int32_t ClassVersion = C.ReadBL();
  // The first number tells the two forms apart: if it is a class number registered for IMAGE, the
  // rest is a list of group codes. Otherwise the cursor goes back, so that the description reads
  // the field itself.
  if (ClassVersion >= 500 && FReader->ClassTypeOf(ClassVersion) == RasterImageType) {
    ReadGroupCodes(C);
    return;
  }
  C.SetPosition(Start);
  TdwgRasterFields F;
  TdwgRecordReadIO IO(C, C, Strings(), Version());
  DescribeRaster(IO, F);
  auto* W = dynamic_cast<TkvCADWipeout*>(FEntity);
  // Tested only after the record has been read, so the cursor moves on the same way without a
  // model object.
  if (!W) return;
  W->SetPoint(F.Point);
  W->SetUVector(F.UVector);
  W->SetVVector(F.VVector);
  W->SetSize(F.Size);
  W->SetFlags(F.Flags);
  // Only switches clipping on; a record without it leaves the entity's setting alone.
  if (F.UseClipping) W->SetUseClipping(true);
  W->SetClippingBoundaryType(uint8_t(F.ClipBoundaryType));
  for (const TFPoint& Q : F.ClipVertices)
    W->AddPoint(Q.X, Q.Y);
}

void TdwgWipeOut::ReadGroupCodes(TdwgBitCursor& C) {
  auto* W = dynamic_cast<TkvCADWipeout*>(FEntity);
  C.Skip(RasterGroupFormGap);
  // Starts at 1 so that the loop runs until code 91 gives the real count. Each code 14 takes one
  // off: after a count of 4 the loop ends with the fourth vertex, and a count of 0 ends it at
  // once.
  int32_t Vertices = 1;
  int32_t Code = -1;
  // The record's end bounds the list; a code of unknown value size ends it, as nothing after
  // it can be read in step.
  while (C.GetBitsLeft() > 0 && Vertices > 0 && Code != 0) {
    Code = C.ReadBS();
    switch (Code) {
    case 10:
    case 11:
    case 12:
    case 13: {
      const TFPoint P = C.Read3BD();
      // The point has been read by now, so a missing entity does not put the list out of step. The
      // other cases likewise read first and test afterwards.
      if (!W) break;
      if (Code == 10) W->SetPoint(P);
      if (Code == 11) W->SetUVector(P);
      if (Code == 12) W->SetVVector(P);
      if (Code == 13) W->SetSize(P);
      break;
    }
    case 14: {
      const TFPoint P = C.Read3BD();
      if (W) W->AddPoint(P.X, P.Y);
      --Vertices;
      break;
    }
    case 70: {
      const int16_t F = C.ReadBS();
      if (W) W->SetFlags(F);
      break;
    }
    case 71: {
      const int16_t B = C.ReadBS();
      if (W) W->SetClippingBoundaryType(uint8_t(B));
      break;
    }
    case 91:
      Vertices = C.ReadBL();
      break;
    case 100:
      // Both texts are read only to move the string position on.
      Strings().ReadText();
      Strings().ReadText();
      break;
    case 280:
      // The read stands first in the condition, so the value is consumed even without an entity.
      if (C.ReadBS() == 1 && W) W->SetUseClipping(true);
      break;
    case 281:
    case 282:
    case 283:
      // In DXF these are brightness, contrast and fade; they are read past and not kept.
      C.ReadBS();
      break;
    case 290:
      // The value is taken from the stream only from R2010 on; reading it for older versions would
      // shift the following codes by one bit.
      if (Version() >= acR2010) C.ReadB();
      break;
    case 0:
      break;
    default:
      return;
    }
  }
}

void TdwgImageEnt::ReadData(TdwgBitCursor& C) {
  TdwgEntity::ReadData(C);
  // The definition's handle follows what the base class reads, so it is fetched only if that left
  // the record correct.
  if (FCorrectData) FImageDef = ReadHandle();
}

void TdwgImageEnt::ResolveLinks() {
  TdwgWipeOut::ResolveLinks();
  // The handle becomes an object only now, as the definition's record may be read after the
  // image's.
  if (auto* I = dynamic_cast<TkvDXFImageEnt*>(FEntity))
    I->SetImageDef(FReader->FindObject(&TkvDXFImageDef::StaticClass(), FImageDef));
}

// ---- IMAGEDEF ----

void TdwgImageDef::ReadData(TdwgBitCursor& C) {
  auto* D = dynamic_cast<TkvDXFImageDef*>(FEntity);
  ReadObjectCommon(C);
  const uint64_t Start = C.GetPosition();
  const int32_t ClassVersion = C.ReadBL();
  // Same test as for the raster entities, here against the IMAGEDEF class.
  if (ClassVersion >= 500 && FReader->ClassTypeOf(ClassVersion) == RasterImageDefType) {
    C.Skip(RasterGroupFormGap);
    int32_t Code = -1;
    // A break inside the switch leaves only the switch, so this flag is what stops the loop at an
    // unknown code.
    bool Known = true;
    while (Known && C.GetBitsLeft() > 0 && Code != 0) {
      Code = C.ReadBS();
      switch (Code) {
      case 1: {
        // The file name is the one value kept from this form; the other codes are read just to
        // stay in step.
        const std::string Name = Strings().ReadText();
        if (D) D->SetFileName(Name);
        break;
      }
      case 10:
      case 11:
        C.Read3BD();
        break;
      case 90:
        C.ReadBL();
        break;
      case 100:
        Strings().ReadText();
        Strings().ReadText();
        break;
      case 280:
      case 281:
        C.ReadBS();
        break;
      case 0:
        break;
      default:
        Known = false; // the rest is out of step
      }
    }
  } else {
    // The description starts with the class version, so the number read as a trial is given back.
    C.SetPosition(Start);
    TdwgImageDefFields F;
    TdwgRecordReadIO IO(C, Handles(), Strings(), Version(), true);
    DescribeImageDef(IO, F);
    if (D) D->SetFileName(F.FileName);
  }
  // Reached from both forms, also when an unknown code cut the list short.
  ReadOwnerHandles(Handles());
}

void TdwgImageDef::ResolveLinks() {
  TdwgObject::ResolveLinks();
  // A name already set by now is kept; only an empty one is replaced.
  if (FEntity && FEntity->GetName().empty()) FEntity->SetName(FEntity->EntName());
}

TkvDXFEntity* TdwgImageDef::GetOwnerGroup() {
  // The converter's own section comes first, and the drawing's dictionary serves only when there
  // is none.
  if (TkvDXFGroup* G = FReader->Conv()->GetSection(csImageDefs)) return G;
  return FReader->GetDictionary("IMAGEDEFS");
}

// ---- variables ----

void TdwgWipeoutVar::ReadData(TdwgBitCursor& C) {
  ReadObjectCommon(C);
  TdwgWipeoutVariablesFields F;
  TdwgRecordReadIO IO(C, Handles(), Strings(), Version());
  DescribeWipeoutVariables(IO, F);
  if (auto* W = dynamic_cast<TkvCADWipeoutVariables*>(FEntity))
    W->SetDisplayImageFrame(F.DisplayFrame != 0);
  ReadOwnerHandles(Handles());
}

TkvDXFEntity* TdwgWipeoutVar::GetOwnerGroup() {
  // The owner found for the record wins over the general objects section.
  return FOwnerObject ? FOwnerObject : FReader->Conv()->GetSection(csObjects);
}

void TdwgRasterVariables::ReadData(TdwgBitCursor& C) {
  ReadObjectCommon(C);
  TdwgRasterVariablesFields F;
  TdwgRecordReadIO IO(C, Handles(), Strings(), Version());
  DescribeRasterVariables(IO, F);
  if (auto* R = dynamic_cast<TkvCADRasterVariables*>(FEntity)) {
    // Exactly 1 switches the frame on, so 2 counts as off, whereas WIPEOUTVARIABLES takes any
    // non-zero value as on.
    R->SetDisplayImageFrame(F.DisplayFrame == 1);
    R->SetImageDisplayQuality(F.Quality == 1);
    R->SetUnitsForInsertingImages(F.Units);
  }
  ReadOwnerHandles(Handles());
}

// ---- OLE2FRAME ----

void TdwgOLE2Frame::ReadEntityData(TdwgBitCursor& C) {
  TdwgOle2FrameFields F;
  TdwgRecordReadIO IO(C, C, Strings(), Version());
  DescribeOle2Frame(IO, F);
  // A frame without data is dropped.
  if (F.DataSize <= cOle2FrameHeaderSize) {
    SetIncorrect();
    return;
  }
  auto* O = dynamic_cast<TkvDXFOle2Frame*>(FEntity);
  if (!O) return;
  TdwgOleFrameHeaderFields H;
  {
    // The header has its own cursor over the first bytes of the data, so parsing it does not move
    // the record's cursor.
    TdwgBitCursor Header(std::span<const uint8_t>(F.Data).first(cOle2FrameHeaderSize));
    TdwgRecordReadIO HeaderIO(Header, Header, Strings(), Version());
    DescribeOleFrameHeader(HeaderIO, H);
  }
  // Two opposite corners are enough to place the frame; the others are not used.
  const TFPoint UpperLeft = H.Corners[0];
  const TFPoint LowerRight = H.Corners[2];
  // Stored inverted, as the DXF header of older frames keeps it.
  const int32_t TileMode = int32_t(H.TileMode ^ 1);
  const uint8_t Aspect = uint8_t(H.Aspect);
  O->SetOLEObjectType(uint8_t(F.Type));
  O->SetPoint(UpperLeft);
  O->SetPoint1(LowerRight);
  O->SetAspect(Aspect);
  O->SetTileModeDescriptor(TileMode);
  // Only the bytes behind the header are stored, as its values were handed over separately above.
  // The length is explicit, so zero bytes in the data are kept.
  O->SetBinaryData(std::string(F.Data.begin() + cOle2FrameHeaderSize, F.Data.end()));
}
