// Reading and writing the front end's ini files.
#include "frontend/session/ini_file.h"

#include <charconv>
#include <fstream>

namespace kovawin {

// Loads an ini file into an ordered list of sections, answers reads from that list and writes the
// whole list back on Save. A file that cannot be opened gives an empty list. Lines that are
// neither a bracketed header nor hold an equals sign below a header are dropped, so Save does not
// write them back. Names compare exactly, case included, and the first of a repeated name is the
// one read.
IniFile::IniFile(std::string path) : path_(std::move(path)) {
    std::ifstream in(path_);
    std::string line;
    while (std::getline(in, line)) {
        // Where the stream leaves the CR of a CR LF end in place, a header would otherwise fail
        // the ']' test and a value would keep the CR.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            sections_.push_back({line.substr(1, line.size() - 2), {}});
        } else if (auto eq = line.find('='); eq != std::string::npos && !sections_.empty()) {
            // Only the first equals sign splits: "a=b=c" gives key a and value b=c.
            sections_.back().values.emplace_back(line.substr(0, eq), line.substr(eq + 1));
        }
    }
}

IniFile::Section* IniFile::Find(const std::string& name) {
    for (Section& s : sections_)
        if (s.name == name) return &s;
    return nullptr;
}

const IniFile::Section* IniFile::Find(const std::string& name) const {
    for (const Section& s : sections_)
        if (s.name == name) return &s;
    return nullptr;
}

std::vector<std::string> IniFile::Sections() const {
    std::vector<std::string> names;
    for (const Section& s : sections_) names.push_back(s.name);
    return names;
}

bool IniFile::SectionExists(const std::string& section) const { return Find(section) != nullptr; }

std::vector<std::pair<std::string, std::string>> IniFile::ReadSection(const std::string& section) const {
    const Section* s = Find(section);
    return s ? s->values : std::vector<std::pair<std::string, std::string>>{};
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& fallback) const {
    if (const Section* s = Find(section))
        for (const auto& [k, v] : s->values)
            if (k == key) return v;
    return fallback;
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int fallback) const {
    std::string text = ReadString(section, key, "");
    int value = fallback;
    // The number must fill the text: "12px" parses to 12 but stops before the end, so the fallback
    // is returned, as it is for an empty text.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    Section* s = Find(section);
    if (!s) s = &sections_.emplace_back(Section{section, {}});
    for (auto& [k, v] : s->values)
        if (k == key) {
            v = value;
            return;
        }
    s->values.emplace_back(key, value);
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::EraseSection(const std::string& section) {
    // Takes out every section of this name, not just the first one Find would give.
    std::erase_if(sections_, [&](const Section& s) { return s.name == section; });
}

bool IniFile::Save() const {
    std::ofstream out(path_, std::ios::trunc);
    for (const Section& s : sections_) {
        out << '[' << s.name << "]\n";
        for (const auto& [k, v] : s.values) out << k << '=' << v << '\n';
    }
    // Flushing first lets a late write error, like a failed open, show in the stream's state.
    return static_cast<bool>(out.flush());
}

}  // namespace kovawin
