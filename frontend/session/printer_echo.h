// The session's echo to the printer: while a task has echo on, its session
// output and the lines typed in its session window are also drawn, line by
// line, on an open print job, a hard copy of the session.  The interpreter
// switches the echo with engine request 2022 (⎕HC); the job holds the
// printing lock from its start to its end, so no window prints meanwhile,
// and only one task's echo can be open at a time.
//
// `SetSessionPrinterEcho` runs on the task's worker and does its printer
// work on the GUI thread (a synchronous hand-over), where the echo's text
// is drawn too.
#pragma once

#include <QColor>
#include <QString>

namespace kovawin {

class APLTask;

// Codes of the request.
enum PrinterEchoCode : int {
    ECHO_OFF = 0,
    ECHO_ON = 1,
    ECHO_SUSPENDED = -1,
    ECHO_QUERY = 99,
    ECHO_PRINTER_ONLY = 1000,
    ECHO_SESSION_AGAIN = -1000,
};
// Results.
inline constexpr int ECHO_DONE = 0;
inline constexpr int ECHO_UNKNOWN_CODE = 1;
inline constexpr int ECHO_NO_JOB = 6;
inline constexpr int ECHO_PRINTER_IN_USE = 7;
// Runs of text drawn at once are at most this long.
inline constexpr int ECHO_RUN_LIMIT = 510;

// The service of engine request 2022 for the task: on its worker.
int SetSessionPrinterEcho(APLTask& task, int code);

// Ends the task's echo job, if it has one: on the GUI thread (the session's
// end calls it too, so that a job never outlives its task).
void EndSessionPrinterEcho(APLTask& task);

// Whether the task's session output goes to the printer only.
bool SessionOutputSuppressed(const APLTask& task);

// Draws text on the task's echo job, when it has echo on; on the GUI
// thread.  Carriage returns, line feeds, form feeds and backspaces move
// on the page.
void EchoSessionTextToPrinter(const APLTask& task, const QString& text, const QColor& colour);

}  // namespace kovawin
