/*
 * Keeps one process-wide loader callback and passes URL requests to it; with none installed, a
 * load fails with a message and empty data.
 */
#include "platform/URLLoader.h"

#include "platform/Text.h"

namespace {

TURLLoader& Loader() {
  static TURLLoader loader;
  return loader;
}

} // namespace

TURLLoader SetURLLoader(TURLLoader ALoader) {
  TURLLoader previous = std::move(Loader());
  Loader() = std::move(ALoader);
  return previous;
}

bool HasURLLoader() {
  return bool(Loader());
}

bool LoadURL(const TURLRequest& ARequest, std::string& AData, std::string& AError) {
  AData.clear();
  AError.clear();
  if (!Loader()) {
    AError = "No URL loader is installed";
    return false;
  }
  TURLLoader loader = Loader(); // the loader may replace itself while it runs
  return loader(ARequest, AData, AError);
}

bool IsHttpURL(std::string_view AURL) {
  const size_t sep = AURL.find("://");
  if (sep == std::string_view::npos) return false;
  const std::string_view scheme = AURL.substr(0, sep);
  return (Utf8SameText(scheme, "http") || Utf8SameText(scheme, "https")) && AURL.size() > sep + 3;
}
