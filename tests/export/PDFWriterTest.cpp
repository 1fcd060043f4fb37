// The PDF writer: objects and pages, the cross-reference table, content operators, page
// placement, quality, images and the information dictionary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "PlotWriterTestSupport.h"
#include "TestSupport.h"
#include "export/PDFExport.h"
#include "model/PlotSettings.h"
#include "platform/Bitmap.h"
#include "platform/Numbers.h"

using namespace kvtest;

namespace {

using TPdfFed = TFedExport<TkvPDFExport>;

// Keeps the whole PDF by its size, since the compressed streams may hold zero bytes that would end
// a C string. The tests that look at the pages or the quality read them from the export after this
// call.
std::string PdfSave(TkvCADExport& E) {
  TMemoryStream S;
  E.SaveToStream(S);
  return std::string(reinterpret_cast<const char*>(S.GetMemory()), size_t(S.GetSize()));
}

// The decoded data of the stream of object N.
std::string PdfStreamOf(const std::string& APdf, int32_t N) {
  // The line break before the number keeps a search for object 5 from stopping inside "15 0 obj".
  const size_t Obj = APdf.find("\r\n" + std::to_string(N) + " 0 obj\r\n");
  if (Obj == std::string::npos) return "<no object>";
  std::smatch M;
  // The object's dictionary has to end within these 4096 bytes. N must be an object with a stream,
  // as the search would otherwise run on into the object that follows.
  const std::string Tail = APdf.substr(Obj, 4096);
  // /Length has to be the last key, directly before the end of the dictionary.
  if (!std::regex_search(Tail, M, std::regex("/Length ([0-9]+)\r\n>>\r\nstream\r\n")))
    return "<no stream>";
  // The match position counts from the start of Tail, that is from Obj, so both are added to get
  // the place of the first data byte in APdf.
  const size_t From = Obj + size_t(M.position(0) + M.length(0));
  const size_t Len = std::stoul(M[1]);
  // This holds the written length to the exact byte: the eleven characters of the line break and
  // "endstream" must follow the data at once.
  if (APdf.compare(From + Len, 11, "\r\nendstream") != 0) return "<bad length>";
  TMemoryStream Out;
  // zlib: a two-byte header, then raw deflate data.
  InflateRaw(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(APdf.data()) + From + 2, Len - 2),
      int64_t(1) << 26, Out);
  return std::string(reinterpret_cast<const char*>(Out.GetMemory()), size_t(Out.GetSize()));
}

// Splits at CR LF. The last line counts with or without its line break, so text ending in one
// gives no empty line after it, and empty text gives no lines. An error text of PdfStreamOf comes
// through as a single line and shows up in the failed comparison.
std::vector<std::string> PdfLines(const std::string& AText) {
  std::vector<std::string> R;
  size_t At = 0;
  while (At < AText.size()) {
    size_t E = AText.find("\r\n", At);
    if (E == std::string::npos) E = AText.size();
    R.push_back(AText.substr(At, E - At));
    At = E + 2;
  }
  return R;
}

} // namespace

// Fixes the numbering that the other tests rely on: 1 is the root, 2 the page list, 3 the
// information dictionary, then a page and its content stream for each layout (4 and 5, 6 and 7),
// and the shared resources last, here 8. With one page the contents are still object 5, but the
// resources move to 6.
TEST(PDFWriter, TwoLayoutsObjectsXrefAndTrailer) {
  auto P = NewDiagonal(true);
  auto E = NewExport<TkvPDFExport>(P.get());
  EXPECT_EQ(E->GetLayoutExportMode(), lemAllPaperSpaces);
  const std::string Pdf = PdfSave(*E);
  EXPECT_EQ(E->GetLayoutsCount(), 2);
  ASSERT_EQ(Pdf.substr(0, 10), "%PDF-1.4\r\n");
  // The file ends with the marker itself, with no line break after it.
  EXPECT_EQ(Pdf.substr(Pdf.size() - 5), "%%EOF");
  EXPECT_NE(Pdf.find("/Kids\r\n[4 0 R 6 0 R]\r\n/Count 2\r\n"), std::string::npos);
  for (const char* S :
       {"4 0 obj\r\n<< /Type /Page\r\n/Parent 2 0 R\r\n/MediaBox [0 0 595.28 841.89]"
        "\r\n/Contents 5 0 R\r\n/Resources 8 0 R\r\n>>",
        "6 0 obj\r\n<< /Type /Page\r\n/Parent 2 0 R\r\n/MediaBox [0 0 595.28 "
        "841.89]\r\n/Contents 7 0 R\r\n/Resources 8 0 R\r\n>>",
        "8 0 obj\r\n<<\r\n/XObject\r\n<<\r\n>>\r\n>>\r\nendobj"})
    EXPECT_NE(Pdf.find(S), std::string::npos) << S;

  // The table: where startxref points, "0 9", the free entry, then one 20-byte entry per object
  // holding the exact offset of its "N 0 obj".
  const size_t StartXref = Pdf.rfind("startxref\r\n");
  ASSERT_NE(StartXref, std::string::npos);
  // "startxref" and its line break take 11 characters; stoul reads the digits after them and stops
  // at the next line break.
  const size_t Xref = std::stoul(Pdf.substr(StartXref + 11));
  ASSERT_EQ(Pdf.compare(Xref, 6, "xref\r\n"), 0);
  // Nine entries starting at object 0: the free one and objects 1 to 8.
  ASSERT_EQ(Pdf.compare(Xref + 6, 5, "0 9\r\n"), 0);
  // Skips "xref" with its line break (6) and "0 9" with its own (5). Entry N then starts at Xref +
  // 11 + 20 * N.
  size_t At = Xref + 11;
  EXPECT_EQ(Pdf.substr(At, 20), "0000000000 65535 f\r\n");
  for (int32_t N = 1; N <= 8; ++N) {
    At += 20;
    const std::string Entry = Pdf.substr(At, 20);
    ASSERT_TRUE(std::regex_match(Entry, std::regex("[0-9]{10} 00000 n\r\n"))) << Entry;
    const size_t Offset = std::stoul(Entry.substr(0, 10));
    // The length is that of the number plus the six characters of " 0 obj".
    EXPECT_EQ(Pdf.compare(Offset, std::to_string(N).size() + 6, std::to_string(N) + " 0 obj"), 0)
        << N;
  }
  // At still stands on the entry of object 8, so the trailer must start right where the table
  // ends.
  EXPECT_EQ(Pdf.compare(At + 20, 9, "trailer\r\n"), 0);
  EXPECT_NE(Pdf.find("trailer\r\n<< /Size 9\r\n/Root 1 0 R\r\n/Info 3 0 R\r\n>>"),
            std::string::npos);
  // The pages' content streams inflate to path operators.
  EXPECT_NE(PdfStreamOf(Pdf, 5).find(" m\r\n"), std::string::npos) << PdfStreamOf(Pdf, 5);
  EXPECT_NE(PdfStreamOf(Pdf, 7).find(" l\r\nS\r\n"), std::string::npos);
}

// Each case feeds drawing calls straight to the writer and compares the whole content stream that
// results. At a quality of 0.025 points a unit, {100, 200} becomes "2.50 5.00"; the expected lines
// keep Y as it is given.
TEST(PDFWriter, ContentOperators) {
  const TPoint Two[] = {{100, 200}, {300, 400}};
  // The first three points coincide, so the count passed with this array decides the case: 2 or 3
  // make a dot, 4 make a line from 2.50 to 3.50.
  const TPoint Same[] = {{100, 200}, {100, 200}, {100, 200}, {140, 200}};
  const TPoint Tri[] = {{0, 0}, {40, 0}, {40, 40}};
  // Splits Parts into runs of 3, 0 and 2 points. The empty run in the middle must neither write
  // anything nor shift the points of the last one.
  const int32_t Counts[] = {3, 0, 2};
  const TPoint Parts[] = {{0, 0}, {40, 0}, {40, 40}, {4, 4}, {8, 8}};
  struct TCase {
    const char* Name;
    std::function<void(TPdfFed&)> Feed;
    std::vector<std::string> Lines; // after the page's first colour lines
  };
  const TCase Cases[] = {
      {"polyline, 0.5 pt pen",
       [&](TPdfFed& E) {
         // The pen width is in points already and is not scaled by the quality: 0.5 is written as
         // "0.50 w", and the width goes back to 0 after the stroke.
         E.ExpSetPenWidth(0.5);
         E.ExpPolyline(Two, 2);
       },
       {"0.50 w", "2.50 5.00 m", "7.50 10.00 l", "S", "0 w"}},
      {"zero pens: the page's first width only",
       [&](TPdfFed& E) {
         // Two equal calls show that the width is written once and not repeated while it stays the
         // same.
         E.ExpPolyline(Two, 2);
         E.ExpPolyline(Two, 2);
       },
       {"0.00 w", "2.50 5.00 m", "7.50 10.00 l", "S", "2.50 5.00 m", "7.50 10.00 l", "S"}},
      {"a path of one point: a dot with round caps; repeated points of longer paths skipped",
       [&](TPdfFed& E) {
         // A line of no length paints nothing with flat caps, so the dot needs round caps ("1 J")
         // around its stroke, and "0 J" after it keeps them off later lines.
         E.ExpPolyline(Same, 2);
         E.ExpPolyline(Same, 3);
         E.ExpPolyline(Same, 4);
       },
       {"1 J", "0.00 w", "2.50 5.00 m", "2.50 5.00 l", "S", "0 J", "1 J", "2.50 5.00 m",
        "2.50 5.00 l", "S", "0 J", "2.50 5.00 m", "3.50 5.00 l", "S"}},
      {"poly-polyline of one point: one dot; a part of no length in a longer one: no dot",
       [&](TPdfFed& E) {
         // The first counts cover three equal points, which give one dot for both parts together.
         // The second make a part of no length and a real one; the former is written without round
         // caps and so leaves no dot.
         const int32_t SameCounts[] = {2, 1}, SomeCounts[] = {2, 2};
         E.ExpPolyPolyline(Same, SameCounts, 2);
         E.ExpPolyPolyline(Same, SomeCounts, 2);
       },
       {"1 J", "0.00 w", "2.50 5.00 m", "2.50 5.00 l", "S", "0 J", "2.50 5.00 m", "2.50 5.00 l",
        "S", "2.50 5.00 m", "3.50 5.00 l", "S"}},
      {"polygon: a fill alone",
       [&](TPdfFed& E) { E.ExpPolygon(Tri, 3); },
       {"0.00 w", "0.00 0.00 m", "1.00 0.00 l", "1.00 1.00 l", "f"}},
      {"poly-polygon: even-odd, empty part skipped",
       [&](TPdfFed& E) { E.ExpPolyPolygon(Parts, Counts, 3); },
       {"0.00 w", "0.00 0.00 m", "1.00 0.00 l", "1.00 1.00 l", "h", "0.10 0.10 m", "0.20 0.20 l",
        "h", "f*"}},
      {"poly-polyline: each part stroked",
       [&](TPdfFed& E) { E.ExpPolyPolyline(Parts, Counts, 3); },
       {"0.00 w", "0.00 0.00 m", "1.00 0.00 l", "1.00 1.00 l", "S", "0.10 0.10 m", "0.20 0.20 l",
        "S"}},
      {"fill and clip rectangles, save and restore",
       [&](TPdfFed& E) {
         // The second rectangle runs from 100 down to 80 in Y, and its height is written negative,
         // -20 * 0.025 = -0.50, not turned round. "Q" also takes the colours back to those at "q",
         // and the expected lines have both written again after it.
         const TRect R[] = {{0, 0, 40, 20}, {100, 100, 120, 80}};
         E.ExpSaveDC();
         E.ExpClipRgn(R, 2);
         E.ExpFillRgn(R, 1);
         E.ExpRestoreDC();
       },
       {"q", "0.00 0.00 1.00 0.50 re", "2.50 2.50 0.50 -0.50 re", "W n", "0.00 0.00 1.00 0.50 re",
        "f", "Q", "1.00 0.00 0.00 RG", "0.00 1.00 0.00 rg"}},
  };
  auto P = NewDiagonal();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A new export for each case, because what was last written, such as the first width, would
    // otherwise carry over from the case before.
    auto E = NewExport<TPdfFed>(P.get());
    E->SetQuality(0.025);
    E->Body = [&](TPdfFed& F, int32_t) {
      // The low byte of a TColor is red, so 0x0000FF is expected as "1.00 0.00 0.00". The pen sets
      // the stroke colour (RG), the brush the fill colour (rg).
      F.ExpSetColor(0x0000FF, ctPen);
      F.ExpSetColor(0x00FF00, ctBrush);
      C.Feed(F);
    };
    std::vector<std::string> Lines = PdfLines(PdfStreamOf(PdfSave(*E), 5));
    // Stops here when the stream is missing or too short, since the comparison below starts at the
    // third line.
    ASSERT_GE(Lines.size(), 2u);
    EXPECT_EQ(Lines[0], "1.00 0.00 0.00 RG");
    EXPECT_EQ(Lines[1], "0.00 1.00 0.00 rg");
    EXPECT_EQ(std::vector<std::string>(Lines.begin() + 2, Lines.end()), C.Lines);
  }
}

TEST(PDFWriter, BackgroundRectangleOnlyWhenNotWhite) {
  auto P = NewDiagonal();
  for (const TColor Bg : {TColor(0xFFFFFF), TColor(0x804020)}) {
    SCOPED_TRACE(Bg);
    auto E = NewExport<TkvPDFExport>(P.get());
    TkvExportParams Params = DefaultExportParams;
    Params.BackgroundColor = int32_t(Bg);
    E->ApplyParams(Params);
    const std::vector<std::string> Lines = PdfLines(PdfStreamOf(PdfSave(*E), 5));
    ASSERT_GE(Lines.size(), 3u);
    if (Bg == 0xFFFFFF) {
      EXPECT_EQ(std::count_if(Lines.begin(), Lines.end(),
                              [](const std::string& L) { return L.ends_with(" re"); }),
                0);
    } else {
      // The whole A4 page.
      const double Q = E->GetQuality();
      // 0x804020 read from the low byte up: 0x20 / 255 = 0.13 red, 0x40 / 255 = 0.25 green, 0x80 /
      // 255 = 0.50 blue.
      EXPECT_EQ(Lines[0], "0.13 0.25 0.50 rg");
      double X, Y, W, H;
      // sscanf counts the four numbers only. The page size is a whole number of units, so width
      // and height may be off by up to one unit, which is Q points.
      ASSERT_EQ(std::sscanf(Lines[1].c_str(), "%lf %lf %lf %lf re", &X, &Y, &W, &H), 4) << Lines[1];
      EXPECT_EQ(X, 0);
      EXPECT_EQ(Y, 0);
      EXPECT_NEAR(W, 595.28, Q);
      EXPECT_NEAR(H, 841.89, Q);
      EXPECT_EQ(Lines[2], "f");
    }
  }
}

TEST(PDFWriter, PagePlacementAndQuality) {
  // A4 less 5 mm margins, centred: a 200 x 100 drawing spans the width.
  {
    auto P = NewDiagonal();
    P->SetIsWithoutBorder(true);
    auto E = NewExport<TkvPDFExport>(P.get());
    E->SetIsWithoutBorder(true);
    E->ApplyParams(DefaultExportParams);
    EXPECT_DOUBLE_EQ(E->GetQuality(), 0.025); // not thin
    PdfSave(*E);
    ASSERT_EQ(E->GetPages().size(), 1u);
    const TRect T = E->GetPages()[0].Target;
    // A unit is Q points and a point is 25.4 / 72 mm, so at 0.025 a unit is about 0.0088 mm.
    const double Q = E->GetQuality(), MMPerUnit = Q * 25.4 / 72;
    // The width is 210 - 2 * 5 = 200 mm, the height follows from the drawing's 2 to 1 shape, and
    // the centre is that of the page, 105 by 148.5 mm.
    EXPECT_NEAR((T.Right - T.Left) * MMPerUnit, 200, 0.05);
    EXPECT_NEAR((T.Bottom - T.Top) * MMPerUnit, 100, 0.05);
    EXPECT_NEAR((T.Left + T.Right) / 2 * MMPerUnit, 105, 0.05);
    EXPECT_NEAR((T.Top + T.Bottom) / 2 * MMPerUnit, 148.5, 0.05);
  }
  // A thin drawing gets finer units: its short side spans about 3000 of them.
  {
    kvRenderInitialize();
    auto P = NewCADImage<TkvCADImage>();
    TkvDXFConverter* Doc = P->GetConverter();
    AddLine(Doc, Doc->GetLayout(0), {0, 0, 0}, {1000, 10, 0});
    P->SetCurrentLayout(Doc->GetLayout(0));
    P->SetIsWithoutBorder(true);
    P->GetExtents();
    auto E = NewExport<TkvPDFExport>(P.get());
    E->ApplyParams(DefaultExportParams);
    EXPECT_LT(E->GetQuality(), 0.025 / 10);
    // The A4 page less its margins, 287 mm, in the new units.
    E->SetXSize(int32_t(std::lround(287 / E->GetQuality())));
    TRect R;
    E->GetExportRect(R);
    EXPECT_NEAR(std::min(R.Right - R.Left, R.Bottom - R.Top), 3000, 30);
  }
  // A line along X has no height: the quality stays, and a quality of 0 given by hand is the
  // default's again at the save (every point would be 0).
  {
    kvRenderInitialize();
    auto P = NewCADImage<TkvCADImage>();
    TkvDXFConverter* Doc = P->GetConverter();
    AddLine(Doc, Doc->GetLayout(0), {0, 0, 0}, {100, 0, 0});
    P->SetCurrentLayout(Doc->GetLayout(0));
    P->SetIsWithoutBorder(true);
    P->GetExtents();
    auto E = NewExport<TkvPDFExport>(P.get());
    E->SetIsWithoutBorder(true);
    E->ApplyParams(DefaultExportParams);
    EXPECT_DOUBLE_EQ(E->GetQuality(), 0.025);
    // Set after ApplyParams, which works out a quality of its own and would replace the zero
    // before the save could meet it.
    E->SetQuality(0);
    const std::string Pdf = PdfSave(*E);
    EXPECT_DOUBLE_EQ(E->GetQuality(), 0.025);
    EXPECT_NE(PdfStreamOf(Pdf, 5).find(" l\r\nS\r\n"), std::string::npos);
  }
  // Plot settings at 90 degrees on 297 x 210 paper: a 210 x 297 page, no margins, not centred.
  {
    auto P = NewDiagonal(true);
    TkvDXFLayout* Paper = P->GetConverter()->GetLayout(1);
    TkvDXFPlotSettings* PS = Paper->GetPlotSettings();
    ASSERT_NE(PS, nullptr);
    // The paper size is given before rotation; the quarter turn swaps its sides.
    PS->SetPlotPaperSize({297, 210});
    PS->SetPlotRotation(pr90DegreesCounterCW);
    auto E = NewExport<TkvPDFExport>(P.get());
    TkvExportParams Params = DefaultExportParams;
    Params.UseExtentsFromPlotSettings = true;
    // A page size unlike the plot paper tells which source each page took: 400 x 300 mm is 1133.86
    // x 850.39 points, expected for the model only.
    Params.PageWidth = 400;
    Params.PageHeight = 300;
    E->ApplyParams(Params);
    const std::string Pdf = PdfSave(*E);
    ASSERT_EQ(E->GetPages().size(), 2u);
    EXPECT_DOUBLE_EQ(E->GetPages()[1].Width, 210);
    EXPECT_DOUBLE_EQ(E->GetPages()[1].Height, 297);
    EXPECT_NE(Pdf.find("6 0 obj\r\n<< /Type /Page\r\n/Parent 2 0 R\r\n/MediaBox [0 0 595.28 "
                       "841.89]"),
              std::string::npos);
    // The model has no plot paper: the user's page.
    EXPECT_NE(Pdf.find("4 0 obj\r\n<< /Type /Page\r\n/Parent 2 0 R\r\n/MediaBox [0 0 1133.86 "
                       "850.39]"),
              std::string::npos);
    const TRect T = E->GetPages()[1].Target;
    EXPECT_EQ(T.Left, 0);
    EXPECT_EQ(T.Top, 0);
  }
}

// Plain ASCII is written as it is, with a backslash before parentheses and backslashes. Other text
// becomes big-endian UTF-16 after the byte order mark FE FF (\376\377), its bytes in octal where
// they do not print: the accented e, U+00E9, is \000\351. An outside tool then has to read the
// same strings back.
TEST(PDFWriter, InformationStringsEscapedAndReadBack) {
  auto P = NewDiagonal();
  auto E = NewExport<TkvPDFExport>(P.get());
  TkvExportParams Params = DefaultExportParams;
  Params.Title = "Plan (a) \\ b";
  Params.Author = "Ren\xC3\xA9 (x)";
  Params.Subjct = "";
  Params.Keywords = "k";
  E->ApplyParams(Params);
  const std::string Pdf = PdfSave(*E);
  EXPECT_NE(Pdf.find("/Title(Plan \\(a\\) \\\\ b)\r\n"), std::string::npos);
  EXPECT_NE(Pdf.find("/Author(\\376\\377\\000R\\000e\\000n\\000\\351\\000 \\000\\(\\000x\\000\\))"),
            std::string::npos);
  EXPECT_NE(Pdf.find("/Creator(Quarnelworks)\r\n/Producer(Quarnelworks)\r\n/Subject()\r\n"
                     "/Keywords(k)\r\n"),
            std::string::npos);
  // A missing tool fails the test instead of skipping it, so the reading back cannot drop out
  // unnoticed.
  if (std::system("command -v qpdf >/dev/null 2>&1") != 0) GTEST_FAIL() << "qpdf is missing";
  const std::filesystem::path File =
      std::filesystem::path(KV_TEST_OUTPUT_DIR) / "pdf_information.pdf";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // qpdf opens it. Binary mode keeps the offsets of the cross-reference table true.
  std::ofstream(File, std::ios::binary).write(Pdf.data(), std::streamsize(Pdf.size()));
  EXPECT_EQ(std::system(("qpdf --check '" + File.string() + "' >/dev/null 2>&1").c_str()), 0);
  const std::string Json =
      kvtest::RunCommand("qpdf --json --json-key=qpdf '" + File.string() + "'").Text;
  // qpdf puts "u:" before a text string it has decoded; the doubled backslash is JSON's own escape
  // for the single one in the title.
  EXPECT_NE(Json.find("\"/Title\": \"u:Plan (a) \\\\ b\""), std::string::npos) << Json;
  EXPECT_NE(Json.find("\"/Author\": \"u:Ren\xC3\xA9 (x)\""), std::string::npos) << Json;
}

// Feeds three images to one page and follows each to its object, its samples and its drawing
// operators: 24-bit colour, a 4-bit palette, and one too narrow to be written.
TEST(PDFWriter, ImagesAsXObjects) {
  TBitmap Rgb;
  Rgb.SetPixelFormat(pf24bit);
  Rgb.SetSize(7, 6);
  // Every pixel gets its own colour: red grows with X up to 180 without reaching the green byte,
  // green grows with Y. Swapped channels or shifted rows would therefore show.
  for (int32_t Y = 0; Y < 6; ++Y)
    for (int32_t X = 0; X < 7; ++X)
      Rgb.SetPixelColor(X, Y, TColor(X * 30 + Y * 0x1000 + 0x030000));
  TBitmap Indexed;
  Indexed.SetPixelFormat(pf4bit);
  // Nine pixels of 4 bits need four and a half bytes, so each row takes five.
  Indexed.SetSize(9, 6);
  std::vector<TRGBQuad> Table(16);
  for (size_t I = 0; I < 16; ++I)
    Table[I] = {uint8_t(I), uint8_t(I * 16), uint8_t(255 - I), 0};
  Indexed.SetColorTable(Table);
  for (int32_t Y = 0; Y < 6; ++Y) {
    uint8_t* Row = Indexed.GetScanLine(Y);
    for (int32_t I = 0; I < 5; ++I)
      Row[I] = uint8_t(Y * 16 + I);
  }
  TBitmap Small;
  Small.SetPixelFormat(pf24bit);
  // Its height of 40 does not save it: a width of 5 is enough to leave the image out, while the
  // other two are kept with a side of 6.
  Small.SetSize(5, 40);

  auto P = NewDiagonal();
  auto E = NewExport<TPdfFed>(P.get());
  // One unit is one point, so the matrices below show the coordinates as fed.
  E->SetQuality(1);
  E->Body = [&](TPdfFed& F, int32_t) {
    F.ExpImage({10, 20, 17, 26}, Rgb);
    // The corners go round the image: origin, end of the first side, opposite corner, end of the
    // second side. The matrix takes the two sides from the origin, (10, 10) and (-10, 10), and
    // then the origin.
    F.ExpImageUV({0, 0}, {10, 10}, {0, 20}, {-10, 10}, Indexed); // turned 45 degrees
    F.ExpImage({0, 0, 50, 50}, Small);                           // 5 pixels wide: left out
  };
  const std::string Pdf = PdfSave(*E);
  // One page: images from object 7, named by their numbers.
  EXPECT_NE(Pdf.find("6 0 obj\r\n<<\r\n/XObject\r\n<<\r\n /Im7 7 0 R\r\n /Im8 8 0 R\r\n>>"),
            std::string::npos);
  // The narrow image gets no object at all, not merely no drawing operator.
  EXPECT_EQ(Pdf.find("9 0 obj"), std::string::npos);
  EXPECT_NE(Pdf.find("7 0 obj\r\n<< /Type /XObject /Subtype /Image /Width 7 /Height 6\r\n"
                     "/BitsPerComponent 8\r\n/ColorSpace /DeviceRGB\r\n/Filter /FlateDecode"),
            std::string::npos);
  EXPECT_NE(Pdf.find("8 0 obj\r\n<< /Type /XObject /Subtype /Image /Width 9 /Height 6\r\n"
                     "/BitsPerComponent 4\r\n/ColorSpace [/Indexed /DeviceRGB 15\r\n"
                     "< FF0000 FE1001 FD2002 FC3003\r\n FB4004 FA5005 F96006 F87007\r\n"),
            std::string::npos);
  const std::string Samples = PdfStreamOf(Pdf, 7);
  // Rows follow each other without padding, 21 bytes each, though rows of a Windows bitmap are
  // filled up to a multiple of four.
  ASSERT_EQ(Samples.size(), 7u * 6 * 3);
  for (int32_t Y = 0; Y < 6; ++Y)
    for (int32_t X = 0; X < 7; ++X) {
      const TColor C = Rgb.GetPixelColor(X, Y);
      const size_t At = size_t(Y * 7 + X) * 3;
      EXPECT_EQ(uint8_t(Samples[At]), C & 0xFF);
      EXPECT_EQ(uint8_t(Samples[At + 1]), (C >> 8) & 0xFF);
      EXPECT_EQ(uint8_t(Samples[At + 2]), (C >> 16) & 0xFF);
    }
  const std::string Nibbles = PdfStreamOf(Pdf, 8);
  ASSERT_EQ(Nibbles.size(), 5u * 6);
  // Byte 3 of row 2, which also shows that the rows are stored from the top down.
  EXPECT_EQ(uint8_t(Nibbles[5 * 2 + 3]), 2 * 16 + 3);
  const std::vector<std::string> Lines = PdfLines(PdfStreamOf(Pdf, 5));
  const std::vector<std::string> Want = {
      "q", "7.00 0.00 0.00 6.00 10.00 20.00 cm",    "/Im7 Do", "Q",
      "q", "10.00 10.00 -10.00 10.00 0.00 0.00 cm", "/Im8 Do", "Q"};
  // Comparing the whole list proves that nothing of the third image is drawn. Each image stands
  // between its own "q" and "Q", so the matrix of the first does not act on the second.
  EXPECT_EQ(Lines, Want);
}
