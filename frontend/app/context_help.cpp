// The help tables, the look-up of the word at the cursor and the pages.
#include "frontend/app/context_help.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

#include "frontend/app/file_services.h"

namespace kovawin {

namespace {

// Rows are searched in order; the first match wins.  Topic numbers: 010
// symbols, 020 system commands, 030 system names, 040 control keywords.
const std::vector<HelpRow> SYSTEM_NAMES = {
    {"A", "Alphabet, Upper Case", "ch_030_010_010"}, {"a", "Alphabet, Lower Case", "ch_030_010_020"},
    {"AF", "Atomic Function", "ch_030_010_030"}, {"AI", "Account Information", "ch_030_010_040"},
    {"AT", "Object Attributes", "ch_030_010_050"}, {"AV", "Atomic Vector", "ch_030_010_060"},
    {"B", "Backspace Character", "ch_030_010_070"}, {"BOX", "Convert Vector to/from Matrix", "ch_030_010_080"},
    {"C", "Control Characters", "ch_030_010_090"}, {"CC", "Console Control", "ch_030_010_100"},
    {"CHART", "Draw a Chart", "ch_030_010_110"}, {"CL", "Current Line", "ch_030_010_120"},
    {"CONF", "Configuration", "ch_030_010_130"}, {"CR", "Canonical Representation", "ch_030_010_140"},
    {"CS", "Compatibility Setting", "ch_030_010_150"}, {"CT", "Comparison Tolerance", "ch_030_010_160"},
    {"D", "Digits", "ch_030_010_170"}, {"DBR", "Delete Blanks", "ch_030_010_180"},
    {"DISPLAY", "Display Array Structure", "ch_030_010_190"}, {"DL", "Delay", "ch_030_010_200"},
    {"DR", "Data Representation", "ch_030_010_210"}, {"EA", "Execute Alternate", "ch_030_010_220"},
    {"EC", "Execute Controlled", "ch_030_010_230"}, {"EDIT", "Edit an Object", "ch_030_010_240"},
    {"EM", "Event Message", "ch_030_010_250"}, {"ERM", "Error Message", "ch_030_010_260"},
    {"ERS", "Error Signal", "ch_030_010_270"}, {"ERX", "Error Trap", "ch_030_010_280"},
    {"ES", "Event Simulate", "ch_030_010_290"}, {"ET", "Event Type", "ch_030_010_300"},
    {"EV", "Event Handling", "ch_030_010_310"}, {"EX", "Expunge Objects", "ch_030_010_320"},
    {"FAPPEND", "Append Component", "ch_030_020_010"}, {"FC", "Format Control", "ch_030_020_020"},
    {"FCREATE", "Create Component File", "ch_030_020_030"}, {"FCSIZE", "Component File Size", "ch_030_020_040"},
    {"FDELETE", "Delete Component", "ch_030_020_050"}, {"FDROP", "Drop Components", "ch_030_020_060"},
    {"FDUP", "Duplicate Component File", "ch_030_020_070"}, {"FERASE", "Erase Component File", "ch_030_020_080"},
    {"FERROR", "File Error", "ch_030_020_090"}, {"FHOLD", "Hold Component Files", "ch_030_020_100"},
    {"FI", "Format Input", "ch_030_020_110"}, {"FLIB", "File Library", "ch_030_020_120"},
    {"FMT", "Format", "ch_030_020_130"}, {"FNAMES", "Names of Tied Files", "ch_030_020_140"},
    {"FNUMS", "Numbers of Tied Files", "ch_030_020_150"}, {"FRDAC", "Read Access Matrix", "ch_030_020_160"},
    {"FRDCI", "Read Component Information", "ch_030_020_170"},
    {"FRDFI", "Read File Information", "ch_030_020_180"}, {"FREAD", "Read Component", "ch_030_020_190"},
    {"FRENAME", "Rename Component File", "ch_030_020_200"}, {"FREPLACE", "Replace Component", "ch_030_020_210"},
    {"FRESIZE", "Resize Component File", "ch_030_020_220"}, {"FSIZE", "Component File Size", "ch_030_020_230"},
    {"FSTAC", "Set Access Matrix", "ch_030_020_240"}, {"FSTIE", "Share-Tie Component File", "ch_030_020_250"},
    {"FTIE", "Tie Component File", "ch_030_020_260"}, {"FUNTIE", "Untie Component Files", "ch_030_020_270"},
    {"FWRITE", "Write Component", "ch_030_020_280"}, {"FX", "Fix Definition", "ch_030_020_290"},
    {"HC", "Hard Copy", "ch_030_030_010"}, {"HOST", "Host Command", "ch_030_030_020"},
    {"I", "Idle Character", "ch_030_030_030"}, {"ID", "Account Identification", "ch_030_030_040"},
    {"IO", "Index Origin", "ch_030_030_050"}, {"L", "Linefeed Character", "ch_030_030_060"},
    {"LC", "Line Counter", "ch_030_030_070"}, {"LER", "Line and Error", "ch_030_030_080"},
    {"LIB", "Library Listing", "ch_030_030_090"}, {"LX", "Latent Expression", "ch_030_030_100"},
    {"M", "Month Names", "ch_030_030_110"}, {"MOUNT", "Mount Table", "ch_030_030_120"},
    {"N", "Null Character", "ch_030_030_130"}, {"NA", "Name Association", "ch_030_030_140"},
    {"NAPPEND", "Append to Native File", "ch_030_040_010"}, {"NC", "Name Class", "ch_030_040_020"},
    {"NCREATE", "Create Native File", "ch_030_040_030"}, {"NERASE", "Erase Native File", "ch_030_040_040"},
    {"NERROR", "Native File Error", "ch_030_040_050"}, {"NL", "Name List", "ch_030_040_060"},
    {"NLOCK", "Lock Native File", "ch_030_040_070"}, {"NNAMES", "Names of Tied Native Files", "ch_030_040_080"},
    {"NNUMS", "Numbers of Tied Native Files", "ch_030_040_090"}, {"NREAD", "Read Native File", "ch_030_040_100"},
    {"NRENAME", "Rename Native File", "ch_030_040_110"}, {"NREPLACE", "Replace in Native File", "ch_030_040_120"},
    {"NRESIZE", "Resize Native File", "ch_030_040_130"}, {"NSIZE", "Native File Size", "ch_030_040_140"},
    {"NTIE", "Tie Native File", "ch_030_040_150"}, {"NTYPE", "Native File Type", "ch_030_040_160"},
    {"NUNTIE", "Untie Native Files", "ch_030_040_170"}, {"NWRITE", "Write Native File", "ch_030_040_180"},
    {"OV", "Overlay", "ch_030_050_010"}, {"PFKEY", "Function Keys", "ch_030_050_020"},
    {"PP", "Print Precision", "ch_030_050_030"}, {"PR", "Prompt Replacement", "ch_030_050_040"},
    {"PW", "Print Width", "ch_030_050_050"}, {"R", "Return Character", "ch_030_050_060"},
    {"RL", "Random Link", "ch_030_050_070"}, {"SI", "State Indicator", "ch_030_050_080"},
    {"SQL", "SQL Interface", "ch_030_050_090"}, {"SS", "String Search", "ch_030_050_100"},
    {"STOP", "Stop Control", "ch_030_050_110"}, {"SVC", "Shared Variable Control", "ch_030_050_120"},
    {"SVO", "Shared Variable Offer", "ch_030_050_130"}, {"SVQ", "Shared Variable Query", "ch_030_050_140"},
    {"SVR", "Shared Variable Retract", "ch_030_050_150"}, {"SYMB", "Symbol Table", "ch_030_050_160"},
    {"T", "Tab Character", "ch_030_050_170"}, {"TC", "Terminal Control", "ch_030_050_180"},
    {"TCBEL", "Bell Character", "ch_030_050_190"}, {"TCBS", "Backspace Character", "ch_030_050_200"},
    {"TCDEL", "Delete Character", "ch_030_050_210"}, {"TCESC", "Escape Character", "ch_030_050_220"},
    {"TCFF", "Form Feed Character", "ch_030_050_230"}, {"TCHT", "Horizontal Tab Character", "ch_030_050_240"},
    {"TCLF", "Linefeed Character", "ch_030_050_250"}, {"TCNL", "Newline Character", "ch_030_050_260"},
    {"TCNUL", "Null Character", "ch_030_050_270"}, {"TF", "Transfer Form", "ch_030_050_280"},
    {"TIME", "Time and Date", "ch_030_050_290"}, {"TR", "Translate", "ch_030_050_300"},
    {"TS", "Time Stamp", "ch_030_050_310"}, {"TT", "Terminal Type", "ch_030_050_320"},
    {"TRACE", "Trace Control", "ch_030_050_330"}, {"UCS", "Unicode Conversion", "ch_030_050_340"},
    {"UL", "User Load", "ch_030_050_350"}, {"VI", "Verify Input", "ch_030_050_360"},
    {"W", "Weekday Names", "ch_030_050_370"}, {"WA", "Workspace Available", "ch_030_050_380"},
    {"WARG", "Event Argument", "ch_030_060_010"}, {"WE", "Wait for Events", "ch_030_060_020"},
    {"WI", "Window Interface", "ch_030_060_030"}, {"WSELF", "Current Object", "ch_030_060_040"},
    {"WSSIZE", "Workspace Size", "ch_030_060_050"}, {"CALL", "Call a Method", "ch_030_070_010"},
    {"CLASS", "Class of an Object", "ch_030_070_020"}, {"CLASSES", "Class List", "ch_030_070_030"},
    {"EVA", "Evaluate with Arguments", "ch_030_070_040"}, {"EVAL", "Evaluate", "ch_030_070_050"},
    {"EVN", "Evaluate Name", "ch_030_070_060"}, {"EVT", "Event Information", "ch_030_070_070"},
    {"EXPORT", "Export to External Object", "ch_030_070_080"}, {"GETCLASS", "Get Class", "ch_030_070_090"},
    {"IC", "Interface Class", "ch_030_070_100"}, {"IMPORT", "Import from External Object", "ch_030_070_110"},
    {"INSTANCES", "Instances of a Class", "ch_030_070_120"}, {"NEW", "New Instance", "ch_030_070_130"},
    {"NULL", "Null Reference", "ch_030_070_140"}, {"RECLASS", "Change Class", "ch_030_070_150"},
    {"REPARENT", "Change Parent Class", "ch_030_070_160"}, {"SETUP", "Set Up", "ch_030_070_170"},
    {"THIS", "Current Instance", "ch_030_070_180"}, {"BASE", "Base Class", "ch_030_080_010"},
    {"CHILDREN", "Child Objects", "ch_030_080_020"}, {"CLASSNAME", "Class Name", "ch_030_080_030"},
    {"CLASSREF", "Class Reference", "ch_030_080_040"}, {"CLONE", "Clone an Object", "ch_030_080_050"},
    {"DESC", "Description", "ch_030_080_060"}, {"DF", "Display Form", "ch_030_080_070"},
    {"DS", "Data Structure", "ch_030_080_080"}, {"HANDLE", "Object Handle", "ch_030_080_090"},
    {"MEMBERS", "Members of a Class", "ch_030_080_100"}, {"OID", "Object Identifier", "ch_030_080_110"},
    {"PARENT", "Parent Object", "ch_030_080_120"}, {"REF", "Object Reference", "ch_030_080_130"},
    {"STATE", "Object State", "ch_030_080_140"}, {"VAL", "Value of an Object", "ch_030_080_150"},
    {"LE", "Latent Expression on Error", "ch_030_090_010"}, {"MC", "Mixed Case Setting", "ch_030_090_020"},
    {"PROFILE", "Performance Profiler", "ch_030_090_030"}, {"XML", "XML Conversion", "ch_030_090_040"},
    {"MIXIN", "Mix In a Class", "ch_030_090_050"}, {"MIXINS", "Mixed-In Classes", "ch_030_090_060"},
    {"UNMIX", "Remove a Mixed-In Class", "ch_030_090_070"},
};

const std::vector<HelpRow> SYSTEM_COMMANDS = {
    {"CLASSES", "List classes", "ch_020_010_010"}, {"CLEAR", "Clear workspace (set WS size)", "ch_020_060_010"},
    {"CONTINUE", "Save and exit", "ch_020_010_030"}, {"COPY", "Copy workspace", "ch_020_010_040"},
    {"CS", "Compatibility setting", "ch_020_010_050"}, {"DIGITS", "Print precision", "ch_020_010_060"},
    {"DISPLAY", "Display Array Structure", "ch_020_010_070"}, {"DROP", "Drop workspace", "ch_020_010_080"},
    {"EDIT", "Edit fn/op/var/class", "ch_020_010_090"}, {"ERASE", "Erase symbols", "ch_020_010_100"},
    {"FNS", "List functions", "ch_020_010_110"}, {"GROUP", "Create group", "ch_020_010_120"},
    {"GRP", "List items in group", "ch_020_010_130"}, {"GRPS", "List groups", "ch_020_010_140"},
    {"HOST", "Execute operating-system command", "ch_020_010_150"},
    {"IN", "Import transfer file", "ch_020_010_160"}, {"LIB", "List library", "ch_020_010_170"},
    {"LOAD", "Load workspace", "ch_020_010_180"}, {"NMS", "List names & types", "ch_020_010_190"},
    {"OPS", "List operators", "ch_020_010_200"}, {"OFF", "Exit from APL", "ch_020_010_210"},
    {"ORIGIN", "Index origin", "ch_020_010_220"}, {"OUT", "Export to transfer file", "ch_020_010_230"},
    {"PCOPY", "Protected copy", "ch_020_010_240"}, {"REPARENT", "Reparent class", "ch_020_010_250"},
    {"RESET", "Clear state indicator", "ch_020_010_260"}, {"SAVE", "Save workspace", "ch_020_010_270"},
    {"SCOPY", "Silent copy", "ch_020_010_280"}, {"SDROP", "Silent drop", "ch_020_010_290"},
    {"SI", "Display state indicator", "ch_020_010_300"}, {"SIC", "Clear State Indicator", "ch_020_010_310"},
    {"SICL", "Clear State Indicator", "ch_020_010_320"}, {"SINL", "State indicator & names", "ch_020_010_330"},
    {"SIS", "Full state indicator", "ch_020_010_340"}, {"SIV", "State indicator & names", "ch_020_010_350"},
    {"SLOAD", "Silent load", "ch_020_010_360"}, {"SPCOPY", "Silent protected copy", "ch_020_010_370"},
    {"SSAVE", "Silent save", "ch_020_010_380"}, {"SWSID", "Silent WS identify", "ch_020_010_390"},
    {"SYMBOLS", "Symbol table", "ch_020_010_400"}, {"TABS", "Horizontal tabs", "ch_020_010_410"},
    {"TIME", "Display time/date", "ch_020_010_420"}, {"VARS", "List variables", "ch_020_010_430"},
    {"WIDTH", "Print width", "ch_020_010_440"}, {"WSID", "Workspace identification", "ch_020_010_450"},
    {"XLOAD", "Load WS & suppress latent expression", "ch_020_010_460"},
};

const std::vector<HelpRow> CONTROL_KEYWORDS = {
    {"IF", "Start conditional block", "ch_040_010_010"}, {"ELSE", "Else clause for conditional block", "ch_040_010_020"},
    {"ELSEIF", "Alternative conditional block", "ch_040_010_030"},
    {"ANDIF", "Logical AND clause for condition", "ch_040_010_040"},
    {"ORIF", "Logical OR clause for condition", "ch_040_010_050"}, {"ENDIF", "End of conditional block", "ch_040_010_060"},
    {"FOR", "Start of FOR loop", "ch_040_020_010"}, {"IN", "Precedes vector of values for FOR loop", "ch_040_020_020"},
    {"ENDFOR", "End of FOR loop", "ch_040_020_030"}, {"WHILE", "Start of WHILE loop", "ch_040_020_040"},
    {"ENDWHILE", "End of WHILE loop", "ch_040_020_050"}, {"SELECT", "Start of case-select sequence", "ch_040_030_010"},
    {"CASE", "Single case-select", "ch_040_030_020"}, {"CASELIST", "Multiple (any of vector) case select", "ch_040_030_030"},
    {"ENDSELECT", "End of case-select sequence", "ch_040_030_040"}, {"REPEAT", "Start of REPEAT loop", "ch_040_020_060"},
    {"ENDREPEAT", "End of REPEAT loop", "ch_040_020_070"},
    {"UNTIL", "Conditional end of WHILE or REPEAT loop", "ch_040_020_080"},
    {"CONTINUE", "Go back to start of loop", "ch_040_020_090"}, {"LEAVE", "Terminate loop", "ch_040_020_100"},
    {"RETURN", "Return from current function", "ch_040_040_010"}, {"GOTO", "Branch to label", "ch_040_040_020"},
    {"END", "End control structure", "ch_040_040_030"}, {"TRY", "Start error-trapped section", "ch_040_050_010"},
    {"CATCHIF", "Conditionally catch error", "ch_040_050_020"}, {"CATCHALL", "Catch any error", "ch_040_050_030"},
    {"ENDTRY", "End of error-trapped section", "ch_040_050_040"},
};

const std::vector<HelpRow> SYMBOLS = {
    {"+", "Conjugate", "ch_010_010_010"}, {"-", "Negate", "ch_010_010_020"}, {"×", "Sign of", "ch_010_010_030"},
    {"÷", "Reciprocal", "ch_010_010_040"}, {"⌈", "Ceiling", "ch_010_010_050"}, {"⌊", "Floor", "ch_010_010_060"},
    {"|", "Absolute value", "ch_010_010_070"}, {"⍳", "Index list", "ch_010_010_080"}, {"?", "Roll", "ch_010_010_090"},
    {"*", "Exponential", "ch_010_010_100"}, {"⍟", "Natural log", "ch_010_010_110"}, {"○", "Pi times", "ch_010_010_120"},
    {"!", "Factorial", "ch_010_010_130"}, {"⌹", "Matrix inverse", "ch_010_010_140"}, {"<", "Less than", "ch_010_020_010"},
    {"≤", "Less than or equal", "ch_010_020_020"}, {"=", "Equal", "ch_010_020_030"},
    {"≥", "Greater than or equal", "ch_010_020_040"}, {">", "Greater than", "ch_010_020_050"},
    {"≠", "Not equal", "ch_010_020_060"}, {"≡", "Depth", "ch_010_020_070"}, {"≢", "Not Match", "ch_010_020_080"},
    {"∊", "Enlist", "ch_010_020_090"}, {"⍷", "Find", "ch_010_020_100"}, {"∪", "Unique", "ch_010_020_110"},
    {"∩", "Intersection", "ch_010_020_120"}, {"~", "Not", "ch_010_020_130"}, {"∨", "Or", "ch_010_020_140"},
    {"^", "And", "ch_010_020_150"}, {"∧", "And", "ch_010_020_155"}, {"⍱", "Nor", "ch_010_020_160"},
    {"⍲", "Nand", "ch_010_020_170"}, {"⍴", "Shape of", "ch_010_030_010"}, {",", "Ravel", "ch_010_030_020"},
    {"⍪", "1st axis catenate", "ch_010_030_030"}, {"⌽", "Reverse", "ch_010_030_040"},
    {"⊖", "1st axis rotate", "ch_010_030_050"}, {"⍉", "Transpose", "ch_010_030_060"}, {"↑", "First", "ch_010_030_070"},
    {"↓", "Drop", "ch_010_030_080"}, {"⊂", "Enclose", "ch_010_030_090"}, {"⊃", "Disclose", "ch_010_030_100"},
    {"⌷", "Index", "ch_010_030_110"}, {"⍋", "Grade up", "ch_010_030_120"}, {"⍒", "Grade down", "ch_010_030_130"},
    {"⊤", "Encode", "ch_010_030_140"}, {"⊥", "Decode", "ch_010_030_150"}, {"⍺", "Picture format", "ch_010_040_010"},
    {"⍕", "Format", "ch_010_040_020"}, {"⍎", "Execute", "ch_010_040_030"}, {"⍇", "File read", "ch_010_040_040"},
    {"⍈", "File write", "ch_010_040_050"}, {"⍐", "File hold", "ch_010_040_060"}, {"⍗", "File drop", "ch_010_040_070"},
    {"⊣", "Stop", "ch_010_040_080"}, {"⊢", "Pass", "ch_010_040_090"}, {"⎕", "Quad input", "ch_010_040_100"},
    {"⍞", "Quote-Quad input", "ch_010_040_110"}, {"/", "Reduce", "ch_010_050_010"},
    {"⌿", "1st axis reduce", "ch_010_050_020"}, {"\\", "Scan", "ch_010_050_030"},
    {"⍀", "1st axis expand", "ch_010_050_040"}, {".", "Inner product", "ch_010_050_050"},
    {"∘", "Outer product", "ch_010_050_060"}, {"¨", "Each", "ch_010_050_070"}, {"[", "Axis", "ch_010_050_080"},
    {"]", "Axis", "ch_010_050_090"}, {"←", "Assign", "ch_010_060_010"}, {"→", "Branch", "ch_010_060_020"},
    {"⍬", "Zilde", "ch_010_060_030"},
};

const HelpRow* find_row(const std::vector<HelpRow>& rows, const QString& key, Qt::CaseSensitivity cs) {
    for (const HelpRow& row : rows)
        if (QString::fromUtf8(row.key).compare(key, cs) == 0) return &row;
    return nullptr;
}

bool is_apl_letter(QChar c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == u'∆' || c == u'⍙';
}

// Characters of a name, a quad name, a command or keyword, or a dotted name.
bool is_word_character(QChar c) {
    return is_apl_letter(c) || (c >= '0' && c <= '9') || c == '_' || c == u'⎕' || c == '.';
}

bool page_exists(const QString& topic) {
    return QFileInfo::exists(QString::fromStdString(MakeInstallPath("help", "HTML")) + "/" + topic + ".htm");
}

}  // namespace

std::function<void(const QString& path)> OpenHelpPage = [](const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
};

const std::vector<HelpRow>& HelpRows(HelpTable table) {
    switch (table) {
    case HelpTable::SYSTEM_NAMES: return SYSTEM_NAMES;
    case HelpTable::SYSTEM_COMMANDS: return SYSTEM_COMMANDS;
    case HelpTable::CONTROL_KEYWORDS: return CONTROL_KEYWORDS;
    case HelpTable::SYMBOLS: break;
    }
    return SYMBOLS;
}

bool FindHelpTopic(const QString& text, QString* description, QString* topic) {
    // The word: leading blanks skipped, up to a blank or the end, at most 30
    // characters; a dot starts it again.
    QString word;
    bool dotted = false;
    int i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    for (int taken = 0; i < text.size() && text[i] != ' ' && taken < HELP_WORD_LIMIT; ++i, ++taken) {
        if (text[i] == '.') {
            word.clear();
            dotted = true;
            continue;
        }
        word += text[i];
    }
    const HelpRow* row = nullptr;
    if (word.size() >= 2 && word[0] == u'⎕') {
        QString key = word.mid(1);
        if (key != "a" && key != "A") key = key.toUpper();
        row = find_row(SYSTEM_NAMES, key, Qt::CaseSensitive);
    } else if (word.size() >= 2 && word[0] == ')') {
        row = find_row(SYSTEM_COMMANDS, word.mid(1).toUpper(), Qt::CaseSensitive);
    } else if (word.size() >= 2 && word[0] == ':') {
        row = find_row(CONTROL_KEYWORDS, word.mid(1).toUpper(), Qt::CaseSensitive);
    } else if (!dotted && word.size() == 1 && !is_apl_letter(word[0])) {
        row = find_row(SYMBOLS, word, Qt::CaseSensitive);
    }
    // GUI-system names (quoted, or after a dot) have no rows: the GUI
    // system's pages are not written yet.
    if (!row) return false;
    if (description) *description = QString::fromUtf8(row->description);
    if (topic) *topic = QString::fromUtf8(row->topic);
    return true;
}

QString HelpWordAt(const QString& line, int position) {
    int size = int(line.size());
    position = std::clamp(position, 0, size);
    // A caret just after a word (at a blank or the end) asks about that word.
    if (position > 0 && (position == size || line[position] == ' ') && line[position - 1] != ' ') --position;
    if (position >= size || line[position] == ' ') return {};
    QChar at = line[position];
    if (at == ')' || at == ':') {
        if (position + 1 < size && is_word_character(line[position + 1])) ++position;
        else return QString(at);
    } else if (!is_word_character(at)) {
        return QString(at);
    }
    int start = position, end = position + 1;
    while (start > 0 && is_word_character(line[start - 1])) --start;
    while (end < size && is_word_character(line[end])) ++end;
    if (start > 0 && (line[start - 1] == ')' || line[start - 1] == ':')) --start;
    return line.mid(start, end - start);
}

QString ShowHelpTopic(const QString& topic) {
    QString page = topic.isEmpty() || !page_exists(topic) ? QString(HELP_CONTENTS_TOPIC) : topic;
    QString path = QString::fromStdString(MakeInstallPath("help", "HTML")) + "/" + page + ".htm";
    OpenHelpPage(path);
    return path;
}

namespace {

QString escaped(const char* text) { return QString::fromUtf8(text).toHtmlEscaped(); }

const char* const TABLE_TITLES[] = {"System functions and variables", "System commands", "Control structures",
                                    "Primitive functions and operators"};
const char* const KEY_PREFIXES[] = {"⎕", ")", ":", ""};
const char* const TABLE_TEXTS[] = {
    "A system name is written with a quad before it and is the same in every workspace.",
    "A system command is typed in the session on a line that begins with a right parenthesis.",
    "A control keyword is written with a colon before it inside a defined function.",
    "This symbol is an APL primitive; the description names its monadic meaning.",
};

bool write_file(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

QString page(const QString& title, const QString& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head>\n<body>\n<h1>" +
           title + "</h1>\n" + body + "</body></html>\n";
}

}  // namespace

bool WriteHelpPages(const QString& folder) {
    if (!QDir().mkpath(folder)) return false;
    QString contents;
    for (int t = 0; t < 4; ++t) {
        contents += QString("<h2>") + TABLE_TITLES[t] + "</h2>\n<ul>\n";
        for (const HelpRow& row : HelpRows(HelpTable(t))) {
            QString name = QString::fromUtf8(KEY_PREFIXES[t]) + escaped(row.key);
            contents += "<li><a href=\"" + QString(row.topic) + ".htm\">" + name + "</a> " + escaped(row.description) +
                        "</li>\n";
            QString body = "<p>" + escaped(row.description) + ".</p>\n<p>" + TABLE_TEXTS[t] +
                           "</p>\n<p><a href=\"ch.htm\">Contents</a></p>\n";
            if (!write_file(folder + "/" + row.topic + ".htm", page(name + " &mdash; " + escaped(row.description), body)))
                return false;
        }
        contents += "</ul>\n";
    }
    return write_file(folder + "/" + HELP_CONTENTS_TOPIC + ".htm", page("Kova help", contents));
}

}  // namespace kovawin
