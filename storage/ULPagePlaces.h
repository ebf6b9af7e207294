#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

struct ULError;

// Where the writer was in each page of a notebook, and the page that was open: kept in
// `.umberleaf/places.json` so that a page comes back with its caret and its scroll between
// visits and after a restart. The scroll is the position of the first character in view, which
// another window width or text size keeps better than pixels. The file is the notebook's, and
// it may come from anywhere: whatever in it is damaged or out of bounds is dropped or brought
// back within bounds, never followed out of the notebook.
class ULPagePlaces
{
public:
    static constexpr const char *FileName = "places.json";
    // A larger file is no file of places: it is not read at all.
    static constexpr qint64 LargestFile = qint64(1) << 20;
    // The pages remembered; the page visited the longest ago goes first.
    static constexpr int MostPages = 2000;

    struct Place
    {
        int anchor = 0;
        int position = 0;
        int firstVisible = 0;

        bool operator==(const Place &other) const
        {
            return anchor == other.anchor && position == other.position &&
                   firstVisible == other.firstVisible;
        }
        bool operator!=(const Place &other) const { return !(*this == other); }
    };

    explicit ULPagePlaces(const QString &notebookFolder);

    QString filePath() const;
    // Reads the file again; a missing, damaged or hostile one leaves no places.
    void load();
    // The same from bytes (what load() reads).
    void takeBytes(const QByteArray &bytes);
    QByteArray bytes() const;

    // Pages are named by their paths, inside the notebook folder.
    std::optional<Place> place(const QString &pagePath) const;
    void setPlace(const QString &pagePath, const Place &place);
    // The page open when the places were last kept; empty when none was.
    QString openPage() const;
    void setOpenPage(const QString &pagePath);
    // The page's file took another name or went to another folder: its place goes with it,
    // and what was kept for a page formerly at `to` is forgotten (all of it when `to` is
    // outside the notebook).
    void pageRenamed(const QString &from, const QString &to);

    bool hasChanges() const { return m_changed; }
    // Writes the file atomically when something changed since it was read or written.
    bool save(ULError *error = nullptr);

private:
    struct Entry
    {
        Place place;
        qint64 seen = 0; // the order of the visits
    };
    // The path relative to the notebook folder; empty for a path outside it.
    QString relativePath(const QString &pagePath) const;
    static bool isPagePath(const QString &relative);
    void trim();

    QString m_folder;
    QHash<QString, Entry> m_pages;
    QString m_open;
    qint64 m_visits = 0;
    bool m_changed = false;
};
