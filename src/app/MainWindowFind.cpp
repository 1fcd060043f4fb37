// "Find text": a case-insensitive search through the texts of the model layout, marked with red
// rectangles added to the drawing or with a red ellipse drawn over the view.
#include "app/MainWindow.h"

#include <QString>

#include <cmath>

#include "app/FindTextDialog.h"
#include "app/kvDrawingNavigator.h"
#include "foundation/kvColors.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/entities/Attrib.h"
#include "model/entities/Insert.h"
#include "model/entities/Polyline.h"
#include "model/entities/Text.h"
#include "model/entities/Vertex.h"
#include "platform/DC.h"
#include "platform/ScopeExit.h"
#include "render/CADImage.h"

namespace {

std::string Upper(const std::string& S) {
  return QString::fromStdString(S).toUpper().toStdString();
}

// A world coordinate mapped into the picture rectangle; non-finite results give 0.
int32_t MapToPixel(double V) {
  if (!std::isfinite(V)) return 0;
  return int32_t(std::lround(std::clamp(V, -1e9, 1e9)));
}

} // namespace

bool TFormMain::FindText(const std::string& S, TSelectionMode ASelection, bool ASearch) {
  FSearchingText = S;
  FSelectionMode = ASelection;
  FSearchModeIsAll = ASearch;
  FSearchResult = false;
  FCADParams = TkvCADIterate();
  FCADParams.Matrix = IdentityMatrix;
  FFindFlag = false;
  FSelectedEntities.clear();
  FSearchStopped = false;
  TkvDXFConverter* Doc = FImg ? FImg->GetConverter() : nullptr;
  if (!Doc) return false;
  Doc->SetAutoInsert(true);
  TScopeExit Clear([this] { FSelectedEntities.clear(); });
  FNeedle = Upper(S);
  // Inserts expand for the search as for a draw (blocks nested deep, large grids): it is as long
  // a walk, and as stoppable.
  FSearching = true;
  TScopeExit Searched([this] { FSearching = false; });
  try {
    TkvStoppableWalkScope Stoppable(*FImg);
    Doc->Iterate([this](TkvDXFEntity* E) { return ReadCADEntities(E); }, nullptr, FCADParams);
  } catch (const EkvDrawStopped&) {
    // Nothing is marked: what was found until the stop may not be what the user looks for.
    FSearchStopped = true;
    FSearchResult = false;
    return false;
  }
  AddRectangleMarks();
  return FSearchResult;
}

int32_t TFormMain::ReadCADEntities(TkvDXFEntity* AEntity) {
  FImg->StepWalk();
  if (FFindFlag) return 0;
  const auto* Text = dynamic_cast<const TkvDXFText*>(AEntity);
  // An empty text is found nowhere.
  if (!Text || FNeedle.empty()) return 0;
  std::string Haystack = Upper(Text->GetText());
  // Inside an insert a definition stands for the insert's attribute of that tag.
  const TkvDXFAttrib* Attrib = nullptr;
  if (FCADParams.Insert) {
    TFPoint At;
    Attrib = FCADParams.Insert->Attrib(Haystack, At);
    if (Attrib) Haystack = Upper(Attrib->GetText());
  }
  if (Haystack.find(FNeedle) == std::string::npos) return 0;
  FSearchResult = true;
  const TFRect Box = AEntity->GetBox();
  const TFPoint P1 = TransformFPoint({Box.Left, Box.Top, Box.Z1}, FCADParams.Matrix);
  const TFPoint P2 = TransformFPoint({Box.Right, Box.Bottom, Box.Z2}, FCADParams.Matrix);
  FTextBox = {P1.X, P1.Y, P1.Z, P2.X, P2.Y, P2.Z};
  if (!FSearchModeIsAll) FFindFlag = true;
  if (FSelectionMode == smRectangle) {
    TRectangleMark Mark{P1, P2, FImg->GetCurrentLayout() != FImg->GetLayout(0)};
    if (Attrib) {
      const TFRect A = Attrib->GetBox();
      Mark.P1 = {A.Left, A.Top, A.Z1};
      Mark.P2 = {A.Right, A.Bottom, A.Z2};
    }
    FSelectedEntities.push_back(Mark);
  }
  return 0;
}

void TFormMain::AddRectangleMarks() {
  if (FSelectedEntities.empty()) return;
  TkvDXFConverter* Doc = FImg->GetConverter();
  TkvDXFGroup* Entities = Doc->GetSection(csEntities);
  if (!Entities) return;
  TkvColorCAD Red;
  MakeColorCAD(acRGBColor, 255, Red);
  for (const TRectangleMark& M : FSelectedEntities) {
    auto Poly = MakeEntity<TkvDXFPolyline>();
    for (const TFPoint& P :
         {M.P1, TFPoint{M.P2.X, M.P1.Y, M.P1.Z}, M.P2, TFPoint{M.P1.X, M.P2.Y, M.P2.Z}}) {
      auto V = MakeEntity<TkvDXFVertex>();
      V->SetPoint(P);
      Poly->AddEntity(std::move(V));
    }
    Poly->SetClosed(true);
    Poly->SetColorCAD(Red);
    Poly->SetLineWeight(1);
    TkvDXFPolyline* Added = AddChild(Entities, std::move(Poly));
    if (!Added) continue;
    Doc->DoCreate(Added);
    Doc->Loads(Added);
    Added->SetPaperSpace(M.PaperSpace ? 1 : 0);
  }
  FkvPaintBox->Repaint();
}

void TFormMain::mmiFindtextClick() {
  // Beside the window, not modal: the window system's close of the window, which a modal dialog
  // would swallow, reaches it also while the dialog searches. One dialog at a time.
  TForm3* Dialog = nullptr;
  for (QObject* Child : children())
    if (auto* D = dynamic_cast<TForm3*>(Child); D && D->isVisible()) Dialog = D;
  if (!Dialog) {
    Dialog = new TForm3(this);
    Dialog->setAttribute(Qt::WA_DeleteOnClose);
  }
  Dialog->show();
  Dialog->raise();
  Dialog->activateWindow();
}

void TFormMain::DrawFoundTextEllipse(TDC& DC) {
  if (FSelectionMode != smEllipse || !FSearchResult) return;
  const TFRect& E = FImg->Extents();
  const double W = E.Right - E.Left, H = E.Top - E.Bottom;
  // Extents without width or height give no mapping.
  if (!(std::fabs(W) > 0) || !(std::fabs(H) > 0)) return;
  const TRect R = FkvPaintBox->GetPictureRect();
  const auto X = [&](double V) {
    return MapToPixel(R.Left + std::round((R.Right - R.Left) * (V - E.Left) / W));
  };
  const auto Y = [&](double V) {
    return MapToPixel(R.Top + std::round((1 - (V - E.Bottom) / H) * (R.Bottom - R.Top)));
  };
  const TPenSpec OldPen = DC.GetPen();
  const TBrushSpec OldBrush = DC.GetBrush();
  TPenSpec Pen;
  Pen.Color = clRed;
  DC.SetPen(Pen);
  DC.SetBrush(TBrushSpec::Clear());
  DC.Ellipse(X(FTextBox.Left) - 10, Y(FTextBox.Top) - 10, X(FTextBox.Right) + 10,
             Y(FTextBox.Bottom) + 10);
  DC.SetPen(OldPen);
  DC.SetBrush(OldBrush);
}
