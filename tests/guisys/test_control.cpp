// The tests' control plug-in: a widget with a few properties, methods,
// verbs and signals, and a document (its text as bytes), drawn so that a
// picture shows its state.
#include <QPainter>
#include <QToolBar>
#include <QWidget>

#include "frontend/guisys/control_plugin.h"

class TestControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText NOTIFY Changed)
    Q_PROPERTY(int Count READ Count WRITE SetCount)
    Q_PROPERTY(double Ratio READ Ratio)
    Q_PROPERTY(QByteArray Document READ Document WRITE SetDocument USER true)
    // What the control browser shows of a member.
    Q_CLASSINFO("Text", "The text shown in the middle")
    Q_CLASSINFO("Repeat", "The text so many times over")

public:
    explicit TestControl(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

    QString Text() const { return text_; }
    void SetText(const QString& text) {
        text_ = text;
        update();
        emit Changed(text_, count_);
    }
    int Count() const { return count_; }
    void SetCount(int count) {
        count_ = count;
        update();
        emit Changed(text_, count_);
    }
    double Ratio() const { return 0.25; }
    QByteArray Document() const { return text_.toUtf8(); }
    void SetDocument(const QByteArray& bytes) { SetText(QString::fromUtf8(bytes)); }

    Q_INVOKABLE int Add(int a, int b) { return a + b; }
    Q_INVOKABLE QString Repeat(const QString& text, int times) { return text.repeated(times); }
    // The verbs.
    Q_INVOKABLE void Ping() { emit Pinged(); }
    Q_INVOKABLE void Reset() { SetCount(0); }

    QSize sizeHint() const override { return {200, 80}; }

signals:
    void Changed(const QString& text, int count);
    void Pinged();

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), hasFocus() ? QColor(255, 236, 160) : QColor(200, 225, 255));
        p.setPen(QColor(20, 60, 140));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.drawText(rect(), Qt::AlignCenter, QString("%1 [%2]").arg(text_).arg(count_));
    }

private:
    QString text_;
    int count_ = 0;
};

// The control's tool bar, shown by a container while the control is active
// there: its two verbs.
class TestControlFactory : public QObject, public kovawin::ControlFactory, public kovawin::ControlToolBars {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KOVA_CONTROL_FACTORY_IID)
    Q_INTERFACES(kovawin::ControlFactory kovawin::ControlToolBars)

public:
    const QMetaObject* ControlClass() const override { return &TestControl::staticMetaObject; }
    QWidget* CreateControl(QWidget* parent) override { return new TestControl(parent); }
    QWidget* CreateToolBar(QWidget* control, QWidget* parent) override {
        auto* bar = new QToolBar(parent);
        auto* test = static_cast<TestControl*>(control);
        bar->addAction("Ping", test, &TestControl::Ping);
        bar->addAction("Reset", test, &TestControl::Reset);
        return bar;
    }
};

#include "test_control.moc"
