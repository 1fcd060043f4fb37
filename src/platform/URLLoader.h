#pragma once
// Fetching a resource by URL. The engine never opens a network connection itself: it asks the
// installed loader, and without one a URL counts as a missing file. The viewer installs the
// libcurl loader made by MakeCurlURLLoader.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/SettingScope.h"

struct TURLRequest {
  std::string URL;
  // The whole transfer, connection included, must end within this time.
  uint32_t TimeoutMs = 120000;
  // A resource larger than this fails instead of growing memory without bound.
  size_t MaxBytes = size_t(256) << 20;
  // "host" and port of an HTTP proxy; empty for none.
  std::string ProxyHost;
  int32_t ProxyPort = 0;
  std::string ProxyUser;
  std::string ProxyPass;
};

// Fills AData with the resource; False with a message in AError when it could not be read.
using TURLLoader =
    std::function<bool(const TURLRequest& ARequest, std::string& AData, std::string& AError)>;

// Installs ALoader (empty: none) and answers the one installed before.
TURLLoader SetURLLoader(TURLLoader ALoader);
using TURLLoaderScope = TExchangeScope<SetURLLoader>;
bool HasURLLoader();
// Asks the installed loader; without one: False, "No URL loader is installed".
bool LoadURL(const TURLRequest& ARequest, std::string& AData, std::string& AError);

// True when the URL names the scheme http or https (any case) followed by "://".
bool IsHttpURL(std::string_view AURL);

// A loader on libcurl: http and https only (redirects too), the request's time-out and size cap,
// and its proxy.
TURLLoader MakeCurlURLLoader();
