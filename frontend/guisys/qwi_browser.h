// "Browser" (class 53): web pages shown in a window, on Qt WebEngine.
//
// Members: "load" navigates to a URL; "url" and "caption" (or "title") are
// the page's address and title; "text" and "contents" are the plain text
// and the HTML of the last page loaded, taken when its load finished;
// "status" is busy, can go back, can go forward; "back", "forward",
// "refresh" and "stop" act on the history and the navigation; "copy"
// copies the page's selection; "print" prints the page after the print
// dialog; "offline" refuses every request that would go to the network,
// so that only local pages (file and data URLs) load.
//
// Events: "onReady" when a navigation has loaded its page, with the URL
// attached; "onError" when it failed, with the URL and the error code
// attached (the HTTP status for an answer of the server, else the
// network's negative error number).  A navigation stopped by "stop" or
// replaced by another raises neither.  A page's request for a new window
// is cancelled: no window opens.
//
// The view's own members are reached as a hosted control's are (see
// qwi_ole.h): its properties ("xZoomFactor", "xSelectedText"), its slots
// ("XReload") and signals ("onXLoadProgress"), and "XrunJavaScript", which
// runs a script in the page and gives its value to "onXjavaScriptResult".
#pragma once

#include <QString>

#include <memory>

#include "frontend/guisys/qwi_ole.h"

class QWebEngineView;
class QWebEngineLoadingInfo;

inline constexpr int CLASS_BROWSER = 53;
inline constexpr int BROWSER_WIDTH = 480;
inline constexpr int BROWSER_HEIGHT = 320;

namespace kovawin {
class BrowserOffline;
}

class QwiBrowser : public kovawin::QwiOCX {
public:
    QwiBrowser(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    ~QwiBrowser() override;
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    void Destroy() override;

    QWebEngineView* View() const { return view_; }

private:
    void LoadingChanged(const QWebEngineLoadingInfo& info);
    // Takes the page's text and HTML, then raises "onReady".
    void TakePage(const QString& url);
    void Ready(const QString& url, const QString& text, const QString& html);
    // A navigation of the history or a reload, when there is one to make.
    void Navigate(int action, bool possible);
    void Print();

    QWebEngineView* view_ = nullptr;
    std::unique_ptr<kovawin::BrowserOffline> offline_;
    // From the request of a navigation to its end (loaded, failed or
    // stopped): the page's own loading state is reported later.
    bool busy_ = false;
    QString text_;
    QString html_;
    // Cleared when the object goes: the page's answers that arrive later
    // find it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
