#pragma once

#include <QString>

// A word processor's style value: the style's own, or the one of the style it is based on, and
// so on up; at most 20 steps, so that styles based on each other (a damaged file) end. `Styles`
// maps a style's name to a value with a `basedOn` name; `get` gives an optional value of one.
template <typename Styles, typename Get>
auto ULInheritedStyleValue(const Styles &styles, QString name, Get get)
{
    for (int depth = 0; depth < 20 && !name.isEmpty(); ++depth) {
        const auto it = styles.constFind(name);
        if (it == styles.constEnd())
            break;
        if (const auto value = get(*it))
            return value;
        name = it->basedOn;
    }
    return decltype(get(*styles.constBegin()))();
}
