#include "platform/MessagePump.h"

namespace {

TProcessMessagesHook& Hook() {
  static TProcessMessagesHook hook;
  return hook;
}

} // namespace

TProcessMessagesHook SetProcessMessagesHook(TProcessMessagesHook NewHook) {
  TProcessMessagesHook previous = std::move(Hook());
  Hook() = std::move(NewHook);
  return previous;
}

bool HasProcessMessagesHook() {
  return bool(Hook());
}

TProcessMessagesHook GetProcessMessagesHook() {
  return Hook();
}

void ProcessMessages() {
  if (!Hook()) return;
  // A copy, so that a hook which replaces itself does not destroy the function that is running.
  TProcessMessagesHook hook = Hook();
  hook();
}
