/*
 * Sets up two kinds of picture: one runs the converter over its generated list and gives its
 * layouts plot settings, the other asks the converter to check handles.
 */
#include "render/CADImageBases.h"

#include "model/DXFLayout.h"
#include "model/PlotSettings.h"

KV_CADIMAGE_CLASS_IMPL(TkvVectorImage, TkvCADImage)
KV_CADIMAGE_CLASS_IMPL(TkvImageWithHandles, TkvCADImage)
KV_CADIMAGE_CLASS_IMPL(Tkv3DSolidImage, TkvVectorImage)

void TkvVectorImage::Init() {
  TkvCADImage::Init();
  GetConverter()->ApplyGeneratedList();
}

void TkvVectorImage::InitPlotSettings(bool AOnlyEmpty) {
  for (int32_t I = 0; I < GetLayoutsCount(); ++I) {
    TkvDXFLayout* L = GetLayout(I);
    TkvDXFPlotSettings* S = L ? L->GetPlotSettings() : nullptr;
    if (!S) continue;
    const TF2DPoint& Paper = S->GetPlotPaperSize();
    // The product is zero as soon as either side is, so a paper with only a width counts as empty
    // too.
    if (AOnlyEmpty && Paper.X * Paper.Y != 0) continue;
    S->SetDefaultValueByExtents(L->GetBox());
  }
}

void TkvVectorImage::SetDefaultViewModePlotSettings() {
  SetShowPlotSetting(false);
  SetShowPlotForModel(true);
  SetShowPlotMargins(true);
}

void TkvImageWithHandles::GetConverterParams(TkvConverterParams& AParams) {
  TkvCADImage::GetConverterParams(AParams);
  AParams.CheckHandles = true;
}
