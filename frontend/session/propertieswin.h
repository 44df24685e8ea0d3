// TAPLPropertiesWindow: a small borderless pop-up that describes one name
// of the workspace where the user asked for it: its kind, a function's
// header and leading comments and when it was last saved, a variable's
// type, shape and first values, a system name's description.  It closes
// at the first key, mouse press or loss of activation.
//
// The description is read by the task's worker (properties_controller.h)
// and the window is made from it on the GUI thread, which never waits.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

#include "frontend/session/properties_controller.h"

class QPlainTextEdit;

namespace kovawin {

class TAPLShellText;

class TAPLPropertiesWindow : public QWidget {
    Q_OBJECT
public:
    explicit TAPLPropertiesWindow(QWidget* owner);
    ~TAPLPropertiesWindow() override;

    // Fills the text and places the window at the screen point (to the
    // right of and below it, flipped near the screen's edges).
    void ShowProperties(const std::vector<ColouredRun>& runs, QPoint at);
    void AppendColoured(const QString& text, const QColor& colour);

    QPlainTextEdit* Contents;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SizeAndPlace(QPoint at);
    QPointer<QWidget> propertiesOwner;
};

// The context menu's Properties command: the worker describes the name,
// then the window opens at the point.
void ShowPropertiesLater(TAPLShellText& window, const QString& name, uint32_t item, int nameClass, QPoint at);

}  // namespace kovawin
