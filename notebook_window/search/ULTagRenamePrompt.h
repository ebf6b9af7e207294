#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Asks for a tag's new name, the old one filled in; nothing when the writer cancels.
namespace ULTagRenamePrompt {

std::optional<QString> ask(const QString &tag, QWidget *parent);

// Tests: answer in place of the writer. Null restores the real box.
using Runner = std::function<std::optional<QString>(const QString &tag)>;
void setRunner(Runner runner);

} // namespace ULTagRenamePrompt
