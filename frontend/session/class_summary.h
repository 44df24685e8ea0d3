// What the class editor reads of a class on the task's worker, and the
// read-only summary of a class written from it: a header line with the
// class's declaration, then the constructor, the methods and the
// properties, each group split into the members of the class itself and
// those inherited from each ancestor, one aligned line per member, and the
// time of the class's last change.
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <set>
#include <vector>

#include "common/apl_task.h"
#include "frontend/core/task_remote.h"
#include "frontend/session/syntax_scanner.h"

namespace kovawin {

class APLTask;

// The group nodes of a class's members, in the class editor and the
// workspace explorer.
inline constexpr const char* GROUP_CONSTRUCTOR = "Constructor";
inline constexpr const char* GROUP_METHODS = "Methods";
inline constexpr const char* GROUP_PROPERTIES = "Properties";
inline constexpr const char* GROUP_EXTERNAL = "External Methods";

// An external method is described by its definition's text after the
// first ⍝, at most this long; one whose definition cannot be found by this.
inline constexpr int EXTERNAL_METHOD_TEXT_LIMIT = 499;
inline constexpr const char* EXTERNAL_METHOD_TEXT = "External method";

// Definition flag of an external method.
inline constexpr int DEFINITION_FLAG_EXTERNAL = 0x20;

// A class as the worker read it.
struct ClassLoad {
    QString name;
    uint32_t handle = 0;
    int nameClass = NAME_CLASS_UNDEFINED;
    // The class's definition text (lines ended by '\r') and its stamp.
    QString definition;
    DefinitionStamp stamp;
    // The member table; `haveTable` false when the interpreter gave none.
    bool haveTable = false;
    MemberTable rows;
    // "Class.member" of every function method that is external, and of
    // those whose definition lookup failed.
    std::set<QString> externals;
    std::set<QString> unknown;
    // The class's change stamp, compared to notice changes made elsewhere.
    ChangeStamp changeStamp;
};

// On the task's worker.
ClassLoad LoadClass(APLTask& task, const QString& name);

// The colours of the summary's pieces, each a preference of its own.
enum SummaryColour : int {
    SUMMARY_PLAIN,     // black
    SUMMARY_CLASS,     // syntax_class_color
    SUMMARY_METHOD,    // syntax_method_color
    SUMMARY_PROPERTY,  // syntax_property_color
    SUMMARY_COLUMN,    // session_system_message_color
    SUMMARY_COMMENT,   // syntax_comment_color
    SUMMARY_GREY,      // the last-change line
};

struct SummaryPiece {
    QString text;
    SummaryColour colour = SUMMARY_PLAIN;
    bool operator==(const SummaryPiece&) const = default;
};

// The summary's pieces in order; empty when the class has no definition
// text (the caller then hides its text).  Line ends are "\r\n".
std::vector<SummaryPiece> ClassSummaryPieces(const ClassLoad& load);
QColor SummaryColourValue(SummaryColour colour);

}  // namespace kovawin
