// HTTP component: see http_client.h. One easy handle per object keeps the
// connection and the cookies between requests; turning cookies off makes
// a new handle, which forgets them.
#include "frontend/internet/http_client.h"

#include "frontend/internet/net_errors.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace kovawin::internet {

namespace {

// Sends GET, POST and HEAD through one request function on a long-lived curl handle. make_handle
// sets what holds for the life of the handle, while request rewrites the other settings from the
// public fields before each transfer. During the transfer curl calls on_header and on_body, which
// fill statusLine_, headerLines_ and body_, and request then turns these into an HttpResult. The
// result's body is a view into statusLine_, text_ or body_, so the next request invalidates it.
constexpr const char* user_agent = "Mozilla/3.0 (compatible; Kova)";
constexpr long redirect_limit = 20;
// The client speaks HTTP alone: any other scheme curl knows (file, ftp,
// smb...) would reach files or services that an HTTP request never may,
// neither asked for nor on a redirect.
constexpr const char* http_protocols = "http,https";

// Turns both CR LF and a lone LF into CR and keeps a lone CR: "a\r\nb\nc" becomes "a\rb\rc". At a
// pair the index steps over the CR, and the LF then yields the single CR.
std::string crlf_to_cr(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    out += text[i] == '\n' ? '\r' : text[i];
  }
  return out;
}

// Only the text is lowered, so the prefix must be given in lower case. The cast to unsigned char
// matters because tolower is undefined for negative values.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

MHTTPClient::MHTTPClient() {
  // The static makes curl's global set-up run once per process, at the first client, before any
  // handle is made.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
  make_handle();
}

MHTTPClient::~MHTTPClient() {
  if (handle_) curl_easy_cleanup(handle_);
}

void MHTTPClient::make_handle() {
  if (handle_) curl_easy_cleanup(handle_);
  handle_ = curl_easy_init();
  connected_ = false;
  // Without a handle the object still exists, and request checks for this and reports -1.
  if (!handle_) return;
  curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, http_protocols);
  curl_easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS_STR, http_protocols);
  if (allowCookies_) curl_easy_setopt(handle_, CURLOPT_COOKIEFILE, "");
}

void MHTTPClient::set_style(int style) {
  bool cookies = (style & 1) != 0;
  followRedirects_ = (style & 2) != 0;
  // Cookie handling is fixed when a handle is made, so only a change of that bit replaces the
  // handle. Going from 3 to 1 merely stops redirects and keeps the connection and the cookies.
  if (cookies != allowCookies_) {
    allowCookies_ = cookies;
    make_handle();
  }
}

std::size_t MHTTPClient::on_header(char* data, std::size_t size, std::size_t count, void* self) {
  auto* client = static_cast<MHTTPClient*>(self);
  // curl hands over one header line at a time with no terminating zero, so the length has to come
  // from size * count.
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {  // a new response (after a redirect or a 100)
    client->statusLine_ = std::string(line);
    client->headerLines_.clear();
  } else if (!line.empty()) {
    client->headerLines_.emplace_back(line);
    // The body's room is taken once, within the bound, so that a large
    // body is not copied at each growth.
    if (starts_with_ignoring_case(line, "content-length:")) {
      // 15 is the length of "content-length:". The copy into a string supplies the terminating
      // zero that strtoull needs, and a value without digits gives 0, which reserves nothing.
      unsigned long long length = std::strtoull(std::string(line.substr(15)).c_str(), nullptr, 10);
      if (length <= client->bodyLimit) client->body_.reserve(static_cast<std::size_t>(length));
    }
  }
  // Any other count than the one received would make curl abort the transfer.
  return size * count;
}

std::size_t MHTTPClient::on_body(char* data, std::size_t size, std::size_t count, void* self) {
  auto* client = static_cast<MHTTPClient*>(self);
  // Checked before appending, so body_ never grows past bodyLimit even when the server announced
  // no length or a wrong one.
  if (client->body_.size() + size * count > client->bodyLimit) return 0;  // aborts the transfer
  client->body_.append(data, size * count);
  return size * count;
}

HttpResult MHTTPClient::request(Method method, std::string_view url, std::string_view form) {
  HttpResult result;
  // Results of the previous request are cleared first, as the callbacks append to body_ and
  // headerLines_.
  lastHttpError_ = 0;
  statusLine_.clear();
  headerLines_.clear();
  body_.clear();
  if (!handle_) {
    lastHttpError_ = -1;
    lastUrl_.clear();
    return result;
  }
  CURL* h = handle_;
  std::string address(url);
  std::string proxy = proxyHost.empty() ? std::string() : proxyHost + ":" + std::to_string(proxyPort);
  curl_easy_setopt(h, CURLOPT_URL, address.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, followRedirects_ ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, redirect_limit);
  curl_easy_setopt(h, CURLOPT_UNRESTRICTED_AUTH, 0L);
  // Options persist on the handle, so an empty user must be written as null to remove the name and
  // password of an earlier request. A password without a user is not sent.
  curl_easy_setopt(h, CURLOPT_USERNAME, user.empty() ? nullptr : user.c_str());
  curl_easy_setopt(h, CURLOPT_PASSWORD, user.empty() ? nullptr : password.c_str());
  curl_easy_setopt(h, CURLOPT_REFERER, referrer.empty() ? nullptr : referrer.c_str());
  // An empty proxy also keeps the environment's proxy settings out.
  curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, verifyCertificates ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, verifyCertificates ? 2L : 0L);
  if (!certificateFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, certificateFile.c_str());
  // At least 1, because curl takes 0 as its own default time-out.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(timeoutMs, 1)));
  // The read time-out: a transfer that moves nothing for that long ends.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // curl counts this one in whole seconds, so the value is rounded up: 10000 ms gives 10, 1500 ms
  // gives 2. The minimum of 1 keeps a tiny or zero time-out from switching the check off.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max((timeoutMs + 999) / 1000, 1)));
  // Lets curl refuse a body whose announced size is over the bound before reading it; on_body
  // covers the sizes that are not known in advance.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bodyLimit));
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &MHTTPClient::on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &MHTTPClient::on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
  switch (method) {
    case Method::get:
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
      break;
    case Method::post:
      // The size must be set before the data: curl copies that many bytes at the next call, so
      // zero bytes in the form survive and the temporary string may go afterwards.
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.size()));
      curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, std::string(form).c_str());
      break;
    case Method::head:
      curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
      break;
  }
  CURLcode code = curl_easy_perform(h);
  // The handle is reused, so the no-body setting is taken back here.
  if (method == Method::head) curl_easy_setopt(h, CURLOPT_NOBODY, 0L);

  if (code != CURLE_OK) {
    connected_ = false;
    lastUrl_.clear();
    // No response is usable here, so result.code stays -1. lastHttpError_ gets the socket's error
    // number when there is one, else -1, and is therefore never 0 after a failure.
    int error = curl_socket_error(h, code);
    lastHttpError_ = error != 0 ? error : -1;
    return result;
  }
  connected_ = true;
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  result.code = static_cast<int>(status);
  // A 404 still counts as connected and leaves lastHttpError_ at 0, since the exchange itself
  // worked.
  if (status >= 400) {
    // The server's error: its status line is the text, with no type.
    lastUrl_.clear();
    result.body = statusLine_;
    return result;
  }
  const char* type = nullptr;
  // The string belongs to curl and is null when the server sent no type, so it is copied with ""
  // in its place.
  curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type);
  result.contentType = type ? type : "";
  if (method == Method::head) {
    // HEAD has no body, so the header lines with CR ends are handed back as the text.
    text_ = crlf_to_cr(header());
    result.body = text_;
    return result;
  }
  const char* effective = nullptr;
  curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
  // After redirects this is the address that finally answered, not the one asked for.
  lastUrl_ = effective ? effective : address;
  // A missing type counts as text. The prefix test also accepts parameters, as in "text/html;
  // charset=utf-8".
  result.isText = result.contentType.empty() || result.contentType.starts_with("text/");
  if (result.isText) {
    text_ = crlf_to_cr(body_);
    result.body = text_;
  } else {
    // Other data is passed on byte for byte as a view, without a second copy.
    result.body = body_;
  }
  return result;
}

HttpResult MHTTPClient::get(std::string_view url) { return request(Method::get, url, {}); }

HttpResult MHTTPClient::post(std::string_view text) {
  // Only the first "?" splits the text: "page?a=1?b" posts "a=1?b" to "page".
  std::size_t question = text.find('?');
  if (question == std::string_view::npos) return request(Method::post, text, {});
  return request(Method::post, text.substr(0, question), text.substr(question + 1));
}

HttpResult MHTTPClient::head(std::string_view url) { return request(Method::head, url, {}); }

std::string MHTTPClient::header() const {
  std::string text;
  for (const std::string& line : headerLines_) text += line + "\r\n";
  return text;
}

std::string MHTTPClient::cookie() const {
  for (const std::string& line : headerLines_)
    if (starts_with_ignoring_case(line, "set-cookie:")) {
      std::string_view value(line);
      // 11 is the length of "set-cookie:". Attributes after the value, such as a path, are kept in
      // the result.
      value.remove_prefix(11);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      return std::string(value);
    }
  return {};
}

}  // namespace kovawin::internet
