/*
 * Runs the save sequence around an exporter's DoExport, and raises export errors in the class that
 * the exporter chooses.
 */
#include "export/CADExport.h"

#include <cstdint>

#include "foundation/kvConsts.h"
#include "platform/ReplacingFile.h"
#include "render/DrawStop.h"

const TkvExportParams DefaultExportParams{};

void TkvCADExport::SaveToStream(TStream& S) {
  BeforeExport(S);
  DoExport(S);
  // Only a body that returned is a save worth announcing.
  AfterExport(S);
}

// Commit is reached only when the save returned. A stopped draw is thrown again as a stopped save
// with its reason kept; other exceptions pass through as they are.
void TkvCADExport::SaveToFile(const std::string& AFileName) {
  TReplacingFileStream F(AFileName);
  try {
    SaveToStream(F);
  } catch (const EkvDrawStopped& E) {
    throw EkvDrawStopped("save", E.GetReason());
  }
  F.Commit();
}

void TkvCADExport::AfterExport(TStream& S) {
  TkvLogParam P;
  P.Operation = loSave;
  P.Obj = &S;
  // The converter's address serves as the identity, so an exporter without a converter logs 0.
  P.Id = uint64_t(reinterpret_cast<uintptr_t>(GetConverter()));
  DoLogOperation(P);
}

void TkvCADExport::DoProgress(TProgressStage Stage, uint8_t PercentDone) {
  if (FOnProgress) FOnProgress(this, Stage, PercentDone, false, TRect{}, std::string());
}

void TkvCADExport::RaiseExport(const std::string& AMsg) const {
  std::rethrow_exception(GetExportExceptionClass()(AMsg));
}

void TkvCADExport::RaiseIf(bool ACondition, const std::string& AMsg) const {
  if (ACondition) RaiseExport(AMsg);
}

void TkvCADExport::RaiseIfFmt(bool ACondition, std::string_view AFormat,
                              std::initializer_list<std::string> AArgs) const {
  if (ACondition) RaiseExport(FormatExportMessage(AFormat, AArgs));
}

// For example, "100%% of %s" with "a.dxf" gives "100% of a.dxf". A placeholder with no argument
// left vanishes, surplus arguments are ignored, and any other percent sign is copied as it stands.
std::string FormatExportMessage(std::string_view AFormat,
                                std::initializer_list<std::string> AArgs) {
  std::string R;
  R.reserve(AFormat.size());
  auto Arg = AArgs.begin();
  for (size_t I = 0; I < AFormat.size(); ++I) {
    const char C = AFormat[I];
    if (C == '%' && I + 1 < AFormat.size()) {
      const char N = AFormat[I + 1];
      if (N == '%') {
        R += '%';
        ++I;
        continue;
      }
      if (N == 's' || N == 'd') {
        if (Arg != AArgs.end()) R += *Arg++;
        ++I;
        continue;
      }
    }
    R += C;
  }
  return R;
}
