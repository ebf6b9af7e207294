#pragma once

#include <QString>
#include <QStringList>

class ULTokenField;

// What the owner of a token field decides: which completions to offer while the user types and
// which tokens are really added. The notebook window answers with the notebook's known tags.
class ULTokenFieldDelegate
{
public:
    virtual ~ULTokenFieldDelegate() = default;

    // The completions for the text being typed, in the order to show them. `tokenIndex` is where
    // the new token would go. Set `*selectedIndex` to preselect an entry; it starts at -1 (none).
    virtual QStringList tokenFieldCompletions(ULTokenField *field, const QString &substring,
                                              int tokenIndex, int *selectedIndex)
    {
        Q_UNUSED(field)
        Q_UNUSED(substring)
        Q_UNUSED(tokenIndex)
        Q_UNUSED(selectedIndex)
        return {};
    }

    // The tokens to add in place of `tokens`, about to be inserted at `index`; return an empty
    // list to add nothing.
    virtual QStringList tokenFieldShouldAddTokens(ULTokenField *field, const QStringList &tokens,
                                                  int index)
    {
        Q_UNUSED(field)
        Q_UNUSED(index)
        return tokens;
    }
};
