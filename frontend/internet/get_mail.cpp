// Getmail component: see get_mail.h. Every command goes over the session
// that `open` logged in; a message is fetched whole with RETR and its
// header alone with "TOP n 0".
#include "frontend/internet/get_mail.h"

#include <cstdlib>
#include <filesystem>

namespace kovawin::internet {

namespace {

// Each call sends one POP3 command through the shared session and reads its result from the
// session's last reply line or body. getmessage and getsummary replace message_ and set
// currentMessage_, which size and id put into their own commands, so both give an empty result
// until a fetch succeeds. messageState_ is 0 with nothing loaded, 1 after a whole message and 2
// after a header alone. lastMailCode_ goes to -1 when an open, fetch or delete starts, and becomes
// 0 on success or the socket's error number when there is one. messages builds its rows from these
// same calls, so it also moves the current message.
std::string documents_folder() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return {};
  std::error_code error;
  std::filesystem::path documents = std::filesystem::path(home) / "Documents";
  // The overload with an error code does not throw, so an unreadable folder simply counts as
  // absent and the home folder is used.
  if (std::filesystem::is_directory(documents, error)) return documents.string() + "/";
  return std::string(home) + "/";
}

// The number after "+OK " (and after the message number when skip_first).
int reply_number(const std::string& line, bool skip_first) {
  if (!line.starts_with("+OK")) return -1;
  const char* p = line.c_str() + 3;
  char* end = nullptr;
  // strtol skips the blank before the number and stops after its last digit. For "+OK 2 320" the
  // result is 2, or 320 with skip_first. When no digit is found, end stays at p, which is how a
  // missing number becomes -1.
  long value = std::strtol(p, &end, 10);
  if (end == p) return -1;
  if (skip_first) {
    p = end;
    value = std::strtol(p, &end, 10);
    if (end == p) return -1;
  }
  return static_cast<int>(value);
}

}  // namespace

MGetMail::MGetMail() : savePath(documents_folder()), session_("pop3", "pop3s") { server.port = 110; }

int MGetMail::open() {
  messageState_ = 0;
  currentMessage_ = 0;
  lastMailCode_ = -1;
  // Dropping the old connection first makes the NOOP below log in afresh with the present server
  // settings.
  session_.disconnect();
  CURLcode code = session_.perform(server, mail_open("NOOP", false));
  int result = session_.open_result(code, lastMailCode_);
  if (result == 0) lastMailCode_ = 0;
  return result;
}

void MGetMail::close() {
  messageState_ = 0;
  currentMessage_ = 0;
  session_.disconnect();
}

// True only when the transfer worked and the server answered "+OK". The reply stays in the
// session, and count, size and id parse it from there, so they must read it before another command
// goes out.
bool MGetMail::single_line_command(const std::string& command) {
  return session_.perform(server, mail_command(command)) == CURLE_OK &&
         session_.last_reply_line().starts_with("+OK");
}

int MGetMail::fetch_result(CURLcode code) {
  if (code == CURLE_OK) return mail_ok;
  // Without a socket error the -1 stored by the caller stays in place.
  if (session_.socket_error() != 0) lastMailCode_ = session_.socket_error();
  return mail_file_error;
}

int MGetMail::reset() { return single_line_command("RSET") ? mail_ok : mail_file_error; }

// STAT answers with the message count and then the total size, so the first number is the one
// wanted.
int MGetMail::count() {
  if (!single_line_command("STAT")) return -1;
  return reply_number(session_.last_reply_line(), false);
}

int MGetMail::size() {
  // The zero test comes first, so no command is sent while no message is loaded. The reply to LIST
  // repeats the message number, as in "+OK 3 1200", hence the skipped first number.
  if (currentMessage_ == 0 || !single_line_command("LIST " + std::to_string(currentMessage_)))
    return 0;
  int value = reply_number(session_.last_reply_line(), true);
  return value < 0 ? 0 : value;
}

int MGetMail::getmessage(int number) {
  if (number < 1) return mail_domain_error;
  // Everything about the previous message is dropped before the transfer, so a failed fetch leaves
  // nothing loaded. A number below 1 returns earlier and leaves the previous message as it was.
  messageState_ = 0;
  currentMessage_ = 0;
  lastMailCode_ = -1;
  message_ = {};
  bodyText_.clear();
  htmlText_.clear();
  attachmentNames_.clear();
  CURLcode code = session_.perform(server, mail_retrieve(std::to_string(number)));
  if (code != CURLE_OK) return fetch_result(code);
  message_ = parse_message(session_.body());
  messageState_ = 1;
  currentMessage_ = number;
  if (deleteOnRead) single_line_command("DELE " + std::to_string(number));
  lastMailCode_ = 0;
  if (!message_.hasParts) {
    bodyText_ = message_.bodyText;
    return mail_ok;
  }
  bodyText_ = message_.bodyText;
  htmlText_ = message_.htmlText;
  // By now the message counts as loaded, with its texts and state set. A file error from here on
  // still leaves those readable, and attachmentNames_ holds just the names saved before the
  // failure.
  if (!message_.attachments.empty() && !mayWriteFiles) return mail_file_error;
  for (const MailAttachment& part : message_.attachments) {
    auto saved = save_attachment(savePath, part.fileName, part.data);
    if (!saved) return mail_file_error;
    attachmentNames_.push_back(*saved);
  }
  return mail_ok;
}

int MGetMail::getsummary(int number) {
  if (number < 1) return mail_domain_error;
  messageState_ = 0;
  currentMessage_ = 0;
  lastMailCode_ = -1;
  message_ = {};
  attachmentNames_.clear();
  // The 0 asks for no body lines. The second argument differs from the single-line commands
  // because this reply runs over several lines, which are read from the session's body.
  CURLcode code = session_.perform(server, mail_command("TOP " + std::to_string(number) + " 0", true));
  if (code != CURLE_OK) return fetch_result(code);
  message_ = parse_message(session_.body());
  messageState_ = 2;
  currentMessage_ = number;
  lastMailCode_ = 0;
  return mail_ok;
}

int MGetMail::deletemessage(int number) {
  if (number < 1) return mail_domain_error;
  lastMailCode_ = -1;
  CURLcode code = session_.perform(server, mail_command("DELE " + std::to_string(number)));
  if (code != CURLE_OK || !session_.last_reply_line().starts_with("+OK")) return fetch_result(code);
  lastMailCode_ = 0;
  return mail_ok;
}

std::string MGetMail::id() {
  if (currentMessage_ == 0 || !single_line_command("UIDL " + std::to_string(currentMessage_)))
    return {};
  // "+OK 3 uid": the id is what follows the message number.
  std::string line = session_.last_reply_line();
  std::size_t first = line.find(' ');
  // With no first blank, npos is passed on as it is, since adding 1 to it would wrap to 0 and
  // restart the search. In "+OK 3 uid" the blanks are at 3 and 5, so the id starts at 6.
  std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
  if (second == std::string::npos) return {};
  return line.substr(second + 1) + "\r\n";
}

int MGetMail::messages(std::vector<MailSummary>& rows) {
  rows.clear();
  int total = count();
  if (total < 0) return mail_file_error;
  for (int n = 1; n <= total; ++n) {
    // A failure ends the walk at once, and rows keeps the summaries gathered so far.
    if (int code = getsummary(n); code != mail_ok) return code;
    MailSummary row;
    row.from = from();
    row.to = to();
    row.date = date();
    row.subject = subject();
    // size and id ask about currentMessage_, so they have to follow the getsummary of the same n.
    // They send commands of their own but leave message_ alone, so the header can still be read
    // between them.
    row.size = size();
    row.multipartMixed =
        header_field(message_.header, "content-type:").find("multipart/mixed") != std::string::npos;
    row.id = id();
    std::erase_if(row.id, [](char c) { return c == '\r' || c == '\n'; });
    rows.push_back(std::move(row));
  }
  return mail_ok;
}

std::string MGetMail::from() const { return decode_header_text(header_field(message_.header, "from:")); }
std::string MGetMail::to() const { return decode_header_text(header_field(message_.header, "to:")); }
std::string MGetMail::cc() const { return decode_header_text(header_field(message_.header, "cc:")); }
std::string MGetMail::replyto() const { return header_field(message_.header, "reply-to:"); }
std::string MGetMail::date() const { return header_field(message_.header, "date:"); }
std::string MGetMail::subject() const { return decode_header_text(header_field(message_.header, "subject:")); }

}  // namespace kovawin::internet
