// The function editor's text rules that need no window: reading a
// function header, its short form for the status line, labels, the
// classes of the header's names, control-structure indentation, adding and
// removing a local name in the header, and the messages of a fix.
// All text is Unicode as the editor shows it.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <vector>

#include "frontend/session/syntax_scanner.h"

namespace kovawin {

inline constexpr const char* STATUS_FUNCTION_PREFIX = "Fn: ";
inline constexpr const char* STATUS_OPERATOR_PREFIX = "Op: ";
inline constexpr const char* STATUS_HEADER_INVALID = "Fn?? (Header invalid)";
// The status line of a variable (editor and explorer).
inline constexpr const char* STATUS_VARIABLE = "Variable";
inline constexpr const char* UNEXPECTED_KEYWORD_WARNING = "Unexpected structured-control keyword at line %1";
inline constexpr const char* UNTERMINATED_WARNING = "Function ends with unterminated control structure";
inline constexpr int HEADER_NAME_LIMIT = 100;
// Blanks per control-structure level.
inline constexpr int INDENT_STEP = 2;

// The names of a function header; `name` empty means the header is invalid.
struct HeaderParts {
    QString result, leftArg, leftOperand, name, rightOperand, rightArg;
    QStringList locals;
    bool valid() const { return !name.isEmpty(); }
    bool operator==(const HeaderParts&) const = default;
};

// Reads a header line: result←, left argument, the name or (left operand
// name right operand), right argument, then locals after semicolons and a
// comment from the lamp.  Anything else gives an invalid header.
HeaderParts ParseHeader(const QString& line);

// The status line's text for a parsed header: "Fn: Z←L FOO R",
// "Op: L (F OP G) R", or "Fn?? (Header invalid)".
QString StatusHeaderText(const HeaderParts& header);

// The labels of the lines (a name followed by a colon at a line's start).
QStringList CollectLabels(const QStringList& lines);

// The syntax class a name takes from the header and labels (result,
// argument, function or method, local, label), else `given`.
int ClassifyHeaderName(const QString& name, int given, const HeaderParts& header, const QStringList& labels,
                       bool isClassMember);

// A line's indentation and its keyword's two deltas (in blanks).  A blank
// line has indentation -1 and deltas 0; a line with two or more counting
// keywords has deltas 0.
struct LineIndent {
    int indent = -1;
    int thisDelta = 0;
    int nextDelta = 0;
};
LineIndent GetLineIndent(const QString& line);
// The line with exactly `indent` leading blanks (below 0 counts as 0).
QString WithIndent(const QString& line, int indent);

// Re-indents every line by its control structures; `warning` is empty,
// or the first of the two warnings the pass found.
QStringList CleanUpIndentation(const QStringList& lines, QString& warning);

// The header line with ";name" written before its comment, or unchanged
// when the header already names it.
QString LocaliseHeader(const QString& header, const QString& name);
// The header line without the local `name` (its semicolon, blanks and the
// blanks after it); unchanged when it is not a local there.  `removedAt`
// gets the semicolon's position, -1 when nothing was removed.
QString UnlocaliseHeader(const QString& header, const QString& name, int& removedAt);


// The colour of a syntax class, from the syntax colour preferences.
QColor SyntaxClassColour(int syntaxClass);
// The coloured ranges of a line of a definition: its tokens by their
// class, names classed by the interpreter's answers in `names` and then by
// the header and labels.  None when syntax colouring is off.
// A member of a class (C.m after a class C) takes the method, property or
// undefined colour by the interpreter's answer about C.m; members after a
// name of another kind take that name's colour.  `members`, when given,
// is the table of the class whose member is edited: its names are methods
// and properties.
QList<QTextLayout::FormatRange> SyntaxFormats(const QString& line, const NameClassCache* names,
                                              const MemberTable* members, const HeaderParts& header,
                                              const QStringList& labels, bool isClassMember);

// The message of a refused fix, by the interpreter's code and the line at
// fault; empty for 0.
QString FixErrorText(int code, int line);

}  // namespace kovawin
