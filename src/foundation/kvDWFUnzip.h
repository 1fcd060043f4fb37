#pragma once
// DWF and DWFX packages: the manifest's ePlot sections and their 2D or 3D graphics streams.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/kvStringLists.h"
#include "foundation/kvZip.h"

enum TkvDWFFileExt : uint8_t { feW2D, feW3D, fePNG, feXML, feUndefined };
enum TkvDWFResTypeTag : uint8_t { resThumbnail, res2dsg, resUndefined };

// One listed graphics resource of the package.
struct TkvEPlotSection {
  int32_t IndInZip = 0;   // archive entry
  int32_t FileLength = 0; // the entry's uncompressed size
  std::string Title;
  std::string LayoutName;
  std::string Company;
  std::string Author;
  std::string CreationTime;
  std::string ModificationTime;
  std::string Width;
  std::string Height;
  std::string Units;
  std::string Order;
  std::string Graphic; // the entry's file name
  TkvDWFFileExt FileExt = feUndefined;
  int32_t LayoutIndex = -1; // index of the section's title in Layouts; -1 without a title
};

using TkvEPlotSections = std::vector<std::unique_ptr<TkvEPlotSection>>;

// The resource kinds kept in an archive entry's spare bytes.
inline TkvDWFFileExt GetEntryFileExt(const TkvZIPLocalFileInfo& AEntry) {
  return TkvDWFFileExt(AEntry.ContentEx[0]);
}
inline void SetEntryFileExt(TkvZIPLocalFileInfo& AEntry, TkvDWFFileExt AValue) {
  AEntry.ContentEx[0] = AValue;
}
inline TkvDWFResTypeTag GetEntryResType(const TkvZIPLocalFileInfo& AEntry) {
  return TkvDWFResTypeTag(AEntry.ContentEx[1]);
}

// "APPLICATION/X-W2D" and "APPLICATION/X-W3D" in any letter case; anything else feUndefined.
TkvDWFFileExt GetDWFFileExtByMime(std::string_view AMime);
// By the name's extension: .W2D, .W3D, .PNG, .XML in any letter case; else feUndefined.
TkvDWFFileExt GetDWFFileExtByName(std::string_view AFileName);

class TkvDWFUnzip : public TkvUnzipFile {
public:
  TkvDWFUnzip();
  ~TkvDWFUnzip() override;

  const TkvEPlotSections& GetEPlotSections() const { return FEPlotSections; }
  // The section titles, in manifest order.
  TkvStringList& GetLayouts() { return FLayouts; }
  void SetLayouts(const TkvStringList& AValue) { FLayouts.Assign(AValue); }
  // The compressed size of every listed resource, for progress.
  int32_t GetTotalSize() const { return FTotalSize; }
  void SetTotalSize(int32_t AValue) { FTotalSize = AValue; }

protected:
  void ClearContents() override;
  void EntryRead(int32_t AIndex, TkvZIPLocalFileInfo& AEntry, const uint8_t* ARecord) override;
  void DirectoryRead(bool ASuccess) override;

private:
  void ReadManifest(int32_t AIndex);
  void AddResource(std::string_view AMime, std::string_view AHref, int32_t ALayoutIndex);

  TkvEPlotSections FEPlotSections;
  TkvStringList FLayouts;
  int32_t FTotalSize = 0;
};
