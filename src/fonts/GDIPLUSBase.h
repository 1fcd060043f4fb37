#pragma once
// The object layer over the vector graphics library: start-up and shutdown, the root of every
// wrapper with its kept status, and the colour and rectangle helpers.
#include "platform/GdiPlusFlat.h"
#include "platform/GdiPlusTypes.h"
#include "platform/Types.h"

#include <algorithm>
#include <cstdint>
#include <string>

// 0: loaded and started; -1: not started or shut down; else the error of the failed load.
int32_t GetGDIPlusState();
void InitGDIPlus();
void DoneGDIPlus();
// Keeps the library switch and whether the wrappers are started, and puts both back when it
// ends (starting or stopping the wrappers again).
class TkvGDIPlusStateScope {
public:
  TkvGDIPlusStateScope() : FLibrary(GdiPlusLibraryPresent()), FState(GetGDIPlusState()) {}
  ~TkvGDIPlusStateScope() {
    GdiPlusSetLibraryPresent(FLibrary);
    if (FState == -1)
      DoneGDIPlus();
    else
      InitGDIPlus();
  }
  TkvGDIPlusStateScope(const TkvGDIPlusStateScope&) = delete;
  TkvGDIPlusStateScope& operator=(const TkvGDIPlusStateScope&) = delete;

private:
  bool FLibrary;
  int32_t FState;
};

class TkvGDIPlusBase {
public:
  virtual ~TkvGDIPlusBase() = default;
  TkvGDIPlusBase(const TkvGDIPlusBase&) = delete;
  TkvGDIPlusBase& operator=(const TkvGDIPlusBase&) = delete;

  ImageAbort GetCallBack() const { return FCallBack; }
  void SetCallBack(ImageAbort Value) { FCallBack = Value; }
  void* GetCallBackData() const { return FCallBackData; }
  void SetCallBackData(void* Value) { FCallBackData = Value; }

  // The latest failure since the last call (or creation), then Ok.
  virtual Status GetStatusOfFunction() {
    Status S = FStatusOfFunction;
    FStatusOfFunction = Ok;
    return S;
  }

protected:
  TkvGDIPlusBase() = default;
  // Keeps a failure; Ok leaves the kept status alone.
  virtual Status SetStatus(Status S) {
    if (S != Ok) FStatusOfFunction = S;
    return S;
  }
  Status FStatusOfFunction = Ok;
  ImageAbort FCallBack = nullptr;
  void* FCallBackData = nullptr;
};

uint32_t GPColorFromARGB(uint8_t A, uint8_t R, uint8_t G, uint8_t B);
// Red is the low byte of a TColor; the high byte is ignored.
uint32_t GPColorFromRGB(TColor AColor);
TkvGPointF GPointToGPointF(const TkvGPoint& P);
TkvGRect MakeGRect(int32_t X, int32_t Y, int32_t Width, int32_t Height);
// The four integers read as left, top, right, bottom.
TkvGRect GRectFromBounds(const TkvGRect& Bounds);
TkvGPoint GRectCenter(const TkvGRect& R);
// The length handed on with a wrapper's text: never past the string; a negative length reads up
// to the first zero.
inline int32_t GPStringLength(const std::u16string& S, int32_t Length) {
  return Length < 0 ? -1
                    : std::min<int32_t>(Length, int32_t(std::min<size_t>(S.size(), INT32_MAX)));
}
