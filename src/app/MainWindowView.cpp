// The main window's view commands: zoom and scale, fit, previous view, the display toggles of
// the drawing picture, the layout bar, the part counts, snapping and the two reopen commands.
#include "app/MainWindow.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

#include "app/ShowPointDialog.h"
#include "app/AboutDialog.h"
#include "app/kvAppDialogs.h"
#include "app/kvDrawingNavigator.h"
#include "app/kvToolsSnap.h"
#include "app/kvUpDown.h"
#include "foundation/kvConsts.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "platform/ScopeExit.h"
#include "render/CADImage.h"

namespace {

// Shown by both reopen commands when no drawing image is loaded, which is the case FImg is null.
constexpr const char* NotCADFile = "It is not CAD file. This operation does not work.";

// The edit's integer, or ADefault when its text is not one.
int32_t EditInteger(const QLineEdit* AEdit, int32_t ADefault) {
  // toInt gives 0 for text that is no number, so Ok is what tells a typed 0 from a failure: " 12 "
  // gives 12, while "12a" or an empty edit gives ADefault.
  bool Ok = false;
  const int V = AEdit->text().trimmed().toInt(&Ok);
  return Ok ? V : ADefault;
}

// The entities of the model layout are counted in the converter's model space block, those of a
// paper layout in the block the layout itself holds. A null layout or a null block counts as
// empty.
bool LayoutHoldsEntities(const TkvCADImage& AImg, const TkvDXFLayout* ALayout) {
  if (!ALayout) return false;
  const TkvDXFBlock* B = ALayout->IsModel() ? AImg.GetConverter()->GetModelSpaceBlock()
                                            : ALayout->PeekPaperSpaceBlock();
  return B && B->GetCount() > 0;
}

// AIndex, or the first layout that holds something when AIndex is an empty model space: the
// pages of a plot file are paper layouts, and an empty model would hide them.
int32_t FirstLayoutToShow(const TkvCADImage& AImg, int32_t AIndex) {
  const TkvDXFLayout* L = AImg.GetLayout(AIndex);
  // Only an empty model space starts the search; a paper layout is kept even when it is empty.
  // With an empty model at 0, an empty page at 1 and a filled page at 2, AIndex 0 gives 2. When no
  // layout holds entities, AIndex comes back unchanged.
  if (!L || !L->IsModel() || LayoutHoldsEntities(AImg, L)) return AIndex;
  for (int32_t I = 0; I < AImg.GetLayoutsCount(); ++I)
    if (LayoutHoldsEntities(AImg, AImg.GetLayout(I))) return I;
  return AIndex;
}

} // namespace

// --- Zoom and scale ---

void TFormMain::BtnPlusClick() {
  FkvPaintBox->AlterScale(2.0, false, FkvPaintBox->Center());
}

void TFormMain::BtnMinusClick() {
  FkvPaintBox->AlterScale(0.5, false, FkvPaintBox->Center());
}

void TFormMain::BtnRealClick() {
  FkvPaintBox->SetScale(1.0);
  BtnReal->setEnabled(false);
}

void TFormMain::mmiScaleClick(int32_t ATag) {
  // ATag is a percentage. Dividing by 100.0 rather than 100 keeps the fraction: 25 gives 0.25,
  // where integer division would give 0.
  FkvPaintBox->SetScale(ATag / 100.0);
}

void TFormMain::btnFitToScreenClick() {
  FkvPaintBox->FitToSize();
  NavigatorChangeScale();
}

void TFormMain::MIAutoClick() {
  NavigatorChangeScale();
}

void TFormMain::MIPrevClick() {
  FkvPaintBox->CallPreviousView();
}

// --- Display toggles ---

void TFormMain::btnIsWithoutBorderClick() {
  // The new state is derived from the image and not from a button, so a second call undoes the
  // first.
  if (FImg) FImg->SetIsWithoutBorder(!FImg->GetIsWithoutBorder());
}

void TFormMain::btnDrawAllColorClick() {
  if (FImg) FImg->SetDrawMode(btnDrawAllColor->isChecked() ? dmNormal : dmBlack);
}

void TFormMain::btnWhiteBackgroundClick() {
  TkvUpdateScope Update(*FkvPaintBox);
  const bool White = btnWhiteBackground->isChecked();
  if (FImg) {
    FImg->SetBackgroundColor(White ? clWhite : clBlack);
    // The default colour is the opposite of the background, so that what is drawn in it stays
    // visible. The paint box takes the background colour too, even when there is no image.
    FImg->SetDefaultColor(White ? clBlack : clWhite);
  }
  FkvPaintBox->SetColor(White ? clWhite : clBlack);
}

void TFormMain::btnShowLineWeightClick() {
  if (FImg) FImg->SetIsShowLineWeight(btnShowLineWeight->isChecked());
}

void TFormMain::btnSplittedArcClick() {
  // The sense is inverted: a checked button, meaning split arcs, switches the image's WinEllipse
  // setting off.
  if (FImg) FImg->SetUseWinEllipse(!btnSplittedArc->isChecked());
}

void TFormMain::mmiNormalClick() {
  if (FImg) FImg->SetDrawMode(dmNormal);
}

void TFormMain::mmiBlackClick() {
  if (FImg) FImg->SetDrawMode(dmBlack);
}

void TFormMain::mmiDisabledClick() {
  if (FImg) FImg->SetDrawMode(dmGray);
}

void TFormMain::sb3DAxesClick() {
  if (FImg) FImg->SetIsDraw3DAxes(sb3DAxes->isChecked());
  FkvPaintBox->Repaint();
}

void TFormMain::sbDridClick() {
  FkvPaintBox->Invalidate();
}

// Carries the buttons' states over to the image by running their click handlers. That works
// because these four read isChecked() and set a value, so repeating them is harmless;
// btnIsWithoutBorderClick flips its setting and would not fit here. The draw mode ends as dmNormal
// or dmBlack, so a dmGray chosen earlier is replaced.
void TFormMain::ApplyViewButtons() {
  btnShowLineWeightClick();
  btnSplittedArcClick();
  btnDrawAllColorClick();
  btnWhiteBackgroundClick();
}

// --- Layouts ---

void TFormMain::FillLayouts() {
  if (!FImg) return;
  {
    TkvUpdateScope Update(*FkvPaintBox);
    // Clearing, filling and selecting all move the combo's current index. With its signals blocked
    // no slot sees a half-filled list, and for that reason the image's layout is set explicitly
    // further down.
    QSignalBlocker Block(cbLayouts);
    cbLayouts->clear();
    const int32_t Count = FImg->GetLayoutsCount();
    for (int32_t I = 0; I < Count; ++I)
      cbLayouts->addItem(QString::fromStdString(FImg->GetLayout(I)->GetName()));
    int32_t Index = FImg->GetConverter()->GetDefaultLayoutIndex();
    // The document's default index may lie outside the list: with 3 layouts, -1 or 7 becomes 0.
    // This has to come before the index is used to fetch a layout.
    if (Index < 0 || Index >= Count) Index = 0;
    if (Count > 0) Index = FirstLayoutToShow(*FImg, Index);
    if (Count > 0) {
      cbLayouts->setCurrentIndex(Index);
      FImg->SetCurrentLayout(FImg->GetLayout(Index));
    }
  }
  if (cbLayouts->count() > 0) pnlLayouts->show();
  const TkvDXFLayout* Layout = FImg->GetCurrentLayout();
  Enable3DAxesButton(Layout && Layout->GetCADSpace() != csUndefined);
  Enable3DOrbitButton(Layout && Layout->GetCADSpace() != csUndefined);
  ShowLayoutControls(true);
}

void TFormMain::cbLayoutsChange() {
  const int Index = cbLayouts->currentIndex();
  // currentIndex() is -1 when the combo is empty or has no selection.
  if (!FImg || Index < 0 || Index >= FImg->GetLayoutsCount()) return;
  {
    TkvUpdateScope Update(*FkvPaintBox);
    FImg->SetCurrentLayout(FImg->GetLayout(Index));
  }
  const TkvDXFLayout* Layout = FImg->GetCurrentLayout();
  Enable3DAxesButton(Layout && Layout->GetCADSpace() != csUndefined);
  Enable3DOrbitButton(Layout && Layout->GetCADSpace() != csUndefined);
}

void TFormMain::Enable3DAxesButton(bool AEnabled) {
  sb3DAxes->setChecked(false);
  sb3DAxes->setEnabled(AEnabled);
  // Once the button is disabled the user cannot switch the axes off with it, so the image drops
  // them here.
  if (!AEnabled && FImg) FImg->SetIsDraw3DAxes(false);
}

void TFormMain::Enable3DOrbitButton(bool AEnabled) {
  // The orbit itself stays as it is.
  sb3DOrbit->setChecked(false);
  sb3DOrbit->setEnabled(AEnabled);
}

void TFormMain::sb3DOrbitClick() {
  // There may be no orbit object; then the click only repaints.
  if (TkvNaviOrbit3D* O = FkvPaintBox->GetOrbit3D()) O->SetVisible(sb3DOrbit->isChecked());
  FkvPaintBox->Repaint();
}

void TFormMain::ShowLayoutControls(bool AVisible) {
  for (QWidget* W :
       std::initializer_list<QWidget*>{lblLayouts, cbLayouts, lblNumPartsCircle, edtNumPartsCircle,
                                       udNumPartsCircle, lblNumPartsSpline, edtNumPartsSpline,
                                       udNumPartsSpline, lblGridCount, edtGridCount, udGridCount})
    if (W) W->setVisible(AVisible);
}

// Compares names exactly and takes the first match. When nothing matches, the current layout and
// the combo stay as they are and the answer is false.
bool TFormMain::SelectLayoutByName(const std::string& ALayoutName) {
  if (!FImg) return false;
  for (int32_t I = 0; I < FImg->GetLayoutsCount(); ++I)
    if (FImg->GetLayout(I)->GetName() == ALayoutName) {
      FImg->SetCurrentLayout(FImg->GetLayout(I));
      // The combo shows the layout that is shown.
      QSignalBlocker Block(cbLayouts);
      // The combo can hold fewer rows than the image has layouts, so the index is checked against
      // its own count.
      if (I < cbLayouts->count()) cbLayouts->setCurrentIndex(I);
      return true;
    }
  return false;
}

// --- Part counts and grid ---

int32_t TFormMain::GetCirclePartsCount() const {
  return EditInteger(edtNumPartsCircle, GetDefaultNumberOfPartsInCircle());
}

int32_t TFormMain::GetSplinePartsCount() const {
  return EditInteger(edtNumPartsSpline, GetDefaultNumberOfPartsInSpline());
}

int32_t TFormMain::GetGridCount() const {
  return EditInteger(edtGridCount, 20);
}

void TFormMain::SetCirclePartsEdit(int32_t AValue) {
  udNumPartsCircle->SetPosition(AValue);
}

void TFormMain::SetSplinePartsEdit(int32_t AValue) {
  udNumPartsSpline->SetPosition(AValue);
}

void TFormMain::SetGridCountEdit(int32_t AValue) {
  udGridCount->SetPosition(AValue);
}

void TFormMain::speNumPartsCircleChange() {
  // Text that is no integer yields the present default, so an emptied edit does not change the
  // part count.
  const int32_t N = GetCirclePartsCount();
  // A count below 5 is not stored: typing 3 puts 5 into the control and leaves before the default
  // and the converter are touched.
  if (N < 5) {
    SetCirclePartsEdit(5);
    return;
  }
  SetDefaultNumberOfPartsInCircle(N);
  // The default is read back instead of passing N, so the converter gets the value that the setter
  // actually kept.
  if (FImg) FImg->GetConverter()->SetNumberOfPartsInCircle(GetDefaultNumberOfPartsInCircle());
  FkvPaintBox->Repaint();
}

void TFormMain::speNumPartsSplineChange() {
  // Follows the same steps as the circle count, including the lower limit of 5.
  const int32_t N = GetSplinePartsCount();
  if (N < 5) {
    SetSplinePartsEdit(5);
    return;
  }
  SetDefaultNumberOfPartsInSpline(N);
  if (FImg) FImg->GetConverter()->SetNumberOfPartsInSpline(GetDefaultNumberOfPartsInSpline());
  FkvPaintBox->Repaint();
}

void TFormMain::speGridCountChange() {
  FkvPaintBox->Invalidate();
}

// --- Snapping ---

void TFormMain::mmiObjectSnapAllClick() {
  // The item's check mark has already changed.
  const TObjectSnapState Mask =
      mmiObjectSnapAll->isChecked()
          ? TObjectSnapState{osInsert, osEndPt,   osCenter,       osNode,    osMiddle,
                             osNormal, osNearest, osIntersection, osParallel}
          : TObjectSnapState{osDisabled};
  // The whole mask is replaced, so an earlier choice of single snap modes is lost either way.
  FkvPaintBox->GetSnapControl()->SetSnapMask(Mask);
}

// --- Reopening ---

void TFormMain::mmiReopenSameViewClick() {
  if (!FImg) {
    ShowMessageBox(this, TkvMessageKind::Information, {}, NotCADFile);
    return;
  }
  TkvUpdateScope Update(*FkvPaintBox);
  const TkvDXFLayout* Layout = FImg->GetCurrentLayout();
  // The layout name, centre, scale and file name are copied into locals before MICloseClick,
  // because the layout belongs to the drawing being closed and the members describe that drawing.
  const std::string LayoutName = Layout ? Layout->GetName() : std::string();
  const TRect R = FkvPaintBox->GetClientRect();
  std::string Units;
  // The middle of the client area is turned into a drawing point: for an area from 0,0 to 800,600
  // it is the point under pixel 400,300.
  const TFPoint Centre =
      FkvPaintBox->GetDrawingCoords((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2, Units);
  const double Scale = FkvPaintBox->GetScale();
  const std::string Name = FFileName;
  MICloseClick();
  OpenDrawingFile(Name);
  // The layout is chosen before the point is shown, because centre and scale were measured in that
  // layout. If the reopened file lacks the name, the layout picked on opening remains.
  SelectLayoutByName(LayoutName);
  FkvPaintBox->ShowPoint(Centre, Scale);
}

void TFormMain::mmiReopenSWIsometricClick() {
  if (!FImg) {
    ShowMessageBox(this, TkvMessageKind::Information, {}, NotCADFile);
    return;
  }
  const TkvDXFLayout* Layout = FImg->GetCurrentLayout();
  const std::string LayoutName = Layout ? Layout->GetName() : std::string();
  // A drawing without a file name cannot be opened again, so the command ends before anything is
  // closed.
  if (FFileName.empty()) return;
  TkvUpdateScope Update(*FkvPaintBox);
  const std::string Name = FFileName;
  MICloseClick();
  OpenDrawingFile(Name);
  SelectLayoutByName(LayoutName);
  // The earlier Layout pointer belonged to the closed drawing and must not be used again. FImg is
  // checked as well, since opening may have produced no image.
  Layout = FImg ? FImg->GetCurrentLayout() : nullptr;
  if (Layout && Layout->GetCADSpace() == cs3D) {
    // The order matters, since rotations do not commute: the top view gives a known start, then
    // come 45 degrees about Z and the tilt about X. 54.7356 degrees is the angle whose tangent is
    // the square root of 2; at that tilt the three axes are shortened equally, to about 0.816 of
    // their length.
    FImg->RotToView(vdTop);
    FImg->Rotate(axisZ, 45);
    FImg->Rotate(axisX, -54.735610317245346);
  } else
    ShowMessageBox(this, TkvMessageKind::Information, {},
                   "The current layout of this file is not model. This operation does not work.");
}

// --- Dialogs ---

void TFormMain::mmiShowpointClick() {
  TForm2 Dialog(this);
  Dialog.exec();
}

void TFormMain::MIAboutClick() {
  hide();
  // Shows the window again on every way out, an exception included. About is declared later and so
  // destroyed first, which means the dialog is gone before the main window returns.
  TScopeExit ShowAgain([this] { show(); });
  TFormAbout About(this);
  About.exec();
}
