// One session with a mail server (SMTP or POP3) through libcurl, shared
// by the Sendmail and Getmail components. `open` starts it; the easy
// handle keeps its connection between exchanges, so a command after
// `open` goes over the same logged-in connection; dropping the handle
// ends it politely (QUIT). libcurl closes the connection after a refused
// command: the session then stays open and the next command connects and
// logs in again. A socket failure ends the session. Server replies are collected line by line; bodies are bounded.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kovawin::internet {

// How a mail connection uses TLS: STARTTLS when the server offers it
// (the default), STARTTLS required, or TLS from the first byte.
enum class MailTls { when_offered, required, implicit };

// Longest message body that a mail exchange accepts from the network.
inline constexpr std::size_t mail_body_limit = 64u << 20;

struct MailServer {
  std::string host;
  int port = 0;
  std::string user;
  std::string password;  // never logged, never read back
  int timeoutMs = 120000;
  bool verifyCertificates = true;
  std::string certificateFile;  // trusted certificates; "" for the system's store
  MailTls tls = MailTls::when_offered;
};

// What one exchange is: a command (or the protocol's own transfer when
// command is empty), the path after the server address, whether a
// multi-line answer is read, and for SMTP the envelope and the upload.
struct MailExchange {
  bool opens = false;  // the exchange of `open`; every other needs an open session
  std::string_view path;
  std::string_view command;
  bool readsBody = false;
  std::string_view mailFrom;
  const std::vector<std::string>* recipients = nullptr;
  const std::string* upload = nullptr;
};

inline MailExchange mail_open(std::string_view command, bool reads_body) {
  MailExchange exchange;
  exchange.opens = true;
  exchange.command = command;
  exchange.readsBody = reads_body;
  return exchange;
}

inline MailExchange mail_command(std::string_view command, bool reads_body = false) {
  MailExchange exchange;
  exchange.command = command;
  exchange.readsBody = reads_body;
  return exchange;
}

inline MailExchange mail_retrieve(std::string_view path) {
  MailExchange exchange;
  exchange.path = path;
  exchange.readsBody = true;
  return exchange;
}

inline MailExchange mail_upload(std::string_view mail_from, const std::vector<std::string>& recipients,
                                const std::string& text) {
  MailExchange exchange;
  exchange.mailFrom = mail_from;
  exchange.recipients = &recipients;
  exchange.upload = &text;
  return exchange;
}

class MailSession {
 public:
  MailSession(const char* scheme, const char* tls_scheme);
  ~MailSession();
  MailSession(const MailSession&) = delete;
  MailSession& operator=(const MailSession&) = delete;

  CURLcode perform(const MailServer& server, const MailExchange& exchange);
  void disconnect();
  bool connected() const { return connected_; }

  const std::string& body() const { return body_; }
  // The lines of the server's last reply, each ended by CR LF.
  std::string last_reply() const;
  // The first line of the last reply, without its line end.
  std::string last_reply_line() const;
  // The socket error of the last exchange, 0 when it failed otherwise.
  int socket_error() const { return lastSocketError_; }
  // The result of `open`: 0, 1 host not found, 2 the server refused,
  // 3 any other failure; lastMailCode gets the socket error when any.
  int open_result(CURLcode code, int& lastMailCode) const;

 private:
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_upload(char* data, std::size_t size, std::size_t count, void* self);

  const char* scheme_;
  const char* tlsScheme_;
  CURL* handle_ = nullptr;
  bool connected_ = false;
  std::string body_;
  std::vector<std::string> replyLines_;
  bool replyDone_ = true;
  bool serverRefused_ = false;
  int lastSocketError_ = 0;
  const std::string* upload_ = nullptr;
  std::size_t uploadOffset_ = 0;
};

}  // namespace kovawin::internet
