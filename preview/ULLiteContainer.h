#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <litehtml.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QPainter;

// What the layout library needs of its host, answered with QPainter and QFont: fonts (shared by
// every document laid out by this container, with the widths of the words they measured kept),
// text, backgrounds and borders with rounded corners, list markers, images read from the page's
// folder, and clipping. The drawing context handed to the library is a QPainter.
class ULLiteContainer : public litehtml::document_container
{
public:
    ULLiteContainer();
    ~ULLiteContainer();

    // The folder that relative images and links resolve against.
    void setBaseURL(const QUrl &url);
    QUrl baseURL() const;
    void setLanguage(const QString &language);
    void setViewportSize(int width, int height);
    // Called with the address of a clicked link, resolved against the base address.
    void setAnchorHandler(std::function<void(const QUrl &)> handler);
    // The part of the view being painted: text and boxes outside it are not drawn at all
    // (shaping a word costs far more than testing its box). A null area draws everything.
    void setPaintArea(const QRect &area);
    // While false, clicks on links are not reported.
    void setClicksEnabled(bool enabled);
    // The cursor that the element under the mouse asks for ("pointer", "auto", ...).
    QString cursor() const;
    // Forgets images read so far (a new page may show other pictures under the same names).
    void clearImages();
    // The address of a link or image as the page resolves it.
    QUrl resolvedURL(const QString &address) const;

    // The style sheet for the HTML elements, before any of the page's own rules.
    static const char *defaultStyleSheet();

    litehtml::uint_ptr create_font(const litehtml::tchar_t *faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics *fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const litehtml::tchar_t *text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t *text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position &pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override;
    const litehtml::tchar_t *get_default_font_name() const override;
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker &marker) override;
    void load_image(const litehtml::tchar_t *src, const litehtml::tchar_t *baseurl,
                    bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t *src, const litehtml::tchar_t *baseurl,
                        litehtml::size &sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint &bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders &borders,
                      const litehtml::position &draw_pos, bool root) override;
    void set_caption(const litehtml::tchar_t *caption) override;
    void set_base_url(const litehtml::tchar_t *base_url) override;
    void link(const std::shared_ptr<litehtml::document> &doc,
              const litehtml::element::ptr &el) override;
    void on_anchor_click(const litehtml::tchar_t *url, const litehtml::element::ptr &el) override;
    void set_cursor(const litehtml::tchar_t *cursor) override;
    void transform_text(litehtml::tstring &text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring &text, const litehtml::tstring &url,
                    litehtml::tstring &baseurl) override;
    void set_clip(const litehtml::position &pos, const litehtml::border_radiuses &bdr_radius,
                  bool valid_x, bool valid_y) override;
    void del_clip() override;
    void get_client_rect(litehtml::position &client) const override;
    std::shared_ptr<litehtml::element>
    create_element(const litehtml::tchar_t *tag_name, const litehtml::string_map &attributes,
                   const std::shared_ptr<litehtml::document> &doc) override;
    void get_media_features(litehtml::media_features &media) const override;
    void get_language(litehtml::tstring &language, litehtml::tstring &culture) const override;

private:
    struct Font
    {
        QFont font;
        QFontMetrics metrics;
        // Widths of the words measured with this font: most words of a page come back often.
        std::unordered_map<std::string, int> widths;
        // The words drawn with this font, shaped once: shaping costs far more than drawing the
        // glyphs, and a scroll draws the same words again and again.
        struct Shaped
        {
            QList<QGlyphRun> runs;
            qreal ascent = 0;
        };
        std::unordered_map<std::string, Shaped> shaped;
        explicit Font(const QFont &f) : font(f), metrics(f) {}
    };
    struct Image
    {
        QSize naturalSize;
        QImage pixels;
    };

    const Image &image(const QString &src, const QString &baseurl);
    static const Font::Shaped &shapedWord(Font &font, const char *text);
    void applyClip(QPainter *painter) const;

    std::unordered_map<std::string, std::unique_ptr<Font>> m_fonts;
    QHash<QString, Image> m_images;
    QUrl m_baseURL;
    std::string m_language;
    int m_viewportWidth = 640;
    int m_viewportHeight = 480;
    QString m_cursor;
    std::function<void(const QUrl &)> m_anchorHandler;
    bool m_clicksEnabled = true;
    QRect m_paintArea;
    bool outsidePaintArea(const litehtml::position &pos) const;
    struct Clip
    {
        QRect rect;
        litehtml::border_radiuses radii;
    };
    std::vector<Clip> m_clips;
};
