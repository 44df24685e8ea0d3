// `MGetMail`: the mail component behind a Getmail object: a POP3 session
// that counts, lists, fetches (whole or header only) and deletes
// messages, keeps the message last fetched, and saves its attachments
// inside `savePath` only.
#pragma once

#include "frontend/internet/mail_codec.h"
#include "frontend/internet/mail_session.h"

#include <string>
#include <vector>

namespace kovawin::internet {

// One row of `messages`.
struct MailSummary {
  std::string from, to, date, subject;
  int size = 0;
  bool multipartMixed = false;
  std::string id;  // without CR and LF
};

class MGetMail {
 public:
  MGetMail();

  MailServer server;  // port 110 at first
  bool deleteOnRead = false;
  std::string savePath;  // the user's documents folder, with a trailing "/"
  // Off: a message with attachments is not read, as its files could not be
  // written (FILE I/O ERROR).
  bool mayWriteFiles = true;

  int open();
  void close();
  int reset();                 // 0, or FILE I/O ERROR (68) when refused
  int count();                 // -1 when the query fails
  int size();                  // of the loaded message; 0 when none
  int getmessage(int number);  // 0, DOMAIN ERROR (12), FILE I/O ERROR (68)
  int getsummary(int number);
  int deletemessage(int number);
  // The loaded message's unique id followed by CR LF; "" when none.
  std::string id();
  // One summary per message; FILE I/O ERROR when the count cannot be
  // read or a header cannot be fetched.
  int messages(std::vector<MailSummary>& rows);

  bool connected() const { return session_.connected(); }
  int lastMailCode() const { return lastMailCode_; }
  std::string serverreply() const { return session_.last_reply(); }

  int messageState() const { return messageState_; }
  int currentMessage() const { return currentMessage_; }
  const std::string& body() const { return bodyText_; }
  const std::string& html() const { return htmlText_; }
  const std::vector<std::string>& attachments() const { return attachmentNames_; }
  const std::string& header() const { return message_.header; }
  std::string from() const;     // decoded
  std::string to() const;       // decoded
  std::string cc() const;       // decoded
  std::string replyto() const;  // as written
  std::string date() const;     // as written
  std::string subject() const;  // decoded

 private:
  int fetch_result(CURLcode code);
  bool single_line_command(const std::string& command);

  MailSession session_;
  MailMessage message_;
  std::string bodyText_, htmlText_;
  std::vector<std::string> attachmentNames_;
  int messageState_ = 0;
  int currentMessage_ = 0;
  int lastMailCode_ = 0;
};

}  // namespace kovawin::internet
