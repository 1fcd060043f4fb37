// Every model test process starts the model once, as the application does.
#include <gtest/gtest.h>

#include "model/kvModelInitialize.h"

namespace {

class TModelEnvironment : public ::testing::Environment {
public:
  void SetUp() override { kvModelInitialize(); }
};

[[maybe_unused]] ::testing::Environment* const ModelEnvironment =
    ::testing::AddGlobalTestEnvironment(new TModelEnvironment);

} // namespace
