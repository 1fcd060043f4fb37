// The engine's own shape file "kvShapes.shx".
#include "model/kvEntitySupportShapes.h"
#include "model/entities/TextStyle.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>

#include "fonts/SHXFont.h"
#include "fonts/SHXFontList.h"
#include "foundation/kvConsts.h"
#include "platform/Paths.h"

namespace {

TkvSHXPoint Up(double X, double Y) {
  return {X, Y, 0, false};
}
TkvSHXPoint Down(double X, double Y) {
  return {X, Y, 0, true};
}

// The resources folder of this module in the source tree.
std::string SourceResourcesFolder() {
  return ExtractFilePath(__FILE__) + "resources/";
}

// Writes the generated file under a unique name, then renames it into place, so that processes
// starting together never see half a file.
bool GenerateShapesFile(const std::string& AFolder) {
  try {
    std::filesystem::create_directories(AFolder);
    static std::atomic<int> counter{0};
    const std::string temp = AFolder + EngineShapesFileName + "." +
                             std::to_string(GetCurrentProcessId()) + "." +
                             std::to_string(counter++) + ".tmp";
    TkvSHXFont font(temp);
    AddEngineShapes(font);
    font.SaveAs(temp);
    std::error_code ec;
    std::filesystem::rename(temp, AFolder + EngineShapesFileName, ec);
    if (ec) std::filesystem::remove(temp, ec);
    return FileExists(AFolder + EngineShapesFileName);
  } catch (const std::exception&) {
    return false;
  }
}

bool ContainsFolder(const std::vector<std::string>& AList, const std::string& AFolder) {
  const std::string bare = ExcludeTrailingPathDelimiter(AFolder);
  return std::any_of(AList.begin(), AList.end(),
                     [&](const std::string& S) { return ExcludeTrailingPathDelimiter(S) == bare; });
}

} // namespace

void AddEngineShapes(TkvSHXFont& AFont) {
  // Concrete: a triangle of aggregate.
  AFont.AddNewShape(2, "BETON", {Up(0, 0), Down(2, 4), Down(4, 0), Down(0, 0)});
  // Cable: a short stroke.
  AFont.AddNewShape(3, "CABLE", {Up(0, 0), Down(2, 0)});
  // Stone: an irregular pentagon about the origin.
  AFont.AddNewShape(4, "STONE",
                    {Up(0, 0), Up(0, -1), Down(1, -0.5), Down(1, 0.5), Down(0, 1), Down(-1, 0.3),
                     Down(-0.8, -0.7), Down(0, -1)});
  // Metal: a diagonal cross.
  AFont.AddNewShape(5, "METAL",
                    {Up(0, 0), Up(-0.5, -0.5), Down(0.5, 0.5), Up(-0.5, 0.5), Down(0.5, -0.5)});
  // Arrow: an open head pointing along +X.
  AFont.AddNewShape(8, "ARROW", {Up(0, 0), Down(-1, 0.4), Up(0, 0), Down(-1, -0.4)});
  // Slope: a tick across the line.
  AFont.AddNewShape(9, "SLOPE", {Up(0, 0), Down(0, 6)});
  // Barbed wire: a cross spanning the line.
  AFont.AddNewShape(10, "WIRE", {Up(0, 0), Down(2, 4), Up(0, 4), Down(2, 0)});
  // Net: a square mesh cell with its diagonal.
  AFont.AddNewShape(11, "GRID",
                    {Up(0, 0), Down(4, 0), Down(4, -4), Down(0, -4), Down(0, 0), Down(4, -4)});
  // Bar: a short stroke of line-type ticks.
  AFont.AddNewShape(13, "BAR", {Up(0, 0), Down(2, 0)});
}

std::string GetEngineShapesFolder() {
  static std::mutex lock;
  static std::string folder;
  std::lock_guard guard(lock);
  if (!folder.empty() && FileExists(folder + EngineShapesFileName)) return folder;
  folder.clear();
  const std::string shipped = SourceResourcesFolder();
  if (FileExists(shipped + EngineShapesFileName)) {
    folder = shipped;
  } else {
    const std::string cache = GetCacheFolder() + "kvdraw/shx/";
    if (FileExists(cache + EngineShapesFileName) || GenerateShapesFile(cache)) folder = cache;
  }
  return folder;
}

bool AddEngineShapesToSearchPath(TkvSHXFontList* AFonts) {
  const std::string folder = GetEngineShapesFolder();
  if (folder.empty()) return false;
  std::vector<std::string> paths;
  for (size_t start = 0; start <= SHXSearchPaths.size();) {
    size_t end = SHXSearchPaths.find(';', start);
    if (end == std::string::npos) end = SHXSearchPaths.size();
    if (end > start) paths.push_back(SHXSearchPaths.substr(start, end - start));
    start = end + 1;
  }
  if (!ContainsFolder(paths, folder)) {
    if (!SHXSearchPaths.empty() && SHXSearchPaths.back() != ';') SHXSearchPaths += ';';
    SHXSearchPaths += folder;
  }
  if (AFonts && !ContainsFolder(AFonts->GetSearchPath(), folder))
    AFonts->SearchPath().push_back(folder);
  return true;
}

void kvEntitySupportInitialize() {
  AddEngineShapesToSearchPath();
  RegisterTextStyleClass();
}
