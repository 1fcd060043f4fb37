/*
 * Reads and writes OLE compound files in memory through libgsf. On the reading side, each query
 * walks from the root storage down its path anew, so calls leave no position behind. On the
 * writing side, storages and streams first gather in a tree of nodes, which Save then walks depth
 * first into a memory sink. Open and Save set the library up before they use it, and TGRef
 * releases the library objects on every way out.
 */
#include "platform/CompoundFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace {

// Damaged files are an expected input: the library's complaints about them are not ours to show.
void QuietLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void InitLibrary() {
  static std::once_flag Once;
  // Log handlers belong to the whole process, so they are installed once; a thread arriving
  // meanwhile waits until setup is complete.
  std::call_once(Once, [] {
    gsf_init();
    // G_LOG_LEVEL_ERROR is left out, so fatal messages keep their usual handling.
    const auto Levels = GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                       G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG | G_LOG_LEVEL_CRITICAL);
    for (const char* Domain : {"libgsf:msole", "libgsf", "GLib-GObject"})
      g_log_set_handler(Domain, Levels, QuietLog, nullptr);
  });
}

// An owned reference of the library's object system.
template <class T> struct TGRef {
  T* P = nullptr;
  TGRef() = default;
  // Takes over the caller's reference without adding one; a borrowed pointer needs g_object_ref
  // first, as in Find.
  explicit TGRef(T* AP) : P(AP) {}
  TGRef(TGRef&& O) noexcept : P(std::exchange(O.P, nullptr)) {}
  TGRef& operator=(TGRef&& O) noexcept {
    // The old reference moves into O and is released when O dies.
    std::swap(P, O.P);
    return *this;
  }
  ~TGRef() {
    if (P) g_object_unref(P);
  }
};

// Empty parts are dropped: "/A//B/" gives "A" and "B", and an empty path gives no parts, which
// stands for the root.
std::vector<std::string> SplitPath(std::string_view APath) {
  std::vector<std::string> Parts;
  size_t Start = 0;
  while (Start <= APath.size()) {
    // Without a further "/", find returns npos; clamping it to the size takes the last part and
    // then ends the loop.
    const size_t End = std::min(APath.find('/', Start), APath.size());
    if (End > Start) Parts.emplace_back(APath.substr(Start, End - Start));
    Start = End + 1;
  }
  return Parts;
}

} // namespace

struct TCompoundFile::TImpl {
  // Input reads these bytes in place, so they must not change or move after Open. Members die in
  // reverse order, which keeps the bytes until Root and Input are released.
  std::vector<uint8_t> Data;
  TGRef<GsfInput> Input;
  TGRef<GsfInfile> Root;

  // The child at APath (a new reference); the root itself for an empty path.
  TGRef<GsfInput> Find(std::string_view APath) const {
    TGRef<GsfInput> Cur(GSF_INPUT(g_object_ref(Root.P)));
    for (const std::string& Name : SplitPath(APath)) {
      // The infile type alone does not make a storage: a negative child count marks an object that
      // cannot be descended into.
      if (!GSF_IS_INFILE(Cur.P) || gsf_infile_num_children(GSF_INFILE(Cur.P)) < 0) return {};
      TGRef<GsfInput> Next(gsf_infile_child_by_name(GSF_INFILE(Cur.P), Name.c_str()));
      if (!Next.P) return {};
      Cur = std::move(Next);
    }
    return Cur;
  }
  static bool IsDir(GsfInput* I) {
    return I && GSF_IS_INFILE(I) && gsf_infile_num_children(GSF_INFILE(I)) >= 0;
  }
};

TCompoundFile::TCompoundFile(std::unique_ptr<TImpl> AImpl) : FImpl(std::move(AImpl)) {}
TCompoundFile::~TCompoundFile() = default;

std::unique_ptr<TCompoundFile> TCompoundFile::Open(std::span<const uint8_t> AData) {
  InitLibrary();
  // The smallest compound file is its 512-byte header and one sector.
  if (AData.size() < 1024) return nullptr;
  auto Impl = std::make_unique<TImpl>();
  Impl->Data.assign(AData.begin(), AData.end());
  Impl->Input.P = gsf_input_memory_new(Impl->Data.data(), gsf_off_t(Impl->Data.size()), FALSE);
  if (!Impl->Input.P) return nullptr;
  GError* Err = nullptr;
  Impl->Root.P = gsf_infile_msole_new(Impl->Input.P, &Err);
  // The reason for a failure is dropped; only the missing root tells the caller.
  if (Err) g_error_free(Err);
  if (!Impl->Root.P) return nullptr;
  return std::unique_ptr<TCompoundFile>(new TCompoundFile(std::move(Impl)));
}

std::vector<std::string> TCompoundFile::GetNames(std::string_view APath) const {
  std::vector<std::string> Names;
  TGRef<GsfInput> S = FImpl->Find(APath);
  if (!TImpl::IsDir(S.P)) return Names;
  GsfInfile* Dir = GSF_INFILE(S.P);
  for (int I = 0, N = gsf_infile_num_children(Dir); I < N; ++I)
    if (const char* Name = gsf_infile_name_by_index(Dir, I)) Names.emplace_back(Name);
  return Names;
}

bool TCompoundFile::IsStorage(std::string_view APath) const {
  // The temporary reference lives until the end of the full expression, so IsDir still sees a live
  // object.
  return TImpl::IsDir(FImpl->Find(APath).P);
}

bool TCompoundFile::HasStream(std::string_view APath) const {
  TGRef<GsfInput> S = FImpl->Find(APath);
  return S.P && !TImpl::IsDir(S.P);
}

TCompoundClassID TCompoundFile::GetClassID(std::string_view APath) const {
  TCompoundClassID Id{};
  TGRef<GsfInput> S = FImpl->Find(APath);
  if (TImpl::IsDir(S.P) && GSF_IS_INFILE_MSOLE(S.P))
    if (!gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(S.P), Id.data())) Id.fill(0);
  return Id;
}

bool TCompoundFile::ReadStream(std::string_view APath, std::vector<uint8_t>& AData,
                               size_t AMaxBytes) const {
  AData.clear();
  TGRef<GsfInput> S = FImpl->Find(APath);
  if (!S.P || TImpl::IsDir(S.P)) return false;
  const gsf_off_t Size = gsf_input_size(S.P);
  // A stream lives inside the file: a larger size is a damaged directory entry.
  if (Size < 0 || uint64_t(Size) > AMaxBytes || uint64_t(Size) > FImpl->Data.size()) return false;
  // Memory is taken only after the size checks: in a 4096-byte file, an entry declaring 5000 bytes
  // has already been refused.
  AData.resize(size_t(Size));
  // An empty stream skips the read and counts as success.
  if (Size > 0 && !gsf_input_read(S.P, size_t(Size), AData.data())) {
    AData.clear();
    return false;
  }
  return true;
}

// ---- writing ----

struct TCompoundFileWriter::TNode {
  bool IsStorage = true;
  std::vector<uint8_t> Data;
  bool HasClassID = false;
  TCompoundClassID ClassID{};
  // In the order added.
  std::vector<std::pair<std::string, std::unique_ptr<TNode>>> Children;

  // An existing entry is returned whatever its kind; AStorage matters only for a new one, so
  // callers must check what they got. Nodes are allocated singly, so their pointers survive growth
  // of Children.
  TNode* Child(const std::string& AName, bool AStorage) {
    for (auto& [Name, Node] : Children)
      if (Name == AName) return Node.get();
    auto N = std::make_unique<TNode>();
    N->IsStorage = AStorage;
    Children.emplace_back(AName, std::move(N));
    return Children.back().second.get();
  }
  // The storage at the path, made as needed; nullptr when a stream stands in the way.
  TNode* Storage(const std::vector<std::string>& AParts, size_t ACount) {
    TNode* Cur = this;
    for (size_t I = 0; I < ACount && Cur; ++I) {
      Cur = Cur->Child(AParts[I], true);
      // With a stream at "A/B", asking for "A/B/C" ends here at B. Storages made earlier on the
      // way stay.
      if (!Cur->IsStorage) Cur = nullptr;
    }
    return Cur;
  }
  // Each child is written and closed before the next is created. A child that cannot be created
  // ends the walk at once, while a failed write or close is remembered and the rest still goes
  // out.
  bool Write(GsfOutfile* AOut) const {
    if (HasClassID && GSF_IS_OUTFILE_MSOLE(AOut))
      gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(AOut), ClassID.data());
    bool Ok = true;
    for (const auto& [Name, Node] : Children) {
      TGRef<GsfOutput> C(gsf_outfile_new_child(AOut, Name.c_str(), Node->IsStorage));
      if (!C.P) return false;
      if (Node->IsStorage)
        Ok = Node->Write(GSF_OUTFILE(C.P)) && Ok;
      else if (!Node->Data.empty())
        Ok = gsf_output_write(C.P, Node->Data.size(), Node->Data.data()) && Ok;
      // The call stands before "&& Ok" so that the child is closed even after an earlier failure.
      Ok = gsf_output_close(C.P) && Ok;
    }
    return Ok;
  }
};

TCompoundFileWriter::TCompoundFileWriter() : FRoot(std::make_unique<TNode>()) {}
TCompoundFileWriter::~TCompoundFileWriter() = default;

void TCompoundFileWriter::AddStorage(std::string_view APath) {
  const auto Parts = SplitPath(APath);
  FRoot->Storage(Parts, Parts.size());
}

void TCompoundFileWriter::AddStream(std::string_view APath, std::span<const uint8_t> AData) {
  const auto Parts = SplitPath(APath);
  if (Parts.empty()) return;
  // The last part names the stream itself, so only the parts before it become storages.
  TNode* Dir = FRoot->Storage(Parts, Parts.size() - 1);
  if (!Dir) return;
  // Child does not say whether it made the entry; a grown count does. A repeated name therefore
  // keeps its first bytes, and an existing storage receives none.
  const size_t Before = Dir->Children.size();
  TNode* S = Dir->Child(Parts.back(), false);
  if (Dir->Children.size() > Before) S->Data.assign(AData.begin(), AData.end());
}

void TCompoundFileWriter::SetClassID(std::string_view AStoragePath,
                                     const TCompoundClassID& AClassID) {
  const auto Parts = SplitPath(AStoragePath);
  // A missing storage is created here too, and an empty path yields the root. Unlike stream data,
  // a later identifier replaces the earlier one.
  if (TNode* S = FRoot->Storage(Parts, Parts.size())) {
    S->HasClassID = true;
    S->ClassID = AClassID;
  }
}

bool TCompoundFileWriter::Save(std::vector<uint8_t>& AData) const {
  InitLibrary();
  AData.clear();
  TGRef<GsfOutput> Sink(gsf_output_memory_new());
  if (!Sink.P) return false;
  bool Ok;
  {
    TGRef<GsfOutfile> Out(gsf_outfile_msole_new(Sink.P));
    if (!Out.P) return false;
    Ok = FRoot->Write(Out.P);
    // Closing the outfile completes the compound file in the sink, so the bytes are fetched only
    // afterwards.
    Ok = gsf_output_close(GSF_OUTPUT(Out.P)) && Ok;
  }
  if (!Ok) return false;
  const guint8* Bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(Sink.P));
  const gsf_off_t Size = gsf_output_size(Sink.P);
  if (!Bytes || Size <= 0) return false;
  // The bytes belong to Sink and must be copied before it is released on return.
  AData.assign(Bytes, Bytes + Size);
  return true;
}
