#pragma once
// Byte streams: the base class, memory, memory-mapped file and string streams.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  virtual ~TStream() = default;
  // Reads up to Count bytes; answers how many were read.
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  virtual int64_t GetSize();
  virtual void SetSize(int64_t NewSize);
  // The stream's whole content when it lies in memory, else nullptr.
  virtual const uint8_t* GetMemoryView() const { return nullptr; }

  int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, TSeekOrigin::soBeginning); }
  // Raise EReadError / EWriteError when fewer bytes than asked were moved.
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  // Copies Count bytes from Source at its position (0: the whole of Source from its start).
  int64_t CopyFrom(TStream& Source, int64_t Count);
  void WriteString(const std::string& S) { WriteBuffer(S.data(), int64_t(S.size())); }
};

// Maps in the whole pages of [AData, AData + ASize) at once, ready for writing, where the system
// can: a buffer of many megabytes about to be filled then takes one call instead of a fault per
// page.
void PrefaultPages(void* AData, size_t ASize);
// Maps in every page of [AData, AData + ASize) for reading by one call where the system can: a
// file's mapping read by several threads at once otherwise costs each page a fault, and the
// threads wait on one another's.
void PrefaultForReading(const void* AData, size_t ASize);

// Everything from the stream's current position to its end, as bytes in memory.
std::vector<uint8_t> ReadRemainingBytes(TStream& Stream);
// Room for ACapacity bytes in AData, in two-megabyte pages where the system has them free: for a
// buffer about to be filled to tens of megabytes, whose small pages would each fault on their own.
void ReserveLarge(std::vector<uint8_t>& AData, size_t ACapacity);
// The whole stream as a view when it lies in memory, else a copy held in Storage.
std::span<const uint8_t> StreamBytes(TStream& Stream, std::vector<uint8_t>& Storage);

// A stream whose bytes lie in memory at one address, where a reader scans them in place.
class TCustomMemoryStream : public TStream {
public:
  const uint8_t* GetMemory() const { return GetMemoryView(); }
  // Gives the whole memory pages between the byte offsets AFrom and ATo back to the system. For a
  // reader that never looks behind itself: what those bytes read as afterwards is not defined.
  void ReleasePages(size_t AFrom, size_t ATo);
  // The offset where the page that holds AOffset starts (0 at least): ranges given back one
  // after another start there, else the page where one ends and the next begins stays.
  size_t PageStart(size_t AOffset) const;
};

// The body of the streams whose bytes lie in a growable container in memory.
template <class TContainer, class TBase = TStream> class TContainerStream : public TBase {
public:
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t GetSize() override { return int64_t(FData.size()); }
  void SetSize(int64_t NewSize) override;
  const uint8_t* GetMemoryView() const override {
    return reinterpret_cast<const uint8_t*>(FData.data());
  }

protected:
  TContainerStream() = default;
  explicit TContainerStream(TContainer Data) : FData(std::move(Data)) {}

  TContainer FData;
  int64_t FPosition = 0;
};

extern template class TContainerStream<std::vector<uint8_t>, TCustomMemoryStream>;
extern template class TContainerStream<std::string>;

class TMemoryStream : public TContainerStream<std::vector<uint8_t>, TCustomMemoryStream> {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> Data) : TContainerStream(std::move(Data)) {}

  uint8_t* GetMemory() { return FData.data(); }
  const std::vector<uint8_t>& GetData() const { return FData; }
  std::vector<uint8_t>& Data() { return FData; }
  void Clear();
  void LoadFromStream(TStream& Stream);
  void LoadFromFile(const std::string& FileName);
  void SaveToStream(TStream& Stream);
  void SaveToFile(const std::string& FileName);
};

enum class TFileMode { fmOpenRead, fmCreate, fmOpenReadWrite };
// The permission bits a file made by fmCreate gets, less the process's umask.
inline constexpr unsigned NewFileMode = 0644;

// Reading maps the file into memory; writing goes through the file descriptor.
class TFileStream : public TStream {
public:
  TFileStream(const std::string& FileName, TFileMode Mode);
  // A file opened for reading and writing elsewhere; the stream closes AHandle.
  TFileStream(const std::string& FileName, int AHandle);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t GetSize() override;
  void SetSize(int64_t NewSize) override;
  const uint8_t* GetMemoryView() const override;
  const std::string& GetFileName() const { return FFileName; }
  int GetHandle() const { return FHandle; }

private:
  std::string FFileName;
  TFileMode FMode;
  int FHandle = -1;
  const uint8_t* FMap = nullptr;
  int64_t FMapSize = 0;
  int64_t FPosition = 0;
};

// The bytes of a file from an offset on, mapped read-only and private, with ATail's bytes behind
// them in memory (not counted in the size): the file's pages are read where the system caches
// them instead of being copied. A file that another program shortens while it is mapped cannot be
// read any more: the stream is for a read that ends before the file is handed back.
class TMappedFileStream : public TCustomMemoryStream {
public:
  // Raises EFOpenError when the bytes cannot be mapped; AFrom must lie on a page boundary.
  TMappedFileStream(const TFileStream& AFile, int64_t AFrom, std::span<const uint8_t> ATail);
  ~TMappedFileStream() override;
  TMappedFileStream(const TMappedFileStream&) = delete;
  TMappedFileStream& operator=(const TMappedFileStream&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t GetSize() override { return FSize; }
  const uint8_t* GetMemoryView() const override { return FMap; }
  // Whether the bytes from AFrom on can be mapped (a page boundary, something to map).
  static bool CanMap(int64_t AFrom, int64_t AFileSize);
  // Reads a byte of every page, front to back, on a thread of its own, so that a reader on
  // another thread finds the pages ready: on virtual machines the first access to a page costs
  // more than reading all its bytes. Ends early when the stream goes.
  void ReadAhead();

private:
  struct TReadAheadThread;
  std::unique_ptr<TReadAheadThread> FReadAhead;
  const uint8_t* FMap = nullptr;
  size_t FMapSize = 0;
  int64_t FSize = 0;
  int64_t FPosition = 0;
};

class TStringStream : public TContainerStream<std::string> {
public:
  explicit TStringStream(std::string Data = {}) : TContainerStream(std::move(Data)) {}
  const std::string& GetDataString() const { return FData; }
};
