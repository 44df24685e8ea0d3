// The properties window's description of a name (see
// properties_controller.h).
#include "frontend/session/properties_controller.h"

#include <QDate>
#include <QLocale>
#include <QPointer>
#include <QTime>

#include <algorithm>

#include "common/apl_chars.h"
#include "frontend/app/context_help.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/task_remote.h"
#include "frontend/session/syntax_scanner.h"

namespace kovawin {

namespace {

// The two flag constants are tested against `get_item_flags`, while the local bit is tested
// against `get_item_class`. 0x80 appears in both sets with different meanings, so a value from one
// call must not be tested with the other's constant.
constexpr int ITEM_FLAG_EXTERNAL = 0x20;
constexpr int ITEM_FLAG_LOCKED_HEADER = 0x80;
constexpr int LOCAL_CLASS_BIT = 0x80;
constexpr int CLASS_MASK = 0x7F;
constexpr char16_t COMMENT = u'⍝';

const QColor NAME_COLOUR = Qt::blue;
const QColor KIND_COLOUR = QColor(128, 0, 0);
const QColor WARNING_COLOUR = Qt::red;
const QColor DETAIL_COLOUR = Qt::black;
const QColor QUIET_COLOUR = Qt::gray;

// Gathers the description in the order it is shown. Line breaks travel inside the run texts as
// "\r\n", and a helper that has a better first line clears the list to replace the name run.
struct Runs {
    std::vector<ColouredRun> runs;
    void add(const QString& text, const QColor& colour) { runs.push_back({text, colour}); }
};

// Reads the local bit from the entry itself, because `DescribeName` masks it off the class it is
// given. A name without an entry (0) counts as not local.
bool is_local(APLTask& task, uint32_t item) {
    return item != 0 && (task.get_item_class(item) & LOCAL_CLASS_BIT) != 0;
}

// Empty when the stamp has no year or its date cannot be formatted, so callers add nothing; a time
// that cannot be formatted leaves the date alone. The text brings its own line break from
// `LAST_SAVED_TEXT`.
QString last_saved(const DefinitionText& text) {
    DefinitionStamp stamp = LookupStamp(text);
    if (stamp.year == 0) return {};
    QLocale locale = QLocale::system();
    QString date = locale.toString(QDate(stamp.year, stamp.month, stamp.day), QLocale::ShortFormat);
    if (date.isEmpty()) return {};
    QString time = locale.toString(QTime(stamp.hour, stamp.minute, stamp.second), QLocale::ShortFormat);
    return QString(LAST_SAVED_TEXT) + date + (time.isEmpty() ? QString() : " " + time);
}

// The definition's first line up to a ";" or "{", and its lines.
QStringList definition_lines(const DefinitionText& text) {
    QString all = UnicodeOfApl(text.text);
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    return all.split(u'\r');
}

// Cuts at whichever stop comes first, so "r←a Foo b;x;y" gives "r←a Foo b". Without either stop
// the whole line is kept, up to `PROPERTIES_TEXT_LIMIT`.
QString header_of(const QString& line) {
    qsizetype cut = line.size();
    for (QChar stop : {QChar(u';'), QChar(u'{')}) {
        qsizetype at = line.indexOf(stop);
        if (at >= 0) cut = std::min(cut, at);
    }
    return line.left(std::min<qsizetype>(cut, PROPERTIES_TEXT_LIMIT));
}

// Expects the name run to be in `out` already. The entry's flags are checked first, so an external
// or locked function is answered without its definition being looked up; with `item` 0 those
// checks are skipped.
void function_details(Runs& out, APLTask& task, const QString& name, uint32_t item, const QString& kind) {
    if (item != 0) {
        int flags = task.get_item_flags(item);
        if (flags & ITEM_FLAG_EXTERNAL) {
            out.add(" External " + kind, KIND_COLOUR);
            std::optional<std::string> text = task.get_item_text(item);
            out.add("\r\n" + UnicodeOfHost(text.value_or("")).left(PROPERTIES_TEXT_LIMIT), DETAIL_COLOUR);
            return;
        }
        if (flags & ITEM_FLAG_LOCKED_HEADER) {
            out.add(" Locked " + kind, KIND_COLOUR);
            return;
        }
    }
    DefinitionText text = task.lookup_name(HostOfUnicode(name).c_str(), false);
    // Without a usable function text the name run stays and only the kind is added after it.
    if (text.kind == DEFINITION_KIND_NONE || text.kind == DEFINITION_KIND_VARIABLE || text.text.empty()) {
        out.add("  " + kind, KIND_COLOUR);
        return;
    }
    QStringList lines = definition_lines(text);
    // The header shows the name: the name run goes.
    out.runs.clear();
    out.add(header_of(lines.value(0)), NAME_COLOUR);
    out.add("  " + kind, KIND_COLOUR);
    for (int i = 1; i <= PROPERTIES_COMMENT_LIMIT && i < lines.size(); ++i) {
        QString line = lines[i].trimmed();
        if (!line.startsWith(COMMENT)) break;
        line = line.mid(1);
        if (line.startsWith(u' ')) line = line.mid(1);
        if (!line.isEmpty()) out.add("\r\n" + line, DETAIL_COLOUR);
    }
    QString saved = last_saved(text);
    if (!saved.isEmpty()) out.add(saved, QUIET_COLOUR);
}

// The caller has already added the name and kind; when no value can be described those two runs
// stand alone.
void variable_details(Runs& out, APLTask& task, const QString& name) {
    std::optional<ValueDescription> value = task.describe_value(HostOfUnicode(name).c_str(), true);
    if (!value) return;
    out.add(": " + UnicodeOfHost(value->kind), KIND_COLOUR);
    out.add("\r\n", KIND_COLOUR);
    out.add(UnicodeOfHost(value->preview), DETAIL_COLOUR);
    out.add(UnicodeOfHost(value->size), QUIET_COLOUR);
}

void system_name_details(Runs& out, const QString& name) {
    QString description, topic;
    if (!FindHelpTopic(name, &description, &topic)) return;
    out.add("\r\n", KIND_COLOUR);
    out.add(description, DETAIL_COLOUR);
}

// The passes over a class's member table: its own methods, inherited
// methods, its own properties, inherited properties.
struct MemberPass {
    // Each heading starts with a line break, so a pass opens its own line, and is padded to the
    // same width so that the lists line up in a fixed-pitch font.
    const char* heading;
    bool own;
    bool properties;
};
// Table order is display order. The four rows cover each combination of `own` and `properties`
// once, so a member falls into exactly one pass.
constexpr MemberPass MEMBER_PASSES[] = {
    {"\r\nPublic Methods:       ", true, false},
    {"\r\nInherited Methods:    ", false, false},
    {"\r\nPublic Properties:    ", true, true},
    {"\r\nInherited Properties: ", false, true},
};
constexpr const char* MEMBER_LINE_CUT = "...";

void class_members(Runs& out, const MemberTable& members, const QString& name) {
    for (const MemberPass& pass : MEMBER_PASSES) {
        QString line;
        bool started = false;
        for (const MemberRow& row : members) {
            // Skips a row unless both its origin and its sort match the pass. Whatever is not
            // `MEMBER_KIND_PROPERTY` is listed as a method.
            if ((row.className == name) != pass.own || (row.kind == MEMBER_KIND_PROPERTY) != pass.properties) continue;
            if (!started) {
                out.add(pass.heading, KIND_COLOUR);
                started = true;
            } else if (line.size() > PROPERTIES_MEMBER_LINE_LIMIT) {
                // The length is tested before a further name is added, so a line may pass the
                // limit by its last name. At 75 characters ",Resize" still goes in and makes 82;
                // the next matching member then becomes "..." and ends the pass.
                line += MEMBER_LINE_CUT;
                break;
            } else {
                line += u',';
            }
            line += row.name;
        }
        // A pass that matched no member adds neither heading nor line.
        if (started) out.add(line, DETAIL_COLOUR);
    }
}

// Works as `function_details` does: the header replaces the name run once a text is found,
// otherwise the kind follows the name.
void class_details(Runs& out, APLTask& task, const QString& name, uint32_t item, const QString& kind) {
    std::string host = HostOfUnicode(name);
    DefinitionText text = task.lookup_name(host.c_str(), false);
    if (text.kind == DEFINITION_KIND_NONE || text.text.empty()) {
        out.add(" " + kind, KIND_COLOUR);
        return;
    }
    out.runs.clear();
    out.add(header_of(definition_lines(text).value(0)), NAME_COLOUR);
    out.add(" " + kind, KIND_COLOUR);
    // The member table is read through the entry, so a name that came without one is looked up
    // here. If there is still none, or its value cannot be read, the members are left out and the
    // header and save time are still shown.
    if (item == 0) item = task.find_name(host.c_str());
    if (std::optional<ArrayCopy> table = item != 0 ? task.get_value_by_index(item) : std::nullopt)
        class_members(out, MemberTableOfRecord(*table), name);
    QString saved = last_saved(text);
    if (!saved.isEmpty()) out.add(saved, QUIET_COLOUR);
}

}  // namespace

// Starts with the name run, then the class picks the helper that appends to it or replaces it. The
// local bit is masked off first, so 0x83 is handled as class 3.
std::vector<ColouredRun> DescribeName(APLTask& task, const QString& name, uint32_t item, int nameClass) {
    Runs out;
    out.add(name, NAME_COLOUR);
    int c = nameClass & CLASS_MASK;
    // A dotted name is treated as a class member whatever its entry says: class 3 is a property
    // shown with its value, and the rest go through the definition lookup with entry 0, which
    // bypasses the flag checks.
    if (name.contains(u'.')) {
        if (c == 3) {
            out.add(" Property", KIND_COLOUR);
            variable_details(out, task, name);
        } else {
            function_details(out, task, name, 0, "Class member");
        }
        return out.runs;
    }
    switch (c) {
    case 0: function_details(out, task, name, item, "Niladic function"); break;
    case 1: function_details(out, task, name, item, "Monadic function"); break;
    case 2: function_details(out, task, name, item, "Dyadic function"); break;
    case 3:
        out.add(is_local(task, item) ? " Local variable" : " Variable", KIND_COLOUR);
        variable_details(out, task, name);
        break;
    case 4:
        out.add(" Label", KIND_COLOUR);
        variable_details(out, task, name);
        break;
    case 5:
        out.add(" System variable", KIND_COLOUR);
        system_name_details(out, name);
        break;
    case 6:
        out.add(" Niladic System function", KIND_COLOUR);
        system_name_details(out, name);
        break;
    case 7: out.add(" Shared variable", KIND_COLOUR); break;
    case 8: out.add(" Group", KIND_COLOUR); break;
    case 9:
        out.add(" System function", KIND_COLOUR);
        system_name_details(out, name);
        break;
    case 10: out.add(" Derived function", KIND_COLOUR); break;
    case 11:
    case 12: function_details(out, task, name, item, "Monadic operator"); break;
    case 13:
    case 14: function_details(out, task, name, item, "Dyadic operator"); break;
    case 15:
        // A name that is local but has no value yet is ordinary, so only the one that is not local
        // gets the warning colour.
        if (is_local(task, item)) out.add(" Undefined local name", KIND_COLOUR);
        else out.add(" Undefined", WARNING_COLOUR);
        break;
    case 16: class_details(out, task, name, item, "Class definition"); break;
    default: out.add(" Unknown type", WARNING_COLOUR); break;
    }
    return out.runs;
}

// Line ends are replaced after joining, so a "\r\n" split between two runs is converted too.
QString PlainTextOf(const std::vector<ColouredRun>& runs) {
    QString text;
    for (const ColouredRun& run : runs) text += run.text;
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Returns before the description exists. The lambda therefore holds copies of the name and the
// callback, while `task` is kept as a plain pointer that must still be valid when the worker runs
// it. With no task or an empty name, `answer` is not called.
void AskProperties(APLTask* task, const QString& name, uint32_t item, int nameClass,
                   std::function<void(const std::vector<ColouredRun>&)> answer) {
    if (!task || name.isEmpty()) return;
    task->PostErrand([task, name, item, nameClass, answer] {
        std::vector<ColouredRun> runs = DescribeName(*task, name, item, nameClass);
        PostToGuiThread([answer, runs] { answer(runs); });
    });
}

}  // namespace kovawin
