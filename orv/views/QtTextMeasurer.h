// Measures map captions with the map's font, so element captions wrap where
// the map will break them. Installed by the main window at creation and
// removed when it closes. Immutable after construction: measuring on any
// thread that sets an element's name.
#pragma once

#include "model/LNTextMeasurer.h"

#include <QFont>
#include <QFontMetrics>

class QtTextMeasurer final : public LNTextMeasurer
{
public:
    explicit QtTextMeasurer(const QFont& font = mapFont());

    int fittingCharacters(const std::string& text, int maxWidth) const override;

    // The font of the map's captions.
    static QFont mapFont();

private:
    const QFontMetrics metrics_;
};
