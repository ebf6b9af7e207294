#pragma once

#include <git2.h>

// A libgit2 object freed with its own function when it goes out of scope.
template <typename T, void (*Free)(T *)> struct ULGitOwned
{
    T *p = nullptr;
    ULGitOwned() = default;
    ULGitOwned(const ULGitOwned &) = delete;
    ULGitOwned &operator=(const ULGitOwned &) = delete;
    ~ULGitOwned()
    {
        if (p)
            Free(p);
    }
};
