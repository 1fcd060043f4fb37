/*
 * Connects a picture's drawing hooks to an export sink for the lifetime of a binding object. The
 * constructor installs small forwarding functions, so that what the renderer reports arrives as a
 * call on the sink's matching operation, and the destructor empties the hooks again. DoExport
 * holds such a binding on its stack, which ends the connection when an exception passes through as
 * well.
 */
#include "export/CADExportSink.h"

#include "render/CADImage.h"

TkvExportSinkBinding::TkvExportSinkBinding(TkvCADImage& APicture, TkvExportSink& ASink)
    : FPicture(APicture) {
  // The forwarders keep this bare pointer and the binding keeps a reference to the picture, so
  // both objects must outlive the binding.
  TkvExportSink* S = &ASink;
  APicture.SetExpPolyline([S](const TPoint* P, int32_t N) { S->ExpPolyline(P, N); });
  APicture.SetExpPolyPolyline(
      [S](const TPoint* P, const int32_t* C, int32_t N) { S->ExpPolyPolyline(P, C, N); });
  APicture.SetExpPolygon([S](const TPoint* P, int32_t N) { S->ExpPolygon(P, N); });
  APicture.SetExpPolyPolygon(
      [S](const TPoint* P, const int32_t* C, int32_t N) { S->ExpPolyPolygon(P, C, N); });
  APicture.SetExpPixel([S](const TPoint& P, TColor C) { S->ExpPixel(P, C); });
  APicture.SetExpImage([S](const TRect& R, TGraphic& G) { S->ExpImage(R, G); });
  APicture.SetExpImageUV([S](const TPoint& A, const TPoint& B, const TPoint& C, const TPoint& D,
                             TGraphic& G) { S->ExpImageUV(A, B, C, D, G); });
  APicture.SetExpFillRgn([S](const TRect* R, int32_t N) { S->ExpFillRgn(R, N); });
  APicture.SetExpClipRgn([S](const TRect* R, int32_t N) { S->ExpClipRgn(R, N); });
  APicture.SetExpCloseFigure([S]() { S->ExpCloseFigure(); });
  APicture.SetExpSaveDC([S]() { S->ExpSaveDC(); });
  APicture.SetExpRestoreDC([S]() { S->ExpRestoreDC(); });
  APicture.SetExpProgress([S]() { S->ExpProgress(); });
  APicture.SetExpSetColor([S](TColor C, TkvColorType T) { S->ExpSetColor(C, T); });
  APicture.SetExpSetPenWidth([S](double W) { S->ExpSetPenWidth(W); });
  APicture.SetExpSetFont([S](const TmvFont& F) { S->ExpSetFont(F); });
  APicture.SetExpSetPenMiterLimit([S](float L) { S->ExpSetPenMiterLimit(L); });
  APicture.SetExpSetPenGeometric([S](uint32_t St) { S->ExpSetPenGeometric(St); });
}

TkvExportSinkBinding::~TkvExportSinkBinding() {
  ClearExportHooks(FPicture);
}

// Empties more than the binding fills: the arc, text and style hooks are cleared too. Hooks that
// were set before a binding are not brought back. A hook added to the constructor must be added
// here as well, or it would go on pointing to a sink that may be gone.
void ClearExportHooks(TkvCADImage& APicture) {
  APicture.SetExpPixel(nullptr);
  APicture.SetExpArc(nullptr);
  APicture.SetExpPolyline(nullptr);
  APicture.SetExpPolygon(nullptr);
  APicture.SetExpPolyPolyline(nullptr);
  APicture.SetExpPolyPolygon(nullptr);
  APicture.SetExpText(nullptr);
  APicture.SetExpSetFont(nullptr);
  APicture.SetExpSetStyle(nullptr);
  APicture.SetExpFillRgn(nullptr);
  APicture.SetExpClipRgn(nullptr);
  APicture.SetExpCloseFigure(nullptr);
  APicture.SetExpImage(nullptr);
  APicture.SetExpImageUV(nullptr);
  APicture.SetExpSaveDC(nullptr);
  APicture.SetExpRestoreDC(nullptr);
  APicture.SetExpProgress(nullptr);
  APicture.SetExpSetColor(nullptr);
  APicture.SetExpSetPenWidth(nullptr);
  APicture.SetExpSetPenMiterLimit(nullptr);
  APicture.SetExpSetPenGeometric(nullptr);
}
