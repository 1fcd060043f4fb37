#pragma once
// Readers this project did not write, for the tests of the written files: tests/export/
// outside_readers.py opens every file of a batch with its Debian tool (soffice, emf2svg-conv,
// wmf2svg, python3-yaswfp, python3-pil) and draws it into a picture of the given size; the
// answers come back in the order of the jobs. A missing tool is an answer naming its package.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "TestSupportInk.h"
#include "platform/DC.h"
#include "platform/PngImage.h"

namespace kvtest {

struct TOutsideJob {
  std::string Kind; // emf, wmf, cgm, swf, picture
  std::string In, Png, Ref;
  int32_t Width = 0, Height = 0;
  double Scale = 1;
  TRect Box{}; // of our ink, where the reader places the picture by rules of its own
};

// One answer a line: {"ok": true, ...} or {"ok": false, "error": "..."}.
struct TOutsideAnswer {
  std::string Json;
  bool Ok() const { return Json.find("\"ok\": true") != std::string::npos; }
  std::string Error() const { return Text("error"); }
  // -1 where the key is missing or its value does not start with a number.
  double Number(const char* AKey) const { return JsonNumber(Json, AKey); }
  // The string as written, its escapes kept.
  std::string Text(const char* AKey) const {
    const std::string V = JsonField(Json, AKey);
    return V.size() >= 2 && V.front() == '"' && V.back() == '"' ? V.substr(1, V.size() - 2)
                                                                : std::string();
  }
};

inline std::string JsonQuoted(const std::string& S) {
  std::string R = "\"";
  for (char C : S) {
    if (C == '"' || C == '\\') R += '\\';
    R += C;
  }
  return R + "\"";
}

// Runs the batch in one process; records a failure and answers nothing when it did not run.
inline std::vector<TOutsideAnswer> RunOutsideReaders(const std::vector<TOutsideJob>& AJobs,
                                                     const std::filesystem::path& AFolder) {
  const std::filesystem::path List = AFolder / "jobs.jsonl";
  {
    std::ofstream Out(List);
    for (const TOutsideJob& J : AJobs)
      Out << "{\"kind\": " << JsonQuoted(J.Kind) << ", \"in\": " << JsonQuoted(J.In)
          << ", \"png\": " << JsonQuoted(J.Png) << ", \"ref\": " << JsonQuoted(J.Ref)
          << ", \"width\": " << J.Width << ", \"height\": " << J.Height
          << ", \"scale\": " << J.Scale << ", \"box\": [" << J.Box.Left << ", " << J.Box.Top << ", "
          << J.Box.Right << ", " << J.Box.Bottom << "]}\n";
  }
  const TCommandOutput Out =
      RunCommand("/usr/bin/python3 " KV_TEST_DATA_DIR "/../export/outside_readers.py < '" +
                 List.string() + "' 2>&1");
  std::vector<TOutsideAnswer> R;
  for (size_t At = 0; At < Out.Text.size();) {
    size_t End = Out.Text.find('\n', At);
    if (End == std::string::npos) End = Out.Text.size();
    if (End > At) R.push_back({Out.Text.substr(At, End - At)});
    At = End + 1;
  }
  if (Out.Status != 0 || R.size() != AJobs.size()) {
    ADD_FAILURE() << "outside_readers.py did not run (python3 with python3-pil, python3-yaswfp): "
                  << Out.Text.substr(0, 2000);
    R.clear();
  }
  return R;
}

// The picture an outside reader drew, on a fresh context of the given size (white where it is
// smaller); false when there is none.
inline bool LoadOutsidePicture(const std::string& APng, TDC& C) {
  std::error_code Ec;
  if (!std::filesystem::is_regular_file(APng, Ec)) return false;
  TPngImage Picture;
  Picture.LoadFromFile(APng);
  C.FillRect({0, 0, C.GetWidth(), C.GetHeight()}, TBrushSpec::Solid(0xFFFFFF));
  Picture.Draw(C, {0, 0, Picture.GetWidth(), Picture.GetHeight()});
  return true;
}

// The box of the ink of C (as InkMask takes it), empty when there is none.
inline TRect InkBox(const TDC& C) {
  const TInkMask M = InkMask(C, 40);
  TRect R{M.Width, M.Height, 0, 0};
  for (int32_t Y = 0; Y < M.Height; ++Y)
    for (int32_t X = 0; X < M.Width; ++X)
      if (M.Row(Y)[size_t(X) / 64] >> (X % 64) & 1) {
        R.Left = std::min(R.Left, X);
        R.Top = std::min(R.Top, Y);
        R.Right = std::max(R.Right, X + 1);
        R.Bottom = std::max(R.Bottom, Y + 1);
      }
  return R.Right > R.Left ? R : TRect{};
}

// Pixels as binary PPM, the form the picture check compares with.
inline bool SavePpm(const TDC& C, const std::string& AFile) {
  const TPixelView V = C.GetPixels();
  std::ofstream Out(AFile, std::ios::binary);
  Out << "P6\n" << V.Width << " " << V.Height << "\n255\n";
  std::string Row(size_t(V.Width) * 3, '\0');
  for (int32_t Y = 0; Y < V.Height; ++Y) {
    const auto* P = reinterpret_cast<const uint32_t*>(V.Bits + ptrdiff_t(Y) * V.Stride);
    for (int32_t X = 0; X < V.Width; ++X) {
      Row[size_t(X) * 3] = char((P[X] >> 16) & 0xFF);
      Row[size_t(X) * 3 + 1] = char((P[X] >> 8) & 0xFF);
      Row[size_t(X) * 3 + 2] = char(P[X] & 0xFF);
    }
    Out.write(Row.data(), std::streamsize(Row.size()));
  }
  return bool(Out);
}

} // namespace kvtest
