#include "frontend/session/printer_echo.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <memory>

#include "frontend/app/engine_dispatch.h"
#include "frontend/app/preferences.h"
#include "frontend/core/task.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/print_services.h"
#include "frontend/session/sessionwin.h"

namespace kovawin {

namespace {

constexpr double HUNDREDTHS_PER_MM = 100.0;

// The echo job: the task that owns it, the painter on the printer and the
// place of the next text on the page (printer pixels within the margins).
struct EchoJob {
    const APLTask* task = nullptr;
    bool suppress = false;
    std::unique_ptr<QPainter> painter;
    int printable_height = 0;
    int x = 0;
    int y = 0;
};

// Only one job can be open (the printing lock admits one); the GUI thread
// alone touches it.
EchoJob echo;

// On the GUI thread: begins the job; false when the printer cannot start.
// A printer that writes a file writes it only for an engine that may have
// this machine's files written.
bool BeginEchoJob(APLTask& task) {
    QPrinter& printer = ApplicationPrinter();
    if (printer.outputFormat() == QPrinter::PdfFormat && !ServesHostRequests(task)) return false;
    const PreferenceRecord& p = Prefs.values;
    printer.setFullPage(false);
    printer.setCopyCount(1);
    printer.setPageMargins(QMarginsF(std::max(0, p.print_margin_left) / HUNDREDTHS_PER_MM,
                                     std::max(0, p.print_margin_top) / HUNDREDTHS_PER_MM,
                                     std::max(0, p.print_margin_right) / HUNDREDTHS_PER_MM,
                                     std::max(0, p.print_margin_bottom) / HUNDREDTHS_PER_MM),
                           QPageLayout::Millimeter);
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&printer)) return false;
    QFont font = task.shell && task.shell->sessionWindow ? task.shell->sessionWindow->Contents->font() : QFont();
    painter->setFont(font);
    painter->setPen(Qt::black);
    echo.task = &task;
    echo.suppress = false;
    echo.printable_height = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    echo.x = echo.y = 0;
    echo.painter = std::move(painter);
    return true;
}

void NewPage() {
    if (auto* printer = static_cast<QPrinter*>(echo.painter->device())) printer->newPage();
    echo.y = 0;
}

void LineDown(int height) {
    echo.y += height;
    if (echo.y > echo.printable_height - height) NewPage();
}

}  // namespace

int SetSessionPrinterEcho(APLTask& task, int code) {
    int result = ECHO_UNKNOWN_CODE;
    // The job's work is the GUI thread's.
    RunOnGuiThread([&] {
        // Output the task gave before the request is shown (and echoed)
        // under the mode it was given in.
        if (task.shell && task.shell->sessionWindow) task.shell->sessionWindow->FlushOutput();
        switch (code) {
        case ECHO_ON:
        case ECHO_SUSPENDED:
            if (task.printer_echo == -code || task.printer_echo == code) {
                task.printer_echo = code;
                result = ECHO_DONE;
                return;
            }
            if (!AcquirePrintLock()) {
                result = ECHO_PRINTER_IN_USE;
                return;
            }
            if (!BeginEchoJob(task)) {
                ReleasePrintLock();
                result = ECHO_PRINTER_IN_USE;
                return;
            }
            task.printer_echo = code;
            result = ECHO_DONE;
            return;
        case ECHO_OFF:
            EndSessionPrinterEcho(task);
            result = ECHO_DONE;
            return;
        case ECHO_QUERY: result = task.printer_echo; return;
        case ECHO_PRINTER_ONLY:
            if (task.printer_echo == 0 || echo.task != &task) {
                result = ECHO_NO_JOB;
                return;
            }
            echo.suppress = true;
            result = ECHO_DONE;
            return;
        case ECHO_SESSION_AGAIN:
            if (echo.task == &task) echo.suppress = false;
            result = ECHO_DONE;
            return;
        default: result = ECHO_UNKNOWN_CODE;
        }
    });
    return result;
}

void EndSessionPrinterEcho(APLTask& task) {
    if (task.printer_echo == 0 || echo.task != &task) return;
    echo.painter->end();
    echo.painter.reset();
    echo.task = nullptr;
    echo.suppress = false;
    task.printer_echo = 0;
    ReleasePrintLock();
}

bool SessionOutputSuppressed(const APLTask& task) { return echo.task == &task && echo.suppress; }

void EchoSessionTextToPrinter(const APLTask& task, const QString& text, const QColor& colour) {
    if (echo.task != &task || task.printer_echo <= 0 || !echo.painter) return;
    QPainter& painter = *echo.painter;
    painter.setPen(colour);
    QFontMetrics fm(painter.font(), painter.device());
    const int line_height = fm.height();
    QString run;
    auto draw = [&] {
        if (run.isEmpty()) return;
        painter.drawText(echo.x, echo.y + fm.ascent(), run);
        echo.x += fm.horizontalAdvance(run);
        run.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        switch (c.unicode()) {
        case u'\r':
            draw();
            echo.x = 0;
            if (i + 1 < text.size() && text[i + 1] == u'\n') break;  // the line feed moves down
            LineDown(line_height);
            break;
        case u'\n':
            draw();
            LineDown(line_height);
            break;
        case u'\f':
            draw();
            NewPage();
            echo.x = 0;
            break;
        case u'\b':
            draw();
            echo.x = std::max(0, echo.x - fm.horizontalAdvance(u'M'));
            break;
        default:
            run += c;
            if (run.size() >= ECHO_RUN_LIMIT) draw();
        }
    }
    draw();
}

}  // namespace kovawin
