// How wide a text is drawn on the network map, for wrapping element captions.
// The windows install a font-metrics measurer at start; until then, and in
// tests, a fixed-width one serves. Installed once on the GUI thread before
// any caption is made; measuring runs on the thread that sets a name.
#pragma once

#include <cstddef>
#include <string>

class LNTextMeasurer
{
public:
    virtual ~LNTextMeasurer() = default;

    // How many leading characters (code points of the UTF-8 text) fit into
    // maxWidth pixels.
    virtual int fittingCharacters(const std::string& text, int maxWidth) const = 0;

    // The measurer captions use; never null. install() does not take
    // ownership: the object must outlive every caption made with it. Null
    // restores the built-in fixed-width one.
    static const LNTextMeasurer& current();
    static void install(const LNTextMeasurer* measurer);
};

// Widest a caption line may be on the map.
constexpr int kCaptionWidth = 64;
// The characters of a name a caption shows at most: the map has room for a
// few lines. A longer name's caption ends with kCaptionEllipsis.
constexpr std::size_t kCaptionCharacters = 1000;
constexpr const char* kCaptionEllipsis = "\xE2\x80\xA6";  // "…"

// The name with a blank inserted wherever a run without blanks is wider
// than the map's caption width, so the map's word wrap can break it. A name
// of which all but the last character fit stays whole. Takes time linear in
// the name's length.
std::string wrapCaption(const std::string& name);
std::string wrapCaption(const std::string& name, const LNTextMeasurer& measurer);
