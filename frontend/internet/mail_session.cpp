// Mail connection over libcurl: see mail_session.h.
#include "frontend/internet/mail_session.h"

#include "frontend/internet/net_errors.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kovawin::internet {

namespace {

// A session lends one libcurl easy handle to a series of exchanges with a mail server. `perform`
// sets the handle up for one exchange and runs it, while libcurl calls back into `on_header`,
// `on_body` and `on_upload` to gather the reply, gather the body and supply the message. The
// callbacks reach the session through the `self` pointer and leave their findings in its fields,
// which `perform` then weighs to keep or drop the handle. An opening exchange has to succeed
// before others are accepted. libcurl's global setup runs once, in a static initializer, before a
// handle exists.
void global_init() {
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)done;
}

bool is_final_reply_line(std::string_view line) {
  // "250-..." continues an SMTP reply; every other line ends one.
  return !(line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) && line[3] == '-');
}

// Covers both protocols: POP3 refuses with "-ERR", SMTP with a 4xx or 5xx code. So "550 no such
// user" is a refusal, while "+OK", "250 OK" and "354 go ahead" are not.
bool is_refusal(std::string_view line) {
  return line.starts_with("-ERR") || (!line.empty() && (line[0] == '4' || line[0] == '5'));
}

}  // namespace

// The scheme pointers are kept, not copied, so the strings must outlive the session; literals do.
MailSession::MailSession(const char* scheme, const char* tls_scheme)
    : scheme_(scheme), tlsScheme_(tls_scheme) {
  global_init();
}

MailSession::~MailSession() { disconnect(); }

// May be called repeatedly. The reply and body stay, so the last reply can still be read after a
// failure has dropped the handle.
void MailSession::disconnect() {
  if (handle_) curl_easy_cleanup(handle_);
  handle_ = nullptr;
  connected_ = false;
}

std::size_t MailSession::on_header(char* data, std::size_t size, std::size_t count, void* self) {
  auto* session = static_cast<MailSession*>(self);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // The old reply is cleared only when the next one begins, so a finished reply stays readable.
  // Lines "250-a", "250-b", "250 c" gather as one reply of three lines.
  if (session->replyDone_) session->replyLines_.clear();
  session->replyLines_.emplace_back(line);
  session->replyDone_ = is_final_reply_line(line);
  // Set anew by each finished reply, so after several commands in one transfer the last reply
  // decides.
  if (session->replyDone_) session->serverRefused_ = is_refusal(session->replyLines_.front());
  // libcurl takes any other count as a failure, so the stripped line end is counted too.
  return size * count;
}

std::size_t MailSession::on_body(char* data, std::size_t size, std::size_t count, void* self) {
  auto* session = static_cast<MailSession*>(self);
  // Tested before appending, so the body never passes the limit; one of exactly 67108864 bytes is
  // still accepted.
  if (session->body_.size() + size * count > mail_body_limit) return 0;  // aborts the transfer
  session->body_.append(data, size * count);
  return size * count;
}

std::size_t MailSession::on_upload(char* data, std::size_t size, std::size_t count, void* self) {
  auto* session = static_cast<MailSession*>(self);
  const std::string& text = *session->upload_;
  // Once the text is used up this gives 0, which tells libcurl that the upload is complete. A
  // 40000-byte text read through a 16384-byte buffer goes out as 16384, 16384, 7232, then 0.
  std::size_t n = std::min(size * count, text.size() - session->uploadOffset_);
  std::memcpy(data, text.data() + session->uploadOffset_, n);
  session->uploadOffset_ += n;
  return n;
}

CURLcode MailSession::perform(const MailServer& server, const MailExchange& exchange) {
  lastSocketError_ = 0;
  // A command without an open session must not connect by itself. The reply is cleared so that an
  // earlier one is not taken for its answer.
  if (!exchange.opens && !connected_) {
    replyLines_.clear();
    serverRefused_ = false;
    return CURLE_FAILED_INIT;
  }
  if (!handle_) {
    handle_ = curl_easy_init();
    if (!handle_) return CURLE_OUT_OF_MEMORY;
  }
  CURL* h = handle_;
  body_.clear();
  replyLines_.clear();
  // Makes the first header line of this exchange start a new reply.
  replyDone_ = true;
  serverRefused_ = false;

  std::string url = std::string(server.tls == MailTls::implicit ? tlsScheme_ : scheme_) + "://" +
                    server.host + ":" + std::to_string(server.port) + "/" + std::string(exchange.path);
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Null removes a name set by an earlier exchange on the same handle, so an empty user means no
  // login.
  curl_easy_setopt(h, CURLOPT_USERNAME, server.user.empty() ? nullptr : server.user.c_str());
  curl_easy_setopt(h, CURLOPT_PASSWORD, server.user.empty() ? nullptr : server.password.c_str());
  // CURLUSESSL_TRY goes on without TLS when the server does not offer it; CURLUSESSL_ALL fails the
  // transfer instead.
  curl_easy_setopt(h, CURLOPT_USE_SSL, server.tls == MailTls::when_offered ? CURLUSESSL_TRY : CURLUSESSL_ALL);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, server.verifyCertificates ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, server.verifyCertificates ? 2L : 0L);
  if (!server.certificateFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, server.certificateFile.c_str());
  // libcurl reads 0 as its own default timeout, hence the minimum of 1. The response timeout takes
  // whole seconds and is rounded up: 1500 ms gives (1500 + 999) / 1000 = 2 s.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(server.timeoutMs, 1)));
  curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                   static_cast<long>(std::max((server.timeoutMs + 999) / 1000, 1)));
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &MailSession::on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &MailSession::on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
  // Stops a transfer whose size is announced beforehand; `on_body` enforces the same limit when it
  // is not.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(mail_body_limit));
  std::string command(exchange.command);
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, command.empty() ? nullptr : command.c_str());
  curl_easy_setopt(h, CURLOPT_NOBODY, exchange.readsBody ? 0L : 1L);

  std::string mail_from(exchange.mailFrom);
  curl_slist* recipients = nullptr;
  if (exchange.upload) {
    for (const std::string& r : *exchange.recipients) recipients = curl_slist_append(recipients, r.c_str());
    upload_ = exchange.upload;
    uploadOffset_ = 0;
    // An upload exchange has `readsBody` false, so NOBODY was just switched on; it must be off
    // again for the message to be sent.
    curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, mail_from.c_str());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &MailSession::on_upload);
    curl_easy_setopt(h, CURLOPT_READDATA, this);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  }
  CURLcode code = curl_easy_perform(h);
  // The options pointing at this exchange's data are cleared before the
  // data goes away.
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
  if (exchange.upload) {
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, nullptr);
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
    // libcurl keeps the list's pointer rather than a copy, so it is freed only after the option
    // has been reset.
    curl_slist_free_all(recipients);
    upload_ = nullptr;
  }
  // A refusal outranks a socket error, even if libcurl reports the closed connection as a send
  // failure. The handle is still needed here to read the system error, so this comes before
  // `disconnect`.
  lastSocketError_ = code == CURLE_OK || serverRefused_ ? 0 : curl_socket_error(h, code);
  // libcurl ends the connection after a refused command; the session
  // stays open and the next command logs in again on a new connection.
  if (code == CURLE_WEIRD_SERVER_REPLY || code == CURLE_REMOTE_ACCESS_DENIED || code == CURLE_LOGIN_DENIED)
    serverRefused_ = true;
  // A refusal keeps a session that was already open, but not one still opening: a refused login
  // leaves it closed.
  bool keep = code == CURLE_OK || (connected_ && serverRefused_ && lastSocketError_ == 0);
  if (!keep) disconnect();
  connected_ = keep;
  return code;
}

std::string MailSession::last_reply() const {
  std::string text;
  for (const std::string& line : replyLines_) text += line + "\r\n";
  return text;
}

std::string MailSession::last_reply_line() const {
  return replyLines_.empty() ? std::string() : replyLines_.front();
}

// `lastMailCode` is written only for a socket error, so the caller presets it. A timeout gives
// result 3 with 10060; a refusal gives 2 and leaves the preset.
int MailSession::open_result(CURLcode code, int& lastMailCode) const {
  if (code == CURLE_OK) return 0;
  if (serverRefused_ || code == CURLE_LOGIN_DENIED) return 2;
  if (lastSocketError_ != 0) {
    lastMailCode = lastSocketError_;
    return lastSocketError_ == socket_error_host_not_found ? 1 : 3;
  }
  return 3;
}

}  // namespace kovawin::internet
