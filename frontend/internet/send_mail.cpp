// Sendmail component: see send_mail.h. Each `sendmessage` gets a
// Message-Id of its own, so two messages sent by one object are never
// taken for one by the servers and readers that keep them.
#include "frontend/internet/send_mail.h"

#include "frontend/internet/mail_codec.h"

#include <cctype>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <unistd.h>

namespace kovawin::internet {

namespace {

// The installation's site number in every Message-Id.
constexpr int message_id_site = 0;

// The zeroed buffer and the size less one keep the name terminated even if gethostname truncates
// it. A name starting with a digit is bracketed, the form mail uses for a numeric address.
std::string local_host_part() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == 0) return "localhost";
  if (std::isdigit(static_cast<unsigned char>(name[0]))) return "[" + std::string(name) + "]";
  return name;
}

// The English names are spelled out here because mail dates must not follow the program's locale.
std::string date_header(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  long offset = local.tm_gmtoff / 60;
  char sign = offset < 0 ? '-' : '+';
  // The sign is taken first, so that quotient and remainder are both positive: -12600 s is -210
  // minutes, printed as "-0330".
  if (offset < 0) offset = -offset;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[local.tm_wday],
                local.tm_mday, months[local.tm_mon], local.tm_year + 1900, local.tm_hour,
                local.tm_min, local.tm_sec, sign, offset / 60, offset % 60);
  return text;
}

}  // namespace

// The counter starts from the low 16 bits of the object's address, so that objects in one process
// tend to start at different numbers.
MSendMail::MSendMail()
    : session_("smtp", "smtps"),
      messageIdCounter_(static_cast<int>(reinterpret_cast<std::uintptr_t>(this) & 0xFFFF)) {
  server.port = 25;
}

int MSendMail::set_field(MailField f, std::string_view text) {
  if (!header_text_is_safe(text)) return mail_domain_error;
  // The enum value is the index, so `fields_` needs one element for each `MailField`.
  fields_[static_cast<int>(f)] = std::string(text);
  return mail_ok;
}

const std::string& MSendMail::field(MailField f) const { return fields_[static_cast<int>(f)]; }

// The time has a resolution of one second; the counter separates messages made within the same
// second.
std::string MSendMail::next_message_id() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[512];
  std::snprintf(text, sizeof text, "<%04d%02d%02d%02d%02d%02d%d.%d.kova@%s>", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                message_id_site, messageIdCounter_++, local_host_part().c_str());
  return text;
}

int MSendMail::open() {
  lastMailCode_ = -1;
  // Forces a new connection and login, so a refusal now cannot pass as one in a session already
  // open.
  session_.disconnect();
  CURLcode code = session_.perform(server, mail_open("NOOP", true));
  int result = session_.open_result(code, lastMailCode_);
  if (result == 0) lastMailCode_ = 0;
  return result;
}

// Needs a successful `open` first. Any failure gives 3, a refusal included; `serverreply` then
// holds the server's words, and `lastMailCode_` stays -1 unless there was a socket error.
int MSendMail::sendmessage() {
  lastMailCode_ = -1;
  OutgoingMail mail;
  mail.from = field(MailField::from);
  mail.to = field(MailField::to);
  mail.cc = field(MailField::cc);
  mail.replyTo = field(MailField::replyto);
  mail.subject = field(MailField::subject);
  mail.body = body;
  mail.messageId = next_message_id();
  for (const std::string& name : attachmentNames) {
    std::error_code error;
    // Names that are not regular files are left out without failing the message; the error_code
    // form keeps a bad path from throwing.
    if (!name.empty() && std::filesystem::is_regular_file(name, error))
      mail.attachmentFiles.push_back(name);
  }
  lastMessageId_ = mail.messageId;
  // Takes the part between "<" and "@": from "<7.kova@h>" it makes "=_kova_7.kova".
  std::string boundary = "=_kova_" + mail.messageId.substr(1, mail.messageId.find('@') - 1);
  std::string text = compose_message(mail, date_header(std::time(nullptr)), boundary);

  std::vector<std::string> recipients;
  // Bcc addresses go only into this envelope list; the composed message is never given them.
  for (MailField f : {MailField::to, MailField::cc, MailField::bcc})
    for (std::string& address : address_list(field(f))) recipients.push_back(std::move(address));
  std::vector<std::string> senders = address_list(field(MailField::from));
  std::string sender = senders.empty() ? std::string() : "<" + senders.front() + ">";
  CURLcode code = session_.perform(server, mail_upload(sender, recipients, text));
  if (code != CURLE_OK) {
    if (session_.socket_error() != 0) lastMailCode_ = session_.socket_error();
    return 3;
  }
  lastMailCode_ = 0;
  return 0;
}

// Empties the message only; the connection, the server settings and the Message-Id counter remain.
void MSendMail::clear() {
  for (std::string& f : fields_) f.clear();
  body.clear();
  attachmentNames.clear();
}

void MSendMail::close() { session_.disconnect(); }

}  // namespace kovawin::internet
