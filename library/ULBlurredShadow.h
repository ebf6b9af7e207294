#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

class QPainter;

// Soft drop shadows for the shelf. A shape's silhouette is blurred once with a Gaussian and kept
// by size, so that painting a shadow again costs one image copy, even on an old machine.
class ULBlurredShadow
{
public:
    ULBlurredShadow() = delete;

    // Paints the shadow of a rounded rectangle as if the shape were moved by `offset`.
    // `blurRadius` is the designer's blur radius (twice the Gaussian's deviation); the blur is
    // cut off `spread` points outside the shape, so the shadow never reaches farther than that.
    static void draw(QPainter &painter, const QRectF &shape, qreal cornerRadius,
                     const QPointF &offset, qreal blurRadius, int spread, const QColor &color);

    // The shadow image itself: the shape's size plus `spread` on every side, in device pixels.
    static QImage image(const QSizeF &size, qreal cornerRadius, qreal blurRadius, int spread,
                        const QColor &color, qreal pixelRatio);
};
