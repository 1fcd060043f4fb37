#pragma once
// Scope guards for the try/restore/rethrow pattern: a function run when the scope ends, always or
// only when an exception leaves it.
#include <exception>
#include <utility>

// Runs its function when the scope ends, however it ends: the restore of a try/restore/rethrow.
//   const TFMatrix Saved = Params->Matrix;
//   TScopeExit Restore([&] { Params->Matrix = Saved; });
template <class F> class TScopeExit {
public:
  explicit TScopeExit(F AOnExit) : FOnExit(std::move(AOnExit)) {}
  ~TScopeExit() { FOnExit(); }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

private:
  F FOnExit;
};

// Runs its function only when the scope is left by an exception: the clean-up of a failed step.
template <class F> class TScopeFail {
public:
  explicit TScopeFail(F AOnFail) : FOnFail(std::move(AOnFail)) {}
  ~TScopeFail() {
    if (std::uncaught_exceptions() > FUncaught) FOnFail();
  }
  TScopeFail(const TScopeFail&) = delete;
  TScopeFail& operator=(const TScopeFail&) = delete;

private:
  F FOnFail;
  int FUncaught = std::uncaught_exceptions();
};
