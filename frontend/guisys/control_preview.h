// The preview window of the control browser: a window of the shell that
// hosts one control of a control plug-in, so that the programmer sees it
// before using it from APL code.  Its Help menu's About item calls the
// control's "AboutBox" method when the control has one without arguments,
// and is disabled otherwise.
#pragma once

#include <QString>

#include "frontend/session/baseshellwin.h"

namespace kovawin {

inline constexpr const char* PREVIEW_FAILED_TEXT =
    "OCX control does not support preview or may not be installed properly";
inline constexpr const char* PREVIEW_FAILED_CAPTION = "OCX Preview Error";
inline constexpr const char* PREVIEW_ABOUT_FORMAT = "&About %1...";
inline constexpr const char* ABOUT_BOX_METHOD = "AboutBox";

class TAPLPreviewControl : public TAPLShellWindow {
public:
    explicit TAPLPreviewControl(QWidget* owner);

    // Makes the control of the ProgID in the window, titled `name`; false
    // (nothing made) when the control cannot be made.
    bool HostControl(const QString& progid, const QString& name);
    void HelpAboutItemClick();

    QWidget* oleControl = nullptr;
};

// The preview of the class `progid` (shown as `name`) for the browser's
// shell: the window shown, or null when it could not be made (the user has
// been told why).
TAPLPreviewControl* ShowControlPreview(APLShell* shell, const QString& progid, const QString& name);

}  // namespace kovawin
