// The HTTP component against a scripted HTTP server on 127.0.0.1: text
// and binary bodies, HEAD, POST, an error status, redirects, cookies and
// credentials that stay with their host.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frontend/graphics/internet/http_client.h"
#include "frontend/graphics/internet/net_errors.h"
#include "tests/internet/loopback_server.h"

using namespace kovawin::internet;
using kova_test::LoopbackConnection;
using kova_test::LoopbackServer;

namespace {

struct HttpRequest {
  std::string method, path, body;
  std::map<std::string, std::string> headers;  // names in lower case
};

const std::string binary_body("\x89PNG\r\n\x1A\n\0\xFF", 10);

// Answers requests on one connection until the client closes it.
LoopbackServer::Conversation http_conversation(std::vector<HttpRequest>& seen, int& port) {
  return [&seen, &port](LoopbackConnection& c) {
    std::string line;
    while (c.read_line(line)) {
      HttpRequest request;
      std::size_t space = line.find(' ');
      request.method = line.substr(0, space);
      request.path = line.substr(space + 1, line.rfind(' ') - space - 1);
      while (c.read_line(line) && !line.empty()) {
        std::size_t colon = line.find(':');
        std::string name = line.substr(0, colon);
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
      }
      if (request.headers.count("content-length"))
        c.read_exact(std::stoul(request.headers["content-length"]), request.body);
      seen.push_back(request);

      std::string status = "200 OK", type = "text/plain; charset=utf-8", body, extra;
      const std::string& p = request.path;
      if (p == "/text") {
        body = "first\r\nsecond";
        extra = "Set-Cookie: visit=1; Path=/\r\n";
      } else if (p == "/image") {
        type = "image/png";
        body = binary_body;
      } else if (p == "/form") {
        body = request.method + ":" + request.body;
      } else if (p == "/redirect") {
        status = "302 Found";
        extra = "Location: /text\r\n";
      } else if (p == "/away") {
        status = "302 Found";
        // The connection closes so that the one-at-a-time server takes
        // the client's next one.
        extra = "Location: http://localhost:" + std::to_string(port) + "/auth\r\nConnection: close\r\n";
      } else if (p == "/auth") {
        body = request.headers.count("authorization") ? request.headers["authorization"] : "none";
      } else if (p == "/echo-cookie") {
        body = request.headers.count("cookie") ? request.headers["cookie"] : "none";
      } else {
        status = "404 Not Found";
        type = "text/html";
        body = "<p>missing</p>";
      }
      std::string response = "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra + "\r\n";
      if (request.method != "HEAD") response += body;
      c.write(response);
      if (p == "/away") return;
    }
  };
}

class HttpTest : public ::testing::Test {
 protected:
  std::vector<HttpRequest> seen;
  int port = 0;
  LoopbackServer server{http_conversation(seen, port), 2};
  std::string base = "http://127.0.0.1:" + std::to_string(server.port());

  void SetUp() override { port = server.port(); }
};

TEST_F(HttpTest, GetPostAndHeadAnswerCodeTypeAndBody) {
  MHTTPClient client;
  EXPECT_EQ(client.style(), 3);
  HttpResult text = client.get(base + "/text");
  EXPECT_EQ(text.code, 200);
  EXPECT_EQ(text.contentType, "text/plain; charset=utf-8");
  EXPECT_EQ(text.body, "first\rsecond");
  EXPECT_EQ(client.url(), base + "/text");
  EXPECT_EQ(client.cookie(), "visit=1; Path=/");
  EXPECT_EQ(client.serverreply(), "HTTP/1.1 200 OK");
  EXPECT_TRUE(client.connected());

  HttpResult image = client.get(base + "/image");
  EXPECT_FALSE(image.isText);
  EXPECT_EQ(image.body, binary_body);

  HttpResult posted = client.post(base + "/form?name=ann&x=1");
  EXPECT_EQ(posted.body, "POST:name=ann&x=1");
  EXPECT_EQ(client.post(base + "/form").body, "POST:");

  HttpResult head = client.head(base + "/image");
  EXPECT_EQ(head.code, 200);
  EXPECT_EQ(head.contentType, "image/png");
  EXPECT_TRUE(head.isText);
  EXPECT_NE(head.body.find("Content-Length: 10\r"), std::string::npos);
  EXPECT_EQ(client.url(), base + "/form");  // HEAD leaves it

  // Cookies go back to the server; the user agent is the component's.
  EXPECT_EQ(client.get(base + "/echo-cookie").body, "visit=1");
  EXPECT_EQ(seen.front().headers["user-agent"], "Mozilla/3.0 (compatible; Kova)");
}

TEST_F(HttpTest, ErrorsRedirectsAndStyle) {
  MHTTPClient client;
  HttpResult missing = client.get(base + "/nothing");
  EXPECT_EQ(missing.code, 404);
  EXPECT_EQ(missing.contentType, "");
  EXPECT_EQ(missing.body, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(client.url(), "");

  HttpResult followed = client.get(base + "/redirect");
  EXPECT_EQ(followed.code, 200);
  EXPECT_EQ(client.url(), base + "/text");

  client.set_style(1);
  EXPECT_EQ(client.style(), 1);
  EXPECT_EQ(client.get(base + "/redirect").code, 302);
  EXPECT_EQ(client.get(base + "/echo-cookie").body, "visit=1");
  client.set_style(0);  // cookies off: the jar is forgotten
  EXPECT_EQ(client.get(base + "/echo-cookie").body, "none");
}

TEST_F(HttpTest, CredentialsNeverFollowARedirectToAnotherHost) {
  MHTTPClient client;
  client.user = "ann";
  client.password = "secret";
  EXPECT_NE(client.get(base + "/auth").body, "none");
  // 127.0.0.1 sends the client on to localhost: a host of another name.
  HttpResult away = client.get(base + "/away");
  EXPECT_EQ(away.code, 200);
  EXPECT_EQ(away.body, "none");
}

TEST(Http, ARefusedConnectionAnswersMinusOne) {
  int port;
  {
    LoopbackServer closed([](LoopbackConnection&) {}, 0);
    port = closed.port();
  }
  MHTTPClient client;
  HttpResult result = client.get("http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(client.lastHttpError(), socket_error_refused);
  EXPECT_EQ(client.url(), "");
  EXPECT_FALSE(client.connected());
}

TEST(Http, ABodyOverTheBoundIsRefused) {
  std::vector<HttpRequest> seen;
  int port = 0;
  LoopbackServer server(http_conversation(seen, port));
  MHTTPClient client;
  client.bodyLimit = 4;
  HttpResult result = client.get("http://127.0.0.1:" + std::to_string(server.port()) + "/text");
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(client.lastHttpError(), -1);
}

}  // namespace
