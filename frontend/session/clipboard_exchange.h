// Clipboard exchange: APL text and arrays leave and enter the front end
// through the system clipboard.  Text goes as Unicode text.  An array goes
// three ways at once, so that APL, spreadsheets and browsers each take the
// richest form they understand: its own record as "Kova Array", as HTML and
// as Unicode text; the two renderings are made by the array's task.
//
// Qt names clipboard formats by MIME type: "Kova Array", "Csv" and SYLK
// have none of their own, so they travel as the types below.  GUI thread
// only; the renderings are asked of the task's worker and put on the
// clipboard when they come back, the record goes on at once.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QMimeData;

namespace kovawin {

class APLTask;

inline constexpr const char* ARRAY_MIME_TYPE = "application/x-kova-array";
inline constexpr const char* CSV_MIME_TYPE = "text/csv";
inline constexpr const char* SYLK_MIME_TYPE = "application/x-sylk";
inline constexpr const char* HTML_MIME_TYPE = "text/html";

// Text forms the task renders an array in.
inline constexpr int CLIPBOARD_FORM_HTML = 8;
inline constexpr int CLIPBOARD_FORM_UNICODE = 6;
// The task's answer when it cannot render at that moment: the clipboard
// then holds the record alone.
inline constexpr int RENDER_BUSY_CODE = 84;
// Interpreter error numbers of the clipboard operations.
inline constexpr int CLIPBOARD_NOTHING_USABLE = 28;
inline constexpr int CLIPBOARD_FAILURE = 68;

// Unicode text on the clipboard, and the clipboard's Unicode text without
// a leading byte-order mark (empty when it holds none).
void PutUnicodeOnClipboard(const QString& text);
QString GetUnicodeFromClipboard();
bool ClipboardHasUnicode();

// Puts the record on the clipboard as "Kova Array" and has `task` render
// it as HTML and Unicode text; `done` (when given) runs on the GUI thread
// with the result of the Unicode rendering (busy counts as 0) once the
// renderings are on the clipboard.  Without a task only the record goes.
void PutArrayOnClipboard(const std::vector<uint8_t>& record, APLTask* task,
                         std::function<void(int)> done = nullptr);
// The richest array on the clipboard: the "Kova Array" block as it
// stands, else SYLK, else CSV, else plain text (tab-separated) parsed by
// the array text-form converter (an empty SYLK block with text beside it
// gives the text's array).  0 and the record; CLIPBOARD_NOTHING_USABLE
// when none of them is there; the converter's error number otherwise,
// with its message in `message` when one is given.
int GetArrayFromClipboard(std::vector<uint8_t>& record, std::string* message = nullptr);
// The array of text in one of the array text forms (8-bit bytes, as a
// file holds them), read by the array text-form converter: 0 and the
// record, or the converter's error number with its message (8-bit text)
// in `message` when one is given.
int ArrayFromTextForm(const uint8_t* bytes, uint64_t length, int form, std::vector<uint8_t>& record,
                      std::string* message = nullptr);
// Whether "Kova Array", SYLK or CSV data is on the clipboard.
bool ClipboardHasArrayData();

// An APL expression whose value is the array of `record` (shape, ravel,
// nesting), to be typed at the prompt.  A record that is not sound, a
// value that has no such expression (an object reference, a number that is
// not finite) or one longer than ARRAY_EXPRESSION_LIMIT characters gives
// an empty text and a non-zero `code`.
inline constexpr int ARRAY_EXPRESSION_LIMIT = 200000;
inline constexpr int ARRAY_EXPRESSION_DEPTH = 32;
inline constexpr const char* PASTE_ARRAY_CAPTION = "Paste as Arra&y";
inline constexpr const char* PASTE_ARRAY_FAILURE = "Could not paste the clipboard as an array - %1";
inline constexpr const char* PASTE_ARRAY_TOO_LONG = "the array is too large to type";
inline constexpr const char* PASTE_ARRAY_NO_EXPRESSION = "the array cannot be written as an expression";
inline constexpr const char* PASTE_ARRAY_UNREADABLE = "the data cannot be read as an array (error %1)";
QString ArrayExpression(const std::vector<uint8_t>& record, int& code);
// The expression of the clipboard's array, or an empty text and the
// reason in `failure` (empty too when the clipboard holds nothing usable).
QString ClipboardArrayExpression(QString& failure);

// The Unicode rendering of a task as text: UTF-16 little-endian after its
// two-byte byte-order mark.
QString UnicodeOfRendering(const std::vector<uint8_t>& bytes);

}  // namespace kovawin
