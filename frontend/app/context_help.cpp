// The help tables, the look-up of the word at the cursor and the pages.
#include "frontend/app/context_help.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>
#include <algorithm>

#include "frontend/app/app_texts.h"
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

// Keys stand in capitals and without the right parenthesis, because FindHelpTopic strips it and
// upper-cases the word before an exact comparison; a key with a small letter here would not be
// found. For example, )wsid becomes WSID and gives ch_020_010_450. The topic is also the name of
// the row's help page, to which .htm is added, so two rows with the same topic would leave one
// page, that of the later row.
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

// Keys stand in capitals without the colon. Some words are also system commands, and the character
// typed before the word decides between the tables: )CONTINUE is found as "Save and exit",
// :CONTINUE as "Go back to start of loop". The comparison takes the whole word, so IF, ELSE and
// ELSEIF do not get in each other's way, whatever their order.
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

// Keys are UTF-8 text of one character, since this table is searched for a word of length one. ^
// and ∧ are different characters with the same description, so each has a row and a page of its
// own. The keys < and > are special in HTML, which is why WriteHelpPages passes keys through
// escaped before they go into a page.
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

// The GUI system's classes, properties, methods and callbacks: a quoted
// class name or a name after a dot, in any case.
const std::vector<HelpRow> GUI_NAMES = {
    {"APL", "APL (child task) object", "ch_050_010_001"}, {"Arc", "Arc object", "ch_050_010_002"},
    {"Bevel", "Bevel object", "ch_050_010_003"}, {"Browser", "Browser object", "ch_050_010_004"},
    {"Button", "Button object", "ch_050_010_005"}, {"Chart", "Charting object", "ch_050_010_006"},
    {"Check", "Check object", "ch_050_010_007"}, {"ChooseColor", "ChooseColor object", "ch_050_010_008"},
    {"ChooseDir", "ChooseDir object", "ch_050_010_009"}, {"ChooseFont", "ChooseFont object", "ch_050_010_010"},
    {"Combo", "Combo object", "ch_050_010_011"}, {"Dialog", "Dialog object", "ch_050_010_012"},
    {"Document", "Document object", "ch_050_010_013"}, {"Edit", "Edit object", "ch_050_010_014"},
    {"Form", "Form object", "ch_050_010_015"}, {"Frame", "Frame object", "ch_050_010_016"},
    {"GetMail", "Mail reading object", "ch_050_010_017"}, {"Grid", "Grid object", "ch_050_010_018"},
    {"Icon", "Icon object", "ch_050_010_019"}, {"HTTPClient", "HTTP Client object", "ch_050_010_020"},
    {"Image", "Image object", "ch_050_010_021"}, {"ImageList", "ImageList object", "ch_050_010_022"},
    {"Label", "Label object", "ch_050_010_023"}, {"Line", "Line object", "ch_050_010_024"},
    {"List", "List object", "ch_050_010_025"}, {"Menu", "Menu object", "ch_050_010_026"},
    {"Movie", "Movie object", "ch_050_010_027"}, {"MsgBox", "MsgBox object", "ch_050_010_028"},
    {"OLEContainer", "OLEContainer object", "ch_050_010_029"}, {"OpenFile", "OpenFile object", "ch_050_010_030"},
    {"Option", "Option object", "ch_050_010_031"}, {"Page", "Page object", "ch_050_010_032"},
    {"Picture", "Picture object", "ch_050_010_033"}, {"Printer", "Printer object", "ch_050_010_034"},
    {"Progress", "Progress object", "ch_050_010_035"}, {"Radio", "Radio object", "ch_050_010_036"},
    {"Rectangle", "Rectangle object", "ch_050_010_037"}, {"RichEdit", "RichEdit object", "ch_050_010_038"},
    {"RoundRect", "RoundRect object", "ch_050_010_039"}, {"SaveFile", "SaveFile object", "ch_050_010_040"},
    {"Scroll", "Scroll object", "ch_050_010_041"}, {"Selector", "Selector object", "ch_050_010_042"},
    {"SendMail", "Mail sending object", "ch_050_010_043"}, {"Series", "Chart series object", "ch_050_010_044"},
    {"Socket", "Network socket object", "ch_050_010_045"}, {"Spinner", "Spinner object", "ch_050_010_046"},
    {"Splitter", "Splitter object", "ch_050_010_047"}, {"Static", "Static object", "ch_050_010_048"},
    {"System", "System object", "ch_050_010_049"}, {"Timer", "Timer object", "ch_050_010_050"},
    {"ToolButton", "ToolButton object", "ch_050_010_051"}, {"Trackbar", "Trackbar object", "ch_050_010_052"},
    {"Tree", "Tree object", "ch_050_010_053"}, {"Window", "Window object", "ch_050_010_054"},
    {"action", "action property", "ch_050_020_001"}, {"align", "align property", "ch_050_020_002"},
    {"anchors", "anchors property", "ch_050_020_003"}, {"angle", "angle property", "ch_050_020_004"},
    {"aplkeyboard", "aplkeyboard property", "ch_050_020_005"},
    {"aquaadjust", "aquaadjust property", "ch_050_020_006"},
    {"autoactivate", "autoactivate property", "ch_050_020_007"}, {"autodraw", "autodraw property", "ch_050_020_008"},
    {"bitmap", "bitmap property", "ch_050_020_009"}, {"bitmapsize", "bitmapsize property", "ch_050_020_010"},
    {"border", "border property", "ch_050_020_011"}, {"canundo", "canundo property", "ch_050_020_012"},
    {"caption", "caption property", "ch_050_020_013"}, {"children", "children property", "ch_050_020_014"},
    {"class", "class property", "ch_050_020_015"}, {"classes", "classes property", "ch_050_020_016"},
    {"color", "color property", "ch_050_020_017"}, {"colour", "colour property", "ch_050_020_018"},
    {"contents", "contents property", "ch_050_020_019"}, {"copies", "copies property", "ch_050_020_020"},
    {"count", "count property", "ch_050_020_021"}, {"custom", "custom property", "ch_050_020_022"},
    {"data", "data property", "ch_050_020_023"}, {"def", "def property", "ch_050_020_024"},
    {"default", "default property", "ch_050_020_025"}, {"directory", "directory property", "ch_050_020_026"},
    {"docstate", "docstate property", "ch_050_020_027"},
    {"doublebuffered", "doublebuffered property", "ch_050_020_028"},
    {"dragsource", "dragsource property", "ch_050_020_029"}, {"droptarget", "droptarget property", "ch_050_020_030"},
    {"enabled", "enabled property", "ch_050_020_031"}, {"eventmask", "eventmask property", "ch_050_020_032"},
    {"events", "events property", "ch_050_020_033"}, {"extent", "extent property", "ch_050_020_034"},
    {"file", "file property", "ch_050_020_035"}, {"filled", "filled property", "ch_050_020_036"},
    {"filter", "filter property", "ch_050_020_037"}, {"filterindex", "filterindex property", "ch_050_020_038"},
    {"font", "font property", "ch_050_020_039"}, {"group", "group property", "ch_050_020_040"},
    {"handle", "handle property", "ch_050_020_041"}, {"hdc", "hdc property", "ch_050_020_042"},
    {"highlightbold", "highlightbold property", "ch_050_020_043"},
    {"highlightcut", "highlightcut property", "ch_050_020_044"},
    {"highlightdrop", "highlightdrop property", "ch_050_020_045"},
    {"highlightselect", "highlightselect property", "ch_050_020_046"}, {"icon", "icon property", "ch_050_020_047"},
    {"imagealloc", "imagealloc property", "ch_050_020_048"}, {"imagecount", "imagecount property", "ch_050_020_049"},
    {"imageindex", "imageindex property", "ch_050_020_050"}, {"imagelist", "imagelist property", "ch_050_020_051"},
    {"imagelistuser", "imagelistuser property", "ch_050_020_052"},
    {"imagenames", "imagenames property", "ch_050_020_053"}, {"imagesize", "imagesize property", "ch_050_020_054"},
    {"increment", "increment property", "ch_050_020_055"}, {"indent", "indent property", "ch_050_020_056"},
    {"interval", "interval property", "ch_050_020_057"},
    {"labeledithwnd", "labeledithwnd property", "ch_050_020_058"}, {"limit", "limit property", "ch_050_020_059"},
    {"linecount", "linecount property", "ch_050_020_060"}, {"list", "list property", "ch_050_020_061"},
    {"margin", "margin property", "ch_050_020_062"}, {"maskcolor", "maskcolor property", "ch_050_020_063"},
    {"maxsize", "maxsize property", "ch_050_020_064"}, {"menuimagelist", "menuimagelist property", "ch_050_020_065"},
    {"methods", "methods property", "ch_050_020_066"}, {"minsize", "minsize property", "ch_050_020_067"},
    {"modified", "modified property", "ch_050_020_068"}, {"movieref", "movieref property", "ch_050_020_069"},
    {"name", "name property", "ch_050_020_070"}, {"oleclasses", "oleclasses property", "ch_050_020_071"},
    {"oledoctypes", "oledoctypes property", "ch_050_020_072"}, {"opened", "opened property", "ch_050_020_073"},
    {"order", "order property", "ch_050_020_074"}, {"orientation", "orientation property", "ch_050_020_075"},
    {"overlays", "overlays property", "ch_050_020_076"}, {"page", "page property", "ch_050_020_077"},
    {"pen", "pen property", "ch_050_020_078"}, {"pensize", "pensize property", "ch_050_020_079"},
    {"picture", "picture property", "ch_050_020_080"}, {"playing", "playing property", "ch_050_020_081"},
    {"pointer", "pointer property", "ch_050_020_082"}, {"position", "position property", "ch_050_020_083"},
    {"printername", "printername property", "ch_050_020_084"}, {"printers", "printers property", "ch_050_020_085"},
    {"progid", "progid property", "ch_050_020_086"}, {"properties", "properties property", "ch_050_020_087"},
    {"range", "range property", "ch_050_020_088"}, {"rounding", "rounding property", "ch_050_020_089"},
    {"rtf", "rtf property", "ch_050_020_090"}, {"scale", "scale property", "ch_050_020_091"},
    {"searchstring", "searchstring property", "ch_050_020_092"}, {"selalign", "selalign property", "ch_050_020_093"},
    {"selbullet", "selbullet property", "ch_050_020_094"}, {"selcolor", "selcolor property", "ch_050_020_095"},
    {"selection", "selection property", "ch_050_020_096"}, {"self", "self property", "ch_050_020_097"},
    {"selfont", "selfont property", "ch_050_020_098"}, {"selindents", "selindents property", "ch_050_020_099"},
    {"selrtf", "selrtf property", "ch_050_020_100"}, {"selstyle", "selstyle property", "ch_050_020_101"},
    {"seltabs", "seltabs property", "ch_050_020_102"}, {"seltext", "seltext property", "ch_050_020_103"},
    {"separator", "separator property", "ch_050_020_104"}, {"shortcut", "shortcut property", "ch_050_020_105"},
    {"size", "size property", "ch_050_020_106"}, {"sizemode", "sizemode property", "ch_050_020_107"},
    {"sliderlen", "sliderlen property", "ch_050_020_108"}, {"sliderwhere", "sliderwhere property", "ch_050_020_109"},
    {"sourceformats", "sourceformats property", "ch_050_020_110"}, {"state", "state property", "ch_050_020_111"},
    {"style", "style property", "ch_050_020_112"}, {"tabgroup", "tabgroup property", "ch_050_020_113"},
    {"tabparent", "tabparent property", "ch_050_020_114"}, {"tabrows", "tabrows property", "ch_050_020_115"},
    {"tabstop", "tabstop property", "ch_050_020_116"}, {"targetformats", "targetformats property", "ch_050_020_117"},
    {"text", "text property", "ch_050_020_118"}, {"tickinterval", "tickinterval property", "ch_050_020_119"},
    {"tickpos", "tickpos property", "ch_050_020_120"}, {"ticks", "ticks property", "ch_050_020_121"},
    {"tie", "tie property", "ch_050_020_122"}, {"title", "title property", "ch_050_020_123"},
    {"units", "units property", "ch_050_020_124"}, {"update", "update property", "ch_050_020_125"},
    {"value", "value property", "ch_050_020_126"}, {"verbs", "verbs property", "ch_050_020_127"},
    {"version", "version property", "ch_050_020_128"}, {"visible", "visible property", "ch_050_020_129"},
    {"volume", "volume property", "ch_050_020_130"}, {"where", "where property", "ch_050_020_131"},
    {"winptr", "winptr property", "ch_050_020_132"}, {"workarea", "workarea property", "ch_050_020_133"},
    {"wrap", "wrap property", "ch_050_020_134"}, {"xclasses", "xclasses property", "ch_050_020_135"},
    {"activecell", "activecell property", "ch_050_020_136"},
    {"allowselection", "allowselection property", "ch_050_020_137"},
    {"autoeditstart", "autoeditstart property", "ch_050_020_138"},
    {"background", "background property", "ch_050_020_139"},
    {"borderstyle", "borderstyle property", "ch_050_020_140"}, {"col", "col property", "ch_050_020_141"},
    {"colorback", "colorback property", "ch_050_020_142"}, {"colourback", "colourback property", "ch_050_020_143"},
    {"colorhead", "colorhead property", "ch_050_020_144"}, {"colourhead", "colourhead property", "ch_050_020_145"},
    {"colortext", "colortext property", "ch_050_020_146"}, {"colourtext", "colourtext property", "ch_050_020_147"},
    {"cols", "cols property", "ch_050_020_148"}, {"colsize", "colsize property", "ch_050_020_149"},
    {"conversionerrorvalue", "conversionerrorvalue property", "ch_050_020_150"},
    {"firstvisible", "firstvisible property", "ch_050_020_151"}, {"fonts", "fonts property", "ch_050_020_152"},
    {"fontstyle", "fontstyle property", "ch_050_020_153"}, {"format", "format property", "ch_050_020_154"},
    {"gridlines", "gridlines property", "ch_050_020_155"}, {"headcols", "headcols property", "ch_050_020_156"},
    {"headrows", "headrows property", "ch_050_020_157"}, {"row", "row property", "ch_050_020_158"},
    {"rows", "rows property", "ch_050_020_159"}, {"rowsize", "rowsize property", "ch_050_020_160"},
    {"status", "status property", "ch_050_020_161"}, {"taskid", "taskid property", "ch_050_020_162"},
    {"textalign", "textalign property", "ch_050_020_163"}, {"unicode", "unicode property", "ch_050_020_164"},
    {"valid", "valid property", "ch_050_020_165"}, {"view", "view property", "ch_050_020_166"},
    {"wssize", "wssize property", "ch_050_020_167"}, {"lineheight", "lineheight property", "ch_050_020_168"},
    {"pitch", "pitch property", "ch_050_020_169"}, {"type", "type property", "ch_050_020_170"},
    {"monochrome", "monochrome property", "ch_050_020_171"}, {"barwidth", "barwidth property", "ch_050_020_172"},
    {"subtitle", "subtitle property", "ch_050_020_173"}, {"note", "note property", "ch_050_020_174"},
    {"xscale", "xscale property", "ch_050_020_175"}, {"yscale", "yscale property", "ch_050_020_176"},
    {"yaltscale", "yaltscale property", "ch_050_020_177"}, {"xmajorticks", "xmajorticks property", "ch_050_020_178"},
    {"xminorticks", "xminorticks property", "ch_050_020_179"},
    {"ymajorticks", "ymajorticks property", "ch_050_020_180"},
    {"yminorticks", "yminorticks property", "ch_050_020_181"},
    {"yaltmajorticks", "yaltmajorticks property", "ch_050_020_182"},
    {"yaltminorticks", "yaltminorticks property", "ch_050_020_183"},
    {"xintercept", "xintercept property", "ch_050_020_184"},
    {"xaltintercept", "xaltintercept property", "ch_050_020_185"},
    {"yintercept", "yintercept property", "ch_050_020_186"}, {"xlabels", "xlabels property", "ch_050_020_187"},
    {"ylabels", "ylabels property", "ch_050_020_188"}, {"yaltlabels", "yaltlabels property", "ch_050_020_189"},
    {"xaxislabel", "xaxislabel property", "ch_050_020_190"}, {"yaxislabel", "yaxislabel property", "ch_050_020_191"},
    {"yaltaxislabel", "yaltaxislabel property", "ch_050_020_192"},
    {"colortitle", "colortitle property", "ch_050_020_193"},
    {"colourtitle", "colourtitle property", "ch_050_020_194"}, {"colornote", "colornote property", "ch_050_020_195"},
    {"colournote", "colournote property", "ch_050_020_196"}, {"coloraxis", "coloraxis property", "ch_050_020_197"},
    {"colouraxis", "colouraxis property", "ch_050_020_198"}, {"colorgrid", "colorgrid property", "ch_050_020_199"},
    {"colourgrid", "colourgrid property", "ch_050_020_200"},
    {"colorlegend", "colorlegend property", "ch_050_020_201"},
    {"colourlegend", "colourlegend property", "ch_050_020_202"},
    {"fonttitle", "fonttitle property", "ch_050_020_203"}, {"fontnote", "fontnote property", "ch_050_020_204"},
    {"fontaxis", "fontaxis property", "ch_050_020_205"}, {"fontlegend", "fontlegend property", "ch_050_020_206"},
    {"placetitle", "placetitle property", "ch_050_020_207"}, {"placenote", "placenote property", "ch_050_020_208"},
    {"placelegend", "placelegend property", "ch_050_020_209"}, {"linewidth", "linewidth property", "ch_050_020_210"},
    {"axiswidth", "axiswidth property", "ch_050_020_211"}, {"gridwidth", "gridwidth property", "ch_050_020_212"},
    {"xlogscale", "xlogscale property", "ch_050_020_213"}, {"ylogscale", "ylogscale property", "ch_050_020_214"},
    {"yaltlogscale", "yaltlogscale property", "ch_050_020_215"}, {"values", "values property", "ch_050_020_216"},
    {"xvalues", "xvalues property", "ch_050_020_217"}, {"yvalues", "yvalues property", "ch_050_020_218"},
    {"highvalues", "highvalues property", "ch_050_020_219"}, {"lowvalues", "lowvalues  property", "ch_050_020_220"},
    {"openvalues", "openvalues property", "ch_050_020_221"},
    {"closevalues", "closevalues property", "ch_050_020_222"}, {"marker", "marker property", "ch_050_020_223"},
    {"fillmarker", "fillmarker property", "ch_050_020_224"},
    {"colormarker", "colormarker property", "ch_050_020_225"},
    {"colourmarker", "colourmarker property", "ch_050_020_226"},
    {"usealtscale", "usealtscale property", "ch_050_020_227"}, {"linetype", "linetype property", "ch_050_020_228"},
    {"fillpattern", "fillpattern property", "ch_050_020_229"}, {"formats", "formats property", "ch_050_020_230"},
    {"quality", "quality property", "ch_050_020_231"}, {"host", "host property", "ch_050_020_232"},
    {"user", "user property", "ch_050_020_233"}, {"password", "password property", "ch_050_020_234"},
    {"timeout", "timeout property", "ch_050_020_235"}, {"deleteonread", "deleteonread property", "ch_050_020_236"},
    {"path", "path property", "ch_050_020_237"}, {"attachments", "attachments property", "ch_050_020_238"},
    {"body", "body property", "ch_050_020_239"}, {"html", "html property", "ch_050_020_240"},
    {"from", "from property", "ch_050_020_241"}, {"to", "to property", "ch_050_020_242"},
    {"cc", "cc property", "ch_050_020_243"}, {"bcc", "bcc property", "ch_050_020_244"},
    {"replyto", "replyto property", "ch_050_020_245"}, {"date", "date property", "ch_050_020_246"},
    {"header", "header property", "ch_050_020_247"}, {"id", "id property", "ch_050_020_248"},
    {"subject", "subject property", "ch_050_020_249"}, {"messages", "messages property", "ch_050_020_250"},
    {"serverreply", "serverreply property", "ch_050_020_251"}, {"port", "port property", "ch_050_020_252"},
    {"family", "family property", "ch_050_020_253"}, {"protocol", "protocol property", "ch_050_020_254"},
    {"proxy", "proxy property", "ch_050_020_255"}, {"referrer", "referrer property", "ch_050_020_256"},
    {"cookie", "cookie property", "ch_050_020_257"}, {"url", "url property", "ch_050_020_258"},
    {"offline", "offline property", "ch_050_020_259"}, {"tooltip", "tooltip property", "ch_050_020_260"},
    {"tooltipenabled", "tooltipenabled property", "ch_050_020_261"}, {"svg", "SVG property", "ch_050_020_262"},
    {"Abort", "Abort method", "ch_050_030_001"}, {"Addimages", "Addimages method", "ch_050_030_002"},
    {"Addrows", "Addrows method", "ch_050_030_003"}, {"Arrange", "Arrange method", "ch_050_030_004"},
    {"Beginlabeledit", "Beginlabeledit method", "ch_050_030_005"},
    {"Cancellabeledit", "Cancellabeledit method", "ch_050_030_006"},
    {"Chartoline", "Chartoline method", "ch_050_030_007"}, {"Clear", "Clear method", "ch_050_030_008"},
    {"Click", "Click method", "ch_050_030_009"}, {"Close", "Close method", "ch_050_030_010"},
    {"Closedocument", "Closedocument method", "ch_050_030_011"}, {"Copy", "Copy method", "ch_050_030_012"},
    {"Create", "Create method", "ch_050_030_013"}, {"Cut", "Cut method", "ch_050_030_014"},
    {"Delete", "Delete method", "ch_050_030_015"}, {"Deletecols", "Deletecols method", "ch_050_030_016"},
    {"Deletenodes", "Deletenodes method", "ch_050_030_017"}, {"Deleterows", "Deleterows method", "ch_050_030_018"},
    {"Doverb", "Doverb method", "ch_050_030_019"}, {"Draw", "Draw method", "ch_050_030_020"},
    {"Editstart", "Editstart method", "ch_050_030_021"}, {"Eject", "Eject method", "ch_050_030_022"},
    {"Ensurevisible", "Ensurevisible method", "ch_050_030_023"}, {"Execute", "Execute method", "ch_050_030_024"},
    {"Expand", "Expand method", "ch_050_030_025"}, {"Find", "Find method", "ch_050_030_026"},
    {"Findnode", "Findnode method", "ch_050_030_027"}, {"Focus", "Focus method", "ch_050_030_028"},
    {"Getinfo", "Getinfo method", "ch_050_030_029"}, {"Hide", "Hide method", "ch_050_030_030"},
    {"Hittest", "Hittest method", "ch_050_030_031"}, {"Insertcols", "Insertcols method", "ch_050_030_032"},
    {"Insertnodes", "Insertnodes method", "ch_050_030_033"}, {"Insertrows", "Insertrows method", "ch_050_030_034"},
    {"Interrupt", "Interrupt method", "ch_050_030_035"}, {"Job", "Job method", "ch_050_030_036"},
    {"Linelength", "Linelength method", "ch_050_030_037"}, {"Linetochar", "Linetochar method", "ch_050_030_038"},
    {"Load", "Load method", "ch_050_030_039"}, {"New", "New method", "ch_050_030_040"},
    {"Open", "Open method", "ch_050_030_041"}, {"Paint", "Paint method", "ch_050_030_042"},
    {"Paste", "Paste method", "ch_050_030_043"}, {"Play", "Play method", "ch_050_030_044"},
    {"Popup", "Popup method", "ch_050_030_045"}, {"Poster", "Poster method", "ch_050_030_046"},
    {"Preview", "Preview method", "ch_050_030_047"}, {"Print", "Print method", "ch_050_030_048"},
    {"Refresh", "Refresh method", "ch_050_030_049"}, {"Reset", "Reset method", "ch_050_030_050"},
    {"Resize", "Resize method", "ch_050_030_051"}, {"Rewind", "Rewind method", "ch_050_030_052"},
    {"Save", "Save method", "ch_050_030_053"}, {"Send", "Send method", "ch_050_030_054"},
    {"Set", "Set method", "ch_050_030_055"}, {"Setimages", "Setimages method", "ch_050_030_056"},
    {"Setinfo", "Setinfo method", "ch_050_030_057"}, {"Setpos", "Setpos method", "ch_050_030_058"},
    {"Setup", "Setup method", "ch_050_030_059"}, {"Show", "Show method", "ch_050_030_060"},
    {"Showaboutbox", "Showaboutbox method", "ch_050_030_061"}, {"Shownode", "Shownode method", "ch_050_030_062"},
    {"Showproperties", "Showproperties method", "ch_050_030_063"}, {"Signal", "Signal method", "ch_050_030_064"},
    {"Sortchildren", "Sortchildren method", "ch_050_030_065"}, {"Stepit", "Stepit method", "ch_050_030_066"},
    {"Stop", "Stop method", "ch_050_030_067"}, {"Trigger", "Trigger method", "ch_050_030_068"},
    {"Undo", "Undo method", "ch_050_030_069"}, {"Valueof", "Valueof method", "ch_050_030_070"},
    {"Wait", "Wait method", "ch_050_030_071"}, {"Pointtocell", "Pointtocell method", "ch_050_030_072"},
    {"Screentoclient", "Screentoclient method", "ch_050_030_073"},
    {"Clienttoscreen", "Clienttoscreen method", "ch_050_030_074"},
    {"Charttopoint", "Charttopoint method", "ch_050_030_075"},
    {"Pointtochart", "Pointtochart method", "ch_050_030_076"},
    {"Chartalttopoint", "Chartalttopoint method", "ch_050_030_077"},
    {"Pointtochartalt", "Pointtochartalt method", "ch_050_030_078"},
    {"Getmessage", "Getmessage method", "ch_050_030_079"}, {"Getsummary", "Getsummary method", "ch_050_030_080"},
    {"Sendmessage", "Sendmessage method", "ch_050_030_081"},
    {"Deletemessage", "Deletemessage method", "ch_050_030_082"}, {"Listen", "Listen method", "ch_050_030_083"},
    {"Accept", "Accept method", "ch_050_030_084"}, {"Receive", "Receive method", "ch_050_030_085"},
    {"Get", "Get method", "ch_050_030_086"}, {"Post", "Post method", "ch_050_030_087"},
    {"Head", "Head method", "ch_050_030_088"}, {"Forward", "Forward method", "ch_050_030_089"},
    {"Back", "Back method", "ch_050_030_090"}, {"Transform", "Transform method", "ch_050_030_091"},
    {"Loadpointer", "Loadpointer method", "ch_050_030_092"}, {"Setopacity", "Setopacity method", "ch_050_030_093"},
    {"Overlay", "Overlay method", "ch_050_030_094"}, {"onAboutMenu", "onAboutMenu callback", "ch_050_040_001"},
    {"onActivate", "onActivate callback", "ch_050_040_002"}, {"onChange", "onChange callback", "ch_050_040_003"},
    {"onClick", "onClick callback", "ch_050_040_004"}, {"onClose", "onClose callback", "ch_050_040_005"},
    {"onColMoved", "onColMoved callback", "ch_050_040_006"}, {"onDblClick", "onDblClick callback", "ch_050_040_007"},
    {"onDeactivate", "onDeactivate callback", "ch_050_040_008"},
    {"onDestroy", "onDestroy callback", "ch_050_040_009"}, {"onDragDrop", "onDragDrop callback", "ch_050_040_010"},
    {"onDragEnd", "onDragEnd callback", "ch_050_040_011"}, {"onDragEnter", "onDragEnter callback", "ch_050_040_012"},
    {"onDragLeave", "onDragLeave callback", "ch_050_040_013"},
    {"onDragOver", "onDragOver callback", "ch_050_040_014"},
    {"onDragStart", "onDragStart callback", "ch_050_040_015"}, {"onDraw", "onDraw callback", "ch_050_040_016"},
    {"onDropDown", "onDropDown callback", "ch_050_040_017"}, {"onError", "onError callback", "ch_050_040_018"},
    {"onExecute", "onExecute callback", "ch_050_040_019"}, {"onFocus", "onFocus callback", "ch_050_040_020"},
    {"onHide", "onHide callback", "ch_050_040_021"}, {"onKeyDown", "onKeyDown callback", "ch_050_040_022"},
    {"onKeyPress", "onKeyPress callback", "ch_050_040_023"}, {"onKeyUp", "onKeyUp callback", "ch_050_040_024"},
    {"onLimit", "onLimit callback", "ch_050_040_025"}, {"onMenu", "onMenu callback", "ch_050_040_026"},
    {"onMount", "onMount callback", "ch_050_040_027"}, {"onMouseDown", "onMouseDown callback", "ch_050_040_028"},
    {"onMouseEnter", "onMouseEnter callback", "ch_050_040_029"},
    {"onMouseLeave", "onMouseLeave callback", "ch_050_040_030"},
    {"onMouseMove", "onMouseMove callback", "ch_050_040_031"}, {"onMouseUp", "onMouseUp callback", "ch_050_040_032"},
    {"onMove", "onMove callback", "ch_050_040_033"}, {"onMovieEnd", "onMovieEnd callback", "ch_050_040_034"},
    {"onOpen", "onOpen callback", "ch_050_040_035"}, {"onPaint", "onPaint callback", "ch_050_040_036"},
    {"onPopup", "onPopup callback", "ch_050_040_037"},
    {"onPreferencesMenu", "onPreferencesMenu callback", "ch_050_040_038"},
    {"onQuitMenu", "onQuitMenu callback", "ch_050_040_039"}, {"onReady", "onReady callback", "ch_050_040_040"},
    {"onResize", "onResize callback", "ch_050_040_041"}, {"onRowMoved", "onRowMoved callback", "ch_050_040_042"},
    {"onScroll", "onScroll callback", "ch_050_040_043"}, {"onSelChange", "onSelChange callback", "ch_050_040_044"},
    {"onSelection", "onSelection callback", "ch_050_040_045"}, {"onSend", "onSend callback", "ch_050_040_046"},
    {"onShow", "onShow callback", "ch_050_040_047"}, {"onSignal", "onSignal callback", "ch_050_040_048"},
    {"onStop", "onStop callback", "ch_050_040_049"}, {"onTimer", "onTimer callback", "ch_050_040_050"},
    {"onUnFocus", "onUnFocus callback", "ch_050_040_051"}, {"onZoom", "onZoom callback", "ch_050_040_052"},
    {"onConnectRequest", "onConnectRequest", "ch_050_040_053"}, {"onReceive", "onReceive", "ch_050_040_054"},
    {"onDisconnect", "onDisconnect", "ch_050_040_055"},
};

// Walks the table from the top and compares whole keys, so FRE does not find FREAD. The answer
// points into the table itself and is not a copy; the tables are constants that last as long as
// the program, so the pointer stays good for the caller. The caller picks the case rule: exact for
// system names, where A and a are different rows, and case-blind for the names of the GUI system.
const HelpRow* find_row(const std::vector<HelpRow>& rows, const QString& key, Qt::CaseSensitivity cs) {
    for (const HelpRow& row : rows)
        if (QString::fromUtf8(row.key).compare(key, cs) == 0) return &row;
    // Null is the ordinary answer for an unknown word; FindHelpTopic turns it into false.
    return nullptr;
}

// Accepts the unaccented Latin letters and the two extra APL letters ∆ and ⍙. Digits, the
// underscore and the quad are left to is_word_character. The test also has two uses of its own:
// FindHelpTopic does not treat a single letter as a symbol, and HelpWordAt takes quotes along only
// around a word that begins with a letter.
bool is_apl_letter(QChar c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == u'∆' || c == u'⍙';
}

// Characters of a name, a quad name, a command or keyword, or a dotted name.
bool is_word_character(QChar c) {
    // The quad and the dot count as part of a word so that ⎕WI and Form.caption are picked up in
    // one piece, from whichever character the cursor is at. The right parenthesis, the colon and
    // the quote are left out because they also stand between words; HelpWordAt adds them at the
    // edges of a word.
    return is_apl_letter(c) || (c >= '0' && c <= '9') || c == '_' || c == u'⎕' || c == '.';
}

// The topic comes without folder or extension: ch_020_010_450 is looked for as ch_020_010_450.htm.
// The path has to be put together just as in ShowHelpTopic, or the page tested and the page opened
// would differ.
bool page_exists(const QString& topic) {
    return QFileInfo::exists(QString::fromStdString(MakeInstallPath("help", "HTML")) + "/" + topic + ".htm");
}

}  // namespace

namespace {

// Not modal: the user reads it while going on with the work.
void tell_page_not_shown(const QString& path) {
    // The box has no parent and outlives this call, so it must be on the heap: a local box would
    // be gone as soon as the function returned. The path takes the place of %1 in the text, which
    // lets the user open the page by hand.
    auto* box =
        new QMessageBox(QMessageBox::Warning, WARNING_CAPTION, QString(HELP_PAGE_NOT_SHOWN).arg(path), QMessageBox::Ok);
    // With no parent and no pointer kept, the box has to delete itself; without this attribute
    // closing would only hide it, and each failed page would leave one behind.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // show returns at once, where exec would hold up the caller in an event loop of its own.
    box->show();
}

}  // namespace

// The opener is watched without waiting for it: it says by its exit status
// whether a browser took the page (it fails quietly, on its standard error
// stream, when there is none).
std::function<void(const QString& path)> OpenHelpPage = [](const QString& path) {
    // A web address is used as it stands; anything else is taken as a file path and becomes a URL
    // with the file scheme. Parsing a bare path with QUrl directly would give a URL without a
    // scheme.
    const QUrl url = path.startsWith("https://") ? QUrl(path) : QUrl::fromLocalFile(path);
    // The process object must live on after this function returns, since the two signals below can
    // arrive later. The handlers delete it when its work is over; qApp as parent owns it until
    // then, should neither signal come before the program ends.
    auto* opener = new QProcess(qApp);
    // What the opener writes goes straight to the program's own output and error streams, so its
    // complaints can be read there and nothing collects unread in the object.
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    // This handler is for an opener that could not be run at all, such as a missing program: Qt
    // then sends no finished signal, so the message and the deletion have to happen here. It is
    // connected before start so that an early failure is not missed. The path is captured by value
    // because the caller's string may be gone when the signal comes, and opener as the context
    // object ends the connection together with the process object.
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, path](QProcess::ProcessError error) {
        // A crash is followed by the finished signal, whose handler reports it; going on here
        // would tell the user twice.
        if (error != QProcess::FailedToStart) return;
        tell_page_not_shown(path);
        // deleteLater waits for the event loop; a plain delete would destroy the object while it
        // is still sending this very signal.
        opener->deleteLater();
    });
    // Reached when the opener did start, however it ended. Exit code 0 with a normal exit counts
    // as success and shows nothing; a code of 3, or a crash, brings up the message. The object is
    // released in both cases.
    QObject::connect(opener, &QProcess::finished, opener, [opener, path](int code, QProcess::ExitStatus status) {
        // The status is tested as well because the exit code means nothing after a crash.
        if (code != 0 || status != QProcess::NormalExit) tell_page_not_shown(path);
        opener->deleteLater();
    });
    // start does not wait for the program to end. The address is passed as one list element and no
    // shell is involved, so a blank in the path does not split it into two arguments.
    opener->start(DESKTOP_OPENER, {url.toString()});
};

// Goes through the OpenHelpPage variable, as ShowHelpTopic does, so a function assigned to that
// variable takes over both ways of opening a page. The variable must hold a function: calling an
// empty std::function throws.
void ShowHomePage() { OpenHelpPage(HOME_PAGE_ADDRESS); }

// Gives a reference to the constant table, so nothing is copied and the rows keep their addresses.
// WriteHelpPages calls it with a number cast to HelpTable, which ties the enumerators' values to
// the order of the title, prefix and text arrays further down.
const std::vector<HelpRow>& HelpRows(HelpTable table) {
    switch (table) {
    case HelpTable::SYSTEM_NAMES: return SYSTEM_NAMES;
    case HelpTable::SYSTEM_COMMANDS: return SYSTEM_COMMANDS;
    case HelpTable::CONTROL_KEYWORDS: return CONTROL_KEYWORDS;
    case HelpTable::GUI_NAMES: return GUI_NAMES;
    // Leaves the switch for the return below it, which also answers a value outside the
    // enumeration with the symbols table, so no path ends without a result.
    case HelpTable::SYMBOLS: break;
    }
    return SYMBOLS;
}

// Cuts one word out of the text, then lets the word's form choose the one table to search. A
// prefix decides first: ⎕ for system names, a right parenthesis for commands, a colon for
// keywords, a quote and a letter for GUI names. After these come a word that followed a dot and a
// single character taken as a symbol. A plain name such as TOTAL therefore finds nothing.
// HelpWordAt returns words in the form expected here, prefix or quotes still on. Either pointer
// may be null, and on false neither target is touched.
bool FindHelpTopic(const QString& text, QString* description, QString* topic) {
    // The word: leading blanks skipped, up to a blank or the end, at most 30
    // characters; a dot starts it again.
    QString word;
    // Needed because clearing the word at a dot loses the trace of it. Form.caption ends as the
    // word caption with dotted true and is looked up among the GUI names; caption without a dot
    // finds nothing.
    bool dotted = false;
    int i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    // taken counts each character passed over in the word, the dots and the parts thrown away
    // included, so it bounds the whole scan. A word that is cut off here is compared as it stands.
    for (int taken = 0; i < text.size() && text[i] != ' ' && taken < HELP_WORD_LIMIT; ++i, ++taken) {
        if (text[i] == '.') {
            // Each dot throws away what came before it, so of main.panel.caption just caption is
            // left.
            word.clear();
            dotted = true;
            // The dot itself is not added, and the loop's step still moves i and taken on.
            continue;
        }
        word += text[i];
    }
    // Stays null for an empty word and for a word that fits none of the branches below, and so
    // ends in false.
    const HelpRow* row = nullptr;
    // The length test keeps a bare ⎕ out of this branch; as a single character it goes on to the
    // symbols and is found as "Quad input".
    if (word.size() >= 2 && word[0] == u'⎕') {
        QString key = word.mid(1);
        // System names are matched without regard to case by raising the word, so ⎕av finds AV.
        // The one-letter names A and a are left as typed because they are two rows: raising ⎕a
        // would answer with the upper-case alphabet instead of the lower-case one.
        if (key != "a" && key != "A") key = key.toUpper();
        row = find_row(SYSTEM_NAMES, key, Qt::CaseSensitive);
    } else if (word.size() >= 2 && word[0] == ')') {
        // The table holds capitals, so )save is raised to SAVE before the exact comparison.
        row = find_row(SYSTEM_COMMANDS, word.mid(1).toUpper(), Qt::CaseSensitive);
    } else if (word.size() >= 2 && word[0] == ':') {
        // :EndIf becomes ENDIF, the form in the table. A bare colon has length one and does not
        // get here.
        row = find_row(CONTROL_KEYWORDS, word.mid(1).toUpper(), Qt::CaseSensitive);
    } else if (word.size() >= 2 && word[0] == '\'' && word[1].unicode() < 128 && word[1].isLetter()) {
        // The branch asks for a plain Latin letter after the quote, so a quoted number such as
        // '123' is not searched. From 'Button' this step leaves the name and its closing quote.
        QString key = word.mid(1);
        // The closing quote is optional: with or without it the key is Button. The test guards the
        // chop, so a word without that quote keeps its last letter.
        if (key.endsWith('\'')) key.chop(1);
        // Case is ignored here instead of raising the word, because these keys are in mixed case:
        // 'richedit' finds RichEdit.
        row = find_row(GUI_NAMES, key, Qt::CaseInsensitive);
    } else if (dotted) {
        // Reached when the part after the last dot has none of the prefixes above. A text that
        // ends in a dot leaves an empty word, which matches no key.
        row = find_row(GUI_NAMES, word, Qt::CaseInsensitive);
    } else if (word.size() == 1 && !is_apl_letter(word[0])) {
        // Single letters are kept out, so a variable named A is not searched for as a symbol. ⍺ is
        // not a letter by this test and does find its row, "Picture format".
        row = find_row(SYMBOLS, word, Qt::CaseSensitive);
    }
    if (!row) return false;
    // The table holds UTF-8 bytes, and the strings handed out are copies of their own. A caller
    // that wants just one of the two results passes null for the other.
    if (description) *description = QString::fromUtf8(row->description);
    if (topic) *topic = QString::fromUtf8(row->topic);
    return true;
}

// Finds the word around a cursor that stands before the character at position. It settles first on
// one character of the line, widens from it in both directions, then takes in a leading
// parenthesis or colon, or a pair of quotes. In X←⎕IO+1 position 3 stands at I; the range grows
// left over ⎕ and right over O, stops at ← and +, and the answer is ⎕IO. A blank spot gives an
// empty string, a symbol gives itself.
QString HelpWordAt(const QString& line, int position) {
    int size = int(line.size());
    // A negative position or one past the end is brought back into range, so the indexing below
    // stays within the line. size itself remains allowed, being the cursor after the last
    // character.
    position = std::clamp(position, 0, size);
    // A caret just after a word (at a blank or the end) asks about that word.
    if (position > 0 && (position == size || line[position] == ' ') && line[position - 1] != ' ') --position;
    // Covers an empty line, the end of a line that closes with a blank, and a blank with no word
    // just before it. The length is tested first, so line[position] is not read past the end.
    if (position >= size || line[position] == ' ') return {};
    QChar at = line[position];
    if (at == ')' || at == ':') {
        // With the cursor on the prefix itself, as before the parenthesis of )SAVE, the search
        // moves on to the S; a step further down brings the parenthesis back, so the answer is
        // )SAVE. A prefix with no word after it, such as the last character of (A+B), is returned
        // alone.
        if (position + 1 < size && is_word_character(line[position + 1])) ++position;
        else return QString(at);
    } else if (!is_word_character(at)) {
        // In A⍴B position 1 gives ⍴, which FindHelpTopic takes as a one-character symbol.
        return QString(at);
    }
    // A half-open range: start is the first character of the word and end is one past the last.
    // The character at position is already known to be a word character, so the range is not empty
    // and start can be indexed below.
    int start = position, end = position + 1;
    while (start > 0 && is_word_character(line[start - 1])) --start;
    while (end < size && is_word_character(line[end])) ++end;
    // Puts a command's parenthesis or a keyword's colon back on, since FindHelpTopic chooses its
    // table by that character. The cursor may be at any letter of :EndIf and the answer is still
    // the whole of it.
    if (start > 0 && (line[start - 1] == ')' || line[start - 1] == ':')) --start;
    // A quoted GUI-system name keeps its quotes.
    if (start > 0 && line[start - 1] == '\'' && end < size && line[end] == '\'' && is_apl_letter(line[start])) {
        // Both quotes are taken or neither. In ⎕WI 'Button' with the cursor in the name, the range
        // 5 to 11 becomes 4 to 12 and the answer keeps its quotes. In 'Button text' a blank
        // follows the name instead of a quote, and the answer is plain Button, which FindHelpTopic
        // does not look up.
        --start;
        ++end;
    }
    // The second argument of mid is a length, hence the difference.
    return line.mid(start, end - start);
}

// Turns a topic into a page and opens it. The two special modes go to the index page, an empty
// topic or one whose page is not in the help folder goes to the contents page, and any other topic
// goes to its own page. The returned path is the page chosen; it does not tell whether a browser
// opened it, because OpenHelpPage gives no result.
QString ShowHelpTopic(const QString& topic) {
    // Searching shares the index page because the search field is on it. isEmpty comes before
    // page_exists, which would otherwise look for a file named just .htm.
    QString page = topic == HELP_INDEX_MODE || topic == HELP_SEARCH_MODE ? QString(HELP_INDEX_TOPIC)
                   : topic.isEmpty() || !page_exists(topic) ? QString(HELP_CONTENTS_TOPIC)
                                                           : topic;
    // Same folder and extension as in page_exists; WriteHelpPages gives its files the same names,
    // topic plus .htm.
    QString path = QString::fromStdString(MakeInstallPath("help", "HTML")) + "/" + page + ".htm";
    OpenHelpPage(path);
    return path;
}

namespace {

// Replaces the characters that HTML reads as its own, such as the < and > among the symbol keys
// and the & in "List names & types". Left raw, a key like < could be taken for the start of a tag
// and spoil the page.
QString escaped(const char* text) { return QString::fromUtf8(text).toHtmlEscaped(); }

// This array and the two after it are read with the same index, the number of a table in
// HelpTable. A title, prefix or text in another order would put the wrong heading or explanation
// on a table's pages.
const char* const TABLE_TITLES[] = {"System functions and variables", "System commands", "Control structures",
                                    "Primitive functions and operators", "GUI system"};
// What a user types before the key of each table. The tables store keys bare, so the pages add the
// prefix: SI becomes ⎕SI in the first table and )SI in the second. Symbols and GUI names are shown
// as they are.
const char* const KEY_PREFIXES[] = {"⎕", ")", ":", "", ""};
// One sentence per table, printed on the page of each of its rows. The texts go into the HTML
// without escaping, so they must not hold a raw < or &.
const char* const TABLE_TEXTS[] = {
    "A system name is written with a quad before it and is the same in every workspace.",
    "A system command is typed in the session on a line that begins with a right parenthesis.",
    "A control keyword is written with a colon before it inside a defined function.",
    "This symbol is an APL primitive; the description names its monadic meaning.",
    "A name of the GUI system: a class given to ⎕WI 'New', or a property, method or callback of its objects.",
};
// Has to equal the length of the three arrays above: a larger number would read past their ends, a
// smaller one would leave the last table without pages.
constexpr int TABLE_COUNT = 5;

// The index page's search field: typing in it keeps the entries that
// contain the text.
constexpr const char* INDEX_SEARCH =
    "<p><input id=\"search\" type=\"search\" placeholder=\"Search\" autofocus oninput=\""
    "var t=this.value.toLowerCase();for(const e of document.querySelectorAll('#index li'))"
    "e.style.display=e.textContent.toLowerCase().includes(t)?'':'none'\"></p>\n";

// Replaces a file that is already there. write answers the number of bytes or -1 on an error, so
// the test for 0 or more also accepts an empty text. UTF-8 matches the character set that page
// names in the head; another encoding would garble the APL symbols. The folder must exist, since
// open creates the file but no directories; WriteHelpPages sees to that first.
bool write_file(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

// Sets the title twice, for the browser's window and as the heading. Title and body must come as
// finished HTML: the caller escapes the table texts, while its own dash entity and list tags have
// to get through unchanged. Escaping here would show them as plain characters and escape the keys
// twice.
QString page(const QString& title, const QString& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head>\n<body>\n<h1>" +
           title + "</h1>\n" + body + "</body></html>\n";
}

}  // namespace

// Makes one page for each row of the five tables, then the contents and the index. Both lists grow
// in memory while the rows are gone through and are written last, from the same items. The links
// are bare file names, so the pages work in whatever folder they are put together. The first
// failure returns false at once and leaves the files written up to then; pages that exist already
// are overwritten, so the call can be repeated.
bool WriteHelpPages(const QString& folder) {
    // mkpath also makes missing parent folders and succeeds when the folder is there already.
    if (!QDir().mkpath(folder)) return false;
    QString contents;
    QString index;
    for (int t = 0; t < TABLE_COUNT; ++t) {
        // The contents page has a heading and a list for each table; the index has no such
        // headings, so its list is opened and closed once, at the end.
        contents += QString("<h2>") + TABLE_TITLES[t] + "</h2>\n<ul>\n";
        for (const HelpRow& row : HelpRows(HelpTable(t))) {
            // For the key SI of the commands this gives )SI. The prefix needs no escaping, as none
            // of the five holds a character special to HTML.
            QString name = QString::fromUtf8(KEY_PREFIXES[t]) + escaped(row.key);
            // Links to the row's topic plus .htm, the name under which the row's page is written
            // below. Name and description are escaped by this point, so the item can go into
            // either list as it is.
            QString item = "<li><a href=\"" + QString(row.topic) + ".htm\">" + name + "</a> " +
                           escaped(row.description) + "</li>\n";
            contents += item;
            // The search field looks at an item's whole text, name and description together, so
            // typing component in the index keeps FREAD, whose description is "Read Component".
            index += item;
            // The link back names ch.htm outright, so it has to agree with HELP_CONTENTS_TOPIC,
            // under which the contents page is written.
            QString body = "<p>" + escaped(row.description) + ".</p>\n<p>" + TABLE_TEXTS[t] +
                           "</p>\n<p><a href=\"ch.htm\">Contents</a></p>\n";
            if (!write_file(folder + "/" + row.topic + ".htm", page(name + " &mdash; " + escaped(row.description), body)))
                return false;
        }
        contents += "</ul>\n";
    }
    // The index is written just when the contents page succeeded. Both come after the row pages,
    // so a failure among those leaves no new contents page that links to them. The list's id,
    // index, is the one the search script looks for; under another name typing would hide nothing.
    return write_file(folder + "/" + HELP_CONTENTS_TOPIC + ".htm", page("Kova help", contents)) &&
           write_file(folder + "/" + HELP_INDEX_TOPIC + ".htm", page("Kova help index", QString(INDEX_SEARCH) + "<ul id=\"index\">\n" + index + "</ul>\n"));
}

}  // namespace kovawin
