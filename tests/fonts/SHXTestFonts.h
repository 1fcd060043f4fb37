#pragma once
// Builds SHX files byte by byte for the tests (real fonts are not redistributable).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace shxtest {

using Bytes = std::vector<uint8_t>;

struct ShapeDef {
  uint16_t Number;
  std::string Name;
  Bytes Code; // the byte code after the name's zero
};

inline Bytes Definition(const ShapeDef& d) {
  Bytes out(d.Name.begin(), d.Name.end());
  out.push_back(0);
  out.insert(out.end(), d.Code.begin(), d.Code.end());
  return out;
}

inline void Word(Bytes& out, uint32_t v) {
  out.push_back(uint8_t(v & 0xFF));
  out.push_back(uint8_t((v >> 8) & 0xFF));
}

inline void Long(Bytes& out, uint32_t v) {
  Word(out, v & 0xFFFF);
  Word(out, v >> 16);
}

inline Bytes Header(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// A shape file or normal font; shape 0 (font information) is taken as given.
inline Bytes NormSHX(const std::vector<ShapeDef>& shapes,
                     const std::string& header = "AutoCAD-86 shapes 1.0") {
  Bytes out = Header(header);
  out.insert(out.end(), {13, 10, 26});
  Word(out, shapes.empty() ? 0 : shapes.front().Number);
  Word(out, shapes.empty() ? 0 : shapes.back().Number);
  Word(out, uint32_t(shapes.size()));
  for (const auto& s : shapes) {
    Word(out, s.Number);
    Word(out, uint32_t(Definition(s).size()));
  }
  for (const auto& s : shapes) {
    Bytes d = Definition(s);
    out.insert(out.end(), d.begin(), d.end());
  }
  out.insert(out.end(), {'E', 'O', 'F'});
  return out;
}

struct Range {
  uint16_t Start, End;
};

// A big font: the font information first, then the shapes; EmptySlots index entries of
// number 0 are put after the first entry.
inline Bytes BigSHX(const ShapeDef& info, const std::vector<Range>& ranges,
                    const std::vector<ShapeDef>& shapes, int emptySlots = 0) {
  Bytes out = Header("AutoCAD-86 bigfont 1.0");
  out.insert(out.end(), {13, 10, 26, 0, 0});
  size_t entries = 1 + shapes.size() + size_t(emptySlots);
  Word(out, uint32_t(entries));
  Word(out, uint32_t(ranges.size()));
  for (auto r : ranges) {
    Word(out, r.Start);
    Word(out, r.End);
  }
  size_t defStart = out.size() + 8 * entries;
  std::vector<Bytes> defs{Definition(info)};
  for (const auto& s : shapes)
    defs.push_back(Definition(s));
  size_t pos = defStart;
  auto entry = [&](uint16_t number, const Bytes& d) {
    Word(out, number);
    Word(out, uint32_t(d.size()));
    Long(out, uint32_t(pos));
    pos += d.size();
  };
  entry(info.Number, defs[0]);
  for (int i = 0; i < emptySlots; ++i) {
    Word(out, 0);
    Word(out, 0);
    Long(out, 0);
  }
  for (size_t i = 0; i < shapes.size(); ++i)
    entry(shapes[i].Number, defs[i + 1]);
  for (const auto& d : defs)
    out.insert(out.end(), d.begin(), d.end());
  return out;
}

inline Bytes UnicodeSHX(const ShapeDef& info, const std::vector<ShapeDef>& shapes) {
  Bytes out = Header("AutoCAD-86 unifont 1.0");
  out.insert(out.end(), {13, 10, 26});
  Word(out, uint32_t(shapes.size() + 1));
  Word(out, info.Number);
  Bytes d = Definition(info);
  Word(out, uint32_t(d.size()));
  out.insert(out.end(), d.begin(), d.end());
  for (const auto& s : shapes) {
    Bytes sd = Definition(s);
    Word(out, s.Number);
    Word(out, uint32_t(sd.size()));
    out.insert(out.end(), sd.begin(), sd.end());
  }
  return out;
}

inline std::string OutputDir() {
  // One folder per process: ctest runs the cases of this suite side by side.
  std::filesystem::path dir =
      std::filesystem::path(KV_TEST_OUTPUT_DIR) / "shx" / std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  return dir.string();
}

// Writes a font under a name of its own (the existence caches live for the whole process).
inline std::string WriteFont(const std::string& name, const Bytes& data) {
  std::string path = OutputDir() + "/" + name;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  return path;
}

// A file name used once in this process, for a test that makes a file fail (a failed file stays
// missing for the process) and may run again in the same process.
inline std::string FreshName(const std::string& name) {
  static int counter = 0;
  return std::to_string(++counter) + "_" + name;
}

} // namespace shxtest
