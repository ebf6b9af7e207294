#include "ULPreviewImages.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

// The converter's own references inside an attribute, back to what the page spells.
QString attributeText(QString value)
{
    static const std::pair<const char *, const char *> references[] = {
        {"&#91;", "["}, {"&#93;", "]"}, {"&#42;", "*"},   {"&#95;", "_"}, {"&#126;", "~"},
        {"&lt;", "<"},  {"&gt;", ">"},  {"&quot;", "\""}, {"&amp;", "&"},
    };
    for (const auto &[reference, plain] : references)
        value.replace(QLatin1String(reference), QLatin1String(plain));
    return value;
}

bool isMissing(const QString &address, const QString &folder)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (address.isEmpty() || folder.isEmpty() || scheme.match(address).hasMatch() ||
        address.startsWith(u"//"))
        return false;
    const QString name =
        QUrl::fromPercentEncoding(address.section(u'#', 0, 0).section(u'?', 0, 0).toUtf8());
    const QString path = QDir::isAbsolutePath(name) ? name : folder + u'/' + name;
    return !QFileInfo(path).isFile();
}

} // namespace

QString ULPreviewImages::framingMissingImages(const QString &html, const QString &folder)
{
    if (!html.contains(QLatin1String("<img ")))
        return html;
    // Escaping put every quote of the page's text into a reference: these quotes are the
    // converter's, around its own attributes.
    static const QRegularExpression image(
        QStringLiteral(R"re(<img src="([^"]*)" alt="([^"]*)">)re"));
    QString out;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &match : image.globalMatch(html)) {
        const QString address = attributeText(match.captured(1));
        if (!isMissing(address, folder))
            continue;
        out += QStringView(html).mid(from, match.capturedStart() - from);
        // The alt text is escaped already, and shown as it is in the attribute.
        const QString text = match.captured(2).isEmpty() ? match.captured(1) : match.captured(2);
        out += QStringLiteral("<span class=\"image-absente\" style=\"display: inline-block; "
                              "border: 1px dashed #c9b994; border-radius: 3px; padding: 2px 8px; "
                              "color: #8c8070; font-style: italic;\">") +
               text + QStringLiteral("</span>");
        from = match.capturedEnd();
    }
    if (from == 0)
        return html;
    return out + html.mid(from);
}
