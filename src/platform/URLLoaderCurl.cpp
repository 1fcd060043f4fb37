// The libcurl loader.
#include "platform/URLLoader.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

// What WriteBody gets through CURLOPT_WRITEDATA. Data is borrowed from the caller of CurlLoad;
// TooLarge tells a stop at the cap from other write errors, which libcurl reports with the same
// code.
struct TTransfer {
  std::string* Data;
  size_t MaxBytes;
  bool TooLarge = false;
};

size_t WriteBody(char* AChunk, size_t ASize, size_t ACount, void* AUser) {
  auto* t = static_cast<TTransfer*>(AUser);
  const size_t n = ASize * ACount;
  // Counts what really arrives, so the cap also holds when the server announces no length. With a
  // cap of 100 and 90 bytes held, a chunk of 10 is taken and one of 11 stops the transfer.
  if (t->Data->size() + n > t->MaxBytes) {
    t->TooLarge = true;
    return 0; // aborts the transfer
  }
  t->Data->append(AChunk, n);
  return n;
}

bool CurlLoad(const TURLRequest& ARequest, std::string& AData, std::string& AError) {
  AData.clear();
  if (!IsHttpURL(ARequest.URL)) {
    AError = "Only http and https addresses can be loaded: " + ARequest.URL;
    return false;
  }
  // Global initialisation must not race between threads that load at the same time.
  static std::once_flag globalInit;
  std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    AError = "The URL loader could not start";
    return false;
  }
  TTransfer transfer{&AData, ARequest.MaxBytes};
  char errorText[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, ARequest.URL.c_str());
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
  curl_easy_setopt(c, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(ARequest.TimeoutMs));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(ARequest.TimeoutMs));
  // Time-outs must not use signals, which would disturb other threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // An HTTP status of 400 or above becomes an error; otherwise the server's error page would
  // arrive as the resource.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  // Refuses an announced oversize before the body is read; WriteBody covers the rest.
  if (ARequest.MaxBytes > 0)
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(ARequest.MaxBytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  if (!ARequest.ProxyHost.empty()) {
    curl_easy_setopt(c, CURLOPT_PROXY, ARequest.ProxyHost.c_str());
    if (ARequest.ProxyPort > 0) curl_easy_setopt(c, CURLOPT_PROXYPORT, long(ARequest.ProxyPort));
    if (!ARequest.ProxyUser.empty()) {
      curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, ARequest.ProxyUser.c_str());
      curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, ARequest.ProxyPass.c_str());
    }
  }
  const CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    // Drops a partly received body, so a failure never leaves truncated data.
    AData.clear();
    if (transfer.TooLarge || rc == CURLE_FILESIZE_EXCEEDED)
      AError = "The resource is larger than " + std::to_string(ARequest.MaxBytes) + " bytes";
    else
      AError = errorText[0] ? errorText : curl_easy_strerror(rc);
    return false;
  }
  return true;
}

} // namespace

TURLLoader MakeCurlURLLoader() {
  return CurlLoad;
}
