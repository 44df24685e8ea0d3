// The main form: start-up, the splash and the APL fonts.
#include "frontend/app/main_form.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include "frontend/app/app_texts.h"
#include "frontend/app/connect_dlg.h"
#include "frontend/app/engine_start.h"
#include "frontend/app/gui_thread.h"
#include "frontend/app/preferences.h"
#include "frontend/app/session_services.h"
#include "frontend/core/task_remote.h"
#include "platform/config_store.h"

namespace kovawin {

bool NoCustomWordBreak = false;
TMainForm* MainForm = nullptr;

namespace {

constexpr int SPLASH_MS = 3000;
constexpr int SPLASH_WIDTH = 533, SPLASH_HEIGHT = 361;
constexpr int DIALOG_FONT_PIXELS = 12, TEXT_FONT_PIXELS = 15, STATUS_FONT_PIXELS = 11, TITLE_FONT_PIXELS = 12;
constexpr int HIGH_RESOLUTION_DPI = 120;

QLabel* font_label(QWidget* parent, int pixels, bool bold) {
    auto* label = new QLabel(parent);
    QFont font(APL_FONT_FAMILY);
    font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    label->hide();
    return label;
}

const QColor SPLASH_TOP(16, 32, 96), SPLASH_BOTTOM(0, 0, 40);
const QColor GLYPH_COLOUR(60, 90, 170);
const QColor LOGO_COLOUR(230, 190, 40);
constexpr const char* SPLASH_GLYPHS = "⍳ ⍴ ⌽ ⍉ ⍋ ⍒ ∊ ⍎ ⍕ ⌈ ⌊ ∇";
// Sizes of the splash texts relative to the application font.
constexpr double TITLE_SCALE = 2.0, LINE_SCALE = 1.2, GLYPHS_SCALE = 1.6;
// The logo is this many lines of the title high.
constexpr double LOGO_LINES = 1.5;

QPixmap logo_picture(int side, qreal pixel_ratio) {
    QPixmap picture(QSize(side, side) * pixel_ratio);
    picture.setDevicePixelRatio(pixel_ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(LOGO_COLOUR);
    painter.setPen(Qt::NoPen);
    QRect area(0, 0, side, side);
    painter.drawEllipse(area.adjusted(2, 2, -2, -2));
    painter.setPen(SPLASH_TOP);
    QFont font(APL_FONT_FAMILY);
    font.setPixelSize(side * 9 / 16);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(area, Qt::AlignCenter, QString::fromUtf8("⍳"));
    return picture;
}

QLabel* splash_text(QWidget* parent, const QString& text, const char* family, double scale, bool bold,
                    const QColor& colour) {
    auto* label = new QLabel(text, parent);
    QFont font = QApplication::font();
    font.setFamily(family);
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * scale);
    else font.setPixelSize(int(font.pixelSize() * scale));
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

int box_error(const char* caption, const QString& text, int code) {
    QMessageBox::critical(nullptr, caption, text);
    return code;
}

}  // namespace

// The splash stands in front of the session window without taking the
// focus or the input from it: keys and clicks go to the window beneath.
TMainForm::TMainForm()
    : QMainWindow(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput) {
    MainForm = this;
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(MAIN_FORM_CAPTION);
    auto* client = new QWidget(this);
    setCentralWidget(client);
    DummyAPLDialogFont = font_label(client, DIALOG_FONT_PIXELS, false);
    DummyAPLTextFont = font_label(client, TEXT_FONT_PIXELS, false);
    Timer = new QTimer(this);
    Timer->setSingleShot(true);
    DummyAPLStatusFont = font_label(client, STATUS_FONT_PIXELS, false);
    DummyAPLWinTitleFont = font_label(client, TITLE_FONT_PIXELS, true);
    TitleLabel = splash_text(client, APPLICATION_TITLE, "DejaVu Sans", TITLE_SCALE, true, Qt::yellow);
    SplashLineLabel = splash_text(client, SPLASH_LINE, "DejaVu Sans", LINE_SCALE, false, Qt::yellow);
    GlyphsLabel = splash_text(client, QString::fromUtf8(SPLASH_GLYPHS), APL_FONT_FAMILY, GLYPHS_SCALE, false,
                              GLYPH_COLOUR);
    LogoImage = new QLabel(client);
    LogoImage->setPixmap(logo_picture(int(TitleLabel->fontMetrics().height() * LOGO_LINES), devicePixelRatioF()));

    // The logo at the top left; the title and the line under it in the
    // middle; the row of APL symbols near the bottom.
    auto* layout = new QGridLayout(client);
    layout->addWidget(LogoImage, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->setRowStretch(1, 2);
    layout->addWidget(TitleLabel, 2, 0);
    layout->addWidget(SplashLineLabel, 3, 0);
    layout->setRowStretch(4, 1);
    layout->addWidget(GlyphsLabel, 5, 0);
    layout->setRowStretch(6, 1);
    connect(Timer, &QTimer::timeout, this, &TMainForm::TimerTimer);
}

void TMainForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, SPLASH_TOP);
    gradient.setColorAt(1, SPLASH_BOTTOM);
    painter.fillRect(rect(), gradient);
}

TMainForm::~TMainForm() {
    if (MainForm == this) MainForm = nullptr;
}

QFont TMainForm::GetDialogFont() const { return DummyAPLDialogFont->font(); }
QFont TMainForm::GetStatusFont() const { return DummyAPLStatusFont->font(); }
QFont TMainForm::GetWinTitleFont() const { return DummyAPLWinTitleFont->font(); }

QFont TMainForm::GetTextFont() {
    int size = Prefs.values.text_font_size;
    if (screen() && int(screen()->logicalDotsPerInch()) == HIGH_RESOLUTION_DPI) {
        switch (size) {
            case 11: size = 9; break;
            case 14: size = 12; break;
            case 16: size = 14; break;
            default: size -= 1; break;
        }
    }
    QFont font = DummyAPLTextFont->font();
    font.setPointSize(size);
    DummyAPLTextFont->setFont(font);
    return font;
}

// A task's interpreter, by `default_apl`: 0 the in-process library, 1 the
// local engine (started when none answers), 2 the host and port of the
// preferences (no host: this machine, as the resolver takes an empty name),
// anything else the user's choice in the connect dialog (a cancelled
// dialog throws QDialog::Rejected; without a dialog there is no task).  A
// task on an engine is made unconnected: its worker starts the local engine
// when `start_engine` says so, and connects (BindTask).
APLTaskRemote* CreateTaskByPreferences(TAPLConnectDlg* connect_dialog, bool& start_engine) {
    const PreferenceRecord& p = Prefs.values;
    start_engine = false;
    switch (p.default_apl) {
        case 0: return new APLTaskRemote(LOCAL_HOST, 0);
        case 1: start_engine = true; return new APLTaskRemote(LOCAL_HOST, p.port);
        case 2: return new APLTaskRemote(p.host.empty() ? LOCAL_HOST : p.host.c_str(), p.port);
        default: break;
    }
    if (!connect_dialog) return nullptr;
    if (connect_dialog->exec() != QDialog::Accepted) throw ConnectCancelled{};
    if (connect_dialog->RadioLocal32->isChecked()) return new APLTaskRemote(LOCAL_HOST, 0);
    int port = connect_dialog->PortNumber();
    if (connect_dialog->RadioLocal64->isChecked()) {
        start_engine = true;
        auto* task = new APLTaskRemote(LOCAL_HOST, port);
        task->peer_is_64_bit = true;
        return task;
    }
    return new APLTaskRemote(connect_dialog->EditHost->text().trimmed().toLocal8Bit().constData(), port);
}

// On the GUI thread, when the first task could not be bound: the error box,
// and the program is to end with status 1.  The task's worker ends after
// this and frees the task.
void TMainForm::FirstTaskFailed() {
    first_task_ = nullptr;
    emit startFailed(box_error(ERROR_CAPTION, NO_INITIAL_TASK_TEXT, 1));
}

std::optional<int> TMainForm::FormCreate(const std::vector<std::string>& arguments) {
    NoCustomWordBreak = false;
    for (const std::string& argument : arguments) {
        if (argument == "-nowb") NoCustomWordBreak = true;
        if (argument == "-wb") NoCustomWordBreak = false;
    }
    SetPreferenceDefaults();
    Prefs.values.c256 = true;
    if (!ParseCommandLine(arguments)) return box_error(MAIN_FORM_CAPTION, ILLEGAL_COMMAND_LINE_TEXT, 1);
    CheckPreferences();
    keep_config_folder_private();
    InstallFrontEndServices();

    connect_dialog_ = new TAPLConnectDlg(this);
    try {
        first_task_ = CreateTaskByPreferences(connect_dialog_, start_engine_);
    } catch (const ConnectCancelled&) {
        return 0;
    } catch (...) {
        first_task_ = nullptr;
    }
    if (!first_task_) return box_error(ERROR_CAPTION, NO_INITIAL_TASK_TEXT, 1);

    // The task's worker binds the task to its engine (starting the local
    // one when asked), then sets and reads back the workspace size from the
    // preference `wssize` (kilobytes) before its session starts.  A failure
    // to bind comes back to FirstTaskFailed; the size comes back to
    // OpenFirstSession, and the session starts once that has run, so the
    // order is that of a start-up that waited for each answer while the GUI
    // thread goes on turning.
    APLTaskRemote* task = first_task_;
    // The start request names the start workspace, which the session then
    // loads at its first prompt.
    task->workspace_to_load = Prefs.values.loadws;
    PrepareSessionStart(
        *task, start_engine_, double(Prefs.values.wssize) * KILOBYTE,
        [this] { RunOnGuiThreadBlocking([this] { FirstTaskFailed(); }); },
        [this](std::optional<int64_t> workspace_kb) { return OpenFirstSession(workspace_kb); });
    task->Resume();
    return std::nullopt;
}

// On the GUI thread, with the workspace size the interpreter gave (none
// when the link failed): no answer, or less than the smallest workable
// size, fails the start with status 1 after the error box; else the
// splash, the session window and its banner.
bool TMainForm::OpenFirstSession(std::optional<int64_t> workspace_kb) {
    if (!workspace_kb) {
        emit startFailed(box_error(ERROR_CAPTION, UNKNOWN_ERROR_TEXT, 1));
        return false;
    }
    if (*workspace_kb < SMALLEST_WS_KB) {
        emit startFailed(box_error(ERROR_CAPTION, QString::asprintf(INVALID_WS_SIZE_FORMAT, SMALLEST_WS_KB), 1));
        return false;
    }
    Timer->start(SPLASH_MS);
    if (session_services.open_session) session_services.open_session(*first_task_, int(*workspace_kb), true);
    ShowSplash();
    return true;
}

// The splash's picture size, or larger when its texts need it, within the
// screen's available area and centred in it; shown over the session window.
void TMainForm::ShowSplash() {
    QRect area = screen()->availableGeometry();
    resize(QSize(SPLASH_WIDTH, SPLASH_HEIGHT).expandedTo(sizeHint()).boundedTo(area.size()));
    move(area.center() - rect().center());
    show();
    raise();
}

void TMainForm::TimerTimer() {
    Timer->stop();
    hide();
}

}  // namespace kovawin
