#include "platform/WriteBehind.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TestSupport.h"
#include "platform/Cores.h"
#include "platform/Exception.h"

namespace {

// Takes AAccepted writes, then refuses every further one.
class TWriteBehindFullDisk : public TMemoryStream {
public:
  explicit TWriteBehindFullDisk(int AAccepted) : FAccepted(AAccepted) {}
  int64_t Write(const void* Buffer, int64_t Count) override {
    ++Calls;
    return Calls > FAccepted ? 0 : TMemoryStream::Write(Buffer, Count);
  }
  int Calls = 0;

private:
  int FAccepted;
};

std::string WriteBehindPiece(int I) {
  // Sizes that vary, contents that tell the pieces apart.
  return std::string(size_t(1 + I * 37 % 5000), char('a' + I % 26));
}

std::string WriteBehindTextOf(TMemoryStream& S) {
  return std::string(reinterpret_cast<const char*>(S.GetMemory()), size_t(S.GetSize()));
}

} // namespace

// On its own thread and, pinned to one core, written at once: the same bytes, and the same
// failures.
TEST(WriteBehind, PiecesInOrderAndFailuresRaised) {
  for (const bool OneCore : {false, true}) {
    SCOPED_TRACE(OneCore ? "one core" : "own thread");
    std::optional<TOneCoreScope> Pin;
    if (OneCore) {
      Pin.emplace();
      ASSERT_TRUE(Pin->Pinned());
      ASSERT_EQ(UsableCores(), 1u);
    }
    TMemoryStream S;
    std::string Expected;
    {
      TWriteBehind W(S, 2);
      for (int I = 0; I < 300; ++I) {
        std::string P = W.NewPiece();
        P += WriteBehindPiece(I);
        Expected += P;
        W.Write(std::move(P));
      }
      W.Finish();
      EXPECT_EQ(WriteBehindTextOf(S), Expected);
    }

    // The third write fails: raised from a later Write or from Finish, and nothing after it
    // reaches the stream.
    TWriteBehindFullDisk Full(2);
    TWriteBehind W(Full, 1);
    EXPECT_THROW(
        {
          for (int I = 0; I < 50; ++I)
            W.Write(WriteBehindPiece(I));
          W.Finish();
        },
        EWriteError);
    EXPECT_EQ(Full.Calls, 3);
    EXPECT_EQ(WriteBehindTextOf(Full), WriteBehindPiece(0) + WriteBehindPiece(1));
    EXPECT_THROW(W.Finish(), EWriteError);
  }
}

// Left without Finish (a caller leaving by an exception): what was handed over is still
// written, and the thread ends.
TEST(WriteBehind, EndingWithoutFinishWritesWhatWasHandedOver) {
  TMemoryStream S;
  std::string Expected;
  {
    TWriteBehind W(S);
    for (int I = 0; I < 100; ++I) {
      Expected += WriteBehindPiece(I);
      W.Write(WriteBehindPiece(I));
    }
  }
  EXPECT_EQ(WriteBehindTextOf(S), Expected);
}
