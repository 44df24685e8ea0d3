// The mail codec of the Sendmail and Getmail objects: base64 and
// quoted-printable decoding, encoded-word header decoding, header-field
// lookup, a small MIME reader (text bodies and attachments) and writer,
// and the attachment saver.
//
// Texts are bytes in UTF-8: decoded header words in ISO-8859-1 and -15
// are turned into UTF-8, so every text leaving the codec is Unicode and
// the GUI layer converts it to character codes at the link.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovawin::internet {

// Result codes of the codec, as interpreter error numbers.
inline constexpr int mail_ok = 0;
inline constexpr int mail_domain_error = 12;
inline constexpr int mail_file_error = 68;

// Decodes quoted-printable text of an encoded word ("_" is a blank).
// Fails (nullopt) on a bad escape or when the output would reach
// output_limit - 1 bytes.
std::optional<std::string> decode_quoted_printable(std::string_view text,
                                                   std::size_t output_limit);

// Decodes base64: characters outside the alphabet are skipped, "=" ends
// the input. Fails when output_limit is below length*3/4+10.
std::optional<std::string> decode_base64(std::string_view text, std::size_t output_limit);

std::string encode_base64(std::string_view bytes);

// Decodes the encoded words of a header text word by word; words that
// are not well-formed encoded words, or use another charset than UTF-8,
// US-ASCII, ISO-8859-1 or ISO-8859-15, stay as they are.
std::string decode_header_text(std::string_view text);

// Encodes a header text as one UTF-8 base64 encoded word when it holds
// bytes outside printable ASCII; plain text is returned unchanged.
std::string encode_header_text(std::string_view text);

// The value of a header field in a block of header lines (CR LF or LF
// separated), found by its lower-case name with the colon ("from:").
// Continuation lines are appended as they stand; "" when absent.
std::string header_field(std::string_view header_lines, std::string_view field_name);

// True when the text may go into a header field: no CR, LF or NUL.
bool header_text_is_safe(std::string_view text);

// The addresses of an address list ("A <a@x>, b@y"), for the envelope.
std::vector<std::string> address_list(std::string_view list);

struct MailAttachment {
  std::string fileName;  // as the message names it, not yet made safe
  std::string data;      // decoded bytes
};

struct MailMessage {
  std::string header;        // the header lines, CR LF separated
  std::string bodyText;      // the last text/plain body (or the only body)
  std::string htmlText;      // the last text/html body
  std::vector<MailAttachment> attachments;
  bool hasParts = false;     // the message was multipart
};

// Reads a whole message (CR LF or LF line ends). Never fails: damaged
// structure is read as far as it goes.
MailMessage parse_message(std::string_view raw);

// The last component of an attachment name with folders, "." and ".."
// and control characters removed; "Unnamed" when nothing is left.
std::string safe_attachment_name(std::string_view name);

// Saves data under folder/name (name made safe first), adding ".1",
// ".2"... while a file of that name exists; never replaces a file.
// Answers the full name, or nullopt when the file cannot be written.
std::optional<std::string> save_attachment(const std::string& folder, std::string_view name,
                                           std::string_view data);

struct OutgoingMail {
  std::string from, to, cc, replyTo, subject, body;  // body lines end in CR, LF or CR LF
  std::string messageId;                               // "<...>"
  std::vector<std::string> attachmentFiles;            // files that exist are attached
};

// Builds the message text (CR LF line ends) as it goes to the server;
// boundary is the multipart boundary used when files are attached.
std::string compose_message(const OutgoingMail& mail, std::string_view date,
                            std::string_view boundary);

}  // namespace kovawin::internet
