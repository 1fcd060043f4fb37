#pragma once
// Shared pieces of the view control's tests: a graphic that counts its renderings, a client that
// records what it receives, and a control of a given client size.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/kvDrawingNavigator.h"
#include "model/DXFContainersBlock.h"
#include "model/entities/Line.h"
#include "platform/DC.h"
#include "platform/Graphic.h"
#include "render/CADImage.h"

namespace kvtest {

// A plain-colour picture of a given size that counts how often it is drawn.
class TCountingGraphic : public TGraphic {
public:
  static const TGraphicClassInfo Info;
  TCountingGraphic(int32_t AWidth = 400, int32_t AHeight = 300, TColor AColor = clBlue)
      : FWidth(AWidth), FHeight(AHeight), FColor(AColor) {}
  TGraphicClass GetClass() const override { return &Info; }
  void Assign(const TGraphic& Source) override {
    const auto& S = dynamic_cast<const TCountingGraphic&>(Source);
    FWidth = S.FWidth;
    FHeight = S.FHeight;
    FColor = S.FColor;
  }
  void Draw(TDC& DC, const TRect& Rect) override {
    ++Draws;
    LastRect = Rect;
    DC.FillRect(Rect, TBrushSpec::Solid(FColor));
  }
  bool GetEmpty() const override { return FWidth <= 0 || FHeight <= 0; }
  int32_t GetWidth() const override { return FWidth; }
  int32_t GetHeight() const override { return FHeight; }
  void SetWidth(int32_t V) override { SetSize(V, FHeight); }
  void SetHeight(int32_t V) override { SetSize(FWidth, V); }
  void SetSize(int32_t W, int32_t H) override {
    FWidth = W;
    FHeight = H;
    Changed();
  }
  void LoadFromStream(TStream&) override {}
  void SaveToStream(TStream&) override {}
  int Draws = 0;
  TRect LastRect;

private:
  int32_t FWidth, FHeight;
  TColor FColor;
};

// Records every call; answers "handled" for the calls named in Handle.
class TRecordingClient : public TkvNavigatorClient {
public:
  bool HandlePaint = false;
  int Paints = 0, Scales = 0, Moves = 0, Changes = 0, MouseMoves = 0, MouseDowns = 0, Keys = 0,
      Cursors = 0;
  bool Paint(TDC&) override {
    ++Paints;
    return HandlePaint;
  }
  bool ScaleChanged() override {
    ++Scales;
    return false;
  }
  bool PictureMoved() override {
    ++Moves;
    return false;
  }
  bool PictureChanged(TkvDrawingNavigator&, const TGraphic*) override {
    ++Changes;
    return false;
  }
  bool Mouse(TkvMouseAction A, const TkvMouseInput&) override {
    if (A == TkvMouseAction::Move) ++MouseMoves;
    if (A == TkvMouseAction::Down) ++MouseDowns;
    return false;
  }
  bool CursorChanged() override {
    ++Cursors;
    return false;
  }
  bool Key(bool Down, const TkvKeyInput&) override {
    Keys += Down;
    return false;
  }
};

inline void ExpectNearRect(const TF2DRect& R, const TF2DRect& Expected, double Eps = 1e-9) {
  EXPECT_NEAR(R.Left, Expected.Left, Eps);
  EXPECT_NEAR(R.Top, Expected.Top, Eps);
  EXPECT_NEAR(R.Right, Expected.Right, Eps);
  EXPECT_NEAR(R.Bottom, Expected.Bottom, Eps);
}

// A control of W x H client pixels (not shown).
inline std::unique_ptr<TkvDrawingNavigator> MakeNavigator(int W, int H) {
  std::unique_ptr<TkvDrawingNavigator> N(TkvDrawingNavigator::Create());
  N->resize(W, H);
  return N;
}

// Puts a counting graphic into the control; answers the control's own copy.
inline TCountingGraphic* SetCounting(TkvDrawingNavigator& N, int32_t W = 400, int32_t H = 300) {
  N.GetPicture()->TakeGraphic(std::make_unique<TCountingGraphic>(W, H));
  return dynamic_cast<TCountingGraphic*>(N.GetGraphic());
}

// A line in a layout's block (model space by default).
inline void AddLine(TkvCADImage& P, const TFPoint& A, const TFPoint& B, int32_t ALayout = 0) {
  auto L = MakeEntity<TkvDXFLine>();
  L->SetPoint(A);
  L->SetPoint1(B);
  TkvDXFEntity* Owner = ALayout == 0 ? P.GetConverter()->GetModelSpaceBlock()
                                     : P.GetLayout(ALayout)->GetPaperSpaceBlock();
  AddChild(Owner, std::move(L));
}

// Shows a drawing of two lines spanning 400 x 300 units from (0, 0), its own draw matrix in
// matrix mode (the picture stretched into the picture rectangle otherwise); answers the
// control's picture.
inline TkvCADImage* SetDrawing(TkvDrawingNavigator& N, bool AMatrix) {
  std::unique_ptr<TkvCADImage> P = NewCADImage<TkvCADImage>();
  AddLine(*P, {0, 0, 0}, {400, 0, 0});
  AddLine(*P, {400, 0, 0}, {400, 300, 0});
  P->GetExtents();
  P->SetCustomDraw(!AMatrix);
  N.GetPicture()->TakeGraphic(std::move(P));
  return dynamic_cast<TkvCADImage*>(N.GetGraphic());
}

} // namespace kvtest
