// The edit class: "Edit" (class 7, QwiEdit), a text field that becomes a
// multi-line field by its style bits (word wrap, scroll bars, Enter and Tab
// inserting themselves).  Its text crosses with a carriage return for each
// line end, and character positions count a line end as one character.
// Only the user's edits raise "onChange"; text set by APL code does not.
#pragma once

#include "frontend/guisys/qwi_viewport.h"
#include "frontend/guisys/qwi_visbase.h"

class QPlainTextEdit;

inline constexpr int CLASS_EDIT_FIELD = 7;

class QwiEdit : public QwiVisctrl {
public:
    QwiEdit(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    bool WidgetEvent(QObject* watched, QEvent* event) override;
    void Destroy() override;
    void ApplyColours(int32_t fore, int32_t back) override;

    QPlainTextEdit* memo = nullptr;

private:
    int Style() const;
    void SetStyle(int32_t style);
    // Text set by APL code: no change is reported for it.
    void SetTextFromApl(const QString& text, bool whole);
    // Keeps the text within the limit after an edit of the user.
    void EnforceLimit();

    int alignment_ = 0;
    bool enterInserts_ = false;
    bool selectionShown_ = false;
    int limit_ = 0;
    bool settingFromApl_ = false;
    // The last edit: where, and how many characters it added.
    int editAt_ = 0;
    int editAdded_ = 0;
    ViewportMouse* mouse_ = nullptr;
};
