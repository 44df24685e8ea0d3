// The media device behind a Movie: it opens a file, plays it in a display
// widget of its own, stops where it is and seeks.  Times are milliseconds.
// Nothing here blocks: opening reports its outcome later through Loaded or
// Failed, and the end of playback through Ended, all on the GUI thread.
#pragma once

#include <QObject>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

class MovieDevice : public QObject {
    Q_OBJECT
public:
    enum class Mode {
        NotReady,  // nothing open, still loading, or the file would not open
        Stopped,   // open and still, at any position
        Playing,
        Busy,      // buffering or seeking
    };

    // The widget the picture is drawn in; the device owns it until the
    // caller gives it a parent.
    virtual QWidget* Display() = 0;
    // Starts opening a file; whatever was open is closed first.
    virtual void Open(const QString& file) = 0;
    virtual Mode CurrentMode() const = 0;
    // The length of the open media; 0 when nothing is open.
    virtual int64_t Length() const = 0;
    // Where playback is: Length() once it has played to the end.
    virtual int64_t Position() const = 0;
    virtual void Seek(int64_t position) = 0;
    virtual void Play() = 0;
    // Stops playing and keeps the position.
    virtual void Stop() = 0;
    // The picture's own size; empty for sound or before Loaded.
    virtual QSize PictureSize() const = 0;

signals:
    void Loaded();
    void Failed();
    void Ended();
};

namespace kovawin {

// Makes the device each new Movie uses; tests put a stand-in here.
using MovieDeviceMaker = std::function<std::unique_ptr<MovieDevice>()>;
extern MovieDeviceMaker MakeMovieDevice;

}  // namespace kovawin
