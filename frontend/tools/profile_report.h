// The profile as a web page: an HTML 4.0 Transitional document with an
// embedded style sheet and CR LF line ends, in two kinds: the summary,
// which lists the significant lines and functions and folds the rest into
// "Other" rows, and the detailed report, which lists everything.
#pragma once

#include <QString>

#include <functional>
#include <string>

#include "frontend/tools/profile_data.h"

namespace kovawin {

inline constexpr int REPORT_SUMMARY = 0;
inline constexpr int REPORT_DETAILED = 1;
inline constexpr const char* PROFILE_TITLE = "Kova Performance Profile %d: %s";
inline constexpr const char* PROFILE_NO_MEMORY_TEXT = "Insufficient memory to display profile information";

// What the report takes from outside the profile: texts as they are shown
// (Unicode), and the text of a function line ("" when there is none).
struct ReportContext {
    QString task_name;
    QString session_caption;
    QString date_text;
    QString time_text;
    std::function<QString(const ProfileRecord& function, uint32_t line)> line_text;
};

// Writes the report: 0, or 68 when the file cannot be created (a path that
// names anything but a regular file is refused) or written.  Sorts the
// function list by descending self time and marks the included functions
// (view bit 3); the line list keeps its order.
int WriteHtmlReport(ProfileData& profile, const std::string& file_name, bool detailed, const ReportContext& context);

// Text made safe for the page: markup characters as entities, a blank as
// &nbsp;, printable ASCII as it is, anything else as a numeric reference
// to its code point; cut after 499 characters of output.
std::string HtmlText(const QString& text);

}  // namespace kovawin
