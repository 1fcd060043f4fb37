// Every test process of these readers starts the readers once, as the application does.
#include <gtest/gtest.h>

#include "readers/cad/kvReadersInitialize.h"

namespace {

class TReadersEnvironment : public ::testing::Environment {
public:
  void SetUp() override { kvReadersInitialize(); }
};

[[maybe_unused]] ::testing::Environment* const ReadersEnvironment =
    ::testing::AddGlobalTestEnvironment(new TReadersEnvironment);

} // namespace
