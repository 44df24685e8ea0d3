// The button classes: "Button" (class 3), a push button whose click fires
// "onClick", that Enter presses when it is the form's default button and
// Esc when it is its cancel button; "ToolButton" (class 60), a flat button
// with an image that stays down in its group; "Label" (class 4), a text;
// "Check" (class 9), a check box; and "Radio" (class 8), a radio button of
// a numbered group.
//
// Radio buttons do not use Qt's exclusive groups: consecutive radio
// buttons under one parent form a group, any other object made between
// them starts a new one numbered one above, and checking a button unchecks
// the buttons of its parent with the same number and raises "onClick" on
// it once (the user's click the same).
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QString>

#include "frontend/guisys/qwi_visbase.h"

class QShortcut;

inline constexpr int CLASS_LABEL = 4;
inline constexpr int CLASS_RADIO = 8;
inline constexpr int CLASS_CHECK = 9;
inline constexpr int CLASS_TOOL_BUTTON = 60;
// Captions of buttons, check boxes, radio buttons and menu items.
inline constexpr uint32_t BUTTON_CAPTION_LIMIT = 255;

class QwiButton : public QwiVisctrl {
public:
    QwiButton(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    QString Caption() const override;
    void SetCaption(const QString& text) override;

private:
    bool isDefault_ = false;
    bool isCancel_ = false;
    QShortcut* enter_ = nullptr;
    QShortcut* keypadEnter_ = nullptr;
    QShortcut* escape_ = nullptr;
};

// The tool button's control: a button that paints its image and text
// itself, the image above, below, right or left of the text.  Its image
// holds up to four pictures side by side: up, disabled, pressed, down.
class SpeedButton : public QAbstractButton {
public:
    explicit SpeedButton(QWidget* parent);
    QSize sizeHint() const override;

    QImage glyph;
    int imageCount = 1;
    // Where the image goes: 0 above the text, 1 below, 2 right, 3 left.
    int placement = 0;
    bool flat = false;
    bool transparent = true;
    // Down (pressed in), as the "value" member says.
    bool latched = false;

    // The picture of state `index` (0 up, 1 disabled, 2 pressed, 3 down);
    // a null image when the glyph holds fewer.
    QImage Picture(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class QwiToolButton : public QwiVisbase {
public:
    QwiToolButton(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    QString Caption() const override;
    void SetCaption(const QString& text) override;
    // Puts the button down or up; down raises the others of its group.
    void SetDown(bool down);

    SpeedButton* button = nullptr;
    int group = 0;
    // A down button of a group may be raised again by a click.
    bool allUp = false;

private:
    // The user's click: down in its group, or up again where that is
    // allowed; then "onClick".
    void Clicked();
};

class QwiLabel : public QwiVisbase {
public:
    QwiLabel(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    QString Caption() const override;
    void SetCaption(const QString& text) override;
    void ApplyColours(int32_t fore, int32_t back) override;

private:
    void ShowText();

    QString caption_;
    int style_ = 0;
};

class QwiCheckBox : public QwiVisctrl {
public:
    QwiCheckBox(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    QString Caption() const override;
    void SetCaption(const QString& text) override;
};

class QwiRadioButton : public QwiVisctrl {
public:
    QwiRadioButton(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    QString Caption() const override;
    void SetCaption(const QString& text) override;
    // The group rule: unchecks the group's other buttons when checking and
    // raises "onClick" once the click notification is connected.
    void SetChecked(bool on);

    int group = 0;
    bool checked = false;

private:
    bool clickConnected_ = false;
};
