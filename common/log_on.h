// The log-on that opens a connection to the listener, before any message.
//
// The listener sends the number of its live task processes as six
// characters ("%6d").  The client answers within five seconds with three
// bytes, which may arrive in pieces: "ENQ" asks for the count only and the
// connection is closed; "KEY" followed by the log-on secret (its 64
// hexadecimal characters) logs on presenting the secret; any other three
// bytes (the front end sends "LOG") log on without one.  A listener that
// other machines can reach serves only a client that presents the secret;
// on this machine it serves only clients of its own user and of the users
// its preferences allow.  A client that is not served sees the connection
// closed.
#pragma once

#include <cstddef>

inline constexpr size_t LOG_ON_GREETING_LENGTH = 6;
inline constexpr size_t LOG_ON_ANSWER_LENGTH = 3;
inline constexpr char LOG_ON_ANSWER[] = "LOG";
inline constexpr char LOG_ON_ENQUIRY[] = "ENQ";
inline constexpr char LOG_ON_WITH_SECRET[] = "KEY";
