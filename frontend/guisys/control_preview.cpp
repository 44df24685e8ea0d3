// The control browser's preview window (see control_preview.h).
#include "frontend/guisys/control_preview.h"

#include <QAction>
#include <QMessageBox>
#include <QMetaMethod>

#include "frontend/guisys/control_plugin.h"
#include "frontend/guisys/qwi_automation.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/sessionwin.h"

namespace kovawin {

namespace {

// Looks a ProgID up among the registered classes, has its plug-in's factory make the control and
// puts that in a shell window. ShowControlPreview makes the window and HostControl fills it; only
// a filled window reaches the shell and the screen. Whether the About item is enabled is settled
// once, when the control is hosted.
constexpr int PREVIEW_WIDTH = 400;
constexpr int PREVIEW_HEIGHT = 300;

// Whether the control's classes have the about method without arguments.
bool has_about_box(const QWidget& control) {
    const QMetaObject* meta = control.metaObject();
    int index = meta->indexOfMethod(QMetaObject::normalizedSignature(ABOUT_BOX_METHOD + QByteArray("()")));
    // A missing method gives index -1 and one inherited from QWidget an index below its method
    // count, so both fail this test.
    return index >= QWidget::staticMetaObject.methodCount();
}

}  // namespace

TAPLPreviewControl::TAPLPreviewControl(QWidget* owner) : TAPLShellWindow(owner) {
    setWindowFlag(Qt::Window);
    resize(PREVIEW_WIDTH, PREVIEW_HEIGHT);
    // The About item speaks of the control, not of the program.
    disconnect(HelpAboutItem, &QAction::triggered, nullptr, nullptr);
    // Must follow the disconnect, which drops every connection of the signal and would take this
    // one too.
    connect(HelpAboutItem, &QAction::triggered, this, [this] { HelpAboutItemClick(); });
}

bool TAPLPreviewControl::HostControl(const QString& progid, const QString& name) {
    AutomationEntry entry;
    if (!FindAutomationClass(progid.toStdString(), entry) || !entry.IsControl()) return false;
    ControlFactory* factory = LoadControlFactory(entry);
    QWidget* control = factory ? factory->CreateControl(this) : nullptr;
    if (!control) return false;
    // All that can fail is behind us here, so a false return leaves the title and central widget
    // as they were.
    SetTitle(name);
    setCentralWidget(control);
    control->show();
    oleControl = control;
    bool about = has_about_box(*control);
    HelpAboutItem->setEnabled(about);
    if (about) HelpAboutItem->setText(QString::fromLatin1(PREVIEW_ABOUT_FORMAT).arg(name));
    return true;
}

void TAPLPreviewControl::HelpAboutItemClick() {
    if (oleControl) QMetaObject::invokeMethod(oleControl, ABOUT_BOX_METHOD);
}

TAPLPreviewControl* ShowControlPreview(APLShell* shell, const QString& progid, const QString& name) {
    auto* preview = new TAPLPreviewControl(shell ? shell->sessionWindow : nullptr);
    if (!preview->HostControl(progid, name)) {
        // The shell has not been given the window yet, so it can be deleted directly.
        delete preview;
        QMessageBox::critical(nullptr, PREVIEW_FAILED_CAPTION, PREVIEW_FAILED_TEXT);
        return nullptr;
    }
    if (shell) shell->AddWindow(preview);
    preview->show();
    return preview;
}

}  // namespace kovawin
