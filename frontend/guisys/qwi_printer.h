// "Printer" (class 20): printing from APL code on a QPrinter of its own.
// The object chooses the printer, copies, orientation and margins, runs
// the print and page-setup dialogs, starts and ends jobs, prints text at a
// running position with line and page breaks, and draws on the page with
// the drawing list's commands.
//
// A job holds the front end's printing lock from its start to its end, so
// that one job of the whole front end prints at a time: "open" answers 84
// while another holds it.  Every road that ends a job (close, abort, the
// generic close, destruction) gives the lock back.  The object's opened
// flag is the job state: the factory's opening of a new object starts no
// job.
//
// Distances are kept in printer pixels.  The printer prints at the drawing
// list's logical resolution, so a pixel is the same length on the page as
// in a window, and the scale modes mean the same on both.  Coordinates
// count from the paper's corner; "open" clips the page to the margins.
//
// Beside the installed printers a PDF file is offered, under the name
// PDF_PRINTER_NAME; it is the default where none is installed.  A job on it
// writes the file the print dialog chose, or else a file in the current
// folder named by the job's title (PDF_FILE_NAME without one).
#pragma once

#include <QFont>
#include <QPainter>
#include <QWidget>

#include <memory>

#include "frontend/graphics/draw_list.h"
#include "frontend/graphics/painter_canvas.h"
#include "frontend/guisys/qwi.h"
#include "frontend/guisys/qwi_dialogs.h"

class QPrinter;

inline constexpr int CLASS_PRINTER = 20;
// A job title and a printer name are at most this many characters.
inline constexpr int PRINTER_TEXT_LIMIT = 511;
inline constexpr const char* PDF_PRINTER_NAME = "Print to File (PDF)";
inline constexpr const char* PDF_FILE_NAME = "Kova Print";
// Proportional text is written in pieces of at most this many characters.
inline constexpr int PRINTER_PIECE_LIMIT = 510;
// The text whose height is the automatic line advance, and whose width a
// backspace takes back with a proportional font.
inline constexpr const char* PRINTER_LINE_SAMPLE = "MyMy";
inline constexpr const char* PRINTER_BACKSPACE_SAMPLE = "M";

class QwiPrinter : public QwiObj, public kovawin::DrawOwner {
public:
    QwiPrinter(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    ~QwiPrinter() override;
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    void Open() override;
    void Close(bool now) override;
    void Destroy() override;
    kovawin::QwiDraw* DrawList() override { return draw_.get(); }
    QWidget* FontWidget() const override { return fontHolder_.get(); }

    // The drawing list's owner.
    int ClassId() const override { return CLASS_PRINTER; }
    bool HasControl() const override { return false; }
    QSize ClientSize() const override;
    bool AutoDraw() const override { return false; }
    int ScaleMode() const override { return scaleMode; }
    void Eject() override { NewPage(); }

    // The printer the jobs go to (tests send it to a PDF file).
    QPrinter& Device() { return *printer_; }

    int32_t penX = 0, penY = 0;
    int32_t marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    int32_t copies = 1;
    int32_t landscape = 0;
    int32_t pitch = -1;
    int32_t lineHeight = -1;
    int32_t page = 0;

private:
    // Starts a job: 0, 84 the lock is taken, 68 the printer cannot start.
    // `clip` confines drawing to the margins.
    int StartJob(bool clip);
    // Ends the open job, or abandons it; gives the lock back.
    void EndJob(bool abort);
    void NewPage();
    void ClipToMargins();
    // Pixels per unit at the printer's resolution, of the object's scale
    // mode or of its parent's.
    void Factors(double& x, double& y, bool use_parent = false) const;
    QRect PaperPixels() const;
    int Print(const uint8_t* value);
    // Shows the printer or page setup dialog: DIALOG_SHOWN, or DOMAIN
    // for another kind.  Once it closes, the settings are taken when it was
    // confirmed; `method` makes the answer the pending result.
    int Setup(int kind, bool method);
    int SetupDone(int kind, bool confirmed, bool method, double mm_x, double mm_y);
    int SetPrinterName(const uint8_t* value);
    // Sends the jobs to the printer of that name, or to a PDF file.
    void SelectPrinter(const QString& name);
    // The installed printers and the PDF file.
    static QStringList PrinterNames();
    QFont PrintFont() const { return fontHolder_->font(); }

    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    kovawin::MPainterCanvas canvas_;
    std::unique_ptr<kovawin::QwiDraw> draw_;
    // Holds the printing font for the generic "font" member; never shown.
    std::unique_ptr<QWidget> fontHolder_;
    QColor textColour_ = Qt::black;
    // The PDF file that the last job named itself; a file chosen otherwise
    // is kept.
    QString automaticPdfFile_;
    // Declared last: gone first, closing an open dialog before the printer.
    OpenedDialog setupDialog_;
};
