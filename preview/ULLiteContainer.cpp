/*
 * Answers litehtml's questions during layout and carries out its drawing on a QPainter. Layout
 * asks for fonts, word widths and picture sizes; painting then comes back with the same font
 * handles and addresses, so both are served from caches kept in the container. The drawing methods
 * first drop what lies outside the paint area, then narrow the painter to the stack of clips that
 * set_clip and del_clip maintain, inside a save and restore. Anchor clicks and cursor changes
 * travel the other way, from the library to the view. The base address, viewport size and language
 * should be set before the layout that depends on them.
 */
#include "ULLiteContainer.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace {

// Pictures wider than this are kept scaled down: the preview column is at most 640 pixels wide,
// and a photograph read at full size would cost tens of megabytes.
constexpr int MaximumImageWidth = 1600;
// Past this many words measured with one font, the oldest answers are not worth their memory.
constexpr size_t MaximumCachedWidths = 200000;

QColor colour(const litehtml::web_color &c)
{
    return QColor(c.red, c.green, c.blue, c.alpha);
}

QString fromUTF8(const litehtml::tchar_t *text)
{
    // A null string from the library becomes an empty one, so callers need no test of their own.
    return QString::fromUtf8(text ? text : "");
}

// Splits a CSS font-family value into names for QFont and sets the hint from the generic name in
// it. "'Noto Sans', sans-serif" gives the two names Noto Sans and sans-serif, with the hint
// SansSerif. With several generic names the last one decides the hint; with none it stays
// AnyStyle.
QStringList fontFamilies(const QString &faceName, QFont::StyleHint *hint)
{
    QStringList families;
    *hint = QFont::AnyStyle;
    for (QString family : faceName.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        family = family.trimmed();
        // The size test keeps a lone quote mark from being cut to a negative length.
        if (family.size() >= 2 && (family.front() == u'\'' || family.front() == u'"'))
            family = family.mid(1, family.size() - 2);
        const QString lower = family.toLower();
        if (lower == QLatin1String("serif")) {
            *hint = QFont::Serif;
        } else if (lower == QLatin1String("sans-serif")) {
            *hint = QFont::SansSerif;
        } else if (lower == QLatin1String("monospace")) {
            *hint = QFont::Monospace;
        } else if (!family.isEmpty()) {
            families.append(family);
            continue;
        }
        // What fontconfig gives for the generic name stands in for the families before it.
        families.append(lower == QLatin1String("sans-serif") ? QStringLiteral("sans-serif")
                                                             : lower);
    }
    return families;
}

// Builds the outline clockwise from the top left, one side and one corner at a time. Qt measures
// arc angles counterclockwise from three o'clock, so each corner sweeps by -90 to keep the
// direction.
QPainterPath roundedRect(const QRectF &r, const litehtml::border_radiuses &radii)
{
    QPainterPath path;
    // Each radius is held to half its side so that opposite corners cannot overlap: on a box of
    // 100 by 20, a radius of 30 stays 30 across but becomes 10 down.
    const qreal tlx = qMin<qreal>(radii.top_left_x, r.width() / 2);
    const qreal tly = qMin<qreal>(radii.top_left_y, r.height() / 2);
    const qreal trx = qMin<qreal>(radii.top_right_x, r.width() / 2);
    const qreal try_ = qMin<qreal>(radii.top_right_y, r.height() / 2);
    const qreal brx = qMin<qreal>(radii.bottom_right_x, r.width() / 2);
    const qreal bry = qMin<qreal>(radii.bottom_right_y, r.height() / 2);
    const qreal blx = qMin<qreal>(radii.bottom_left_x, r.width() / 2);
    const qreal bly = qMin<qreal>(radii.bottom_left_y, r.height() / 2);
    path.moveTo(r.left() + tlx, r.top());
    path.lineTo(r.right() - trx, r.top());
    if (trx > 0 && try_ > 0)
        path.arcTo(QRectF(r.right() - 2 * trx, r.top(), 2 * trx, 2 * try_), 90, -90);
    path.lineTo(r.right(), r.bottom() - bry);
    if (brx > 0 && bry > 0)
        path.arcTo(QRectF(r.right() - 2 * brx, r.bottom() - 2 * bry, 2 * brx, 2 * bry), 0, -90);
    path.lineTo(r.left() + blx, r.bottom());
    if (blx > 0 && bly > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bly, 2 * blx, 2 * bly), 270, -90);
    path.lineTo(r.left(), r.top() + tly);
    if (tlx > 0 && tly > 0)
        path.arcTo(QRectF(r.left(), r.top(), 2 * tlx, 2 * tly), 180, -90);
    path.closeSubpath();
    return path;
}

bool hasRadius(const litehtml::border_radiuses &r)
{
    return r.top_left_x > 0 || r.top_right_x > 0 || r.bottom_left_x > 0 || r.bottom_right_x > 0 ||
           r.top_left_y > 0 || r.top_right_y > 0 || r.bottom_left_y > 0 || r.bottom_right_y > 0;
}

QRect rect(const litehtml::position &p)
{
    // QRect counts whole pixels, so its right() is x + width - 1. A QRectF made from it has its
    // right() at x + width, which the border and corner code relies on.
    return QRect(p.x, p.y, p.width, p.height);
}

// One side of a border: the band it covers, drawn in its style.
void drawSide(QPainter *painter, const litehtml::border &side, const QRectF &band, bool horizontal)
{
    if (side.width <= 0 || side.style == litehtml::border_style_none ||
        side.style == litehtml::border_style_hidden)
        return;
    const QColor c = colour(side.color);
    switch (side.style) {
    case litehtml::border_style_dotted:
    case litehtml::border_style_dashed: {
        // The pen is as thick as the border and centred on its line, so the line runs through the
        // middle of the band, half a width in from its edge.
        QPen pen(c, side.width,
                 side.style == litehtml::border_style_dotted ? Qt::DotLine : Qt::DashLine,
                 Qt::FlatCap);
        painter->setPen(pen);
        const qreal half = side.width / 2.0;
        if (horizontal)
            painter->drawLine(QPointF(band.left(), band.top() + half),
                              QPointF(band.right(), band.top() + half));
        else
            painter->drawLine(QPointF(band.left() + half, band.top()),
                              QPointF(band.left() + half, band.bottom()));
        break;
    }
    case litehtml::border_style_double: {
        // Two lines of a third each with the gap between them: a width of 6 gives 2, 2 and 2.
        // Below 3 the division would give no line at all, so it is held to one pixel.
        const qreal line = qMax(1.0, std::floor(side.width / 3.0));
        if (horizontal) {
            painter->fillRect(QRectF(band.left(), band.top(), band.width(), line), c);
            painter->fillRect(QRectF(band.left(), band.bottom() - line, band.width(), line), c);
        } else {
            painter->fillRect(QRectF(band.left(), band.top(), line, band.height()), c);
            painter->fillRect(QRectF(band.right() - line, band.top(), line, band.height()), c);
        }
        break;
    }
    default:
        // Solid borders, and the styles not listed above, fill the whole band with one flat
        // colour.
        painter->fillRect(band, c);
        break;
    }
}

} // namespace

ULLiteContainer::ULLiteContainer() = default;

// Frees the fonts, which ends every handle create_font gave out. A litehtml document calls
// delete_font from its own destructor, so the documents have to go before their container.
ULLiteContainer::~ULLiteContainer() = default;

void ULLiteContainer::setBaseURL(const QUrl &url)
{
    // For a folder the path needs its final slash. "a.png" resolved against "/notes/" gives
    // "/notes/a.png", but against "/notes" it gives "/a.png", as the last part is taken for a file
    // name.
    m_baseURL = url;
}

QUrl ULLiteContainer::baseURL() const
{
    return m_baseURL;
}

void ULLiteContainer::setLanguage(const QString &language)
{
    m_language = language.toStdString();
}

void ULLiteContainer::setViewportSize(int width, int height)
{
    // Read back by get_client_rect and get_media_features when the library asks; setting it does
    // not lay out anything again.
    m_viewportWidth = width;
    m_viewportHeight = height;
}

void ULLiteContainer::setAnchorHandler(std::function<void(const QUrl &)> handler)
{
    m_anchorHandler = std::move(handler);
}

void ULLiteContainer::setPaintArea(const QRect &area)
{
    m_paintArea = area;
}

bool ULLiteContainer::outsidePaintArea(const litehtml::position &pos) const
{
    if (m_paintArea.isNull())
        return false;
    // Glyphs may reach a little past their box (italics, accents).
    return pos.y > m_paintArea.bottom() + 4 || pos.y + pos.height < m_paintArea.top() - 4 ||
           pos.x > m_paintArea.right() + 8 || pos.x + pos.width < m_paintArea.left() - 8;
}

void ULLiteContainer::setClicksEnabled(bool enabled)
{
    m_clicksEnabled = enabled;
}

QString ULLiteContainer::cursor() const
{
    return m_cursor;
}

void ULLiteContainer::clearImages()
{
    // Also forgets the addresses that gave no picture, so a file added since is found on the next
    // request. References returned by image() end here.
    m_images.clear();
}

QUrl ULLiteContainer::resolvedURL(const QString &address) const
{
    const QUrl url(address);
    // Without a valid base the address is returned as it was written, and may still be relative.
    return m_baseURL.isValid() ? m_baseURL.resolved(url) : url;
}

// The literals join into one string that lives as long as the program. Between rules of equal
// weight the later one wins, so order matters: blockquote first gets "margin: 1em 0" with the
// paragraphs, and its 40 pixel sides must come after, or that shorthand would set them back to 0.
// Lengths in em follow the element's own font size: at the default of 16 pixels, h1 is 32 pixels
// high with margins of about 21.
const char *ULLiteContainer::defaultStyleSheet()
{
    // The layout library comes with no rules for the HTML elements; these are the usual ones
    // for every element the Markdown converter writes, and a few more.
    return "html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset,"
           " h1, h2, h3, h4, h5, h6, noframes, ol, p, ul, center, dir, hr, menu, pre, article,"
           " aside, footer, header, nav, section, figure, figcaption, main { display: block; }"
           "li { display: list-item; }"
           // A link to another page, which the view follows itself.
           ".lien { cursor: pointer; }"
           "head, style, script, title, meta, link, template { display: none; }"
           "body { margin: 8px; }"
           "h1 { font-size: 2em; margin: .67em 0; }"
           "h2 { font-size: 1.5em; margin: .83em 0; }"
           "h3 { font-size: 1.17em; margin: 1em 0; }"
           "h4, p, blockquote, ul, ol, dl { margin: 1em 0; }"
           "h5 { font-size: .83em; margin: 1.5em 0; }"
           "h6 { font-size: .75em; margin: 1.67em 0; }"
           "h1, h2, h3, h4, h5, h6, b, strong, th { font-weight: bold; }"
           "blockquote { margin-left: 40px; margin-right: 40px; }"
           "i, cite, em, var, address, dfn { font-style: italic; }"
           "pre, tt, code, kbd, samp { font-family: monospace; }"
           "pre { white-space: pre; margin: 1em 0; }"
           "big { font-size: 1.17em; }"
           "small, sub, sup { font-size: .83em; }"
           "sub { vertical-align: sub; }"
           "sup { vertical-align: super; }"
           "s, strike, del { text-decoration: line-through; }"
           "u, ins { text-decoration: underline; }"
           "hr { border: 1px inset; margin: .5em auto; }"
           "ol, ul, dir, menu, dd { padding-left: 40px; }"
           "ul { list-style-type: disc; }"
           "ol { list-style-type: decimal; }"
           "ol ul, ul ol, ul ul, ol ol { margin-top: 0; margin-bottom: 0; }"
           "a:link, a { text-decoration: underline; color: #0000ee; cursor: pointer; }"
           "br { display: block; }"
           "img { display: inline-block; }"
           "table { display: table; border-collapse: separate; border-spacing: 2px; }"
           "tr { display: table-row; }"
           "thead { display: table-header-group; }"
           "tbody { display: table-row-group; }"
           "tfoot { display: table-footer-group; }"
           "td, th { display: table-cell; padding: 1px; }"
           "th { text-align: center; }"
           "center { text-align: center; }";
}

litehtml::uint_ptr ULLiteContainer::create_font(const litehtml::tchar_t *faceName, int size,
                                                int weight, litehtml::font_style italic,
                                                unsigned int decoration,
                                                litehtml::font_metrics *fm)
{
    // Everything that changes the look of the font is part of the key. The separator keeps
    // neighbouring fields apart: without it, size 1 with weight 2400 and size 12 with weight 400
    // would read the same.
    const std::string key = std::string(faceName ? faceName : "") + '\x1f' + std::to_string(size) +
                            '\x1f' + std::to_string(weight) + '\x1f' +
                            std::to_string(int(italic)) + '\x1f' + std::to_string(decoration);
    auto found = m_fonts.find(key);
    if (found == m_fonts.end()) {
        QFont::StyleHint hint = QFont::AnyStyle;
        QFont font;
        font.setFamilies(fontFamilies(fromUTF8(faceName), &hint));
        font.setStyleHint(hint);
        // QFont refuses a pixel size of zero or less and accepts weights from 1 to 1000, so both
        // values are brought into range first.
        font.setPixelSize(qMax(1, size));
        font.setWeight(QFont::Weight(qBound(1, weight, 1000)));
        font.setItalic(italic == litehtml::fontStyleItalic);
        font.setUnderline(decoration & litehtml::font_decoration_underline);
        font.setStrikeOut(decoration & litehtml::font_decoration_linethrough);
        font.setOverline(decoration & litehtml::font_decoration_overline);
        font.setKerning(true);
        found = m_fonts.emplace(key, std::make_unique<Font>(font)).first;
    }
    // The handle is the address of the Font itself. The map holds it through a unique_ptr, so the
    // address stays the same when the map grows. The metrics are filled in for cached fonts as
    // well as new ones.
    Font *entry = found->second.get();
    if (fm) {
        fm->ascent = entry->metrics.ascent();
        fm->descent = entry->metrics.descent();
        fm->height = entry->metrics.height();
        fm->x_height = entry->metrics.xHeight();
        // Spaces carry the line of an underlined or struck-through run.
        fm->draw_spaces = italic == litehtml::fontStyleItalic || decoration != 0;
    }
    return reinterpret_cast<litehtml::uint_ptr>(entry);
}

void ULLiteContainer::delete_font(litehtml::uint_ptr hFont)
{
    // Fonts live as long as the container: the next document asks for the same ones.
    Q_UNUSED(hFont);
}

// Called for the words of a page during layout, hence the cache in each font. The width is the
// advance in whole pixels; a null font or text measures 0.
int ULLiteContainer::text_width(const litehtml::tchar_t *text, litehtml::uint_ptr hFont)
{
    Font *font = reinterpret_cast<Font *>(hFont);
    if (!font || !text)
        return 0;
    const std::string word(text);
    const auto found = font->widths.find(word);
    if (found != font->widths.end())
        return found->second;
    // A full cache is emptied whole rather than trimmed, and fills again with the words in use.
    if (font->widths.size() >= MaximumCachedWidths)
        font->widths.clear();
    const int width = font->metrics.horizontalAdvance(QString::fromUtf8(text));
    font->widths.emplace(word, width);
    return width;
}

void ULLiteContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t *text,
                                litehtml::uint_ptr hFont, litehtml::web_color color,
                                const litehtml::position &pos)
{
    auto *painter = reinterpret_cast<QPainter *>(hdc);
    Font *font = reinterpret_cast<Font *>(hFont);
    if (!painter || !font || !text || outsidePaintArea(pos))
        return;
    // Saving the painter for every word would be a cost for nothing when there is no clip. With
    // one, the restore is needed, as applyClip can only narrow the painter's clip, never widen it.
    const bool clipped = !m_clips.empty();
    if (clipped) {
        painter->save();
        applyClip(painter);
    }
    painter->setPen(colour(color));
    // The baseline sits one descent above the bottom of the box. The glyph runs are placed from
    // the top of their text line, so the ascent is taken off again: with y 100, height 20, descent
    // 4 and ascent 15, the baseline is 116 and the run is drawn at 101.
    const int baseline = pos.y + pos.height - font->metrics.descent();
    const Font::Shaped &word = shapedWord(*font, text);
    for (const QGlyphRun &run : word.runs)
        painter->drawGlyphRun(QPointF(pos.x, baseline - word.ascent), run);
    if (clipped)
        painter->restore();
}

// Turns a word into positioned glyphs once and keeps them with the font. The reference points into
// the font's map and is valid until that map is cleared, which a later call may do, so it should
// be used at once.
const ULLiteContainer::Font::Shaped &ULLiteContainer::shapedWord(Font &font, const char *text)
{
    const std::string key(text);
    auto found = font.shaped.find(key);
    if (found != font.shaped.end())
        return found->second;
    // Glyph runs weigh more than a width, so the limit is a quarter of the other one: 50000 words.
    if (font.shaped.size() >= MaximumCachedWidths / 4)
        font.shaped.clear();
    QTextLayout layout(QString::fromUtf8(text), font.font);
    // The layout is thrown away at the end of this call, so what it would cache for later drawing
    // has no use.
    layout.setCacheEnabled(false);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Only one line is created, so it is made wide enough for the text never to wrap; anything
    // past a break would be lost.
    if (line.isValid())
        line.setLineWidth(1e6);
    layout.endLayout();
    Font::Shaped word;
    word.runs = layout.glyphRuns();
    word.ascent = line.isValid() ? line.ascent() : font.metrics.ascent();
    return font.shaped.emplace(key, std::move(word)).first->second;
}

int ULLiteContainer::pt_to_px(int pt) const
{
    // CSS counts 96 pixels and 72 points to the inch: 12 points make 16 pixels, and 10 points make
    // 13.33, rounded to 13.
    return int(std::lround(pt * 96.0 / 72.0));
}

int ULLiteContainer::get_default_font_size() const
{
    return 16;
}

const litehtml::tchar_t *ULLiteContainer::get_default_font_name() const
{
    return "serif";
}

void ULLiteContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker &marker)
{
    auto *painter = reinterpret_cast<QPainter *>(hdc);
    if (!painter)
        return;
    // The layout gives the marker a box of the text's x-height; browsers draw the bullet at
    // about two thirds of it, centred.
    const QRectF full = rect(marker.pos);
    // A box 8 pixels high gives a marker of 5.28; one 4 pixels high would give 2.64 and is raised
    // to 3, so that the marker stays visible.
    const qreal side = qMax<qreal>(3.0, full.height() * 0.66);
    const QRectF box(full.center().x() - side / 2, full.center().y() - side / 2, side, side);
    const QColor c = colour(marker.color);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (marker.marker_type) {
    case litehtml::list_style_type_circle:
        painter->setPen(QPen(c, 1));
        painter->setBrush(Qt::NoBrush);
        // The outline is one pixel thick and centred on the ellipse, so half a pixel is taken off
        // each side to keep it within the box.
        painter->drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    case litehtml::list_style_type_disc:
        painter->setPen(Qt::NoPen);
        painter->setBrush(c);
        painter->drawEllipse(box);
        break;
    case litehtml::list_style_type_square:
        painter->fillRect(box, c);
        break;
    default: {
        // Numbered markers: the number and its dot, right-aligned before the item.
        Font *font = reinterpret_cast<Font *>(marker.font);
        if (!font)
            break;
        const QString text = QString::number(marker.index) + QLatin1Char('.');
        painter->setFont(font->font);
        painter->setPen(c);
        const int width = font->metrics.horizontalAdvance(text);
        const int baseline = marker.pos.y + marker.pos.height;
        // The text ends at the right edge of the marker's box whatever its length: with x 20,
        // width 30 and a text 14 wide it starts at 36, so the dots of "9." and "10." line up.
        painter->drawText(QPoint(marker.pos.x + marker.pos.width - width, baseline), text);
        break;
    }
    }
    painter->restore();
}

// Returns the picture for an address, reading it on first use. A baseurl given by the library is
// itself resolved against the page's base. The reference points into m_images and may not outlive
// the next call or clearImages, as an insertion can move the entries.
const ULLiteContainer::Image &ULLiteContainer::image(const QString &src, const QString &baseurl)
{
    const QUrl base = baseurl.isEmpty() ? m_baseURL : m_baseURL.resolved(QUrl(baseurl));
    const QUrl url = base.isValid() ? base.resolved(QUrl(src)) : QUrl(src);
    // The key is the full address, so two ways of writing the same relative path share one
    // picture.
    const QString key = url.toString();
    auto found = m_images.find(key);
    if (found != m_images.end())
        return *found;
    Image picture;
    // Only the page's own files: the preview never reaches out to the network.
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) {
        QImageReader reader(url.toLocalFile());
        reader.setAutoTransform(true);
        QSize size = reader.size();
        if (size.isValid()) {
            // The size in the file is kept apart from the pixels, so layout still sees the true
            // size of a reduced picture. One of 3200 by 2000 is held as 1600 by 1000 and reported
            // as 3200 by 2000. The scaling has to be set before read() for the reader to apply it.
            picture.naturalSize = size;
            if (size.width() > MaximumImageWidth)
                reader.setScaledSize(size.scaled(MaximumImageWidth, INT_MAX, Qt::KeepAspectRatio));
        }
        picture.pixels = reader.read();
        // Some formats give no size until they are decoded; the pixels supply it then.
        if (!picture.naturalSize.isValid())
            picture.naturalSize = picture.pixels.size();
    }
    // A picture that is missing, remote or unreadable is stored too, with null pixels, so its file
    // is not tried again on each layout and paint.
    return *m_images.insert(key, picture);
}

void ULLiteContainer::load_image(const litehtml::tchar_t *src, const litehtml::tchar_t *baseurl,
                                 bool)
{
    // The picture is read on the spot and is ready when this returns, so no later redraw has to be
    // arranged. The call just fills the cache.
    image(fromUTF8(src), fromUTF8(baseurl));
}

void ULLiteContainer::get_image_size(const litehtml::tchar_t *src,
                                     const litehtml::tchar_t *baseurl, litehtml::size &sz)
{
    const Image &picture = image(fromUTF8(src), fromUTF8(baseurl));
    // The pixels are tested, not the size: a damaged file may announce its size and still fail to
    // decode. Such a picture measures 0 by 0.
    sz.width = picture.pixels.isNull() ? 0 : picture.naturalSize.width();
    sz.height = picture.pixels.isNull() ? 0 : picture.naturalSize.height();
}

void ULLiteContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint &bg)
{
    auto *painter = reinterpret_cast<QPainter *>(hdc);
    if (!painter || outsidePaintArea(bg.border_box))
        return;
    painter->save();
    applyClip(painter);
    const QRect clip = rect(bg.clip_box);
    const bool rounded = hasRadius(bg.border_radius);
    if (rounded) {
        painter->setRenderHint(QPainter::Antialiasing);
        // Corners follow the border box, while the fill below covers clip_box, which may be
        // smaller. The path is intersected with the clips already applied, so it cannot reveal
        // what they hide.
        painter->setClipPath(roundedRect(rect(bg.border_box), bg.border_radius),
                             Qt::IntersectClip);
    }
    // A fully transparent colour would paint nothing, so the fill is skipped.
    if (bg.color.alpha > 0)
        painter->fillRect(clip, colour(bg.color));
    if (!bg.image.empty()) {
        const Image &picture = image(fromUTF8(bg.image.c_str()), fromUTF8(bg.baseurl.c_str()));
        if (!picture.pixels.isNull()) {
            // The target has the size the layout chose, and drawImage stretches the stored pixels
            // to it, so a picture held at reduced size still fills its place.
            const QRect target(bg.position_x, bg.position_y, bg.image_size.width,
                               bg.image_size.height);
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->setClipRect(clip, Qt::IntersectClip);
            painter->drawImage(target, picture.pixels);
        }
    }
    painter->restore();
}

void ULLiteContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders &borders,
                                   const litehtml::position &draw_pos, bool)
{
    auto *painter = reinterpret_cast<QPainter *>(hdc);
    if (!painter || outsidePaintArea(draw_pos))
        return;
    painter->save();
    applyClip(painter);
    const QRectF box = rect(draw_pos);
    const auto solid = [](const litehtml::border &b) {
        return b.width > 0 && b.style == litehtml::border_style_solid;
    };
    // Only a solid frame of one width and one colour can be painted as a single ring; otherwise
    // the four sides are drawn one by one as straight bands.
    const bool sameAllRound = solid(borders.left) && solid(borders.top) && solid(borders.right) &&
                              solid(borders.bottom) && borders.left.width == borders.top.width &&
                              borders.left.width == borders.right.width &&
                              borders.left.width == borders.bottom.width &&
                              colour(borders.left.color) == colour(borders.top.color) &&
                              colour(borders.left.color) == colour(borders.right.color) &&
                              colour(borders.left.color) == colour(borders.bottom.color);
    if (hasRadius(borders.radius) && sameAllRound) {
        // A rounded frame: the ring between the outer shape and the inner one.
        painter->setRenderHint(QPainter::Antialiasing);
        const int w = borders.left.width;
        litehtml::border_radiuses inner = borders.radius;
        for (int *r : {&inner.top_left_x, &inner.top_left_y, &inner.top_right_x,
                       &inner.top_right_y, &inner.bottom_left_x, &inner.bottom_left_y,
                       &inner.bottom_right_x, &inner.bottom_right_y})
            *r = qMax(0, *r - w);
        QPainterPath ring = roundedRect(box, borders.radius);
        ring.addPath(roundedRect(box.adjusted(w, w, -w, -w), inner));
        // Under the odd-even rule a point inside both shapes counts as outside, which leaves the
        // middle open. The fill rule that Qt starts with for a path is already this one; it is set
        // so the ring does not depend on that.
        ring.setFillRule(Qt::OddEvenFill);
        painter->fillPath(ring, colour(borders.left.color));
    } else {
        // Each band lies inside the box, against its own edge. The bands share the corners, where
        // the left and right sides, painted last, end up on top.
        drawSide(painter, borders.top,
                 QRectF(box.left(), box.top(), box.width(), borders.top.width), true);
        drawSide(painter, borders.bottom,
                 QRectF(box.left(), box.bottom() - borders.bottom.width, box.width(),
                        borders.bottom.width),
                 true);
        drawSide(painter, borders.left,
                 QRectF(box.left(), box.top(), borders.left.width, box.height()), false);
        drawSide(painter, borders.right,
                 QRectF(box.right() - borders.right.width, box.top(), borders.right.width,
                        box.height()),
                 false);
    }
    painter->restore();
}

// The page's title is not shown by the container.
void ULLiteContainer::set_caption(const litehtml::tchar_t *) {}

void ULLiteContainer::set_base_url(const litehtml::tchar_t *)
{
    // A <base> element in the page does not move it: relative addresses stay in its folder.
}

// <link> elements bring nothing in, style sheets included.
void ULLiteContainer::link(const std::shared_ptr<litehtml::document> &,
                           const litehtml::element::ptr &)
{
}

void ULLiteContainer::on_anchor_click(const litehtml::tchar_t *url, const litehtml::element::ptr &)
{
    // The view switches clicks off around a button-up that must not follow a link, so the flag is
    // read at the moment of the call.
    if (m_anchorHandler && url && m_clicksEnabled)
        m_anchorHandler(resolvedURL(fromUTF8(url)));
}

void ULLiteContainer::set_cursor(const litehtml::tchar_t *cursor)
{
    // Kept as the CSS keyword; the view compares it with "pointer" after each mouse move.
    m_cursor = fromUTF8(cursor);
}

void ULLiteContainer::transform_text(litehtml::tstring &text, litehtml::text_transform tt)
{
    QString s = QString::fromStdString(text);
    switch (tt) {
    case litehtml::text_transform_uppercase:
        s = s.toUpper();
        break;
    case litehtml::text_transform_lowercase:
        s = s.toLower();
        break;
    case litehtml::text_transform_capitalize:
        // Only the first character of the piece handed over is raised; the rest keeps its case.
        if (!s.isEmpty())
            s[0] = s.at(0).toUpper();
        break;
    default:
        // Leaves without writing back, so text that needs no change skips the conversion.
        return;
    }
    // The string is replaced whole, as a change of case can change its length: "ß" in capitals is
    // "SS".
    text = s.toStdString();
}

void ULLiteContainer::import_css(litehtml::tstring &, const litehtml::tstring &,
                                 litehtml::tstring &)
{
    // Style sheets are never fetched: the preview has its own.
}

void ULLiteContainer::set_clip(const litehtml::position &pos,
                               const litehtml::border_radiuses &bdr_radius, bool, bool)
{
    // Clips nest: each one is added to those in force and taken off by its own del_clip, last in,
    // first out. Nothing reaches the painter until a drawing method calls applyClip.
    m_clips.push_back({rect(pos), bdr_radius});
}

void ULLiteContainer::del_clip()
{
    if (!m_clips.empty())
        m_clips.pop_back();
}

// Narrows the painter to the part common to all clips: one from 0 to 100 and one from 50 to 150
// leave 50 to 100. The caller must have saved the painter, since its restore is the only way back.
void ULLiteContainer::applyClip(QPainter *painter) const
{
    for (const Clip &clip : m_clips) {
        if (hasRadius(clip.radii))
            painter->setClipPath(roundedRect(clip.rect, clip.radii), Qt::IntersectClip);
        else
            painter->setClipRect(clip.rect, Qt::IntersectClip);
    }
}

void ULLiteContainer::get_client_rect(litehtml::position &client) const
{
    client.x = 0;
    client.y = 0;
    client.width = m_viewportWidth;
    client.height = m_viewportHeight;
}

std::shared_ptr<litehtml::element>
ULLiteContainer::create_element(const litehtml::tchar_t *, const litehtml::string_map &,
                                const std::shared_ptr<litehtml::document> &)
{
    // Null tells the library to build its own element for the tag.
    return nullptr;
}

void ULLiteContainer::get_media_features(litehtml::media_features &media) const
{
    media.type = litehtml::media_type_screen;
    media.width = m_viewportWidth;
    media.height = m_viewportHeight;
    // The viewport stands in for the whole device, so media rules on device width and on width
    // give the same answer.
    media.device_width = m_viewportWidth;
    media.device_height = m_viewportHeight;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    // Matches the 96 pixels to the inch that pt_to_px uses; the two should change together.
    media.resolution = 96;
}

void ULLiteContainer::get_language(litehtml::tstring &language, litehtml::tstring &culture) const
{
    language = m_language;
    // The culture is left empty, so the whole of what setLanguage received is given as the
    // language.
    culture.clear();
}
