/*
 * Asks for a tag's new name in an input box, or through the runner set in its place.
 */
#include "ULTagRenamePrompt.h"

#include "ULLocalization.h"

#include <QInputDialog>

namespace {

ULTagRenamePrompt::Runner &runner()
{
    static ULTagRenamePrompt::Runner instance;
    return instance;
}

} // namespace

std::optional<QString> ULTagRenamePrompt::ask(const QString &tag, QWidget *parent)
{
    if (runner())
        return runner()(tag);
    bool accepted = false;
    const QString name = QInputDialog::getText(
        parent, ULLocalizedString(QStringLiteral("Renommer le tag partout")),
        ULLocalizedString(QStringLiteral("Nouveau nom du tag « %1 » dans toutes les pages :"))
            .arg(tag),
        QLineEdit::Normal, tag, &accepted);
    // Only a cancel gives nothing: a name accepted empty is returned as it is, for the caller to
    // judge.
    if (!accepted)
        return std::nullopt;
    return name;
}

void ULTagRenamePrompt::setRunner(Runner runner_)
{
    runner() = std::move(runner_);
}
