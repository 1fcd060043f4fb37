// PJL job lines and escape sequences inside HPGL/2 plot files: the settings a printer driver
// writes into the job header, and the switches between HPGL/2 and PCL.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "foundation/kvXMLParser.h"
#include "model/PlotSettings.h"
#include "platform/Text.h"
#include "readers/plot/hpgl/HPGLSyntax.h"
#include "readers/plot/hpgl/PCLReader.h"

namespace {

// The integer of a text as the toolkit reads it; False when it is none.
bool ToInteger(std::string_view AText, int32_t& AValue) {
  // The whole text must be a number: "12.5" and "12," fail. The plus sign is removed because
  // std::from_chars does not accept one. A failed call may still have written the leading digits
  // to AValue, so callers must test the result first.
  AText = TrimView(AText);
  if (!AText.empty() && AText.front() == '+') AText.remove_prefix(1);
  const auto R = std::from_chars(AText.data(), AText.data() + AText.size(), AValue);
  return !AText.empty() && R.ec == std::errc() && R.ptr == AText.data() + AText.size();
}

// ProcessPJL uses the position in this list as its case number, so the order must match the switch
// there.
constexpr const char* cKeywords[] = {"PAPERWIDTH", "PAPERLENGTH", "RESOLUTION",
                                     "LANGUAGE",   "RENDERMODE",  "EOJ"};

} // namespace

// ---- skipping ----

uint8_t TkvHPGLReader::SkipUntil(std::string_view ASet) {
  // Consumes bytes up to and including the first one in ASet and returns it, or returns 0 at the
  // end of the data. Callers that need the byte again pass the result to BackUpTo.
  uint32_t Count = 0;
  while (FPos < FLimit) {
    const uint8_t B = *FPos++;
    if (ASet.find(char(B)) != std::string_view::npos) return B;
    if (++Count % 1024 == 0) Progress(1);
  }
  return 0;
}

// Steps back to the nearest byte of ASet, so that the next read meets it again. A zero AByte means
// the search found nothing, unless the set itself holds a zero; then, as with a byte outside the
// set, the position stays.
void TkvHPGLReader::BackUpTo(std::string_view ASet, uint8_t AByte) {
  if (AByte == 0 && ASet.find('\0') == std::string_view::npos) return;
  if (ASet.find(char(AByte)) == std::string_view::npos) return;
  while (FPos > FMem) {
    --FPos;
    if (ASet.find(char(*FPos)) != std::string_view::npos) return;
  }
}

// ---- PJL ----

void TkvHPGLReader::ProcessPJL() {
  // Reading starts behind the "@". A word that does not begin with P is skipped up to the next
  // escape or semicolon, which is left to be read again.
  if (PlotUpper(ReadByte()) != 'P') {
    BackUpTo("\x1b", SkipUntil("\x1b;"));
    return;
  }
  const uint8_t J = PlotUpper(ReadByte()), L = PlotUpper(ReadByte());
  if (J != 'J' || L != 'L') return;
  std::string Line;
  while (FPos < FLimit) {
    const uint8_t B = *FPos++;
    if (B == '@' || B == 13 || B == 10 || B == 27) break;
    // Bytes below 13, such as tabs, are dropped from the line.
    if (B >= 13) Line.push_back(char(B));
  }
  Progress(1);
  const size_t Eq = Line.find('=');
  std::string Name, Value;
  if (Eq == std::string::npos) {
    Value = Line;
  } else {
    std::string_view N = TrimView(std::string_view(Line).substr(0, Eq));
    // "SET RESOLUTION=600" is kept as the name RESOLUTION with the value 600. Names that still
    // contain a space are not stored.
    if (N.substr(0, 4) == "SET ") N = TrimView(N.substr(4));
    Name = N;
    Value = TrimView(std::string_view(Line).substr(Eq + 1));
  }
  // A line without "=" names nothing the node could keep (its attributes need a name).
  if (!Name.empty() && Name.find(' ') == std::string::npos) {
    // A name met again takes the new value; a header of endless names keeps its first ones.
    if (auto It = FPJLAttributes.find(Name); It != FPJLAttributes.end())
      It->second->SetValue(Value);
    else if (FPJLAttributes.size() < cMaxPJLSettings)
      FPJLAttributes.emplace(Name, FPJLNode->AddAttribNV(Name, Value));
  }
  // The settings the reader itself keeps; the keywords count anywhere in the line.
  for (size_t K = 0; K < 5; ++K) {
    if (Line.find(cKeywords[K]) == std::string::npos) continue;
    if (Eq == std::string::npos) return;
    std::string_view Cut = std::string_view(Line).substr(Eq + 1);
    while (!Cut.empty() && Cut.front() == ' ')
      Cut.remove_prefix(1);
    std::string Digits;
    for (char C : Cut)
      if ((C >= '0' && C <= '9') || C == '+' || C == '-' || C == '.' || C == ',')
        Digits.push_back(C);
    int32_t V = 0;
    const bool Has = ToInteger(Digits, V);
    // The language is tested before the number check, because a value such as PCL holds no digits
    // and returns on the next line.
    if (K == 3 && Cut.substr(0, 3) == "PCL") FIsPCL = true;
    if (!Has) return;
    switch (K) {
    case 0:
      FPage.X = V * 1.411;
      return;
    case 1:
      FPage.Y = V * 1.411;
      return;
    case 2:
      FRTLRes = V;
      return;
    default:
      break;
    }
  }
}

const TkvDXFPlotSettings* TkvHPGLReader::PJLPlotSettings() {
  // The settings are built once, from the attributes known at the first successful call; PJL lines
  // read later do not change them. The reader keeps ownership of the result.
  if (FPlotSttings) return FPlotSttings.get();
  if (FPJLNode->GetAttributeNodesCount() == 0) return nullptr;
  auto Str = [&](const char* AName, std::string& AValue) {
    const TkvNodeSample* A = FPJLNode->GetAttributeByName(AName);
    if (A) AValue = A->GetValue();
    return A != nullptr;
  };
  // The first member tells whether the attribute exists, the second is its value. A missing
  // attribute gives 0, an unreadable one gives ADefault.
  auto Int = [&](const char* AName, int32_t ADefault) {
    std::string S;
    int32_t V = 0;
    if (!Str(AName, S)) return std::pair<bool, int32_t>(false, 0);
    return std::pair<bool, int32_t>(true, ToInteger(S, V) ? V : ADefault);
  };
  TkvPlotSettingsData D;
  D.PrintOrConfigName = "DWF6 ePlot.pc3";
  D.PlotLayoutFlags = TkvPlotLayoutFlags{plfUpdatePaper, plfZoomToPaperOnUpdate, plfInitializing};
  D.PlotPaperUnits = ppuMM;
  D.StandardScaleType = 16;
  D.NumeratorOfCustomPrintScale = 1;
  D.DenominatorOfCustomPrintScale = 1;
  D.FloatingPointScaleFactor = 1;
  D.PlotType = ptWindowSpecified;
  D.ShadePlotMode = 0;
  D.ShadePlotResolutionLevel = 5;
  std::string Orientation;
  if (Str("ORIENTATION", Orientation))
    D.PlotRotation = Utf8UpperCase(Orientation) == "PORTRAIT" ? prNoRotation : pr90DegreesCounterCW;
  const double Top = Int("TOPMARGIN", 0).second * 0.035;
  const double Left = Int("LEFTMARGIN", 0).second * 0.035;
  const double Right = Int("RIGHTMARGIN", 0).second * 0.035;
  const double Bottom = Int("BOTTOMMARGIN", 0).second * 0.035;
  D.UnprintableMargin = {Left, Top, Right, Bottom};
  D.PlotOrigin = {Left, Bottom};
  // The default of 300 applies only when RESOLUTION is there but is no integer; without the
  // attribute the field is left as it was.
  if (const auto R = Int("RESOLUTION", 300); R.first) D.ShadePlotCustomDPI = R.second;
  const auto Length = Int("PAPERLENGTH", 0), Width = Int("PAPERWIDTH", 0);
  const double L = Length.first ? Length.second * 0.035 : -1;
  const double W = Width.first ? Width.second * 0.035 : -1;
  if (L * W > 0) D.PlotPaperSize = {std::min(L, W), std::max(L, W)};
  FPlotSttings = MakeEntity<TkvDXFPlotSettings>();
  *FPlotSttings->GetPData() = D;
  return FPlotSttings.get();
}

// ---- escapes ----

void TkvHPGLReader::ProcessEscape() {
  // Handles one sequence after its escape byte. Most branches skip to the next form feed, escape,
  // semicolon or "@" and step back onto it, so that the caller's next read starts there.
  Progress(1);
  const uint8_t B = ReadByte();
  // The destructor puts the page rotation back on every way out, including the early return in
  // case 'B'.
  struct TRotation {
    TpclReader& P;
    int32_t Saved;
    ~TRotation() { P.FRotationPage = Saved; }
  } Rotation{*FPCLReader, FPCLReader->FRotationPage};
  FPCLReader->FRotationPage = 0;
  const TFPoint SavedPen = FPenPos;
  static constexpr std::string_view cNext("\f\x1b;@", 4);
  switch (B) {
  case '%': {
    // Collects the text between "%" and the first letter, so "%-12345X" gives Param "-12345" and
    // Letter X.
    const uint8_t First = SkipUntil(std::string_view("\f\x1b-0123456789;@", 15));
    std::string Param;
    if (First) Param.push_back(char(First));
    uint8_t Letter = 0;
    while (FPos < FLimit) {
      const uint8_t C = *FPos++;
      if (IsPlotLetter(C)) {
        Letter = C;
        break;
      }
      Param.push_back(char(C));
    }
    switch (PlotUpper(Letter)) {
    case 'A':
      FPCLReader->FUseHPGLCAP = false;
      if (!Param.empty() && Param[0] == '1') {
        // The pen position stored here by "%1A" is the one that "%1B" takes back.
        FPCLReader->FPenPosition = FPenPos;
        FPCLReader->FUseHPGLCAP = true;
      }
      if (PeekByte() == 12) NewPage();
      break;
    case 'B':
      if (Param == "0") FPenPos = SavedPen;
      if (Param == "1") FPenPos = FPCLReader->FPenPosition;
      FPCLReader->FUseHPGLCAP = false;
      return; // the source text of the next entity starts where it started
    case 'X':
      if (Param == "-12345") {
        // Takes the "@" of "@PJL", because ProcessPJL expects to start at the P.
        ReadByte();
        ProcessPJL();
      }
      break;
    default:
      break;
    }
    BackUpTo(cNext, SkipUntil(cNext));
    break;
  }
  case 'E':
    break;
  case '&':
  case '(':
  case ')':
  case '*': {
    uint8_t Last = 0;
    const bool Known = B == '&'   ? FPCLReader->Ampersand(Last)
                       : B == '*' ? FPCLReader->Process(Last)
                                  : FPCLReader->Font(Last);
    // An unknown sequence is passed over up to the next escape, which BackUpTo then gives back.
    if (!Known) Last = SkipUntil("\x1b");
    BackUpTo(cNext, Last);
    break;
  }
  case '.':
    ReadByte();
    break;
  default:
    BackUpTo(cNext, SkipUntil(cNext));
  }
  // The source text of the next entity starts behind the skipped sequence.
  FStart = FPos;
}
