// The GUI system's internet and image classes: "Socket" (55), "Getmail"
// (56), "Sendmail" (57), "HTTPClient" (58) and "Image" (54), each an
// object of the task's tree over a component of the internet layer.
//
// The socket, mail and HTTP objects have no control and are served on the
// task's worker thread (their network calls block that thread, never the
// GUI thread); only their making and destruction run on the GUI thread.
// Image objects run on the GUI thread like every other class.  Methods
// called with an argument leave their value as the System object's
// pending result.
#pragma once

#include <QImage>

#include <functional>
#include <memory>
#include <string>

#include "frontend/graphics/draw_list.h"
#include "frontend/graphics/painter_canvas.h"
#include "frontend/guisys/qwi.h"
#include "frontend/guisys/qwi_dialogs.h"

namespace kovawin::internet {
class ImageWand;
class MGetMail;
class MHTTPClient;
class MSendMail;
class MSocket;
}  // namespace kovawin::internet

inline constexpr int CLASS_IMAGE = 54;
inline constexpr int CLASS_SOCKET = 55;
inline constexpr int CLASS_GETMAIL = 56;
inline constexpr int CLASS_SENDMAIL = 57;
inline constexpr int CLASS_HTTP_CLIENT = 58;

// Whether the class is one of this unit's, and whether its members are
// served on the worker thread.
bool IsInternetClass(int class_id);
bool ServedOnWorker(int class_id);

// On the GUI thread: makes an object of one of this unit's classes; 0 or
// a result code (40 when the image library cannot be loaded, after its
// message box).
int ConstructInternetObject(int class_id, kovawin::APLTask* task, const std::string& name, QwiObj* parent,
                            QwiObj*& object);

// On the worker thread, before the event queue is examined: queues the
// events of the task's sockets (a connection offered, data arrived, the
// peer gone).
void PollSockets(QwiSystem* system);

class QwiSocket : public QwiObj {
public:
    QwiSocket(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    ~QwiSocket() override;
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    kovawin::internet::MSocket& socket() { return *socket_; }

private:
    std::unique_ptr<kovawin::internet::MSocket> socket_;
};

class QwiSendMail : public QwiObj {
public:
    QwiSendMail(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    ~QwiSendMail() override;
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }

private:
    template <class>
    friend struct MailMembers;
    std::unique_ptr<kovawin::internet::MSendMail> mail_;
};

class QwiGetMail : public QwiObj {
public:
    QwiGetMail(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    ~QwiGetMail() override;
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }

private:
    template <class>
    friend struct MailMembers;
    int Messages(uint8_t* area, uint32_t size);
    std::unique_ptr<kovawin::internet::MGetMail> mail_;
};

class QwiHTTPClient : public QwiObj {
public:
    QwiHTTPClient(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    ~QwiHTTPClient() override;
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }

private:
    std::unique_ptr<kovawin::internet::MHTTPClient> http_;
};

class QwiPicture;

// Drawing commands paint on a bitmap copy of the current image; the copy
// is written back into the image before anything else reads or changes it.
// An Image made as a Picture's child renders into that picture: it links
// itself as the picture's image source, marks itself changed whenever its
// image changes, and the picture copies the image when it renders.
class QwiImage : public QwiObj, private kovawin::DrawOwner {
public:
    QwiImage(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    ~QwiImage() override;
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    kovawin::QwiDraw* DrawList() override { return draw_.get(); }
    bool valid() const;
    // The current image as a bitmap; false when there is none.
    bool CopyToBitmap(QImage& bitmap);
    // The picture goes first (its destruction).
    void ForgetPicture() { picture_ = nullptr; }

    // Set when the image changes; cleared by the picture that renders it.
    bool changed = false;

private:
    bool HasControl() const override { return false; }
    QSize ClientSize() const override { return drawing_.size(); }

    // The image's members read and change the wand with any pending
    // drawing written into the image first; a change that succeeds and
    // `marks` marks the image changed.
    template <class Read>
    int Reads(Read read);
    template <class Change>
    int Changes(const uint8_t* value, bool marks, Change change);
    int AskForFile(bool save, std::function<int(const std::string&)> use);
    int LoadOrSave(int member, const std::string& file);
    void MarkChanged();
    QwiPicture* picture_ = nullptr;
    int Copy();
    int Paste();
    int Draw(int member, const uint8_t* value);
    int SyncFromDrawing();
    int Overlay(const uint8_t* value);
    int OverlayFile(const std::string& file, int x, int y, int composite);
    int Transform(const uint8_t* value);
    std::unique_ptr<kovawin::internet::ImageWand> wand_;
    QImage drawing_;                // the drawn copy while `drawing_pending_`
    bool drawing_pending_ = false;  // it holds pixels newer than the image
    kovawin::MPainterCanvas canvas_;
    std::unique_ptr<kovawin::QwiDraw> draw_;
    // The file dialog of an empty name; it goes first, with the object.
    OpenedDialog fileDialog_;
};
