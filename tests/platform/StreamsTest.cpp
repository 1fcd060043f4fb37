#include "platform/Streams.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

std::string TempPath(const char* name) {
  // Unique per process: several test runs may share the temp folder.
  return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name))
      .string();
}

TEST(Streams, MemoryStreamReadWriteSeek) {
  TMemoryStream m;
  m.WriteString("hello");
  EXPECT_EQ(m.GetSize(), 5);
  m.SetPosition(1);
  char buf[8] = {};
  EXPECT_EQ(m.Read(buf, 8), 4);
  EXPECT_STREQ(buf, "ello");
  EXPECT_THROW(m.ReadBuffer(buf, 1), EReadError);
  EXPECT_EQ(m.Seek(-2, TSeekOrigin::soEnd), 3);
  EXPECT_EQ(m.Seek(-10, TSeekOrigin::soCurrent), 0);
}

// Memory and string streams share one body; both must behave alike at its edges.
template <class TStreamType> class ContainerStreams : public testing::Test {};
using TContainerStreamTypes = testing::Types<TMemoryStream, TStringStream>;
TYPED_TEST_SUITE(ContainerStreams, TContainerStreamTypes);

TYPED_TEST(ContainerStreams, WritePastTheEndFillsTheGapAndExtremeSeeksSaturate) {
  TypeParam s;
  s.WriteString("ab");
  s.SetPosition(5);
  s.WriteString("c");
  ASSERT_EQ(s.GetSize(), 6);
  const uint8_t* mem = s.GetMemoryView();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mem), 6), std::string("ab\0\0\0c", 6));
  s.SetSize(3);
  EXPECT_EQ(s.GetPosition(), 3);
  EXPECT_EQ(s.Seek(INT64_MAX, TSeekOrigin::soEnd), INT64_MAX);
  EXPECT_EQ(s.Seek(INT64_MIN, TSeekOrigin::soCurrent), 0);
  EXPECT_EQ(s.Seek(INT64_MAX, TSeekOrigin::soCurrent), INT64_MAX);
  // Nothing can be written that far out: a plain write error, not an allocation failure.
  char c = 'x';
  EXPECT_EQ(s.Write(&c, 1), 0);
  EXPECT_THROW(s.WriteBuffer(&c, 1), EWriteError);
  EXPECT_EQ(s.GetSize(), 3);
  EXPECT_EQ(s.Read(&c, 1), 0);
}

// Past a few megabytes a memory stream moves to larger blocks in big steps, and a single write
// may leap past them all: every byte stays where it was written.
TEST(Streams, LargeMemoryStreamsKeepEveryByte) {
  TMemoryStream S;
  std::vector<uint8_t> Chunk(1 << 20);
  int64_t Written = 0;
  for (int I = 0; Written < (int64_t(40) << 20); ++I) {
    const size_t N = size_t(1000 + I * 7919 % Chunk.size());
    for (size_t K = 0; K < N; ++K)
      Chunk[K] = uint8_t((Written + int64_t(K)) * 131 >> 3);
    S.WriteBuffer(Chunk.data(), int64_t(N));
    Written += int64_t(N);
  }
  ASSERT_EQ(S.GetSize(), Written);
  const uint8_t* M = S.GetMemoryView();
  int64_t Wrong = 0;
  for (int64_t K = 0; K < Written; ++K)
    Wrong += M[K] != uint8_t(K * 131 >> 3);
  EXPECT_EQ(Wrong, 0);
  TMemoryStream L;
  L.WriteBuffer(Chunk.data(), int64_t(Chunk.size()));
  const std::vector<uint8_t> Leap(size_t(40) << 20, 0x5A);
  L.WriteBuffer(Leap.data(), int64_t(Leap.size()));
  ASSERT_EQ(L.GetSize(), int64_t(Chunk.size() + Leap.size()));
  EXPECT_TRUE(std::equal(Chunk.begin(), Chunk.end(), L.GetMemoryView()));
  EXPECT_EQ(std::count(L.GetMemoryView() + Chunk.size(), L.GetMemoryView() + L.GetSize(), 0x5A),
            int64_t(Leap.size()));
  // A buffer reserved for large pages keeps what it held.
  std::vector<uint8_t> V{1, 2, 3};
  ReserveLarge(V, size_t(8) << 20);
  EXPECT_GE(V.capacity(), size_t(8) << 20);
  EXPECT_EQ(V, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(Streams, FileStreamMapsEmptyAndLargeFiles) {
  std::string empty = TempPath("kv_stream_empty.bin");
  std::ofstream(empty).close();
  {
    TFileStream f(empty, TFileMode::fmOpenRead);
    EXPECT_EQ(f.GetSize(), 0);
    EXPECT_NE(f.GetMemoryView(), nullptr);
    char c;
    EXPECT_EQ(f.Read(&c, 1), 0);
  }
  std::string large = TempPath("kv_stream_large.bin");
  const int64_t size = 48 << 20;
  {
    TFileStream w(large, TFileMode::fmCreate);
    std::vector<uint8_t> block(1 << 20);
    for (int64_t i = 0; i < size; i += int64_t(block.size())) {
      for (size_t k = 0; k < block.size(); ++k)
        block[k] = uint8_t((i + int64_t(k)) * 7);
      w.WriteBuffer(block.data(), int64_t(block.size()));
    }
  }
  {
    TFileStream f(large, TFileMode::fmOpenRead);
    ASSERT_EQ(f.GetSize(), size);
    const uint8_t* mem = f.GetMemoryView();
    EXPECT_EQ(mem[size - 1], uint8_t((size - 1) * 7));
    f.SetPosition(size - 2);
    uint8_t tail[4];
    EXPECT_EQ(f.Read(tail, 4), 2);
    EXPECT_EQ(tail[1], uint8_t((size - 1) * 7));
  }
  std::remove(empty.c_str());
  std::remove(large.c_str());
}

TEST(Streams, MappedFileHasItsBytesAndTheTailBehindThemAtEveryPageEdge) {
  const int64_t Page = ::sysconf(_SC_PAGESIZE);
  const uint8_t Tail[] = {'\r', '\n', 0, 0};
  const std::string Name = TempPath("kv_stream_mapped.bin");
  for (int64_t Size : {int64_t(1), Page - 4, Page - 3, Page - 1, Page, Page + 1, 3 * Page + 2}) {
    SCOPED_TRACE(Size);
    std::vector<uint8_t> Bytes(static_cast<size_t>(Size));
    for (size_t I = 0; I < Bytes.size(); ++I)
      Bytes[I] = uint8_t(I * 13 + 1);
    {
      TFileStream W(Name, TFileMode::fmCreate);
      W.WriteBuffer(Bytes.data(), Size);
    }
    TFileStream F(Name, TFileMode::fmOpenRead);
    for (int64_t From : {int64_t(0), Page}) {
      if (!TMappedFileStream::CanMap(From, Size)) {
        EXPECT_THROW(TMappedFileStream(F, From, Tail), EFOpenError);
        continue;
      }
      TMappedFileStream M(F, From, Tail);
      // A thread reading ahead changes nothing and is gone with the stream, done or not.
      M.ReadAhead();
      ASSERT_EQ(M.GetSize(), Size - From);
      const uint8_t* Mem = M.GetMemory();
      EXPECT_TRUE(std::equal(Bytes.begin() + From, Bytes.end(), Mem));
      EXPECT_EQ(0, std::memcmp(Mem + M.GetSize(), Tail, sizeof(Tail)));
      // Giving pages back behind a reader leaves the bytes ahead of it and the tail alone.
      M.ReleasePages(0, size_t(M.GetSize()) - 1);
      EXPECT_EQ(Mem[M.GetSize() - 1], Bytes.back());
      EXPECT_EQ(0, std::memcmp(Mem + M.GetSize(), Tail, sizeof(Tail)));
      M.SetPosition(M.GetSize() - 1);
      uint8_t Last[2] = {0, 0};
      EXPECT_EQ(M.Read(Last, 2), 1);
      EXPECT_EQ(Last[0], Bytes.back());
      EXPECT_EQ(M.Write(Last, 1), 0);
    }
  }
  EXPECT_FALSE(TMappedFileStream::CanMap(1, 3 * Page)); // not on a page boundary
  EXPECT_FALSE(TMappedFileStream::CanMap(0, 0));        // nothing to map
  std::remove(Name.c_str());
}

TEST(Streams, MissingFileRaises) {
  EXPECT_THROW(TFileStream("/nonexistent/dir/file.dxf", TFileMode::fmOpenRead), EFOpenError);
}

TEST(Streams, CopyFromWholeStream) {
  TStringStream src("abcdef");
  src.SetPosition(3);
  TMemoryStream dst;
  EXPECT_EQ(dst.CopyFrom(src, 0), 6);
  EXPECT_EQ(std::string(dst.GetData().begin(), dst.GetData().end()), "abcdef");
}

} // namespace
