#pragma once

// A run of a text, in UTF-16 code units, as the text view counts them.
struct ULTextRange
{
    int location = 0;
    int length = 0;

    int end() const { return location + length; }
    bool operator==(const ULTextRange &other) const
    {
        return location == other.location && length == other.length;
    }
    bool operator!=(const ULTextRange &other) const { return !(*this == other); }
};
