/*
 * Checks how a picture loads, saves and reports progress, how it sizes a metafile export, and what
 * its derived base classes set up. Two small subclasses take the place of a reader and of real
 * drawing: one notes the surroundings from inside LoadFromStream, the other the rectangles handed
 * to Draw. Message hook, tick source and screen metrics are replaced through scope objects, so
 * time and screen size are fixed numbers in the tests. Tests that call NewCADImage themselves run
 * kvRenderInitialize first; NewPicture does it for the others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "fonts/SHXFontList.h"
#include "model/DXFLayout.h"
#include "model/DXFLinks.h"
#include "model/PlotSettings.h"
#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "platform/Metafile.h"
#include "platform/Paths.h"
#include "platform/Streams.h"
#include "render/CADImageBases.h"

namespace {

// A reader picture that notes what it sees while it reads, and may fail.
class TTestReaderImage : public TkvCADImage {
public:
  bool Fail = false;
  // Noted inside the read, because the folder is current only for that time and could not be
  // checked afterwards.
  std::string Folder, DocName, FirstSHXFolder;
  void LoadFromStream(TStream& S) override {
    Folder = GetCurrentFolder();
    DocName = GetConverter()->GetFileName();
    if (TkvSHXFontList* F = GetConverter()->GetSHXFonts(); F && !F->GetSearchPath().empty())
      FirstSHXFolder = F->GetSearchPath().front();
    // Set before the throw, so that a failing read leaves a source behind which LoadFromFile then
    // has to drop.
    GetConverter()->SetSourceStream(S);
    if (Fail) throw std::runtime_error("bad file");
  }
};

// A picture that records where it is asked to draw.
class TDrawProbe : public TkvCADImage {
public:
  std::vector<TRect> Rects;
  std::vector<bool> Recording;
  // Does not call the base class, so nothing is painted. Whether the DC is recording is asked
  // here, while the export is still under way.
  void Draw(TDC& DC, const TRect& Rect) override {
    Rects.push_back(Rect);
    Recording.push_back(DC.IsRecording());
  }
};

// Counts message pumps through the process-wide hook and puts the earlier hook back at the end.
// The hook holds this object's address, so the counter must not be copied or moved while
// installed.
class TPumpCounter {
public:
  int Count = 0;
  TPumpCounter() : FSaved(SetProcessMessagesHook([this] { ++Count; })) {}
  ~TPumpCounter() { SetProcessMessagesHook(std::move(FSaved)); }

private:
  TProcessMessagesHook FSaved;
};

struct TTempFolder {
  std::filesystem::path Path;
  TTempFolder() {
    // Process id and tick count together keep test programs running side by side out of each
    // other's folders.
    Path = std::filesystem::temp_directory_path() /
           ("kv_load_" + std::to_string(::getpid()) + "_" + std::to_string(GetTickCount64()));
    std::filesystem::create_directories(Path);
  }
  ~TTempFolder() {
    std::error_code E;
    // The overload with an error code does not throw, which a destructor must not do; a folder
    // that cannot be removed is left behind.
    std::filesystem::remove_all(Path, E);
  }
  std::string Write(const std::string& Name, const std::string& Bytes) const {
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before its path is returned.
    std::ofstream(Path / Name, std::ios::binary) << Bytes;
    return (Path / Name).string();
  }
};

} // namespace

TEST(Load, TheFileFolderIsCurrentDuringTheReadAndRestoredAfterwards) {
  kvRenderInitialize();
  TTempFolder Dir;
  const std::string File = Dir.Write("drawing.tst", "0\nEOF\n");
  const std::string Before = GetCurrentFolder();
  for (bool Fail : {false, true}) {
    SCOPED_TRACE(Fail ? "failing read" : "read");
    auto P = NewCADImage<TTestReaderImage>();
    P->Fail = Fail;
    if (Fail)
      EXPECT_THROW(P->LoadFromFile(File), std::runtime_error);
    else
      P->LoadFromFile(File);
    // Compared with the canonical path, since the temporary directory may itself be reached
    // through a symbolic link.
    EXPECT_EQ(P->Folder, std::filesystem::canonical(Dir.Path).string());
    // The document knows the bare file name, whereas the picture keeps the path as it was passed
    // in, even after a failed read.
    EXPECT_EQ(P->DocName, "drawing.tst");
    EXPECT_EQ(P->FirstSHXFolder, P->Folder);
    EXPECT_EQ(P->GetFileName(), File);
    EXPECT_EQ(GetCurrentFolder(), Before);
    // A failed read drops the source; a good one keeps it for saving.
    EXPECT_EQ(P->GetConverter()->GetSource() == nullptr, Fail);
  }
}

// Unlike a read that fails midway, which leaves the file name set, a file that cannot be opened
// must leave the name empty.
TEST(Load, AMissingFileChangesNothing) {
  kvRenderInitialize();
  auto P = NewCADImage<TTestReaderImage>();
  const std::string Before = GetCurrentFolder();
  EXPECT_ANY_THROW(P->LoadFromFile("/no/such/folder/x.tst"));
  EXPECT_EQ(GetCurrentFolder(), Before);
  EXPECT_TRUE(P->GetFileName().empty());
}

TEST(Load, SavingWritesTheSourceOrNothing) {
  kvRenderInitialize();
  TTempFolder Dir;
  auto P = NewCADImage<TTestReaderImage>();
  TMemoryStream Out;
  // Nothing has been loaded, so there is no source to copy. The stream stays empty and can take
  // the second save from its start.
  P->SaveToStream(Out);
  EXPECT_EQ(Out.GetSize(), 0);
  P->LoadFromFile(Dir.Write("a.tst", "bytes of the file"));
  P->SaveToStream(Out);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Out.GetMemory()), size_t(Out.GetSize())),
            "bytes of the file");
}

TEST(Load, ProgressPumpsOncePerBucketWhileRunning) {
  TPicturePtr P = NewPicture();
  // Buckets are 256 ticks wide and the clock starts on the edge of bucket 1000. Adding 256 enters
  // bucket 1001, adding 255 reaches its last tick and adding 1 enters bucket 1002. Two of the four
  // running calls therefore get through, which with the start and the end makes four pumps.
  uint64_t Now = 1000 * 256;
  TTickSourceScope Clock([&Now] { return Now; });
  TPumpCounter Pump;
  std::vector<TProgressStage> Seen;
  P->SetOnProgress([&](TGraphic*, TProgressStage S, uint8_t, bool, const TRect&,
                       const std::string&) { Seen.push_back(S); });
  P->DoProgress(psStarting, 0, 10);
  P->DoProgress(psRunning, 1, 10); // the bucket of the start: nothing
  Now += 256;
  P->DoProgress(psRunning, 2, 10);
  Now += 255; // still that bucket
  P->DoProgress(psRunning, 3, 10);
  P->DoProgress(psEnding, 10, 10); // always
  Now += 1;
  P->DoProgress(psRunning, 4, 10);
  EXPECT_EQ(Pump.Count, 4);
  EXPECT_EQ(Seen, (std::vector<TProgressStage>{psStarting, psRunning, psEnding, psRunning}));

  // With message processing off even the start, which otherwise always passes, reaches neither the
  // handler nor the pump.
  P->SetIsProcessMessages(false);
  Seen.clear();
  P->DoProgress(psStarting, 0, 10);
  EXPECT_TRUE(Seen.empty());
  EXPECT_EQ(Pump.Count, 4);
}

TEST(Load, ReadEventsReportTheDocumentsPosition) {
  TPicturePtr P = NewPicture();
  std::vector<std::pair<TProgressStage, std::string>> Seen;
  P->GetConverter()->AfterRead()(nullptr); // no progress handler: nothing, not even the text
  EXPECT_TRUE(P->GetProgressMessage().empty());
  P->SetOnProgress([&](TGraphic*, TProgressStage S, uint8_t, bool, const TRect&,
                       const std::string& M) { Seen.emplace_back(S, M); });
  // The second BeforeRead shows that the text emptied by AfterRead is set again for the next read.
  P->GetConverter()->BeforeRead()(nullptr);
  P->GetConverter()->AfterRead()(nullptr);
  P->GetConverter()->BeforeRead()(nullptr);
  ASSERT_EQ(Seen.size(), 3u);
  EXPECT_EQ(Seen[1].first, psEnding);
  EXPECT_EQ(Seen[1].second, "");
  EXPECT_EQ(Seen[2].second, "Loading entities...");
}

TEST(Load, ACopyKeepsTheDocumentButNotTheEvents) {
  TPicturePtr A = NewPicture();
  TPicturePtr B = NewPicture();
  B->Assign(*A);
  TkvDXFConverter* Doc = A->GetConverter();
  // Both pictures share one document, so Doc stays valid through B. A handler left in it would now
  // refer to the freed picture.
  A.reset();
  // The events of the freed picture are gone with it.
  EXPECT_FALSE(Doc->BeforeRead());
  EXPECT_EQ(B->GetConverter(), Doc);
}

TEST(Metafile, ExportSizesFollowTheScreen) {
  kvRenderInitialize();
  {
    TScreenMetricsScope Screen({{1920, 1080}, {480, 270}}); // 0.25 mm per pixel
    auto P = NewCADImage<TDrawProbe>();
    auto M = P->ExportToMetafile(100000, 50000);
    ASSERT_EQ(P->Rects.size(), 1u);
    // Sizes are in hundredths of a millimetre: 100000 is 1000 mm, and at 0.25 mm per pixel that
    // makes 4000 pixels; 50000 makes 2000.
    EXPECT_EQ(P->Rects[0], (TRect{0, 0, 4000, 2000}));
    EXPECT_TRUE(P->Recording[0]);
    EXPECT_EQ(M->GetMMWidth(), 100000);
    EXPECT_EQ(M->GetMMHeight(), 50000);
  }
  {
    // Beyond what the screen's pixels can number: the limit 0.01 x 3276500, in proportion.
    TScreenMetricsScope Screen({{1000, 1000}, {10, 10}});
    auto P = NewCADImage<TDrawProbe>();
    auto M = P->ExportToMetafile(100000, 50000);
    // The width is cut from 100000 to 32765 and the height shrinks by the same factor, from 50000
    // to 16382.5, which ends as 16382. One pixel is one unit on this screen, so the rectangle has
    // the same numbers.
    EXPECT_EQ(M->GetMMWidth(), 32765);
    EXPECT_EQ(M->GetMMHeight(), 16382);
    EXPECT_EQ(P->Rects.back(), (TRect{0, 0, 32765, 16382}));
  }
  TScreenMetricsScope Screen({{1000, 1000}, {2000, 2000}}); // 2 mm per pixel
  auto P = NewCADImage<TDrawProbe>();
  P->SetExtents({0, 1, 0, 1000, 0, 0}, false); // a wide drawing
  auto M = P->ExportToMetafile(5000000);
  // The limit from the screen would be 2 x 3276500 = 6553000, above the 5000000 asked for, so a
  // fixed upper bound applies here. Only a width was given, and the height follows from the
  // picture's proportions.
  EXPECT_EQ(M->GetMMWidth(), 3276700);
  EXPECT_EQ(M->GetMMHeight(), int32_t(std::nearbyint(3276700.0 * P->GetHeight() / P->GetWidth())));
  EXPECT_FALSE(P->GetConverting());
}

TEST(Metafile, UnitSizeIsThePowerOfTenAbove) {
  // The result lies strictly above the value, so 1 gives 10 and not 1. Zero and negative values,
  // which have no logarithm, give 1.
  const std::vector<std::pair<double, double>> Cases = {
      {0.00347, 0.01}, {12.5, 100}, {347, 1000}, {1, 10}, {0.5, 1}, {0, 1}, {-3, 1}};
  for (auto [U, Expected] : Cases)
    EXPECT_NEAR(MetafileUnitSize(U), Expected, Expected * 1e-12) << U;
}

TEST(PictureBases, HandlesWeightsAndPlotSettings) {
  kvRenderInitialize();
  auto H = NewCADImage<TkvImageWithHandles>();
  auto V = NewCADImage<TkvVectorImage>();
  EXPECT_TRUE(H->GetConverter()->GetMapEntities()->HasGeneratedList());
  EXPECT_FALSE(V->GetConverter()->GetMapEntities()->HasGeneratedList());

  // ScaleLineWeight changes its argument in place. The vector picture leaves 20 as it is, so the
  // same variable can then serve the picture with handles.
  double W = 20;
  V->ScaleLineWeight(W);
  EXPECT_EQ(W, 20);
  H->ScaleLineWeight(W);
  EXPECT_EQ(W, 8.875);

  // The two base classes choose opposite settings, and in each just one of the two flags is on.
  V->SetDefaultViewModePlotSettings();
  EXPECT_FALSE(V->GetShowPlotSetting());
  EXPECT_TRUE(V->GetShowPlotForModel());
  H->SetDefaultViewModePlotSettings();
  EXPECT_TRUE(H->GetShowPlotSetting());
  EXPECT_FALSE(H->GetShowPlotForModel());

  TkvDXFLayout* L0 = V->GetLayout(0);
  TkvDXFLayout* L1 = V->GetLayout(1);
  ASSERT_TRUE(L0 && L1 && L0->GetPlotSettings() && L1->GetPlotSettings());
  L0->GetPlotSettings()->SetPlotPaperSize({210, 297});
  // A paper width of zero counts as not set, so InitPlotSettings has to supply one, while the
  // complete size of the first layout must survive.
  L1->GetPlotSettings()->SetPlotPaperSize({0, 297});
  V->InitPlotSettings(true);
  EXPECT_EQ(L0->GetPlotSettings()->GetPlotPaperSize().X, 210);
  EXPECT_NE(L1->GetPlotSettings()->GetPlotPaperSize().X, 0);
}
