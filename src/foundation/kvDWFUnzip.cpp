/*
 * Recognises the drawing sheets in a DWF package, which is a ZIP archive with an XML manifest.
 * Once the archive directory is read, DirectoryRead finds the manifest, ReadManifest walks its
 * sections and resources, and AddResource ties each resource to its archive entry and records the
 * W2D and W3D ones as plot sections. EntryRead must have reset an entry before that, since
 * resetting it later would erase the kind the manifest gave it. Section titles become layouts,
 * which plot sections refer to by index.
 */
#include "foundation/kvDWFUnzip.h"

#include <algorithm>
#include <limits>

#include "foundation/kvXMLParser.h"
#include "platform/Text.h"

namespace {

// Folds only a to z, so other bytes must match exactly. The size test comes first because
// std::equal reads as many characters from B as A has.
bool SameAscii(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           auto up = [](char C) { return C >= 'a' && C <= 'z' ? char(C - 32) : C; };
           return up(X) == up(Y);
         });
}

// The text after the last '/', ':' or '\'.
std::string_view NamePart(std::string_view APath) {
  const size_t p = APath.find_last_of("/:\\");
  return p == std::string_view::npos ? APath : APath.substr(p + 1);
}

std::string AttributeText(const TkvNodeSample& ANode, std::string_view AName) {
  const TkvNodeSample* attr = ANode.GetAttributeByName(AName);
  return attr ? attr->GetValueAsStr() : std::string();
}

// Skips end tags and anything that is not an element, such as a declaration before the root; gives
// null for a null list or when no element is found.
const TkvNodeSample* FirstElement(const TkvNodeList* AList) {
  if (!AList) return nullptr;
  for (int32_t i = 0; i < AList->Count(); ++i) {
    const TkvNodeSample* node = AList->GetNode(i);
    if (node->GetNodeType() == ntElement && !node->IsEndTag()) return node;
  }
  return nullptr;
}

} // namespace

TkvDWFFileExt GetDWFFileExtByMime(std::string_view AMime) {
  if (SameAscii(AMime, "APPLICATION/X-W2D")) return feW2D;
  if (SameAscii(AMime, "APPLICATION/X-W3D")) return feW3D;
  return feUndefined;
}

TkvDWFFileExt GetDWFFileExtByName(std::string_view AFileName) {
  const size_t dot = AFileName.find_last_of('.');
  // A separator after the last dot means the dot belongs to a folder: "dir.w2d/page" has no
  // extension.
  if (dot == std::string_view::npos ||
      AFileName.find_first_of("/:\\", dot) != std::string_view::npos)
    return feUndefined;
  const std::string_view ext = AFileName.substr(dot);
  if (SameAscii(ext, ".W2D")) return feW2D;
  if (SameAscii(ext, ".W3D")) return feW3D;
  if (SameAscii(ext, ".PNG")) return fePNG;
  if (SameAscii(ext, ".XML")) return feXML;
  return feUndefined;
}

TkvDWFUnzip::TkvDWFUnzip() = default;
TkvDWFUnzip::~TkvDWFUnzip() = default;

// Runs at the start of every load: a package's titles and sizes never mix with the previous one's.
void TkvDWFUnzip::ClearContents() {
  TkvUnzipFile::ClearContents();
  FEPlotSections.clear();
  FLayouts.Clear();
  FTotalSize = 0;
}

// Entries the manifest does not name keep no kind.
void TkvDWFUnzip::EntryRead(int32_t AIndex, TkvZIPLocalFileInfo& AEntry, const uint8_t* ARecord) {
  SetEntryFileExt(AEntry, feUndefined);
  AEntry.ContentEx[1] = resUndefined;
}

void TkvDWFUnzip::DirectoryRead(bool ASuccess) {
  const TkvZIPContents& contents = GetContents();
  for (size_t i = 0; i < contents.size(); ++i) {
    const TkvZIPLocalFileInfo& entry = *contents[i];
    // Bit 0x10 is the DOS directory attribute, so a folder with this name is passed over. The
    // first matching file wins, in whatever folder it lies.
    if (!(entry.ExtFileAttr & 0x10) && SameAscii(NamePart(entry.FileName), "MANIFEST.XML")) {
      ReadManifest(int32_t(i));
      return;
    }
  }
}

void TkvDWFUnzip::ReadManifest(int32_t AIndex) {
  TMemoryStream manifest;
  if (!ExtractFile(AIndex, manifest)) return;
  TkvParser parser;
  parser.LoadFromStream(manifest); // a broken tail still lists what was read before it
  const TkvNodeSample* root = FirstElement(parser.GetROOT());
  if (!root) return;
  const TkvNodeSample* sections = nullptr;
  for (TkvNodeSample* child : root->GetChildsEnumerable())
    if (child->GetNodeType() == ntElement && Utf8SameText(child->GetName(), "Sections")) {
      sections = child;
      break;
    }
  if (!sections) return;
  for (TkvNodeSample* section : sections->GetChildsEnumerable()) {
    if (section->GetName() != "Section" || !section->HasChildNodes()) continue;
    // Stays -1 for a section without a title; its resources are still added, just without a
    // layout.
    int32_t layoutIndex = -1;
    if (std::string title = AttributeText(*section, "title"); !title.empty())
      layoutIndex = FLayouts.Add(std::move(title));
    for (TkvNodeSample* toc : section->GetChildsEnumerable()) {
      if (toc->GetName() != "Toc") continue;
      for (TkvNodeSample* resource : toc->GetChildsEnumerable()) {
        if (resource->GetName() != "Resource") continue;
        std::string href = AttributeText(*resource, "href");
        // Manifest paths may start at the package root while entry names do not: "/s1/page.w2d"
        // becomes "s1/page.w2d".
        if (!href.empty() && href.front() == '/') href.erase(0, 1);
        AddResource(AttributeText(*resource, "mime"), href, layoutIndex);
      }
    }
  }
}

void TkvDWFUnzip::AddResource(std::string_view AMime, std::string_view AHref,
                              int32_t ALayoutIndex) {
  if (AHref.empty()) return;
  const int32_t index = GetFileIndexFromFileName(std::string(AHref));
  if (index < 0) return;
  TkvZIPLocalFileInfo& entry = *Contents()[size_t(index)];
  // The file name decides only when the manifest gives no MIME type.
  const TkvDWFFileExt kind =
      AMime.empty() ? GetDWFFileExtByName(AHref) : GetDWFFileExtByMime(AMime);
  SetEntryFileExt(entry, kind);
  // Other kinds are marked on the entry but produce no plot section and do not count towards the
  // total size.
  if (kind != feW2D && kind != feW3D) return;
  auto section = std::make_unique<TkvEPlotSection>();
  section->IndInZip = index;
  section->FileLength = entry.UncomprSize;
  section->Graphic = entry.FileName;
  section->FileExt = kind;
  section->LayoutIndex = ALayoutIndex;
  FEPlotSections.push_back(std::move(section));
  // Sizes come from the archive: add without overflowing.
  const int64_t total = int64_t(FTotalSize) + int64_t(uint32_t(entry.ComprSize));
  FTotalSize = int32_t(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
}
