#pragma once

#include "ULHistory.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the history commands share: the notebook and page arguments, and their errors.
namespace ULCliHistorySupport {

// The notebook folder given, standardised; nullopt (after the message) when it is none.
std::optional<QString> notebookFolder(const QString &argument, int *exitCode);
// The page's path relative to the notebook: a path as given, else the title of exactly one
// page (of the notebook or of its history). Nullopt after the message; `exitCode` is 2 for a
// title that more than one page has, 1 for a page that cannot be found.
std::optional<QString> pagePath(const ULHistory &history, const QString &notebook,
                                const QString &argument, int *exitCode);
// Whether the arguments ask for the help.
bool wantsHelp(const QStringList &arguments);

} // namespace ULCliHistorySupport
