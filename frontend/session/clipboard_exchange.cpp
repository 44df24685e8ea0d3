// Clipboard exchange of text and arrays.
#include "frontend/session/clipboard_exchange.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>

#include "frontend/app/task.h"

namespace kovawin {

namespace {

constexpr char16_t BYTE_ORDER_MARK = 0xFEFF;
constexpr size_t UTF16_MARK_BYTES = 2;

// The HTML of the clipboard form without the description lines before
// its document (Qt writes its own).
QString html_of_rendering(const std::vector<uint8_t>& bytes) {
    QByteArray text(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    qsizetype at = text.indexOf("<html>");
    return QString::fromUtf8(at >= 0 ? text.mid(at) : text);
}

}  // namespace

void PutUnicodeOnClipboard(const QString& text) { QApplication::clipboard()->setText(text); }

QString GetUnicodeFromClipboard() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return {};
    QString text = data->text();
    if (text.startsWith(QChar(BYTE_ORDER_MARK))) text.remove(0, 1);
    return text;
}

bool ClipboardHasUnicode() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

QString UnicodeOfRendering(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < UTF16_MARK_BYTES) return {};
    QString text;
    text.reserve(qsizetype((bytes.size() - UTF16_MARK_BYTES) / 2));
    for (size_t i = UTF16_MARK_BYTES; i + 1 < bytes.size(); i += 2)
        text += QChar(char16_t(bytes[i] | (bytes[i + 1] << 8)));
    return text;
}

void PutArrayOnClipboard(const std::vector<uint8_t>& record, APLTask* task, std::function<void(int)> done) {
    QByteArray block(reinterpret_cast<const char*>(record.data()), qsizetype(record.size()));
    auto* data = new QMimeData;
    data->setData(ARRAY_MIME_TYPE, block);
    QApplication::clipboard()->setMimeData(data);
    if (!task) {
        if (done) done(0);
        return;
    }
    // The worker renders a copy of the record; the renderings join the
    // record on the clipboard only while it still holds that record.
    task->PostErrand([task, copy = record, block, done] {
        ArrayText html = task->array_text_form(copy.data(), CLIPBOARD_FORM_HTML);
        ArrayText text = task->array_text_form(copy.data(), CLIPBOARD_FORM_UNICODE);
        PostToGuiThread([html = std::move(html), text = std::move(text), block, done] {
            const QMimeData* now = QApplication::clipboard()->mimeData();
            if (now && now->data(ARRAY_MIME_TYPE) == block) {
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

int GetArrayFromClipboard(std::vector<uint8_t>& record) {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(ARRAY_MIME_TYPE)) return CLIPBOARD_NOTHING_USABLE;
    QByteArray block = data->data(ARRAY_MIME_TYPE);
    record.assign(block.begin(), block.end());
    return 0;
}

bool ClipboardHasArrayData() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && (data->hasFormat(ARRAY_MIME_TYPE) || data->hasFormat(SYLK_MIME_TYPE) ||
                    data->hasFormat(CSV_MIME_TYPE));
}

}  // namespace kovawin
