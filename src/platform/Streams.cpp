#include "platform/Streams.h"

#include "platform/Exception.h"
#include "platform/HeapReserve.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

int64_t ClampedSeek(int64_t Current, int64_t Size, int64_t Offset, TSeekOrigin Origin) {
  int64_t base = Origin == TSeekOrigin::soBeginning ? 0
                 : Origin == TSeekOrigin::soCurrent ? Current
                                                    : Size;
  int64_t pos;
  if (__builtin_add_overflow(base, Offset, &pos)) return Offset < 0 ? 0 : INT64_MAX;
  return pos < 0 ? 0 : pos;
}

// Gives the advice for the whole pages inside [AData, AData + ASize): pages that the range shares
// with other data are left alone.
void AdviseWholePages(const void* AData, size_t ASize, int AAdvice) {
  static const uintptr_t Page = uintptr_t(::sysconf(_SC_PAGESIZE));
  const uintptr_t From = (uintptr_t(AData) + Page - 1) & ~(Page - 1);
  const uintptr_t To = (uintptr_t(AData) + ASize) & ~(Page - 1);
  if (To > From) ::madvise(reinterpret_cast<void*>(From), To - From, AAdvice);
}

// From this capacity on a container stream grows into pages taken two megabytes at a time where
// the system allows: a stream written to tens of megabytes otherwise waits on a fault for every
// page of every larger copy.
constexpr size_t LargeStreamCapacity = size_t(4) << 20;

// The bytes of AData moved into a block of ACapacity bytes, advised for two-megabyte pages when
// the system has free blocks for the AUse bytes expected to be written.
template <class TContainer>
void MoveToLargePages(TContainer& AData, size_t ACapacity, size_t AUse) {
  TContainer Larger;
  Larger.reserve(ACapacity);
#ifdef MADV_HUGEPAGE
  if (LargePagesAtHand(AUse)) AdviseWholePages(Larger.data(), ACapacity, MADV_HUGEPAGE);
#endif
  Larger.assign(AData.begin(), AData.end());
  AData.swap(Larger);
}

// Room for ASize bytes, growing the capacity at least twofold as the container would. Past
// LargeStreamCapacity eightfold, and twice a write that leaps further: every move to a larger
// block copies the bytes into fresh pages, and fresh pages cost a fault and the system's zeroing
// each, more than the copy; untouched capacity costs no memory.
template <class TContainer> void GrowFor(TContainer& AData, size_t ASize) {
  const size_t Old = AData.capacity();
  if (ASize <= Old) return;
  const size_t Max = AData.max_size();
  if (const size_t Twice = std::max(ASize, std::min(Old * 2, Max)); Twice < LargeStreamCapacity) {
    AData.reserve(Twice);
    return;
  }
  const size_t Capacity =
      std::max(Old <= Max / 8 ? Old * 8 : Max, ASize <= Max / 2 ? ASize * 2 : ASize);
  MoveToLargePages(AData, Capacity, std::min(Capacity, ASize * 2));
}

int64_t CopyOut(const uint8_t* Data, int64_t Size, int64_t& Position, void* Buffer, int64_t Count) {
  if (Count <= 0 || Position >= Size) return 0;
  int64_t n = std::min(Count, Size - Position);
  std::memcpy(Buffer, Data + Position, size_t(n));
  Position += n;
  return n;
}

} // namespace

void ReserveLarge(std::vector<uint8_t>& AData, size_t ACapacity) {
  if (ACapacity <= AData.capacity()) return;
  if (ACapacity < LargeStreamCapacity)
    AData.reserve(ACapacity);
  else
    MoveToLargePages(AData, ACapacity, ACapacity);
}

int64_t TStream::GetSize() {
  int64_t pos = GetPosition();
  int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return size;
}

void TStream::SetSize(int64_t) {
  throw EStreamError("Stream size cannot be changed");
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.GetSize();
  }
  uint8_t buf[65536];
  int64_t left = Count;
  while (left > 0) {
    int64_t n = std::min<int64_t>(left, sizeof buf);
    Source.ReadBuffer(buf, n);
    WriteBuffer(buf, n);
    left -= n;
  }
  return Count;
}

std::vector<uint8_t> ReadRemainingBytes(TStream& Stream) {
  int64_t pos = Stream.GetPosition();
  int64_t size = Stream.GetSize();
  std::vector<uint8_t> out;
  if (size > pos) {
    out.resize(size_t(size - pos));
    out.resize(size_t(Stream.Read(out.data(), int64_t(out.size()))));
  }
  return out;
}

std::span<const uint8_t> StreamBytes(TStream& Stream, std::vector<uint8_t>& Storage) {
  if (const uint8_t* mem = Stream.GetMemoryView()) return {mem, size_t(Stream.GetSize())};
  Stream.SetPosition(0);
  Storage = ReadRemainingBytes(Stream);
  return {Storage.data(), Storage.size()};
}

// TContainerStream

template <class TContainer, class TBase>
int64_t TContainerStream<TContainer, TBase>::Read(void* Buffer, int64_t Count) {
  return CopyOut(reinterpret_cast<const uint8_t*>(FData.data()), int64_t(FData.size()), FPosition,
                 Buffer, Count);
}

template <class TContainer, class TBase>
int64_t TContainerStream<TContainer, TBase>::Write(const void* Buffer, int64_t Count) {
  // A position sought far past the end must not wrap around or ask for more than a container holds.
  if (Count <= 0 || Count > int64_t(FData.max_size()) - FPosition) return 0;
  if (FPosition + Count > int64_t(FData.size())) {
    GrowFor(FData, size_t(FPosition + Count));
    FData.resize(size_t(FPosition + Count));
  }
  std::memcpy(FData.data() + FPosition, Buffer, size_t(Count));
  FPosition += Count;
  return Count;
}

template <class TContainer, class TBase>
int64_t TContainerStream<TContainer, TBase>::Seek(int64_t Offset, TSeekOrigin Origin) {
  return FPosition = ClampedSeek(FPosition, int64_t(FData.size()), Offset, Origin);
}

template <class TContainer, class TBase>
void TContainerStream<TContainer, TBase>::SetSize(int64_t NewSize) {
  FData.resize(size_t(std::max<int64_t>(0, NewSize)));
  FPosition = std::min(FPosition, int64_t(FData.size()));
}

template class TContainerStream<std::vector<uint8_t>, TCustomMemoryStream>;
template class TContainerStream<std::string>;

// TMemoryStream

void TMemoryStream::Clear() {
  FData.clear();
  FPosition = 0;
}

void PrefaultPages(void* AData, size_t ASize) {
#ifdef MADV_POPULATE_WRITE
  // Older systems refuse the advice: the pages then come in on first touch as before.
  AdviseWholePages(AData, ASize, MADV_POPULATE_WRITE);
#else
  (void)AData;
  (void)ASize;
#endif
}

void PrefaultForReading(const void* AData, size_t ASize) {
#ifdef MADV_POPULATE_READ
  // Every page the range touches: reading a page that holds other data too changes nothing.
  static const uintptr_t Page = uintptr_t(::sysconf(_SC_PAGESIZE));
  const uintptr_t From = uintptr_t(AData) & ~(Page - 1);
  const uintptr_t To = (uintptr_t(AData) + ASize + Page - 1) & ~(Page - 1);
  // Older systems refuse the advice: the pages then come in on first touch as before.
  if (ASize > 0) ::madvise(reinterpret_cast<void*>(From), To - From, MADV_POPULATE_READ);
#else
  (void)AData;
  (void)ASize;
#endif
}

size_t TCustomMemoryStream::PageStart(size_t AOffset) const {
  static const uintptr_t Page = uintptr_t(::sysconf(_SC_PAGESIZE));
  const size_t Into = size_t((uintptr_t(GetMemory()) + AOffset) % Page);
  return AOffset - std::min(AOffset, Into);
}

void TCustomMemoryStream::ReleasePages(size_t AFrom, size_t ATo) {
  ATo = std::min(ATo, size_t(std::max<int64_t>(0, GetSize())));
  if (AFrom < ATo) AdviseWholePages(GetMemory() + AFrom, ATo - AFrom, MADV_DONTNEED);
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
  Stream.SetPosition(0);
  FData = ReadRemainingBytes(Stream);
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream f(FileName, TFileMode::fmOpenRead);
  LoadFromStream(f);
}

void TMemoryStream::SaveToStream(TStream& Stream) {
  Stream.WriteBuffer(FData.data(), int64_t(FData.size()));
}

void TMemoryStream::SaveToFile(const std::string& FileName) {
  TFileStream f(FileName, TFileMode::fmCreate);
  SaveToStream(f);
}

// TFileStream

TFileStream::TFileStream(const std::string& FileName, TFileMode Mode)
    : FFileName(FileName), FMode(Mode) {
  int flags = Mode == TFileMode::fmOpenRead ? O_RDONLY
              : Mode == TFileMode::fmCreate ? O_RDWR | O_CREAT | O_TRUNC
                                            : O_RDWR;
  FHandle = ::open(FileName.c_str(), flags | O_CLOEXEC, NewFileMode);
  if (FHandle < 0)
    throw EFOpenError("Cannot open file \"" + FileName + "\". " + std::strerror(errno));
  if (Mode != TFileMode::fmOpenRead) return;
  struct stat st {};
  if (::fstat(FHandle, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(FHandle);
    throw EFOpenError("Cannot open file \"" + FileName + "\". Not a regular file");
  }
  FMapSize = st.st_size;
  if (FMapSize > 0) {
    void* p = ::mmap(nullptr, size_t(FMapSize), PROT_READ, MAP_PRIVATE, FHandle, 0);
    if (p == MAP_FAILED) {
      ::close(FHandle);
      throw EFOpenError("Cannot map file \"" + FileName + "\". " + std::strerror(errno));
    }
    FMap = static_cast<const uint8_t*>(p);
  }
}

TFileStream::TFileStream(const std::string& FileName, int AHandle)
    : FFileName(FileName), FMode(TFileMode::fmOpenReadWrite), FHandle(AHandle) {}

TFileStream::~TFileStream() {
  if (FMap) ::munmap(const_cast<uint8_t*>(FMap), size_t(FMapSize));
  if (FHandle >= 0) ::close(FHandle);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  if (FMode == TFileMode::fmOpenRead) return CopyOut(FMap, FMapSize, FPosition, Buffer, Count);
  if (Count <= 0) return 0;
  ssize_t n = ::pread(FHandle, Buffer, size_t(Count), FPosition);
  if (n < 0) return 0;
  FPosition += n;
  return n;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  if (FMode == TFileMode::fmOpenRead || Count <= 0) return 0;
  const char* p = static_cast<const char*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    ssize_t n = ::pwrite(FHandle, p + done, size_t(Count - done), FPosition + done);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    done += n;
  }
  FPosition += done;
  return done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  return FPosition = ClampedSeek(FPosition, GetSize(), Offset, Origin);
}

int64_t TFileStream::GetSize() {
  if (FMode == TFileMode::fmOpenRead) return FMapSize;
  struct stat st {};
  return ::fstat(FHandle, &st) == 0 ? st.st_size : 0;
}

void TFileStream::SetSize(int64_t NewSize) {
  if (FMode == TFileMode::fmOpenRead || ::ftruncate(FHandle, std::max<int64_t>(0, NewSize)) != 0)
    throw EWriteError("Cannot set the size of \"" + FFileName + "\"");
}

const uint8_t* TFileStream::GetMemoryView() const {
  static const uint8_t empty = 0;
  if (FMode != TFileMode::fmOpenRead) return nullptr;
  return FMap ? FMap : &empty;
}

// TMappedFileStream

namespace {

size_t MappedPageSize() {
  static const size_t Page = size_t(::sysconf(_SC_PAGESIZE));
  return Page;
}

} // namespace

bool TMappedFileStream::CanMap(int64_t AFrom, int64_t AFileSize) {
  return AFrom >= 0 && AFrom < AFileSize && size_t(AFrom) % MappedPageSize() == 0;
}

TMappedFileStream::TMappedFileStream(const TFileStream& AFile, int64_t AFrom,
                                     std::span<const uint8_t> ATail) {
  struct stat st {};
  if (::fstat(AFile.GetHandle(), &st) != 0 || !CanMap(AFrom, st.st_size))
    throw EFOpenError("Cannot map file \"" + AFile.GetFileName() + "\"");
  FSize = st.st_size - AFrom;
  const size_t Page = MappedPageSize();
  FMapSize = (size_t(FSize) + ATail.size() + Page - 1) / Page * Page;
  // Room for the tail first, then the file over the front of it: the tail may need a page of
  // its own behind the file's last one.
  void* Base =
      ::mmap(nullptr, FMapSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Base == MAP_FAILED)
    throw EFOpenError("Cannot map file \"" + AFile.GetFileName() + "\". " + std::strerror(errno));
  // Mapped in at once, and read-only: one call instead of a fault every few pages while reading,
  // and no page copied (a writable private mapping would copy every page it maps in).
  if (::mmap(Base, size_t(FSize), PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE,
             AFile.GetHandle(), off_t(AFrom)) == MAP_FAILED) {
    const int Error = errno;
    ::munmap(Base, FMapSize);
    throw EFOpenError("Cannot map file \"" + AFile.GetFileName() + "\". " + std::strerror(Error));
  }
  FMap = static_cast<const uint8_t*>(Base);
  if (!ATail.empty()) {
    // Only the pages of the tail are copied.
    const size_t TailPage = size_t(FSize) / Page * Page;
    if (::mprotect(static_cast<uint8_t*>(Base) + TailPage, FMapSize - TailPage,
                   PROT_READ | PROT_WRITE) != 0) {
      const int Error = errno;
      ::munmap(Base, FMapSize);
      throw EFOpenError("Cannot map file \"" + AFile.GetFileName() + "\". " + std::strerror(Error));
    }
    std::memcpy(static_cast<uint8_t*>(Base) + FSize, ATail.data(), ATail.size());
  }
  ::mprotect(Base, FMapSize, PROT_READ);
}

struct TMappedFileStream::TReadAheadThread {
  std::jthread Thread;
};

void TMappedFileStream::ReadAhead() {
  if (FReadAhead || !FMap) return;
  const uint8_t* Map = FMap;
  const size_t Size = size_t(FSize), Page = MappedPageSize();
  try {
    FReadAhead = std::make_unique<TReadAheadThread>(
        TReadAheadThread{std::jthread([Map, Size, Page](std::stop_token Stop) {
          for (size_t Off = 0; Off < Size && !Stop.stop_requested(); Off += Page)
            (void)*static_cast<const volatile uint8_t*>(Map + Off);
        })});
  } catch (const std::system_error&) {
    // No thread to spare: the reader takes the pages as it comes to them.
  }
}

TMappedFileStream::~TMappedFileStream() {
  // The thread stops and is joined before the pages go.
  FReadAhead.reset();
  if (FMap) ::munmap(const_cast<uint8_t*>(FMap), FMapSize);
}

int64_t TMappedFileStream::Read(void* Buffer, int64_t Count) {
  return CopyOut(FMap, FSize, FPosition, Buffer, Count);
}

int64_t TMappedFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  return FPosition = ClampedSeek(FPosition, FSize, Offset, Origin);
}
