// Playing an enhanced metafile's bytes on a painter.  The player knows the
// records that the metafile canvas (emf_canvas.h) writes: the header, pens,
// brushes and fonts (made, selected, deleted, and the stock objects), the
// text and background settings, lines, rectangles, rounded rectangles,
// ellipses, arcs, chords and pies (also as paths), polygons and polylines
// (32- and 16-bit points), text (ANSI and wide) and stretched device-
// independent bitmaps of 24 or 32 bits.  Other records are passed over.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>

class QPainter;

namespace kovawin {

// Whether the bytes begin with an enhanced metafile's header and hold the
// whole of it.
bool IsEmf(const QByteArray& bytes);
// The picture's size in pixels by its header; empty when the bytes are not
// a metafile.
QSize EmfNaturalSize(const QByteArray& bytes);
// Plays the metafile stretched onto `target`.
void PlayEmf(QPainter& painter, const QByteArray& bytes, const QRect& target);

}  // namespace kovawin
