/*
 * Builds an HTML page from a profile in memory and then writes it to a file with CRLF line ends.
 * WriteHtmlReport opens the file, lets ReportWriter::Write append the whole page to one string,
 * and converts that string at the end. Write first sorts the functions and marks those that get a
 * section of their own; every later step relies on this order and on these marks, the links
 * between tables and sections above all. The marks and the new order of the function, caller and
 * callee lists stay in the profile afterwards, while the line list is sorted as a copy.
 */
#include "frontend/tools/profile_report.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "frontend/app/unicode_text.h"
#include "platform/user_files.h"

namespace kovawin {

namespace {

constexpr size_t HTML_TEXT_LIMIT = 499;
// Measured against the largest Self time, not against the total: with a top function of 2000
// ticks, one of 100 is still listed in a summary and one of 99 goes to the "Other" row.
constexpr double INCLUDED_SHARE = 0.05;
// Negative, so that Row's test for a real line fails and no Text cell is written.
constexpr int NO_LINE = -1;
constexpr int REPORT_WRITTEN = 0;
// Returned when the file cannot be opened, and also when writing or closing it fails.
constexpr int REPORT_NO_FILE = 68;
constexpr const char* WRITE_BINARY = "wb";

// Non-breaking spaces, because a browser collapses a run of ordinary ones.
constexpr const char* INDENT = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";

struct StyleRule {
    const char* selector;
    std::vector<const char*> declarations;  // written as they stand
};

// The declarations in their written form ("\tproperty : value;\n"), the
// two border rules and the third of P as the reports have them.
const std::vector<StyleRule>& style_rules() {
    static const std::vector<StyleRule> rules = {
        {"H1",
         {"\tcolor : #25598d;\n", "\tfont-family : Arial, Helvetica, Verdana, sans-serif;\n", "\tfont-size : 18pt;\n",
          "\tline-height : 1.1em;\n", "\tmargin-left : 15px;\n"}},
        {"H2",
         {"\tcolor : #25598d;\n", "\tfont-family : Arial, Helvetica, Verdana, sans-serif;\n",
          "\tfont-weight : normal;\n", "\tline-height : 1.1em;\n", "\tmargin-top : 0.5em;\n",
          "\tmargin-left : 15px;\n"}},
        {"A", {"\ttext-decoration : none;\n"}},
        {"A:link", {"\tcolor : #25598d;\n"}},
        {"A:visited", {"\tcolor : #25598d;\n"}},
        {"A:hover", {"\tcolor : red;\n"}},
        {"A:active", {"\tcolor : red;\n"}},
        {"BR", {"\tmargin-top : 0;\n", "\tmargin-bottom : 0;\n"}},
        {"BODY",
         {"\tfont-family : Verdana, Arial, Helvetica, sans-serif;\n", "\tfont-weight : normal;\n",
          "\tfont-size : 10pt;\n", "\tcolor : black;\n", "\tbackground-color : white;\n", "\tline-height : 1.5em;\n",
          "\tmargin-top : 0;\n", "\tmargin-left : 15px;\n", "\tmargin-right : 15px;\n"}},
        {"CODE",
         {"\tfont-family : Kova Upright, Kova Mac Unicode, APL385 Unicode, Courier APL2 Unicode, APL2 Unicode, "
          "APLNext, Arial Unicode MS, monospace;\n",
          "\tfont-weight : normal;\n", "\tfont-size : 10pt;\n"}},
        {"CODE.h2", {"\tfont-size : 15pt;\n"}},
        {"P",
         {"\tfont-family : Verdana, Arial, Helvetica, sans-serif;\n", "\tfont-weight : normal;\n",
          " \tfont-size : 10pt;\n", "\tcolor : black;\n", "\tmargin-left : 15px;\n", "\tmargin-right : 15px;\n",
          "\tline-height : 1.5em;\n"}},
        {"TABLE",
         {"\tfont-family : Verdana, Arial, Helvetica, sans-serif;\n", "\tfont-weight : normal;\n",
          "\tfont-size : 10pt;\n", "\tmargin-left : 15px;\n", "\tmargin-right : 15px;\n", "\tline-height : 1.5em;\n",
          "\tborder: 1px solid #c0c0c0;\n"}},
        {"TABLE.noborder", {"\tborder: 0px;\n"}},
    };
    return rules;
}

struct LegendRow {
    const char* term;
    const char* line_text;
    const char* function_text;  // null: no row in the function legend
};

constexpr LegendRow LEGEND[] = {
    {"Count", "The number of times the line was executed", "The number of times the function was executed"},
    {"Self Only",
     "The amount of time spent executing the line itself.<BR> In the case of recursive functions, any time spent "
     "recursively in the line is included in the \"Self\" figure.",
     "The amount of time spent executing the function itself.<BR> In the case of recursive functions, any time "
     "spent recursively in the function is included in the \"Self\" figure."},
    {"Self Only %", "The percentage time spent executing the line itself",
     "The percentage time spent executing the function itself"},
    {"Self + Children", "The amount of time spent executing the line and any functions it calls (its children).",
     "The amount of time spent executing the function and any functions it calls (its children)."},
    {"Self + Children %", "The percentage time spent executing the line and any children",
     "The percentage time spent executing the function and any children"},
    {"Average Self", "The average time taken to execute the line, excluding children",
     "The average time taken to execute the function, excluding children"},
    {"Maximum", "The maximum time taken to execute the line, excluding children",
     "The maximum time taken to execute the function, excluding children"},
    {"Minimum", "The minimum time taken to execute the line, excluding children",
     "The minimum time taken to execute the function, excluding children"},
    {"Text", "The text of the function line, if available", nullptr},
};

std::string count_text(uint64_t n) { return std::to_string(n); }

std::string utf8(const QString& text) { return text.toStdString(); }

// Collects the page in out. The profile is held by a reference that is not const, since Write
// reorders and marks it; both references must outlive the writer.
class ReportWriter {
public:
    ReportWriter(ProfileData& profile, const ReportContext& context) : p_(profile), c_(context) {}

    std::string out;

    // Nothing is escaped here, and line ends stay a single "\n" until WriteHtmlReport converts
    // them.
    void Put(const std::string& text) { out += text; }
    // The cell argument is the bare tag name, used for both the opening and the closing tag: a
    // share of 12.5 in "TD" gives <TD>12.50%</TD>.
    void Percentage(uint64_t ticks, const char* cell) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%3.2f%%", ProfilePercentage(p_.header, ticks));
        Put(std::string("<") + cell + ">" + buffer + "</" + cell + ">\n");
    }
    std::string Time(uint64_t ticks) { return HtmlText(QString::fromStdString(FormatTime(p_.header, false, false, false, double(ticks)))); }
    std::string Name(const ProfileRecord& r) { return HtmlText(UnicodeOfHost(r.name)); }

    void Head(const std::string& title) {
        Put("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n<HTML>\n<HEAD>\n");
        Put("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\n");
        Put("<TITLE>" + title + "</TITLE>\n");
        Put("<META NAME=\"GENERATOR\" CONTENT=\"Kova\">\n<STYLE TYPE=\"text/css\" MEDIA=screen>\n<!--\n");
        for (const StyleRule& rule : style_rules()) {
            Put(std::string(rule.selector) + " {\n");
            for (const char* d : rule.declarations) Put(d);
            Put("}\n");
        }
        Put("-->\n</STYLE>\n</HEAD>\n");
    }

    void Legend(bool lines) {
        Put("<TABLE class=\"noborder\">\n");
        for (const LegendRow& row : LEGEND) {
            const char* text = lines ? row.line_text : row.function_text;
            if (!text) continue;
            // The Self Only text holds a line break, so its term is aligned with the first line of
            // the text instead of the middle.
            bool self = std::string(row.term) == "Self Only";
            Put(std::string("<TR><TD>&nbsp;&nbsp;&nbsp;&nbsp;</TD><TH align=\"left\"") + (self ? " valign=\"top\"" : "") +
                ">" + row.term + "</TH><TD>" + text + "</TD></TR>\n");
        }
        Put("</TABLE>\n");
    }

    // Gives nine columns, or ten with Text. Row has to match: a table begun with with_text takes
    // rows with a line number, the other one rows with NO_LINE.
    void TableHead(bool with_text) {
        Put("<TABLE cellpadding=6 border=1 frame=box rules=all>\n<TR align=\"right\">\n<TH align=\"left\">Name</TH>\n"
            "<TH>Count</TH>\n<TH>Self Only</TH>\n<TH>Self Only %</TH>\n<TH>Self + children</TH>\n"
            "<TH>Self + children %</TH>\n<TH>Average Self</TH>\n<TH>Maximum</TH>\n<TH>Minimum</TH>\n");
        if (with_text) Put("<TH align=\"left\">Text</TH>\n");
        Put("</TR>\n");
    }

    // Links only to functions marked as included, because only these get a section and thus an
    // anchor. The target is "#Function" plus the escaped name, built just as Write builds the
    // anchor, so the two must change together. A record without a function record is shown as
    // plain text.
    std::string NameCell(const ProfileRecord& r, int line) {
        std::string n = Name(r);
        std::string shown = line == NO_LINE ? n : n + "[" + std::to_string(line + 1) + "]";
        const ProfileRecord* f = p_.FunctionOf(r);
        if (f && (f->view & VIEW_INCLUDED)) return "<CODE><A HREF=\"#Function" + n + "\">" + shown + "</A></CODE>";
        return "<CODE>" + shown + "</CODE>";
    }

    void Row(const ProfileRecord& f, const ProfileTimes& t, int line) {
        Put("<TR align=\"right\">\n");
        Put("<TD align=\"left\">" + NameCell(f, line) + "</TD>\n");
        Put("<TD>" + count_text(t[PT_COUNT]) + "</TD>\n");
        Put("<TD>" + Time(t[PT_SELF]) + "</TD>\n");
        Percentage(t[PT_SELF], "TD");
        Put("<TD>" + Time(t[PT_SELF_CHILDREN]) + "</TD>\n");
        Percentage(t[PT_SELF_CHILDREN], "TD");
        for (int i : {PT_AVERAGE, PT_MAXIMUM, PT_MINIMUM}) Put("<TD>" + Time(t[size_t(i)]) + "</TD>\n");
        // line counts from 0 here, while NameCell shows it from 1. Without a line_text callback
        // the cell is still written, but empty, so that the row keeps its full width.
        if (line >= 0 && size_t(line) < f.lines.size()) {
            QString text = c_.line_text ? c_.line_text(f, uint32_t(line)) : QString();
            Put("<TD align=\"left\"><CODE>" + HtmlText(text) + "</CODE></TD>\n");
        }
        Put("</TR>\n");
    }

    // Closes the table in either case. A count of 0 leaves out the totals row, which the
    // per-function tables use by passing 0.
    void Totals(uint64_t count) {
        if (count != 0) {
            Put("<TR align=\"right\">\n<TH align=\"left\">Totals</TH>\n");
            Put("<TH>" + count_text(count) + "</TH>\n");
            Put("<TH>" + FormatTime(p_.header, false, false, false, double(p_.header.total)) + "</TH>\n");
            Put("<TH>100%</TH>\n");
            for (int i = 0; i < 5; ++i) Put("<TH>&nbsp;</TH>\n");
            Put("</TR>\n");
        }
        Put("</TABLE>\n");
    }

    // The four cells written here and the blanks must fill the table: 6 blanks for the ten columns
    // of the line table, 5 for the nine of the function table.
    void OtherRow(const char* label, uint64_t count, uint64_t self, int blanks) {
        Put("<TR align=\"right\">\n");
        Put(std::string("<TD align=\"left\"><CODE>") + label + "</CODE></TD>\n");
        Put("<TD>" + count_text(count) + "</TD>\n");
        Put("<TD>" + Time(self) + "</TD>\n");
        Percentage(self, "TD");
        for (int i = 0; i < blanks; ++i) Put("<TD>&nbsp;</TD>\n");
        Put("</TR>\n");
    }

    void Write(bool detailed) {
        // A copy, so the order of the profile's own line list is kept. The stable sort leaves
        // lines with equal Self times in the order they had there.
        std::vector<ProfileRowRef> lines = p_.lines;
        std::stable_sort(lines.begin(), lines.end(), [](const ProfileRowRef& a, const ProfileRowRef& b) {
            return LineRefBefore(a, b, PT_SELF, SORT_DESCENDING);
        });
        // Relinks the records in place, so the new head has to be stored. With Self descending the
        // first record holds the largest time, which the threshold below takes as its measure.
        p_.functions = ProfileData::SortEntryList(p_.functions, PT_SELF, SORT_DESCENDING);
        UnitTexts units = DescribeUnits(p_.header);
        // The format receives the text "%1" as its string argument, and arg then replaces it with
        // the task name, which so never passes through the printf-style formatting.
        QString title = QString::asprintf(PROFILE_TITLE, p_.header.number, "%1").arg(c_.task_name);
        double top_function = p_.functions ? double(p_.functions->totals[PT_SELF]) : 0.0;
        for (ProfileRecord* f = p_.functions; f; f = f->link3) {
            bool included = detailed || double(f->totals[PT_SELF]) >= INCLUDED_SHARE * top_function;
            // Only this one bit changes. It is cleared as well as set, since an earlier detailed
            // report leaves it set on every function: a view of 5 becomes 13 when included, and 13
            // goes back to 5 when not.
            f->view = uint8_t(included ? f->view | VIEW_INCLUDED : f->view & ~VIEW_INCLUDED);
        }
        Head(utf8(title));
        Put("<BODY>\n<H1>" + utf8(title) + "</H1>\n");
        Put("<P>Profile: " + utf8(c_.session_caption) + ": " + utf8(c_.task_name) + "</P>\n");
        Put("<P>Profile date: " + utf8(c_.date_text) + " " + utf8(c_.time_text) + "</P>\n");
        Put(detailed ? "<P>Report type: Detailed</P>\n"
                     : "<P>Report type: Summary - only the most significant items are shown</P>\n");
        Put("<P>" + units.unit + ". " + units.total + ".</P>\n");
        Put(std::string("<P>") + INDENT + "<A HREF=\"#ByLine\">Performance profile by line</A></P>\n");
        Put(std::string("<P>") + INDENT + "<A HREF=\"#ByFunction\">Performance profile by function</A></P>\n");

        Put("<A name=\"ByLine\"></A>\n<H2>Performance Profile by Line</H2>\n");
        Put("<P>This table shows a summary of the time spent executing each line of APL code. Rows are ordered by the "
            "Self column in descending order of time taken. Lines contained in locked functions are not "
            "included.</P>\n");
        Legend(true);
        Put("<BR>\n");
        TableHead(true);
        // The lines are sorted by now, so the front one has the largest Self time. If that is 0,
        // the threshold is 0 too and every line is listed.
        double top_line = lines.empty() ? 0.0 : double(lines.front().Times()[PT_SELF]);
        uint64_t other_count = 0, other_self = 0, total_count = 0;
        for (const ProfileRowRef& l : lines) {
            const ProfileTimes& t = l.Times();
            if (detailed || double(t[PT_SELF]) >= INCLUDED_SHARE * top_line) {
                Row(*l.entry, t, int(l.line));
            } else {
                other_count += t[PT_COUNT];
                other_self += t[PT_SELF];
            }
            total_count += t[PT_COUNT];
        }
        // Depends on the count, not the time: in a detailed report nothing is left over and the
        // row is missing.
        if (other_count > 0) OtherRow("Other lines", other_count, other_self, 6);
        Totals(total_count);

        Put("<BR>\n<A name=\"ByFunction\"></A>\n<H2>Performance Profile by Function</H2>\n");
        Put("<P>This table shows a summary of the time spent executing each APL function. Rows are ordered by the "
            "Self column in descending order of time taken. Lines contained in locked functions are not "
            "included.</P>\n");
        Legend(false);
        Put("<P></P>\n");
        TableHead(false);
        // The counters start again for the functions. The values the next loop leaves in
        // other_count and other_self are needed once more for the closing section.
        other_count = other_self = total_count = 0;
        for (ProfileRecord* f = p_.functions; f; f = f->link3) {
            if (f->view & VIEW_INCLUDED) {
                Row(*f, f->totals, NO_LINE);
            } else {
                other_count += f->totals[PT_COUNT];
                other_self += f->totals[PT_SELF];
            }
            total_count += f->totals[PT_COUNT];
        }
        if (other_count > 0) OtherRow("Other functions", other_count, other_self, 5);
        Totals(total_count);

        Put("<BR>\n<P>The remainder of the report shows timing details for individual functions, listed in "
            "decreasing order of time spent.</P>");
        for (ProfileRecord* f = p_.functions; f; f = f->link3) {
            if (!(f->view & VIEW_INCLUDED)) continue;
            std::string n = Name(*f);
            Put("<BR>\n<A name=\"Function" + n + "\"></A>\n");
            char percentage[64];
            std::snprintf(percentage, sizeof percentage, "%3.2f%%", ProfilePercentage(p_.header, f->totals[PT_SELF]));
            Put("<H2>Performance Profile for Function &quot;<CODE class=\"h2\">" + n + "</CODE>&quot; (" + percentage +
                ")</H2>\n");
            // This paragraph is left open on purpose. The caller sentence closes it, or the callee
            // sentence if there are no callers, or the lone closing tag further down if there are
            // neither; with both lists, the callee sentence opens a paragraph of its own.
            Put(std::string("<P>") + percentage + " of the time was spent executing this function. ");
            if (f->link1) {
                f->link1 = ProfileData::SortEntryList(f->link1, PT_COUNT, SORT_DESCENDING);
                Put("The function was called a total of " + count_text(f->totals[PT_COUNT]) +
                    " times by the following callers:</P>\n<TABLE class=\"noborder\">\n");
                // Each row shows the caller's part of all calls: "3 / 10" means that 3 of the 10
                // calls came from this caller.
                for (ProfileRecord* c = f->link1; c; c = c->link3)
                    Put(std::string("<TR>\n<TD>") + INDENT + "</TD><TD align=\"right\">" + count_text(c->totals[PT_COUNT]) +
                        " / " + count_text(f->totals[PT_COUNT]) + "&nbsp;&nbsp;&nbsp;</TD><TD>" + NameCell(*c, NO_LINE) +
                        "</TD>\n</TR>\n");
                Put("</TABLE>\n<BR>\n");
            }
            if (f->link2) {
                f->link2 = ProfileData::SortEntryList(f->link2, PT_COUNT, SORT_DESCENDING);
                // The function record keeps no number of calls made, so it is added up from the
                // callee links.
                uint64_t calls = 0;
                for (ProfileRecord* c = f->link2; c; c = c->link3) calls += c->totals[PT_COUNT];
                if (f->link1) Put("<P>");
                Put("The function made a total of " + count_text(calls) +
                    " calls to the following routines:</P>\n<TABLE class=\"noborder\">\n");
                for (ProfileRecord* c = f->link2; c; c = c->link3)
                    Put(std::string("<TR>\n<TD>") + INDENT + "</TD><TD align=\"right\">" + count_text(c->totals[PT_COUNT]) +
                        "&nbsp;&nbsp;&nbsp;</TD><TD>" + NameCell(*c, NO_LINE) + "</TD>\n</TR>\n");
                Put("</TABLE>\n<BR>\n");
            }
            if (!f->link1 && !f->link2) Put("</P>\n");
            Put("<P>Statistics for individual function lines:</P>\n");
            TableHead(true);
            for (uint32_t l = 0; l < f->lines.size(); ++l) Row(*f, f->lines[l], int(l));
            Totals(0);
        }
        // Here other_count still belongs to the function table, so the share is that of the
        // functions without a section.
        if (other_count > 0) {
            char percentage[64];
            std::snprintf(percentage, sizeof percentage, "%3.2f%%", ProfilePercentage(p_.header, other_self));
            Put(std::string("<BR>\n<H2>Other functions (") + percentage + ")</H2>\n");
            Put(std::string("<P>A total of ") + percentage +
                " was spent in other functions not listed in this summary.</P>\n");
        }
        Put("</BODY>\n</HTML>\n");
    }

private:
    ProfileData& p_;
    const ReportContext& c_;
};

}  // namespace

// Spaces become non-breaking ones, and whatever lies outside printable ASCII becomes a decimal
// reference, so the result is pure ASCII: U+2373 turns into "&#9075;".
std::string HtmlText(const QString& text) {
    std::string out;
    for (QChar c : text) {
        // The limit is tested on the escaped length before each character, so an entity is never
        // cut in half but the text may pass the limit a little: at 498, an ampersand still adds
        // its 5 characters and makes 503.
        if (out.size() >= HTML_TEXT_LIMIT) break;
        char16_t u = c.unicode();
        switch (u) {
            case u'&': out += "&amp;"; break;
            case u' ': out += "&nbsp;"; break;
            case u'"': out += "&quot;"; break;
            case u'<': out += "&lt;"; break;
            case u'>': out += "&gt;"; break;
            default:
                if (u >= 33 && u <= 126) out += char(u);
                else out += "&#" + std::to_string(unsigned(u)) + ";";
        }
    }
    return out;
}

// The file is opened before the report is built, so a failed open leaves the profile's order and
// marks untouched.
int WriteHtmlReport(ProfileData& profile, const std::string& file_name, bool detailed, const ReportContext& context) {
    // Only a regular file: the report is written on the GUI thread, which a
    // FIFO without a reader would hold for good.
    FILE* file = open_regular_stream(file_name, WRITE_BINARY);
    if (!file) return REPORT_NO_FILE;
    ReportWriter writer(profile, context);
    writer.Write(detailed);
    std::string crlf;
    // Room for one added character in twenty. This only saves reallocations; a page with shorter
    // lines makes the string grow as usual.
    crlf.reserve(writer.out.size() * 21 / 20);
    for (char ch : writer.out) {
        // The file is open in binary mode, so the C library adds no carriage return of its own and
        // each line end gets just this one.
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    bool written = std::fwrite(crlf.data(), 1, crlf.size(), file) == crlf.size();
    // The stream is closed even after a short write. Buffered data may reach the disk only now, so
    // a full disk can first show up here and has to count as a failure.
    if (std::fclose(file) != 0) written = false;
    return written ? REPORT_WRITTEN : REPORT_NO_FILE;
}

}  // namespace kovawin
