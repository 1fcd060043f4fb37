#include "WritersTestSupport.h"

#include "platform/Streams.h"
#include "readers/cad/dxf/DXFImage.h"
#include "readers/cad/kvReadersInitialize.h"
#include "writers/CADtoDXF.h"

namespace {

// The tests open drawings through the readers, started once as the application does.
class TWritersEnvironment : public ::testing::Environment {
public:
  void SetUp() override { kvReadersInitialize(); }
};

[[maybe_unused]] ::testing::Environment* const WritersEnvironment =
    ::testing::AddGlobalTestEnvironment(new TWritersEnvironment);

} // namespace

namespace kvtest {

std::unique_ptr<TkvCADImage> OpenDrawing(const std::filesystem::path& AFile) {
  auto P = NewCADImage<TkvCADdxfImage>();
  try {
    P->LoadFromFile(AFile.string());
  } catch (const std::exception&) {
    // broken files keep what was read
  }
  return P;
}

std::unique_ptr<TkvCADImage> ReadDrawing(const std::string& ADxf) {
  auto P = NewCADImage<TkvCADdxfImage>();
  TMemoryStream S;
  S.WriteString(ADxf);
  S.SetPosition(0);
  P->LoadFromStream(S);
  return P;
}

std::unique_ptr<TkvCADImage> NewDrawing() {
  return NewCADImage<TkvCADdxfImage>();
}

std::string SaveDXF(TkvCADImage* APicture, TkvDWGVersion AVersion, TkvCADtoDXF** AWriter) {
  auto W = NewExport<TkvCADtoDXF>(APicture);
  W->SetVersion(AVersion);
  TMemoryStream S;
  W->SaveToStream(S);
  return std::string(reinterpret_cast<const char*>(S.GetMemory()), size_t(S.GetSize()));
}

} // namespace kvtest
