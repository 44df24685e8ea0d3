// "Movie" (class 10, also "Media"): a video or sound file played by a
// media device (see movie_device.h) in a display area, with a bar of play,
// stop and rewind buttons over the bottom band of the area unless the
// style hides it.  Positions and the range are the device's milliseconds:
// a file of length n has the range (0, n), and the movie is at its end at
// position n.
//
// The movie plays once to its end and stops there, raising "onStop"; with
// style bit 2 it then starts again from the start, until the stop method
// (or the bar's stop button) stops it.
#pragma once

#include <functional>
#include <memory>

#include "frontend/guisys/movie_device.h"
#include "frontend/guisys/qwi_dialogs.h"
#include "frontend/guisys/qwi_visbase.h"


inline constexpr int CLASS_MOVIE = 10;
inline constexpr int MOVIE_WIDTH = 320;
inline constexpr int MOVIE_HEIGHT = 240;
inline constexpr const char* MOVIE_FILE_FILTER =
    "Video files (*.avi *.mpeg *.mpg *.ivf *.mov *.qt *.wmv *.mp4 *.mkv *.webm *.ogv);;"
    "Audio files (*.wma *.wav *.mp3 *.ogg *.flac);;All files (*)";

class QwiMovie : public QwiVisctrl {
public:
    QwiMovie(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    ~QwiMovie() override;
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    void Destroy() override;
    void Open() override;

    // ¯1 nothing open or busy, 0 at the start, 1 playing or part-way, 2 at
    // the end.
    int Playing() const;
    // ¯1 nothing open, 2 already at the end, 1 started.
    int Play();
    void Stop();
    void Rewind();

    QWidget* Bar() const { return bar_; }
    MovieDevice* Device() const { return device_.get(); }

    int32_t style = 0;
    bool stoppedByUser = false;

private:
    bool BarShown() const { return (style & 3) == 0; }
    int OpenFile(const uint8_t* value);
    int OpenPath(const QString& name);
    bool IsOpen() const { return !fileName_.isEmpty(); }
    // With a file open, the display takes the picture's size (and the
    // bar's band); the bar is placed and shown or hidden.
    void FitToPicture();
    // The picture fills the display above the bar's band; the bar is
    // placed over that band and shown or hidden.
    void PlaceBar();
    // The device played to the end.
    void Completed();

    std::unique_ptr<MovieDevice> device_;
    QWidget* bar_ = nullptr;
    QString fileName_;
    OpenedDialog fileDialog_;
};
