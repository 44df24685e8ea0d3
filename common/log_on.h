// The log-on that opens a connection to the listener, before any message.
//
// The listener sends the number of its live task processes as six
// characters ("%6d").  The client answers within five seconds with three
// bytes, which may arrive in pieces: "ENQ" asks for the count only and the
// connection is closed; "LOG" (or any other three bytes but "KEY") logs on
// without the log-on secret; "KEY" followed by a challenge (64 hexadecimal
// characters, random) logs on proving the secret, which never travels
// itself:
//   1. the listener answers its proof for that challenge followed by a
//      challenge of its own (64 + 64 characters), or closes the connection
//      when it has no secret;
//   2. the client checks the proof (a wrong one: the client closes, having
//      revealed nothing) and sends its own proof for the listener's
//      challenge (64 characters);
//   3. the listener checks it and serves or refuses the client.
// The proofs are platform/logon_secret.h's.  A listener that other machines
// can reach serves only a client that proves the secret; on this machine
// it serves only clients of its own user and of the users its preferences
// allow, and refuses a wrong proof.  A client that is not served sees the
// connection closed.
#pragma once

#include <cstddef>

inline constexpr size_t LOG_ON_GREETING_LENGTH = 6;
inline constexpr size_t LOG_ON_ANSWER_LENGTH = 3;
inline constexpr char LOG_ON_ANSWER[] = "LOG";
inline constexpr char LOG_ON_ENQUIRY[] = "ENQ";
inline constexpr char LOG_ON_WITH_SECRET[] = "KEY";
// The listener's answer to "KEY": its proof and its challenge.
inline constexpr size_t LOG_ON_PROOF_LENGTH = 64;
inline constexpr size_t LOG_ON_CHALLENGE_LENGTH = 64;
