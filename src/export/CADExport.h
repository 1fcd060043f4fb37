#pragma once
// The base of every file exporter: the drawing-route writers (through TkvSimpleExport) and the
// direct CAD writers. It fixes the save sequence, saving to a file, progress, the class in which
// an exporter raises its own errors, and the options record with its one default instance.
//
// Lifetime: make exporters with NewExport<T>(picture) (or a class record's factory):
// construction is followed by the virtual Init step that takes the picture.
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/kvConstsEnums.h"
#include "platform/Exception.h"
#include "platform/Persistent.h"

class TkvCADImage;
class TkvDXFConverter;
class TStream;

// The layouts a drawing-route exporter writes.
enum TkvLayoutExportMode : uint8_t {
  lemModel,
  lemAllLayouts,     // every paper layout, not the model
  lemLayoutByName,   // every layout of that name, letter case ignored
  lemAllPaperSpaces, // every layout, the model included
  lemCurrentLayout
};

struct TkvExportParams {
  TkvDWGVersion Version = acR2004;
  double PageWidth = 210.0;  // millimetres
  double PageHeight = 297.0; // millimetres
  double Margin = 5.0;       // millimetres, all four sides
  int32_t DrawMode = 0;      // ordinal of TkvDXFDrawMode
  int32_t BackgroundColor = 0xFFFFFF;
  int32_t DefaultColor = 0;
  double NullWidth = 0.3;
  // 0 makes a picture that applies an untouched copy draw every line weight as the null width.
  double LineWeightScale = 0.0;
  bool SaveLineWeight = true;
  double Quality = 0.025;
  int32_t LayoutExportMode = lemAllPaperSpaces;
  std::string LayoutNameExportMode;
  std::string Title;
  std::string Author;
  std::string Subjct;
  std::string Keywords;
  std::string LineWeights;
  bool UseVectorLineWeight = false;
  bool UseExtentsFromPlotSettings = false;
  double HPGLXScale = 40.0;
  bool IsConvertImageToOLE = true;
};
using PkvExportParams = TkvExportParams*;

// The defaults callers copy, change and hand to ApplyParams.
extern const TkvExportParams DefaultExportParams;

// The class an exporter raises its errors in: makes the exception for a message.
using ExceptClass = std::exception_ptr (*)(const std::string& AMsg);
template <class E> std::exception_ptr MakeExportException(const std::string& AMsg) {
  return std::make_exception_ptr(E(AMsg));
}

class TkvCADExport;
// Run-time class of an exporter: its name and a factory that runs the whole construction.
struct TkvCADExportClassInfo {
  std::string_view Name;
  std::unique_ptr<TkvCADExport> (*Create)(TkvCADImage* ACADImage);
};
using TkvCADExportClass = const TkvCADExportClassInfo*;

// Constructs T and runs its Init with the picture: the way to make any exporter.
template <class T> std::unique_ptr<T> NewExport(TkvCADImage* ACADImage) {
  std::unique_ptr<T> E(new T());
  E->Init(ACADImage);
  return E;
}

// Declares the class record of an exporter; KV_EXPORT_CLASS_IMPL defines it in one source file.
#define KV_EXPORT_CLASS(T)                                                                         \
public:                                                                                            \
  static const TkvCADExportClassInfo ClassInfo;                                                    \
  TkvCADExportClass GetClass() const override {                                                    \
    return &ClassInfo;                                                                             \
  }                                                                                                \
                                                                                                   \
private:
#define KV_EXPORT_CLASS_IMPL(T)                                                                    \
  const TkvCADExportClassInfo T::ClassInfo{                                                        \
      #T,                                                                                          \
      [](TkvCADImage* AImage) -> std::unique_ptr<TkvCADExport> { return NewExport<T>(AImage); }};

class TkvCADExport : public TPersistent, public IStreamPersist {
public:
  ~TkvCADExport() override = default;
  TkvCADExport(const TkvCADExport&) = delete;
  TkvCADExport& operator=(const TkvCADExport&) = delete;
  virtual TkvCADExportClass GetClass() const = 0;

  // The construction step over the source picture; overrides call the inherited one first.
  virtual void Init(TkvCADImage* ACADImage) {}
  // Takes over the options this class understands; the base ignores the record.
  virtual void ApplyParams(const TkvExportParams& AExportParams) {}
  // BeforeExport, DoExport, then AfterExport when the body returned; the body's exception
  // reaches the caller unchanged.
  void SaveToStream(TStream& S) override;
  // Writes the file under a temporary name in the target's folder and puts it in place of the
  // target only when the save succeeded: a failed save leaves an existing file as it was. The
  // stream answers the target's name (StreamFileName). A walk stopped by hand or by the picture's
  // budget (TkvCADImage::StopDraw, SetDrawBudget) raises EkvDrawStopped: "The save was stopped".
  virtual void SaveToFile(const std::string& AFileName);
  // Exporters only write.
  void LoadFromStream(TStream& S) override {}

  virtual TkvDXFConverter* GetConverter() const { return nullptr; }
  virtual ExceptClass GetExportExceptionClass() const { return &MakeExportException<Exception>; }
  // Calls OnProgress when it is set (Sender this, no redraw, an empty rectangle and message).
  virtual void DoProgress(TProgressStage Stage, uint8_t PercentDone);

  const TProgressEvent& GetOnProgress() const { return FOnProgress; }
  void SetOnProgress(TProgressEvent Value) { FOnProgress = std::move(Value); }

  // Raise a new exception of GetExportExceptionClass with the message when ACondition holds.
  void RaiseIf(bool ACondition, const std::string& AMsg) const;
  // The message is AFormat with each "%s" or "%d" replaced by the next argument, in order.
  void RaiseIfFmt(bool ACondition, std::string_view AFormat,
                  std::initializer_list<std::string> AArgs) const;
  [[noreturn]] void RaiseExport(const std::string& AMsg) const;

protected:
  TkvCADExport() = default;
  // The export body.
  virtual void DoExport(TStream& S) = 0;
  virtual void BeforeExport(TStream& S) {}
  // Announces the save to the operation log (loSave, the stream, the document's identity).
  virtual void AfterExport(TStream& S);

private:
  TProgressEvent FOnProgress;
};

// AFormat with each "%s" or "%d" replaced by the next of AArgs ("%%" gives "%").
std::string FormatExportMessage(std::string_view AFormat, std::initializer_list<std::string> AArgs);
