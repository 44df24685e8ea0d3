// The media device on Qt Multimedia: a QMediaPlayer with its sound
// through a QAudioOutput and its frames through a QVideoSink, painted by a
// plain widget.  Qt's own video widget draws in a native window that needs
// a GPU-backed surface and shows nothing on a software-only X server; a
// painted frame shows everywhere, in screenshots too.
#include "frontend/guisys/movie_device.h"

#include <QAudioOutput>
#include <QImage>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>

namespace {

// Shows the latest frame, scaled to fit and centred on black.
class FrameDisplay : public QWidget {
public:
    FrameDisplay() { setAttribute(Qt::WA_OpaquePaintEvent); }
    void Show(const QVideoFrame& frame) {
        frame_ = frame.toImage();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (frame_.isNull()) return;
        QSize fit = frame_.size().scaled(size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(QPoint((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit), frame_);
    }

private:
    QImage frame_;
};

class MediaPlayerDevice : public MovieDevice {
public:
    MediaPlayerDevice() : video_(new FrameDisplay) {
        // With no audio device the player's sound renderer writes to a
        // device that is not there (and the process ends); without an
        // output the sound is skipped and the file still plays.
        if (!QMediaDevices::audioOutputs().isEmpty()) player_.setAudioOutput(&audio_);
        player_.setVideoSink(&sink_);
        // Frames may come from the decoder's thread: the display's context
        // makes them arrive on the GUI thread.
        QObject::connect(&sink_, &QVideoSink::videoFrameChanged, video_.data(),
                         [video = video_.data()](const QVideoFrame& frame) { video->Show(frame); });
        QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            switch (status) {
                case QMediaPlayer::LoadedMedia:
                    // A file that opened as a container holding neither
                    // picture nor sound (random bytes taken for one) plays
                    // nothing.
                    if (!player_.hasVideo() && !player_.hasAudio()) {
                        loaded_ = false;
                        emit Failed();
                        break;
                    }
                    if (!loaded_) {
                        loaded_ = true;
                        emit Loaded();
                    }
                    break;
                case QMediaPlayer::InvalidMedia:
                    loaded_ = false;
                    emit Failed();
                    break;
                case QMediaPlayer::EndOfMedia:
                    atEnd_ = true;
                    emit Ended();
                    break;
                default: break;
            }
        });
    }
    ~MediaPlayerDevice() override {
        player_.disconnect(this);
        player_.setVideoSink(nullptr);
        // The display belongs to the movie's form once the movie has
        // placed it there; otherwise it is freed here.
        if (video_ && !video_->parent()) delete video_.data();
    }

    QWidget* Display() override { return video_.data(); }

    void Open(const QString& file) override {
        loaded_ = false;
        atEnd_ = false;
        // The player ignores the source it already has: opening the same
        // file again must load it again.
        QUrl source = QUrl::fromLocalFile(file);
        if (player_.source() == source) player_.setSource(QUrl());
        player_.setSource(source);
    }

    Mode CurrentMode() const override {
        if (!loaded_) return Mode::NotReady;
        switch (player_.playbackState()) {
            case QMediaPlayer::PlayingState: return Mode::Playing;
            case QMediaPlayer::PausedState:
            case QMediaPlayer::StoppedState: break;
        }
        switch (player_.mediaStatus()) {
            case QMediaPlayer::BufferingMedia:
            case QMediaPlayer::StalledMedia: return Mode::Busy;
            default: return Mode::Stopped;
        }
    }

    int64_t Length() const override { return loaded_ ? player_.duration() : 0; }
    int64_t Position() const override {
        if (!loaded_) return 0;
        return atEnd_ ? player_.duration() : player_.position();
    }

    void Seek(int64_t position) override {
        atEnd_ = false;
        player_.setPosition(position);
    }
    void Play() override {
        if (atEnd_) player_.setPosition(0);
        atEnd_ = false;
        player_.play();
    }
    void Stop() override {
        if (player_.playbackState() == QMediaPlayer::PlayingState) player_.pause();
    }

    QSize PictureSize() const override {
        return player_.metaData().value(QMediaMetaData::Resolution).toSize();
    }

private:
    QVideoSink sink_;
    QMediaPlayer player_;
    QAudioOutput audio_;
    QPointer<FrameDisplay> video_;
    bool loaded_ = false;
    bool atEnd_ = false;
};

}  // namespace

// Debian's Qt carries an FFmpeg back end beside the GStreamer one; the
// FFmpeg one is chosen unless the user's environment names another.  The
// choice is read once, when the first player is made.
kovawin::MovieDeviceMaker kovawin::MakeMovieDevice = [] {
    static const bool chosen = [] {
        if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        return true;
    }();
    (void)chosen;
    return std::make_unique<MediaPlayerDevice>();
};
