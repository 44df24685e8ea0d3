// An ini file as the front end keeps window positions and recent
// workspaces in: named sections of "key=value" lines, kept in file order.
// Changes stay in memory until `Save`; the file is read once when made.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kovawin {

class IniFile {
public:
    explicit IniFile(std::string path);

    const std::string& Path() const { return path_; }
    std::vector<std::string> Sections() const;
    bool SectionExists(const std::string& section) const;
    // Key and value pairs of a section, in file order.
    std::vector<std::pair<std::string, std::string>> ReadSection(const std::string& section) const;
    std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) const;
    int ReadInteger(const std::string& section, const std::string& key, int fallback) const;
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void EraseSection(const std::string& section);
    // Writes the file; false when it cannot be written.
    bool Save() const;

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> values;
    };
    Section* Find(const std::string& name);
    const Section* Find(const std::string& name) const;

    std::string path_;
    std::vector<Section> sections_;
};

}  // namespace kovawin
