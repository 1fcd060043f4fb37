// The view's entry guard: a command that fails is reported the same way whether it ran at once or
// waited for a draw's end.
#include <QCoreApplication>

#include <optional>
#include <string>
#include <vector>

#include "NavigatorTestSupport.h"
#include "platform/Exception.h"

using namespace kvtest;

namespace {

// Collects the warnings Qt reports, for the scope's life.
class TWarningsScope {
public:
  TWarningsScope() : FOld(qInstallMessageHandler(&Collect)) { Current = this; }
  ~TWarningsScope() {
    qInstallMessageHandler(FOld);
    Current = nullptr;
  }
  TWarningsScope(const TWarningsScope&) = delete;
  TWarningsScope& operator=(const TWarningsScope&) = delete;
  std::vector<std::string> Warnings;

private:
  static void Collect(QtMsgType AType, const QMessageLogContext&, const QString& AText) {
    if (Current && AType == QtWarningMsg) Current->Warnings.push_back(AText.toStdString());
  }
  static inline TWarningsScope* Current = nullptr;
  QtMessageHandler FOld;
};

} // namespace

TEST(RunWhenIdle, AFailingCommandIsAWarningAtOnceAsAfterADraw) {
  auto View = MakeNavigator(200, 150);
  TkvCADImage* Img = SetDrawing(*View, true);
  for (const bool Drawing : {false, true}) {
    SCOPED_TRACE(Drawing ? "after a draw" : "at once");
    TWarningsScope Report;
    bool Ran = false;
    const auto Fail = [&Ran] {
      Ran = true;
      throw Exception("the command failed");
    };
    {
      // A walk of the picture runs meanwhile.
      std::optional<TkvStoppableWalkScope> Walk;
      if (Drawing) Walk.emplace(*Img);
      ASSERT_EQ(View->IsBusy(), Drawing);
      EXPECT_NO_THROW(View->RunWhenIdle(Fail));
      EXPECT_EQ(Ran, !Drawing);
    }
    // What waited runs at a turn of the event loop once the walk is over.
    for (int Turn = 0; Turn < 100 && !Ran; ++Turn)
      QCoreApplication::processEvents();
    EXPECT_TRUE(Ran);
    ASSERT_EQ(Report.Warnings.size(), 1u);
    EXPECT_NE(Report.Warnings[0].find("the command failed"), std::string::npos);
  }
}
