#include "fonts/GDIPLUSImage.h"

// --- Image ---

TkvGDIPlusImage::TkvGDIPlusImage(const std::u16string& FileName, bool) {
  FStatusOfFunction = GdipLoadImageFromFile(FileName.c_str(), &NativeImage);
}
TkvGDIPlusImage::TkvGDIPlusImage(TStream& Stream, bool) {
  FStatusOfFunction = GdipLoadImageFromStream(&Stream, &NativeImage);
}
TkvGDIPlusImage::~TkvGDIPlusImage() {
  if (NativeImage) GdipDisposeImage(NativeImage);
}
std::unique_ptr<TkvGDIPlusImage> TkvGDIPlusImage::FromFile(const std::u16string& FileName,
                                                           bool UseICM) {
  return std::make_unique<TkvGDIPlusImage>(FileName, UseICM);
}
std::unique_ptr<TkvGDIPlusImage> TkvGDIPlusImage::FromStream(TStream& Stream, bool UseICM) {
  return std::make_unique<TkvGDIPlusImage>(Stream, UseICM);
}
std::unique_ptr<TkvGDIPlusImage> TkvGDIPlusImage::FromNative(TNativeImage* Native, Status S) {
  std::unique_ptr<TkvGDIPlusImage> I(new TkvGDIPlusImage());
  I->NativeImage = Native;
  I->FStatusOfFunction = S;
  return I;
}
std::unique_ptr<TkvGDIPlusImage> TkvGDIPlusImage::Clone() {
  TNativeImage* Copy = nullptr;
  SetStatus(GdipCloneImage(NativeImage, &Copy));
  return FromNative(Copy, FStatusOfFunction);
}
ImageType TkvGDIPlusImage::GetType() {
  ImageType T = ImageTypeUnknown;
  SetStatus(GdipGetImageType(NativeImage, &T));
  return T;
}
Status TkvGDIPlusImage::GetPhysicalDimension(TkvGSizeF& Size) {
  float W = 0, H = 0;
  Status S = SetStatus(GdipGetImageDimension(NativeImage, &W, &H));
  Size = {W, H};
  return S;
}
Status TkvGDIPlusImage::GetBounds(TkvGRectF& SrcRect, int32_t& SrcUnit) {
  return SetStatus(GdipGetImageBounds(NativeImage, &SrcRect, &SrcUnit));
}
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
int32_t TkvGDIPlusImage::GetPixelFormat() {
  int32_t F = 0;
  SetStatus(GdipGetImagePixelFormat(NativeImage, &F));
  return F;
}
std::unique_ptr<TkvGDIPlusImage> TkvGDIPlusImage::GetThumbnailImage(uint32_t W, uint32_t H) {
  TNativeImage* T = nullptr;
  SetStatus(GdipGetImageThumbnail(NativeImage, W, H, &T, FCallBack, FCallBackData));
  return FromNative(T, FStatusOfFunction);
}
Status TkvGDIPlusImage::RotateFlip(int32_t Type) {
  return SetStatus(GdipImageRotateFlip(NativeImage, Type));
}
Status TkvGDIPlusImage::SaveAdd(TkvGDIPlusImage* NewImage) {
  if (!NewImage) return SetStatus(InvalidParameter);
  return SetStatus(GdipImageNotImplemented());
}

// --- Bitmap ---

TkvGDIPlusBitmap::TkvGDIPlusBitmap(const std::u16string& FileName, bool) {
  FStatusOfFunction = GdipCreateBitmapFromFile(FileName.c_str(), &NativeImage);
}
TkvGDIPlusBitmap::TkvGDIPlusBitmap(TStream& Stream, bool) {
  FStatusOfFunction = GdipCreateBitmapFromStream(&Stream, &NativeImage);
}
TkvGDIPlusBitmap::TkvGDIPlusBitmap(const TBitmap* Handle, const void* HPal) {
  FStatusOfFunction = GdipCreateBitmapFromHBITMAP(Handle, HPal, &NativeImage);
}
TkvGDIPlusBitmap::TkvGDIPlusBitmap(int32_t Width, int32_t Height, int32_t Stride, int32_t Format,
                                   uint8_t* Scan0) {
  FStatusOfFunction = GdipCreateBitmapFromScan0(Width, Height, Stride, Format, Scan0, &NativeImage);
}
TkvGDIPlusBitmap::TkvGDIPlusBitmap(const TBitmapInfoHeader* Info, const void* Data) {
  FStatusOfFunction = GdipCreateBitmapFromGdiDib(Info, Data, &NativeImage);
}
Status TkvGDIPlusBitmap::GetPixel(int32_t X, int32_t Y, uint32_t& Color) {
  return SetStatus(GdipBitmapGetPixel(NativeImage, X, Y, &Color));
}

TkvGDIPlusMetaFile::TkvGDIPlusMetaFile(const void*, bool) {
  FStatusOfFunction = GdipImageNotImplemented();
}

// --- Image attributes ---

TkvGDIPlusImageAttributes::TkvGDIPlusImageAttributes() {
  FStatusOfFunction = GdipCreateImageAttributes(&NativeImageAttr);
}
TkvGDIPlusImageAttributes::~TkvGDIPlusImageAttributes() {
  if (NativeImageAttr) GdipDisposeImageAttributes(NativeImageAttr);
}
std::unique_ptr<TkvGDIPlusImageAttributes> TkvGDIPlusImageAttributes::Clone() {
  TNativeImageAttr* Copy = nullptr;
  SetStatus(GdipCloneImageAttributes(NativeImageAttr, &Copy));
  return std::unique_ptr<TkvGDIPlusImageAttributes>(
      new TkvGDIPlusImageAttributes(Copy, FStatusOfFunction));
}
Status TkvGDIPlusImageAttributes::SetToIdentity(ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesToIdentity(NativeImageAttr, T));
}
Status TkvGDIPlusImageAttributes::Reset(ColorAdjustType T) {
  return SetStatus(GdipResetImageAttributes(NativeImageAttr, T));
}
Status TkvGDIPlusImageAttributes::SetColorMatrix(const ColorMatrix& M, ColorMatrixFlags Mode,
                                                 ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesColorMatrix(NativeImageAttr, T, 1, &M, nullptr, Mode));
}
Status TkvGDIPlusImageAttributes::ClearColorMatrix(ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesColorMatrix(NativeImageAttr, T, 0, nullptr, nullptr,
                                                     ColorMatrixFlagsDefault));
}
Status TkvGDIPlusImageAttributes::SetThreshold(float Threshold, ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesThreshold(NativeImageAttr, T, 1, Threshold));
}
Status TkvGDIPlusImageAttributes::ClearThreshold(ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesThreshold(NativeImageAttr, T, 0, 0));
}
Status TkvGDIPlusImageAttributes::SetGamma(float Gamma, ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesGamma(NativeImageAttr, T, 1, Gamma));
}
Status TkvGDIPlusImageAttributes::ClearGamma(ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesGamma(NativeImageAttr, T, 0, 0));
}
Status TkvGDIPlusImageAttributes::SetNoOp(ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesNoOp(NativeImageAttr, T, 1));
}
Status TkvGDIPlusImageAttributes::ClearNoOp(ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesNoOp(NativeImageAttr, T, 0));
}
Status TkvGDIPlusImageAttributes::SetColorKey(uint32_t Low, uint32_t High, ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesColorKeys(NativeImageAttr, T, 1, Low, High));
}
Status TkvGDIPlusImageAttributes::ClearColorKey(ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesColorKeys(NativeImageAttr, T, 0, 0, 0));
}
Status TkvGDIPlusImageAttributes::SetRemapTable(uint32_t MapSize, const ColorMap* Map,
                                                ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesRemapTable(NativeImageAttr, T, 1, MapSize, Map));
}
Status TkvGDIPlusImageAttributes::ClearRemapTable(ColorAdjustType T) {
  return SetStatus(GdipSetImageAttributesRemapTable(NativeImageAttr, T, 0, 0, nullptr));
}
Status TkvGDIPlusImageAttributes::SetWrapMode(WrapMode Wrap, uint32_t Color, bool Clamp) {
  return SetStatus(GdipSetImageAttributesWrapMode(NativeImageAttr, Wrap, Color, Clamp));
}
Status TkvGDIPlusImageAttributes::GetAdjustedPalette(ColorPalette* Palette, ColorAdjustType T) {
  return SetStatus(GdipGetImageAttributesAdjustedPalette(NativeImageAttr, Palette, T));
}
