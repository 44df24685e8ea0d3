// Typing a transcript's lines into a session window bound to an engine
// and comparing what the session shows (format of tests/apl/README.md).
#pragma once

#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

#include "tests/frontend_session/engine_window.h"
#include "tests/transcript_format.h"

namespace kova_gui_test {

inline constexpr int SESSION_WAIT_MS = 60000;

inline bool WaitForPrompt(kovawin::engine_window::EngineWindow& session, int wait_ms = SESSION_WAIT_MS) {
    return QTest::qWaitFor([&session] { return session.AtPrompt(); }, wait_ms);
}

// Types the transcript's lines, each given `wait_ms` to come back to the
// prompt, and compares what the session shows.
inline void RunTranscript(kovawin::engine_window::EngineWindow& session, const transcript::Transcript& t,
                          int wait_ms = SESSION_WAIT_MS) {
    kovawin::MRichEdit* text = session.window->Contents;
    int first = text->GetLineCount() - 1;
    for (const std::string& line : t.typed) {
        session.Type(line);
        ASSERT_TRUE(WaitForPrompt(session, wait_ms)) << line << "\n" << text->toPlainText().toStdString();
    }
    std::string actual;
    for (int line = first; line < text->GetLineCount(); ++line)
        actual += text->GetLine(line, 4000).toStdString() + "\n";
    std::vector<std::string> e = transcript::split_lines(t.expected), a = transcript::split_lines(actual);
    bool same = e.size() == a.size();
    for (size_t i = 0; same && i < e.size(); ++i) same = transcript::line_matches(t, e, a, i);
    if (!same) transcript::show_difference(t, actual);
    EXPECT_TRUE(same) << actual;
}

inline void RunTranscript(kovawin::engine_window::EngineWindow& session, const std::string& path) {
    RunTranscript(session, transcript::read_transcript(path));
}

}  // namespace kova_gui_test
