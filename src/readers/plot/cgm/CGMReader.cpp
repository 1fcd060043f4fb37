/*
 * Decodes CGM values in two steps: ReadToBuffer makes the next value current, then BufferToInteger
 * or BufferToReal turns it into a number, both supplied by the derived encoding. The form of a
 * value comes from Precision(), so elements that set precisions, the VDC type or the colour modes
 * must be read before the values that depend on them. A colour runs from ReadCgmColor through
 * ScaleColorComponents into CgmColorToColorCAD. InitInternalParams loads the memory and resets the
 * state, so it comes before any reading.
 */
#include "readers/plot/cgm/CGMReader.h"

#include <algorithm>

#include "foundation/kvColors.h"
#include "platform/ReadPlace.h"
#include "platform/Text.h"

// ResetDefault has to wait until the object is complete: in this constructor the virtual
// GetReaderType would still answer crtUnknown. New() therefore runs InitInternalParams after
// construction.
TkvCGMReader::TkvCGMReader()
    : FCodePage(CP_ACP), FContainerCGMData(std::make_unique<TkvContainer>()) {}

TkvCGMReader::~TkvCGMReader() = default;

std::string TkvCGMReader::ElementPlace(std::string_view AFileName, int64_t AElementStart) const {
  return OffsetPlace(AFileName, AElementStart);
}

void TkvCGMReader::ResetDefault() {
  FContainerCGMData->Reset(GetReaderType());
}

void TkvCGMReader::InitInternalParams(TStream* AStream) {
  if (AStream) {
    const int64_t Pos = AStream->GetPosition();
    FData = ReadRemainingBytes(*AStream);
    AStream->SetPosition(Pos);
  }
  // Bits still buffered belong to bytes read earlier, so they go together with the old position.
  // With a null AStream the bytes in FData stay and reading starts over on them.
  FPosition = 0;
  FReadBitsCount = 0;
  FReadBitsBuffer = 0;
  ResetDefault();
}

void TkvCGMReader::InitInternalParams(std::span<const uint8_t> ABytes) {
  FData.assign(ABytes.begin(), ABytes.end());
  // Null keeps the bytes just assigned and resets only position, bit buffer and state.
  InitInternalParams(nullptr);
}

uint8_t TkvCGMReader::GetByte(int64_t AIndex) const {
  return AIndex >= 0 && AIndex < int64_t(FData.size()) ? FData[size_t(AIndex)] : 0;
}

// Only the two containers are copied; memory, position, code page and error handler stay this
// reader's own. A saved state that AReader lacks is dropped here too.
void TkvCGMReader::AssignedParams(const TkvCGMReader& AReader) {
  FContainerCGMData->Assign(*AReader.FContainerCGMData);
  if (AReader.FContainerSave) {
    if (!FContainerSave) FContainerSave = std::make_unique<TkvContainer>();
    FContainerSave->Assign(*AReader.FContainerSave);
  } else
    FContainerSave.reset();
}

// There is one save slot, so saves do not nest: a second call overwrites the first copy.
void TkvCGMReader::SaveColorParams() {
  if (!FContainerSave) FContainerSave = std::make_unique<TkvContainer>();
  FContainerSave->Assign(*FContainerCGMData);
}

void TkvCGMReader::RestoreColorParams() {
  if (!FContainerSave) return;
  FContainerCGMData->Assign(*FContainerSave);
  // Giving up the copy makes a second restore without a new save do nothing.
  FContainerSave.reset();
}

// ---- data types ----

int64_t TkvCGMReader::ReadIntegerOf(TkvCgmIntPrecision APrecision) {
  ReadToBuffer(IntPrecisionByteCount[APrecision]);
  return BufferToInteger(APrecision);
}

double TkvCGMReader::ReadRealOf(TkvCgmRealPrecision APrecision) {
  ReadToBuffer(RealPrecisionByteCount[APrecision]);
  return BufferToReal(APrecision);
}

double TkvCGMReader::ReadFloatingR() {
  return ReadRealOf(Precision().RealPrecision == rpDouble ? rpDouble : rpSingle);
}

double TkvCGMReader::ReadFixedR() {
  return ReadRealOf(Precision().RealPrecision == rpFixed64 ? rpFixed64 : rpFixed);
}

double TkvCGMReader::ReadVDC() {
  const TkvPrecisions& P = Precision();
  if (P.GetVDCType() == vdcReal) return ReadRealOf(P.VDCRealPrecision);
  return double(ReadIntegerOf(P.VDCIntPrecision));
}

TFPoint TkvCGMReader::ReadP() {
  TFPoint P;
  P.X = ReadVDC();
  P.Y = ReadVDC();
  return P;
}

uint32_t TkvCGMReader::ReadColourBits(int32_t APrecision) {
  // Widths below a byte go through the bit reader; the others are counted in whole bytes, so 16
  // becomes 2.
  if (APrecision == 1 || APrecision == 2 || APrecision == 4) return ReadBits(APrecision);
  return uint32_t(ReadIntegerOf(ByteCountToIntPrecision(APrecision / 8)));
}

TkvCgmColor TkvCGMReader::ReadCI() {
  return TkvCgmColor::Index(ReadColourBits(Precision().ColourIndexPrecision));
}

uint32_t TkvCGMReader::ReadCCO() {
  return ReadColourBits(Precision().ColourPrecision);
}

TkvCgmColor TkvCGMReader::ReadCD() {
  TkvCgmColor C;
  C.Model = Precision().GetColourModel();
  const int32_t N = C.Model == cmlRGB ? 3 : C.Model == cmlCMYK ? 4 : 0;
  for (int32_t I = 0; I < N; ++I)
    C.Values[I] = ReadCCO();
  return C;
}

TkvCgmColor TkvCGMReader::ReadCgmColor() {
  return Precision().GetColourSelectionMode() == cmDirect ? ReadCD() : ReadCI();
}

uint32_t TkvCGMReader::ReadColor() {
  return ColorCADToColor(ReadCO()) & 0xFFFFFF;
}

void TkvCGMReader::ReadCI_Precision() {
  if (const int32_t V = ReadColourPrecisionValue()) Precision().ColourIndexPrecision = V;
}

void TkvCGMReader::ReadCCO_Precision() {
  if (const int32_t V = ReadColourPrecisionValue()) Precision().ColourPrecision = V;
}

// The answer is the precision in force afterwards, which is the old one when the value read was 0.
int32_t TkvCGMReader::ReadCO_Precision() {
  if (Precision().GetColourSelectionMode() == cmIndexed) {
    ReadCI_Precision();
    return Precision().ColourIndexPrecision;
  }
  ReadCCO_Precision();
  return Precision().ColourPrecision;
}

// ---- enumerated values ----

void TkvCGMReader::ReadColorModel() {
  static constexpr TkvCgmColorModel Models[] = {cmlRGB, cmlCIELAB, cmlCIELUV, cmlCMYK,
                                                cmlRGBRelated};
  const int32_t V = ReadColorModelValue();
  Precision().SetColourModel(V >= 1 && V <= 5 ? Models[V - 1] : cmlReserved);
}

void TkvCGMReader::ReadColorSelectionMode() {
  const int32_t V = ReadColorSelectionModeValue();
  if (V == 0 || V == 1) Precision().SetColourSelectionMode(TkvCgmColorMode(V));
}

void TkvCGMReader::ReadVDC_Type() {
  const int32_t V = ReadVDCTypeValue();
  if (V == 0 || V == 1) Precision().SetVDCType(TkvCgmVDCType(V));
}

void TkvCGMReader::ReadScalingMode() {
  const int32_t V = ReadScalingModeValue();
  // An unknown mode returns before the factor is read, leaving mode and factor as they were.
  if (V != 0 && V != 1) return;
  Precision().ScalingMode = TkvCgmScalingMode(V);
  double F = ReadFloatingR();
  // Written as a negation so that NaN fails the test as well as zero, negative and tiny factors.
  if (!(F >= 1e-15)) F = 1.0;
  Precision().ScalingModeFactor = F;
}

TkvCgmWidthSpecMode TkvCGMReader::ReadWidthSpecificationMode() {
  const int32_t V = ReadWidthSpecModeValue();
  return V >= 1 && V <= 3 ? TkvCgmWidthSpecMode(V) : wsmAbsolute;
}

TkvCgmInteriorStyle TkvCGMReader::ReadInteriorStyle() {
  const int32_t V = ReadInteriorStyleValue();
  return V >= 0 && V <= 6 && V != 4 ? TkvCgmInteriorStyle(V) : isEmpty;
}

TkvCgmTextHorizontalAlignment TkvCGMReader::ReadTextHorizontalAlignment() {
  const int32_t V = ReadHorizontalAlignmentValue();
  return V >= 1 && V <= 4 ? TkvCgmTextHorizontalAlignment(V) : thaNormal;
}

TkvCgmTextVerticalAlignment TkvCGMReader::ReadTextVerticalAlignment() {
  const int32_t V = ReadVerticalAlignmentValue();
  return V >= 1 && V <= 6 ? TkvCgmTextVerticalAlignment(V) : tvaNormal;
}

int32_t TkvCGMReader::ReadTextPath() {
  const int32_t V = ReadTextPathValue();
  return V >= 0 && V < 5 ? V : 0;
}

int32_t TkvCGMReader::ReadTextPiece() {
  const int32_t V = ReadFinalFlagValue();
  return V >= 0 && V < 2 ? V : 1;
}

void TkvCGMReader::ReadCharacterCodingAnnouncer() {
  const int32_t V = ReadCodingAnnouncerValue();
  if (V >= 0 && V <= 3) Precision().CharacterCodingAnnouncer = TkvCgmCharacterCodingAnnouncer(V);
}

void TkvCGMReader::ReadColorValuesExtent() {
  TkvPrecisions& P = Precision();
  const TkvCgmColorModel M = P.GetColourModel();
  // The model set earlier selects the layout: two whole colours, or a scale and offset pair per
  // component. ReadCD also stamps the model that ScaleColorComponents compares.
  if (M == cmlRGB || M == cmlCMYK) {
    P.ColourValueMin = ReadCD();
    P.ColourValueMax = ReadCD();
    return;
  }
  for (auto& C : P.ColourComponents) {
    C.Scale = ReadR();
    C.Offset = ReadR();
  }
}

// The count comes from the data, so the loop also ends at the element's end or when a read moves
// nothing. The last item in 0..6 wins; others are used up without effect.
TkvCgmElementsList TkvCGMReader::MetafileElementList() {
  int32_t N = ReadElementListCount();
  TkvCgmElementsList Result = elDrawing;
  while (N > 0 && !IsTagEOF()) {
    const int64_t Mark = ReadMark();
    const int32_t V = ReadElementListItem();
    --N;
    if (V >= 0 && V <= 6) Result = TkvCgmElementsList(V);
    if (ReadMark() == Mark) break;
  }
  return Result;
}

std::vector<std::string> TkvCGMReader::Read_nSF() {
  std::vector<std::string> Result;
  while (!IsTagEOF()) {
    const int64_t Mark = ReadMark();
    std::string S = ReadSF();
    if (S.empty()) break;
    Result.push_back(std::move(S));
    if (ReadMark() == Mark) break;
  }
  return Result;
}

void TkvCGMReader::ReadCharacterSetList() {
  while (!IsTagEOF()) {
    const int64_t Mark = ReadMark();
    const int32_t Type = ReadCharacterSetType();
    std::string Designation = ReadSF();
    // Worked out before the push, because the designation is moved from there.
    const uint32_t CodePage = CharacterSetToCodePage(Type, Designation);
    Precision().CharacterSetList.push_back({std::move(Designation), CodePage});
    if (ReadMark() == Mark) break;
  }
}

// ---- colours ----

TkvCgmColor TkvCGMReader::ScaleColorComponents(const TkvCgmColor& AColor) const {
  TkvCgmColor Result = AColor;
  const TkvPrecisions& P = Precision();
  if (AColor.Model != P.ColourValueMin.Model) return Result;
  const int32_t N = AColor.Model == cmlRGB ? 3 : AColor.Model == cmlCMYK ? 4 : 0;
  for (int32_t I = 0; I < N; ++I) {
    const int64_t Min = P.ColourValueMin.Values[I];
    const int64_t Max = P.ColourValueMax.Values[I];
    int64_t C = AColor.Values[I];
    // Clamping first keeps the scaled result in 0..255. With an extent of 0..65535, 32768 becomes
    // 32768 * 255 / 65535 = 127, rounded down. When both ends are equal, the division is skipped
    // and the component stays at that value.
    if (C < Min) C = Min;
    if (C > Max) C = Max;
    if (Max != Min) C = (C - Min) * 255 / (Max - Min);
    Result.Values[I] = uint32_t(C);
  }
  return Result;
}

TkvColorCAD TkvCGMReader::CgmColorToColorCAD(const TkvCgmColor& AColor) const {
  switch (AColor.Model) {
  case cmlRGB: {
    const TkvCgmColor C = ScaleColorComponents(AColor);
    return {acRGBColor,
            (C.Values[0] & 0xFF) | ((C.Values[1] & 0xFF) << 8) | ((C.Values[2] & 0xFF) << 16),
            {}};
  }
  case cmlCMYK: {
    const TkvCgmColor C = ScaleColorComponents(AColor);
    // Ink and black are both taken from 255 and the result is held at 0: C = 55 with K = 100 gives
    // red 100, C = 100 with K = 200 gives 0.
    const auto Part = [&](int32_t I) {
      return uint32_t(std::max<int64_t>(255 - int64_t(C.Values[I]) - int64_t(C.Values[3]), 0));
    };
    return {acRGBColor, Part(0) | (Part(1) << 8) | (Part(2) << 16), {}};
  }
  case cmlIndexes:
    return {acRGBColor, Container().GetColorByIndex(AColor.Values[0]) & 0xFFFFFF, {}};
  default:
    return {acIndexColor, 256, {}};
  }
}

uint32_t TkvCGMReader::CharacterSetToCodePage(int32_t ASetType, const std::string& ADesignation) {
  // Set type and first designation byte form one key, so later bytes do not matter: type 1 with
  // 'A' gives 256 + 65 = 321, code page 28591 (ISO 8859-1). A pair without a case answers 0.
  const int64_t Key =
      int64_t(ASetType) * 256 + (ADesignation.empty() ? 0 : uint8_t(ADesignation[0]));
  switch (Key) {
  case 64:
    return 1200;
  case 66:
    return 20127;
  case 67:
    return 20278;
  case 73:
  case 74:
    return 50222;
  case 321:
    return 28591;
  case 322:
    return 28592;
  case 323:
    return 28593;
  case 324:
    return 28594;
  case 326:
    return 28597;
  case 327:
    return 28596;
  case 328:
    return 28598;
  case 332:
    return 28595;
  default:
    return 0;
  }
}
