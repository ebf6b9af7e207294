/*
 * Turns what the history stores (event names, times, page bytes, word differences and paths) into
 * text or HTML for display. The functions keep no state between calls; the language in use decides
 * the event names and the form of the dates.
 */
#include "ULHistoryPresentation.h"

#include "ULFileSystem.h"
#include "ULFrontMatter.h"
#include "ULLocalization.h"
#include "ULProject.h"
#include "ULSections.h"
#include "ULTextEncoding.h"

#include <QLocale>

QString ULHistoryPresentation::eventName(const QString &what)
{
    // The table holds the French source texts and is built once; the translation is made at each
    // call, so it follows the current language.
    static const QList<std::pair<const char *, const char *>> names{
        {"start", "Début de l'historique"},
        {"found", "Trouvée sur le disque"},
        {"reload", "Modifiée par un autre programme"},
        {"autosave", "Enregistrement"},
        {"leave", "Page quittée"},
        {"close", "Fenêtre fermée"},
        {"rename", "Renommée"},
        {"trash", "Mise à la corbeille"},
        {"before restore", "Avant une restauration"},
        {"restore", "Version restaurée"},
        {"replace", "Remplacement dans les pages"},
        {"undo replace", "Remplacement annulé"},
        {"outline", "Modifiée dans le plan"},
    };
    for (const auto &[key, name] : names) {
        if (what == QLatin1String(key))
            return ULLocalizedString(QString::fromUtf8(name));
    }
    // An event missing from the table is shown under its stored name, so it still appears.
    return what;
}

QString ULHistoryPresentation::dateText(const QDateTime &time)
{
    // The locale follows the application's language, not the system's, so that month names agree
    // with the rest of the window. The time is converted to local time first.
    const QLocale locale(ULLocalization::isEnglish() ? QLocale::English : QLocale::French);
    return locale.toString(time.toLocalTime(), QStringLiteral("d MMM yyyy, HH:mm:ss"));
}

QString ULHistoryPresentation::bodyOfBytes(const QByteArray &bytes)
{
    QString body;
    // Called for its second result, the text after the front matter; the fields it returns are
    // ignored.
    ULFrontMatter::fieldsFromString(ULTextEncoding::decodePage(bytes), &body);
    return body;
}

QString ULHistoryPresentation::comparisonHTML(const QList<ULWordDiff::Segment> &segments)
{
    // With pre-wrap, the line breaks and repeated spaces of the page survive in HTML.
    QString html = QStringLiteral("<div style=\"white-space: pre-wrap; font-size: 14px;\">");
    for (const ULWordDiff::Segment &segment : segments) {
        // Escaped before it joins the markup: "a < b" in a page becomes "a &lt; b" and is read as
        // text, not as a tag. Removed and added words also differ by a line through or under them,
        // so colour is not the sole sign.
        const QString text = segment.text.toHtmlEscaped();
        switch (segment.kind) {
        case ULWordDiff::Kind::Same:
            html += text;
            break;
        case ULWordDiff::Kind::Removed:
            html += QStringLiteral("<span style=\"color: #b3261e; background-color: #fde7e4; "
                                   "text-decoration: line-through;\">") +
                    text + QStringLiteral("</span>");
            break;
        case ULWordDiff::Kind::Added:
            html += QStringLiteral("<span style=\"color: #1e6b2a; background-color: #e3f4e1; "
                                   "text-decoration: underline;\">") +
                    text + QStringLiteral("</span>");
            break;
        }
    }
    return html + QStringLiteral("</div>");
}

ULSection ULHistoryPresentation::sectionOfPath(const QString &path)
{
    return ULSections::ofPath(path);
}

QString ULHistoryPresentation::titleOfPath(const QString &path)
{
    // The notebook's own file has a history too but is not a page, so it gets a fixed title.
    if (path == QLatin1String(ULProjectFileName))
        return ULLocalizedString(QStringLiteral("Fiche du carnet"));
    return ULSections::titleOfPath(path);
}
