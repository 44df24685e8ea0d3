// `MHTTPClient`: the HTTP component behind an HTTPClient object: GET,
// POST of form data and HEAD over libcurl, with cookies and redirects as
// `style` says, a user name and password that never follow a redirect to
// another host, certificate checking on unless turned off for the one
// object, and a bound on the size of a body taken from the network.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kovawin::internet {

// Longest response body taken from the network unless set otherwise.
inline constexpr std::size_t http_body_limit = std::size_t(256) << 20;

// The answer of a request: the status code (-1 when the request failed
// without one), the content type and the body; `isText` says the body is
// text, its CR LF line ends turned into CR. The body lies in the
// client's own buffer and stays valid until its next request: a large
// body is read into memory once and the buffer serves the next request.
struct HttpResult {
  int code = -1;
  std::string contentType;
  std::string_view body;
  bool isText = true;
};

class MHTTPClient {
 public:
  MHTTPClient();
  ~MHTTPClient();
  MHTTPClient(const MHTTPClient&) = delete;
  MHTTPClient& operator=(const MHTTPClient&) = delete;

  // Bit 0 allows cookies, bit 1 follows redirects.
  int style() const { return (allowCookies_ ? 1 : 0) | (followRedirects_ ? 2 : 0); }
  void set_style(int style);

  std::string user;
  std::string password;  // never logged, never read back
  std::string referrer;
  std::string proxyHost;
  int proxyPort = 0;
  int timeoutMs = 10000;
  bool verifyCertificates = true;
  // A file of trusted certificates in place of the system's store ("" for
  // the system's).
  std::string certificateFile;
  std::size_t bodyLimit = http_body_limit;

  HttpResult get(std::string_view url);
  // "address?form data"; a text without "?" posts no data to the whole text.
  HttpResult post(std::string_view text);
  HttpResult head(std::string_view url);

  bool connected() const { return connected_; }
  int lastHttpError() const { return lastHttpError_; }
  const std::string& url() const { return lastUrl_; }
  // The header lines of the last response, each ended by CR LF.
  std::string header() const;
  // The status line of the last response.
  const std::string& serverreply() const { return statusLine_; }
  // The value of the first Set-Cookie header of the last response.
  std::string cookie() const;

 private:
  enum class Method { get, post, head };
  HttpResult request(Method method, std::string_view url, std::string_view form);
  void make_handle();
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);

  CURL* handle_ = nullptr;
  bool allowCookies_ = true;
  bool followRedirects_ = true;
  bool connected_ = false;
  int lastHttpError_ = 0;
  std::string lastUrl_;
  std::string statusLine_;
  std::vector<std::string> headerLines_;
  std::string body_;
  std::string text_;  // the body or header text with CR line ends
};

}  // namespace kovawin::internet
