/*
 * Checks URL loading at three levels: the installed loader that LoadURL calls, the scheme test
 * IsHttpURL, and the curl loader fetching from a one-request server on a thread of the test
 * process. The server's constructor returns with its socket already listening, so a test can build
 * its URL from Port() at once, without waiting for the thread. The failed loads tested here must
 * leave the data empty and a reason in the error text.
 */
#include "platform/URLLoader.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Answers one HTTP request on 127.0.0.1 with ABody; the port is chosen by the system.
class TLoopbackServer {
public:
  explicit TLoopbackServer(std::string ABody) : FBody(std::move(ABody)) {
    FSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    // On failure the constructor leaves FPort at 0 and starts no thread, which is why the tests
    // assert that Port() is above 0 before loading.
    if (FSocket < 0 || bind(FSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(FSocket, 1) != 0)
      return;
    socklen_t len = sizeof addr;
    getsockname(FSocket, reinterpret_cast<sockaddr*>(&addr), &len);
    FPort = ntohs(addr.sin_port);
    // Started last, because Serve uses the socket from its first line. A client that connects
    // before accept runs waits in the listen queue.
    FThread = std::thread([this] { Serve(); });
  }
  ~TLoopbackServer() {
    // Join comes before close because Serve may still be using FSocket; destroying a joinable
    // std::thread would also end the process.
    if (FThread.joinable()) FThread.join();
    if (FSocket >= 0) close(FSocket);
  }
  int Port() const { return FPort; }

private:
  void Serve() {
    // A client that never comes (a proxy took the request elsewhere) ends the wait.
    pollfd waiting{FSocket, POLLIN, 0};
    // The 15 s wait outlasts the 10 s request timeout. Zero (time ran out) and a negative result
    // (error) both end the thread, so the destructor's join returns.
    if (poll(&waiting, 1, 15000) <= 0) return;
    const int client = accept(FSocket, nullptr, nullptr);
    if (client < 0) return;
    char buf[4096];
    std::string request;
    // The headers may arrive in several reads; searching the whole text so far also finds a blank
    // line split between two of them.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = recv(client, buf, sizeof buf, 0);
      if (n <= 0) break;
      request.append(buf, size_t(n));
    }
    const std::string response =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(FBody.size()) +
        "\r\nConnection: close\r\n\r\n" + FBody;
    size_t sent = 0;
    while (sent < response.size()) {
      // A client that stops at its byte cap may close early. MSG_NOSIGNAL turns the resulting
      // SIGPIPE, which would kill the test process, into an error return that ends the loop.
      const ssize_t n = send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += size_t(n);
    }
    close(client);
  }
  std::string FBody;
  int FSocket = -1;
  int FPort = 0;
  std::thread FThread;
};

TURLRequest Request(std::string AURL) {
  TURLRequest r;
  r.URL = std::move(AURL);
  r.TimeoutMs = 10000;
  return r;
}

} // namespace

TEST(URLLoader, WithoutALoaderAURLIsMissing) {
  ASSERT_FALSE(HasURLLoader());
  std::string data = "old", error;
  EXPECT_FALSE(LoadURL(Request("http://127.0.0.1:1/x"), data, error));
  EXPECT_TRUE(data.empty());
  EXPECT_FALSE(error.empty());
}

TEST(URLLoader, HookIsInstalledAndRemoved) {
  TURLLoaderScope Loader([](const TURLRequest& R, std::string& D, std::string&) {
    D = "body of " + R.URL;
    return true;
  });
  std::string data, error;
  EXPECT_TRUE(LoadURL(Request("http://a/b"), data, error));
  EXPECT_EQ(data, "body of http://a/b");
  {
    TURLLoaderScope None(nullptr);
    EXPECT_FALSE(HasURLLoader());
  }
  EXPECT_TRUE(HasURLLoader()); // the scope put the test's loader back
}

TEST(URLLoader, SchemesOtherThanHttpAreRefused) {
  for (std::string_view url : {"http://x/y", "HTTPS://x", "Http://x"})
    EXPECT_TRUE(IsHttpURL(url)) << url;
  for (std::string_view url : {"file:///etc/passwd", "ftp://x/y", "www.example.com/a.png",
                               "http:/x", "http://", "httpx://x", "gopher://x", ""})
    EXPECT_FALSE(IsHttpURL(url)) << url;
  TURLLoader curl = MakeCurlURLLoader();
  for (std::string_view url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "dict://127.0.0.1"}) {
    std::string data, error;
    EXPECT_FALSE(curl(Request(std::string(url)), data, error)) << url;
    EXPECT_TRUE(data.empty());
    EXPECT_NE(error.find("http"), std::string::npos) << error;
  }
}

TEST(URLLoader, CurlLoadsFromLoopbackWithinItsCap) {
  // The loopback server is reached directly, whatever proxy the environment names.
  using kvtest::TEnvironmentScope;
  TEnvironmentScope p1("http_proxy", nullptr), p2("HTTP_PROXY", nullptr),
      p3("https_proxy", nullptr), p4("HTTPS_PROXY", nullptr), p5("all_proxy", nullptr),
      p6("ALL_PROXY", nullptr);
  TURLLoader curl = MakeCurlURLLoader();
  {
    TLoopbackServer server("hello drawing");
    ASSERT_GT(server.Port(), 0);
    TURLRequest request = Request("http://127.0.0.1:" + std::to_string(server.Port()) + "/a.png");
    request.TimeoutMs = 10000;
    std::string data, error;
    EXPECT_TRUE(curl(request, data, error)) << error;
    EXPECT_EQ(data, "hello drawing");
  }
  {
    TLoopbackServer server(std::string(5000, 'x'));
    ASSERT_GT(server.Port(), 0);
    TURLRequest request = Request("http://127.0.0.1:" + std::to_string(server.Port()) + "/big");
    request.TimeoutMs = 10000;
    // The 5000-byte body exceeds this cap, so the load must fail outright rather than return the
    // first 1000 bytes, and the error must name the limit.
    request.MaxBytes = 1000;
    std::string data, error;
    EXPECT_FALSE(curl(request, data, error));
    EXPECT_TRUE(data.empty());
    EXPECT_NE(error.find("1000"), std::string::npos) << error;
  }
}
