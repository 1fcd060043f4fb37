// Scope guards: the restore runs however the scope ends, the clean-up only when it fails.
#include "platform/ScopeExit.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(ScopeExit, RestoresOnEveryExitAndCleansUpOnlyOnFailure) {
  for (bool Fail : {false, true}) {
    int Value = 1, Restored = 0, CleanedUp = 0;
    try {
      TScopeExit Restore([&] {
        Value = 1;
        ++Restored;
      });
      TScopeFail CleanUp([&] { ++CleanedUp; });
      Value = 2;
      if (Fail) throw std::runtime_error("step failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Value, 1) << Fail;
    EXPECT_EQ(Restored, 1) << Fail;
    EXPECT_EQ(CleanedUp, Fail ? 1 : 0);
  }
  // A guard made while another exception unwinds counts only failures of its own scope.
  int CleanedUp = 0;
  struct TUnwinding {
    int& Count;
    ~TUnwinding() {
      TScopeFail Inner([&] { ++Count; });
    }
  };
  try {
    TUnwinding U{CleanedUp};
    throw std::runtime_error("outer");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(CleanedUp, 0);
}
