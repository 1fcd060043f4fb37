// The DXF tokenizers over a generated file of N lines (ASCII and binary), and a whole read of the
// ASCII file into a document (its entities are dropped until their readers exist).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "model/DXFConv.h"
#include "platform/Streams.h"
#include "readers/cad/dxf/DXFReader.h"
#include "readers/cad/kvReadersInitialize.h"

namespace {

// Every LINE gives the same twelve groups, so the token count grows evenly with N. The handle is
// hexadecimal from 100 up: I = 0 writes 64. Layer names repeat after fifty lines.
std::string AsciiLines(int N) {
  std::string S = "  0\nSECTION\n  2\nENTITIES\n";
  char B[400];
  for (int I = 0; I < N; ++I) {
    // snprintf cuts a record longer than B without an error, so B has to grow if groups are added
    // here.
    std::snprintf(B, sizeof(B),
                  "  0\nLINE\n  5\n%X\n330\n1F\n100\nAcDbEntity\n  8\nLayer%d\n100\nAcDbLine\n"
                  " 10\n%.6f\n 20\n%.6f\n 30\n0.0\n 11\n%.6f\n 21\n%.6f\n 31\n0.0\n",
                  I + 100, I % 50, I * 1.5, I * 0.25, I * 1.5 + 3.25, I * 0.25 - 1.125);
    S += B;
  }
  return S + "  0\nENDSEC\n  0\nEOF\n";
}

// Each group is a two-byte code followed by its value, a zero-terminated string or eight raw bytes
// of a double. A line takes nine groups here against twelve in the ASCII text, so compare the two
// by rate, not by time.
std::string BinaryLines(int N) {
  std::string S(DXFBinarySentinel);
  // Low byte first: code 10 becomes the bytes 0A 00.
  auto Code = [&S](int C) {
    S.push_back(char(C & 0xFF));
    S.push_back(char(C >> 8));
  };
  auto Str = [&](int C, const std::string& V) {
    Code(C);
    S += V;
    S.push_back('\0');
  };
  // The double goes out in the host's byte order, which matches binary DXF on a little-endian
  // machine.
  auto Dbl = [&](int C, double V) {
    Code(C);
    char B[8];
    std::memcpy(B, &V, 8);
    S.append(B, 8);
  };
  Str(0, "SECTION");
  Str(2, "ENTITIES");
  for (int I = 0; I < N; ++I) {
    Str(0, "LINE");
    Str(5, std::to_string(I + 100));
    Str(8, "Layer" + std::to_string(I % 50));
    for (int C : {10, 20, 30, 11, 21, 31})
      Dbl(C, I * 0.5 + C);
  }
  Str(0, "ENDSEC");
  Str(0, "EOF");
  return S;
}

// Holds the converter for the whole benchmark and releases it at the end, so a TDoc must not be
// copied. Bytes is a reference: the string has to outlive it.
struct TDoc {
  TkvDXFConverter* C;
  const std::string& Bytes;
  bool Binary;
  TDoc(const std::string& ABytes, bool ABinary)
      : C(TkvDXFConverter::New()), Bytes(ABytes), Binary(ABinary) {}
  ~TDoc() { C->Release(); }
  // A fresh source: a read gives the pages behind it back.
  void SetSource() {
    TStringStream S(Bytes);
    // The binary DXF sentinel takes 22 bytes; the groups begin after it.
    if (Binary) S.SetPosition(22);
    C->SetSourceStream(S);
  }
};

void Tokens(benchmark::State& State, bool ABinary) {
  kvReadersInitialize();
  const std::string Bytes =
      ABinary ? BinaryLines(int(State.range(0))) : AsciiLines(int(State.range(0)));
  TDoc D(Bytes, ABinary);
  int64_t Groups = 0;
  for (auto _ : State) {
    // The source is set again for each pass with the clock stopped; making the reader is timed.
    State.PauseTiming();
    D.SetSource();
    State.ResumeTiming();
    std::unique_ptr<TdxfReader> R;
    if (ABinary)
      R = std::make_unique<TdxfBinReader>(D.C, 2);
    else
      R = std::make_unique<TdxfReader>(D.C);
    R->StartTokens();
    double Sum = 0;
    // The end is tested after Next, so the group that ends the read is counted too.
    do {
      R->Next();
      ++Groups;
      // Only the start X is fetched as a number; the sum is kept alive below so that the fetch is
      // not optimized away.
      if (R->Code() == 10) Sum += R->FloatValue();
    } while (!R->IsEOF());
    benchmark::DoNotOptimize(Sum);
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes.size()));
  State.counters["groups/s"] = benchmark::Counter(double(Groups), benchmark::Counter::kIsRate);
}

void BM_AsciiTokens(benchmark::State& State) {
  Tokens(State, false);
}
BENCHMARK(BM_AsciiTokens)->Arg(300000)->Unit(benchmark::kMillisecond);

void BM_BinaryTokens(benchmark::State& State) {
  Tokens(State, true);
}
BENCHMARK(BM_BinaryTokens)->Arg(300000)->Unit(benchmark::kMillisecond);

// Source copy, read and passes, with the entities read and dropped.
void BM_AsciiRead(benchmark::State& State) {
  kvReadersInitialize();
  const std::string Bytes = AsciiLines(int(State.range(0)));
  for (auto _ : State) {
    TkvConverterParams P;
    P.CheckHandles = true;
    TkvDXFConverter* C = TkvDXFConverter::NewEx(P);
    TStringStream S(Bytes);
    std::string Info;
    LoadDXFDocument(C, S, Info);
    // Freeing the document is left out of the time, while creating the converter and the stream is
    // in it.
    State.PauseTiming();
    C->Release();
    State.ResumeTiming();
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes.size()));
}
BENCHMARK(BM_AsciiRead)->Arg(300000)->Unit(benchmark::kMillisecond);

} // namespace
