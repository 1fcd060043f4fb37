// The command loop of the HPGL/2 reader: mnemonics, parameters, and the commands that change
// the plot state (pages, pens, line types, scaling, rotation, clipping).
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/ClipInsert.h"
#include "readers/plot/hpgl/HPGLSyntax.h"
#include "readers/plot/hpgl/PCLReader.h"

namespace {

// Packs two letters into one value, the first in the high byte, so that mnemonics can serve as
// case labels: Cmd('P', 'A') is 0x5041. RunCommands builds FHPGLCmd in the same layout, and the
// two must stay alike.
constexpr uint16_t Cmd(char A, char B) {
  return uint16_t((uint8_t(A) << 8) | uint8_t(B));
}

// A number as the toolkit's conversion reads it: blanks around it, one sign, digits with at most
// one point. False for anything else and for values beyond a double.
bool ConvertNumber(std::string_view AText, double& AValue) {
  while (!AText.empty() && uint8_t(AText.front()) <= ' ')
    AText.remove_prefix(1);
  while (!AText.empty() && uint8_t(AText.back()) <= ' ')
    AText.remove_suffix(1);
  bool Negative = false;
  if (!AText.empty() && (AText.front() == '+' || AText.front() == '-')) {
    Negative = AText.front() == '-';
    AText.remove_prefix(1);
  }
  // Without this test from_chars would accept a second minus, as in "+-5", and words such as "inf"
  // or "nan".
  if (AText.empty() || !(std::isdigit(uint8_t(AText.front())) || AText.front() == '.'))
    return false;
  const auto R =
      std::from_chars(AText.data(), AText.data() + AText.size(), AValue, std::chars_format::fixed);
  // The whole text has to be used up: "1.2.3" stops at the second point and "1e5" at the letter,
  // as the fixed format takes no exponent, so both fail.
  if (R.ec != std::errc() || R.ptr != AText.data() + AText.size() || !std::isfinite(AValue))
    return false;
  if (Negative) AValue = -AValue;
  return true;
}

} // namespace

uint8_t TkvHPGLReader::ReadByteSkipCRLF() {
  uint8_t B;
  do {
    B = ReadByte();
  } while (B == 13 || B == 10);
  return B;
}

int32_t TkvHPGLReader::RoundedParam(size_t I) const {
  const double V = std::nearbyint(FCommandParameters[I]);
  return int32_t(std::clamp(V, -2147483648.0, 2147483647.0));
}

// ---- the loop ----

void TkvHPGLReader::RunCommands() {
  FStart = FPos;
  while (FPos < FLimit) {
    // Kept so that a failed command can be reported at its first letter, after FPos has moved on.
    const uint8_t* Command = FPos;
    const uint8_t B = ReadByte();
    if (B == 0) continue;
    if (B == 12) {
      NewPage();
    } else if (B == 27) {
      ProcessEscape();
    } else if (B == '@') {
      ProcessPJL();
    } else if (IsPlotLetter(B)) {
      // The two letters of a mnemonic may be separated by line breaks.
      const uint8_t C = ReadByteSkipCRLF();
      if (C == 27) {
        --FPos; // the escape is read next
        continue;
      }
      if (!IsPlotLetter(C)) continue;
      FHPGLCmd = uint16_t((PlotUpper(B) << 8) | PlotUpper(C));
      try {
        Dispatch();
      } catch (const TConvertError&) {
        // A bad number costs just its own command: the loop goes on from where reading stopped.
        // FError stays set, and the name and place are recorded for the first dropped command
        // alone.
        FError = true;
        if (FDroppedCommand.empty()) {
          FDroppedCommand = {char(PlotUpper(B)), char(PlotUpper(C))};
          FDroppedPlace = TextPlaceAt({reinterpret_cast<const char*>(FMem), size_t(FLimit - FMem)},
                                      size_t(Command - FMem));
        }
      }
      Progress(1);
    }
  }
}

void TkvHPGLReader::Dispatch() {
  // Each handler reads its own parameters from FPos. Where two mnemonics share a handler with an
  // argument, the comparison tells it which one was met.
  switch (FHPGLCmd) {
  case Cmd('A', 'A'):
  case Cmd('A', 'R'):
    ArcCommand(FHPGLCmd == Cmd('A', 'A'));
    break;
  case Cmd('A', 'T'):
    ArcThreePoints();
    break;
  case Cmd('B', 'P'):
    BeginPlot();
    break;
  case Cmd('B', 'R'):
  case Cmd('B', 'Z'):
    BezierCommand(FHPGLCmd == Cmd('B', 'R'));
    break;
  case Cmd('C', 'I'):
    CircleCommand();
    break;
  case Cmd('C', 'O'):
    SkipComment();
    break;
  case Cmd('C', 'P'):
    CharacterPlot();
    break;
  case Cmd('D', 'I'):
  case Cmd('D', 'R'):
    Direction();
    break;
  case Cmd('D', 'F'):
  case Cmd('I', 'N'):
    ResetDefaults();
    break;
  case Cmd('D', 'T'):
    // Takes the next byte as it stands, without parameter parsing, so even a semicolon or a letter
    // can become the label terminator.
    FLblTerm.assign(1, char(ReadByte()));
    break;
  case Cmd('E', 'A'):
    // The first flag is true for the absolute forms EA and RA, the second for the filled forms RA
    // and RR.
    RectangleCommand(true, false);
    break;
  case Cmd('E', 'R'):
    RectangleCommand(false, false);
    break;
  case Cmd('R', 'A'):
    RectangleCommand(true, true);
    break;
  case Cmd('R', 'R'):
    RectangleCommand(false, true);
    break;
  case Cmd('E', 'P'):
    EdgePolygon();
    break;
  case Cmd('F', 'P'):
    FillPolygon();
    break;
  case Cmd('F', 'R'): {
    ReadParameters(false);
    // Without a parameter the advance is half the X distance from P1 to P2. An advance of 1000
    // adds 25 to FFrame; the clamp keeps the running sum within what a float can hold.
    const double A = ParamCount() > 0 ? Param(0) : (FRealP2.X - FRealP1.X) / 2;
    const double F = double(FFrame) + A * 0.025;
    FFrame = float(std::clamp(F, -1e30, 1e30));
    break;
  }
  case Cmd('F', 'T'):
    FillType();
    break;
  case Cmd('I', 'P'):
    InputP1P2();
    break;
  case Cmd('I', 'W'):
    InputWindow();
    break;
  case Cmd('L', 'B'):
    Label();
    break;
  case Cmd('L', 'O'):
    LabelOrigin();
    break;
  case Cmd('L', 'T'):
    LineTypeCommand();
    break;
  case Cmd('M', 'C'):
    ReadParameters(false);
    // Keeps the low eight bits of the second parameter, so 300 becomes 44; with fewer than two
    // parameters the value is 252.
    FPCLReader->FROP = ParamCount() >= 2 ? uint8_t(RoundedParam(1) & 0xFF) : 252;
    break;
  case Cmd('N', 'R'):
  case Cmd('P', 'G'):
    EndPage();
    break;
  case Cmd('P', 'A'):
  case Cmd('P', 'R'):
  case Cmd('P', 'D'):
  case Cmd('P', 'U'):
    PlotCommand();
    break;
  case Cmd('P', 'C'):
    PenColorCommand();
    break;
  case Cmd('P', 'E'):
    PolylineEncoded();
    break;
  case Cmd('P', 'M'):
    PolygonMode();
    break;
  case Cmd('P', 'S'):
    if (!FUsePSInstr) {
      SkipUnknown();
      break;
    }
    ReadParameters(false);
    if (ParamCount() == 2) {
      // PS10160,20320 gives a page of 10 by 20 and, as the second size is the larger, a rotation
      // of 90. Any other parameter count leaves the page unchanged.
      FPage = {Param(0) / 1016, Param(1) / 1016, 0};
      if (Param(1) > Param(0)) FRotation = 90;
    }
    break;
  case Cmd('P', 'W'):
    PenWidthCommand();
    break;
  case Cmd('R', 'O'):
    ReadParameters(false);
    FRotation = ParamCount() > 0 ? RoundedParam(0) : 0;
    break;
  case Cmd('S', 'C'):
    Scale();
    break;
  case Cmd('S', 'I'):
  case Cmd('S', 'R'):
    CharacterSize(FHPGLCmd == Cmd('S', 'R'));
    break;
  case Cmd('S', 'L'):
    Slant();
    break;
  case Cmd('S', 'P'):
    ReadParameters(false);
    if (ParamCount() > 0) SelectPen(RoundedParam(0));
    break;
  default:
    SkipUnknown();
  }
}

void TkvHPGLReader::SkipUnknown() {
  while (FPos < FLimit) {
    const uint8_t B = *FPos;
    // Stops in front of the byte without consuming it, so that the main loop meets the next
    // mnemonic, escape or form feed itself.
    if (B == 0 || B == 12 || B == 27 || B == ';' || B >= 65) return;
    ++FPos;
  }
}

void TkvHPGLReader::SkipComment() {
  // Passes over everything up to and including the second quote, so letters inside the comment are
  // not run as commands; an unclosed comment ends at FLimit.
  for (int32_t Quotes = 0; Quotes < 2 && FPos < FLimit;)
    if (*FPos++ == '"') ++Quotes;
}

// ---- parameters ----

void TkvHPGLReader::ReadParameters(bool AScale) {
  FCommandParameters.clear();
  std::string& Token = FToken;
  while (FPos < FLimit) {
    while (FPos < FLimit && (*FPos == 13 || *FPos == 10 || *FPos == ' '))
      ++FPos;
    Token.clear();
    while (FPos < FLimit) {
      const uint8_t B = *FPos;
      // Bytes from 65 up belong to the next mnemonic, so a command needs no semicolon at its end.
      // Line breaks inside a number are dropped, which joins a number split over two lines.
      if (B == 27 || B == ' ' || B == ',' || B == ';' || B >= 65) break;
      ++FPos;
      if (B != 13 && B != 10) Token.push_back(char(B));
    }
    const bool Comma = FPos < FLimit && *FPos == ',';
    // An empty token ends the list unless a comma follows. This lets "10 , 20" continue past the
    // blank; an empty place stores nothing, so "1,,2" yields two values.
    if (Token.empty() && !Comma) break;
    if (Comma) ++FPos;
    if (Token.empty()) continue;
    double V = 0;
    // The range is checked before the value is narrowed to float, where a larger one would not
    // fit.
    if (!ConvertNumber(Token, V) || !(std::fabs(V) <= FLT_MAX)) throw TConvertError{};
    V = float(V);
    if (AScale) {
      // The count so far tells the axis: even places are X, odd ones Y. With FScale (2, 3),
      // "10,10" becomes 20, 30.
      V *= FCommandParameters.size() % 2 == 0 ? FScale.X : FScale.Y;
      if (!(std::fabs(V) <= FLT_MAX)) throw TConvertError{};
      V = float(V);
    }
    FCommandParameters.push_back(V);
  }
  if (FPos < FLimit && *FPos == ';') ++FPos;
}

// ---- state commands ----

void TkvHPGLReader::BeginPlot() {
  ResetDefaults();
  while (FPos < FLimit) {
    const uint8_t B = *FPos++;
    // Quoted text is passed over whole, so a semicolon or capital inside it does not end the
    // parameters. The ending byte itself is handed back to the main loop.
    if (B == '"') {
      while (FPos < FLimit && *FPos++ != '"') {
      }
    } else if (B == ';' || (B >= 'A' && B <= 'Z')) {
      --FPos;
      break;
    }
  }
  NewPage();
}

void TkvHPGLReader::InputP1P2() {
  ReadParameters(false);
  const size_t N = ParamCount();
  if (N == 1 || N == 3) return;
  if (N == 0) {
    FRealP1 = {};
    FRealP2 = {FPage.Y, FPage.X, 0};
    FUserP1 = FRealP1;
    FUserP2 = FRealP2;
  } else if (N == 2) {
    // P2 follows P1 at the same distance, which must be taken before P1 is overwritten: with P1
    // (0, 0) and P2 (1000, 500), IP100,200 moves P2 to (1100, 700).
    const double DX = float(FRealP2.X - FRealP1.X), DY = float(FRealP2.Y - FRealP1.Y);
    FRealP1 = {Param(0), Param(1), 0};
    FRealP2 = {FRealP1.X + DX, FRealP1.Y + DY, 0};
  } else {
    FRealP1 = {Param(0), Param(1), 0};
    FRealP2 = {Param(2), Param(3), 0};
  }
  if (FDoScaling || FScaling) {
    FDoScaling = false;
    ComputeScale(FRealP2, FRealP1, FScale, FUserP1, FUserP2);
  } else {
    FDoScaling = N > 0;
  }
}

void TkvHPGLReader::Scale() {
  ReadParameters(false);
  const size_t N = ParamCount();
  if (N == 0) {
    FScaling = false;
    return;
  }
  if (N < 4) {
    FScaling = FDoScaling = false;
    return;
  }
  const int32_t Type = N >= 5 ? RoundedParam(4) : 0;
  if (Type < 2) {
    // The parameters come as X pair, then Y pair: SC0,100,0,50 gives the user points (0, 0) and
    // (100, 50).
    FUserP1 = {Param(0), Param(2), 0};
    FUserP2 = {Param(1), Param(3), 0};
    ComputeScale(FRealP2, FRealP1, FScale, FUserP1, FUserP2);
    FDoScaling = false;
    FScaling = true;
    return;
  }
  FScale = {1, 1, 1};
  FScaling = FDoScaling = false;
  if (Param(1) == 1 && Param(3) == 1) return;
  // Here the second and fourth parameters are factors. SC5,40,5,40,2 maps the user square (5,
  // 5)-(6, 6) to (0, 0)-(40, 40), a scale of 40.
  FUserP1 = {Param(0), Param(2), 0};
  FUserP2 = {FUserP1.X + 1, FUserP1.Y + 1, 0};
  FRealP1 = {};
  FRealP2 = {Param(1), Param(3), 0};
  FScale = {Param(1), Param(3), 1};
  FDoScaling = FScaling = true;
}

void TkvHPGLReader::InputWindow() {
  ReadParameters(false);
  // The old clip is closed before the parameters are counted, so IW without four of them simply
  // ends clipping.
  CloseClip();
  FinishHatch();
  ForgetFlat();
  if (ParamCount() != 4) return;
  TFPoint A{Param(0), Param(1), 0}, B{Param(2), Param(3), 0};
  if (A.X > B.X && A.Y > B.Y) std::swap(A, B);
  if (A.Y > B.Y) std::swap(A.Y, B.Y);
  char Name[16];
  std::snprintf(Name, sizeof(Name), "$%.8X", ++FClipCounter);
  auto* Block = static_cast<TkvDXFBlock*>(FDXFConverter->NewNamedEntity(
      FDXFConverter->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), Name));
  if (!Block) return;
  TFRect Box = BadFRect;
  for (TFPoint P : {A, B}) {
    // The corners were read unscaled, so the user scale is applied here before the transform. The
    // transform may reorder them, hence the minima and maxima below.
    if (FScaling) {
      P.X *= FScale.X;
      P.Y *= FScale.Y;
    }
    TFPoint R, Running;
    TransformPoint(false, P, R, Running);
    Box.Left = std::min(Box.Left, R.X);
    Box.Right = std::max(Box.Right, R.X);
    Box.Bottom = std::min(Box.Bottom, R.Y);
    Box.Top = std::max(Box.Top, R.Y);
  }
  Box.Z1 = Box.Z2 = 0;
  // The block offset and the insertion point use the same lower left corner of the box and must be
  // changed together.
  Block->SetOffset({Box.Left, Box.Bottom, 0});
  FInsertPending = MakeEntity<TkvCADClipInsert>();
  FInsert = FInsertPending.get();
  FInsert->SetBlock(Block);
  FInsert->SetPoint({Box.Left, Box.Bottom, 0});
  FInsert->SetClipBox(Box);
}

void TkvHPGLReader::PenColorCommand() {
  ReadParameters(false);
  const size_t N = ParamCount();
  if (N == 0 || N == 2 || N == 3) return;
  const int32_t Pen = RoundedParam(0);
  if (Pen < 0 || Pen > cMaxPen) return;
  if (N == 1) {
    if (Pen > 7) return;
    FHPPens[Pen].Color = DefaultPenColor(Pen);
  } else {
    TColor C = 0;
    // Red goes to the low byte: PC1,255,128,0 stores 0x0080FF. The mask wraps components outside 0
    // to 255, so 256 becomes 0.
    for (int32_t I = 0; I < 3; ++I)
      C |= TColor(RoundedParam(1 + I) & 0xFF) << (8 * I);
    FHPPens[Pen].Color = C;
  }
  // A stored colour is thus never 0 after this command; PC1,0,0,0 leaves 0x1FFFFFFF.
  if (FHPPens[Pen].Color == 0) FHPPens[Pen].Color = 0x1FFFFFFF;
}

void TkvHPGLReader::PenWidthCommand() {
  ReadParameters(false);
  if (ParamCount() == 0) return;
  const double W = float(Param(0));
  // With no pen given, -1 fails the range test and the width goes to every pen.
  const int32_t Pen = ParamCount() >= 2 ? RoundedParam(1) : -1;
  if (Pen >= 0 && Pen <= cMaxPen) {
    FHPPens[Pen].Width = W;
    return;
  }
  for (TkvHPGLPen& P : FHPPens)
    P.Width = W;
}

void TkvHPGLReader::LineTypeCommand() {
  ReadParameters(false);
  FLType = nullptr;
  if (ParamCount() == 0) return;
  const int32_t Index = RoundedParam(0);
  // Shifts -8..8 to the slots 0..16, so type -2 uses slot 6. Outside that range, or without a
  // parameter, the line type stays null.
  if (Index >= -8 && Index <= 8) FLType = FLineTypes[Index + 8];
}
