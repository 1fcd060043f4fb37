#pragma once
// Objects that write themselves to streams and report the progress of long operations.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Types.h"

class TStream;

// The root of objects that are created, configured and then asked to do one long job.
class TPersistent {
public:
  virtual ~TPersistent() = default;
};

// An object that reads and writes itself as bytes.
class IStreamPersist {
public:
  virtual ~IStreamPersist() = default;
  virtual void LoadFromStream(TStream& S) = 0;
  virtual void SaveToStream(TStream& S) = 0;
};

// A long operation reports how far it is: R may name a part to redraw, Msg a text for the user.
using TProgressEvent =
    std::function<void(TPersistent* Sender, TProgressStage Stage, uint8_t PercentDone,
                       bool RedrawNow, const TRect& R, const std::string& Msg)>;
