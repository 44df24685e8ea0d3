// "Movie" (class 10, also "Media"): an animation file (GIF, or any format
// Qt's QMovie reads) shown in a display area, with a bar of play, stop and
// rewind buttons over the bottom band of the area unless the style hides
// it.  Positions and the range count frames: a file of n frames has the
// range (0, n-1), and the movie is at its end on frame n-1.
//
// The movie plays once to its last frame and stops there, raising
// "onStop"; with style bit 2 it then starts again from the first frame,
// until the stop method (or the bar's stop button) stops it.
#pragma once

#include <QLabel>

#include <functional>
#include <memory>

#include "frontend/guisys/qwi_visbase.h"

class QFileDialog;
class QMovie;

inline constexpr int CLASS_MOVIE = 10;
inline constexpr int MOVIE_WIDTH = 320;
inline constexpr int MOVIE_HEIGHT = 240;
inline constexpr const char* MOVIE_FILE_FILTER =
    "Video files (*.gif *.mng *.webp);;Audio files (*.wav *.mp3);;All files (*)";

namespace kovawin {

// Runs the dialog that chooses a movie file; true when a file was chosen.
// Tests answer it.
using MovieFileDialogRunner = std::function<bool(QFileDialog& dialog)>;
extern MovieFileDialogRunner RunMovieFileDialog;

}  // namespace kovawin

class QwiMovie : public QwiVisctrl {
public:
    QwiMovie(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    ~QwiMovie() override;
    void Describe(PropertyFlags& flags) const override { DescribeClass(flags); }
    static void DescribeClass(PropertyFlags& flags);
    int GetProperty(int member, uint8_t* area, uint32_t size) override;
    int SetProperty(int member, const uint8_t* value) override;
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
    QMovie* Player() const { return movie_.get(); }

    int32_t style = 0;
    bool stoppedByUser = false;

private:
    bool BarShown() const { return (style & 3) == 0; }
    int OpenFile(const uint8_t* value);
    // The display takes the picture's size (and the bar's band); the bar
    // is placed and shown or hidden.
    void FitToPicture();
    void PlaceBar();
    // The last frame was shown, or the file ended.
    void Completed();
    int LastFrame() const;

    std::unique_ptr<QMovie> movie_;
    QWidget* bar_ = nullptr;
    QString fileName_;
};
