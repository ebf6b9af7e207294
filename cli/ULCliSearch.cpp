/*
 * Checks the command line, reads the notebook and searches its pages on several threads. The
 * threads take page numbers from one shared counter; each has its own matcher, gathers lines into
 * chunks and hands them to OrderedOutput under the page's number. A number once taken must be
 * followed by finish, even when the page cannot be read, because that call is what lets the next
 * page print. A failed output is a shared flag that ends both waiting and matching.
 */
#include "ULCliCommand.h"
#include "ULCliOptions.h"
#include "ULFileSystem.h"
#include "ULNotebookSearch.h"

#include <QDir>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const char *const Usage =
    "Usage: umberleaf-cli search NOTEBOOK QUERY [--case] [--accents] [--words] [--regex]\n"
    "\n"
    "Finds QUERY in every page of the notebook, ignoring letter case and accents unless told\n"
    "otherwise, and prints one line per match: PAGE:LINE:COLUMN: CONTEXT (the page's path in\n"
    "the notebook, its line and column in the file, counted from 1). Pages whose title or tags\n"
    "match print PAGE: title: TITLE and PAGE: tag: TAG. Exits 0 when something matched, 1 when\n"
    "nothing did or the notebook cannot be opened, 2 on a misused command.\n"
    "\n"
    "  --case      match letter case\n"
    "  --accents   match accents (é is not e)\n"
    "  --words     match whole words only\n"
    "  --regex     QUERY is an ICU regular expression\n"
    "  --help      show this help\n"
    "  --          the next arguments are no options (a query such as -ment)\n"
    "\n"
    "A regular expression that takes too long on one match (over half a second) gives up on\n"
    "that page, which is named on the standard error, and the search goes on.\n";

// The pages are searched on every core, and what each prints goes out in the pages' order as
// it is found: the first page still at work writes straight to the output, the others keep
// theirs until it is their turn, and wait when together they keep too much. Memory stays
// bounded however many matches there are, and nothing waits on the page being printed.
class OrderedOutput
{
public:
    // One slot per page, made at once and never added to, so a reference to a slot stays valid
    // while its thread waits.
    explicit OrderedOutput(int pages) : m_pages(size_t(pages)) {}

    // Adds `bytes` to the output of `page`; false once the output cannot be written.
    bool write(int page, const QByteArray &bytes)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        Page &kept = m_pages[size_t(page)];
        // The limit is shared by all the waiting pages: with chunks of exactly 64 KiB, 512 fit. A
        // page that keeps nothing yet may add its first chunk even above the limit, so the total
        // can pass it by about a chunk for each such page. The page at the head never waits, and
        // since numbers are handed out in rising order it is already being worked on, so the
        // waiting threads do get their turn.
        while (page != m_head && !m_failed.load() && m_kept + bytes.size() > MaximumKept &&
               !kept.kept.isEmpty())
            m_turn.wait(lock);
        if (m_failed.load())
            return false;
        // Nothing older can be left in this page's slot: finish printed it when the page became
        // the head.
        if (page == m_head)
            return print(bytes);
        kept.kept += bytes;
        m_kept += bytes.size();
        return true;
    }

    void finish(int page)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_pages[size_t(page)].done = true;
        // Moves the head past the pages that are done. Say page 1 is done and page 2 still at work
        // when page 0 finishes: page 1's bytes are printed, then what page 2 has kept so far, and
        // the loop stops there. From then on page 2 prints directly.
        while (m_head < int(m_pages.size()) && !m_failed.load()) {
            Page &head = m_pages[size_t(m_head)];
            if (!head.kept.isEmpty()) {
                print(head.kept);
                m_kept -= head.kept.size();
                // A fresh QByteArray gives the memory back.
                head.kept = QByteArray();
            }
            if (!head.done)
                break;
            ++m_head;
        }
        // Wakes the threads after a failure too: the head's write returns false without notifying,
        // and it is its finish that frees those still waiting.
        m_turn.notify_all();
    }

    // Asked inside every match of an expression: read without the lock.
    bool failed() const { return m_failed.load(std::memory_order_relaxed); }

private:
    static constexpr qsizetype MaximumKept = 32 * 1024 * 1024;

    struct Page
    {
        QByteArray kept;
        bool done = false;
    };

    // Called with m_mutex held, which keeps the chunks of two threads from mixing. The flush makes
    // an output that is closed or full show now, not at exit. Once set, m_failed is never cleared.
    bool print(const QByteArray &bytes)
    {
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) !=
                size_t(bytes.size()) ||
            std::fflush(stdout) != 0)
            m_failed = true;
        return !m_failed.load();
    }

    std::mutex m_mutex;
    std::condition_variable m_turn;
    std::vector<Page> m_pages;
    // The first page not yet finished; equal to the number of pages once all are done.
    int m_head = 0;
    // The sum of the sizes of all the kept buffers; it changes together with them, under the lock.
    qsizetype m_kept = 0;
    // Atomic because failed() reads it without the lock.
    std::atomic<bool> m_failed{false};
};

// Lines are gathered up to this size before they go to the output.
constexpr qsizetype ChunkBytes = 64 * 1024;

// One page searched by one thread: the title, the tags and then the text, written to the page's
// place in the output.
void searchPage(ULSearchMatcher &matcher, const ULSearchPage &page, int i, const QDir &root,
                OrderedOutput &output, std::atomic<bool> &found,
                const std::function<void(const QString &)> &complain)
{
    ULError readError;
    const std::optional<QString> text = ULNotebookSearch::readPage(page, &readError);
    if (!text) {
        complain(QStringLiteral("search: %1").arg(readError.description));
        return;
    }
    const QByteArray path = ULFileSystem::readablePath(root.relativeFilePath(page.path)).toUtf8();
    QByteArray chunk;
    // Sends the gathered lines and returns false once the output is lost. An empty chunk counts as
    // success, so a page without matches neither takes the lock nor sets found.
    const auto flush = [&] {
        if (chunk.isEmpty())
            return true;
        // Title, tag and text matches all pass through here, so any of them makes the exit code 0.
        found = true;
        const bool written = output.write(i, chunk);
        chunk.clear();
        return written;
    };
    if (!matcher.matches(page.title).isEmpty())
        chunk += path + ": title: " + page.title.toUtf8() + '\n';
    const ULNotebookSearch::PageText split = ULNotebookSearch::splitPage(*text);
    for (const QString &tag : split.tags) {
        if (matcher.containsMatch(tag))
            chunk += path + ": tag: " + tag.toUtf8() + '\n';
    }
    const ULSearchMatcher::Stop stop =
        ULNotebookSearch::forEachMatch(matcher, split, [&](const ULSearchMatch &match) {
            chunk += path + ':' + QByteArray::number(match.line) + ':' +
                     QByteArray::number(match.column) + ": " + match.context.toUtf8() + '\n';
            // A chunk can pass ChunkBytes by part of a line, as the size is checked after the line
            // is added.
            return chunk.size() < ChunkBytes || flush();
        });
    // Sends the lines still below ChunkBytes, including those found before the expression proved
    // too complex.
    flush();
    if (stop == ULSearchMatcher::Stop::TooComplex)
        complain(QStringLiteral("search: %1: the expression is too complex, the rest of "
                                "the page was not searched")
                     .arg(QString::fromUtf8(path)));
}

} // namespace

int ULCliSearch(const QStringList &arguments)
{
    ULCliOptions parsed("search", Usage);
    for (const char *flag : {"case", "accents", "words", "regex"})
        parsed.addFlag({QString::fromLatin1(flag)});
    if (const std::optional<int> code = parsed.parse(arguments))
        return *code;
    ULSearchOptions options;
    options.matchCase = parsed.isSet(QStringLiteral("case"));
    options.matchAccents = parsed.isSet(QStringLiteral("accents"));
    options.wholeWords = parsed.isSet(QStringLiteral("words"));
    options.regularExpression = parsed.isSet(QStringLiteral("regex"));
    const QStringList positional = parsed.operands();
    if (positional.size() != 2) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const QString folder =
        ULFileSystem::standardizedPath(QDir::current().absoluteFilePath(positional.at(0)));
    const QString &query = positional.at(1);
    if (query.isEmpty())
        return ULCliFail(2, QStringLiteral("search: the query is empty"));

    ULError error;
    const std::unique_ptr<ULProject> project = ULProject::readNotebook(folder, &error);
    if (!project)
        return ULCliFail(1, QStringLiteral("search: %1").arg(error.description));
    const QString language = ULNotebookSearch::languageOfNotebook(folder);
    {
        // Compiled once here, before any thread starts, so that a bad expression is reported a
        // single time and with code 2.
        ULSearchMatcher probe(query, options, language);
        if (!probe.isValid())
            return ULCliFail(2,
                             QStringLiteral("search: the regular expression does not compile (%1)")
                                 .arg(probe.errorString()));
    }

    const QDir root(folder);
    const QList<ULSearchPage> pages = ULNotebookSearch::pagesOfProject(*project);
    OrderedOutput output(int(pages.size()));
    std::atomic<int> next{0};
    std::atomic<bool> found{false};
    std::mutex errors;
    // Called from several threads; the lock keeps their messages apart. The code ULCliFail returns
    // is dropped, so a page that fails does not by itself decide the exit code.
    const auto complain = [&errors](const QString &message) {
        const std::lock_guard<std::mutex> lock(errors);
        ULCliFail(1, message);
    };
    const auto work = [&] {
        ULSearchMatcher matcher(query, options, language);
        matcher.setCancelCheck([&output] { return output.failed(); });
        // Each thread stops at the first number past the end. With 3 pages and 2 threads, one gets
        // 3 and the other 4.
        for (int i = next++; i < pages.size(); i = next++) {
            searchPage(matcher, pages.at(i), i, root, output, found, complain);
            output.finish(i);
        }
    };
    // No more threads than pages: 8 cores and 3 pages give 3. The inner max matters for a notebook
    // without pages, as std::clamp needs an upper bound not below the lower one.
    const int threads =
        std::clamp(QThread::idealThreadCount(), 1, int(std::max<qsizetype>(1, pages.size())));
    std::vector<std::thread> running;
    // Starts from 1 because the calling thread does a share of the work itself.
    for (int t = 1; t < threads; ++t)
        running.emplace_back(work);
    work();
    // The threads use this function's variables by reference, so they must end before it returns
    // and before found is read.
    for (std::thread &thread : running)
        thread.join();
    // Comes before found, which may be true for lines that never reached the output.
    if (output.failed())
        return 1;
    return found ? 0 : 1;
}
