// The text of DXF groups that every DXF writer shares: codes, integers, handles, reals, and the
// error for a real that has no text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "foundation/kvDXFGroups.h"
#include "platform/Numbers.h"

namespace {

std::string Groups(void (*AWrite)(TDXFGroupEmitter<TDXFStringLines>&)) {
  std::string S;
  TDXFGroupEmitter<TDXFStringLines> G(TDXFStringLines{&S, "\r\n"});
  AWrite(G);
  return S;
}

} // namespace

TEST(DXFGroups, CodesIntegersHandlesAndPoints) {
  EXPECT_EQ(Groups([](auto& G) {
              G.Code(0);
              G.Code(10);
              G.Code(100);
              G.Code(1001);
              G.Code(-1);
              G.Code(-100);
            }),
            "  0\r\n 10\r\n100\r\n1001\r\n -1\r\n-100\r\n");
  EXPECT_EQ(Groups([](auto& G) {
              G.Int(70, -2147483648LL);
              G.Str(1, "");
              G.Handle(5, 0x1ab);
              G.Handle(5, 0xA, 2);
              G.Handle(5, 0xFFFFFFFFFFFFFFFFULL);
            }),
            " 70\r\n-2147483648\r\n  1\r\n\r\n  5\r\n1AB\r\n  5\r\n0A\r\n  5\r\n"
            "FFFFFFFFFFFFFFFF\r\n");
  EXPECT_EQ(Groups([](auto& G) {
              G.Point(10, {1.5, -0.25, 1e20});
            }),
            " 10\r\n1.5\r\n 20\r\n-0.25\r\n 30\r\n1E20\r\n");
  EXPECT_EQ(Groups([](auto& G) {
              G.Point2D(11, {1.0 / 3, 0, 7});
            }),
            " 11\r\n0.333333333333333\r\n 21\r\n0\r\n");
}

// A real without text raises naming its group, and writes nothing of the group: a sink that keeps
// what it was given holds no code line without its value.
TEST(DXFGroups, ARealThatIsNotFiniteRaisesNamingItsGroup) {
  const double Inf = std::numeric_limits<double>::infinity();
  const struct {
    double Value;
    const char* Message;
  } Rows[] = {
      {std::numeric_limits<double>::quiet_NaN(), "DXF group 20: the value is not a number"},
      {-std::numeric_limits<double>::quiet_NaN(), "DXF group 20: the value is not a number"},
      {Inf, "DXF group 20: the value is infinite"},
      {-Inf, "DXF group 20: the value is infinite"},
  };
  for (const auto& R : Rows) {
    std::string S;
    TDXFGroupEmitter<TDXFStringLines> G(TDXFStringLines{&S});
    try {
      G.Point(10, {1, R.Value, 2});
      ADD_FAILURE() << R.Message;
    } catch (const EDXFValueError& E) {
      EXPECT_EQ(std::string(E.what()).rfind(R.Message, 0), 0u) << E.what();
    }
    EXPECT_EQ(S, " 10\n1\n");
  }
}

// Whole millionths take a short way to their text: it must be FloatToChars's text to the byte,
// and the short way must take the values it is for (else the speed is lost, not the bytes).
TEST(DXFGroups, MillionthsGetTheTextOfTheGeneralFormat) {
  std::mt19937_64 Random(7);
  int64_t Taken = 0, Values = 0;
  auto Check = [&](double V, bool AMustTake) {
    char Fast[FloatTextMax], General[FloatTextMax];
    const size_t N = MicroUnitsToChars(V, Fast);
    const std::string Expected(General, FloatToChars(V, '.', General));
    ++Values;
    if (N == 0) {
      EXPECT_FALSE(AMustTake) << Expected;
      return;
    }
    ++Taken;
    ASSERT_EQ(std::string(Fast, N), Expected) << V;
  };
  // Edges of the range, carries into the integer part, trailing zeros, signs.
  for (double V : {1e-4, 0.0001, 0.000123, 0.5, 0.999999, 1.0, 9.999999, 10.0, 123.456789,
                   100000.000001, 999999999.999999, 4.2e8, 1e-3, 0.1, 0.05})
    for (double S : {1.0, -1.0})
      Check(S * V, true);
  // Values outside the range or between millionths: FloatToChars's own (the short way declines).
  for (double V : {0.0, -0.0, 9.9e-5, 1e9, 1e15, 5e-324, 1.0 / 3, 0.1 + 0.2, 1e20,
                   std::nextafter(1.5, 2.0), std::nextafter(123.456789, 0.0)})
    Check(V, false);
  // Random millionths of every magnitude, and their neighbours one ulp off.
  std::uniform_int_distribution<int> Digits(0, 14);
  for (int I = 0; I < 200000; ++I) {
    const int64_t Scale = int64_t(std::pow(10.0, Digits(Random)));
    const int64_t M = int64_t(Random() % uint64_t(Scale)) + 100;
    const double V = double(M) / 1e6 * (I % 2 ? -1 : 1);
    if (std::fabs(V) < 1e9) Check(V, true);
    Check(std::nextafter(V, 2 * V), false);
  }
  // Random bit patterns: mostly declined, never a different text.
  for (int I = 0; I < 100000; ++I) {
    const uint64_t Bits = Random();
    double V;
    std::memcpy(&V, &Bits, sizeof V);
    if (std::isfinite(V)) Check(V, false);
  }
  EXPECT_GT(Taken, Values / 3);
}
