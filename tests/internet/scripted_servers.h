// Scripted servers on 127.0.0.1 for the internet tests: an HTTP server
// that answers by path, an SMTP server that keeps what it was sent, and a
// POP3 server over a mailbox. Each is a conversation for LoopbackServer.
#pragma once

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/internet/loopback_server.h"

namespace kova_test {

// Plays the server side of HTTP, SMTP and POP3. Each factory returns a routine that LoopbackServer
// runs on its own thread, once per connection, reading lines and writing fixed replies. The
// routines hold the caller's request list, port, record or mailbox by reference, so these must
// outlive the server, and a second connection carries on with the same data. Returning from a
// routine closes the connection and lets the server accept the next one.
struct HttpRequest {
  std::string method, path, body;
  std::map<std::string, std::string> headers;  // names in lower case
};

// The length is given because the ninth byte is zero and would end a plain literal. The CR LF
// inside shows whether a client changes line ends in binary data.
const std::string binary_body("\x89PNG\r\n\x1A\n\0\xFF", 10);

// Answers requests on one connection until the client closes it.
inline LoopbackServer::Conversation http_conversation(std::vector<HttpRequest>& seen, int& port) {
  return [&seen, &port](LoopbackConnection& c) {
    std::string line;
    while (c.read_line(line)) {
      HttpRequest request;
      std::size_t space = line.find(' ');
      request.method = line.substr(0, space);
      // The path lies between the first and the last space: "GET /text HTTP/1.1" gives /text.
      request.path = line.substr(space + 1, line.rfind(' ') - space - 1);
      while (c.read_line(line) && !line.empty()) {
        std::size_t colon = line.find(':');
        std::string name = line.substr(0, colon);
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
      }
      // The body has to be taken off the connection here, or its bytes would be read as the next
      // request line.
      if (request.headers.count("content-length"))
        c.read_exact(std::stoul(request.headers["content-length"]), request.body);
      // Stored before the answer is sent, so a client that has its reply finds its request in the
      // list.
      seen.push_back(request);

      std::string status = "200 OK", type = "text/plain; charset=utf-8", body, extra;
      const std::string& p = request.path;
      if (p == "/text") {
        body = "first\r\nsecond";
        extra = "Set-Cookie: visit=1; Path=/\r\n";
      } else if (p == "/image") {
        type = "image/png";
        body = binary_body;
      } else if (p == "/form") {
        body = request.method + ":" + request.body;
      } else if (p == "/redirect") {
        status = "302 Found";
        extra = "Location: /text\r\n";
      } else if (p == "/away") {
        status = "302 Found";
        // The connection closes so that the one-at-a-time server takes
        // the client's next one.
        extra = "Location: http://localhost:" + std::to_string(port) + "/auth\r\nConnection: close\r\n";
      } else if (p == "/to-file") {
          status = "302 Found";
          extra = "Location: file:///etc/passwd\r\n";
      } else if (p == "/auth") {
          body = request.headers.count("authorization") ? request.headers["authorization"] : "none";
      } else if (p == "/echo-cookie") {
          body = request.headers.count("cookie") ? request.headers["cookie"] : "none";
      } else {
          status = "404 Not Found";
          type = "text/html";
          body = "<p>missing</p>";
      }
      // Each extra header brings its own line end, so the last CR LF makes the blank line. The
      // length is that of the body even for HEAD, where the body itself is held back.
      std::string response = "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra + "\r\n";
      if (request.method != "HEAD") response += body;
      c.write(response);
      if (p == "/away") return;
    }
  };
}

// An SMTP server that accepts everything and keeps what it was sent.
struct SmtpRecord {
  std::vector<std::string> commands;
  // Texts as the client meant them: doubled dots undone, and the closing dot left out.
  std::vector<std::string> messages;
};

inline LoopbackServer::Conversation smtp_conversation(SmtpRecord& record, std::string greeting = "220 test ESMTP") {
  return [&record, greeting](LoopbackConnection& c) {
    c.write(greeting + "\r\n");
    // A greeting other than 220 stands for a server that refuses service, so the connection ends
    // right after it.
    if (!greeting.starts_with("220")) return;
    std::string line;
    while (c.read_line(line)) {
      record.commands.push_back(line);
      if (line.starts_with("EHLO")) {
        // In a reply of several lines a hyphen follows the code on every line but the last.
        c.write("250-test\r\n250-AUTH PLAIN\r\n250 8BITMIME\r\n");
      } else if (line.starts_with("AUTH")) {
        // Without an initial response the credentials come on the next line.
        if (line == "AUTH PLAIN") {
          c.write("334 \r\n");
          if (!c.read_line(line)) return;
          record.commands.push_back(line);
        }
        c.write("235 accepted\r\n");
      } else if (line == "DATA") {
        c.write("354 go ahead\r\n");
        // Lines are gathered up to a lone dot. A line that starts with two dots loses one, so
        // "..starts" is kept as ".starts", and the line end that read_line removed is put back.
        std::string data;
        while (c.read_line(line) && line != ".") data += (line.starts_with("..") ? line.substr(1) : line) + "\r\n";
        record.messages.push_back(data);
        c.write("250 queued\r\n");
      } else if (line == "QUIT") {
        c.write("221 bye\r\n");
        return;
      } else {
        c.write("250 ok\r\n");
      }
    }
  };
}

// A POP3 server over a mailbox; deletions take effect at QUIT.
struct Pop3Box {
  std::vector<std::string> messages;
  // Needs one entry per message; it holds the deletions already committed.
  std::vector<bool> deleted;
  std::vector<std::string> commands;
  std::string password = "secret";
};

// Doubles a dot at the start of a line, so that no line of the text can pass for the lone dot that
// ends a reply. Each line leaves with CR LF, even a last one without it: ".a", CR LF, "b" becomes
// "..a", CR LF, "b", CR LF. An empty text stays empty.
inline std::string dot_stuffed(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    out += (line.starts_with(".") ? "." : "") + line + "\r\n";
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return out;
}

inline LoopbackServer::Conversation pop3_conversation(Pop3Box& box) {
  return [&box](LoopbackConnection& c) {
    c.write("+OK ready\r\n");
    // Marks belong to one connection: they start from the committed state and are lost if the
    // client leaves without QUIT.
    std::vector<bool> marked = box.deleted;
    std::string line;
    // Gives the message number after the first space, or 0 when it is absent, out of range or
    // marked. The branches that need a message test for 0 and so fall through to the error reply.
    // "TOP 1 0" gives 1, as atoi stops at the space.
    auto number = [&](const std::string& l) {
      std::size_t n = static_cast<std::size_t>(std::atoi(l.c_str() + l.find(' ') + 1));
      return (n >= 1 && n <= box.messages.size() && !marked[n - 1]) ? n : 0;
    };
    while (c.read_line(line)) {
      box.commands.push_back(line.starts_with("PASS") ? "PASS ****" : line);
      std::string verb = line.substr(0, line.find(' '));
      std::size_t n = number(line);
      if (verb == "CAPA" || verb == "AUTH") {
        // Turning both down leaves the client with USER and PASS.
        c.write("-ERR not here\r\n");
      } else if (verb == "USER" || verb == "NOOP") {
        c.write("+OK\r\n");
      } else if (verb == "PASS") {
        c.write(line.substr(5) == box.password ? "+OK in\r\n" : "-ERR denied\r\n");
      } else if (verb == "STAT") {
        std::size_t count = 0, bytes = 0;
        for (std::size_t i = 0; i < box.messages.size(); ++i)
          if (!marked[i]) ++count, bytes += box.messages[i].size();
        c.write("+OK " + std::to_string(count) + " " + std::to_string(bytes) + "\r\n");
      } else if (verb == "LIST" && n) {
        c.write("+OK " + std::to_string(n) + " " + std::to_string(box.messages[n - 1].size()) + "\r\n");
      } else if (verb == "UIDL" && n) {
        c.write("+OK " + std::to_string(n) + " uid-" + std::to_string(n) + "\r\n");
      } else if (verb == "RETR" && n) {
        c.write("+OK\r\n" + dot_stuffed(box.messages[n - 1]) + ".\r\n");
      } else if (verb == "TOP" && n) {
        const std::string& m = box.messages[n - 1];
        // Sends the header with no body lines, whatever number was asked. The added 2 keeps the
        // line end of the last header field, and the blank line follows from the text after it.
        c.write("+OK\r\n" + dot_stuffed(m.substr(0, m.find("\r\n\r\n") + 2)) + "\r\n.\r\n");
      } else if (verb == "DELE" && n) {
        // The other messages keep their numbers after a deletion.
        marked[n - 1] = true;
        c.write("+OK deleted\r\n");
      } else if (verb == "RSET") {
        marked = box.deleted;
        c.write("+OK\r\n");
      } else if (verb == "QUIT") {
        box.deleted = marked;
        c.write("+OK bye\r\n");
        return;
      } else {
        c.write("-ERR no such message\r\n");
      }
    }
  };
}

}  // namespace kova_test
