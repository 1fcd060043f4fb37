// The exporter base: the options record, the save sequence, saving to files and raising errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ExportTestSupport.h"
#include "export/CADExport.h"
#include "export/PDFExport.h"
#include "foundation/kvConsts.h"
#include "platform/MessagePump.h"
#include "platform/SettingScope.h"
#include "platform/Streams.h"
#include "readers/cad/dxf/DXFImage.h"
#include "readers/cad/kvReadersInitialize.h"
#include "render/kvRenderInitialize.h"

namespace {

KV_DECLARE_EXCEPTION(ETestExportError, Exception);

// Writes its text, or raises after writing half of it.
class TTextExport : public TkvCADExport {
  KV_EXPORT_CLASS(TTextExport)
public:
  std::string Text = "exported";
  bool Fail = false;
  // RaiseIf and RaiseIfFmt raise the class returned here, which lets the tests tell the exporter's
  // own error from others.
  ExceptClass GetExportExceptionClass() const override {
    return &MakeExportException<ETestExportError>;
  }

protected:
  // With Fail set, half of the text is already in the stream when the error comes: 4 of the 8
  // bytes of "exported". The file tests need such a half-written output.
  void DoExport(TStream& S) override {
    S.WriteBuffer(Text.data(), int64_t(Text.size() / 2));
    RaiseIf(Fail, "body failed");
    // The size less the first half, so an odd length loses no byte: 7 gives 3 and 4.
    S.WriteBuffer(Text.data() + Text.size() / 2, int64_t(Text.size() - Text.size() / 2));
  }
};
KV_EXPORT_CLASS_IMPL(TTextExport)

struct TRecordedLog : TkvLogListener {
  // Not owned: the vector must outlive the listener.
  std::vector<TkvLogParam>* Calls;
  explicit TRecordedLog(std::vector<TkvLogParam>* A) : Calls(A) {}
  void LogOperation(const TkvLogParam& P) override { Calls->push_back(P); }
};

// Empties what an earlier run left, since the tests count the files in the folder.
std::filesystem::path TempFolder(const std::string& AName) {
  const auto P = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "export" / AName;
  std::filesystem::remove_all(P);
  std::filesystem::create_directories(P);
  return P;
}

// Binary, so the bytes come back without line-end conversion; a file that cannot be opened reads
// as empty.
std::string ReadFile(const std::filesystem::path& P) {
  std::ifstream In(P, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

size_t FilesIn(const std::filesystem::path& P) {
  size_t N = 0;
  for ([[maybe_unused]] const auto& E : std::filesystem::directory_iterator(P))
    ++N;
  return N;
}

} // namespace

TEST(ExportParams, DefaultRecord) {
  const TkvExportParams P = DefaultExportParams;
  EXPECT_EQ(P.Version, acR2004);
  EXPECT_EQ(P.PageWidth, 210.0);
  EXPECT_EQ(P.PageHeight, 297.0);
  EXPECT_EQ(P.Margin, 5.0);
  EXPECT_EQ(P.DrawMode, 0);
  EXPECT_EQ(P.BackgroundColor, 0xFFFFFF);
  EXPECT_EQ(P.DefaultColor, 0);
  EXPECT_EQ(P.NullWidth, 0.3);
  EXPECT_EQ(P.LineWeightScale, 0.0);
  EXPECT_TRUE(P.SaveLineWeight);
  EXPECT_EQ(P.Quality, 0.025);
  EXPECT_EQ(P.LayoutExportMode, int32_t(lemAllPaperSpaces));
  EXPECT_EQ(P.HPGLXScale, 40.0);
  EXPECT_TRUE(P.IsConvertImageToOLE);
  EXPECT_FALSE(P.UseVectorLineWeight);
  EXPECT_FALSE(P.UseExtentsFromPlotSettings);
  for (const std::string* S :
       {&P.LayoutNameExportMode, &P.Title, &P.Author, &P.Subjct, &P.Keywords, &P.LineWeights})
    EXPECT_TRUE(S->empty());
}

TEST(CADExport, BaseApplyParamsChangesNothingAndTheBodyWrites) {
  kvRenderInitialize();
  auto E = NewExport<TTextExport>(nullptr);
  TkvExportParams P = DefaultExportParams;
  P.Title = "changed";
  P.Version = acR12;
  E->ApplyParams(P);
  TMemoryStream S;
  E->SaveToStream(S);
  EXPECT_EQ(std::string(S.GetData().begin(), S.GetData().end()), "exported");
  EXPECT_EQ(E->GetClass(), &TTextExport::ClassInfo);
  EXPECT_EQ(E->GetClass()->Name, "TTextExport");
  // The class record creates an exporter by itself; the cast proves that the object is of the
  // registered class and not just of the base.
  auto Made = TTextExport::ClassInfo.Create(nullptr);
  EXPECT_NE(dynamic_cast<TTextExport*>(Made.get()), nullptr);
}

TEST(CADExport, SavesAreAnnouncedOnlyAfterABodyThatReturned) {
  std::vector<TkvLogParam> Calls;
  // Calls is declared before the scope and so is destroyed after it: the listener installed below
  // writes through a pointer to it.
  TSettingScope Listeners(LogListeners, {});
  LogListeners = std::make_unique<std::vector<std::unique_ptr<TkvLogListener>>>();
  LogListeners->push_back(std::make_unique<TRecordedLog>(&Calls));
  auto E = NewExport<TTextExport>(nullptr);
  TMemoryStream S;
  E->SaveToStream(S);
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Operation, loSave);
  EXPECT_EQ(Calls[0].Obj, &S);
  EXPECT_EQ(Calls[0].Id, 0u); // the base has no document
  EXPECT_TRUE(Calls[0].Info.empty());

  // The count stays at the one call of the first save, because a body that raised is not
  // announced.
  E->Fail = true;
  TMemoryStream F;
  EXPECT_THROW(E->SaveToStream(F), ETestExportError);
  EXPECT_EQ(Calls.size(), 1u);
}

TEST(CADExport, RaiseIfUsesTheExporterClassAndFormats) {
  auto E = NewExport<TTextExport>(nullptr);
  EXPECT_NO_THROW(E->RaiseIf(false, "x"));
  try {
    // Arguments come as texts, so %d takes "7" as it is, and %% gives one percent sign.
    E->RaiseIfFmt(true, "No handle: %s (%d%%)", {"LAYER", "7"});
    FAIL() << "nothing raised";
  } catch (const ETestExportError& X) {
    EXPECT_EQ(X.GetMessage(), "No handle: LAYER (7%)");
  }
  // A placeholder without an argument becomes empty text and raises nothing.
  EXPECT_EQ(FormatExportMessage("%s and %s", {"one"}), "one and ");
}

TEST(CADExport, ProgressWithoutAHandlerIsQuiet) {
  auto E = NewExport<TTextExport>(nullptr);
  // Before a handler is set the call must simply return; the same call is counted once below.
  EXPECT_NO_THROW(E->DoProgress(psRunning, 50));
  int Calls = 0;
  E->SetOnProgress([&](TPersistent* Sender, TProgressStage St, uint8_t Pc, bool Redraw,
                       const TRect&, const std::string& Msg) {
    ++Calls;
    EXPECT_EQ(Sender, E.get());
    EXPECT_EQ(St, psRunning);
    EXPECT_EQ(Pc, 50);
    EXPECT_FALSE(Redraw);
    EXPECT_TRUE(Msg.empty());
  });
  E->DoProgress(psRunning, 50);
  EXPECT_EQ(Calls, 1);
}

TEST(CADExport, SaveToFileReplacesTheTargetOnlyOnSuccess) {
  const auto Dir = TempFolder("save_to_file");
  const auto Target = Dir / "out.txt";
  { std::ofstream(Target, std::ios::binary) << "old bytes"; }
  auto E = NewExport<TTextExport>(nullptr);
  // The body fails after half of the text, so the old bytes can survive only if the output goes
  // elsewhere until it is complete.
  E->Fail = true;
  EXPECT_THROW(E->SaveToFile(Target.string()), ETestExportError);
  EXPECT_EQ(ReadFile(Target), "old bytes");
  EXPECT_EQ(FilesIn(Dir), 1u); // no temporary file stays

  // The same exporter saves again after its failure, so a failed save must not spoil it for the
  // next one.
  E->Fail = false;
  E->SaveToFile(Target.string());
  EXPECT_EQ(ReadFile(Target), "exported");
  EXPECT_EQ(FilesIn(Dir), 1u);

  // A failed first save leaves no file at all.
  E->Fail = true;
  const auto Fresh = Dir / "fresh.txt";
  EXPECT_THROW(E->SaveToFile(Fresh.string()), ETestExportError);
  EXPECT_FALSE(std::filesystem::exists(Fresh));
  // A folder that does not exist: the platform's creation error, before any step.
  EXPECT_THROW(E->SaveToFile((Dir / "missing" / "x.txt").string()), EFOpenError);
}

TEST(CADExport, AStoppedSaveKeepsTheOldFileAndSaysSo) {
  kvReadersInitialize();
  auto Source = NewCADImage<TkvCADdxfImage>();
  // Blocks seven deep, each inserting the next ten times: 10^8 lines.
  Source->LoadFromFile(KV_TEST_DATA_DIR "/render/nested_blocks_7.dxf");
  const auto Dir = TempFolder("stopped_save");
  const auto Target = Dir / "out.pdf";
  { std::ofstream(Target, std::ios::binary) << "old bytes"; }
  // Turns the outcome into text to compare. Only EkvDrawStopped is caught: another exception fails
  // the test, and "saved" means that the walk ran to its end.
  const auto SaveMessage = [&](TkvCADExport& E) -> std::string {
    try {
      E.SaveToFile(Target.string());
    } catch (const EkvDrawStopped& X) {
      return X.what();
    }
    return "saved";
  };
  {
    // By hand: a stop of the picture the export was made of reaches the export's clone, from
    // the event loop the walk lets run.
    auto E = NewExport<TkvPDFExport>(Source.get());
    int Pumps = 0;
    TProcessMessagesHookScope Hook([&] {
      // Stops at the second pump and not the first, so the walk has already gone on past one. The
      // count of 2 checked below shows that it pumped no more after the stop.
      if (++Pumps == 2) Source->StopDraw();
    });
    EXPECT_EQ(SaveMessage(*E), "The save was stopped");
    EXPECT_EQ(Pumps, 2);
  }
  {
    // By the budget of a save with nobody to stop it.
    auto E = NewExport<TkvPDFExport>(Source.get());
    // The budget is set on the export's own picture, not on Source. Its first number is the entity
    // limit that the message repeats.
    E->GetCADImage().SetDrawBudget({20000, 0});
    EXPECT_EQ(SaveMessage(*E), "The save was stopped: it met its limit of 20000 entities");
  }
  // Checked after both stopped saves: neither may change the target or leave a file beside it.
  EXPECT_EQ(ReadFile(Target), "old bytes");
  EXPECT_EQ(FilesIn(Dir), 1u);
}
