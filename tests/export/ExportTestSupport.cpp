#include "ExportTestSupport.h"

#include <gtest/gtest.h>

#include "readers/cad/kvReadersInitialize.h"

KV_EXPORT_CLASS_IMPL(TRecordingExport)

namespace {

// The corpus tests open drawings through the readers, started once as the application does.
class TExportEnvironment : public ::testing::Environment {
public:
  void SetUp() override { kvReadersInitialize(); }
};

[[maybe_unused]] ::testing::Environment* const ExportEnvironment =
    ::testing::AddGlobalTestEnvironment(new TExportEnvironment);

} // namespace
