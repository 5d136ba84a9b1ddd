#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <memory>

// The program's pictures are Qt resources named by number (pictureids.h
// names them): the button faces :/png/<id>.png, the bitmaps :/bmp/<id>.png,
// the marks :/mark/<id>.png, each also drawn at twice its size as
// <id>@2x.png for screens scaled beyond 100 %. A picture read from an @2x
// file comes with a device pixel ratio of 2, so that it is drawn at its plain
// size.

// The resource to read for a picture at a screen's device pixel ratio: the
// @2x picture when the screen is scaled up and there is one, else the plain one.
QString ScaledResourcePath(const QString &folder, int id, qreal devicePixelRatio);

// Decodes the face :/png/<id>.png afresh on every call; the caller owns the
// result. Null when there is no such picture or it is empty; a picture that
// cannot be decoded gives a null image (width and height 0).
std::unique_ptr<QImage> LoadPngResource(int id, qreal devicePixelRatio = 1);

// The bitmap :/bmp/<id>.png for the screen's scale; a null pixmap when there
// is none.
QPixmap LoadBitmapResource(int id, qreal devicePixelRatio = 1);

// Both sizes of :/<folder>/<id>.png as one icon, which picks the one a
// screen needs.
QIcon LoadIconResource(const QString &folder, int id);
