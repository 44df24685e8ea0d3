// The rich-edit class: "RichEdit" (class 29, QwiRichEdit), a multi-line
// text control with character formats (colour, font, bold, italic,
// underline, strike-out, protected) and paragraph formats (alignment,
// bullets, indents, tab stops).  APL code reads and writes the whole text
// or the selection as plain text or as rich text (RTF, through the one
// reader and writer of frontend/session/rtf_text.h), maps positions to
// lines, prints, and saves and loads text or rich-text files.
//
// Positions, lengths and line numbers count a line end as one character and
// start at 0; a line is a paragraph (a line end ends it).  Only the user's
// edits raise "onChange"; text and formats set by APL code do not.  Rich
// text given by APL code is outside input: text that is not rich text, or
// whose groups do not close, is refused (the selection's rich text is then
// taken as plain text).
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <functional>

#include "frontend/guisys/qwi_dialogs.h"
#include "frontend/guisys/qwi_viewport.h"
#include "frontend/guisys/qwi_visbase.h"

class QTextEdit;

namespace kovawin {

inline constexpr int CLASS_RICH_EDIT = 29;

// The dialogs' filters: text files, rich-text files, all files.
inline constexpr const char* TEXT_FILES_FILTER = "Text files (*.txt)";
inline constexpr const char* RICH_TEXT_FILES_FILTER = "Rich Text files (*.rtf)";
inline constexpr const char* ALL_FILES_FILTER = "All files (*)";

}  // namespace kovawin

class QwiRichEdit : public QwiVisctrl {
public:
    QwiRichEdit(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    ~QwiRichEdit() override;
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    bool WidgetEvent(QObject* watched, QEvent* event) override;
    void Destroy() override;
    void ApplyColours(int32_t fore, int32_t back) override;
    QWidget* FontWidget() const override;

    QTextEdit* editor = nullptr;

private:
    int Style() const;
    void SetStyle(int32_t style);
    // Changes made for APL code: no "onChange" for them.
    void Quietly(const std::function<void()>& change);
    // Replaces the whole content by text in the control's own format.
    void SetPlainText(const QString& text);
    // The whole content or the selection as rich text.
    QByteArray RichText(bool selection) const;
    // Replaces the whole content or the selection by rich text; false when
    // the bytes are not rich text.
    bool SetRichText(const QByteArray& rtf, bool selection);
    int SetSelectionStyle(const uint8_t* value);
    int SetSelectionParagraph(int member, const uint8_t* value);
    int SetSelectionFont(const uint8_t* value);
    int MapLines(int member, const uint8_t* value);
    int Print(const QString& title);
    // An empty name asks for the file in a dialog that the worker waits
    // for (see OpenedDialog).
    int Save(const uint8_t* value);
    int Load(const uint8_t* value);
    QFileDialog* FileDialog(QFileDialog::AcceptMode mode, const QStringList& filters);
    int SaveTo(const QString& path, int type);
    int LoadFrom(const QString& path);
    // Pixels of the control per point.
    double PixelsPerPoint() const;
    // The user may not edit protected text: while the selection holds a
    // protected character, or the caret follows one (typing there would
    // add to it, Backspace would remove it), the control takes no edits;
    // a key that deletes forward into protected text is swallowed.
    void GuardProtectedText();
    bool DeletesProtectedText(QEvent* event) const;

    int alignment_ = 0;
    bool wrap_ = false;
    bool enterInserts_ = false;
    bool verticalBar_ = false;
    bool horizontalBar_ = false;
    bool barsAlways_ = false;
    bool selectionShown_ = false;
    bool readOnly_ = false;
    int limit_ = 0;
    OpenedDialog fileDialog_;
    bool settingFromApl_ = false;
    // The last edit: where, and how many characters it added.
    int editAt_ = 0;
    int editAdded_ = 0;
    // The selection last reported by "onSelChange": anchor and position.
    int lastAnchor_ = 0;
    int lastPosition_ = 0;
    // Carries the selection's character format to and from font values.
    QWidget* selFont_ = nullptr;
    bool fontIsSelection_ = false;
    ViewportMouse* mouse_ = nullptr;
};
