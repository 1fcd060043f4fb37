// The CGM picture: registration, the load sequence, encoding detection, the element loop and
// the document structure of pictures, picture bodies and clipping.
#include "readers/plot/cgm/CGMImage.h"

#include <array>
#include <cstdio>
#include <exception>
#include <functional>

#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/ExtensionRegistry.h"
#include "model/entities/ClipInsert.h"
#include "model/entities/Solid.h"
#include "model/entities/TextStyle.h"
#include "model/kvEntitySupportLineTypes.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/HeapReserve.h"
#include "platform/Picture.h"
#include "platform/PictureClipboard.h"
#include "platform/ReadPlace.h"
#include "platform/ScopeExit.h"
#include "readers/plot/cgm/CGMReaderBin.h"
#include "readers/plot/cgm/CGMReaderStr.h"

// Loads a CGM metafile into the drawing model and adjusts how the result is drawn. LoadFromStream
// picks a binary or clear-text reader, then ReadElements takes one element header at a time and
// hands its code to a handler through the table in DispatchElement. The handlers share the
// reader's context and two open inserts, one for the picture body and one for the current clip;
// new entities go into the innermost open one. Beginning a picture or a body, changing the clip
// and ending the load all close open inserts through FinishInserts, so pending text and figures
// must be finished before that.
KV_CADIMAGE_CLASS_IMPL(TkvCGMImage, TkvVectorImage)

uint16_t CGMClipboardFormat() {
  // The function-local static registers the name on the first call only; later calls return the
  // same number, so Init and CGMImageInitialization agree on the format.
  static const uint16_t Format = RegisterClipboardFormat("Brenmoor CGM Image");
  return Format;
}

void CGMImageInitialization() {
  const uint16_t Format = CGMClipboardFormat();
  TPicture::RegisterFileFormat("cgm", "CGM image", &TkvCGMImage::ClassInfo);
  TPicture::RegisterClipboardFormat(Format, &TkvCGMImage::ClassInfo);
  RegisterXRefFormat("cgm", &TkvCGMImage::ImageClassInfo);
}

void CGMImageFinalization() {
  TPicture::UnregisterGraphicClass(&TkvCGMImage::ClassInfo);
}

TkvCGMImage::TkvCGMImage() = default;
TkvCGMImage::~TkvCGMImage() = default;

// The base Init runs first because the rest builds on the converter. The STANDARD style is looked
// up after the sections are begun, and a missing style or one of another type just leaves the
// fonts as they are.
void TkvCGMImage::Init() {
  TkvVectorImage::Init();
  SetCBFormat(CGMClipboardFormat());
  TkvDXFConverter* C = GetConverter();
  C->InitializeSectionsBegin();
  C->SetUseSHXFonts(false);
  SetStretch(false);
  if (auto* S = dynamic_cast<TkvDXFStyle*>(C->StyleByName("STANDARD"))) {
    S->SetFontName("Arial");
    S->SetPrimaryFont("Arial.ttf");
  }
}

// Indices 1 to 5 give the predefined names, so 2 becomes "CGM ISO dash", with the same "CGM "
// prefix that DoBeginPictureBody passes when it adds line types. Negative indices are named by
// their magnitude: -3 gives "CGM Line Type 3". Zero and anything above 5 fall back to CONTINUOUS.
// The widening to 64 bits keeps the negation of the smallest int32 from overflowing.
std::string TkvCGMImage::LineTypeIndexToName(int32_t AIndex) {
  static constexpr const char* Names[] = {"SOLID", "ISO dash", "ISO dot", "ISO dash dot",
                                          "ISO dash double-dot"};
  if (AIndex >= 1 && AIndex <= 5) return std::string("CGM ") + Names[AIndex - 1];
  if (AIndex < 0) return "CGM Line Type " + std::to_string(-int64_t(AIndex));
  return "CONTINUOUS";
}

// ---- load driver ----

std::unique_ptr<TkvCGMReader> TkvCGMImage::CreateReader(TStream& AStream) {
  // The binary encoding is tried first: leading no-op elements are skipped, and the first other
  // element must be the begin-metafile one with data still following it. Otherwise the clear-text
  // reader gets its turn. An exception from either attempt ends in a null result.
  try {
    const int64_t Start = AStream.GetPosition();
    auto Bin = TkvCGMReader::New<TkvCGMReaderBin>();
    Bin->InitInternalParams(&AStream);
    int32_t Row = erNoOp;
    while (Row == erNoOp && Bin->GetPosition() < Bin->GetSize()) {
      Row = Bin->ReadTagHeader();
      if (Row == erNoOp) Bin->DoNextTag();
    }
    if (Row == erBEGMF && Bin->GetPosition() < Bin->GetSize()) {
      // Detection has already consumed the begin-metafile header, so the reader goes back to the
      // start and ReadElements meets that element again and dispatches it to DoBeginMetafile.
      Bin->SetPosition(0);
      return Bin;
    }
    // The binary reader is released before the stream is rewound and given to the text reader.
    Bin.reset();
    AStream.SetPosition(0);
    auto Str = TkvCGMReader::New<TkvCGMReaderStr>();
    Str->InitInternalParams(&AStream);
    Str->SetPosition(0);
    AStream.SetPosition(Start);
    // Neither encoding's first element: any text or a cut header would read as an empty
    // drawing. An empty file stays an empty drawing.
    if (Str->GetSize() > 0 && !Str->BeginsMetafile()) {
      // LoadFromStream fills in its general message only when this one is empty, so the more exact
      // reason survives.
      FErrorMessage = "not a CGM file";
      return nullptr;
    }
    return Str;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Needs a reader, since the progress step is a tenth of its size: 2000 bytes give a step of 200.
// It also clears the error state, which is why it runs before the first element is read and not
// later.
void TkvCGMImage::InitLoading() {
  FError = false;
  FErrorMessage.clear();
  FTypeEntity = cgmNone;
  FRestText.reset();
  FStopLoading = false;
  FUpdateProgress = int64_t(std::nearbyint(double(FReader->GetSize()) * 10 / 100));
  FUpdateProgressCount = 0;
}

void TkvCGMImage::LoadFromStream(TStream& AStream) {
  TkvVectorImage::LoadFromStream(AStream);
  TkvDXFConverter* C = GetConverter();
  FError = false;
  FErrorMessage.clear();
  // The state kept from an earlier load is dropped at once; it is filled again only if this load
  // gets a reader.
  FLastState.reset();
  {
    TLoadingPictureSlot::TScope Loading(this);
    SetCurrentLayout(C->GetLayout(0));
    C->SetLoading(true);
    FStopLoading = false;
    FCADCurvePolygon = nullptr;
    FSourceName = ReadSourceName(AStream);
    FReader = CreateReader(AStream);
    // The handler is attached after detection, so read errors met while probing the encoding do
    // not go through ReaderError.
    if (FReader) FReader->SetOnReadError([this](TkvCGMReader* R) { ReaderError(R); });
    FFontStyles.assign(1, nullptr);
    // Runs when the enclosing block ends, also on an exception, and therefore after FinishLoading.
    // The reader's container must be copied to FLastState, and the final position reported, before
    // the reader is destroyed. Progress values are capped to fit 32 bits: a position of 3000000000
    // is reported as 2147483647.
    TScopeExit Cleanup([this] {
      if (FReader) {
        FLastState = std::make_unique<TkvContainer>();
        FLastState->Assign(FReader->Container());
      }
      const int64_t Pos = FReader ? FReader->GetPosition() : 0;
      const int64_t Size = FReader ? FReader->GetSize() : 0;
      DoProgress(psEnding, int32_t(std::min<int64_t>(Pos, INT32_MAX)),
                 int32_t(std::min<int64_t>(Size, INT32_MAX)));
      FFontStyles.clear();
      FReader.reset();
    });
    if (FReader) {
      InitLoading();
      DoProgress(psStarting, 1, int32_t(std::min<int64_t>(FReader->GetSize(), INT32_MAX)));
      try {
        // An exception from a handler ends the reading but not the load: the error is recorded
        // with its place, and what was drawn so far is still finished below.
        ReadElements();
      } catch (const std::exception& E) {
        ElementError(E.what());
      }
    } else {
      FError = true;
      if (FErrorMessage.empty()) FErrorMessage = "CGM read error: the data could not be read";
    }
    FinishLoading();
  }
  // Leaving the loading state drops empty layouts: the first one is shown.
  SetCurrentLayout(nullptr);
  C->SetLoading(false);
  ApplyViewTwist(C);
  GetExtents();
  InitPlotSettings(false);
}

// Closes whatever the data left open, and runs even when no reader could be made. The inserts are
// closed after the tile array and the fill polygon, while FHatchStyles is emptied only after
// FixClearHatches has run.
void TkvCGMImage::FinishLoading() {
  FTileArray.reset();
  FinishFillPolygon(nullptr);
  FRegionParametrs.reset();
  FinishInserts(true);
  FixClearHatches();
  FHatchStyles.clear();
}

void TkvCGMImage::ReadElements() {
  // A large metafile makes many small objects: the heap grows ahead of them.
  constexpr size_t Step = size_t(8) << 20;
  THeapReserve Reserve;
  // Step is 8 MiB, so a file of 4 MiB or more starts with that reserve and a smaller one starts
  // with zero.
  Reserve.Start(size_t(FReader->GetSize()) >= Step / 2 ? Step : 0);
  uint32_t Elements = 0;
  // The loop needs at least two bytes ahead: with a size of 100 it still runs at position 98 and
  // stops at 99. The stop flag is tested only here, so an element in progress is completed first.
  while (FReader->GetPosition() < FReader->GetSize() - 1 && !FStopLoading) {
    // True on elements 256, 512 and so on, which keeps the refill check off the path of most
    // elements.
    if ((++Elements & 255) == 0) Reserve.Refill();
    UpdateProgress();
    // Recorded before the header moves the position, because ElementError reports the place where
    // the element starts.
    FElementStart = FReader->GetPosition();
    FIndexFunction = FReader->ReadTagHeader();
    if (FReader->ElementCutShort()) {
      // The data end inside this element: it is left out, and so is all that would follow.
      ElementError("the data end inside the element");
      break;
    }
    DispatchElement(FIndexFunction);
    // Moves on to the next element whether or not a handler took this one; CreateReader relies on
    // the same call to pass over elements it never reads.
    FReader->DoNextTag();
  }
  // Restricted text is held back in FRestText, so text still waiting when the loop ends, by
  // whichever exit, has to be written out here.
  if (FRestText) FlushPendingText(cgmRestrictedText);
}

// Reports only after the position has advanced a full step since the last report. With a step of
// 100, a report at 130 puts the next one at 230 or later. A tiny file, say 4 bytes, rounds to a
// step of 0 and reports on each element.
void TkvCGMImage::UpdateProgress() {
  const int64_t Pos = FReader->GetPosition();
  if (Pos - FUpdateProgressCount < FUpdateProgress) return;
  FUpdateProgressCount = Pos;
  DoProgress(psStarting, int32_t(std::min<int64_t>(Pos, INT32_MAX)),
             int32_t(std::min<int64_t>(FReader->GetSize(), INT32_MAX)));
}

void TkvCGMImage::ReaderError(TkvCGMReader*) {
  FStopLoading = true;
  FError = true;
  // Only the first error writes the text, so a follow-on read error does not hide the original
  // cause.
  if (FErrorMessage.empty()) ElementError({});
}

// Must not be called without a reader, which supplies the place. It replaces an earlier message,
// so callers that want to keep the first one check before calling. The detail is appended after a
// colon, and an empty detail leaves the colon out.
void TkvCGMImage::ElementError(std::string_view ADetail) {
  FError = true;
  FErrorMessage = "CGM read error" + FReader->ElementPlace(FSourceName, FElementStart) + " in " +
                  std::string(GetCgmElement(FIndexFunction).Name);
  if (!ADetail.empty()) FErrorMessage += ": " + std::string(ADetail);
}

void TkvCGMImage::StopLoading() {
  FStopLoading = true;
}

void TkvCGMImage::DispatchElement(int32_t ARow) {
  // Built once, on the first call, and indexed by element code. Codes not listed stay null and are
  // ignored by the call at the end, so supporting a further element means adding its line here.
  static const std::array<THandler, erCount> Handlers = [] {
    std::array<THandler, erCount> H{};
    H[erNoOp] = nullptr; // the reader's own no-op handling below
    H[erBEGMF] = &TkvCGMImage::DoBeginMetafile;
    H[erBEGPIC] = &TkvCGMImage::DoBeginPicture;
    H[erBEGPICBODY] = &TkvCGMImage::DoBeginPictureBody;
    H[erCLIPRECT] = &TkvCGMImage::DoClipRectangle;
    H[erCLIP] = &TkvCGMImage::DoClipIndicator;
    H[erMFVERSION] = &TkvCGMImage::DoMetafileVersion;
    H[erMFDESC] = &TkvCGMImage::DoMetafileDescription;
    H[erVDCTYPE] = &TkvCGMImage::DoVDCType;
    H[erINTEGERPREC] = &TkvCGMImage::DoIntegerPrecision;
    H[erREALPREC] = &TkvCGMImage::DoRealPrecision;
    H[erINDEXPREC] = &TkvCGMImage::DoIndexPrecision;
    H[erCOLRPREC] = &TkvCGMImage::DoColourPrecision;
    H[erCOLRINDEXPREC] = &TkvCGMImage::DoColourIndexPrecision;
    H[erMAXCOLRINDEX] = &TkvCGMImage::DoMaximumColourIndex;
    H[erCOLRVALUEEXT] = &TkvCGMImage::DoColourValueExtent;
    H[erMFELEMLIST] = &TkvCGMImage::DoMetafileElementList;
    H[erBEGMFDEFAULTS] = &TkvCGMImage::DoMetafileDefaultsReplacement;
    H[erCHARSETLIST] = &TkvCGMImage::DoCharacterSetList;
    H[erCHARCODING] = &TkvCGMImage::DoCharacterCodingAnnouncer;
    H[erNAMEPREC] = &TkvCGMImage::DoNamePrecision;
    H[erCOLRMODEL] = &TkvCGMImage::DoColourModel;
    H[erSCALEMODE] = &TkvCGMImage::DoScalingMode;
    H[erCOLRMODE] = &TkvCGMImage::DoColourSelectionMode;
    H[erLINEWIDTHMODE] = &TkvCGMImage::DoLineWidthSpecMode;
    H[erMARKERSIZEMODE] = &TkvCGMImage::DoMarkerSizeSpecMode;
    H[erEDGEWIDTHMODE] = &TkvCGMImage::DoEdgeWidthSpecMode;
    H[erVDCEXT] = &TkvCGMImage::DoVDCExtent;
    H[erBACKCOLR] = &TkvCGMImage::DoBackgroundColour;
    H[erLINEEDGETYPEDEF] = &TkvCGMImage::DoLineAndEdgeTypeDefinition;
    H[erHATCHSTYLEDEF] = &TkvCGMImage::DoHatchStyleDefinition;
    H[erVDCINTEGERPREC] = &TkvCGMImage::DoVDCIntegerPrecision;
    H[erVDCREALPREC] = &TkvCGMImage::DoVDCRealPrecision;
    H[erLINETYPE] = &TkvCGMImage::DoLineType;
    H[erLINEWIDTH] = &TkvCGMImage::DoLineWidth;
    H[erLINECOLR] = &TkvCGMImage::DoLineColour;
    H[erMARKERTYPE] = &TkvCGMImage::DoMarkerType;
    H[erMARKERCOLR] = &TkvCGMImage::DoMarkerColour;
    H[erINTSTYLE] = &TkvCGMImage::DoInteriorStyle;
    H[erFILLCOLR] = &TkvCGMImage::DoFillColour;
    H[erHATCHINDEX] = &TkvCGMImage::DoHatchIndex;
    H[erEDGETYPE] = &TkvCGMImage::DoEdgeType;
    H[erEDGEWIDTH] = &TkvCGMImage::DoEdgeWidth;
    H[erEDGECOLR] = &TkvCGMImage::DoEdgeColour;
    H[erEDGEVIS] = &TkvCGMImage::DoEdgeVisibility;
    H[erCOLRTABLE] = &TkvCGMImage::DoColourTable;
    H[erLINECAP] = &TkvCGMImage::DoLineCap;
    H[erLINEJOIN] = &TkvCGMImage::DoLineJoin;
    H[erBEGFIGURE] = &TkvCGMImage::DoBeginFigure;
    H[erENDFIGURE] = &TkvCGMImage::DoEndFigure;
    H[erNEWREGION] = &TkvCGMImage::DoNewRegion;
    H[erCONNEDGE] = &TkvCGMImage::DoConnectingEdge;
    H[erLINE] = &TkvCGMImage::DoPolyline;
    H[erDISJTLINE] = &TkvCGMImage::DoDisjointPolyline;
    H[erMARKER] = &TkvCGMImage::DoPolymarker;
    H[erPOLYGON] = &TkvCGMImage::DoPolygon;
    H[erPOLYGONSET] = &TkvCGMImage::DoPolygonSet;
    H[erRECT] = &TkvCGMImage::DoRectangle;
    H[erCIRCLE] = &TkvCGMImage::DoCircle;
    H[erARC3PT] = &TkvCGMImage::DoArc3Point;
    H[erARC3PTCLOSE] = &TkvCGMImage::DoArc3PointClose;
    H[erARCCTR] = &TkvCGMImage::DoArcCentre;
    H[erARCCTRCLOSE] = &TkvCGMImage::DoArcCentreClose;
    H[erELLIPSE] = &TkvCGMImage::DoEllipse;
    H[erELLIPARC] = &TkvCGMImage::DoEllipseArc;
    H[erELLIPARCCLOSE] = &TkvCGMImage::DoEllipseArcClose;
    H[erPOLYBEZIER] = &TkvCGMImage::DoPolyBezier;
    H[erFONTLIST] = &TkvCGMImage::DoFontList;
    H[erTEXT] = &TkvCGMImage::DoText;
    H[erRESTRTEXT] = &TkvCGMImage::DoRestrictedText;
    H[erAPNDTEXT] = &TkvCGMImage::DoAppendText;
    H[erTEXTFONTINDEX] = &TkvCGMImage::DoTextFontIndex;
    H[erTEXTPREC] = &TkvCGMImage::DoTextPrecision;
    H[erCHAREXPAN] = &TkvCGMImage::DoCharacterExpansionFraction;
    H[erTEXTCOLR] = &TkvCGMImage::DoTextColour;
    H[erCHARHEIGHT] = &TkvCGMImage::DoCharacterHeight;
    H[erCHARORI] = &TkvCGMImage::DoCharacterOrientation;
    H[erTEXTPATH] = &TkvCGMImage::DoTextPath;
    H[erTEXTALIGN] = &TkvCGMImage::DoTextAlignment;
    H[erCHARSETINDEX] = &TkvCGMImage::DoCharacterSetIndex;
    H[erALTCHARSETINDEX] = &TkvCGMImage::DoAlternateCharacterSetIndex;
    H[erCELLARRAY] = &TkvCGMImage::DoCellArray;
    H[erBEGTILEARRAY] = &TkvCGMImage::DoBeginTileArray;
    H[erENDTILEARRAY] = &TkvCGMImage::DoEndTileArray;
    H[erBITONALTILE] = &TkvCGMImage::DoBitonalTile;
    H[erTILE] = &TkvCGMImage::DoTile;
    H[erGDP] = &TkvCGMImage::DoGDP;
    H[erBEGAPS] = &TkvCGMImage::DoNothing;
    H[erRESTRTEXTTYPE] = &TkvCGMImage::DoNothing;
    return H;
  }();
  // The no-op code is handled before the table is consulted: the reader itself seeks past the
  // undefined data.
  if (ARow == erNoOp) {
    FReader->SeekUndefined();
    return;
  }
  // Guards the array index, as the code comes from the data by way of the reader.
  if (ARow < 0 || ARow >= erCount) return;
  if (const THandler H = Handlers[size_t(ARow)]) (this->*H)();
}

// ---- pictures, bodies and clipping ----

TkvDXFBlock* TkvCGMImage::GetCurrentBlock() {
  // Innermost first: the open clip, then the picture body, then the layout's paper space. An
  // insert that has no block yet is passed over, so the search goes on to the enclosing level. The
  // result is null when there is no layout either.
  if (FInsertClip)
    if (TkvDXFBlock* B = FInsertClip->GetBlock()) return B;
  if (FInsertVDC)
    if (TkvDXFBlock* B = FInsertVDC->GetBlock()) return B;
  TkvDXFLayout* L = GetCurrentLayout();
  return L ? L->GetPaperSpaceBlock() : nullptr;
}

// Ownership passes to the block; the returned pointer only refers to the entity and is null if it
// could not be added. DoCreate is called after the entity has its place in the block.
TkvDXFEntity* TkvCGMImage::AddToCurrentBlock(TkvEntityPtr<> AEntity) {
  TkvDXFEntity* E = AddChild(GetCurrentBlock(), std::move(AEntity));
  if (E) GetConverter()->DoCreate(E);
  return E;
}

TkvDXFInsert* TkvCGMImage::GetInsertVDC() const {
  return FInsertVDC;
}

TkvDXFInsert* TkvCGMImage::GetInsertClip() const {
  return FInsertClip;
}

// Decides whether a layout can be reused. A missing block counts as empty, and one entity that is
// not an insert, at any level down to the limit, makes the answer false. A picture whose body has
// begun normally has its background solid in the body's block, so its layout counts as used even
// if nothing else was drawn.
bool TkvCGMImage::BlockHoldsOnlyInserts(TkvDXFBlock* ABlock, int32_t ADepth) {
  if (!ABlock) return true;
  // Blocks of a file's own making nest once per clip; a deeper chain is no picture's.
  if (ADepth > 64) return false;
  for (int32_t I = 0; I < ABlock->GetCount(); ++I) {
    auto* Ins = EntityCast<TkvDXFInsert>(ABlock->GetEntity(I));
    if (!Ins || !BlockHoldsOnlyInserts(Ins->GetBlock(), ADepth + 1)) return false;
  }
  return true;
}

void TkvCGMImage::CreateBlockInsert(bool AIsVDC, const TFPoint& AScale, const TFRect& ARect) {
  TkvDXFConverter* C = GetConverter();
  // The rectangle becomes the current clip rectangle too. After a body begins, switching clipping
  // on without giving a rectangle therefore clips to the full VDC extent.
  FReader->Context().SetClipRectangle(ARect);
  auto Insert = MakeEntity<TkvCADClipInsert>();
  // The clip box is wanted after scaling. Growing it from an empty box over both scaled corners
  // gives an ordered result even for a negative scale: X from 100 to 0 with a scale of -2 gives
  // -200 to 0.
  TFRect Box = BadFRect;
  const TFMatrix M = MakeScaleMatrix(AScale.X, AScale.Y, AScale.Z);
  ExpandFRect(Box, TransformFPoint(ARect.TopLeft(), M));
  ExpandFRect(Box, TransformFPoint(ARect.BottomRight(), M));
  Insert->SetClipBox(Box);
  // The insert is added to the block that is current before it is recorded as open, so a clip
  // lands inside the picture body's block and the body lands in the layout.
  auto* I = static_cast<TkvCADClipInsert*>(AddToCurrentBlock(std::move(Insert)));
  if (!I) return;
  (AIsVDC ? FInsertVDC : FInsertClip) = I;
  auto Block = MakeEntity<TkvDXFBlock>();
  std::string Name;
  // The counter is written in hexadecimal, so 255 gives "CGMFF", and it advances until the name is
  // not taken in the converter.
  do {
    char Hex[16];
    std::snprintf(Hex, sizeof(Hex), "%X", ++FBlockCounter);
    Name = std::string("CGM") + Hex;
  } while (C->BlockByName(Name));
  Block->SetName(Name);
  Block->SetConverter(C);
  // From here on GetCurrentBlock returns the new block, and entities that follow are drawn inside
  // this insert.
  if (TkvDXFBlock* B = AddChild(C->GetSection(csBlocks), std::move(Block))) I->SetBlock(B);
  I->SetScale(AScale);
}

// The clip is closed before the body that contains it, and a block is loaded before the insert
// that shows it. Clearing the pointers sends later entities to the next level out. With AWithVDC
// false the body stays open, as a change of clip needs.
void TkvCGMImage::FinishInserts(bool AWithVDC) {
  TkvDXFConverter* C = GetConverter();
  if (FInsertClip) {
    C->Loads(FInsertClip->GetBlock());
    C->Loads(FInsertClip);
    FInsertClip = nullptr;
  }
  if (AWithVDC && FInsertVDC) {
    C->Loads(FInsertVDC->GetBlock());
    C->Loads(FInsertVDC);
    FInsertVDC = nullptr;
  }
}

void TkvCGMImage::DoBeginMetafile() {
  FMetaFileName = FReader->ReadSF();
}

void TkvCGMImage::DoBeginPicture() {
  std::string Name = FReader->ReadSF();
  TkvDXFConverter* C = GetConverter();
  // What the picture before left open is its own: it is finished there, so that nothing of the
  // new picture lands in it and no reuse of a layout takes it away.
  if (FRestText) FlushPendingText(cgmRestrictedText);
  FinishFillPolygon(nullptr);
  FRegionParametrs.reset();
  FinishInserts(true);
  TkvDXFLayout* Current = GetCurrentLayout();
  if (Current && BlockHoldsOnlyInserts(Current->GetPaperSpaceBlock())) {
    // The layout holds empty inserts at most: they go with their blocks.
    std::vector<TkvDXFBlock*> Blocks;
    const std::function<void(TkvDXFBlock*, int32_t)> Collect = [&](TkvDXFBlock* B, int32_t Depth) {
      for (int32_t I = 0; B && Depth <= 64 && I < B->GetCount(); ++I)
        if (auto* Ins = EntityCast<TkvDXFInsert>(B->GetEntity(I)); Ins && Ins->GetBlock()) {
          Blocks.push_back(Ins->GetBlock());
          Collect(Ins->GetBlock(), Depth + 1);
        }
    };
    Collect(Current->GetPaperSpaceBlock(), 0);
    Current->Clear(true);
    for (TkvDXFBlock* B : Blocks)
      C->DeleteBlock(B, true);
    // The reused layout keeps the name it has; the name just read serves only when a new layout is
    // made.
    return;
  }
  if (Name.empty()) Name = "Layout";
  // A name already in use gets the layout count added: a second "Plan" among three layouts becomes
  // "Plan(3)".
  if (C->LayoutByName(Name)) Name += "(" + std::to_string(C->GetLayoutsCount()) + ")";
  auto L = MakeEntity<TkvDXFLayout>();
  L->SetName(Name);
  // The plain pointer is taken before ownership moves to the converter, and it is used only if the
  // layout was accepted.
  TkvDXFLayout* Layout = L.get();
  if (C->AddLayout(std::move(L)) >= 0) SetCurrentLayout(Layout);
}

void TkvCGMImage::DoBeginPictureBody() {
  TkvDXFConverter* C = GetConverter();
  AddPredefinedLineTypes(C, "CGM ", false, true);
  // A body still open from before is closed first; otherwise the new insert would be nested inside
  // the old one.
  FinishInserts(true);
  const TkvPrecisions& P = FReader->Precision();
  const TFRect R = P.GetVDCExtents();
  TFPoint S{1, 1, 1};
  if (P.ScalingMode == smMetric)
    S = {P.ScalingModeFactor, P.ScalingModeFactor, P.ScalingModeFactor};
  // Extents that run backwards are mirrored by a negative scale. With a metric factor of 0.5, X
  // from 0 to 100 and Top 200 above Bottom 0, the scale is 0.5, -0.5, and Top and Bottom become
  // -100 and 0.
  if (R.Left > R.Right) S.X = -S.X;
  if (R.Top > R.Bottom) S.Y = -S.Y;
  CreateBlockInsert(true, S, R);
  if (!FInsertVDC) return;
  FInsertVDC->SetColorCAD(FReader->Container().GetBackgroundColour());
  auto Solid = MakeEntity<TkvDXFSolid>();
  // Colour index 0 means by block, so the solid takes the background colour that was set on the
  // insert.
  Solid->SetColorCAD({acIndexColor, 0, {}});
  Solid->SetPoint({R.Left, R.Top, 0});
  Solid->SetPoint1({R.Right, R.Top, 0});
  // A solid takes its corners in zigzag order, with the third point below the first; going round
  // the rectangle instead would give a bow-tie shape.
  Solid->SetPoint2({R.Left, R.Bottom, 0});
  Solid->SetPoint3({R.Right, R.Bottom, 0});
  // The background is the first entity of the new block, ahead of all that the picture draws.
  if (TkvDXFEntity* E = AddToCurrentBlock(std::move(Solid))) C->Loads(E);
}

void TkvCGMImage::DoClipIndicator() {
  TkvCgmContext& Ctx = FReader->Context();
  // The clip opened under the old setting is closed before the new value is read. Switching on
  // when already on therefore starts a fresh insert with the same rectangle, beside the old one in
  // the body's block.
  if (Ctx.GetClipIndicator()) FinishInserts(false);
  // Read as a visibility so that the clear-text keywords OFF and ON count.
  Ctx.SetClipIndicator(FReader->ReadVisibility() != 0);
  if (Ctx.GetClipIndicator()) CreateBlockInsert(false, {1, 1, 1}, Ctx.GetClipRectangle());
}

void TkvCGMImage::DoClipRectangle() {
  // The points are read in separate statements because the order of evaluation of function
  // arguments is not fixed, and the two reads must follow the data.
  const TFPoint P1 = FReader->ReadP();
  const TFPoint P2 = FReader->ReadP();
  TkvCgmContext& Ctx = FReader->Context();
  // With clipping on, the open clip ends and the new rectangle clips at once.
  if (Ctx.GetClipIndicator()) FinishInserts(false);
  // Stored even while clipping is off, since DoClipIndicator uses it when clipping is switched on
  // later.
  Ctx.SetClipRectangle(MakeFRectByPoints(P2, P1));
  if (Ctx.GetClipIndicator()) CreateBlockInsert(false, {1, 1, 1}, Ctx.GetClipRectangle());
}

// ---- drawing ----

void TkvCGMImage::ApplyLineWeight(TkvDXFEntity* AEntity) {
  TkvVectorImage::ApplyLineWeight(AEntity);
  // Caps and joins are applied only when the scaled weight is above 1; thinner lines keep what the
  // base call set.
  if (AEntity && ApplyScaledLineWeight(AEntity, true, 1.0) > 1)
    ApplyPenStyle(uint32_t(AEntity->GetPenEndCap()) | AEntity->GetPenJoin(), 10.0f);
}

void TkvCGMImage::DrawRasterGraphic(TkvDXFEntity* AEntity, TGraphic& AGraphic) {
  auto* B = dynamic_cast<TBitmap*>(&AGraphic);
  TDC* Canvas = GetCanvas();
  // Only colour bitmaps of up to 32 by 32 pixels get the special stretch mode: 32 by 32 qualifies,
  // 33 by 1 does not. Without a canvas there is no mode to set, so that case is also left to the
  // base class.
  if (!B || !Canvas || B->GetMonochrome() || B->GetWidth() > 32 || B->GetHeight() > 32) {
    TkvVectorImage::DrawRasterGraphic(AEntity, AGraphic);
    return;
  }
  // COLORONCOLOR stretches without blending neighbouring pixels, so the few cells of a small image
  // keep their own colours when enlarged.
  const TStretchMode Old = Canvas->SetStretchBltMode(COLORONCOLOR);
  // Puts the canvas's former mode back even if drawing throws, so later images are not affected.
  TScopeExit Restore([Canvas, Old] { Canvas->SetStretchBltMode(Old); });
  TkvVectorImage::DrawRasterGraphic(AEntity, AGraphic);
}
