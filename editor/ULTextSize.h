#pragma once

// The writer's text size, in the design's points (pixels): the same in every page of every
// window, kept in the preferences under Key.
class ULTextSize
{
public:
    static constexpr const char *Key = "ULPageTextSize";
    static constexpr int Minimum = 13;
    static constexpr int Maximum = 32;

    // The editor font's size, what "normal size" goes back to.
    static int standard();
    // The size stored in the preferences (kept within the limits), else the standard one.
    static int preferred();
    // Stores the size, kept within the limits, and gives it to every page text view at once.
    // The standard size is stored as no preference at all, so that it follows the font.
    static int setPreferred(int size);
    // The next size up or down from `size`, within the limits.
    static int larger(int size);
    static int smaller(int size);
};
