// The Printer object (see qwi_printer.h).
#include "frontend/guisys/qwi_printer.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/message_format.h"
#include "frontend/app/file_services.h"
#include "frontend/app/print_lock.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/array_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/session/print_services.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;
// The answer of the draw member when the object has no drawing list.
constexpr int NOT_AVAILABLE = 24;
// The answer of StartJob when the print lock cannot be had.
constexpr int PRINTER_BUSY = 84;

using namespace kovawin::gui_ids;

// Characters of printed text, as the interpreter codes them.
constexpr uint8_t CHAR_BACKSPACE = 8;
constexpr uint8_t CHAR_LINE_FEED = 10;
// A return moves down a line and back to the column where the Print call began; a line feed moves
// down and keeps the column.
constexpr uint8_t CHAR_RETURN = 13;
// This code and 138 are 8 and 10 with 128 added, and Print treats each pair alike.
constexpr uint8_t CHAR_BACKSPACE_2 = 136;
constexpr uint8_t CHAR_LINE_FEED_2 = 138;
constexpr uint8_t CHAR_NEW_PAGE = 140;
// Sends the pen to the left margin without moving it down, unlike a return.
constexpr uint8_t CHAR_LINE_START = 141;
constexpr uint8_t CHAR_BLANK = 32;

// The setup dialogs.
constexpr int SETUP_PRINTER = 0;
constexpr int SETUP_PAGE = 1;
// The page-setup dialog shows margins to a tenth of a millimetre.
constexpr double MILLIMETRES_PER_INCH = 25.4;
constexpr double DIALOG_STEP_MM = 0.1;

// Reads a 32-bit word of a record at any alignment. The offsets used here are 4 for the record's
// size in bytes, 8 for its type and rank, and 12 onwards for the dimensions.
uint32_t word_at(const uint8_t* record, size_t at) {
    uint32_t w = 0;
    std::memcpy(&w, record + at, sizeof w);
    return w;
}

int boolean_record(std::vector<uint8_t>& out, bool on) {
    // The 32 bytes are room to build in; the vector is then cut to the size the record gives for
    // itself.
    out.assign(32, 0);
    MakeBooleanScalar(out.data(), on);
    out.resize(word_at(out.data(), 4));
    return OK;
}

// Exactly `n` numbers of a value: 20 for another count.
int numbers(const uint8_t* value, double* out, uint32_t n) {
    if (!value) return DOMAIN;
    // Room for one number too many, so that a longer value is noticed and not cut short: asked for
    // 2 and given 3, the count is 3 and the answer LENGTH. `out` is written only on success.
    std::vector<double> buffer(n + 1);
    uint32_t count = 0;
    int rc = GetArrayFloats(value, buffer.data(), n + 1, &count);
    if (rc == LENGTH || (rc == OK && count != n)) return LENGTH;
    if (rc != OK) return rc;
    std::copy(buffer.begin(), buffer.begin() + n, out);
    return OK;
}

int pixels_of(double units, double factor) {
    // The fraction is cut off, so 2.5 units at a factor of 10.5 are 26 pixels. The clamp keeps the
    // conversion to int within range, as converting a larger double would be undefined.
    double v = std::trunc(units * factor);
    return int(std::clamp(v, -1e9, 1e9));
}

int names_result(const QStringList& names, QwiObj& object, uint8_t* area, uint32_t size) {
    // No names at all are answered as an empty character vector, since there is no item to build a
    // nested record from.
    if (names.isEmpty()) return MakeCharVector(area, "", size);
    std::vector<Record> items;
    for (const QString& n : names) items.push_back(CharRecord(AplOfUnicode(n)));
    Record record = NestedRecord(items);
    if (record.size() > size) return object.TooLarge(record.size());
    return WriteRecord(record, area, size);
}

}  // namespace

QwiPrinter::QwiPrinter(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiObj(owner, parent_object),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      fontHolder_(std::make_unique<QWidget>()) {
    classId = CLASS_PRINTER;
    name = object_name;
    // The object starts at the logical resolution, where the correction in Factors is 1 as long as
    // the device accepts it.
    printer_->setResolution(LOGICAL_DPI);
    // Puts the origin at the corner of the paper. The margins are this object's own numbers, added
    // to the pen in Print and used for clipping, and not the printer's.
    printer_->setFullPage(true);
    printer_->setCopyCount(1);
    printer_->setPageOrientation(QPageLayout::Portrait);
    SelectPrinter(QPrinterInfo::defaultPrinterName());
    // The drawing list is tied to the canvas for good, but the canvas has a painter only between
    // StartJob and EndJob.
    draw_ = std::make_unique<QwiDraw>(*this, &canvas_);
}

// The PDF printer comes last and is there even on a machine with no printers, so the list is not
// empty.
QStringList QwiPrinter::PrinterNames() { return QPrinterInfo::availablePrinterNames() << PDF_PRINTER_NAME; }

void QwiPrinter::SelectPrinter(const QString& name) {
    // The default printer's name is empty when the system has none, so such a machine prints to a
    // PDF file.
    if (name.isEmpty() || name == PDF_PRINTER_NAME) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        return;
    }
    // Set back explicitly, since the PDF printer may have been selected before.
    printer_->setOutputFormat(QPrinter::NativeFormat);
    printer_->setPrinterName(name);
}

QwiPrinter::~QwiPrinter() {
    // An open job holds the print lock, which has to be given back. Close and Destroy end the job
    // too; once it is ended, a further call does nothing.
    if (opened) EndJob(false);
}

void QwiPrinter::Factors(double& x, double& y, bool use_parent) const {
    // With `use_parent` the units are those of the parent, as the extent needs; an object without
    // a parent falls back on its own.
    int mode = use_parent && parent ? parent->scaleMode : scaleMode;
    ScaleFactors(mode, x, y);
    // The drawing list's factors are at the logical resolution; the
    // printer's may differ.
    x *= double(printer_->logicalDpiX()) / LOGICAL_DPI;
    y *= double(printer_->logicalDpiY()) / LOGICAL_DPI;
}

// The whole sheet in device pixels, whatever the margins are.
QRect QwiPrinter::PaperPixels() const { return printer_->pageLayout().fullRectPixels(printer_->resolution()); }

QSize QwiPrinter::ClientSize() const { return PaperPixels().size(); }

// Opening the object starts no job: that waits for the open member or for the first print, eject
// or drawing.
void QwiPrinter::Open() {}

void QwiPrinter::Close(bool now) {
    // Without `now` the job is left running here.
    if (now && opened) EndJob(false);
    QwiObj::Close(now);
}

void QwiPrinter::Destroy() {
    if (opened) EndJob(false);
    QwiObj::Destroy();
}

int QwiPrinter::StartJob(bool clip) {
    // Callers may ask for a job without testing for one first. For a job already open, `clip` has
    // no effect.
    if (opened) return OK;
    // A job on the PDF printer writes a file of this machine.
    if (printer_->outputFormat() == QPrinter::PdfFormat && !ServesFileMember()) return NO_MEMORY;
    // From here on each way out with an error must release the lock, or later jobs would be
    // answered as busy.
    if (!AcquirePrintLock()) return PRINTER_BUSY;
    // Copies and orientation have to reach the device before the painter begins, as they are
    // settled for the job from then on.
    printer_->setCopyCount(copies);
    printer_->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // A file name is made up only when there is none, or when the present one was made up for an
    // earlier job. A new title therefore gives a new file, while a name that came from elsewhere
    // is kept.
    if (printer_->outputFormat() == QPrinter::PdfFormat &&
        (printer_->outputFileName().isEmpty() || printer_->outputFileName() == automaticPdfFile_)) {
        QString title = printer_->docName().isEmpty() ? QString(PDF_FILE_NAME) : printer_->docName();
        // A slash would be taken as a directory: the title a/b becomes a_b.pdf in the current
        // directory.
        title.replace(u'/', u'_');
        automaticPdfFile_ = QDir::current().absoluteFilePath(title + ".pdf");
        printer_->setOutputFileName(automaticPdfFile_);
    }
    // The PDF printer opens its file itself, and would wait on a FIFO.
    if (printer_->outputFormat() == QPrinter::PdfFormat &&
        !IsReplaceableFile(QFile::encodeName(printer_->outputFileName()).toStdString())) {
        ReleasePrintLock();
        return NO_MEMORY;
    }
    // Kept in a local until it has begun, so that a failure leaves the object without a painter
    // and not marked as open.
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(printer_.get())) {
        ReleasePrintLock();
        return NO_MEMORY;
    }
    painter_ = std::move(painter);
    painter_->setFont(PrintFont());
    // From here the drawing list draws on the same page as Print.
    canvas_.SetPainter(painter_.get());
    opened = true;
    page = 1;
    // Only the open member asks for clipping. A job started by printing, ejecting or drawing is
    // not clipped until the margins are set.
    if (clip) ClipToMargins();
    return OK;
}

void QwiPrinter::EndJob(bool abort) {
    if (!opened) return;
    // Has to come before the painter ends, since ending it would complete the document.
    if (abort) printer_->abort();
    // The canvas lets go of the painter before it is deleted, so that it is not left with a
    // dangling pointer.
    canvas_.SetPainter(nullptr);
    if (painter_ && painter_->isActive()) painter_->end();
    painter_.reset();
    ReleasePrintLock();
    opened = false;
    // The next job starts at the top left. `page` keeps its last number, which can still be read
    // after the job, until StartJob sets it to 1.
    penX = penY = 0;
}

// Does not move the pen: the callers place it, because running past the bottom keeps the column
// while an eject goes back to the left.
void QwiPrinter::NewPage() {
    if (!opened) return;
    printer_->newPage();
    ++page;
}

void QwiPrinter::ClipToMargins() {
    if (!painter_) return;
    QRect paper = PaperPixels();
    // A QRect made from two points includes both corners, hence the - 1: on paper 1000 wide with a
    // right margin of 100, the last column inside is 899.
    painter_->setClipRect(QRect(QPoint(marginLeft, marginTop),
                                QPoint(paper.width() - marginRight - 1, paper.height() - marginBottom - 1)));
}

// Prints characters from the pen on, a matrix row by row, and leaves the pen behind the last one
// so that the next call goes on there. With a fixed pitch each character is drawn in its own cell;
// otherwise characters gather in `pending` and are drawn in pieces. The pen is relative to the
// margins, and the page changes when no line fits below it.
int QwiPrinter::Print(const uint8_t* value) {
    if (!value) return DOMAIN;
    uint32_t type = word_at(value, 8);
    if ((type & 0xFF) != RECORD_CHAR) return DOMAIN;
    // The high half of the word is four times the rank, so shifting by 18 gives the rank itself: 8
    // in the high half is a matrix, 2.
    uint32_t rank = type >> 18;
    if (rank > 2) return RANK;
    // The dimensions are words from offset 12 on and the characters follow them. A matrix has its
    // rows at 12 and its columns at 16; a vector is one row, and a scalar one row of one
    // character.
    uint32_t rows = rank == 2 ? word_at(value, 12) : 1;
    uint32_t columns = rank == 0 ? 1 : word_at(value, 12 + 4 * (rank - 1));
    const uint8_t* chars = value + 12 + 4 * rank;
    // Comes after the checks, so a refused value does not start a job.
    if (int rc = StartJob(false)) return rc;

    // Fetched for each call, so a font changed during the job counts from the next print.
    QFont font = PrintFont();
    painter_->setFont(font);
    painter_->setPen(textColour_);
    // Measured for the printer, not the screen, so that widths and heights are in the pixels the
    // pen moves in.
    QFontMetrics metrics(font, printer_.get());
    int usable = PaperPixels().height() - marginTop - marginBottom;
    // A line height of -1 means the font's own.
    int advance = lineHeight != -1 ? lineHeight : metrics.height();
    // Returns and new rows come back to this column and not to the margin, so a block printed at a
    // set position keeps its left edge.
    int start_column = penX;
    QString pending;
    auto write = [&](const QString& text) {
        // drawText takes the baseline, while the pen marks the top of the line; the ascent makes
        // up the difference.
        painter_->drawText(QPoint(penX + marginLeft, penY + marginTop + metrics.ascent()), text);
    };
    // Writes the pending text; `advance_pen` moves past it.
    auto flush = [&](bool advance_pen) {
        // With a fixed pitch nothing is ever pending, as those characters are drawn at once.
        if (pitch != -1 || pending.isEmpty()) return;
        write(pending);
        if (advance_pen) penX += metrics.horizontalAdvance(pending);
        pending.clear();
    };
    auto line_break = [&] {
        // The pen need not pass the text, since its column is set anew on the next line.
        flush(false);
        penX = start_column;
        penY += advance;
    };
    for (uint32_t r = 0; r < rows; ++r) {
        // Breaks between rows and not after the last one, so the pen ends behind the text.
        if (r > 0) line_break();
        for (uint32_t c = 0; c < columns; ++c) {
            uint8_t ch = chars[size_t(r) * columns + c];
            switch (ch) {
                case CHAR_RETURN: line_break(); break;
                case CHAR_LINE_FEED:
                case CHAR_LINE_FEED_2:
                    // A line feed keeps the column, so the pen must first move past the text still
                    // pending.
                    flush(true);
                    penY += advance;
                    break;
                case CHAR_LINE_START:
                    flush(false);
                    penX = 0;
                    break;
                case CHAR_NEW_PAGE:
                    // The waiting text belongs to the old page and must be drawn before the page
                    // changes.
                    flush(false);
                    penX = penY = 0;
                    NewPage();
                    break;
                case CHAR_BACKSPACE:
                case CHAR_BACKSPACE_2:
                    flush(true);
                    // Steps back one cell, or by the width of a sample text when there is no fixed
                    // pitch, since the width of the character before is not remembered. The pen
                    // stops at the left margin.
                    penX -= pitch != -1 ? pitch : metrics.horizontalAdvance(PRINTER_BACKSPACE_SAMPLE);
                    penX = std::max(penX, 0);
                    break;
                default: {
                    QString text = UnicodeOfApl(std::string(1, char(ch)));
                    if (pitch == -1) {
                        pending += text;
                        // Bounds the length of a piece. The pen moves past it and the text goes on
                        // from there.
                        if (pending.size() >= PRINTER_PIECE_LIMIT) flush(true);
                    } else {
                        // A blank draws nothing and only moves the pen.
                        if (ch != CHAR_BLANK) write(text);
                        penX += pitch;
                    }
                    break;
                }
            }
            // Pending text goes on the new page where it would have stood.
            if (penY + advance > usable) {
                NewPage();
                penY = 0;
            }
        }
    }
    // Draws what is left and moves the pen past it, so that another print continues the line.
    flush(true);
    return OK;
}

int QwiPrinter::Setup(int kind, bool method) {
    // Also guards against numbers passed on unchecked from the setup method's argument.
    if (kind != SETUP_PRINTER && kind != SETUP_PAGE) return DOMAIN;
    // The dialog shows the printer's settings, so the object's own are put there first.
    printer_->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer_->setCopyCount(copies);
    // Millimetres for one device pixel: 0.1 at 254 dots per inch.
    double mm_x = MILLIMETRES_PER_INCH / printer_->logicalDpiX();
    double mm_y = MILLIMETRES_PER_INCH / printer_->logicalDpiY();
    if (kind == SETUP_PAGE) {
        // Rounds to the nearest tenth: 12.34 becomes 123.4, with 0.5 added 123.9, cut to 123 and
        // so 12.3.
        auto step = [](double mm) { return std::trunc(mm / DIALOG_STEP_MM + 0.5) * DIALOG_STEP_MM; };
        // Full-page mode is off only while the page dialog has the margins; SetupDone turns it on
        // again.
        printer_->setFullPage(false);
        printer_->setPageMargins(QMarginsF(step(marginLeft * mm_x), step(marginTop * mm_y),
                                           step(marginRight * mm_x), step(marginBottom * mm_y)),
                                 QPageLayout::Millimeter);
    }
    // The dialog returns at once; the worker waits for it (see
    // OpenedDialog), and the answer is whether it was confirmed: the get's
    // result, or the method's.
    QDialog* dialog = kind == SETUP_PAGE ? static_cast<QDialog*>(new QPageSetupDialog(printer_.get()))
                                         : new QPrintDialog(printer_.get());
    // The two factors travel with the callback, so the margins are converted back by the same
    // numbers that converted them here.
    return setupDialog_.Show(System(), dialog, [this, kind, method, mm_x, mm_y](QDialog&, int result) {
        return SetupDone(kind, result == QDialog::Accepted, method, mm_x, mm_y);
    });
}

int QwiPrinter::SetupDone(int kind, bool confirmed, bool method, double mm_x, double mm_y) {
    // A cancelled dialog leaves the object's own fields untouched.
    if (confirmed) {
        landscape = printer_->pageLayout().orientation() == QPageLayout::Landscape;
        copies = printer_->copyCount();
        if (kind == SETUP_PAGE) {
            QMarginsF m = printer_->pageLayout().margins(QPageLayout::Millimeter);
            // Back from millimetres to whole pixels, with the fraction cut off.
            marginLeft = int(m.left() / mm_x);
            marginRight = int(m.right() / mm_x);
            marginTop = int(m.top() / mm_y);
            marginBottom = int(m.bottom() / mm_y);
            // A job in progress takes the new margins at once.
            if (opened) ClipToMargins();
        }
    }
    // Done whether confirmed or not: the printer goes back to no margins and full-page mode, on
    // which the pen and the clipping rely. The margins live on in this object's fields.
    if (kind == SETUP_PAGE) {
        printer_->setPageMargins(QMarginsF(), QPageLayout::Millimeter);
        printer_->setFullPage(true);
    }
    // A get is answered by the number itself, 1 or 0. For the method the return value is a result
    // code, so the answer is left as a pending boolean record.
    if (!method) return confirmed ? 1 : 0;
    std::vector<uint8_t> record;
    boolean_record(record, confirmed);
    SetPendingResult(std::move(record));
    return OK;
}

int QwiPrinter::SetPrinterName(const uint8_t* value) {
    char buffer[PRINTER_TEXT_LIMIT + 1];
    if (!value) return DOMAIN;
    if (int rc = ArrayToRawString(value, buffer, PRINTER_TEXT_LIMIT)) return rc;
    // The printer cannot change under an open job. A value that is not usable text gets its own
    // error first.
    if (opened) return DOMAIN;
    QString wanted = UnicodeOfApl(buffer);
    // An empty name means the default printer, or the PDF printer where there is no default.
    if (wanted.isEmpty()) {
        SelectPrinter(QPrinterInfo::defaultPrinterName());
        return OK;
    }
    for (const QString& n : PrinterNames())
        if (n.compare(wanted, Qt::CaseInsensitive) == 0) {
            // The list's own spelling is passed on, not the caller's: case is ignored in this
            // search, but SelectPrinter compares the PDF printer's name exactly.
            SelectPrinter(n);
            return OK;
        }
    // An unknown name leaves the present printer selected.
    return NO_OBJECT;
}

namespace {

// "copies" and "orientation": refused while a job is open.
constexpr auto set_job_number = IntegerSetter<QwiPrinter>([](QwiPrinter& p, int member, int32_t n) {
    if (p.opened) return DOMAIN;
    if (member == MEMBER_COPIES) {
        if (n < 1) return DOMAIN;
        p.copies = n;
        // Set on the device as well as in the field, so the two agree before a job starts.
        p.Device().setCopyCount(n);
        return OK;
    }
    // 0 is portrait and 1 is landscape.
    if (n != 0 && n != 1) return DOMAIN;
    p.landscape = n;
    p.Device().setPageOrientation(n ? QPageLayout::Landscape : QPageLayout::Portrait);
    return OK;
});

int handle_result(QwiPrinter& p, int, uint8_t* area, uint32_t) {
    return MakeIntegerScalar(area, int32_t(reinterpret_cast<uintptr_t>(&p.Device())));
}

}  // namespace

const QwiMemberTable& QwiPrinter::Members() {
    using M = QwiPrinter;
    // "pitch" and "lineheight", "size" and "extent": in the object's scale
    // units (the extent in its parent's).
    auto step_result = [](M& p, int member, uint8_t* area, uint32_t) {
        double x = 1, y = 1;
        p.Factors(x, y);
        // -1 stands for "taken from the font" and is passed through unscaled, so that it can be
        // told from a length.
        if (member == MEMBER_PITCH) return MakeFloatScalar(area, p.pitch == -1 ? -1.0 : p.pitch / x);
        return MakeFloatScalar(area, p.lineHeight == -1 ? -1.0 : p.lineHeight / y);
    };
    auto set_step = [](M& p, int member, const uint8_t* value) {
        double x = 1, y = 1;
        p.Factors(x, y);
        double n = 0;
        if (int rc = numbers(value, &n, 1)) return rc;
        // -1 is the one negative number allowed, on its way in as on its way out.
        if (n < 0 && n != -1) return DOMAIN;
        int32_t& field = member == MEMBER_PITCH ? p.pitch : p.lineHeight;
        // The pitch goes by the horizontal factor and the line height by the vertical one. Whole
        // pixels are kept: a pitch of 3 at a factor of 2.5 is stored as 7 and reads back as 2.8.
        field = n == -1 ? -1 : pixels_of(n, member == MEMBER_PITCH ? x : y);
        return OK;
    };
    auto paper_result = [](M& p, int member, uint8_t* area, uint32_t size) {
        double x = 1, y = 1;
        // The same paper for both members; only the extent is measured in the parent's units.
        p.Factors(x, y, member == MEMBER_EXTENT);
        QRect paper = p.PaperPixels();
        // Height first, then width, as in the position.
        double s[2] = {paper.height() / y, paper.width() / x};
        return MakeFloatVector(area, s, 2, size);
    };
    // Built on the first call and shared by all printers, so the routines get the object they work
    // on as an argument.
    static const QwiMemberTable
        table =
            QwiMemberTable::Of<M>(&QwiObj::Members(), {
                                                          {MEMBER_CAPTION, MemberType::Text,
                                                           [](M& p, int, uint8_t* area, uint32_t size) {
                                                               return MakeCharVector(
                                                                   area, AplOfUnicode(p.printer_->docName()).c_str(),
                                                                   size);
                                                           },
                                                           [](M& p, int, const uint8_t* value) {
                                                               char buffer[PRINTER_TEXT_LIMIT + 1];
                                                               if (!value) return DOMAIN;
                                                               if (int rc = ArrayToRawString(value, buffer,
                                                                                             PRINTER_TEXT_LIMIT))
                                                                   return rc;
                                                               // The title also names the PDF file made up by the
                                                               // next StartJob.
                                                               p.printer_->setDocName(UnicodeOfApl(buffer));
                                                               return OK;
                                                           }},
                                                          {MEMBER_PRINTERNAME, MemberType::Text,
                                                           [](M& p, int, uint8_t* area, uint32_t size) {
                                                               QString current = p.printer_->printerName();
                                                               // The PDF printer is answered by the name that
                                                               // selects it, so the value read can be set again.
                                                               if (p.printer_->outputFormat() == QPrinter::PdfFormat)
                                                                   current = PDF_PRINTER_NAME;
                                                               // With no name on the device, the system's default
                                                               // is named.
                                                               if (current.isEmpty())
                                                                   current = QPrinterInfo::defaultPrinterName();
                                                               return MakeCharVector(
                                                                   area, AplOfUnicode(current).c_str(), size);
                                                           },
                                                           [](M& p, int, const uint8_t* value) {
                                                               return p.SetPrinterName(value);
                                                           }},
                                                          {MEMBER_PRINTERS, MemberType::Nested,
                                                           [](M& p, int, uint8_t* area, uint32_t size) {
                                                               return names_result(PrinterNames(), p, area, size);
                                                           }},
                                                          {MEMBER_FONTS, MemberType::Nested,
                                                           [](M& p, int, uint8_t* area, uint32_t size) {
                                                               return names_result(QFontDatabase::families(), p, area,
                                                                                   size);
                                                           }},
                                                          {MEMBER_COPIES, MemberType::Integer,
                                                           IntegerGetter<M>([](M& p) { return p.copies; }),
                                                           set_job_number},
                                                          {MEMBER_ORIENTATION, MemberType::Integer,
                                                           IntegerGetter<M>([](M& p) { return p.landscape; }),
                                                           set_job_number},
                                                          {MEMBER_MARGIN, MemberType::Number,
                                                           [](M& p, int, uint8_t* area, uint32_t size) {
                                                               double x = 1, y = 1;
                                                               p.Factors(x, y);
                                                               // The order is left, right, top, bottom, in reading
                                                               // and setting alike.
                                                               double m[4] = {p.marginLeft / x, p.marginRight / x,
                                                                              p.marginTop / y, p.marginBottom / y};
                                                               return MakeFloatVector(area, m, 4, size);
                                                           },
                                                           [](M& p, int, const uint8_t* value) {
                                                               double x = 1, y = 1;
                                                               p.Factors(x, y);
                                                               double m[4] = {};
                                                               if (int rc = numbers(value, m, 4)) return rc;
                                                               // Kept in device pixels, so a later change of units
                                                               // alters the numbers read and not the margins on
                                                               // paper.
                                                               p.marginLeft = pixels_of(m[0], x);
                                                               p.marginRight = pixels_of(m[1], x);
                                                               p.marginTop = pixels_of(m[2], y);
                                                               p.marginBottom = pixels_of(m[3], y);
                                                               if (p.opened) p.ClipToMargins();
                                                               return OK;
                                                           }},
                                                          {MEMBER_POSITION, MemberType::Number,
                                                           [](M& p, int, uint8_t* area, uint32_t size) {
                                                               double x = 1, y = 1;
                                                               p.Factors(x, y);
                                                               // Row before column: the vertical place comes first.
                                                               double at[2] = {p.penY / y, p.penX / x};
                                                               return MakeFloatVector(area, at, 2, size);
                                                           },
                                                           [](M& p, int, const uint8_t* value) {
                                                               double x = 1, y = 1;
                                                               p.Factors(x, y);
                                                               double at[2] = {};
                                                               // A bad value returns here, before either coordinate
                                                               // is changed.
                                                               if (int rc = numbers(value, at, 2)) return rc;
                                                               p.penY = pixels_of(at[0], y);
                                                               p.penX = pixels_of(at[1], x);
                                                               return OK;
                                                           }},
                                                          {MEMBER_PITCH, MemberType::Number, step_result, set_step},
                                                          {MEMBER_LINEHEIGHT, MemberType::Number, step_result,
                                                           set_step},
                                                          {MEMBER_SIZE, MemberType::Number, paper_result},
                                                          {MEMBER_EXTENT, MemberType::Number, paper_result},
                                                          {MEMBER_PAGE, MemberType::Integer,
                                                           IntegerGetter<M>([](M& p) { return p.page; })},
                                                          {MEMBER_HANDLE, MemberType::Integer, &handle_result},
                                                          {MEMBER_HDC, MemberType::Integer, &handle_result},
                                                          {MEMBER_FONT},
                                                          {.id = MEMBER_COLOUR,
                                                           .set =
                                                               [](M& p, int, const uint8_t* value) {
                                                                   int32_t first = COLOUR_NOT_GIVEN,
                                                                           second = COLOUR_NOT_GIVEN;
                                                                   if (!value) return DOMAIN;
                                                                   if (int rc = p.StoreColours(value, first, second))
                                                                       return rc;
                                                                   // Text has one colour, the first. The second is read
                                                                   // but not used, and when the first is not given the
                                                                   // old colour stays.
                                                                   if (first == COLOUR_NOT_GIVEN) return OK;
                                                                   // A negative number stands for the default, black.
                                                                   // The new colour counts from the next Print, which
                                                                   // sets the pen.
                                                                   p.textColour_ = first < 0 ? QColor(Qt::black)
                                                                                             : ColourOfNumber(first);
                                                                   return OK;
                                                               }},
                                                          {MEMBER_SCALE},
                                                          {MEMBER_UNITS},
                                                          {.id = MEMBER_OPEN,
                                                           .get =
                                                               [](M& p, int, uint8_t* area, uint32_t) {
                                                                   // With a job already open this succeeds and changes
                                                                   // nothing.
                                                                   if (int rc = p.StartJob(true)) return rc;
                                                                   return MakeEmptyMatrix(area);
                                                               }},
                                                          {.id = MEMBER_CLOSE,
                                                           .get =
                                                               ActionGetter<M>([](M& p) {
                                                                   p.EndJob(false);
                                                                   // EndJob returns early when no job is open, so a
                                                                   // position set without a job is cleared here.
                                                                   p.penX = p.penY = 0;
                                                               })},
                                                          {MEMBER_EJECT, MemberType::Any,
                                                           [](M& p, int, uint8_t* area, uint32_t) {
                                                               // Without a job, one is started on page 1 and the
                                                               // eject then goes on to page 2.
                                                               if (int rc = p.StartJob(false)) return rc;
                                                               p.NewPage();
                                                               p.penX = p.penY = 0;
                                                               return MakeEmptyMatrix(area);
                                                           }},
                                                          {MEMBER_ABORT, MemberType::Any,
                                                           ActionGetter<M>([](M& p) { p.EndJob(true); })},
                                                          {MEMBER_PRINT, MemberType::Any, nullptr,
                                                           [](M& p, int, const uint8_t* value) {
                                                               return p.Print(value);
                                                           }},
                                                          {.id = MEMBER_DRAW,
                                                           .set =
                                                               [](M& p, int member, const uint8_t* value) {
                                                                   if (!p.draw_) return NOT_AVAILABLE;
                                                                   // Drawing starts a job of its own when needed,
                                                                   // unclipped, because the canvas has no painter
                                                                   // without one.
                                                                   if (!p.opened)
                                                                       if (int rc = p.StartJob(false)) return rc;
                                                                   return SetDrawMember(p, member, value);
                                                               }},
                                                          {MEMBER_JOB, MemberType::Any,
                                                           [](M& p, int, uint8_t*, uint32_t) {
                                                               p.printer_->setCopyCount(p.copies);
                                                               return p.setupDialog_.Show(
                                                                   p.System(), new QPrintDialog(p.printer_.get()),
                                                                   [&p](QDialog&, int result) {
                                                                       // The answer is whether the dialog was confirmed.
                                                                       // Only then is the number of copies taken over; this
                                                                       // dialog's other settings are not copied into the
                                                                       // object.
                                                                       if (result != QDialog::Accepted) return 0;
                                                                       p.copies = p.printer_->copyCount();
                                                                       p.printer_->setCopyCount(p.copies);
                                                                       return 1;
                                                                   });
                                                           }},
                                                          {MEMBER_SETUP, MemberType::Any,
                                                           [](M& p, int, uint8_t*, uint32_t) {
                                                               return p.Setup(SETUP_PRINTER, false);
                                                           },
                                                           [](M& p, int, const uint8_t* value) {
                                                               // The printer dialog is the default, both without a
                                                               // value and for an empty one.
                                                               int32_t kind = SETUP_PRINTER;
                                                               if (value) {
                                                                   uint32_t count = 0;
                                                                   // Room for two numbers although one is wanted, so
                                                                   // that a pair is seen and refused as LENGTH.
                                                                   int32_t n[2] = {};
                                                                   if (int rc = GetArrayIntegers(value, n, 2, &count))
                                                                       return rc;
                                                                   if (count > 1) return LENGTH;
                                                                   if (count == 1) kind = n[0];
                                                               }
                                                               // `true` marks a method call, whose answer SetupDone
                                                               // leaves as a pending result; the get above passes
                                                               // `false`.
                                                               return p.Setup(kind, true);
                                                           }},
                                                      });
    return table;
}
