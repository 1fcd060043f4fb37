#pragma once
// Helpers of the DXF reader tests: DXF texts and binary DXF built from groups, a document holder,
// a load that keeps the error, and stand-in readers for rows whose readers come later.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "foundation/kvDXFGroups.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "platform/Exception.h"
#include "platform/Streams.h"
#include "readers/cad/dxf/DXFObjectNames.h"
#include "readers/cad/dxf/DXFObjects.h"
#include "readers/cad/dxf/DXFReader.h"

struct TDxfDocReleaser {
  void operator()(TkvDXFConverter* C) const {
    if (!C) return;
    // Tokens walked by hand leave the document loading, and a loading document waits for its
    // load driver to free it: there is none here.
    if (C->GetStatus() == stLoading) C->SetLoading(false);
    C->Release();
  }
};
using TDxfDocPtr = std::unique_ptr<TkvDXFConverter, TDxfDocReleaser>;

// A document as the drawing pictures make it (handle checking on).
inline TDxfDocPtr NewDxfDoc() {
  TkvConverterParams P;
  P.CheckHandles = true;
  return TDxfDocPtr(TkvDXFConverter::NewEx(P));
}

using TGroups = std::vector<std::pair<int, std::string>>;

inline TGroups Concat(std::initializer_list<TGroups> AParts) {
  TGroups G;
  for (const TGroups& P : AParts)
    G.insert(G.end(), P.begin(), P.end());
  return G;
}

// ASCII DXF: the code right-aligned in three columns, the value on the next line.
inline std::string DxfText(const TGroups& AGroups) {
  std::string S;
  TDXFGroupEmitter<TDXFStringLines> G(TDXFStringLines{&S});
  for (const auto& [Code, Value] : AGroups)
    G.Str(Code, Value);
  return S;
}

// An ENTITIES section holding the given groups after ABefore, then the end of the file.
inline std::string DxfEntitiesFile(const TGroups& AEntities, const TGroups& ABefore = {}) {
  TGroups G = ABefore;
  G.insert(G.end(), {{0, "SECTION"}, {2, "ENTITIES"}});
  G.insert(G.end(), AEntities.begin(), AEntities.end());
  G.insert(G.end(), {{0, "ENDSEC"}, {0, "EOF"}});
  return DxfText(G);
}

// Feeds the groups of a DXF text to one object reader, up to the first group 0.
inline void DxfReadProperties(TdxfObject& AObject, const TGroups& AGroups, TkvDXFConverter* ADoc) {
  TStringStream S(DxfText(AGroups) + "  0\nEOF\n");
  ADoc->SetSourceStream(S);
  TdxfReader R(ADoc);
  R.StartTokens();
  AObject.SetReader(&R);
  do {
    R.Next();
    AObject.ReadProperty(R);
  } while (R.Code() != 0);
  AObject.SetReader(nullptr);
}

// Binary DXF: the sentinel, then groups written by the caller.
class TBinDxf {
public:
  explicit TBinDxf(int ACodeSize = 2) : FCodeSize(ACodeSize) {
    FData.assign(DXFBinarySentinel.begin(), DXFBinarySentinel.end());
  }
  TBinDxf& Code(int C) {
    if (FCodeSize == 2)
      Le(uint64_t(C), 2);
    else if (C >= 255) {
      FData.push_back(char(255));
      Le(uint64_t(C), 2);
    } else
      FData.push_back(char(C));
    return *this;
  }
  TBinDxf& Str(int C, const std::string& V) {
    Code(C);
    FData += V;
    FData.push_back('\0');
    return *this;
  }
  TBinDxf& Dbl(int C, double V) {
    Code(C);
    uint64_t B;
    std::memcpy(&B, &V, 8);
    return Le(B, 8);
  }
  TBinDxf& Int(int C, int64_t V, int ABytes) {
    Code(C);
    return Le(uint64_t(V), ABytes);
  }
  TBinDxf& Chunk(int C, const std::string& ABytes) {
    Code(C);
    FData.push_back(char(ABytes.size()));
    FData += ABytes;
    return *this;
  }
  TBinDxf& Raw(const std::string& ABytes) {
    FData += ABytes;
    return *this;
  }
  const std::string& Data() const { return FData; }

private:
  TBinDxf& Le(uint64_t V, int N) {
    for (int I = 0; I < N; ++I)
      FData.push_back(char((V >> (8 * I)) & 0xFF));
    return *this;
  }
  int FCodeSize;
  std::string FData;
};

struct TDxfLoad {
  TDxfDocPtr Doc;
  std::string FileInfo;
  bool Failed = false;
  std::string Error;
};

// Loads the bytes as a drawing picture does (without the picture); a failure is kept.
inline TDxfLoad LoadDxf(const std::string& ABytes) {
  TDxfLoad L;
  L.Doc = NewDxfDoc();
  TStringStream S(ABytes);
  try {
    LoadDXFDocument(L.Doc.get(), S, L.FileInfo);
  } catch (const std::exception& E) {
    L.Failed = true;
    L.Error = E.what();
  }
  return L;
}

// A tokenizer over the bytes (ASCII, or binary after the sentinel with the given code size).
struct TDxfTokens {
  TDxfDocPtr Doc = NewDxfDoc();
  std::unique_ptr<TdxfReader> R;
  explicit TDxfTokens(const std::string& ABytes, int ABinaryCodeSize = 0) {
    TStringStream S(ABytes);
    if (ABinaryCodeSize) S.SetPosition(22);
    Doc->SetSourceStream(S);
    if (ABinaryCodeSize)
      R = std::make_unique<TdxfBinReader>(Doc.get(), ABinaryCodeSize);
    else
      R = std::make_unique<TdxfReader>(Doc.get());
    R->StartTokens();
  }
};

// The names of the children, and of the document's layouts, in order.
inline std::vector<std::string> Names(const TkvDXFEntity* AGroup) {
  std::vector<std::string> R;
  if (AGroup)
    for (int32_t I = 0; I < AGroup->GetCount(); ++I)
      R.push_back(AGroup->GetEntity(I)->GetName());
  return R;
}

inline std::vector<std::string> LayoutNames(TkvDXFConverter* C) {
  std::vector<std::string> R;
  for (int32_t I = 0; I < C->GetLayoutsCount(); ++I)
    R.push_back(C->GetLayout(I)->GetName());
  return R;
}

// A generic entity reader with a model class, standing in for the reader of a later issue.
template <class TModel> struct TStandInRow {
  TdxfObjectNameScope Scope;
  explicit TStandInRow(std::string_view AName)
      : Scope(AName, &TModel::StaticClass, &NewDXFReader<TdxfEntity>) {}
};

// The model-space entities of a file holding the given entity groups.
struct TModel {
  TDxfLoad L;
  explicit TModel(const TGroups& AEntities, const TGroups& ABefore = {})
      : L(LoadDxf(DxfEntitiesFile(AEntities, ABefore))) {
    EXPECT_FALSE(L.Failed) << L.Error;
  }
  int32_t Count() const { return L.Doc->GetModelSpaceBlock()->GetCount(); }
  // The I-th model-space entity of exactly class T (entities are kept in depth order).
  template <class T> T* At(int32_t I) const {
    TkvDXFBlock* B = L.Doc->GetModelSpaceBlock();
    for (int32_t K = 0; B && K < B->GetCount(); ++K)
      if (TkvDXFEntity* E = B->GetEntity(K); typeid(*E) == typeid(T) && I-- == 0)
        return static_cast<T*>(E);
    ADD_FAILURE() << "no entity " << I << " of " << typeid(T).name();
    return nullptr;
  }
};

// The line of the byte at APos of a text file, counting CR LF, a lone CR and a lone LF as one line
// break each.
inline int64_t LineAt(const std::string& AText, size_t APos) {
  int64_t Line = 1;
  for (size_t I = 0; I < APos; ++I)
    if (AText[I] == '\n' || (AText[I] == '\r' && (I + 1 >= AText.size() || AText[I + 1] != '\n')))
      ++Line;
  return Line;
}

// The line a read error names, or -1.
inline int64_t ErrorLine(const std::string& AError) {
  const std::string Head = "DXF read error on line ";
  if (!AError.starts_with(Head)) return -1;
  return std::atoll(AError.c_str() + Head.size());
}

// The whole file as bytes.
inline std::string ReadFile(const std::filesystem::path& APath) {
  std::ifstream F(APath, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

inline TGroups BlockSection(const TGroups& ABody) {
  TGroups G{{0, "SECTION"}, {2, "BLOCKS"}};
  G.insert(G.end(), ABody.begin(), ABody.end());
  G.push_back({0, "ENDSEC"});
  return G;
}
