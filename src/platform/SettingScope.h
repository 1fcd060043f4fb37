#pragma once
// Scope objects for process-wide settings and hooks: each sets a value for its lifetime and puts
// back the one before when it ends, also when an exception or a failing test leaves the scope.
// Every settable hook names its scope beside its setter (TURLLoaderScope ...); tests use only
// those.
#include <utility>

// A setting held in a variable.
template <class T> class TSettingScope {
public:
  // Keeps the value; the owner of the scope may then change the variable freely.
  explicit TSettingScope(T& AVariable) : FVariable(AVariable), FSaved(AVariable) {}
  TSettingScope(T& AVariable, T AValue)
      : FVariable(AVariable), FSaved(std::exchange(AVariable, std::move(AValue))) {}
  ~TSettingScope() { FVariable = std::move(FSaved); }
  TSettingScope(const TSettingScope&) = delete;
  TSettingScope& operator=(const TSettingScope&) = delete;

private:
  T& FVariable;
  T FSaved;
};

// A hook installed by a setter that answers the one installed before.
template <auto Exchange> class TExchangeScope {
  template <class R, class A> static A ArgOf(R (*)(A));
  using T = decltype(ArgOf(Exchange));

public:
  explicit TExchangeScope(T AValue) : FSaved(Exchange(std::move(AValue))) {}
  ~TExchangeScope() { Exchange(std::move(FSaved)); }
  TExchangeScope(const TExchangeScope&) = delete;
  TExchangeScope& operator=(const TExchangeScope&) = delete;

private:
  T FSaved;
};

// A setting read by one function and set by another.
template <auto Getter, auto Setter> class TGetSetScope {
  using T = decltype(Getter());

public:
  // Keeps the value; the owner of the scope may then set it freely.
  TGetSetScope() : FSaved(Getter()) {}
  explicit TGetSetScope(T AValue) : FSaved(Getter()) { Setter(std::move(AValue)); }
  ~TGetSetScope() { Setter(std::move(FSaved)); }
  TGetSetScope(const TGetSetScope&) = delete;
  TGetSetScope& operator=(const TGetSetScope&) = delete;

private:
  T FSaved;
};
