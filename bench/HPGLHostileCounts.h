#pragma once
// Plots whose escape sequences give counts of bytes, rows and sizes far beyond their data: the
// reader's time on them is measured by bench_hpgl_load, what it reads is checked by the tests.
#include <string>
#include <vector>

namespace kvbench {

inline std::vector<std::string> HostileCountPlots() {
  using namespace std::string_literals;
  return {std::string("IN;PA0,0;PD40,0;\x1b*b2000000000W") + std::string(60, 'A'),
          std::string("IN;PA0,0;PD40,0;\x1b*r1A\x1b*b99999999Y\x1b*rB"),
          "IN;PA0,0;PD40,0;\x1b*r1A\x1b*b4m8W\0\0\0\0ABCD\x1b*rB"s,
          "IN;PA0,0;PD40,0;\x1b*r1A\x1b*b5m6W\x05\xff\xff\x05\xff\xff\x1b*rB"s,
          std::string("IN;PA0,0;PD40,0;\x1b(s2000000000W\x1b*c-5W\x1b*g99999999W\x1b*v99999W")};
}

} // namespace kvbench
