#pragma once

#include <stdexcept>

// Thrown by an edit of several parts when a part finds that what it would touch is no longer
// where it left it: the parts already stepped are put back first, so the document is as it was.
// The history catches it and refuses the step.
class CEditRefused : public std::runtime_error {
public:
    CEditRefused() : std::runtime_error("the edit's bookmarks have changed since") {}
};
