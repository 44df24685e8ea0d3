// Mail codec: see mail_codec.h. Everything here works on bytes; the only
// charset work is turning ISO-8859-1/-15 words and bodies into UTF-8 and
// checking that UTF-8 words are well formed.
#include "frontend/internet/mail_codec.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace kovawin::internet {

namespace {

// Encoded words decode into a buffer of this many bytes.
constexpr std::size_t encoded_word_limit = 1000;
// Longest charset name read in an encoded word.
constexpr std::size_t charset_name_limit = 99;
// Deepest nesting of multipart entities that the reader follows.
constexpr int multipart_depth_limit = 8;

// A character's index here is its six-bit value. encode_base64 indexes the string directly and
// base64_table inverts it, so a change of order alters both directions.
constexpr std::string_view base64_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

const std::array<unsigned char, 256>& base64_table() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    // 64 is one above the highest six-bit value and marks bytes outside the alphabet;
    // decode_base64 tests for it to skip them.
    t.fill(64);
    for (std::size_t i = 0; i < base64_alphabet.size(); ++i)
      t[static_cast<unsigned char>(base64_alphabet[i])] = static_cast<unsigned char>(i);
    return t;
  }();
  return table;
}

// Answers -1 for a character that is no hex digit, which callers test with `< 0`. The end of the
// text is theirs to check first.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Folds A to Z only, whatever the locale, so the bytes of a UTF-8 sequence pass through unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

bool same_text_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The result is a view into the caller's text and must not outlive it. A CR is dropped at the end
// only, where a line end may have left one.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Writes one to three bytes, which covers codes up to 0xFFFF; the highest code passed in here is
// 0x20AC from latin9_code. That one becomes E2 82 AC: 0x20AC >> 12 is 2, the middle six bits are
// 0x02 and the low six are 0x2C.
void append_utf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// ISO-8859-15 differs from ISO-8859-1 in eight places.
unsigned latin9_code(unsigned char byte) {
  switch (byte) {
    case 0xA4: return 0x20AC;
    case 0xA6: return 0x0160;
    case 0xA8: return 0x0161;
    case 0xB4: return 0x017D;
    case 0xB8: return 0x017E;
    case 0xBC: return 0x0152;
    case 0xBD: return 0x0153;
    case 0xBE: return 0x0178;
    default: return byte;
  }
}

std::string single_byte_to_utf8(std::string_view bytes, bool latin9) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    // Without the cast a byte above 0x7F would be negative where char is signed, and would widen
    // to a huge code instead of 0x80 to 0xFF.
    auto byte = static_cast<unsigned char>(c);
    append_utf8(out, latin9 ? latin9_code(byte) : byte);
  }
  return out;
}

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto byte = static_cast<unsigned char>(s[i]);
    // The number of continuation bytes that the lead byte announces. Leads C0 and C1 are refused
    // because they could only spell ASCII in two bytes, and leads above F4 because they lie past
    // the last Unicode code.
    std::size_t extra;
    if (byte < 0x80) {
      extra = 0;
    } else if ((byte & 0xE0) == 0xC0 && byte >= 0xC2) {
      extra = 1;
    } else if ((byte & 0xF0) == 0xE0) {
      extra = 2;
    } else if ((byte & 0xF8) == 0xF0 && byte <= 0xF4) {
      extra = 3;
    } else {
      return false;
    }
    // i + extra is the index of the last continuation byte, so a sequence cut off by the end of
    // the text fails here, before the loop below would read past it.
    if (i + extra >= s.size() && extra > 0) return false;
    for (std::size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

// Text of a charset converted to UTF-8, or nullopt for a charset that is
// not read (or UTF-8 that is not well formed).
std::optional<std::string> charset_to_utf8(std::string_view charset, std::string_view bytes) {
  if (same_text_ignoring_case(charset, "UTF-8")) {
    if (!is_valid_utf8(bytes)) return std::nullopt;
    return std::string(bytes);
  }
  // US-ASCII shares the ISO-8859-1 path, so a stray byte above 0x7F in such text is read as
  // Latin-1 rather than refused.
  if (same_text_ignoring_case(charset, "US-ASCII") || same_text_ignoring_case(charset, "ISO-8859-1"))
    return single_byte_to_utf8(bytes, false);
  if (same_text_ignoring_case(charset, "ISO-8859-15")) return single_byte_to_utf8(bytes, true);
  return std::nullopt;
}

// Bytes from 0x80 up fail with either signedness of char: they are negative, hence below 0x20, or
// above 0x7E.
bool is_printable(char c) { return c >= 0x20 && c <= 0x7E; }

// Tries to read one encoded word at text[p]; on success appends its
// decoded text and answers the position after "?=".
std::optional<std::size_t> read_encoded_word(std::string_view text, std::size_t p,
                                             std::string& result) {
  // p may equal text.size(), as when a header ends in blanks; substr then gives an empty view and
  // the test fails. A larger p would throw.
  if (text.substr(p, 2) != "=?") return std::nullopt;
  std::size_t q = p + 2;
  std::size_t charset_start = q;
  while (q < text.size() && q - charset_start < charset_name_limit && is_printable(text[q]) &&
         text[q] != '?' && text[q] != ' ')
    ++q;
  std::string_view charset = text.substr(charset_start, q - charset_start);
  // Takes the "?", the encoding letter and the closing "?" in one piece. A charset name that ran
  // into its length limit or a blank leaves q on some other character, so the word is refused here
  // as well.
  std::string_view marker = text.substr(q, 3);
  bool base64;
  if (marker == "?b?" || marker == "?B?") {
    base64 = true;
  } else if (marker == "?q?" || marker == "?Q?") {
    base64 = false;
  } else {
    return std::nullopt;
  }
  q += 3;
  std::size_t encoded_start = q;
  // A blank ends base64 data but is let through in the Q form, so a Q word with unencoded blanks
  // is still read.
  while (q < text.size() && is_printable(text[q]) && text[q] != '?' && !(base64 && text[q] == ' '))
    ++q;
  if (text.substr(q, 2) != "?=") return std::nullopt;
  std::string_view encoded = text.substr(encoded_start, q - encoded_start);
  auto bytes = base64 ? decode_base64(encoded, encoded_word_limit)
                      : decode_quoted_printable(encoded, encoded_word_limit);
  if (!bytes) return std::nullopt;
  // The conversion goes to a separate string first, so `result` is untouched on each failing path.
  // decode_header_text relies on this when it copies the word as written instead.
  auto converted = charset_to_utf8(charset, *bytes);
  if (!converted) return std::nullopt;
  result += *converted;
  return q + 2;
}

// The lines are views into text, without their LF or CR LF. A line end at the very end adds no
// empty line: "a\r\n\r\nb\r\n" gives "a", "" and "b".
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(start, (end == std::string_view::npos ? text.size() : end) - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = next;
  }
  return lines;
}

// A header field value with its parameters (type/subtype; a=b; c="d").
struct FieldValue {
  std::string value;  // lower case
  std::vector<std::pair<std::string, std::string>> params;  // names lower case

  // The name must be given in lower case, and the first match wins. A missing parameter and an
  // empty one both answer "".
  std::string param(std::string_view name) const {
    for (const auto& [n, v] : params)
      if (n == name) return v;
    return {};
  }
};

// Parameter names are lowered but their values keep their case, since boundaries and file names
// depend on it. For `text/plain; charset="x"; name=A` the value is "text/plain" and the parameters
// are charset=x and name=A.
FieldValue parse_field_value(std::string_view text) {
  FieldValue field;
  std::size_t semi = text.find(';');
  field.value = lowered(trimmed(text.substr(0, semi)));
  // At the top of each pass p is the index of a ";" or npos, and npos ends the loop. Both branches
  // below restore this by searching for the next ";".
  std::size_t p = semi;
  while (p != std::string_view::npos && p < text.size()) {
    ++p;  // past ';'
    std::size_t eq = text.find('=', p);
    if (eq == std::string_view::npos) break;
    std::string name = lowered(trimmed(text.substr(p, eq - p)));
    std::size_t v = eq + 1;
    while (v < text.size() && (text[v] == ' ' || text[v] == '\t')) ++v;
    std::string value;
    if (v < text.size() && text[v] == '"') {
      ++v;
      while (v < text.size() && text[v] != '"') {
        // A backslash is dropped and the character after it taken literally, so \" puts a quote in
        // the value instead of ending it.
        if (text[v] == '\\' && v + 1 < text.size()) ++v;
        value += text[v++];
      }
      // The search starts at the closing quote, so a ";" inside the quotes is part of the value
      // and does not split the parameters.
      p = text.find(';', v);
    } else {
      std::size_t end = text.find(';', v);
      value = std::string(trimmed(text.substr(v, end == std::string_view::npos ? end : end - v)));
      p = end;
    }
    field.params.emplace_back(std::move(name), std::move(value));
  }
  return field;
}

// Unlike decode_quoted_printable, which serves header words, this keeps "_" as it is, removes soft
// line breaks and cannot fail.
std::string decode_quoted_printable_body(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      out += text[i];
      continue;
    }
    if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) {
      // A "=" at a line end joins the two lines. The loop's own ++i steps over one character, so i
      // moves by 2 for "=\r\n" and by 1 for "=\n" or "=\r".
      i += (text[i + 1] == '\r' && i + 2 < text.size() && text[i + 2] == '\n') ? 2 : 1;
      continue;
    }
    int high = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
    int low = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
    if (high < 0 || low < 0) {
      out += '=';  // a stray "=" is kept as written
      continue;
    }
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::string decode_body(std::string_view body, std::string_view transfer_encoding) {
  std::string encoding = lowered(trimmed(transfer_encoding));
  // The limit passed is exactly the smallest that decode_base64 accepts for this length, its one
  // cause of failure, so the optional holds a value and can be dereferenced.
  if (encoding == "base64") return *decode_base64(body, body.size() * 3 / 4 + 10);
  if (encoding == "quoted-printable") return decode_quoted_printable_body(body);
  // Other encodings, among them 7bit, 8bit and an absent field, leave the bytes as they are.
  return std::string(body);
}

std::string text_body(std::string_view bytes, const FieldValue& content_type) {
  std::string charset = content_type.param("charset");
  if (charset.empty() || same_text_ignoring_case(charset, "UTF-8")) return std::string(bytes);
  auto converted = charset_to_utf8(charset, bytes);
  return converted ? *converted : std::string(bytes);
}

// Splits an entity at its first empty line into header and body.
std::pair<std::string_view, std::string_view> split_entity(std::string_view raw) {
  std::size_t pos = 0;
  while (pos < raw.size()) {
    std::size_t end = raw.find('\n', pos);
    // With no empty line the whole text counts as header and the body is empty.
    if (end == std::string_view::npos) return {raw, {}};
    std::string_view line = raw.substr(pos, end - pos);
    if (line.empty() || line == "\r") return {raw.substr(0, pos), raw.substr(end + 1)};
    pos = end + 1;
  }
  return {raw, {}};
}

// The body parts of a multipart body, split at the boundary lines.
std::vector<std::string_view> multipart_bodies(std::string_view body, std::string_view boundary) {
  std::vector<std::string_view> parts;
  std::string delimiter = "--" + std::string(boundary);
  std::size_t pos = 0;
  // npos means that no delimiter line has been met yet, so text before the first one is never
  // stored as a part.
  std::size_t part_start = std::string_view::npos;
  while (pos <= body.size()) {
    std::size_t end = body.find('\n', pos);
    std::size_t line_end = end == std::string_view::npos ? body.size() : end;
    std::string_view line = body.substr(pos, line_end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, delimiter.size()) == delimiter) {
      if (part_start != std::string_view::npos) {
        // The line end before a delimiter belongs to the delimiter.
        std::size_t part_end = pos;
        // Removes one line end at most, LF first and then its CR; further blank lines stay in the
        // part. The comparison with part_start keeps an empty part from going negative in length.
        if (part_end > part_start && body[part_end - 1] == '\n') --part_end;
        if (part_end > part_start && body[part_end - 1] == '\r') --part_end;
        parts.push_back(body.substr(part_start, part_end - part_start));
      }
      if (line.substr(delimiter.size(), 2) == "--") return parts;
      // A delimiter on a last line without LF would put the start one past the end, where substr
      // throws; it is held at body.size().
      part_start = line_end + 1 > body.size() ? body.size() : line_end + 1;
    }
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  // When the closing delimiter is missing, as in a truncated message, the rest of the body becomes
  // the last part.
  if (part_start != std::string_view::npos && part_start < body.size())
    parts.push_back(body.substr(part_start));
  return parts;
}

// Walks the MIME tree: a multipart calls this again for its parts, and a leaf is decoded and filed
// into `message`. Only the top level stores header lines, and a top-level leaf goes to bodyText
// whatever its type.
void read_entity(std::string_view raw, MailMessage& message, int depth, bool top_level) {
  auto [header, body] = split_entity(raw);
  if (top_level) {
    for (std::string_view line : split_lines(header)) {
      message.header += line;
      message.header += "\r\n";
    }
  }
  // header_field returns a temporary string that lives until the end of this statement; FieldValue
  // holds its own copies, so nothing points into it afterwards.
  FieldValue content_type = parse_field_value(header_field(header, "content-type:"));
  if (content_type.value.empty()) content_type.value = "text/plain";
  std::string boundary = content_type.param("boundary");
  // A multipart type without a boundary cannot be split and is handled as a leaf; inside another
  // multipart it then ends up as an attachment, not being text.
  if (content_type.value.starts_with("multipart/") && !boundary.empty()) {
    message.hasParts = true;
    // The message itself has depth 0, so leaves down to depth 8 are read, while a multipart at
    // depth 8 is not opened.
    if (depth >= multipart_depth_limit) return;
    for (std::string_view part : multipart_bodies(body, boundary))
      read_entity(part, message, depth + 1, false);
    return;
  }
  std::string data = decode_body(body, header_field(header, "content-transfer-encoding:"));
  if (top_level) {
    message.bodyText = text_body(data, content_type);
    return;
  }
  FieldValue disposition = parse_field_value(header_field(header, "content-disposition:"));
  std::string file_name = disposition.param("filename");
  if (file_name.empty()) file_name = content_type.param("name");
  bool is_text = content_type.value == "text/plain" || content_type.value == "text/html";
  if (disposition.value == "attachment" || !file_name.empty() || !is_text) {
    message.attachments.push_back({decode_header_text(file_name), std::move(data)});
  } else if (content_type.value == "text/plain") {
    // Assigned, not appended: of several plain text parts the last one read remains.
    message.bodyText = text_body(data, content_type);
  } else {
    message.htmlText = text_body(data, content_type);
  }
}

// A lone CR, a lone LF and a CR LF pair each become one CR LF, so text that already has CR LF is
// not doubled.
std::string line_ends_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string base64_lines(std::string_view bytes) {
  std::string encoded = encode_base64(bytes);
  std::string out;
  // 76 characters is the MIME limit for an encoded line and holds 57 bytes. Empty input gives no
  // line at all.
  for (std::size_t i = 0; i < encoded.size(); i += 76) {
    out += encoded.substr(i, 76);
    out += "\r\n";
  }
  return out;
}

bool needs_encoding(std::string_view text) {
  std::size_t line_length = 0;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || byte == 0) return true;
    // The caller passes CR LF text, so the CR counts too: a line closed by CR LF may hold 997
    // characters before base64 is chosen.
    line_length = (c == '\n') ? 0 : line_length + 1;
    if (line_length > 998) return true;
  }
  return false;
}

std::string text_part_headers_and_body(std::string_view body) {
  std::string crlf = line_ends_crlf(body);
  if (needs_encoding(crlf))
    return "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           base64_lines(crlf);
  // In a multipart message a delimiter follows directly and has to begin a line; base64_lines ends
  // its output with CR LF for the same reason.
  if (!crlf.empty() && !crlf.ends_with("\r\n")) crlf += "\r\n";
  return "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 7bit\r\n\r\n" + crlf;
}

std::optional<std::string> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream data;
  // For an empty file this sets the fail bit of `data`, yet str() still gives "", so an empty
  // attachment is sent and not taken for an unreadable one.
  data << in.rdbuf();
  return data.str();
}

}  // namespace

std::optional<std::string> decode_quoted_printable(std::string_view text, std::size_t output_limit) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Tested before each input character: with a limit of 1000, 999 bytes can come out, and one
    // more character of input fails.
    if (out.size() + 1 >= output_limit) return std::nullopt;
    char c = text[i];
    if (c == '_') {
      out += ' ';
    } else if (c == '=') {
      int high = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
      int low = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> decode_base64(std::string_view text, std::size_t output_limit) {
  // Decided from the input length before any decoding, skipped characters included. With the limit
  // of 1000 for encoded words, 1321 characters pass (990 + 10) and 1322 do not.
  if (output_limit < text.size() * 3 / 4 + 10) return std::nullopt;
  const auto& table = base64_table();
  std::string out;
  out.reserve(text.size() * 3 / 4);
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    unsigned char v = table[static_cast<unsigned char>(c)];
    if (v == 64) continue;
    bits = (bits << 6) | v;
    if (++count == 4) {
      out += static_cast<char>((bits >> 16) & 0xFF);
      out += static_cast<char>((bits >> 8) & 0xFF);
      out += static_cast<char>(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  // Two leftover characters carry 12 bits, one byte and 4 padding bits: "TQ==" gives 19 * 64 + 16
  // = 1232, and 1232 >> 4 is 77, "M". Three carry 18 bits, two bytes and 2 padding bits. A single
  // leftover character has too few bits and is dropped.
  if (count == 2) {
    out += static_cast<char>((bits >> 4) & 0xFF);
  } else if (count == 3) {
    out += static_cast<char>((bits >> 10) & 0xFF);
    out += static_cast<char>((bits >> 2) & 0xFF);
  }
  return out;
}

std::string encode_base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
    out += base64_alphabet[(v >> 18) & 63];
    out += base64_alphabet[(v >> 12) & 63];
    out += base64_alphabet[(v >> 6) & 63];
    out += base64_alphabet[v & 63];
  }
  // One or two bytes remain; absent ones count as zero bits and "=" fills the group of four. "M"
  // becomes "TQ==".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += base64_alphabet[(v >> 18) & 63];
    out += base64_alphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? base64_alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string decode_header_text(std::string_view text) {
  std::string result;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t start = p;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    // On success the blanks just skipped are not copied, so a long text split over several encoded
    // words joins without gaps.
    if (auto after = read_encoded_word(text, p, result)) {
      p = *after;
      continue;
    }
    // Goes back so that the blanks before an ordinary word are copied as written. The copying
    // below takes at least one character, so the loop moves on.
    p = start;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) result += text[p++];
    // A quote is copied alone so that the next pass tries an encoded word right behind it, as in a
    // quoted name that was encoded.
    if (p < text.size() && text[p] == '"') {
      result += text[p++];
      continue;
    }
    while (p < text.size() && text[p] != ' ' && text[p] != '\t') result += text[p++];
  }
  return result;
}

std::string encode_header_text(std::string_view text) {
  bool plain = true;
  // CR and LF count as not printable, so a text with line breaks goes inside the base64 and cannot
  // start a new header line.
  for (char c : text)
    if (!is_printable(c)) plain = false;
  if (plain) return std::string(text);
  return "=?UTF-8?B?" + encode_base64(text) + "?=";
}

std::string header_field(std::string_view header_lines, std::string_view field_name) {
  std::string value;
  bool found = false;
  for (std::string_view line : split_lines(header_lines)) {
    // Continuation lines keep their leading blank, so "a;" followed by " b" gives "a; b". The
    // first line that is no continuation ends the search, so the first field of that name wins.
    if (found) {
      if (line.empty() || (line.front() != ' ' && line.front() != '\t')) break;
      value += line;
      continue;
    }
    if (line.size() >= field_name.size() && lowered(line.substr(0, field_name.size())) == field_name) {
      value = std::string(trimmed(line.substr(field_name.size())));
      found = true;
    }
  }
  return value;
}

bool header_text_is_safe(std::string_view text) {
  // The length is given because the set contains a NUL, at which a plain C string would end.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::vector<std::string> address_list(std::string_view list) {
  std::vector<std::string> addresses;
  std::string item;
  bool quoted = false;
  int angle = 0;
  // `text` is a view into `item`, so the address is copied into the list before item is cleared.
  // Empty items, as between two commas, add nothing.
  auto finish = [&] {
    std::string_view text = trimmed(item);
    std::size_t open = text.rfind('<');
    std::size_t close = text.rfind('>');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open)
      text = text.substr(open + 1, close - open - 1);
    text = trimmed(text);
    if (!text.empty()) addresses.emplace_back(text);
    item.clear();
  };
  for (char c : list) {
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '<') ++angle;
    // A stray ">" must not take the count below zero, since separators split only while it is
    // exactly zero.
    if (!quoted && c == '>' && angle > 0) --angle;
    if ((c == ',' || c == ';') && !quoted && angle == 0) {
      finish();
      continue;
    }
    item += c;
  }
  // The last address has no separator after it. `"Doe, J" <a@x>; b@y` gives a@x and b@y; the
  // quoted comma does not split.
  finish();
  return addresses;
}

MailMessage parse_message(std::string_view raw) {
  MailMessage message;
  read_entity(raw, message, 0, true);
  return message;
}

std::string safe_attachment_name(std::string_view name) {
  std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string safe;
  // The cast keeps bytes from 0x80 up, so UTF-8 names survive. Folders were cut off before, so a
  // name ending in a slash has nothing left and becomes "Unnamed".
  for (char c : name)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) safe += c;
  if (safe.empty() || safe == "." || safe == "..") return "Unnamed";
  return safe;
}

std::optional<std::string> save_attachment(const std::string& folder, std::string_view name,
                                           std::string_view data) {
  std::string base = folder.empty() ? std::string("./") : folder;
  if (base.back() != '/') base += '/';
  base += safe_attachment_name(name);
  // The open call tests for and creates the file in one step, so no other program can take the
  // name in between. A taken name moves on to ".1", ".2" and so on; other errors end the search.
  for (int k = 0;; ++k) {
    std::string full = k == 0 ? base : base + "." + std::to_string(k);
    // O_EXCL never replaces a file nor follows a link planted in the folder.
    int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    std::size_t written = 0;
    while (written < data.size()) {
      // write may take only part of the data, so the loop continues from what was written, and
      // repeats a call that a signal interrupted.
      ssize_t n = ::write(fd, data.data() + written, data.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    bool ok = written == data.size();
    // close stands first so that it runs even after a failed write; with `ok &&` in front the
    // descriptor would stay open.
    ok = (::close(fd) == 0) && ok;
    // The partial file can be removed because O_EXCL made sure that this call created it.
    if (!ok) {
      ::unlink(full.c_str());
      return std::nullopt;
    }
    return full;
  }
}

std::string compose_message(const OutgoingMail& mail, std::string_view date,
                            std::string_view boundary) {
  std::string text;
  auto add = [&](std::string_view name, std::string_view value) {
    if (value.empty()) return;
    text += name;
    text += ": ";
    text += value;
    text += "\r\n";
  };
  add("Date", date);
  add("From", mail.from);
  add("Reply-To", mail.replyTo);
  add("To", mail.to);
  add("Cc", mail.cc);
  add("Subject", encode_header_text(mail.subject));
  add("Message-Id", mail.messageId);
  add("MIME-Version", "1.0");

  // The files are read before the content headers are written, because only then is it known
  // whether the message is multipart. A path that cannot be opened is left out.
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& path : mail.attachmentFiles)
    if (auto data = read_whole_file(path)) files.emplace_back(path, std::move(*data));
  if (files.empty()) return text + text_part_headers_and_body(mail.body);

  // The caller chooses the boundary and must pick one that starts no line of the body text, as the
  // body is not searched for it here.
  text += "Content-Type: multipart/mixed; boundary=\"" + std::string(boundary) + "\"\r\n\r\n";
  text += "This is a multi-part message in MIME format.\r\n";
  text += "--" + std::string(boundary) + "\r\n" + text_part_headers_and_body(mail.body);
  for (const auto& [path, data] : files) {
    std::string name;
    // A quote or backslash would end or escape the quoted parameter written below, so both are
    // left out of the name.
    for (char c : safe_attachment_name(path))
      if (c != '"' && c != '\\') name += c;
    name = encode_header_text(name);
    text += "--" + std::string(boundary) + "\r\n";
    text += "Content-Type: application/octet-stream; name=\"" + name + "\"\r\n";
    text += "Content-Transfer-Encoding: base64\r\n";
    text += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n";
    // The base64 alphabet has no "-", so encoded data cannot be mistaken for a delimiter line.
    text += base64_lines(data);
  }
  text += "--" + std::string(boundary) + "--\r\n";
  return text;
}

}  // namespace kovawin::internet
