// The HTTP component against a scripted HTTP server on 127.0.0.1: text
// and binary bodies, HEAD, POST, an error status, redirects, cookies and
// credentials that stay with their host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "frontend/internet/http_client.h"
#include "frontend/internet/net_errors.h"
#include "tests/internet/scripted_servers.h"

using namespace kovawin::internet;
using kova_test::LoopbackConnection;
using kova_test::LoopbackServer;
using namespace kova_test;

namespace {

// Runs an HTTP client against a scripted loopback server and checks the codes, types, bodies and
// remembered state it reports. Each fixture test gets its own server thread, which stores the
// requests in seen and answers by path, so a test can compare both ends. Members initialise in
// declaration order: seen and port must exist before server refers to them, and base needs the
// port server has bound. The server takes two connections, one after the other, and the redirect
// to another host needs the second.
class HttpTest : public ::testing::Test {
 protected:
  std::vector<HttpRequest> seen;
  int port = 0;
  LoopbackServer server{http_conversation(seen, port), 2};
  std::string base = "http://127.0.0.1:" + std::to_string(server.port());

  // The system picks the port at bind, after the conversation was built. The conversation holds a
  // reference to this field and reads it when /away is asked, so filling it here is early enough.
  void SetUp() override { port = server.port(); }
};

TEST_F(HttpTest, GetPostAndHeadAnswerCodeTypeAndBody) {
  MHTTPClient client;
  EXPECT_EQ(client.style(), 3);
  HttpResult text = client.get(base + "/text");
  EXPECT_EQ(text.code, 200);
  EXPECT_EQ(text.contentType, "text/plain; charset=utf-8");
  // The server sends CR LF between the words; a text body comes back with CR alone. The image
  // below also holds CR LF and must come back byte for byte.
  EXPECT_EQ(text.body, "first\rsecond");
  EXPECT_EQ(client.url(), base + "/text");
  EXPECT_EQ(client.cookie(), "visit=1; Path=/");
  EXPECT_EQ(client.serverreply(), "HTTP/1.1 200 OK");
  EXPECT_TRUE(client.connected());

  HttpResult image = client.get(base + "/image");
  EXPECT_FALSE(image.isText);
  EXPECT_EQ(image.body, binary_body);

  // The query part travels as the POST body: the server sees path /form and body name=ann&x=1.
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
  // On an error status the body is the status line, not the page the server sent, and type and url
  // are empty.
  HttpResult missing = client.get(base + "/nothing");
  EXPECT_EQ(missing.code, 404);
  EXPECT_EQ(missing.contentType, "");
  EXPECT_EQ(missing.body, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(client.url(), "");

  HttpResult followed = client.get(base + "/redirect");
  EXPECT_EQ(followed.code, 200);
  EXPECT_EQ(client.url(), base + "/text");

  // The default style 3 follows redirects and keeps cookies; style 1 still sends the cookie but
  // hands back the 302 itself.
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

// Only HTTP is spoken: an address or a redirect of any other scheme that
// curl knows fails as a request that reached nothing, its content unread.
TEST_F(HttpTest, SchemesOtherThanHttpAreRefused) {
    char file_name[] = "/tmp/kova_http_fileXXXXXX";
    int fd = mkstemp(file_name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "private", 7), 7);
    close(fd);
    // The last address is plain HTTP, but its answer redirects to a file address, so the refusal
    // must hold for redirects too.
    const std::string addresses[] = {std::string("file://") + file_name, "ftp://127.0.0.1:1/x", "dict://127.0.0.1:1/x",
                                     "gopher://127.0.0.1:1/x", base + "/to-file"};
    MHTTPClient client;
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        for (HttpResult result : {client.get(address), client.post(address + "?a=1"), client.head(address)}) {
            EXPECT_EQ(result.code, -1);
            EXPECT_EQ(result.body.find("private"), std::string::npos);
        }
        EXPECT_EQ(client.lastHttpError(), -1);
        EXPECT_EQ(client.url(), "");
    }
    unlink(file_name);
}

TEST(Http, ARefusedConnectionAnswersMinusOne) {
  int port;
  {
    // Serving 0 connections, this server only obtains a free port; leaving the block closes it, so
    // the connection below is refused.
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
  // The body of /text is 13 bytes, well over this bound of 4.
  client.bodyLimit = 4;
  HttpResult result = client.get("http://127.0.0.1:" + std::to_string(server.port()) + "/text");
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(client.lastHttpError(), -1);
}

}  // namespace
