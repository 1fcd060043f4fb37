/*
 * Reads DWF drawings into the layouts of the picture's converter. LoadFromStream takes the data
 * either as one classic stream or as sections extracted from a package, and passes each to
 * ParseIntoLayout, which runs a 2D or 3D parser and hands the entities over to a layout. FPercent
 * and FCoef must be set before each parse, because the parser's progress callback reads them.
 * Exceptions from single sections are held back until view twist, extents and plot settings are
 * done.
 */
#include "readers/svg_dwf_stl/DWFImage.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "foundation/kvDWFUnzip.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "platform/Paths.h"
#include "platform/Picture.h"
#include "platform/PictureClipboard.h"
#include "platform/ReadPlace.h"
#include "platform/ScopeExit.h"
#include "platform/Streams.h"
#include "readers/svg_dwf_stl/W2DParser.h"
#include "readers/svg_dwf_stl/W3DParser.h"

KV_CADIMAGE_CLASS_IMPL(TkvDWFImage, TkvVectorImage)

uint16_t DWFClipboardFormat() {
  static const uint16_t Format = RegisterClipboardFormat("DWF Image");
  return Format;
}

void DWFImageInitialization() {
  TPicture::RegisterClipboardFormat(DWFClipboardFormat(), &TkvDWFImage::ClassInfo);
  TPicture::RegisterFileFormat("DWF", "DWF image", &TkvDWFImage::ClassInfo);
  TPicture::RegisterFileFormat("DWFX", "DWF image", &TkvDWFImage::ClassInfo);
}

void DWFImageFinalization() {
  TPicture::UnregisterGraphicClass(&TkvDWFImage::ClassInfo);
}

// Eleven bytes are the six of "(DWF V" and five of version text. All five must parse as a number:
// "00.55" passes, while "00.5)" stops early and fails.
bool IsClassicDWF(TStream& S) {
  const int64_t Pos = S.GetPosition();
  if (S.GetSize() - Pos < 11) return false;
  char Head[11];
  S.ReadBuffer(Head, 11);
  S.SetPosition(Pos);
  if (std::memcmp(Head, "(DWF V", 6) != 0) return false;
  double Version = 0;
  const char* End = Head + 11;
  const auto R = std::from_chars(Head + 6, End, Version, std::chars_format::fixed);
  return R.ec == std::errc() && R.ptr == End && Version <= 0.55;
}

void TkvDWFImage::Init() {
  TkvVectorImage::Init();
  SetCBFormat(DWFClipboardFormat());
}

void TkvDWFImage::ParseIntoLayout(TwxdParser& AParser, TkvDXFLayout* ALayout, TMemoryStream& AData,
                                  const std::string& ASourceName, int64_t ADataStart,
                                  const std::string& APart) {
  TkvDXFConverter* C = GetConverter();
  // Maps the parser's own percentage into this section's share: with FPercent 40 and FCoef 0.25, a
  // parser at 50 reports 40 + 12.5, rounded to 53.
  AParser.SetOnProgress([this](TwxdParser*, double APercent) {
    DoProgress(psRunning, int32_t(std::lround(FPercent + APercent * FCoef)), 100);
  });
  C->Loads(ALayout);
  // The entities read before an error still go to the layout.
  TScopeExit Hand([&] {
    // The raw pointer is taken first because the move empties E. After a refusal it must not be
    // used, as ownership has already been given away.
    for (TkvEntityPtr<>& E : AParser.Entities()) {
      TkvDXFEntity* Added = E.get();
      if (ALayout->AddEntity(std::move(E)) < 0) continue;
      C->DoCreate(Added);
      C->Loads(Added);
    }
    AParser.Entities().clear();
    C->Loads(ALayout);
    for (const std::string& W : AParser.Warnings())
      AddLoadWarning(ALayout->GetName() + ": " + W);
  });
  AData.SetPosition(0);
  try {
    AParser.LoadFromStream(C, AData);
  } catch (ECmndError& E) {
    // E.Addr counts from the start of AData, so a classic stream beginning at byte 100 with an
    // error at 20 is reported at 120.
    E.SetMessage(E.GetMessage() + OffsetPlace(ASourceName, ADataStart + E.Addr, APart));
    throw;
  }
}

void TkvDWFImage::LoadFromStream(TStream& S) {
  TkvVectorImage::LoadFromStream(S);
  TkvDXFConverter* C = GetConverter();
  C->InitializeSectionsBegin();
  TkvDWFUnzip Package;
  TMemoryStream Data;
  DoProgress(psStarting, 0, 100);
  TScopeExit Ending([this] { DoProgress(psEnding, 100, 100); });
  FCoef = 1.0;
  FPercent = 0;
  FSize = 0;
  const std::string SourceName = ReadSourceName(S);
  const int64_t Start = S.GetPosition();
  const bool Classic = IsClassicDWF(S);
  if (Classic) {
    Data.CopyFrom(S, S.GetSize() - Start);
  } else {
    Package.LoadFromStream(S);
    if (Package.GetEPlotSections().empty()) {
      GetExtents();
      throw EInvalidGraphic("There are no W2D files in this DWF package");
    }
  }
  // Deletes from the end until only layout 0 is left for the first section. A refused deletion
  // must end the loop, since the count would no longer fall.
  while (C->GetLayoutsCount() > 1) {
    TkvDXFLayout* L = C->GetLayout(C->GetLayoutsCount() - 1);
    if (!C->DeleteLayout(L)) break;
    TkvEntityPtr<> Gone(L);
  }
  // Every section is read; the first error waits until the end.
  std::exception_ptr Error;
  // Only Exception and its descendants are held back; anything else leaves the load at once.
  auto Attempt = [&Error](auto&& AStep) {
    try {
      AStep();
    } catch (const Exception&) {
      if (!Error) Error = std::current_exception();
    }
  };
  if (Classic) {
    TkvDXFLayout* L = C->GetLayout(0);
    L->SetCADSpace(cs2D);
    Tw2dParser Parser;
    Attempt([&] { ParseIntoLayout(Parser, L, Data, SourceName, Start); });
  } else {
    const int64_t Total = Package.GetTotalSize();
    const auto& Sections = Package.GetEPlotSections();
    for (size_t I = 0; I < Sections.size(); ++I) {
      const TkvEPlotSection& Sec = *Sections[I];
      Data.Clear();
      FSize += Package.GetCurrentSize();
      if (!Package.ExtractFile(Sec.IndInZip, Data)) {
        Attempt([] { throw EInvalidGraphic("Invalid DWF data"); });
        continue;
      }
      FPercent = Total > 0 ? int32_t(std::lround(double(FSize) * 100 / double(Total))) : 0;
      FCoef = Total > 0 ? double(Package.GetCurrentSize()) / double(Total) : 0;
      std::string Name;
      if (Sec.LayoutIndex >= 0 && Sec.LayoutIndex < Package.GetLayouts().Count())
        Name = Package.GetLayouts()[Sec.LayoutIndex];
      else
        Name = ExtractFileName(Sec.Graphic);
      // A second section named "Sheet" at index 1 becomes "Sheet_1". The name is used only when a
      // layout is created below; an existing one keeps its own.
      if (C->LayoutByName(Name)) Name += "_" + std::to_string(I);
      TkvDXFLayout* L = C->GetLayout(int32_t(I));
      if (!L) {
        auto New = MakeEntity<TkvDXFLayout>();
        New->SetName(Name);
        L = New.get();
        if (C->AddLayout(std::move(New)) < 0) continue;
      }
      L->SetCADSpace(Sec.FileExt == feW3D ? cs3D : cs2D);
      // A new parser for each section keeps entities and warnings from reaching the next layout.
      std::unique_ptr<TwxdParser> Parser;
      if (Sec.FileExt == feW3D)
        Parser = std::make_unique<Tw3dParser>();
      else
        Parser = std::make_unique<Tw2dParser>();
      Attempt([&] { ParseIntoLayout(*Parser, L, Data, SourceName, 0, Sec.Graphic); });
    }
  }
  ApplyViewTwist(C);
  GetExtents();
  InitPlotSettings(false);
  if (Error) std::rethrow_exception(Error);
}
