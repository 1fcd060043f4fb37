/*
 * Wraps native GDI+ images, bitmaps, metafiles and image attributes in objects that own one native
 * handle. Constructors don't throw on a failed native call but store its result in
 * FStatusOfFunction, so callers have to check the status before they trust the object. Later
 * methods mostly pass the handle to one flat Gdip function and record the outcome through
 * SetStatus. Copies and thumbnails come back as new wrappers that carry both the new handle and
 * the status of the call that made it.
 */
#include "fonts/GDIPLUSImage.h"

#include "platform/Metafile.h"

// --- Image ---

TkvGDIPlusImage::TkvGDIPlusImage(const std::u16string& FileName, bool) {
  // The status is assigned directly because this is the first operation of the object. If loading
  // fails, the object still exists and just reports the failure.
  FStatusOfFunction = GdipLoadImageFromFile(FileName.c_str(), &NativeImage);
}
// The wrapper keeps no pointer to the stream and doesn't free it; ownership stays with the caller.
TkvGDIPlusImage::TkvGDIPlusImage(TStream& Stream, bool) {
  FStatusOfFunction = GdipLoadImageFromStream(&Stream, &NativeImage);
}
// The handle is released here, so code that receives NativeImage from this object must not dispose
// it. The test covers objects whose construction yielded no native image.
TkvGDIPlusImage::~TkvGDIPlusImage() {
  if (NativeImage) GdipDisposeImage(NativeImage);
}
// The returned pointer is non-null even when the file can't be loaded, so success has to be read
// from the status, not from the pointer.
std::unique_ptr<TkvGDIPlusImage> TkvGDIPlusImage::FromFile(const std::u16string& FileName,
                                                           bool UseICM) {
  return std::make_unique<TkvGDIPlusImage>(FileName, UseICM);
}
std::unique_ptr<TkvGDIPlusImage> TkvGDIPlusImage::FromStream(TStream& Stream, bool UseICM) {
  return std::make_unique<TkvGDIPlusImage>(Stream, UseICM);
}
// Takes ownership of Native, which the new wrapper's destructor will dispose. Native may be null
// together with a failure in S; the result is then an empty wrapper that explains why.
std::unique_ptr<TkvGDIPlusImage> TkvGDIPlusImage::FromNative(TNativeImage* Native, Status S) {
  std::unique_ptr<TkvGDIPlusImage> I(new TkvGDIPlusImage());
  I->NativeImage = Native;
  I->FStatusOfFunction = S;
  return I;
}
// The copy has its own native handle, so both wrappers can be destroyed in any order. On failure
// Copy stays null unless the native call sets it, and the caller gets an empty wrapper.
std::unique_ptr<TkvGDIPlusImage> TkvGDIPlusImage::Clone() {
  TNativeImage* Copy = nullptr;
  SetStatus(GdipCloneImage(NativeImage, &Copy));
  // FStatusOfFunction is read after SetStatus has run, so that the copy starts with the outcome of
  // the clone call. Swapping the two steps would hand over an older status.
  return FromNative(Copy, FStatusOfFunction);
}
// T starts as ImageTypeUnknown, which is therefore the answer when the native call fails without
// setting it.
ImageType TkvGDIPlusImage::GetType() {
  ImageType T = ImageTypeUnknown;
  SetStatus(GdipGetImageType(NativeImage, &T));
  return T;
}
Status TkvGDIPlusImage::GetPhysicalDimension(TkvGSizeF& Size) {
  float W = 0, H = 0;
  Status S = SetStatus(GdipGetImageDimension(NativeImage, &W, &H));
  // Size is written even when the call failed; it is then 0 by 0 if the native call left W and H
  // alone. Check the returned status before using it.
  Size = {W, H};
  return S;
}
// The two outputs belong together: SrcRect is expressed in the unit returned in SrcUnit, which
// need not be pixels for a metafile.
Status TkvGDIPlusImage::GetBounds(TkvGRectF& SrcRect, int32_t& SrcUnit) {
  return SetStatus(GdipGetImageBounds(NativeImage, &SrcRect, &SrcUnit));
}
// The getters that return a plain value start from zero and return that on failure. A zero is thus
// ambiguous until the recorded status has been checked.
uint32_t TkvGDIPlusImage::GetWidth() {
  uint32_t W = 0;
  SetStatus(GdipGetImageWidth(NativeImage, &W));
  return W;
}
uint32_t TkvGDIPlusImage::GetHeight() {
  uint32_t H = 0;
  SetStatus(GdipGetImageHeight(NativeImage, &H));
  return H;
}
// The value is in dots per inch. A result of 0 shouldn't be used as a divisor without checking the
// status first.
float TkvGDIPlusImage::GetHorizontalResolution() {
  float D = 0;
  SetStatus(GdipGetImageHorizontalResolution(NativeImage, &D));
  return D;
}
float TkvGDIPlusImage::GetVerticalResolution() {
  float D = 0;
  SetStatus(GdipGetImageVerticalResolution(NativeImage, &D));
  return D;
}
// A result of 0 equals the GDI+ undefined pixel format, so a failed call doesn't look like a real
// format.
int32_t TkvGDIPlusImage::GetPixelFormat() {
  int32_t F = 0;
  SetStatus(GdipGetImagePixelFormat(NativeImage, &F));
  return F;
}
// Builds a new, separately owned image and leaves this one as it is. FCallBack and FCallBackData
// are taken from their current values, so set them before the call if the operation has to be
// interruptible.
std::unique_ptr<TkvGDIPlusImage> TkvGDIPlusImage::GetThumbnailImage(uint32_t W, uint32_t H) {
  TNativeImage* T = nullptr;
  SetStatus(GdipGetImageThumbnail(NativeImage, W, H, &T, FCallBack, FCallBackData));
  return FromNative(T, FStatusOfFunction);
}
// Changes this image in place. A quarter turn swaps its sides, so a width and height read earlier
// must be read again.
Status TkvGDIPlusImage::RotateFlip(int32_t Type) {
  return SetStatus(GdipImageRotateFlip(NativeImage, Type));
}
// The output format follows from ClsIdEncoder; this method doesn't look at the extension of
// FileName, so the caller has to keep the two consistent.
Status TkvGDIPlusImage::Save(const std::u16string& FileName, const TkvGUID& ClsIdEncoder,
                             const EncoderParameters* EncoderParams) {
  return SetStatus(
      GdipSaveImageToFile(NativeImage, FileName.c_str(), &ClsIdEncoder, EncoderParams));
}
Status TkvGDIPlusImage::Save(TStream& Stream, const TkvGUID& ClsIdEncoder,
                             const EncoderParameters* EncoderParams) {
  return SetStatus(GdipSaveImageToStream(NativeImage, &Stream, &ClsIdEncoder, EncoderParams));
}
// Adds a frame to the file or stream of an earlier Save. GDI+ needs that Save to have been started
// with the multi-frame encoder parameter, and a final SaveAdd with the flush parameter to close
// the file.
Status TkvGDIPlusImage::SaveAdd(const EncoderParameters* EncoderParams) {
  return SetStatus(GdipSaveAdd(NativeImage, EncoderParams));
}
Status TkvGDIPlusImage::SaveAdd(TkvGDIPlusImage* NewImage, const EncoderParameters* EncoderParams) {
  // NewImage is dereferenced on the next line, so null is rejected first. A wrapper with an empty
  // handle passes this test and is left to the native call.
  if (!NewImage) return SetStatus(InvalidParameter);
  return SetStatus(GdipSaveAddImage(NativeImage, NewImage->NativeImage, EncoderParams));
}
uint32_t TkvGDIPlusImage::GetFlags() {
  uint32_t F = 0;
  SetStatus(GdipGetImageFlags(NativeImage, &F));
  return F;
}
Status TkvGDIPlusImage::GetRawFormat(TkvGUID& Format) {
  return SetStatus(GdipGetImageRawFormat(NativeImage, &Format));
}
// The size is in bytes, header included, not in palette entries. Allocate that many bytes and pass
// the same number as Size to GetPalette.
int32_t TkvGDIPlusImage::GetPaletteSize() {
  int32_t N = 0;
  SetStatus(GdipGetImagePaletteSize(NativeImage, &N));
  return N;
}
Status TkvGDIPlusImage::GetPalette(ColorPalette* Palette, int32_t Size) {
  return SetStatus(GdipGetImagePalette(NativeImage, Palette, Size));
}
Status TkvGDIPlusImage::SetPalette(const ColorPalette* Palette) {
  return SetStatus(GdipSetImagePalette(NativeImage, Palette));
}
// First step of walking a multi-frame image: get this count, fetch that many identifiers with
// GetFrameDimensionsList, ask GetFrameCount for one of them, then choose a frame with
// SelectActiveFrame.
uint32_t TkvGDIPlusImage::GetFrameDimensionsCount() {
  uint32_t N = 0;
  SetStatus(GdipImageGetFrameDimensionsCount(NativeImage, &N));
  return N;
}
Status TkvGDIPlusImage::GetFrameDimensionsList(TkvGUID* DimensionIDs, uint32_t Count) {
  return SetStatus(GdipImageGetFrameDimensionsList(NativeImage, DimensionIDs, Count));
}
uint32_t TkvGDIPlusImage::GetFrameCount(const TkvGUID& DimensionID) {
  uint32_t N = 0;
  SetStatus(GdipImageGetFrameCount(NativeImage, &DimensionID, &N));
  return N;
}
// FrameIndex counts from 0, so it must be below the result of GetFrameCount for the same
// DimensionID. The selection changes the state of the image: later drawing and saving use the
// chosen frame.
Status TkvGDIPlusImage::SelectActiveFrame(const TkvGUID& DimensionID, uint32_t FrameIndex) {
  return SetStatus(GdipImageSelectActiveFrame(NativeImage, &DimensionID, FrameIndex));
}
uint32_t TkvGDIPlusImage::GetPropertyCount() {
  // The property methods answer for an image with no properties, so the count is 0 in both
  // branches. The comma expression records InvalidParameter when there is no native image and then
  // still yields 0.
  return NativeImage ? 0 : (SetStatus(InvalidParameter), 0);
}
Status TkvGDIPlusImage::GetPropertyIdList(uint32_t NumOfProperty, uint32_t* List) {
  if (!NativeImage || (NumOfProperty && !List)) return SetStatus(InvalidParameter);
  // The requested number has to match the count of 0. NumOfProperty = 0 gives Ok without touching
  // List, while NumOfProperty = 3 gives InvalidParameter even with a valid List.
  return NumOfProperty == 0 ? Ok : SetStatus(InvalidParameter);
}
uint32_t TkvGDIPlusImage::GetPropertyItemSize(uint32_t) {
  // With no properties to search, a valid image reports PropertyNotFound for whatever identifier
  // is asked. InvalidParameter is kept for a missing image, so callers can tell the two cases
  // apart.
  SetStatus(NativeImage ? PropertyNotFound : InvalidParameter);
  return 0;
}
Status TkvGDIPlusImage::GetPropertyItem(uint32_t, uint32_t, PropertyItem*) {
  return SetStatus(NativeImage ? PropertyNotFound : InvalidParameter);
}
// Without a native image both outputs keep their old values. Otherwise they become 0, which is the
// pair that GetAllPropertyItems expects back.
Status TkvGDIPlusImage::GetPropertySize(uint32_t& TotalBufferSize, uint32_t& NumProperties) {
  if (!NativeImage) return SetStatus(InvalidParameter);
  TotalBufferSize = 0, NumProperties = 0;
  return Ok;
}
Status TkvGDIPlusImage::GetAllPropertyItems(uint32_t TotalBufferSize, uint32_t NumProperties,
                                            PropertyItem*) {
  // The caller must repeat the sizes from GetPropertySize, so anything but 0 and 0 is refused. The
  // buffer isn't touched and may be null.
  if (!NativeImage || TotalBufferSize || NumProperties) return SetStatus(InvalidParameter);
  return Ok;
}
Status TkvGDIPlusImage::RemovePropertyItem(uint32_t) {
  return SetStatus(NativeImage ? PropertyNotFound : InvalidParameter);
}
Status TkvGDIPlusImage::SetPropertyItem(const PropertyItem&) {
  // Writing reports PropertyNotSupported, not PropertyNotFound, because the refusal has nothing to
  // do with the identifier in the item.
  return SetStatus(NativeImage ? PropertyNotSupported : InvalidParameter);
}
// Call this first to learn how many bytes GetEncoderParameterList needs for the same encoder, then
// pass that number as its Size.
uint32_t TkvGDIPlusImage::GetEncoderParameterListSize(const TkvGUID& ClsIdEncoder) {
  uint32_t Size = 0;
  SetStatus(GdipGetEncoderParameterListSize(NativeImage, &ClsIdEncoder, &Size));
  return Size;
}
Status TkvGDIPlusImage::GetEncoderParameterList(const TkvGUID& ClsIdEncoder, uint32_t Size,
                                                EncoderParameters* Buffer) {
  return SetStatus(GdipGetEncoderParameterList(NativeImage, &ClsIdEncoder, Size, Buffer));
}

// --- Bitmap ---

TkvGDIPlusBitmap::TkvGDIPlusBitmap(const std::u16string& FileName, bool) {
  FStatusOfFunction = GdipCreateBitmapFromFile(FileName.c_str(), &NativeImage);
}
TkvGDIPlusBitmap::TkvGDIPlusBitmap(TStream& Stream, bool) {
  FStatusOfFunction = GdipCreateBitmapFromStream(&Stream, &NativeImage);
}
// Handle and HPal are read through const pointers and not stored in the wrapper, so the caller
// remains responsible for freeing them.
TkvGDIPlusBitmap::TkvGDIPlusBitmap(const TBitmap* Handle, const void* HPal) {
  FStatusOfFunction = GdipCreateBitmapFromHBITMAP(Handle, HPal, &NativeImage);
}
// Stride is the distance in bytes between rows and has to be a multiple of 4 in GDI+: 5 pixels of
// 24 bits take 15 bytes, so the stride is 16. Pixels supplied in Scan0 are not owned by the bitmap
// and must outlive it; with a null Scan0 GDI+ allocates them itself.
TkvGDIPlusBitmap::TkvGDIPlusBitmap(int32_t Width, int32_t Height, int32_t Stride, int32_t Format,
                                   uint8_t* Scan0) {
  FStatusOfFunction = GdipCreateBitmapFromScan0(Width, Height, Stride, Format, Scan0, &NativeImage);
}
TkvGDIPlusBitmap::TkvGDIPlusBitmap(const TBitmapInfoHeader* Info, const void* Data) {
  FStatusOfFunction = GdipCreateBitmapFromGdiDib(Info, Data, &NativeImage);
}
// Coordinates count from 0 at the top left, and their range is left to the native call. Color
// receives the value as 0xAARRGGBB, so opaque red is 0xFFFF0000.
Status TkvGDIPlusBitmap::GetPixel(int32_t X, int32_t Y, uint32_t& Color) {
  return SetStatus(GdipBitmapGetPixel(NativeImage, X, Y, &Color));
}

// --- Image attributes ---

TkvGDIPlusImageAttributes::TkvGDIPlusImageAttributes() {
  FStatusOfFunction = GdipCreateImageAttributes(&NativeImageAttr);
}
TkvGDIPlusImageAttributes::~TkvGDIPlusImageAttributes() {
  if (NativeImageAttr) GdipDisposeImageAttributes(NativeImageAttr);
}
// Follows the image Clone, but through a constructor that takes over the native copy together with
// the status just recorded.
std::unique_ptr<TkvGDIPlusImageAttributes> TkvGDIPlusImageAttributes::Clone() {
  TNativeImageAttr* Copy = nullptr;
  SetStatus(GdipCloneImageAttributes(NativeImageAttr, &Copy));
  return std::unique_ptr<TkvGDIPlusImageAttributes>(
      new TkvGDIPlusImageAttributes(Copy, FStatusOfFunction));
}
// Gives the category an identity colour matrix, which leaves colours as they are. Reset, in
// contrast, removes the category's adjustments.
Status TkvGDIPlusImageAttributes::SetToIdentity(ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesToIdentity(NativeImageAttr, T));
}
Status TkvGDIPlusImageAttributes::Reset(ColorAdjustType T) {
  return SetStatus(GdipResetImageAttributes(NativeImageAttr, T));
}
Status TkvGDIPlusImageAttributes::SetColorMatrix(const ColorMatrix& M, ColorMatrixFlags Mode,
                                                 ColorAdjustType T) {
  // The argument 1 switches the adjustment on. The setters and clearers below share native
  // functions and differ in this flag. The null is the slot for a separate grey matrix, which
  // SetColorMatrices fills.
  return SetStatus(GdipSetImageAttributesColorMatrix(NativeImageAttr, T, 1, &M, nullptr, Mode));
}
Status TkvGDIPlusImageAttributes::ClearColorMatrix(ColorAdjustType T) {
  // With the flag at 0 the matrix is not needed, so nulls are passed; the mode is there just to
  // complete the argument list.
  return SetStatus(GdipSetImageAttributesColorMatrix(NativeImageAttr, T, 0, nullptr, nullptr,
                                                     ColorMatrixFlagsDefault));
}
Status TkvGDIPlusImageAttributes::SetThreshold(float Threshold, ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesThreshold(NativeImageAttr, T, 1, Threshold));
}
Status TkvGDIPlusImageAttributes::ClearThreshold(ColorAdjustType T) {
  // The first 0 switches the threshold off and the second is a filler value. Passing 1 and 0
  // instead would set an active threshold of 0.
  return SetStatus(GdipSetImageAttributesThreshold(NativeImageAttr, T, 0, 0));
}
Status TkvGDIPlusImageAttributes::SetGamma(float Gamma, ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesGamma(NativeImageAttr, T, 1, Gamma));
}
Status TkvGDIPlusImageAttributes::ClearGamma(ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesGamma(NativeImageAttr, T, 0, 0));
}
// Suspends colour adjustment for the category without discarding its settings, so ClearNoOp can
// bring them back. Clearing the settings one by one would lose them.
Status TkvGDIPlusImageAttributes::SetNoOp(ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesNoOp(NativeImageAttr, T, 1));
}
Status TkvGDIPlusImageAttributes::ClearNoOp(ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesNoOp(NativeImageAttr, T, 0));
}
// Pixels whose components all lie between those of Low and High become transparent, so each
// component of Low must not exceed its counterpart in High.
Status TkvGDIPlusImageAttributes::SetColorKey(uint32_t Low, uint32_t High, ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesColorKeys(NativeImageAttr, T, 1, Low, High));
}
Status TkvGDIPlusImageAttributes::ClearColorKey(ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesColorKeys(NativeImageAttr, T, 0, 0, 0));
}
// MapSize is the number of entries in Map, not its size in bytes. Note that the native call takes
// it before the pointer.
Status TkvGDIPlusImageAttributes::SetRemapTable(uint32_t MapSize, const ColorMap* Map,
                                                ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesRemapTable(NativeImageAttr, T, 1, MapSize, Map));
}
Status TkvGDIPlusImageAttributes::ClearRemapTable(ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesRemapTable(NativeImageAttr, T, 0, 0, nullptr));
}
// Has no category argument: the wrap mode applies to the attributes object as a whole. Color is
// used for the area outside the image when the mode is clamping.
Status TkvGDIPlusImageAttributes::SetWrapMode(WrapMode Wrap, uint32_t Color, bool Clamp) {
  return SetStatus(GdipSetImageAttributesWrapMode(NativeImageAttr, Wrap, Color, Clamp));
}
// Palette is both input and output: its entries are replaced by their adjusted values, so keep a
// copy if the originals are still needed.
Status TkvGDIPlusImageAttributes::GetAdjustedPalette(ColorPalette* Palette, ColorAdjustType T) {
  return SetStatus(GdipGetImageAttributesAdjustedPalette(NativeImageAttr, Palette, T));
}
// Supplies one matrix for colours and another for greys. Mode decides whether the grey matrix is
// used, so a mode that ignores it makes this equal to SetColorMatrix.
Status TkvGDIPlusImageAttributes::SetColorMatrices(const ColorMatrix& AColorMatrix,
                                                   const ColorMatrix& AGrayMatrix,
                                                   ColorMatrixFlags Mode, ColorAdjustType Type_) {
  return SetStatus(GdipSetImageAttributesColorMatrix(NativeImageAttr, Type_, 1, &AColorMatrix,
                                                     &AGrayMatrix, Mode));
}
Status TkvGDIPlusImageAttributes::SetOutputChannel(ColorChannelFlags ChannelFlags,
                                                   ColorAdjustType Type_) {
  return SetStatus(GdipSetImageAttributesOutputChannel(NativeImageAttr, Type_, 1, ChannelFlags));
}
Status TkvGDIPlusImageAttributes::ClearOutputChannel(ColorAdjustType Type_) {
  // ColorChannelFlagsLast names no channel to output; it fills the argument while the flag 0
  // switches the selection off.
  return SetStatus(
      GdipSetImageAttributesOutputChannel(NativeImageAttr, Type_, 0, ColorChannelFlagsLast));
}
Status TkvGDIPlusImageAttributes::SetOutputChannelColorProfile(const std::u16string& FileName,
                                                               ColorAdjustType Type_) {
  return SetStatus(
      GdipSetImageAttributesOutputChannelColorProfile(NativeImageAttr, Type_, 1, FileName.c_str()));
}
Status TkvGDIPlusImageAttributes::ClearOutputChannelColorProfile(ColorAdjustType Type_) {
  return SetStatus(
      GdipSetImageAttributesOutputChannelColorProfile(NativeImageAttr, Type_, 0, nullptr));
}

// --- Metafile forms ---

TkvGDIPlusMetaFile::TkvGDIPlusMetaFile(const TMetafile* HEmf, bool DeleteEmf) {
  // DeleteEmf hands the lifetime of HEmf to the native metafile. When it is true the caller must
  // not free HEmf as well.
  FStatusOfFunction = GdipCreateMetafileFromEmf(HEmf, DeleteEmf, &NativeImage);
}
TkvGDIPlusMetaFile::TkvGDIPlusMetaFile(const TWindowsMetafile* HWmf,
                                       const WmfPlaceableFileHeader* Header, bool DeleteWmf) {
  // The native call expects the delete flag before the header, the reverse of this constructor's
  // parameters. Header carries the size and resolution that a bare WMF lacks.
  FStatusOfFunction = GdipCreateMetafileFromWmf(HWmf, DeleteWmf, Header, &NativeImage);
}
TkvGDIPlusMetaFile::TkvGDIPlusMetaFile(const std::u16string& FileName) {
  FStatusOfFunction = GdipCreateMetafileFromFile(FileName.c_str(), &NativeImage);
}
TkvGDIPlusMetaFile::TkvGDIPlusMetaFile(const std::u16string& FileName,
                                       const WmfPlaceableFileHeader* Header) {
  FStatusOfFunction = GdipCreateMetafileFromWmfFile(FileName.c_str(), Header, &NativeImage);
}
TkvGDIPlusMetaFile::TkvGDIPlusMetaFile(TStream& Stream) {
  FStatusOfFunction = GdipCreateMetafileFromStream(&Stream, &NativeImage);
}
TkvGDIPlusMetaFile::TkvGDIPlusMetaFile(TDC* Ref, EmfType Type_, const std::u16string& Desc) {
  // Creates an empty metafile for recording, with Ref as the reference device. The null frame
  // leaves the extent to be found from what is drawn, so MetafileFrameUnitGdi measures nothing
  // here. Recording is done by drawing on a graphics object made for this metafile and is complete
  // once that object is destroyed.
  FStatusOfFunction =
      GdipRecordMetafile(Ref, Type_, nullptr, MetafileFrameUnitGdi, Desc.c_str(), &NativeImage);
}
// Frame fixes the extent in advance and Unit says how to read its numbers, so the same Frame gives
// different sizes with different units.
TkvGDIPlusMetaFile::TkvGDIPlusMetaFile(TDC* Ref, const TkvGRectF& Frame, MetafileFrameUnit Unit,
                                       EmfType Type_, const std::u16string& Desc) {
  FStatusOfFunction = GdipRecordMetafile(Ref, Type_, &Frame, Unit, Desc.c_str(), &NativeImage);
}
TkvGDIPlusMetaFile::TkvGDIPlusMetaFile(TDC* Ref, const TkvGRect& Frame, MetafileFrameUnit Unit,
                                       EmfType Type_, const std::u16string& Desc) {
  FStatusOfFunction = GdipRecordMetafileI(Ref, Type_, &Frame, Unit, Desc.c_str(), &NativeImage);
}
// The recording goes to the named file as well as being available through this object. The other
// arguments have the same meaning as in the form without a file.
TkvGDIPlusMetaFile::TkvGDIPlusMetaFile(const std::u16string& FileName, TDC* Ref, EmfType Type_,
                                       const std::u16string& Desc) {
  FStatusOfFunction = GdipRecordMetafileFileName(FileName.c_str(), Ref, Type_, nullptr,
                                                 MetafileFrameUnitGdi, Desc.c_str(), &NativeImage);
}
TkvGDIPlusMetaFile::TkvGDIPlusMetaFile(const std::u16string& FileName, TDC* Ref,
                                       const TkvGRectF& Frame, MetafileFrameUnit Unit,
                                       EmfType Type_, const std::u16string& Desc) {
  FStatusOfFunction = GdipRecordMetafileFileName(FileName.c_str(), Ref, Type_, &Frame, Unit,
                                                 Desc.c_str(), &NativeImage);
}
TkvGDIPlusMetaFile::TkvGDIPlusMetaFile(const std::u16string& FileName, TDC* Ref,
                                       const TkvGRect& Frame, MetafileFrameUnit Unit, EmfType Type_,
                                       const std::u16string& Desc) {
  FStatusOfFunction = GdipRecordMetafileFileNameI(FileName.c_str(), Ref, Type_, &Frame, Unit,
                                                  Desc.c_str(), &NativeImage);
}
// The stream takes the place of the file. It is written by the native side while the wrapper keeps
// no reference, so the caller has to keep it alive until recording has ended.
TkvGDIPlusMetaFile::TkvGDIPlusMetaFile(TStream& Stream, TDC* Ref, EmfType Type_,
                                       const std::u16string& Desc) {
  FStatusOfFunction = GdipRecordMetafileStream(&Stream, Ref, Type_, nullptr, MetafileFrameUnitGdi,
                                               Desc.c_str(), &NativeImage);
}
TkvGDIPlusMetaFile::TkvGDIPlusMetaFile(TStream& Stream, TDC* Ref, const TkvGRectF& Frame,
                                       MetafileFrameUnit Unit, EmfType Type_,
                                       const std::u16string& Desc) {
  FStatusOfFunction =
      GdipRecordMetafileStream(&Stream, Ref, Type_, &Frame, Unit, Desc.c_str(), &NativeImage);
}
TkvGDIPlusMetaFile::TkvGDIPlusMetaFile(TStream& Stream, TDC* Ref, const TkvGRect& Frame,
                                       MetafileFrameUnit Unit, EmfType Type_,
                                       const std::u16string& Desc) {
  FStatusOfFunction =
      GdipRecordMetafileStreamI(&Stream, Ref, Type_, &Frame, Unit, Desc.c_str(), &NativeImage);
}
// Reads the header of this object's own metafile and records the status. The overloads that take
// an outside source use no member and return the native status directly.
Status TkvGDIPlusMetaFile::GetMetaFileHeader(TMetafileHeader& Header) {
  return SetStatus(GdipGetMetafileHeaderFromMetafile(NativeImage, &Header));
}
Status TkvGDIPlusMetaFile::GetMetaFileHeader(const TMetafile* HEmf, TMetafileHeader& Header) {
  return GdipGetMetafileHeaderFromEmf(HEmf, &Header);
}
// WmfHeader is passed along because a bare WMF doesn't state its own bounds and resolution.
Status TkvGDIPlusMetaFile::GetMetaFileHeader(const TWindowsMetafile* HWmf,
                                             const WmfPlaceableFileHeader* WmfHeader,
                                             TMetafileHeader& Header) {
  return GdipGetMetafileHeaderFromWmf(HWmf, WmfHeader, &Header);
}
Status TkvGDIPlusMetaFile::GetMetaFileHeader(const std::u16string& FileName,
                                             TMetafileHeader& Header) {
  return GdipGetMetafileHeaderFromFile(FileName.c_str(), &Header);
}
Status TkvGDIPlusMetaFile::GetMetaFileHeader(TStream& Stream, TMetafileHeader& Header) {
  return GdipGetMetafileHeaderFromStream(&Stream, &Header);
}
// Ownership of the extracted metafile moves to the caller through the unique_ptr, which is null if
// the call produced nothing. GDI+ leaves the source object unusable after a successful extraction,
// so don't draw or query it afterwards.
std::unique_ptr<TMetafile> TkvGDIPlusMetaFile::GetHENHMETAFILE() {
  TMetafile* M = nullptr;
  SetStatus(GdipGetHemfFromMetafile(NativeImage, &M));
  return std::unique_ptr<TMetafile>(M);
}
// Meant to be called from the callback given to EnumerateMetaFile, with the record type, flags,
// size and data that the callback has just received. Outside an enumeration there is no target to
// play the record on.
Status TkvGDIPlusMetaFile::PlayRecord(int32_t RecordType, uint32_t Flags, uint32_t DataSize,
                                      const uint8_t* Data) {
  return SetStatus(GdipPlayMetafileRecord(NativeImage, RecordType, Flags, DataSize, Data));
}
// The limit is in dots per inch and caps the resolution at which brushes are turned into bitmaps
// for plain EMF records. Set it before drawing into the metafile, as records already written keep
// their form.
Status TkvGDIPlusMetaFile::SetDownLevelRasterizationLimit(uint32_t Dpi) {
  return SetStatus(GdipSetMetafileDownLevelRasterizationLimit(NativeImage, Dpi));
}
uint32_t TkvGDIPlusMetaFile::GetDownLevelRasterizationLimit() {
  uint32_t Dpi = 0;
  SetStatus(GdipGetMetafileDownLevelRasterizationLimit(NativeImage, &Dpi));
  return Dpi;
}
// Returns a byte count, not a Status. Call it first with a null Buffer to get the needed size,
// then again with a buffer of that size; a result of 0 means the conversion failed.
uint32_t TkvGDIPlusMetaFile::EmfToWmfBits(const TMetafile* HEmf, uint32_t BufferSize,
                                          uint8_t* Buffer, int32_t MapMode, int32_t Flags) {
  return GdipEmfToWmfBits(HEmf, BufferSize, Buffer, MapMode, Flags);
}
