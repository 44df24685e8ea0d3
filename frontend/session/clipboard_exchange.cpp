// Clipboard exchange of text and arrays.
#include "frontend/session/clipboard_exchange.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "common/char_tables.h"
#include "common/message_format.h"
#include "common/textforms/array_image.h"
#include "common/textforms/text_forms.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"

namespace kovawin {

namespace {

// Moves text and APL arrays between the front end and the system clipboard, and turns arrays into
// expressions that can be typed. An outgoing array goes on the clipboard as its record at once;
// the task's worker then renders it, and a step queued to the GUI thread adds HTML and text.
// Incoming data is either a finished record, taken as it stands, or SYLK, CSV or text, which the
// converter turns into an image that append_record rewrites as a record. ExpressionWriter walks
// records through RecordView, which checks no bounds, so check_array_record has to pass first.
constexpr char16_t BYTE_ORDER_MARK = 0xFEFF;
constexpr size_t UTF16_MARK_BYTES = 2;

// The HTML of the clipboard form without the description lines before
// its document (Qt writes its own).
QString html_of_rendering(const std::vector<uint8_t>& bytes) {
    QByteArray text(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    // When the marker is not found the whole text is used, so a rendering without description
    // lines still gets through.
    qsizetype at = text.indexOf("<html>");
    return QString::fromUtf8(at >= 0 ? text.mid(at) : text);
}

}  // namespace

void PutUnicodeOnClipboard(const QString& text) { QApplication::clipboard()->setText(text); }

QString GetUnicodeFromClipboard() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return {};
    QString text = data->text();
    // Left in place, the mark would become the first character of the pasted text, or of the first
    // cell when GetArrayFromClipboard reads plain text through here.
    if (text.startsWith(QChar(BYTE_ORDER_MARK))) text.remove(0, 1);
    return text;
}

bool ClipboardHasUnicode() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// Skips the first two bytes without looking at them and joins the rest in pairs, low byte first.
// An odd last byte is dropped: 7 bytes give two characters, from bytes 2-3 and 4-5.
QString UnicodeOfRendering(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < UTF16_MARK_BYTES) return {};
    QString text;
    text.reserve(qsizetype((bytes.size() - UTF16_MARK_BYTES) / 2));
    for (size_t i = UTF16_MARK_BYTES; i + 1 < bytes.size(); i += 2)
        text += QChar(char16_t(bytes[i] | (bytes[i + 1] << 8)));
    return text;
}

// Returns before any rendering exists. With a task, `done` is called even when the clipboard has
// moved on to other data, and it reports the Unicode rendering alone: a failed HTML rendering
// merely leaves the HTML out.
void PutArrayOnClipboard(const std::vector<uint8_t>& record, APLTask* task, std::function<void(int)> done) {
    QByteArray block(reinterpret_cast<const char*>(record.data()), qsizetype(record.size()));
    auto* data = new QMimeData;
    data->setData(ARRAY_MIME_TYPE, block);
    // The clipboard takes ownership of the QMimeData, so it must not be deleted or changed here
    // afterwards.
    QApplication::clipboard()->setMimeData(data);
    if (!task) {
        if (done) done(0);
        return;
    }
    // The worker renders a copy of the record; the renderings join the
    // record on the clipboard only while it still holds that record.
    task->PostErrand([task, copy = record, block, done] {
        // This runs after the caller may have returned, so `copy` keeps the bytes alive where the
        // `record` reference could dangle.
        ArrayText html = task->array_text_form(copy.data(), CLIPBOARD_FORM_HTML);
        ArrayText text = task->array_text_form(copy.data(), CLIPBOARD_FORM_UNICODE);
        PostToGuiThread([html = std::move(html), text = std::move(text), block, done] {
            const QMimeData* now = QApplication::clipboard()->mimeData();
            if (now && now->data(ARRAY_MIME_TYPE) == block) {
                // setMimeData replaces the whole content, so a fresh object has to carry the
                // record again beside the renderings.
                auto* data = new QMimeData;
                data->setData(ARRAY_MIME_TYPE, block);
                if (html.code == 0) data->setHtml(html_of_rendering(html.text));
                if (text.code == 0) data->setText(UnicodeOfRendering(text.text));
                QApplication::clipboard()->setMimeData(data);
            }
            if (done) done(text.code == RENDER_BUSY_CODE ? 0 : text.code);
        });
    });
}

namespace {

using textforms::ArrayImage;

constexpr int EXPRESSION_DOMAIN = textforms::FORM_DOMAIN;
constexpr int EXPRESSION_TOO_LONG = textforms::FORM_WS_FULL;
constexpr uint64_t RECORD_ALIGNMENT = 8;

// Appends the record of an array image (the converter's 64-bit layout) in
// the link's record form: 32-bit words, integers outside 32 bits as
// floats, Booleans from bit 31 of each word.
bool append_record(const ArrayImage& a, std::vector<uint8_t>& out) {
    using namespace textforms;
    unsigned rank = a.rank();
    uint64_t n = a.count();
    // Bounds the count before sizes are computed from it. A false return, here or in a nested
    // item, can leave `out` partly extended, so the caller has to discard it.
    if (n > RECORD_SIZE_LIMIT || rank > RECORD_MAX_RANK) return false;
    uint8_t type = RECORD_NESTED;
    if (a.is_char()) {
        type = RECORD_CHAR;
    } else if (a.type() == IMAGE_BOOL) {
        type = RECORD_BOOL;
    } else if (a.is_numeric()) {
        type = RECORD_INT;
        // One value that is not a 32-bit integer turns the whole array into floats: 2147483648
        // comes back from the int32_t cast as -2147483648 and differs. An empty numeric array
        // never enters the loop and stays an integer record.
        for (uint64_t i = 0; i < n && type == RECORD_INT; ++i) {
            int64_t v = 0;
            if (a.type() == IMAGE_FLOAT || !a.integer(i, v) || v != int64_t(int32_t(v))) type = RECORD_FLOAT;
        }
    } else if (!a.is_nested()) {
        return false;
    }
    // The start is kept as an index because a resize may move the buffer. It is non-zero for a
    // nested item, which is appended behind its parent.
    size_t at = out.size();
    uint64_t header = RECORD_HEADER_BYTES + 4 * uint64_t(rank);
    uint64_t data = record_data_bytes(type, n);
    out.resize(at + header + data, 0);
    // The high half holds four times the rank, which is the byte length of the shape: 8 for a
    // matrix. RecordView::rank divides it by 4 again.
    store_le32(out.data() + at + RECORD_TYPE, uint32_t(type) | uint32_t(4 * rank) << 16);
    for (unsigned k = 0; k < rank; ++k) store_le32(out.data() + at + RECORD_SHAPE + 4 * k, uint32_t(a.shape(k)));
    uint8_t* d = out.data() + at + header;
    for (uint64_t i = 0; i < n; ++i) {
        switch (type) {
        case RECORD_CHAR: d[i] = a.character(i); break;
        case RECORD_BOOL:
            // Element 0 is the top bit of a little-endian word, hence in its last byte. For i = 9
            // the bit is 31 - 9 = 22, which is bit 6 of byte 2.
            if (a.number(i) != 0) d[4 * (i / 32) + (31 - i % 32) / 8] |= uint8_t(1u << ((31 - i % 32) % 8));
            break;
        case RECORD_INT: {
            int64_t v = 0;
            a.integer(i, v);
            store_le32(d + 4 * i, uint32_t(int32_t(v)));
            break;
        }
        case RECORD_FLOAT: {
            double x = a.number(i);
            uint64_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            store_le64(d + 8 * i, bits);
            break;
        }
        default: break;
        }
    }
    if (type == RECORD_NESTED) {
        for (uint64_t i = 0; i < n; ++i) {
            // Pads with zeros up to the next multiple of 8, so a size of 44 becomes 48, and the
            // item starts there. `d` may be stale from here on, so the offset is stored through
            // out.data().
            out.resize((out.size() + RECORD_ALIGNMENT - 1) / RECORD_ALIGNMENT * RECORD_ALIGNMENT, 0);
            uint64_t offset = out.size() - at;
            if (offset > RECORD_SIZE_LIMIT) return false;
            store_le32(out.data() + at + header + 4 * i, uint32_t(offset));
            if (!append_record(a.item(i), out)) return false;
        }
    }
    if (out.size() - at > RECORD_SIZE_LIMIT) return false;
    // Written last because nested items have extended the record by now, and the total covers them
    // too.
    store_le32(out.data() + at + RECORD_TOTAL, uint32_t(out.size() - at));
    return true;
}

// A record checked by check_array_record, read.
struct RecordView {
    // Not owned: the bytes must outlive this view and the views that item() makes from it.
    const uint8_t* r;
    uint8_t type() const { return r[RECORD_TYPE]; }
    unsigned rank() const { return load_le16(r + RECORD_RANK_FIELD) / 4; }
    uint64_t shape(unsigned k) const { return load_le32(r + RECORD_SHAPE + 4 * k); }
    uint64_t count() const {
        uint64_t n = 1;
        // A scalar has no axes, so the product stays 1.
        for (unsigned k = 0; k < rank(); ++k) n *= shape(k);
        return n;
    }
    const uint8_t* data() const { return r + RECORD_HEADER_BYTES + 4 * uint64_t(rank()); }
    // Offsets count from the start of the containing record, not of the outermost one, as
    // append_record stores them.
    RecordView item(uint64_t i) const { return {r + load_le32(data() + 4 * i)}; }
};

// Text in the 8-bit code the converter reads; its line ends as they are.
QByteArray ansi_text(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    // Gives one byte per UTF-16 unit. Line ends bypass the character tables because the converter
    // needs them to find the rows.
    for (QChar c : text)
        bytes.push_back(c == u'\r' || c == u'\n' ? char(c.unicode()) : char(AplToAnsi(AplOfChar(c))));
    return bytes;
}

bool printable(QChar c) { return c.unicode() >= 0x20 && c.unicode() != 0x7F; }

// Writes the expressions of arrays; fails on a value without one or when
// the text grows past its limit.
struct ExpressionWriter {
    QString out;
    int code = 0;

    // Tested after text has been added, so `out` can pass the limit by the last piece. Once `code`
    // is set it stays set, and the callers stop.
    bool room() {
        if (out.size() > ARRAY_EXPRESSION_LIMIT) code = EXPRESSION_TOO_LONG;
        return code == 0;
    }

    bool number(const RecordView& a, uint64_t i) {
        char buffer[40];
        std::to_chars_result r;
        if (a.type() == RECORD_FLOAT) {
            uint64_t bits = load_le64(a.data() + 8 * i);
            double x;
            std::memcpy(&x, &bits, sizeof x);
            if (!std::isfinite(x)) {
                code = EXPRESSION_DOMAIN;
                return false;
            }
            // Gives the shortest digits that read back as the same double, 24 characters at most,
            // so the buffer is large enough.
            r = std::to_chars(buffer, buffer + sizeof buffer, x);
        } else if (a.type() == RECORD_BOOL) {
            r = std::to_chars(buffer, buffer + sizeof buffer, (load_le32(a.data() + 4 * (i / 32)) >> (31 - i % 32)) & 1);
        } else {
            r = std::to_chars(buffer, buffer + sizeof buffer, int32_t(load_le32(a.data() + 4 * i)));
        }
        // APL writes a negative sign as a high minus and needs no plus in an exponent: -1.5e-07
        // becomes ¯1.5E¯07 and 1e+20 becomes 1E20.
        for (const char* p = buffer; p != r.ptr; ++p) {
            if (*p == '-') out += u'¯';
            else if (*p == 'e') out += u'E';
            else if (*p != '+') out += QChar(*p);
        }
        return room();
    }

    // The characters of `a` as a vector (a scalar when `scalar`); true when
    // written as one quoted string.
    bool characters(const RecordView& a, bool scalar) {
        uint64_t n = a.count();
        QString text;
        text.reserve(qsizetype(n));
        for (uint64_t i = 0; i < n; ++i) text += UnicodeOfAplCode(a.data()[i]);
        auto quoted = [](const QString& run) { return u'\'' + QString(run).replace(u'\'', QStringLiteral("''")) + u'\''; };
        bool plain = std::all_of(text.begin(), text.end(), printable);
        // A single quoted character is a scalar in APL, so a one-element vector needs the comma to
        // keep its shape.
        if (n == 1 && !scalar) out += u',';
        if (plain) {
            out += quoted(text);
            return n != 1 || scalar;
        }
        // Control characters cannot be typed in a line: runs of them are
        // written as their code points.
        for (qsizetype i = 0; i < text.size();) {
            // Finds the end of a run of one kind. The text ab, line feed, cd gives three runs,
            // written as 'ab',(⎕UCS 10),'cd'.
            qsizetype j = i;
            bool run = printable(text[i]);
            while (j < text.size() && printable(text[j]) == run) ++j;
            bool whole = i == 0 && j == text.size();
            if (i > 0) out += u',';
            if (run) {
                out += quoted(text.mid(i, j - i));
            } else {
                // APL functions take everything to their right, so without brackets ⎕UCS would
                // also swallow the runs that follow. A text of control characters alone has
                // nothing after it and needs none.
                out += whole ? "⎕UCS " : "(⎕UCS ";
                for (qsizetype k = i; k < j; ++k) out += (k > i ? " " : "") + QString::number(text[k].unicode());
                if (!whole) out += u')';
            }
            i = j;
        }
        return false;
    }

    // Writes an expression for `a`; `item` when it stands in a strand,
    // where anything but one number or one quoted string is bracketed.
    bool array(const RecordView& a, bool item) {
        unsigned rank = a.rank();
        uint64_t n = a.count();
        uint8_t type = a.type();
        if (type != RECORD_BOOL && type != RECORD_INT && type != RECORD_FLOAT && type != RECORD_CHAR &&
            type != RECORD_NESTED) {
            code = EXPRESSION_DOMAIN;
            return false;
        }
        if (load_le32(a.r + RECORD_TYPE) == OVERLAY_TYPE_WORD && n == 0 &&
            load_le32(a.r + RECORD_TOTAL) >= OVERLAY_MIN_TOTAL) {
            code = EXPRESSION_DOMAIN;  // a payload, not an array
            return false;
        }
        // Whether brackets are needed is known only once the value is written, so its start is
        // kept for inserting the left one.
        qsizetype start = out.size();
        bool token = false;
        if (rank >= 2) {
            // A matrix of 2 rows and 3 columns starts with 2 3⍴ and its elements follow in ravel
            // order.
            for (unsigned axis = 0; axis < rank; ++axis) out += (axis ? " " : "") + QString::number(a.shape(axis));
            out += u'⍴';
        } else if (rank == 1 && n == 0 && type == RECORD_NESTED) {
            out += "0⍴";
        }
        if (type == RECORD_CHAR) {
            // With a shape in front, even a single quoted string is no longer one token, hence the
            // rank test.
            token = characters(a, rank == 0) && rank < 2;
        } else if (type == RECORD_NESTED) {
            if (n == 0) {
                out += "⊂⍬";
            } else {
                // A nested scalar is its enclosed item. One item alone would not form a strand, so
                // a one-element array is written as ,⊂ and the item.
                if (rank == 0) out += u'⊂';
                else if (n == 1) out += ",⊂";
                for (uint64_t i = 0; i < n; ++i) {
                    if (i) out += u' ';
                    if (!array(a.item(i), true)) return false;
                }
            }
        } else if (n == 0) {
            out += rank >= 2 ? "0" : "⍬";
        } else {
            if (n == 1 && rank == 1) out += u',';
            for (uint64_t i = 0; i < n; ++i) {
                if (i) out += u' ';
                if (!number(a, i)) return false;
            }
            // Only a scalar may stand bare in a strand: the items 5 and 1 2 are written 5 (1 2),
            // since 5 1 2 would be a simple vector.
            token = rank == 0;
        }
        if (item && !token) {
            out.insert(start, u'(');
            out += u')';
        }
        return room();
    }
};

}  // namespace

int GetArrayFromClipboard(std::vector<uint8_t>& record, std::string* message) {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data) return CLIPBOARD_NOTHING_USABLE;
    if (data->hasFormat(ARRAY_MIME_TYPE)) {
        QByteArray block = data->data(ARRAY_MIME_TYPE);
        // The block is copied unchecked; ArrayExpression checks it before reading.
        record.assign(block.begin(), block.end());
        return 0;
    }
    // SYLK is 8-bit text as it stands; CSV and plain text come as Unicode
    // and go to the converter in the host code it reads.
    QByteArray bytes;
    int form = textforms::FORM_UNKNOWN;
    if (data->hasFormat(SYLK_MIME_TYPE)) {
        bytes = data->data(SYLK_MIME_TYPE);
        form = textforms::FORM_SYLK;
    }
    // An empty SYLK block has already set `form`, so it passes over CSV and falls back to plain
    // text only.
    if (form == textforms::FORM_UNKNOWN && data->hasFormat(CSV_MIME_TYPE)) {
        bytes = ansi_text(QString::fromUtf8(data->data(CSV_MIME_TYPE)));
        form = textforms::FORM_CSV;
    } else if ((form == textforms::FORM_UNKNOWN || bytes.isEmpty()) && data->hasText()) {
        bytes = ansi_text(GetUnicodeFromClipboard());
        form = textforms::FORM_TSV;
    }
    if (form == textforms::FORM_UNKNOWN) return CLIPBOARD_NOTHING_USABLE;
    return ArrayFromTextForm(reinterpret_cast<const uint8_t*>(bytes.constData()), uint64_t(bytes.size()), form, record,
                             message);
}

int ArrayFromTextForm(const uint8_t* bytes, uint64_t length, int form, std::vector<uint8_t>& record,
                      std::string* message) {
    std::vector<uint8_t> image;
    textforms::FormStatus status = textforms::import_text_form(bytes, length, form, image);
    if (!status.ok()) {
        if (message) *message = status.message;
        return int(status.code);
    }
    std::vector<uint8_t> made;
    // The record is built aside, so the caller's `record` keeps its old content on failure.
    if (image.empty() || !append_record(ArrayImage(image.data()), made)) return textforms::FORM_SYSTEM_LIMIT;
    record = std::move(made);
    return 0;
}

// Plain text does not count here, although GetArrayFromClipboard would convert it.
bool ClipboardHasArrayData() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && (data->hasFormat(ARRAY_MIME_TYPE) || data->hasFormat(SYLK_MIME_TYPE) ||
                    data->hasFormat(CSV_MIME_TYPE));
}

QString ArrayExpression(const std::vector<uint8_t>& record, int& code) {
    if (check_array_record(record.data(), record.size()) != nullptr) {
        code = EXPRESSION_DOMAIN;
        return {};
    }
    ExpressionWriter writer;
    // The result can be ignored because each failing path sets `code`; text written up to then is
    // dropped.
    writer.array(RecordView{record.data()}, false);
    code = writer.code;
    return code ? QString() : writer.out;
}

QString ClipboardArrayExpression(QString& failure) {
    failure.clear();
    std::vector<uint8_t> record;
    std::string message;
    int code = GetArrayFromClipboard(record, &message);
    // Nothing usable is not reported as a failure: both texts stay empty.
    if (code == CLIPBOARD_NOTHING_USABLE) return {};
    if (code != 0) {
        failure = QString(PASTE_ARRAY_FAILURE)
                      .arg(message.empty() ? QString(PASTE_ARRAY_UNREADABLE).arg(code) : UnicodeOfHost(message));
        return {};
    }
    QString expression = ArrayExpression(record, code);
    if (code != 0)
        failure = QString(PASTE_ARRAY_FAILURE)
                      .arg(code == EXPRESSION_TOO_LONG ? PASTE_ARRAY_TOO_LONG : PASTE_ARRAY_NO_EXPRESSION);
    return expression;
}

}  // namespace kovawin
