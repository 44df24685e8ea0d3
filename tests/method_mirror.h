// The method mirror of a session transcript: every function the transcript
// defines with ∇ at the session whose body uses control structures is also
// made a method of the class MethodMirror, in one of the two ways a class
// is made (typed in class-definition mode, or taken from the function's
// names with ⎕IC), and the lines typed at the session that call it call
// the method instead.  A method runs its lines exactly as the function
// does, so the session must write the transcript as it stands, apart from
// the lines that make the class and the class's name before the method's
// (which the comparison takes out of the session's output).
//
// A function is mirrored only when the session does nothing with it but
// call it: one named in quotes or in a system command (⎕FX, ⎕EX, )ERASE,
// ...), assigned, or opened with ∇ again is left as it is, so that the
// function and the method never differ.  Definitions that write anything
// besides the editor's prompts (a refused header, a bracket command) and
// operators are not mirrored.
#pragma once

#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "transcript_format.h"

namespace method_mirror {

inline const std::string CLASS_NAME = "MethodMirror";
inline const std::string MEMBER_PREFIX = CLASS_NAME + ".";
inline const std::string DEL = "\xE2\x88\x87";        // ∇
inline const std::string LAMP = "\xE2\x8D\x9D";       // ⍝
inline const std::string ASSIGN = "\xE2\x86\x90";     // ←
inline const std::string QUAD = "\xE2\x8E\x95";       // ⎕
inline const std::string DELTA = "\xE2\x88\x86";      // ∆
inline const std::string DELTA_BAR = "\xE2\x8D\x99";  // ⍙

enum class Road { class_definition, from_names };

struct Mirror {
    transcript::Transcript transcript;
    std::set<std::string> functions;  // the names mirrored
};

inline std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

inline bool starts_with(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

inline bool ends_with(const std::string& s, const std::string& p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// Whether the text at byte i begins a character that may stand in a name.
inline bool name_character_at(const std::string& s, size_t i) {
    if (i >= s.size()) return false;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isalnum(c) || c == '_') return true;
    return s.compare(i, DELTA.size(), DELTA) == 0 || s.compare(i, DELTA_BAR.size(), DELTA_BAR) == 0;
}

// Whether the character that ends just before byte i may stand in a name
// or joins the name after it to something (a member's dot, a system name).
inline bool joined_before(const std::string& s, size_t i) {
    if (i == 0) return false;
    unsigned char c = static_cast<unsigned char>(s[i - 1]);
    if (std::isalnum(c) || c == '_' || c == '.') return true;
    for (const std::string* m : {&DELTA, &DELTA_BAR, &QUAD})
        if (i >= m->size() && s.compare(i - m->size(), m->size(), *m) == 0) return true;
    return false;
}

// A place where one of `names` stands as a whole name in a typed line.
struct NameUse {
    size_t at;
    std::string name;
    bool quoted;    // inside a character constant
    bool assigned;  // the name is assigned
};

inline std::vector<NameUse> name_uses(const std::string& text, const std::set<std::string>& names) {
    std::vector<NameUse> uses;
    bool quoted = false;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\'') {
            quoted = !quoted;
            ++i;
            continue;
        }
        if (!quoted && text.compare(i, LAMP.size(), LAMP) == 0) break;
        if (!name_character_at(text, i) || joined_before(text, i)) {
            ++i;
            continue;
        }
        size_t end = i;
        while (name_character_at(text, end)) end += (static_cast<unsigned char>(text[end]) < 0x80 ? 1 : 3);
        std::string name = text.substr(i, end - i);
        if (names.count(name)) {
            size_t next = text.find_first_not_of(' ', end);
            bool assigned = next != std::string::npos && text.compare(next, ASSIGN.size(), ASSIGN) == 0;
            uses.push_back(NameUse{i, name, quoted, assigned});
        }
        i = end;
    }
    return uses;
}

// The name a function header defines, or "" for an operator or a header
// it cannot read.
inline std::string header_function_name(std::string header) {
    header = header.substr(0, header.find(LAMP));
    header = header.substr(0, header.find(';'));
    if (size_t arrow = header.rfind(ASSIGN); arrow != std::string::npos) header = header.substr(arrow + ASSIGN.size());
    if (header.find('(') != std::string::npos) return "";
    std::vector<std::string> words;
    for (size_t i = 0; i < header.size();) {
        size_t a = header.find_first_not_of(' ', i);
        if (a == std::string::npos) break;
        size_t b = header.find(' ', a);
        if (b == std::string::npos) b = header.size();
        words.push_back(header.substr(a, b - a));
        i = b;
    }
    if (words.size() == 1 || words.size() == 2) return words[0];
    if (words.size() == 3) return words[1];
    return "";
}

inline bool uses_control_structures(const std::string& line) {
    static const std::regex words(":(if|for|while|repeat|select|try)\\b", std::regex::icase);
    return std::regex_search(line, words);
}

inline bool typed_line(const std::string& line) { return starts_with(line, transcript::PROMPT); }

// The definition opened by the typed line at `i`: the index of its closing
// line, when the definition is only a header and numbered lines closed by
// ∇ and the session writes nothing but the editor's prompts; else 0.
inline size_t plain_definition_end(const std::vector<std::string>& lines, size_t i) {
    for (size_t j = i + 1; j < lines.size(); ++j) {
        size_t prompt = transcript::editor_prompt_length(lines[j]);
        if (prompt == 0) return 0;
        std::string text = trimmed(lines[j].substr(prompt));
        if (text == DEL) return j + 1 == lines.size() || typed_line(lines[j + 1]) ? j : 0;
        if (text[0] == '[' || text.find(DEL) != std::string::npos) return 0;
    }
    return 0;
}

// The functions that the transcript's typed lines do more with than
// call: name in quotes or in a system command, assign, or name in a
// further ∇ line (opened again, a line replaced).
inline std::set<std::string> names_not_only_called(const std::vector<std::string>& lines) {
    std::set<std::string> functions, excluded;
    std::vector<std::string> texts;
    for (const std::string& line : lines) {
        if (!typed_line(line)) continue;
        texts.push_back(trimmed(line.substr(transcript::PROMPT.size())));
        if (starts_with(texts.back(), DEL)) {
            std::string name = header_function_name(texts.back().substr(DEL.size()));
            if (!name.empty()) functions.insert(name);
        }
    }
    std::map<std::string, unsigned> in_definition_lines;
    for (const std::string& text : texts) {
        bool command = starts_with(text, ")");
        for (const NameUse& u : name_uses(text, functions)) {
            if (starts_with(text, DEL))
                ++in_definition_lines[u.name];
            else if (command || u.quoted || u.assigned)
                excluded.insert(u.name);
        }
    }
    for (const auto& [name, count] : in_definition_lines)
        if (count > 1) excluded.insert(name);
    return excluded;
}

inline Mirror mirror_transcript(const std::vector<std::string>& lines, Road road) {
    Mirror m;
    const std::set<std::string> excluded = names_not_only_called(lines);
    std::set<std::string> active;  // mirrored so far
    std::vector<std::string> out;
    std::vector<std::pair<size_t, std::string>> rewritten;  // typed line index, text fed instead
    size_t typed_count = 0;
    auto emit = [&](const std::string& line) {
        bool final_prompt = &line == &lines.back() && line == transcript::PROMPT;
        if ((typed_line(line) && !final_prompt) || transcript::editor_prompt_length(line) != 0) ++typed_count;
        out.push_back(line);
    };
    bool in_class = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!typed_line(line) || (i + 1 == lines.size() && line == transcript::PROMPT)) {
            emit(line);
            continue;
        }
        std::string text = trimmed(line.substr(transcript::PROMPT.size()));
        if (in_class) {
            if (text == "}") in_class = false;
            emit(line);
            continue;
        }
        if (starts_with(text, DEL)) {
            if (ends_with(text, "{")) {
                in_class = true;
                emit(line);
                continue;
            }
            std::string name = header_function_name(text.substr(DEL.size()));
            size_t end = plain_definition_end(lines, i);
            bool control = false;
            for (size_t j = i + 1; j <= end; ++j) control = control || uses_control_structures(lines[j]);
            if (end == 0) {
                emit(line);
                continue;
            }
            for (size_t j = i; j <= end; ++j) emit(lines[j]);
            if (control && !name.empty() && !excluded.count(name)) {
                if (road == Road::class_definition) {
                    emit(transcript::PROMPT + DEL + CLASS_NAME + " {");
                    emit("{" + CLASS_NAME + "}:");
                    for (size_t j = i; j <= end; ++j) emit(lines[j]);
                    emit("{" + CLASS_NAME + "}:");
                    emit(transcript::PROMPT + "}");
                } else {
                    // ⎕IC takes the function out of the session's names:
                    // it is defined there again.
                    emit(transcript::PROMPT + "'" + CLASS_NAME + "' " + QUAD + "IC '" + name + "'");
                    emit("1");
                    for (size_t j = i; j <= end; ++j) emit(lines[j]);
                }
                active.insert(name);
                m.functions.insert(name);
            }
            i = end;
            continue;
        }
        std::vector<NameUse> uses = name_uses(text, active);
        std::string fed = line.substr(transcript::PROMPT.size());
        bool changed = false;
        size_t lead = fed.find_first_not_of(' ');
        if (lead == std::string::npos) lead = 0;
        for (auto u = uses.rbegin(); u != uses.rend(); ++u) {
            if (u->quoted) continue;
            fed.insert(lead + u->at, MEMBER_PREFIX);
            changed = true;
        }
        if (changed) rewritten.emplace_back(typed_count, fed);
        emit(line);
    }
    m.transcript = transcript::parse_transcript(out);
    for (const auto& [index, text] : rewritten) m.transcript.typed[index] = text;
    return m;
}

// The session's output with the class's name taken from before the names
// of its methods, and the carets under such lines moved back by as much.
inline std::string without_member_prefix(const std::string& output) {
    std::vector<std::string> lines = transcript::split_lines(output);
    std::string result;
    std::vector<size_t> removed;  // character columns of the prefixes taken out of the line before
    for (const std::string& raw : lines) {
        std::string line = raw;
        size_t caret = line.find_first_not_of(' ');
        if (!removed.empty() && caret != std::string::npos && line.substr(caret) == "^") {
            size_t shift = 0;
            for (size_t column : removed)
                if (column < caret) shift += MEMBER_PREFIX.size();
            line = std::string(caret - shift, ' ') + "^";
        }
        removed.clear();
        for (size_t at; (at = line.find(MEMBER_PREFIX)) != std::string::npos;) {
            size_t column = 0;
            for (size_t k = 0; k < at; ++k)
                if ((static_cast<unsigned char>(line[k]) & 0xC0) != 0x80) ++column;
            removed.push_back(column + removed.size() * MEMBER_PREFIX.size());
            line.erase(at, MEMBER_PREFIX.size());
        }
        result += line + "\n";
    }
    return result;
}

}  // namespace method_mirror
