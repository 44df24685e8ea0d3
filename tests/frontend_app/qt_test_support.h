// What the widget tests share: one application object, the wait for a
// condition while events run, and the answer to the next modal window.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace kovawin_test {

inline QApplication& application() {
    static int argc = 1;
    static char name[] = "kova_frontend_app_tests";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Made once and never destroyed: the widgets' statics go first at exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Runs events until `done` holds or the time is over; whether it held.
inline bool wait_until(const std::function<bool()>& done, int timeout_ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The texts of the visible labels and buttons in `window` that do not fit
// where the layout put them: a size hint (for a word-wrapped label, the
// height its width needs) larger than its geometry, or a place outside the
// window.  Empty when nothing is clipped.
inline QStringList clipped_texts(QWidget* window) {
    QStringList clipped;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        auto* label = qobject_cast<QLabel*>(w);
        auto* button = qobject_cast<QAbstractButton*>(w);
        if ((!label && !button) || !w->isVisibleTo(window)) continue;
        QString text = label ? label->text() : button->text();
        if (text.isEmpty() && !(label && label->pixmap().isNull() == false)) continue;
        QSize hint = w->sizeHint();
        bool fits = label && label->wordWrap() ? label->heightForWidth(w->width()) <= w->height()
                                                : hint.width() <= w->width() && hint.height() <= w->height();
        QRect in_window(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!fits || !window->rect().contains(in_window))
            clipped << QString("%1: hint %2x%3, geometry %4x%5 at %6,%7")
                           .arg(text.isEmpty() ? w->objectName() : text)
                           .arg(hint.width())
                           .arg(hint.height())
                           .arg(w->width())
                           .arg(w->height())
                           .arg(in_window.x())
                           .arg(in_window.y());
    }
    return clipped;
}

// The application font at `points` while the object lives.
class FontSize {
public:
    explicit FontSize(double points) : saved_(QApplication::font()) {
        QFont font = saved_;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~FontSize() { QApplication::setFont(saved_); }

private:
    QFont saved_;
};

// The scale factor the tests run at (QT_SCALE_FACTOR), 1 when unset.
inline double scale_factor() {
    bool ok = false;
    double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok ? factor : 1;
}

// When the next modal window opens, hands it to `answer` (which closes it).
inline void answer_next_modal(const std::function<void(QWidget*)>& answer) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            answer(modal);
        }
    });
    timer->start(10);
}

// The title and text of the next message box, which is closed.
struct SeenBox {
    QString title;
    QString text;
};
inline void close_next_box(SeenBox& seen) {
    answer_next_modal([&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return;
        seen.title = box->windowTitle();
        seen.text = box->text();
        box->done(QMessageBox::Ok);
    });
}

// Closes every message box that opens while the object lives, keeping
// their texts.
class BoxCloser {
public:
    BoxCloser() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            texts.push_back(box->windowTitle() + ": " + box->text());
            box->done(QMessageBox::Ok);
        });
        timer_.start(10);
    }
    QStringList texts;

private:
    QTimer timer_;
};

}  // namespace kovawin_test
