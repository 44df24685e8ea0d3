// The syntax scanner of the text windows: splits a line of APL text into
// tokens and gives each its syntax class, for colouring, indentation and
// the context menu.  Names are classified by the interpreter's answer for
// them, which the caller supplies through a `NameClassCache` filled once
// per pass (the scanner itself never asks the interpreter).
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kovawin {

class APLTask;

enum SyntaxClass : int {
    SC_NONE = 0,
    SC_PRIMITIVE = 1,
    SC_FLOW = 2,
    SC_QUAD_NAME = 3,
    SC_FUNCTION = 4,
    SC_GLOBAL_VAR = 5,
    SC_LOCAL_VAR = 6,
    SC_LABEL = 7,
    SC_ARGUMENT = 8,
    SC_RESULT = 9,
    SC_STRING = 10,
    SC_NUMERIC = 11,
    SC_COMMENT = 12,
    SC_BLANK = 13,
    SC_DIAMOND = 14,
    SC_UNDEFINED = 15,
    SC_METHOD = 16,
    SC_PROPERTY = 17,
    SC_CLASS = 18,
};

// The interpreter's name classes (low seven bits of its answer) and the
// bit that marks a name localised at the current point of execution.
inline constexpr int NAME_CLASS_LOCAL_BIT = 0x80;
inline constexpr int NAME_CLASS_UNDEFINED = 15;
inline constexpr int NAME_CLASS_CLASS = 16;
inline constexpr int SCAN_NAME_LIMIT = 100;

struct ControlKeyword {
    const char* word;
    int deltaThis;
    int deltaNext;
};
extern const ControlKeyword ControlKeywordTable[27];

// The kinds of a class's members in the interpreter's member table.
enum MemberKind : int {
    MEMBER_KIND_PROPERTY = 2,
    MEMBER_KIND_METHOD = 3,
    MEMBER_KIND_OPERATOR = 4,
    MEMBER_KIND_CONSTRUCTOR = 10,
};

// A member of the class an editor edits: name, defining class, kind,
// attribute flags (bit 0 private, bit 1 class-wide), read-only, and the
// description (empty when it is not character data).
struct MemberRow {
    QString name;
    QString className;
    int kind = 0;
    int flags = 0;
    bool readOnly = false;
    QString description;
    bool IsMethod() const {
        return kind == MEMBER_KIND_METHOD || kind == MEMBER_KIND_OPERATOR || kind == MEMBER_KIND_CONSTRUCTOR;
    }
};
using MemberTable = std::vector<MemberRow>;
// The rows of the interpreter's member table of a class (a nested matrix
// record of six columns: name, defining class, kind, flags, read-only,
// description); empty for any other record.
MemberTable MemberTableOfRecord(const std::vector<uint8_t>& record);
// The first member of that name (same characters, same case); null when
// there is none.
const MemberRow* FindMember(const MemberTable& members, const QString& name);

// The end of the member name after the dot at `at` ("." and a letter), or
// -1 when no member access starts there.
int MemberAccessEnd(const QString& text, int at);
// Whether an interpreter name class is that of a function or operator.
bool IsCallableNameClass(int nameClass);

// The interpreter's name class per name for one pass; a name it was not
// asked about, or that it does not know, is undefined.
class NameClassCache {
public:
    // The class of the name, -1 when it has no handle (unknown or not
    // asked).
    int ClassOf(const QString& name) const { return classes_.value(name, -1); }
    void Set(const QString& name, int nameClass) { classes_.insert(name, nameClass); }
    bool Has(const QString& name) const { return classes_.contains(name); }
    // The names of the text that the scanner would look up (letters first,
    // and quad names), once each.
    static QStringList NamesOf(const QString& text);
    // On the task's worker, at the prompt: asks the interpreter for the
    // class of each name not yet known (`FindName`, then `GetItemClass`),
    // and of each member "C.m" of a class C (`GetDefinitionInfo`).
    void Fill(APLTask& task, const QStringList& names);
    int size() const { return static_cast<int>(classes_.size()); }
    // Takes the classes of `fresh`, asked again after the workspace may
    // have changed: the names whose class is not what it was.
    QStringList Update(const NameClassCache& fresh);

private:
    QHash<QString, int> classes_;
};

struct ScanToken {
    int start = 0;
    int end = 0;  // the index after the token
    int tokenClass = SC_NONE;
    int nameClass = NAME_CLASS_UNDEFINED;
    int deltaThis = 0;
    int deltaNext = 0;
};

// Scans the token of `text` that starts at `from`: the index after it, or
// -1 when the token reaches the end of the text (a comment always does).
// `names` is null while the interpreter is busy: names are then undefined.
int ClassifyName(const QString& text, int from, ScanToken& token, const NameClassCache* names,
                 const MemberTable* members);

// Every token of a line.
std::vector<ScanToken> ScanLine(const QString& text, const NameClassCache* names, const MemberTable* members);

}  // namespace kovawin
