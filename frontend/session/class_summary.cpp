/*
 * Reads a class on the worker and turns what was read into coloured text. LoadClass gathers
 * everything that needs the task into a ClassLoad. ClassSummaryPieces works from that struct alone
 * and returns text pieces in order, each tagged with a colour that SummaryColourValue resolves
 * from the preferences. The summary can therefore be drawn again, after a colour change for
 * example, without asking the task.
 */
#include "frontend/session/class_summary.h"

#include <QColor>
#include <QDate>
#include <QLocale>
#include <QTime>

#include "frontend/app/preferences.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/item_classes.h"
#include "frontend/session/mrichedit.h"

namespace kovawin {

namespace {

// The header is cut to this many characters.
constexpr int SUMMARY_HEADER_LIMIT = 1999;
// Has no alpha byte: QColor::fromRgb ignores alpha and makes the colour opaque.
constexpr QRgb SUMMARY_GREY_VALUE = 0x808080;

// The first index is the pass of in_pass, the second 0 for the class's own members and 1 for
// inherited ones.
const char* const SECTION_OPENINGS[3][2] = {
    {"\r\n\r\nConstructor in ", "\r\n\r\nConstructor inherited from "},
    {"\r\n\r\nMethods in ", "\r\n\r\nMethods inherited from "},
    {"\r\n\r\nProperties in ", "\r\n\r\nProperties inherited from "},
};

// Operators are listed among the methods. A kind that matches no pass does not appear in the
// summary.
bool in_pass(int pass, int kind) {
    switch (pass) {
    case 0: return kind == MEMBER_KIND_CONSTRUCTOR;
    case 1: return kind == MEMBER_KIND_METHOD || kind == MEMBER_KIND_OPERATOR;
    default: return kind == MEMBER_KIND_PROPERTY;
    }
}

// Every text returned is 14 characters long, padding included, so that the Private/Public column
// after it lines up; a new text must keep that length.
QString kind_column(const MemberRow& row, bool external) {
    const bool classWide = row.flags & MEMBER_SHARED;
    switch (row.kind) {
    case MEMBER_KIND_PROPERTY:
        if (row.readOnly) return classWide ? " R/O Class    " : " R/O Instance ";
        return classWide ? " R/W Class    " : " R/W Instance ";
    case MEMBER_KIND_METHOD: return external ? " External     " : " Function     ";
    case MEMBER_KIND_OPERATOR: return " Operator     ";
    default: return " Constructor  ";
    }
}

}  // namespace

ClassLoad LoadClass(APLTask& task, const QString& name) {
    ClassLoad load;
    load.name = name;
    std::string host = HostOfUnicode(name);
    load.handle = task.find_name(host.c_str());
    load.nameClass = load.handle == 0 ? NAME_CLASS_UNDEFINED : task.get_item_class(load.handle) & ITEM_CLASS_MASK;
    // Anything but a class returns here with its name class set and the rest at its defaults;
    // OpenClass reads nameClass to refuse it.
    if (load.nameClass != NAME_CLASS_CLASS) return load;
    DefinitionText text = task.lookup_name(host.c_str(), false);
    load.definition = UnicodeOfApl(text.text);
    load.stamp = LookupStamp(text);
    if (std::optional<ArrayCopy> table = task.get_value_by_index(load.handle)) {
        load.rows = MemberTableOfRecord(*table);
        load.haveTable = !load.rows.empty();
    }
    for (const MemberRow& row : load.rows) {
        if (row.kind != MEMBER_KIND_METHOD) continue;
        // The row's own class is used, not `name`, so inherited methods are looked up in the
        // ancestor that defines them.
        QString dotted = row.className + u'.' + row.name;
        TaskResult<DefinitionInfo> info = task.get_definition_info(HostOfUnicode(dotted).c_str(), false);
        if (!info.ok()) load.unknown.insert(dotted);
        else if (info.value.function_flags & DEFINITION_FLAG_EXTERNAL) load.externals.insert(dotted);
    }
    if (TaskResult<ChangeStamp> stamp = task.get_timestamp(host.c_str()); stamp.ok()) load.changeStamp = stamp.value;
    return load;
}

std::vector<SummaryPiece> ClassSummaryPieces(const ClassLoad& load) {
    std::vector<SummaryPiece> pieces;
    if (load.handle == 0 || load.definition.isEmpty()) return pieces;
    // The header ends before the first line end, semicolon or brace, or at the limit: "A:B;C"
    // gives end = 3 and the header "A:B".
    int end = 0;
    while (end < load.definition.size() && end < SUMMARY_HEADER_LIMIT &&
           !QStringView(u"\r\n;{").contains(load.definition[end]))
        ++end;
    pieces.push_back({"Class ", SUMMARY_PLAIN});
    pieces.push_back({load.definition.left(end), SUMMARY_CLASS});
    if (load.haveTable) {
        // The longest name of the whole table sets the width, so the columns line up across all
        // sections and not just within one.
        qsizetype width = 0;
        for (const MemberRow& row : load.rows) width = std::max(width, row.name.size());
        for (int pass = 0; pass < 3; ++pass) {
            QString section;
            for (const MemberRow& row : load.rows) {
                if (!in_pass(pass, row.kind)) continue;
                // A heading opens whenever the class name changes, so the rows of one class must
                // stand together in the table; `section` starts empty in each pass, which gives
                // the first row its heading.
                if (row.className != section) {
                    section = row.className;
                    pieces.push_back({SECTION_OPENINGS[pass][section == load.name ? 0 : 1], SUMMARY_PLAIN});
                    pieces.push_back({section, SUMMARY_CLASS});
                    pieces.push_back({":", SUMMARY_PLAIN});
                }
                const bool external =
                    row.kind == MEMBER_KIND_METHOD && load.externals.count(row.className + u'.' + row.name) != 0;
                pieces.push_back({"\r\n  ", SUMMARY_PLAIN});
                pieces.push_back({row.name.leftJustified(width, u' '),
                                  row.kind == MEMBER_KIND_PROPERTY ? SUMMARY_PROPERTY : SUMMARY_METHOD});
                pieces.push_back({kind_column(row, external), SUMMARY_COLUMN});
                pieces.push_back({row.flags & MEMBER_PRIVATE ? "Private " : "Public  ", SUMMARY_COLUMN});
                pieces.push_back({external ? QString() : row.description, SUMMARY_COMMENT});
            }
        }
    }
    // Year 0 stands for no stamp. A date that is not valid formats as an empty string, and the
    // line is then left out.
    if (load.stamp.year != 0) {
        QLocale locale;
        QDate date(load.stamp.year, load.stamp.month, load.stamp.day);
        QString day = locale.toString(date, QLocale::ShortFormat);
        if (!day.isEmpty()) {
            pieces.push_back({"\r\n\r\nClass last modified " + day, SUMMARY_GREY});
            QString time = locale.toString(QTime(load.stamp.hour, load.stamp.minute, load.stamp.second),
                                           QLocale::ShortFormat);
            if (!time.isEmpty()) pieces.push_back({" " + time, SUMMARY_GREY});
        }
    }
    pieces.push_back({"\r\n", SUMMARY_PLAIN});
    return pieces;
}

QColor SummaryColourValue(SummaryColour colour) {
    switch (colour) {
    case SUMMARY_CLASS: return ColourFromPreference(Prefs.values.syntax_class_color);
    case SUMMARY_METHOD: return ColourFromPreference(Prefs.values.syntax_method_color);
    case SUMMARY_PROPERTY: return ColourFromPreference(Prefs.values.syntax_property_color);
    case SUMMARY_COLUMN: return ColourFromPreference(Prefs.values.session_system_message_color);
    case SUMMARY_COMMENT: return ColourFromPreference(Prefs.values.syntax_comment_color);
    case SUMMARY_GREY: return QColor::fromRgb(SUMMARY_GREY_VALUE);
    default: return Qt::black;
    }
}

}  // namespace kovawin
