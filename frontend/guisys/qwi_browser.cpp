// The Browser (see qwi_browser.h).
#include "frontend/guisys/qwi_browser.h"

#include <unistd.h>

#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <atomic>

#include "frontend/app/unicode_text.h"
#include "frontend/core/array_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/guisys/qwi_text_values.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;

// FireEvent's answer that lets event data be attached. LoadingChanged and Ready both test for it,
// since the data belongs to the event just queued and with any other answer none is attached.
constexpr int QUEUED = 3;

// The longest URL that "load" takes.
constexpr uint32_t URL_LIMIT = 8192;

// The web engine's sandbox cannot start for the root user, and the engine
// would end the process; there it runs without it, as the platform
// documents (set before the engine first starts; a setting of the user's
// own is kept).
void run_web_engine_as_root() {
    constexpr const char* NO_SANDBOX = "QTWEBENGINE_DISABLE_SANDBOX";
    // The effective user id decides, so a program started by another user but running as root
    // counts as root too. For everyone else the environment is left as it was.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet(NO_SANDBOX)) qputenv(NO_SANDBOX, "1");
}

// The schemes whose requests go to the network: refused while offline.
bool network_scheme(const QString& scheme) {
    // The whole scheme name must match, in either case: "HTTPS" is found, "httpsx" is not. The
    // list is built once, on the first call.
    static const QStringList schemes = {"http", "https", "ws", "wss", "ftp"};
    return schemes.contains(scheme.toLower());
}

// Schemes whose content is the page's own, reaching nothing outside it.
bool in_page_scheme(const QString& scheme) {
    // A scheme in neither list, such as "file" or "qrc", is what interceptRequest treats as local
    // to this machine or program.
    static const QStringList schemes = {"data", "blob", "about"};
    return schemes.contains(scheme.toLower());
}

// The ProgID the view is known by to APL code.
constexpr const char* BROWSER_PROGID = "shell.explorer";

// A page whose every request for a new window is cancelled.
class BrowserView : public QWebEngineView {
    Q_OBJECT
public:
    using QWebEngineView::QWebEngineView;
    // Runs a script in the page; its value comes later with the signal.
    Q_INVOKABLE void runJavaScript(const QString& script) {
        // The script's answer comes back asynchronously, and the view may have been deleted by
        // then. QPointer turns null with the view, so the callback emits nothing instead of using
        // a dead object.
        QPointer<BrowserView> self(this);
        page()->runJavaScript(script, [self](const QVariant& result) {
            if (self) emit self->javaScriptResult(result);
        });
    }

signals:
    // Carries the value alone: when several scripts are under way, nothing here tells which of
    // them an answer belongs to.
    void javaScriptResult(const QVariant& result);

protected:
    // Qt asks here for a view to hold the new window, and a null answer declines the request.
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType) override { return nullptr; }
};

// Runs while the constructor's arguments for the base class are evaluated, before any part of the
// QwiBrowser exists. It may therefore use only the parent, whose control must already be there.
QWidget* new_view(QwiObj* parent) {
    // Must come before the view is made, because making the first view can start the engine, which
    // reads the variable only then.
    run_web_engine_as_root();
    auto* view = new BrowserView(parent->control);
    view->resize(BROWSER_WIDTH, BROWSER_HEIGHT);
    return view;
}

}  // namespace

namespace kovawin {

// Refuses the page's network requests while `offline` is set, and for an
// engine that may not read this machine's files every request that is
// neither the network's nor the page's own (a file, a resource of the
// program), so that no page it loads reaches them either.
class BrowserOffline : public QWebEngineUrlRequestInterceptor {
public:
    // Called for the page's requests, those for its images, scripts and frames included, not just
    // for the address given to "load".
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        QString scheme = info.requestUrl().scheme();
        bool network = network_scheme(scheme);
        // With both flags false, "https" and "data" pass and "file" is blocked. With both true,
        // "https" is blocked while "file" and "data" pass. A request that matches neither
        // condition is left alone and goes on as usual.
        if ((offline && network) || (!localFiles && !network && !in_page_scheme(scheme))) info.block(true);
    }
    // Written by the "offline" member and read at each request, so a change counts from the next
    // request on.
    std::atomic<bool> offline = false;
    // Set anew by each "load" that gets as far as a valid URL. Until then it is false, so requests
    // for files are refused from the start.
    std::atomic<bool> localFiles = false;
};

}  // namespace kovawin

// The view is made first and handed to the base class, then the interceptor is made, and the body
// joins the two. The view therefore exists for a moment without the interceptor, but nothing has
// been loaded yet.
QwiBrowser::QwiBrowser(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiOCX(owner, object_name, parent_object, new_view(parent_object), BROWSER_PROGID),
      offline_(std::make_unique<BrowserOffline>()) {
    classId = CLASS_BROWSER;
    view_ = static_cast<QWebEngineView*>(control);
    // The page does not take ownership of the interceptor: offline_ keeps it, which is why Destroy
    // has to detach it.
    view_->page()->setUrlRequestInterceptor(offline_.get());
    // The view is the connection's context object, which ends the connection with the view and
    // lets Destroy cut it by naming page and view.
    QObject::connect(view_->page(), &QWebEnginePage::loadingChanged, view_,
                     [this](const QWebEngineLoadingInfo& info) { LoadingChanged(info); });
}

// Defined here and not in the header because deleting offline_ needs the complete BrowserOffline,
// which the header only declares.
QwiBrowser::~QwiBrowser() = default;

void QwiBrowser::Destroy() {
    // The view is deleted later than this object: nothing of the page may
    // reach the object, nor the page reach the interceptor, from now on.
    *alive_ = false;
    QWebEnginePage* page = view_->page();
    // Comes before the Stop below, since stopping a running load can itself report a change of
    // state, which would call LoadingChanged on an object that is going. The null signal and slot
    // cut all connections from the page to the view.
    QObject::disconnect(page, nullptr, view_, nullptr);
    page->triggerAction(QWebEnginePage::Stop);
    // offline_ is deleted with this object while the page lives on with its view; a request made
    // in between would otherwise reach a deleted interceptor.
    page->setUrlRequestInterceptor(nullptr);
    // The base class comes last because the steps above still need the view.
    QwiOCX::Destroy();
}

void QwiBrowser::LoadingChanged(const QWebEngineLoadingInfo& info) {
    QString url = info.url().toString();
    // True for a started load, false for one that succeeded, failed or was stopped. This also
    // corrects the value that "load" and Navigate set ahead of the page's report.
    busy_ = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
    switch (info.status()) {
        // No event yet: TakePage first collects the content, and Ready raises "onReady" at the end
        // of that chain.
        case QWebEngineLoadingInfo::LoadSucceededStatus: TakePage(url); break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            // The event is fired first and the data attached after it, as System() adds the data
            // to an event already queued. The stored text and HTML are left alone, so after a
            // failure they are still those of the last page that loaded.
            if (FireEvent(EVENT_ERROR) == QUEUED)
                System()->AttachEventData(
                    NestedRecord({CharRecord(AplOfUnicode(url)), IntegerRecord(int32_t(info.errorCode()))}));
            break;
        default: break;
    }
}

// The page's text and HTML come from its renderer, later: "onReady" waits
// for them, so that a handler reads the page it was raised for.
void QwiBrowser::TakePage(const QString& url) {
    // A weak pointer, so that a pending answer does not keep the flag alive. The callbacks find it
    // expired once the object is deleted, or false when Destroy has run but the object still
    // exists.
    std::weak_ptr<bool> alive = alive_;
    QWebEnginePage* page = view_->page();
    // The URL is captured by value, so the event names the page whose load ended even if the view
    // has moved on before the answers arrive.
    page->toPlainText([this, alive, page, url](const QString& text) {
        // Tested before anything else, since neither `this` nor `page` may be used once the object
        // has gone.
        if (auto a = alive.lock(); !a || !*a) return;
        // Asked for only when the text has arrived. The text travels along in the capture, so both
        // parts are stored together in Ready.
        page->toHtml([this, alive, url, text](const QString& html) {
            // Tested again because the object can be destroyed between the two answers.
            if (auto a = alive.lock(); !a || !*a) return;
            Ready(url, text, html);
        });
    });
}

void QwiBrowser::Ready(const QString& url, const QString& text, const QString& html) {
    // Both values are stored before the event is fired, so a handler that reads "text" or
    // "contents" gets this page and not the one before.
    text_ = text;
    html_ = html;
    if (FireEvent(EVENT_READY) == QUEUED) System()->AttachEventData(CharRecord(AplOfUnicode(url)));
}

void QwiBrowser::Navigate(int action, bool possible) {
    // With nothing to go back or forward to, the request is dropped silently: no error, no event,
    // and busy_ unchanged.
    if (!possible) return;
    view_->page()->triggerAction(QWebEnginePage::WebAction(action));
    // Set at once because the page reports its start later; "status" read right after "back" would
    // otherwise still say idle. LoadingChanged clears it.
    busy_ = true;
}

void QwiBrowser::Print() {
    // Shared because the dialog holds just a plain pointer to the printer, while the printing
    // outlasts the dialog.
    auto printer = std::make_shared<QPrinter>();
    auto* dialog = new QPrintDialog(printer.get(), view_);
    // The dialog deletes itself when closed, and its connection goes with it. After a cancel that
    // releases the last hold on the printer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    std::weak_ptr<bool> alive = alive_;
    QObject::connect(dialog, &QDialog::accepted, view_, [this, alive, printer] {
        if (auto a = alive.lock(); !a || !*a) return;
        // The printer lives until the page has been printed on it.
        auto done = std::make_shared<QMetaObject::Connection>();
        *done = QObject::connect(view_, &QWebEngineView::printFinished, view_, [printer, done](bool) {
            // Ends the callback after one printing, which also releases its share of the printer.
            QObject::disconnect(*done);
        });
        // Printing is asynchronous and returns before the page is on paper, so the connection to
        // printFinished has to be in place first.
        view_->print(printer.get());
    });
    // Returns at once without waiting for the user; the rest happens in the handler for
    // acceptance.
    dialog->open();
}

const QwiMemberTable& QwiBrowser::Members() {
    using M = QwiBrowser;
    // Built on the first call and shared by all browsers, on top of the table of QwiOCX. The
    // lambdas therefore get their object as `o` and keep no state of their own.
    static const QwiMemberTable table = QwiMemberTable::Of<M>(&QwiOCX::Members(),
                                                              {
                                                                  {MEMBER_TEXT, MemberType::Text,
                                                                   [](M& o, int, uint8_t* area, uint32_t size) {
                                                                       // The copy stored by Ready, not the live page:
                                                                       // during a new load it is still the text of the page
                                                                       // before, and it is empty until a first page has
                                                                       // loaded.
                                                                       return ControlTextResult(o, o.text_, area, size);
                                                                   }},
                                                                  {MEMBER_CONTENTS, MemberType::Text,
                                                                   [](M& o, int, uint8_t* area, uint32_t size) {
                                                                       return ControlTextResult(o, o.html_, area, size);
                                                                   }},
                                                                  {MEMBER_CAPTION, MemberType::Text,
                                                                   [](M& o, int, uint8_t* area, uint32_t size) {
                                                                       // Title and URL are asked of the page at each
                                                                       // reading, so they can already belong to a new page
                                                                       // while "text" and "contents" still hold the old
                                                                       // one.
                                                                       return ControlTextResult(
                                                                           o, o.view_->page()->title(), area, size);
                                                                   }},
                                                                  {MEMBER_URL, MemberType::Text,
                                                                   [](M& o, int, uint8_t* area, uint32_t size) {
                                                                       return ControlTextResult(
                                                                           o, o.view_->page()->url().toString(), area,
                                                                           size);
                                                                   }},
                                                                  {MEMBER_OFFLINE, MemberType::Boolean,
                                                                   BooleanGetter<M>(
                                                                       [](M& o) { return o.offline_->offline.load(); }),
                                                                   BooleanSetter<M>([](M& o, bool on) {
                                                                       // Changes the flag alone: a page already shown
                                                                       // stays, and nothing is stopped or reloaded.
                                                                       o.offline_->offline = on;
                                                                   })},
                                                                  // Busy, can go back, can go forward.
                                                                  {MEMBER_STATUS, MemberType::Integer,
                                                                   [](M& o, int, uint8_t* area, uint32_t size) {
                                                                       QWebEngineHistory* history =
                                                                           o.view_->page()->history();
                                                                       // While the first page loads this gives 1 0 0. Idle
                                                                       // on the second of two pages it gives 0 1 0.
                                                                       const int32_t status[] = {
                                                                           o.busy_, history->canGoBack(),
                                                                           history->canGoForward()};
                                                                       return IntegerVectorResult(o, status, 3, area,
                                                                                                  size);
                                                                   }},
                                                                  {MEMBER_REFRESH, MemberType::Any,
                                                                   ActionGetter<M>([](M& o) {
                                                                       o.Navigate(QWebEnginePage::Reload, true);
                                                                   })},
                                                                  {MEMBER_STOP, MemberType::Any,
                                                                   ActionGetter<M>([](M& o) {
                                                                       o.view_->page()->triggerAction(
                                                                           QWebEnginePage::Stop);
                                                                       // Cleared here as well, so that "status" is idle at
                                                                       // once and does not depend on a later report from
                                                                       // the page.
                                                                       o.busy_ = false;
                                                                   })},
                                                                  {MEMBER_FORWARD, MemberType::Any,
                                                                   ActionGetter<M>([](M& o) {
                                                                       o.Navigate(
                                                                           QWebEnginePage::Forward,
                                                                           o.view_->page()->history()->canGoForward());
                                                                   })},
                                                                  {MEMBER_BACK, MemberType::Any,
                                                                   ActionGetter<M>([](M& o) {
                                                                       o.Navigate(
                                                                           QWebEnginePage::Back,
                                                                           o.view_->page()->history()->canGoBack());
                                                                   })},
                                                                  {MEMBER_COPY, MemberType::Any,
                                                                   ActionGetter<M>([](M& o) {
                                                                       o.view_->page()->triggerAction(
                                                                           QWebEnginePage::Copy);
                                                                   })},
                                                                  {MEMBER_PRINT, MemberType::Any,
                                                                   ActionGetter<M>([](M& o) { o.Print(); })},
                                                                  {MEMBER_LOAD, MemberType::Any, nullptr,
                                                                   [](M& o, int, const uint8_t* value) {
                                                                       QString text;
                                                                       // Any nonzero code goes back to the caller
                                                                       // unchanged, before the page or the flags have been
                                                                       // touched.
                                                                       if (int rc =
                                                                               ReadControlText(value, text, URL_LIMIT))
                                                                           return rc;
                                                                       // Completes what a user would type: "example.org"
                                                                       // becomes an http URL and an absolute path a file
                                                                       // URL. The scheme tests below thus see the completed
                                                                       // address, not the text as given.
                                                                       QUrl url = QUrl::fromUserInput(text.trimmed());
                                                                       if (!url.isValid()) return DOMAIN;
                                                                       // Set before the load starts, because the
                                                                       // interceptor reads it for the very first request.
                                                                       o.offline_->localFiles = o.ServesFileMember();
                                                                       // Narrower than the interceptor's rule: a "data" URL
                                                                       // is refused as an address here, though a loaded
                                                                       // page may use one. Being offline is not tested; a
                                                                       // network URL is accepted and its request is then
                                                                       // blocked.
                                                                       if (!o.offline_->localFiles &&
                                                                           !network_scheme(url.scheme()))
                                                                           return NO_MEMORY;
                                                                       o.view_->load(url);
                                                                       o.busy_ = true;
                                                                       // Says only that the navigation has begun. How it
                                                                       // ends is told later by "onReady" or "onError".
                                                                       return OK;
                                                                   }},
                                                              },
                                                              {EVENT_ERROR, EVENT_READY});
    return table;
}

#include "qwi_browser.moc"
