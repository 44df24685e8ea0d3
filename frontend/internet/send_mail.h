// `MSendMail`: the mail component behind a Sendmail object. It holds the
// server settings and the message being composed, connects with `open`,
// sends with `sendmessage` and disconnects with `close`. Network failures
// are results (0 success, 1 host not found, 2 refused by the server,
// 3 other failure) with the socket error in `lastMailCode`.
#pragma once

#include "frontend/internet/mail_session.h"

#include <string>
#include <string_view>
#include <vector>

namespace kovawin::internet {

// The header fields of an outgoing message that the program sets.
enum class MailField { from, to, cc, bcc, replyto, subject };

class MSendMail {
 public:
  MSendMail();

  MailServer server;  // port 25 at first

  // Sets a header field; a text holding CR, LF or NUL is refused with
  // DOMAIN ERROR (12) and the field keeps its value.
  int set_field(MailField field, std::string_view text);
  const std::string& field(MailField field) const;
  std::string body;
  std::vector<std::string> attachmentNames;

  int open();
  int sendmessage();
  void clear();
  void close();

  bool connected() const { return session_.connected(); }
  int lastMailCode() const { return lastMailCode_; }
  // The server's last reply, CR LF separated; empty when there was none.
  std::string serverreply() const { return session_.last_reply(); }
  // The Message-Id of the last message sent, "<...>".
  const std::string& lastMessageId() const { return lastMessageId_; }

 private:
  std::string next_message_id();

  MailSession session_;
  std::string fields_[6];
  int lastMailCode_ = 0;
  int messageIdCounter_;
  std::string lastMessageId_;
};

}  // namespace kovawin::internet
