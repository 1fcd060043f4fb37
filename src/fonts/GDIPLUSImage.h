#pragma once
// Images, bitmaps, metafiles and image attributes of the object layer.
#include "fonts/GDIPLUSBase.h"

#include <memory>
#include <string>

class TBitmap;
class TDC;
class TStream;

class TkvGDIPlusImage : public TkvGDIPlusBase {
public:
  TkvGDIPlusImage(const std::u16string& FileName, bool UseEmbeddedColorManagement = false);
  TkvGDIPlusImage(TStream& Stream, bool UseEmbeddedColorManagement = false);
  ~TkvGDIPlusImage() override;
  static std::unique_ptr<TkvGDIPlusImage> FromFile(const std::u16string& FileName,
                                                   bool UseEmbeddedColorManagement = false);
  static std::unique_ptr<TkvGDIPlusImage> FromStream(TStream& Stream,
                                                     bool UseEmbeddedColorManagement = false);
  // Adopts a native image and a status.
  static std::unique_ptr<TkvGDIPlusImage> FromNative(TNativeImage* Native, Status S);
  std::unique_ptr<TkvGDIPlusImage> Clone();
  ImageType GetType();
  // Width and height are written also after a failure.
  Status GetPhysicalDimension(TkvGSizeF& Size);
  Status GetBounds(TkvGRectF& SrcRect, int32_t& SrcUnit);
  uint32_t GetWidth();
  uint32_t GetHeight();
  float GetHorizontalResolution();
  float GetVerticalResolution();
  int32_t GetPixelFormat();
  std::unique_ptr<TkvGDIPlusImage> GetThumbnailImage(uint32_t ThumbWidth, uint32_t ThumbHeight);
  Status RotateFlip(int32_t RotateFlipType);
  // EncoderPng, EncoderJpeg (which takes EncoderQuality) or EncoderBmp; a metafile is saved as
  // its picture.
  Status Save(const std::u16string& FileName, const TkvGUID& ClsIdEncoder,
              const EncoderParameters* EncoderParams = nullptr);
  Status Save(TStream& Stream, const TkvGUID& ClsIdEncoder,
              const EncoderParameters* EncoderParams = nullptr);
  // The encoders write single frames, so there is no file to add to: these answer WrongState.
  Status SaveAdd(const EncoderParameters* EncoderParams);
  Status SaveAdd(TkvGDIPlusImage* NewImage, const EncoderParameters* EncoderParams = nullptr);
  uint32_t GetFlags();
  Status GetRawFormat(TkvGUID& Format);
  int32_t GetPaletteSize();
  Status GetPalette(ColorPalette* Palette, int32_t Size);
  Status SetPalette(const ColorPalette* Palette);
  // Images hold one frame of one dimension.
  uint32_t GetFrameDimensionsCount();
  Status GetFrameDimensionsList(TkvGUID* DimensionIDs, uint32_t Count);
  uint32_t GetFrameCount(const TkvGUID& DimensionID);
  Status SelectActiveFrame(const TkvGUID& DimensionID, uint32_t FrameIndex);
  // Images keep no properties.
  uint32_t GetPropertyCount();
  Status GetPropertyIdList(uint32_t NumOfProperty, uint32_t* List);
  uint32_t GetPropertyItemSize(uint32_t PropId);
  Status GetPropertyItem(uint32_t PropId, uint32_t PropSize, PropertyItem* Buffer);
  Status GetPropertySize(uint32_t& TotalBufferSize, uint32_t& NumProperties);
  Status GetAllPropertyItems(uint32_t TotalBufferSize, uint32_t NumProperties,
                             PropertyItem* AllItems);
  Status RemovePropertyItem(uint32_t PropId);
  Status SetPropertyItem(const PropertyItem& Item);
  uint32_t GetEncoderParameterListSize(const TkvGUID& ClsIdEncoder);
  Status GetEncoderParameterList(const TkvGUID& ClsIdEncoder, uint32_t Size,
                                 EncoderParameters* Buffer);
  TNativeImage* NativeImage = nullptr;

protected:
  TkvGDIPlusImage() = default;
};

class TkvGDIPlusBitmap : public TkvGDIPlusImage {
public:
  TkvGDIPlusBitmap(const std::u16string& FileName, bool UseEmbeddedColorManagement = false);
  TkvGDIPlusBitmap(TStream& Stream, bool UseEmbeddedColorManagement = false);
  // A bitmap of the drawing layer; the palette is its colour table.
  TkvGDIPlusBitmap(const TBitmap* Handle, const void* HPal);
  TkvGDIPlusBitmap(int32_t Width, int32_t Height, int32_t Stride, int32_t Format, uint8_t* Scan0);
  TkvGDIPlusBitmap(const TBitmapInfoHeader* GDIBitmapInfo, const void* GDIBitmapData);
  // Straight ARGB of a pixel.
  Status GetPixel(int32_t X, int32_t Y, uint32_t& Color);
};

class TMetafileHeader;
class TWindowsMetafile;
class TMetafile;

// A metafile image: the records of an enhanced metafile picture, drawn by the platform's
// metafile player.
class TkvGDIPlusMetaFile : public TkvGDIPlusImage {
public:
  // No native metafile.
  TkvGDIPlusMetaFile() = default;
  // With DeleteEmf the metafile takes the picture over (and frees it, also when it fails);
  // otherwise the caller keeps the picture alive while the metafile and its clones live.
  TkvGDIPlusMetaFile(const TMetafile* HEmf, bool DeleteEmf);
  // A classic metafile over the box of the placeable header (from its window records when
  // null); with DeleteWmf the metafile frees it.
  TkvGDIPlusMetaFile(const TWindowsMetafile* HWmf, const WmfPlaceableFileHeader* Header,
                     bool DeleteWmf);
  explicit TkvGDIPlusMetaFile(const std::u16string& FileName);
  TkvGDIPlusMetaFile(const std::u16string& FileName, const WmfPlaceableFileHeader* Header);
  explicit TkvGDIPlusMetaFile(TStream& Stream);
  // Recording: drawing on a TkvGDIPlusGraphics of the metafile records it, and deleting that
  // graphics ends the recording (the picture is then written to the file or the stream, which
  // must live until then). The reference device gives the resolution; without a frame the
  // frame is the box of what was drawn.
  explicit TkvGDIPlusMetaFile(TDC* ReferenceHdc, EmfType Type_ = EmfTypeEmfPlusDual,
                              const std::u16string& Description = {});
  TkvGDIPlusMetaFile(TDC* ReferenceHdc, const TkvGRectF& FrameRect,
                     MetafileFrameUnit FrameUnit = MetafileFrameUnitGdi,
                     EmfType Type_ = EmfTypeEmfPlusDual, const std::u16string& Description = {});
  TkvGDIPlusMetaFile(TDC* ReferenceHdc, const TkvGRect& FrameRect,
                     MetafileFrameUnit FrameUnit = MetafileFrameUnitGdi,
                     EmfType Type_ = EmfTypeEmfPlusDual, const std::u16string& Description = {});
  TkvGDIPlusMetaFile(const std::u16string& FileName, TDC* ReferenceHdc,
                     EmfType Type_ = EmfTypeEmfPlusDual, const std::u16string& Description = {});
  TkvGDIPlusMetaFile(const std::u16string& FileName, TDC* ReferenceHdc, const TkvGRectF& FrameRect,
                     MetafileFrameUnit FrameUnit = MetafileFrameUnitGdi,
                     EmfType Type_ = EmfTypeEmfPlusDual, const std::u16string& Description = {});
  TkvGDIPlusMetaFile(const std::u16string& FileName, TDC* ReferenceHdc, const TkvGRect& FrameRect,
                     MetafileFrameUnit FrameUnit = MetafileFrameUnitGdi,
                     EmfType Type_ = EmfTypeEmfPlusDual, const std::u16string& Description = {});
  TkvGDIPlusMetaFile(TStream& Stream, TDC* ReferenceHdc, EmfType Type_ = EmfTypeEmfPlusDual,
                     const std::u16string& Description = {});
  TkvGDIPlusMetaFile(TStream& Stream, TDC* ReferenceHdc, const TkvGRectF& FrameRect,
                     MetafileFrameUnit FrameUnit = MetafileFrameUnitGdi,
                     EmfType Type_ = EmfTypeEmfPlusDual, const std::u16string& Description = {});
  TkvGDIPlusMetaFile(TStream& Stream, TDC* ReferenceHdc, const TkvGRect& FrameRect,
                     MetafileFrameUnit FrameUnit = MetafileFrameUnitGdi,
                     EmfType Type_ = EmfTypeEmfPlusDual, const std::u16string& Description = {});
  Status GetMetaFileHeader(TMetafileHeader& Header);
  // From a picture, file or stream: the status is returned, not kept.
  static Status GetMetaFileHeader(const TMetafile* HEmf, TMetafileHeader& Header);
  static Status GetMetaFileHeader(const TWindowsMetafile* HWmf,
                                  const WmfPlaceableFileHeader* WmfHeader, TMetafileHeader& Header);
  static Status GetMetaFileHeader(const std::u16string& FileName, TMetafileHeader& Header);
  static Status GetMetaFileHeader(TStream& Stream, TMetafileHeader& Header);
  // A copy of the picture, which the caller owns.
  std::unique_ptr<TMetafile> GetHENHMETAFILE();
  // Plays one record while the metafile is enumerated (TkvGDIPlusGraphics::EnumerateMetaFile).
  Status PlayRecord(int32_t RecordType, uint32_t Flags, uint32_t DataSize, const uint8_t* Data);
  Status SetDownLevelRasterizationLimit(uint32_t MetaFileRasterizationLimitDpi);
  uint32_t GetDownLevelRasterizationLimit();
  static uint32_t EmfToWmfBits(const TMetafile* HEmf, uint32_t BufferSize, uint8_t* Buffer,
                               int32_t MapMode, int32_t Flags);
};

// The header fields in the layout the layer fills, with the queries of its kind.
class TMetafileHeader : public MetafileHeaderRecord {
public:
  MetafileType GetType() const { return Type_; }
  uint32_t GetMetafileSize() const { return Size; }
  uint32_t GetVersion() const { return Version; }
  uint32_t GetEmfPlusFlags() const { return EmfPlusFlags; }
  float GetDpiX() const { return DpiX; }
  float GetDpiY() const { return DpiY; }
  void GetBounds(TkvGRect& Rect) const { Rect = {X, Y, Width, Height}; }
  bool IsWmf() const { return Type_ == MetafileTypeWmf || Type_ == MetafileTypeWmfPlaceable; }
  bool IsWmfPlaceable() const { return Type_ == MetafileTypeWmfPlaceable; }
  bool IsEmf() const { return Type_ == MetafileTypeEmf; }
  bool IsEmfOrEmfPlus() const { return Type_ > MetafileTypeWmfPlaceable; }
  bool IsEmfPlus() const { return Type_ > MetafileTypeEmf; }
  bool IsEmfPlusDual() const { return Type_ == MetafileTypeEmfPlusDual; }
  bool IsEmfPlusOnly() const { return Type_ == MetafileTypeEmfPlusOnly; }
  bool IsDisplay() const { return IsEmfPlus() && (EmfPlusFlags & 1); }
  const TMetaHeader* GetWmfHeader() const { return IsWmf() ? &Header.WmfHeader : nullptr; }
  const ENHMETAHEADER3* GetEmfHeader() const {
    return IsEmfOrEmfPlus() ? &Header.EmfHeader : nullptr;
  }
};

class TkvGDIPlusImageAttributes : public TkvGDIPlusBase {
public:
  TkvGDIPlusImageAttributes();
  ~TkvGDIPlusImageAttributes() override;
  std::unique_ptr<TkvGDIPlusImageAttributes> Clone();
  Status SetToIdentity(ColorAdjustType Type_ = ColorAdjustTypeDefault);
  Status Reset(ColorAdjustType Type_ = ColorAdjustTypeDefault);
  Status SetColorMatrix(const ColorMatrix& M, ColorMatrixFlags Mode = ColorMatrixFlagsDefault,
                        ColorAdjustType Type_ = ColorAdjustTypeDefault);
  Status ClearColorMatrix(ColorAdjustType Type_ = ColorAdjustTypeDefault);
  Status SetColorMatrices(const ColorMatrix& AColorMatrix, const ColorMatrix& AGrayMatrix,
                          ColorMatrixFlags Mode = ColorMatrixFlagsDefault,
                          ColorAdjustType Type_ = ColorAdjustTypeDefault);
  Status ClearColorMatrices(ColorAdjustType Type_ = ColorAdjustTypeDefault) {
    return ClearColorMatrix(Type_);
  }
  Status SetOutputChannel(ColorChannelFlags ChannelFlags,
                          ColorAdjustType Type_ = ColorAdjustTypeDefault);
  Status ClearOutputChannel(ColorAdjustType Type_ = ColorAdjustTypeDefault);
  Status SetOutputChannelColorProfile(const std::u16string& ColorProfileFilename,
                                      ColorAdjustType Type_ = ColorAdjustTypeDefault);
  Status ClearOutputChannelColorProfile(ColorAdjustType Type_ = ColorAdjustTypeDefault);
  Status SetThreshold(float Threshold, ColorAdjustType Type_ = ColorAdjustTypeDefault);
  Status ClearThreshold(ColorAdjustType Type_ = ColorAdjustTypeDefault);
  Status SetGamma(float Gamma, ColorAdjustType Type_ = ColorAdjustTypeDefault);
  Status ClearGamma(ColorAdjustType Type_ = ColorAdjustTypeDefault);
  Status SetNoOp(ColorAdjustType Type_ = ColorAdjustTypeDefault);
  Status ClearNoOp(ColorAdjustType Type_ = ColorAdjustTypeDefault);
  Status SetColorKey(uint32_t ColorLow, uint32_t ColorHigh,
                     ColorAdjustType Type_ = ColorAdjustTypeDefault);
  Status ClearColorKey(ColorAdjustType Type_ = ColorAdjustTypeDefault);
  Status SetRemapTable(uint32_t MapSize, const ColorMap* Map,
                       ColorAdjustType Type_ = ColorAdjustTypeDefault);
  Status ClearRemapTable(ColorAdjustType Type_ = ColorAdjustTypeDefault);
  Status SetBrushRemapTable(uint32_t MapSize, const ColorMap* Map) {
    return SetRemapTable(MapSize, Map, ColorAdjustTypeBrush);
  }
  Status ClearBrushRemapTable() { return ClearRemapTable(ColorAdjustTypeBrush); }
  Status SetWrapMode(WrapMode Wrap, uint32_t Color = 0xFF000000, bool Clamp = false);
  Status GetAdjustedPalette(ColorPalette* Palette, ColorAdjustType Type_);
  TNativeImageAttr* NativeImageAttr = nullptr;

private:
  TkvGDIPlusImageAttributes(TNativeImageAttr* Native, Status S) : NativeImageAttr(Native) {
    FStatusOfFunction = S;
  }
};
