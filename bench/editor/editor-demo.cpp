// Shows the editor with a sample chapter, for looking at it (and for screenshots under Xvfb).
// Usage: editor-demo [--en] [--no-preview] [--find WORD]
#include "ULEditorView.h"
#include "ULFindBar.h"
#include "ULLocalization.h"
#include "ULPageTextView.h"
#include "ULTokenField.h"
#include "ULTokenFieldDelegate.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTimer>

namespace {

// Markdown with the three heading levels, a quotation, a bulleted and a numbered list, a scene
// break, bold, italics and a [[Yann]] link, so one screen shows how each is drawn. The pieces join
// with nothing between them, so only \n ends a line: "_nord-" and "ouest_" make one italic word.
const char *const SampleChapter =
    "# La traversée\n"
    "\n"
    "## Le port au petit matin\n"
    "\n"
    "Le brouillard montait encore du bassin quand Marie poussa la porte de la "
    "capitainerie. Les quais sentaient le goudron et le poisson, et quelque part, "
    "derrière les grues, un moteur toussait sans se décider à partir.\n"
    "\n"
    "> Ne partez pas avant la marée, avait dit le vieux Yann. La mer ne pardonne pas "
    "aux impatients.\n"
    "\n"
    "Elle relut la liste une dernière fois :\n"
    "\n"
    "- les cartes du golfe, roulées dans leur tube ;\n"
    "- la lampe tempête et deux bidons de pétrole ;\n"
    "- la lettre de son frère, **jamais ouverte**.\n"
    "\n"
    "* * *\n"
    "\n"
    "### En mer\n"
    "\n"
    "Il fallut trois heures pour perdre de vue la côte. Le vent tourna au _nord-"
    "ouest_, et la coque se mit à cogner contre la houle avec une régularité de "
    "métronome. Marie compta les vagues, puis cessa de compter.\n"
    "\n"
    "1. Réduire la voile.\n"
    "2. Vérifier le cap.\n"
    "3. Attendre.\n"
    "\n"
    "Elle pensa à [[Yann]], à sa voix rauque, et à ce qu'il ne lui avait pas dit. \n";

// Completes tags from a fixed list, so the tag field can be tried without a notebook behind it.
class DemoTags : public ULTokenFieldDelegate
{
public:
    QStringList tokenFieldCompletions(ULTokenField *field, const QString &substring, int,
                                      int *) override
    {
        QStringList offered;
        const QStringList known = {QStringLiteral("Marie"),   QStringLiteral("Yann"),
                                   QStringLiteral("Le port"), QStringLiteral("La mer"),
                                   QStringLiteral("Marée"),   QStringLiteral("Souvenirs")};
        for (const QString &tag : known) {
            // Case and outer spaces are ignored, and a tag the field already holds is left out.
            // With Marie in the field, " mar" offers Marée alone. A blank substring is a prefix of
            // everything, so it offers each known tag not yet used.
            if (tag.startsWith(substring.trimmed(), Qt::CaseInsensitive) &&
                !field->tokens().contains(tag, Qt::CaseInsensitive))
                offered.append(tag);
        }
        return offered;
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this attribute while the application object is constructed, so it has to come
    // first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Umberleaf"));
    QCoreApplication::setApplicationName(QStringLiteral("Umberleaf"));
    const QStringList arguments = app.arguments();
    ULLocalization::setCurrentLanguage(
        arguments.contains(QStringLiteral("--en")) ? QStringLiteral("en") : QStringLiteral("fr"));

    QMainWindow window;
    auto *editor = new ULEditorView(&window);
    DemoTags tags;
    editor->setTagFieldDelegate(&tags);
    window.setCentralWidget(editor);
    window.resize(1360, 860);
    window.setWindowTitle(QStringLiteral("Umberleaf — La traversée"));
    editor->setPreviewVisible(!arguments.contains(QStringLiteral("--no-preview")));
    // The chapter holds accented letters in a plain char array, so it is decoded explicitly as
    // UTF-8.
    editor->setText(QString::fromUtf8(SampleChapter), QUrl::fromLocalFile(QDir::homePath()));
    editor->setTags(
        {QStringLiteral("Marie"), QStringLiteral("La mer"), QStringLiteral("Souvenirs")});
    window.show();
    editor->textView()->setFocus();

    const qsizetype find = arguments.indexOf(QStringLiteral("--find"));
    // With "--find Marie" the list is program, --find, Marie: find is 1 and 2 < 3, so Marie is the
    // word. A --find that ends the command line has no word and is ignored.
    if (find >= 0 && find + 1 < arguments.size()) {
        // The search waits until the event loop has run for half a second, with the window already
        // shown. The editor is the timer's context, so the call is dropped if the editor is gone
        // by then.
        QTimer::singleShot(500, editor, [editor, word = arguments.at(find + 1)] {
            editor->findBar()->showFind(true);
            editor->findBar()->setSearchText(word);
        });
    }
    return app.exec();
}
