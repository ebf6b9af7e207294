/*
 * Draws soft shadows by blurring the opacity of a rounded rectangle and tinting the result. draw
 * finds the device's pixel ratio, gets the image for it and places it around the shape. image
 * looks in a cache first; on a miss it paints the silhouette, blurs its alpha along rows and then
 * columns, colours it and stores it. The cache is shared by all callers and has no lock, so calls
 * must come from one thread.
 */
#include "ULBlurredShadow.h"

#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace {

// A shelf holds at most a few dozen distinct book sizes; this only guards against growth.
constexpr int CacheLimit = 256;

// Gives 2 * radius + 1 weights, with offset i stored at i + radius. Sigma 1 and radius 1 give
// about 0.27, 0.45, 0.27. A sigma of zero would divide by zero, so the weights are then equal.
std::vector<float> gaussianKernel(qreal sigma, int radius)
{
    std::vector<float> kernel(size_t(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const float value = sigma > 0 ? float(std::exp(-(i * i) / (2 * sigma * sigma))) : 1.0f;
        kernel[size_t(i + radius)] = value;
        sum += value;
    }
    // The cut-off tails are given back to the rest, so the shadow keeps its full strength.
    for (float &value : kernel)
        value /= sum;
    return kernel;
}

// One separable pass over a single-channel image, along rows or along columns.
void blurPass(const std::vector<float> &in, std::vector<float> &out, int width, int height,
              const std::vector<float> &kernel, bool alongRows)
{
    const int radius = int(kernel.size() / 2);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float sum = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int sx = alongRows ? x + k : x;
                const int sy = alongRows ? y : y + k;
                // Pixels beyond the edge count as transparent, so they add nothing to the sum.
                if (sx < 0 || sy < 0 || sx >= width || sy >= height)
                    continue;
                sum += in[size_t(sy) * size_t(width) + size_t(sx)] * kernel[size_t(k + radius)];
            }
            out[size_t(y) * size_t(width) + size_t(x)] = sum;
        }
    }
}

} // namespace

QImage ULBlurredShadow::image(const QSizeF &size, qreal cornerRadius, qreal blurRadius, int spread,
                              const QColor &color, qreal pixelRatio)
{
    static QHash<QString, QImage> cache;
    // Each input that changes the pixels must be part of the key, or one shadow would be returned
    // for another.
    const QString key = QStringLiteral("%1x%2 r%3 b%4 s%5 c%6 p%7")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(cornerRadius)
                            .arg(blurRadius)
                            .arg(spread)
                            .arg(color.rgba64().toArgb32())
                            .arg(pixelRatio);
    const auto found = cache.constFind(key);
    if (found != cache.cend())
        return found.value();

    // In device pixels: 100 by 150 points with spread 12 and ratio 2 gives 248 by 348.
    const int width = int(std::ceil((size.width() + 2 * spread) * pixelRatio));
    const int height = int(std::ceil((size.height() + 2 * spread) * pixelRatio));
    QImage silhouette(width, height, QImage::Format_ARGB32_Premultiplied);
    silhouette.fill(Qt::transparent);
    {
        // The painter is gone at the end of this block, before the pixels are read.
        QPainter painter(&silhouette);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(pixelRatio, pixelRatio);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(spread, spread), size), cornerRadius, cornerRadius);
        // Only the alpha is used afterwards; the real colour comes in last.
        painter.fillPath(path, Qt::black);
    }

    std::vector<float> alpha(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(silhouette.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[size_t(y) * size_t(width) + size_t(x)] = float(qAlpha(line[x])) / 255.0f;
    }
    // The buffers are in device pixels, so both values are scaled: blur radius 8, spread 12 and
    // ratio 2 give a deviation of 8 and a kernel radius of 24.
    const std::vector<float> kernel =
        gaussianKernel(blurRadius * 0.5 * pixelRatio, int(std::lround(spread * pixelRatio)));
    std::vector<float> across(alpha.size());
    blurPass(alpha, across, width, height, kernel, true);
    // The second pass can write back into alpha, but a pass needs separate input and output
    // because it reads neighbouring pixels.
    blurPass(across, alpha, width, height, kernel, false);

    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    const float red = float(color.redF()), green = float(color.greenF());
    const float blue = float(color.blueF()), opacity = float(color.alphaF());
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Rounding in the sums may lead slightly above 1, which would overflow a channel.
            const float a = std::min(1.0f, alpha[size_t(y) * size_t(width) + size_t(x)]) * opacity;
            // The format is premultiplied, so each colour is multiplied by the alpha: full red at
            // alpha 0.5 is stored as red 128, alpha 128.
            line[x] = qRgba(int(std::lround(red * a * 255)), int(std::lround(green * a * 255)),
                            int(std::lround(blue * a * 255)), int(std::lround(a * 255)));
        }
    }
    // Lets drawImage take the image at its size in points instead of device pixels.
    shadow.setDevicePixelRatio(pixelRatio);
    if (cache.size() >= CacheLimit)
        cache.clear();
    cache.insert(key, shadow);
    return shadow;
}

void ULBlurredShadow::draw(QPainter &painter, const QRectF &shape, qreal cornerRadius,
                           const QPointF &offset, qreal blurRadius, int spread,
                           const QColor &color)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage shadow = image(shape.size(), cornerRadius, blurRadius, spread, color, ratio);
    // The image starts `spread` before the shape: a shape at (40, 20) with offset (0, 4) and
    // spread 12 has its image drawn at (28, 12).
    painter.drawImage(shape.topLeft() + offset - QPointF(spread, spread), shadow);
}
