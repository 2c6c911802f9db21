// A text measurer in which every character is equally wide: the built-in
// default until the windows install their font metrics, and the tests'
// measurer. Immutable; any thread.
#pragma once

#include "model/LNTextMeasurer.h"

class LNFixedWidthMeasurer : public LNTextMeasurer
{
public:
    // Width of one character in pixels, at least 1.
    explicit LNFixedWidthMeasurer(int characterWidth);

    int fittingCharacters(const std::string& text, int maxWidth) const override;

private:
    int characterWidth_;
};
