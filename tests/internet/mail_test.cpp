// The mail layer: the header decoder and the MIME reader as tables of
// cases, the attachment saver, and the SMTP and POP3 components against
// scripted servers on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "frontend/internet/get_mail.h"
#include "frontend/internet/mail_codec.h"
#include "frontend/internet/net_errors.h"
#include "frontend/internet/send_mail.h"
#include "tests/internet/scripted_servers.h"

using namespace kovawin::internet;
using kova_test::LoopbackConnection;
using kova_test::LoopbackServer;
using namespace kova_test;

namespace {

// Checks mail handling from the bottom up: header words and encodings first, then whole messages
// and saved attachments, then sending and fetching over scripted SMTP and POP3 servers. The
// servers fill a record or mailbox by reference on their own thread, so a test ends the session
// and lets the server finish before it checks what arrived. Sent messages are read back with the
// same parser the reading tests cover. Tests that write files use a folder named after the test
// and the process, emptied first because leftovers would change the numbered file names they
// expect.
std::filesystem::path fresh_folder(const std::string& name) {
  auto folder = std::filesystem::temp_directory_path() /
                ("kova_internet_" + name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// Binary mode keeps line ends and zero bytes as they are on disk. A file that can't be opened
// reads as an empty string, so a comparison fails instead of throwing.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct DecodeCase {
  const char* text;
  const char* decoded;
};

TEST(HeaderDecoding, EncodedWordsAsTheReaderSeesThem) {
  // Results are UTF-8. In Q words an underscore is a space. White space before an encoded word is
  // dropped, so "Hello" and "world" join, but a space after the last word stays. Byte A4 in
  // ISO-8859-15 is the euro sign, E2 82 AC. A word with an unknown charset or encoding letter, bad
  // hex digits, bytes that are not valid UTF-8 (/w== is the single byte FF) or no end comes back
  // exactly as written.
  const DecodeCase cases[] = {
      {"=?ISO-8859-1?Q?Caf=E9_au_lait?=", "Caf\xC3\xA9 au lait"},
      {"=?iso-8859-1?q?=e9t=E9?=", "\xC3\xA9t\xC3\xA9"},
      {"Hello =?UTF-8?B?d29ybGQ=?=", "Helloworld"},
      {"=?utf-8?q?a?= =?utf-8?q?b?=", "ab"},
      {"=?UTF-8?B?w6k=?= done", "\xC3\xA9 done"},
      {"=?ISO-8859-15?Q?=A4?=", "\xE2\x82\xAC"},
      {"=?US-ASCII?Q?plain?=", "plain"},
      {"=?KOI8-R?B?d29ybGQ=?=", "=?KOI8-R?B?d29ybGQ=?="},
      {"=?ISO-8859-1?Q?bad=ZZ?=", "=?ISO-8859-1?Q?bad=ZZ?="},
      {"=?UTF-8?B?/w==?=", "=?UTF-8?B?/w==?="},
      {"=?UTF-8?X?abc?=", "=?UTF-8?X?abc?="},
      {"=?UTF-8?Q?no_end", "=?UTF-8?Q?no_end"},
      {"\"=?UTF-8?Q?x?=\"", "\"x\""},
      {"plain  text\tand tab ", "plain  text\tand tab "},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_header_text(c.text), c.decoded) << c.text;
}

TEST(HeaderDecoding, Base64AndQuotedPrintableWords) {
  EXPECT_EQ(decode_base64("", 10), "");
  EXPECT_EQ(decode_base64("Zg==", 100), "f");
  EXPECT_EQ(decode_base64("Zm8=", 100), "fo");
  // Line breaks and spaces inside the text are skipped, and in the next case decoding stops at the
  // first equals sign, so YmFy is ignored.
  EXPECT_EQ(decode_base64("Zm9v\r\nYm Fy", 100), "foobar");
  EXPECT_EQ(decode_base64("Zm9v=YmFy", 100), "foo");
  // The second argument is a bound, and going over it gives no value rather than a cut result. It
  // is not simply the decoded length: these 8 characters hold 6 bytes and are refused at 15.
  EXPECT_FALSE(decode_base64("Zm9vYmFy", 15).has_value());
  // Hex digits count in either case: =41 is A and =6a is j. An escape cut short or with a letter
  // beyond f gives no value.
  EXPECT_EQ(decode_quoted_printable("a_b=41=6a", 100), "a bAj");
  EXPECT_FALSE(decode_quoted_printable("a=4", 100).has_value());
  EXPECT_FALSE(decode_quoted_printable("a=g1", 100).has_value());
  EXPECT_FALSE(decode_quoted_printable("abcdef", 6).has_value());
  EXPECT_EQ(encode_base64("foobar!"), "Zm9vYmFyIQ==");
  // The literal is split before the last e because e is a hex digit and would otherwise be read as
  // part of the \x9F escape.
  EXPECT_EQ(decode_header_text(encode_header_text("Gr\xC3\xBC\xC3\x9F" "e")), "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(encode_header_text("plain subject"), "plain subject");
}

TEST(HeaderDecoding, FieldLookupFollowsContinuations) {
  const std::string header =
      "Received: x\r\nFROM:  Ann <ann@example.org>  \r\nSubject: one\r\n two\r\n\tthree\r\nDate: d\r\n";
  // Names match in any case, and white space around the value is trimmed. Joining a continuation
  // removes the line break but keeps the space or tab that begins the next line.
  EXPECT_EQ(header_field(header, "from:"), "Ann <ann@example.org>");
  EXPECT_EQ(header_field(header, "subject:"), "one two\tthree");
  EXPECT_EQ(header_field(header, "date:"), "d");
  EXPECT_EQ(header_field(header, "cc:"), "");
}

TEST(HeaderDecoding, AddressListsGiveTheEnvelopeAddresses) {
  // Comma and semicolon both separate entries, but the comma inside the quoted name does not.
  // Where angle brackets are present, what they enclose is the address.
  EXPECT_EQ(address_list("Ann <ann@x.org>, bob@y.org; \"Smith, Carl\" <carl@z.org>"),
            (std::vector<std::string>{"ann@x.org", "bob@y.org", "carl@z.org"}));
  EXPECT_TRUE(address_list(" , ").empty());
}

// A text and an HTML version sit in an inner multipart, followed by two attachments: one whose
// name contains a path, one with no name. The mailbox test serves this message too, so a change
// here affects the names and bodies expected there.
const char* const multipart_message =
    "From: =?UTF-8?Q?J=C3=B6rg?= <jorg@example.org>\r\n"
    "To: ann@example.org\r\n"
    "Subject: =?ISO-8859-1?Q?R=E9sum=E9?=\r\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\r\n"
    "\r\n"
    "preamble\r\n"
    "--outer\r\n"
    "Content-Type: multipart/alternative; boundary=inner\r\n"
    "\r\n"
    "--inner\r\n"
    "Content-Type: text/plain; charset=ISO-8859-1\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "caf=E9 =\r\n"
    "ok\r\n"
    "--inner\r\n"
    "Content-Type: text/html\r\n"
    "\r\n"
    "<p>hi</p>\r\n"
    "--inner--\r\n"
    "--outer\r\n"
    "Content-Type: application/octet-stream; name=\"../../etc/passwd\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "AAEC/w==\r\n"
    "--outer\r\n"
    "Content-Type: image/png\r\n"
    "Content-Disposition: attachment\r\n"
    "\r\n"
    "png\r\n"
    "--outer--\r\n";

TEST(MimeReader, PartsBodiesAndAttachments) {
  MailMessage message = parse_message(multipart_message);
  EXPECT_TRUE(message.hasParts);
  // The equals sign at the line end is a soft break, so "ok" continues the same line. The line
  // break before a boundary belongs to the boundary and not to the part.
  EXPECT_EQ(message.bodyText, "caf\xC3\xA9 ok");
  EXPECT_EQ(message.htmlText, "<p>hi</p>");
  ASSERT_EQ(message.attachments.size(), 2u);
  // The parser reports the name as sent, path included; cutting it down is left to the saving
  // step.
  EXPECT_EQ(message.attachments[0].fileName, "../../etc/passwd");
  // The length is given because the data begins with a zero byte, which would end a plain literal
  // at once.
  EXPECT_EQ(message.attachments[0].data, std::string("\x00\x01\x02\xFF", 4));
  EXPECT_EQ(message.attachments[1].fileName, "");
  EXPECT_EQ(message.attachments[1].data, "png");
  EXPECT_EQ(header_field(message.header, "to:"), "ann@example.org");
}

TEST(MimeReader, DamagedMessagesAreReadAsFarAsTheyGo) {
  struct Case {
    const char* raw;
    const char* body;
    std::size_t attachments;
  };
  // A message without a blank line has no body, a part without a closing boundary ends with the
  // text, and a multipart type without a boundary parameter is read as plain text. The last case
  // uses bare LF line ends and still decodes YWJj to abc.
  const Case cases[] = {
      {"Subject: x\r\n\r\nplain body", "plain body", 0},
      {"Subject: no body", "", 0},
      {"Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nunended", "unended", 0},
      {"Content-Type: multipart/mixed\r\n\r\n--b\r\nno boundary parameter", "--b\r\nno boundary parameter", 0},
      {"Content-Transfer-Encoding: base64\n\nYWJj\n", "abc", 0},
  };
  for (const auto& c : cases) {
    MailMessage message = parse_message(c.raw);
    EXPECT_EQ(message.bodyText, c.body) << c.raw;
    EXPECT_EQ(message.attachments.size(), c.attachments) << c.raw;
  }
}

TEST(AttachmentSaver, NamesStayInsideTheFolderAndNeverReplaceAFile) {
  // What follows the last slash or backslash is kept and line breaks are removed. If nothing
  // usable remains, as with "dir/" or "..", the name becomes Unnamed.
  const std::pair<const char*, const char*> names[] = {
      {"../../etc/passwd", "passwd"}, {"C:\\Users\\x\\report.pdf", "report.pdf"},
      {"..", "Unnamed"},              {"", "Unnamed"},
      {"a\r\nb", "ab"},               {"dir/", "Unnamed"},
  };
  for (const auto& [name, safe] : names) EXPECT_EQ(safe_attachment_name(name), safe) << name;

  auto folder = fresh_folder("save");
  auto first = save_attachment(folder.string(), "../report.pdf", "one");
  // The same name again gets .1 added and leaves the first file alone. The slash at the end of the
  // folder must not show up doubled in the path.
  auto second = save_attachment(folder.string() + "/", "report.pdf", "two");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, (folder / "report.pdf").string());
  EXPECT_EQ(*second, (folder / "report.pdf.1").string());
  EXPECT_EQ(read_file(*first), "one");
  EXPECT_EQ(read_file(*second), "two");
  // A missing folder is not created; the caller gets no path.
  EXPECT_FALSE(save_attachment((folder / "missing").string(), "x", "y").has_value());
  std::filesystem::remove_all(folder);
}

TEST(SendMail, AMessageWithTwoRecipientsAndAnAttachmentArrivesAsBuilt) {
  auto folder = fresh_folder("smtp");
  std::ofstream(folder / "data.bin", std::ios::binary) << std::string("\x00\x01zz\xFF", 5);
  SmtpRecord record;
  LoopbackServer server(smtp_conversation(record));

  MSendMail mail;
  mail.server.host = "127.0.0.1";
  mail.server.port = server.port();
  EXPECT_EQ(mail.set_field(MailField::from, "Ann <ann@example.org>"), 0);
  EXPECT_EQ(mail.set_field(MailField::to, "bob@example.org, Carl <carl@example.org>"), 0);
  EXPECT_EQ(mail.set_field(MailField::bcc, "hidden@example.org"), 0);
  EXPECT_EQ(mail.set_field(MailField::subject, "Report \xC3\xA9t\xC3\xA9"), 0);
  // Lines are parted by CR alone here and must arrive with CR LF. The line starting with a dot has
  // to be doubled on the wire, or the server would take a different text.
  mail.body = "Line one\r.starts with a dot\rend";
  // The second file does not exist. It is left out and sending still succeeds, so one attachment
  // is expected below.
  mail.attachmentNames = {(folder / "data.bin").string(), (folder / "missing.txt").string()};

  ASSERT_EQ(mail.open(), 0);
  EXPECT_TRUE(mail.connected());
  ASSERT_EQ(mail.sendmessage(), 0) << mail.serverreply();
  std::string first_id = mail.lastMessageId();
  ASSERT_EQ(mail.sendmessage(), 0);
  EXPECT_EQ(mail.lastMailCode(), 0);
  EXPECT_EQ(mail.serverreply(), "250 queued\r\n");
  mail.close();
  // Joins the server thread, after which the record can be read without a race.
  server.finish();

  std::vector<std::string> envelope;
  for (const auto& command : record.commands)
    if (command.starts_with("MAIL") || command.starts_with("RCPT")) envelope.push_back(command);
  // Two messages with one sender and three recipients each make 8 commands.
  ASSERT_EQ(envelope.size(), 8u);
  EXPECT_EQ(envelope[0], "MAIL FROM:<ann@example.org>");
  EXPECT_EQ(envelope[1], "RCPT TO:<bob@example.org>");
  EXPECT_EQ(envelope[2], "RCPT TO:<carl@example.org>");
  EXPECT_EQ(envelope[3], "RCPT TO:<hidden@example.org>");

  ASSERT_EQ(record.messages.size(), 2u);
  MailMessage sent = parse_message(record.messages[0]);
  EXPECT_EQ(decode_header_text(header_field(sent.header, "subject:")), "Report \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(header_field(sent.header, "to:"), "bob@example.org, Carl <carl@example.org>");
  // The hidden recipient gets its own RCPT command but must not appear in the header that the
  // others see.
  EXPECT_EQ(header_field(sent.header, "bcc:"), "");
  std::regex id_form(R"(<\d{14}0\.\d+\.kova@.+>)");
  EXPECT_TRUE(std::regex_match(header_field(sent.header, "message-id:"), id_form));
  EXPECT_EQ(header_field(sent.header, "message-id:"), first_id);
  EXPECT_EQ(sent.bodyText, "Line one\r\n.starts with a dot\r\nend");
  ASSERT_EQ(sent.attachments.size(), 1u);
  EXPECT_EQ(sent.attachments[0].fileName, "data.bin");
  EXPECT_EQ(sent.attachments[0].data, std::string("\x00\x01zz\xFF", 5));
  // Every message gets its own Message-Id, the counter one higher.
  std::string second_id = header_field(parse_message(record.messages[1]).header, "message-id:");
  EXPECT_NE(second_id, first_id);
  std::filesystem::remove_all(folder);
}

TEST(SendMail, HeaderInjectionIsRefused) {
  MSendMail mail;
  for (MailField f : {MailField::from, MailField::to, MailField::cc, MailField::bcc, MailField::replyto,
                      MailField::subject}) {
    // A refused value must leave the earlier one in place, so a good value is set first and looked
    // up again after both refusals.
    EXPECT_EQ(mail.set_field(f, "ok@example.org"), 0);
    EXPECT_EQ(mail.set_field(f, "x@example.org\r\nBcc: victim@example.org"), 12);
    EXPECT_EQ(mail.set_field(f, "x\ny"), 12);
    EXPECT_EQ(mail.field(f), "ok@example.org");
  }
  mail.clear();
  EXPECT_EQ(mail.field(MailField::subject), "");
}

TEST(SendMail, FailuresAreResults) {
  SmtpRecord record;
  LoopbackServer refusing(smtp_conversation(record, "554 no service"));
  MSendMail mail;
  mail.server.host = "127.0.0.1";
  mail.server.port = refusing.port();
  mail.server.timeoutMs = 30000;
  // Code 2 means the server was reached but turned the session down; code 3 below means no
  // connection, and the mail code then holds the socket error.
  EXPECT_EQ(mail.open(), 2);
  EXPECT_EQ(mail.lastMailCode(), -1);
  EXPECT_FALSE(mail.connected());
  refusing.finish();

  // A port nobody listens on: the listener above is closed now.
  EXPECT_EQ(mail.open(), 3);
  EXPECT_EQ(mail.lastMailCode(), socket_error_refused);
  EXPECT_EQ(mail.sendmessage(), 3);
}

// The password is a parameter so that a test can fail to log in; the scripted mailbox accepts
// "secret" and does not look at the user name.
void set_server(MGetMail& mail, int port, const char* password) {
  mail.server.host = "127.0.0.1";
  mail.server.port = port;
  mail.server.user = "ann";
  mail.server.password = password;
}

TEST(GetMail, CountListFetchSaveAndDelete) {
  auto folder = fresh_folder("pop3");
  Pop3Box box;
  box.messages = {multipart_message,
                  "From: bob@example.org\r\nSubject: plain\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\n\r\n"
                  ".dotted line\r\nbye\r\n"};
  // The server indexes this by message, so it needs one entry for each.
  box.deleted.assign(2, false);
  // A refused command ends libcurl's connection: the session goes on
  // over a second one.
  LoopbackServer server(pop3_conversation(box), 3);

  MGetMail mail;
  set_server(mail, server.port(), "secret");
  mail.savePath = folder.string();
  ASSERT_EQ(mail.open(), 0);
  EXPECT_EQ(mail.count(), 2);

  std::vector<MailSummary> rows;
  ASSERT_EQ(mail.messages(rows), 0);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].from, "J\xC3\xB6rg <jorg@example.org>");
  EXPECT_EQ(rows[0].subject, "R\xC3\xA9sum\xC3\xA9");
  EXPECT_TRUE(rows[0].multipartMixed);
  EXPECT_EQ(rows[0].id, "uid-1");
  EXPECT_EQ(rows[0].size, static_cast<int>(box.messages[0].size()));
  EXPECT_EQ(rows[1].date, "Mon, 1 Jan 2024 10:00:00 +0000");
  EXPECT_FALSE(rows[1].multipartMixed);

  ASSERT_EQ(mail.getmessage(2), 0);
  // The leading dot is doubled by the server, and the client must undo that. The id read here
  // keeps its line end, unlike the one in the list above.
  EXPECT_EQ(mail.body(), ".dotted line\r\nbye\r\n");
  EXPECT_EQ(mail.id(), "uid-2\r\n");
  ASSERT_EQ(mail.getmessage(1), 0);
  EXPECT_EQ(mail.body(), "caf\xC3\xA9 ok");
  EXPECT_EQ(mail.html(), "<p>hi</p>");
  ASSERT_EQ(mail.attachments().size(), 2u);
  EXPECT_EQ(mail.attachments()[0], (folder / "passwd").string());
  EXPECT_EQ(mail.attachments()[1], (folder / "Unnamed").string());
  EXPECT_EQ(read_file(folder / "passwd"), std::string("\x00\x01\x02\xFF", 4));
  // Fetching again saves again beside the first copies.
  ASSERT_EQ(mail.getmessage(1), 0);
  EXPECT_EQ(mail.attachments()[0], (folder / "passwd.1").string());
  // A summary keeps the bodies of the last whole message.
  ASSERT_EQ(mail.getsummary(2), 0);
  EXPECT_EQ(mail.messageState(), 2);
  EXPECT_EQ(mail.subject(), "plain");
  EXPECT_EQ(mail.html(), "<p>hi</p>");

  // Number 0 is refused with 12, while 7, which the mailbox does not hold, gives 68. Both leave no
  // current message, and a message already deleted counts as absent too.
  EXPECT_EQ(mail.getmessage(0), 12);
  EXPECT_EQ(mail.getmessage(7), 68);
  EXPECT_EQ(mail.messageState(), 0);
  EXPECT_EQ(mail.deletemessage(2), 0);
  EXPECT_EQ(mail.count(), 1);
  EXPECT_EQ(mail.deletemessage(2), 68);
  mail.close();
  server.finish();

  // The server commits deletions at QUIT, so this also shows that close ended the session
  // properly.
  EXPECT_EQ(box.deleted, (std::vector<bool>{false, true}));
  EXPECT_EQ(box.commands.back(), "QUIT");
  EXPECT_EQ(std::count(box.commands.begin(), box.commands.end(), "PASS ****"), 2);
  std::filesystem::remove_all(folder);
}

TEST(GetMail, ResetUndoesDeletionsAndABadPasswordIsRefused) {
  Pop3Box box;
  box.messages = {"Subject: a\r\n\r\nx\r\n"};
  box.deleted.assign(1, false);
  {
    LoopbackServer server(pop3_conversation(box), 2);
    MGetMail mail;
    set_server(mail, server.port(), "wrong");
    EXPECT_EQ(mail.open(), 2);
    EXPECT_FALSE(mail.connected());
    EXPECT_EQ(mail.count(), -1);  // no session: nothing is sent
    mail.server.password = "secret";
    ASSERT_EQ(mail.open(), 0);
    // Reading now also deletes, so the count drops to 0 until reset takes the mark back, and the
    // QUIT that follows has nothing to commit.
    mail.deleteOnRead = true;
    ASSERT_EQ(mail.getmessage(1), 0);
    EXPECT_EQ(mail.count(), 0);
    EXPECT_EQ(mail.reset(), 0);
    EXPECT_EQ(mail.count(), 1);
    mail.close();
  }
  EXPECT_EQ(box.deleted, std::vector<bool>{false});
}

}  // namespace
