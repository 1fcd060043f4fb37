#pragma once
// The common reader of both CGM encodings: a copy of the file in memory with bit reading, the
// attribute state, and every CGM data type (I, IX, E, R, VDC, P, CI, CD, CO, SS, SF) read
// through the few primitives that the binary and the clear-text encodings implement.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/kvRecords.h"
#include "platform/Types.h"
#include "readers/plot/cgm/CGMElements.h"
#include "readers/plot/cgm/CGMState.h"
#include "readers/plot/kvBitStream.h"

class TkvCGMReader;
using TkvCGMReaderNotify = std::function<void(TkvCGMReader* Sender)>;

class TkvCGMReader : public TkvCustomMemoryStream {
public:
  TkvCGMReader();
  ~TkvCGMReader() override;
  TkvCGMReader(const TkvCGMReader&) = delete;
  TkvCGMReader& operator=(const TkvCGMReader&) = delete;

  // A fresh reader of the same class, at its defaults.
  virtual std::unique_ptr<TkvCGMReader> CreateSame() const = 0;

  uint32_t ReadByteCount(int32_t ASize) override {
    return uint32_t(ReadIntegerOf(ByteCountToIntPrecision(ASize)));
  }
  bool IsEndCommand() override { return IsTagEOF(); }

  // ---- the encoding's primitives ----
  virtual int64_t BufferToInteger(TkvCgmIntPrecision APrecision) = 0;
  virtual int64_t GetNextTagPosition() = 0;
  virtual double BufferToReal(TkvCgmRealPrecision APrecision) = 0;
  virtual TkvCGMReaderType GetReaderType() const { return crtUnknown; }
  // Makes the next value's bytes (or token) current; ACount bytes in the binary encoding.
  virtual void ReadToBuffer(int32_t ACount) = 0;
  virtual int32_t ReadCodingAnnouncerValue() = 0;
  virtual int32_t ReadCharacterSetType() = 0;
  virtual int32_t ReadColorModelValue() = 0;
  virtual int32_t ReadColorSelectionModeValue() = 0;
  virtual int32_t ReadInteriorStyleValue() = 0;
  virtual int32_t ReadElementListItem() = 0;
  virtual int32_t ReadElementListCount() = 0;
  virtual TkvCgmIntPrecision ReadIntPrecisionValue() = 0;
  virtual int32_t ReadColourPrecisionValue() = 0;
  virtual TkvCgmRealPrecision ReadRealPrecisionValue() = 0;
  virtual int32_t ReadScalingModeValue() = 0;
  virtual int32_t ReadFinalFlagValue() = 0;
  virtual int32_t ReadHorizontalAlignmentValue() = 0;
  virtual int32_t ReadTextPathValue() = 0;
  virtual int32_t ReadVerticalAlignmentValue() = 0;
  virtual int32_t ReadVDCTypeValue() = 0;
  virtual int32_t ReadWidthSpecModeValue() = 0;
  virtual void AlignBytes() {}
  // This reader's state := a copy of AReader's (its saved state too).
  virtual void AssignedParams(const TkvCGMReader& AReader);
  // The current element has been read to its end.
  virtual bool IsTagEOF() = 0;
  virtual int32_t ReadCloseSpec() { return ReadE(); }
  virtual int32_t ReadDashCap() { return ReadIX(); }
  // Path direction (0..3) and line direction (0, 1).
  virtual TPoint ReadDirection() = 0;
  virtual void ReadI_Precision() = 0;
  virtual void ReadIX_Precision() = 0;
  virtual int32_t ReadLineCap() { return ReadIX(); }
  virtual int32_t ReadLineJoin() { return ReadIX(); }
  virtual void ReadN_Precision() = 0;
  virtual void ReadR_Precision() = 0;
  virtual int32_t ReadRepresentationMode() = 0;
  // A string as UTF-8.
  virtual std::string ReadSF() = 0;
  // A string as its bytes.
  virtual std::string ReadSF_A() = 0;
  virtual void ReadSF_Precision() = 0;
  // Reads the next element's header (or statement) and answers its table row, -1 when unknown.
  virtual int32_t ReadTagHeader() = 0;
  // Whether the element whose header was read last states more data than there are left.
  virtual bool ElementCutShort() const { return false; }
  virtual void ReadVDC_I_Precision() = 0;
  virtual void ReadVDC_R_Precision() = 0;
  // 0 invisible, 1 visible, 2 close invisible, 3 close visible.
  virtual int32_t ReadVisibility() = 0;
  virtual void ResetDefault();
  // The no-op element.
  virtual void SeekUndefined() {}
  // How far the reading has come inside the current element: grows with every value read, so
  // that a loop over an element's values can tell when a read took nothing.
  virtual int64_t ReadMark() { return GetPosition(); }
  // For a message about the element whose header starts at AElementStart: the file's name (where
  // AFileName gives one) and where the element stands (its offset; the encodings of text: its
  // line and column).
  virtual std::string ElementPlace(std::string_view AFileName, int64_t AElementStart) const;

  // ---- memory ----
  // The rest of AStream from its position (its position restored), then position 0 and the
  // defaults; without a stream only the defaults.
  void InitInternalParams(TStream* AStream);
  // The bytes as the memory, then position 0 and the defaults.
  void InitInternalParams(std::span<const uint8_t> ABytes);
  void DoNextTag() { SetPosition(GetNextTagPosition()); }
  uint8_t GetByte(int64_t AIndex) const;

  // ---- state ----
  TkvContainer& Container() { return *FContainerCGMData; }
  const TkvContainer& Container() const { return *FContainerCGMData; }
  TkvPrecisions& Precision() { return FContainerCGMData->Precision(); }
  const TkvPrecisions& Precision() const { return FContainerCGMData->Precision(); }
  TkvCgmContext& Context() { return FContainerCGMData->Context(); }
  // A copy of the state, and back (nothing when none was saved).
  void SaveColorParams();
  void RestoreColorParams();
  bool HasSavedParams() const { return FContainerSave != nullptr; }
  uint32_t GetCodePage() const { return FCodePage; }
  void SetCodePage(uint32_t AValue) { FCodePage = AValue; }
  const TkvCGMParameters& GetParameters() const { return FParameters; }
  void SetOnReadError(TkvCGMReaderNotify AValue) { FOnReadError = std::move(AValue); }
  void DoReadError() {
    if (FOnReadError) FOnReadError(this);
  }

  // ---- data types ----
  int64_t ReadIntegerOf(TkvCgmIntPrecision APrecision);
  double ReadRealOf(TkvCgmRealPrecision APrecision);
  int32_t ReadI() { return int32_t(ReadIntegerOf(Precision().IntegerPrecision)); }
  int32_t ReadIX() { return int32_t(ReadIntegerOf(Precision().IndexPrecision)); }
  int32_t ReadE() { return int32_t(ReadIntegerOf(ipWord)); }
  double ReadR() { return ReadRealOf(Precision().RealPrecision); }
  double ReadFloatingR();
  double ReadFixedR();
  double ReadVDC();
  TFPoint ReadP();
  double ReadSS(TkvCgmWidthSpecMode AMode) { return AMode == wsmAbsolute ? ReadVDC() : ReadR(); }
  TkvCgmColor ReadCI();
  uint32_t ReadCCO();
  TkvCgmColor ReadCD();
  TkvCgmColor ReadCgmColor();
  TkvColorCAD ReadCO() { return CgmColorToColorCAD(ReadCgmColor()); }
  // The RGB value of the next colour (cells of raster data).
  uint32_t ReadColor();
  void ReadCI_Precision();
  void ReadCCO_Precision();
  int32_t ReadCO_Precision();
  void SetRangeColourByPrecision() { Precision().SetRangeColourByPrecision(); }

  // ---- enumerated values ----
  void ReadColorModel();
  void ReadColorSelectionMode();
  void ReadVDC_Type();
  void ReadScalingMode();
  TkvCgmWidthSpecMode ReadWidthSpecificationMode();
  TkvCgmInteriorStyle ReadInteriorStyle();
  TkvCgmTextHorizontalAlignment ReadTextHorizontalAlignment();
  TkvCgmTextVerticalAlignment ReadTextVerticalAlignment();
  int32_t ReadTextPath();
  int32_t ReadTextPiece();
  void ReadCharacterCodingAnnouncer();
  int32_t ReadLineType() { return ReadIX(); }
  void ReadColorValuesExtent();
  TkvCgmElementsList MetafileElementList();
  // Strings until the element's end or an empty one.
  std::vector<std::string> Read_nSF();
  void ReadCharacterSetList();

  // ---- colours ----
  // An RGB colour; the colour-table entry for an index; index colour 256 for other models.
  TkvColorCAD CgmColorToColorCAD(const TkvCgmColor& AColor) const;
  // RGB and CMYK components of the model of the value extent scaled into 0..255.
  TkvCgmColor ScaleColorComponents(const TkvCgmColor& AColor) const;
  static uint32_t CharacterSetToCodePage(int32_t ASetType, const std::string& ADesignation);

  // Constructs a reader of class T at its defaults.
  template <class T> static std::unique_ptr<T> New() {
    std::unique_ptr<T> R(new T());
    R->InitInternalParams(nullptr);
    return R;
  }

protected:
  TkvCGMParameters FParameters;

private:
  uint32_t ReadColourBits(int32_t APrecision);

  uint32_t FCodePage;
  std::unique_ptr<TkvContainer> FContainerCGMData;
  std::unique_ptr<TkvContainer> FContainerSave;
  TkvCGMReaderNotify FOnReadError;
};
