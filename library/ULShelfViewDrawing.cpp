// The shelf's painting: wall, planks, covers, spines, labels, rings and the empty-shelf message.
// Nothing but the cover pictures comes from image files; every other pixel is painted here.
#include "ULShelfView.h"

#include "ULBlurredShadow.h"
#include "ULBookFace.h"
#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULTheme.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>

namespace {

// Channels run from 0 to 255 and alpha from 0 to 1, so rgb(222, 190, 120, 0.85) is a gold at 85 %
// opacity.
QColor rgb(int red, int green, int blue, qreal alpha = 1.0)
{
    return QColor::fromRgbF(float(red / 255.0), float(green / 255.0), float(blue / 255.0),
                            float(alpha));
}

QColor black(qreal alpha)
{
    return QColor::fromRgbF(0, 0, 0, float(alpha));
}

QColor white(qreal alpha)
{
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

QColor lighter(const QColor &color, qreal level)
{
    return ULTheme::blended(color, Qt::white, level);
}

QColor darker(const QColor &color, qreal level)
{
    return ULTheme::blended(color, Qt::black, level);
}

// Georgia when it is installed, else the system font; sizes in the layout's own unit.
QFont shelfFont(int size, bool bold, bool italic, int fallbackSize)
{
    // Georgia is sized in pixels rather than points, which keeps the text in proportion to the
    // fixed distances used below, whatever the screen's dots per inch. The fallback has a size of
    // its own, because the system font is asked for by another call.
    QFont font;
    if (ULTheme::hasGeorgia()) {
        font = QFont(QStringLiteral("Georgia"));
        font.setPixelSize(size);
        font.setBold(bold);
        font.setStyleStrategy(QFont::PreferMatch);
    } else {
        font = ULTheme::systemFont(fallbackSize, bold);
    }
    font.setItalic(italic);
    return font;
}

QColor goldColor()
{
    return rgb(222, 190, 120, 0.85);
}

QColor titleInkColor()
{
    return rgb(246, 232, 200);
}

// One line, centred at the top of the box, cut with an ellipsis when it is too long.
void drawTruncated(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
                   const QColor &color)
{
    // Line feeds become spaces before measuring, so a title of several lines is elided as one. The
    // painter's font and pen stay changed afterwards; a caller that minds must save and restore
    // around the call.
    QString line = text;
    line.replace(u'\n', u' ');
    const QFontMetricsF metrics(font, painter.device());
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     ULBookFace::elidedLine(line, metrics, box.width()));
}

// Word-wrapped lines centred in the box from its top. Only whole lines are shown; when the text
// runs past the box, its last line ends with an ellipsis instead of being cut in half.
void drawWrapped(QPainter &painter, const QRectF &box, const QString &text, const QFont &given,
                 const QColor &color)
{
    // titleLines gets a pointer to this copy and may hand back another font. Everything below
    // therefore measures and draws with font, not given, or widths and breaks would disagree.
    QFont font = given;
    const QStringList fittedLines = ULBookFace::titleLines(text, given, box.width(), &font);
    const QFontMetricsF lineMetrics(font, painter.device());
    QStringList shown;
    // Lines more than 0.01 wider than the box are cut with an ellipsis; the small allowance keeps
    // rounding in the measured widths from shortening a line that just fits.
    for (const QString &line : fittedLines)
        shown << (lineMetrics.horizontalAdvance(line) > box.width() + 0.01
                      ? ULBookFace::elidedLine(line, lineMetrics, box.width())
                      : line);
    // A line separator forces a break in QTextLayout even with NoWrap, so the layout keeps exactly
    // the breaks chosen by titleLines and adds none.
    QString flowing = shown.join(QChar::LineSeparator);
    QTextLayout layout(flowing, font, painter.device());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    // createLine gives an invalid line once the text is used up, which ends the loop. Each line is
    // placed at the summed height of those before it, so y always holds the next line's top.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();

    painter.setFont(font);
    painter.setPen(color);
    const QFontMetricsF metrics(font, painter.device());
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const bool fits = line.y() + line.height() <= box.height() + 0.01;
        const bool nextFits =
            i + 1 < layout.lineCount() &&
            layout.lineAt(i + 1).y() + layout.lineAt(i + 1).height() <= box.height() + 0.01;
        if (!fits)
            break;
        if (i + 1 < layout.lineCount() && !nextFits) {
            // The rest runs from this line's start to the end of the whole text, hidden lines
            // included, so that elidedLine has the remaining words to cut from. The separators
            // must become spaces, since this is drawn as a single line.
            QString rest = flowing.mid(line.textStart());
            rest.replace(QChar::LineSeparator, u' ');
            painter.drawText(QRectF(box.x(), box.y() + line.y(), box.width(), line.height()),
                             Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                             ULBookFace::elidedLine(rest.simplified(), metrics, box.width()));
            break;
        }
        line.draw(&painter, box.topLeft());
    }
}

} // namespace

namespace {

// A left-to-right gradient over a whole rectangle, painted once into an image and kept. The
// rasterizer steps its colours from wherever a span starts, so a gradient filled straight into a
// partly redrawn area could come out one level off from the same gradient painted whole.
QImage horizontalGradient(const QGradientStops &stops, const QSizeF &size, qreal ratio)
{
    // The key holds everything that shapes the image: size, pixel ratio, and each stop's place and
    // colour. A changed book colour thus gets a new entry instead of an old picture. The table is
    // shared by all shelves and has no lock, so it must be used from one thread, as widget
    // painting is.
    static QHash<QString, QImage> cache;
    QString key = QStringLiteral("%1x%2@%3").arg(size.width()).arg(size.height()).arg(ratio);
    for (const QGradientStop &stop : stops)
        key += QStringLiteral(" %1:%2").arg(stop.first).arg(stop.second.rgba64().toArgb32());
    const auto found = cache.constFind(key);
    if (found != cache.cend())
        return found.value();

    // The image is measured in device pixels: a strip of 14 by 160 at ratio 2 becomes 28 by 320.
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and translucent stops would blend with them.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, image.width(), 0);
    gradient.setStops(stops);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    // Set only after painting. Set earlier, it would make the painter count in logical units while
    // the gradient spans device pixels, and at ratio 2 only the left half of the gradient would
    // show.
    image.setDevicePixelRatio(ratio);
    // A shelf shows at most a few dozen spine widths; this only guards against growth.
    if (cache.size() > 256)
        cache.clear();
    cache.insert(key, image);
    return image;
}

void fillHorizontalGradient(QPainter &painter, const QRectF &rect, const QGradientStops &stops)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawImage(rect.topLeft(), horizontalGradient(stops, rect.size(), ratio));
}

// The wall's grain: a fixed pseudo-random shade for stripe i, whatever part is being painted.
QColor grainColor(qint64 stripe)
{
    // Unsigned arithmetic wraps without error, so the same stripe number gives the same v, from 0
    // to 255, in every repaint. The upper half darkens and the lower half lightens, both faintly:
    // v = 255 gives black at 0.11, v = 0 gives white at 0.03.
    quint64 k = quint64(stripe) * 374761393ULL;
    k ^= 1540483477ULL;
    quint32 m = quint32(k ^ (k >> 13));
    m = m * 1274126177U;
    const quint32 v = (m ^ (m >> 16)) & 255U;
    const qreal t = v / 255.0;
    return t > 0.5 ? black((t - 0.5) * 0.22) : white((0.5 - t) * 0.06);
}

} // namespace

void ULShelfView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    drawRect(painter, event->rect());
}

// drawRect skips a book whose area misses the dirty rectangle, so whatever is painted around a
// book has to be counted here. Rings or labels that grow past these margins would be left half
// drawn after a partial update.
QRectF ULShelfView::paintedAreaOfBook(qint64 index) const
{
    const QRectF rect = rectForBookAtIndex(index);
    QRectF area = rect.adjusted(-12, -48, 12, 48);
    // The label under a cover is wider than the margin around the book.
    if (!m_spineMode)
        area = area.united(labelRectForBook(rect));
    return area;
}

// The plank's top is the foot of the row's book area. The row need not hold books: drawRect also
// asks for rows below the last one to fill the window.
QRectF ULShelfView::plankRectForRow(int row) const
{
    return QRectF(0, row * m_rowHeight + TopMargin + m_bookAreaHeight, width(), PlankThickness);
}

// The width is fixed whatever the cover's: starting 15 to the left, 146 is centred under a cover
// 116 wide. The box ends 42 below the book, within the 48 that paintedAreaOfBook allows.
QRectF ULShelfView::labelRectForBook(const QRectF &bookRect)
{
    return QRectF(bookRect.x() - 15, bookRect.bottom() + 24, 146, 18);
}

// Paints from back to front: wall, planks, books with their labels and rings, then the message of
// an empty shelf. Each layer covers the one before, so the order cannot be changed.
void ULShelfView::drawRect(QPainter &painter, const QRectF &dirty)
{
    const QRectF bounds = rect();
    drawWoodInRect(painter, dirty);

    // Enough planks to pass the window's lower edge: a height of 500 with rows of 200 gives
    // ceil(2.5) + 1 = 4. m_rowHeight must be above zero.
    const int planks = int(std::ceil(bounds.height() / m_rowHeight)) + 1;
    for (int r = 0; r < planks; ++r) {
        const QRectF plank = plankRectForRow(r);
        // The plank's shadow falls 12 below it, so the test reaches beyond the board itself.
        if (plank.adjusted(0, -40, 0, 40).intersects(dirty))
            drawPlankInRect(painter, plank);
    }

    for (qint64 i = 0; i < m_books.size(); ++i) {
        if (!paintedAreaOfBook(i).intersects(dirty))
            continue;
        const QRectF rect = rectForBookAtIndex(i);
        const ULShelfBook &book = m_books.at(i);
        // The fading of an unavailable book must end with this save and restore. The label has its
        // own lower alpha of 0.55 and would come out at about 0.19 if faded again, and the rings
        // are meant to stay at full strength.
        painter.save();
        if (!book.available)
            painter.setOpacity(0.35);
        if (m_spineMode)
            drawSpineOfBook(painter, book, rect);
        else
            drawCoverOfBook(painter, book, rect);
        painter.restore();
        if (!m_spineMode)
            drawLabelOfBook(painter, book, rect);
        // The drop target comes first: a selected book under a dragged image shows the blue ring
        // alone, and gets its gold one back when the drop index moves on.
        if (i == m_dropIndex)
            drawRing(painter, rgb(140, 200, 255, 0.95), rect);
        else if (i == m_selectedIndex)
            drawRing(painter, rgb(255, 222, 150, 0.95), rect);
        // The keyboard's place, while the shelf has it: a second, pale ring outside the first,
        // plain on the dark wood whatever the light.
        if (i == m_selectedIndex && hasFocus())
            drawFocusRing(painter, rect);
    }

    if (m_books.isEmpty() && !m_emptyMessage.isEmpty()) {
        drawWrapped(painter, QRectF(40, m_bookAreaHeight * 0.5 + 6, bounds.width() - 80, 60),
                    m_emptyMessage, shelfFont(16, false, true, 16), rgb(245, 228, 200, 0.9));
    }
}

void ULShelfView::drawWoodInRect(QPainter &painter, const QRectF &dirty)
{
    // The wall and its grain depend on x alone, so one row of them, painted once, is tiled
    // down the dirty area: filling hundreds of narrow translucent stripes row by row would cost
    // tens of milliseconds a frame on an old machine.
    const qint64 last = qint64(std::ceil((dirty.x() + dirty.width()) / 3));
    // The strip reaches past both the dirty area and the widget, with two stripes to spare. For a
    // width of 800 painted whole, last is 267, so (267 + 2) * 3 = 807 pixels.
    const int neededWidth = int((std::max<qint64>(last, qint64(width() / 3)) + 2) * 3);
    // The strip is rebuilt only when it is null or too narrow. Its base colour comes from
    // ULTheme::wood, so m_grain has to be emptied when that colour changes, or the old wall stays.
    if (m_grain.isNull() || m_grain.width() < neededWidth) {
        m_grain = QImage(neededWidth, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter row(&m_grain);
        // Source mode overwrites the new image's undefined pixels instead of blending with them;
        // the translucent grain then needs SourceOver.
        row.setCompositionMode(QPainter::CompositionMode_Source);
        row.fillRect(m_grain.rect(), ULTheme::wood(rgb(92, 56, 32)));
        row.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Stripe i covers two pixels from 3 * i and leaves the third bare.
        for (qint64 i = 0; i * 3 < neededWidth; ++i)
            row.fillRect(QRectF(double(i) * 3, 0, 2, 1), grainColor(i));
    }
    painter.save();
    // The tiling starts at the widget's corner, not at the dirty area's, so the stripes of a
    // partial repaint meet those already on screen.
    painter.setBrushOrigin(0, 0);
    painter.fillRect(dirty, QBrush(m_grain));
    painter.restore();

    // Shade under the window's top edge and under each plank, 26 high. Band 0 starts at 0 and band
    // r at the foot of plank r - 1.
    const int rows = int(std::ceil(height() / m_rowHeight));
    for (int r = 0; r <= rows + 1; ++r) {
        const double y = r == 0 ? 0 : plankRectForRow(r - 1).bottom();
        const QRectF band(dirty.x(), y, dirty.width(), 26);
        if (!band.intersects(dirty))
            continue;
        // The gradient spans the full band even when less of it is dirty, so a given height has
        // the same shade in every repaint.
        QLinearGradient gradient(0, band.top(), 0, band.bottom());
        gradient.setColorAt(0, black(0.45));
        gradient.setColorAt(1, black(0));
        painter.fillRect(band, gradient);
    }
}

void ULShelfView::drawPlankInRect(QPainter &painter, const QRectF &plank)
{
    QLinearGradient wood(0, plank.top(), 0, plank.bottom());
    wood.setColorAt(0, ULTheme::wood(rgb(196, 146, 94)));
    wood.setColorAt(0.45, ULTheme::wood(rgb(164, 112, 66)));
    wood.setColorAt(1, ULTheme::wood(rgb(128, 84, 46)));
    painter.fillRect(plank, wood);
    painter.fillRect(QRectF(plank.x(), plank.y(), plank.width(), 1),
                     ULTheme::wood(rgb(232, 196, 150, 0.8)));
    painter.fillRect(QRectF(plank.x(), plank.bottom() - 2, plank.width(), 2),
                     ULTheme::wood(rgb(60, 34, 16, 0.9)));
    // This falls on the wall outside the plank's rectangle and darkens the shade that
    // drawWoodInRect has already put there.
    const QRectF cast(plank.x(), plank.bottom(), plank.width(), 12);
    QLinearGradient shadow(0, cast.top(), 0, cast.bottom());
    shadow.setColorAt(0, black(0.5));
    shadow.setColorAt(1, black(0));
    painter.fillRect(cast, shadow);
}

QImage ULShelfView::scaledCover(const QImage &cover, const QSizeF &size, qreal pixelRatio)
{
    // There is one entry per cover: a new size or pixel ratio fails the size test, and the insert
    // below replaces the old picture. QImage changes its cacheKey when its pixels are modified, so
    // an edited cover is scaled afresh.
    const QSize target = (size * pixelRatio).toSize();
    const auto found = m_scaledCovers.constFind(cover.cacheKey());
    if (found != m_scaledCovers.cend() && found->size() == target)
        return found.value();

    // The centred part of the picture with the cover's proportions: cropped, never stretched.
    const double iw = cover.width(), ih = cover.height();
    // The larger ratio makes the picture fill both directions. A picture of 600 by 1000 for a
    // cover of 100 by 150 gives max(0.167, 0.15), so the source is 600 by 900, starting 50 from
    // the top. The lower limit of 1 avoids a division by zero for an empty picture.
    const double scale =
        std::max(size.width() / std::max(iw, 1.0), size.height() / std::max(ih, 1.0));
    const QRectF source((iw - size.width() / scale) * 0.5, (ih - size.height() / scale) * 0.5,
                        size.width() / scale, size.height() / scale);
    QImage scaled = cover.copy(source.toRect())
                        .scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    scaled.setDevicePixelRatio(pixelRatio);
    m_scaledCovers.insert(cover.cacheKey(), scaled);
    return scaled;
}

void ULShelfView::drawCoverOfBook(QPainter &painter, const ULShelfBook &book, const QRectF &rect)
{
    const QColor color = ULBookFace::colorForBook(book);
    QPainterPath outline;
    outline.addRoundedRect(rect, 2, 2);

    // The shadow spills over the outline, so it is drawn before the clip below is set. The
    // antialiased fill gives the rounded corners a smooth edge and shows through translucent
    // pictures.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    ULBlurredShadow::draw(painter, rect, 2, QPointF(4, 4), 7, 8, black(0.6));
    painter.fillPath(outline, color);
    painter.restore();

    painter.save();
    painter.setClipPath(outline, Qt::IntersectClip);
    if (!book.cover.isNull()) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        painter.drawImage(rect.topLeft(), scaledCover(book.cover, rect.size(), ratio));
    } else {
        QLinearGradient cloth(0, rect.top(), 0, rect.bottom());
        cloth.setColorAt(0, lighter(color, 0.12));
        cloth.setColorAt(1, darker(color, 0.25));
        painter.fillRect(rect, cloth);

        // The rules, title and author share a left margin of 18 and a right one of 10; the wider
        // left side keeps them clear of the shaded strip, 14 wide, painted last.
        for (const double y :
             {rect.y() + 16, rect.y() + 19, rect.bottom() - 20, rect.bottom() - 17})
            painter.fillRect(QRectF(rect.x() + 18, y, rect.width() - 28, 1), goldColor());

        painter.setRenderHint(QPainter::TextAntialiasing);
        // The title's box ends 54 above the cover's foot and the author's line starts 42 above it,
        // which leaves 12 between them however long the title is.
        drawWrapped(painter,
                    QRectF(rect.x() + 18, rect.y() + 36, rect.width() - 28, rect.height() - 90),
                    book.title, shelfFont(15, true, false, 14), titleInkColor());
        if (!book.author.isEmpty()) {
            drawTruncated(painter,
                          QRectF(rect.x() + 18, rect.bottom() - 42, rect.width() - 28, 16),
                          book.author, shelfFont(11, false, true, 11), rgb(232, 214, 176, 0.9));
        }
    }

    // Painted after picture or cloth so that both get the same fold along the left edge, and still
    // within the clip so that it follows the rounded corners.
    fillHorizontalGradient(
        painter, QRectF(rect.x(), rect.y(), 14, rect.height()),
        {{0, black(0.45)}, {0.5, white(0.18)}, {0.8, black(0.12)}, {1, black(0)}});
    painter.restore();
}

void ULShelfView::drawSpineOfBook(QPainter &painter, const ULShelfBook &book, const QRectF &rect)
{
    const QColor color = ULBookFace::colorForBook(book);
    ULBlurredShadow::draw(painter, rect, 0, QPointF(2, 2), 4, 6, black(0.55));
    painter.fillRect(rect, color);

    fillHorizontalGradient(painter, rect,
                           {{0, darker(color, 0.45)},
                            {0.25, color},
                            {0.45, lighter(color, 0.18)},
                            {0.7, color},
                            {1, darker(color, 0.5)}});

    const double x = rect.x() + 3, width = rect.width() - 6;
    painter.fillRect(QRectF(x, rect.y() + 12, width, 2), goldColor());
    painter.fillRect(QRectF(x, rect.y() + 17, width, 1), goldColor());
    painter.fillRect(QRectF(x, rect.bottom() - 18, width, 1), goldColor());
    painter.fillRect(QRectF(x, rect.bottom() - 14, width, 2), goldColor());

    // Turned a quarter left: the title reads upwards with the tops of the letters to the left.
    const QFont font = shelfFont(12, true, false, 12);
    const QFontMetricsF metrics(font, painter.device());
    // This leaves 24 free at each end. The inner gold lines end 18 from the edges, so the title
    // stays 6 away from them.
    const double length = rect.height() - 48;
    const double thickness = std::ceil(metrics.ascent() + metrics.descent()) + 2;
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (ULBookFace::isUprightTitle(book.title)) {
        // Chinese, Japanese and Korean titles stand upright, as on their own books' spines.
        const QStringList characters = ULBookFace::uprightCharacters(book.title, metrics, length);
        // The column is centred on the spine: four characters with a step of 15 start 30 above the
        // middle. Nothing here checks that they fit; that rests on uprightCharacters, which is
        // given the length.
        const double step = metrics.height();
        double y = rect.center().y() - step * double(characters.size()) / 2;
        painter.setFont(font);
        painter.setPen(titleInkColor());
        for (const QString &character : characters) {
            painter.drawText(QRectF(rect.x(), y, rect.width(), step), Qt::AlignCenter, character);
            y += step;
        }
    } else {
        // The origin moves to the spine's centre before the turn, so the text rotates about that
        // point and its box can be centred on zero. In the other order the offset itself would be
        // turned.
        painter.translate(rect.center());
        painter.rotate(-90);
        drawTruncated(painter, QRectF(-length / 2, -thickness / 2, length, thickness), book.title,
                      font, titleInkColor());
    }
    painter.restore();
}

void ULShelfView::drawLabelOfBook(QPainter &painter, const ULShelfBook &book,
                                  const QRectF &bookRect)
{
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawTruncated(painter, labelRectForBook(bookRect), ULBookFace::labelOfBook(book),
                  shelfFont(12, false, false, 12),
                  rgb(250, 236, 210, book.available ? 0.95 : 0.55));
    painter.restore();
}

QColor ULShelfView::focusRingColor()
{
    return rgb(255, 246, 224);
}

// The line is centred 9 outside the book. The selection ring ends at 6.5, so FocusRingWidth must
// stay below 5 for the two not to touch.
void ULShelfView::drawFocusRing(QPainter &painter, const QRectF &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(focusRingColor(), FocusRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(-9, -9, 9, 9), 7, 7);
    painter.restore();
}

// A pen 3 wide centred 5 outside the book covers 3.5 to 6.5, which leaves a narrow gap around the
// book.
void ULShelfView::drawRing(QPainter &painter, const QColor &color, const QRectF &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 3);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(-5, -5, 5, 5), 5, 5);
    painter.restore();
}
