/*
 * Checks QtTextMeasurer::fittingCharacters and wrapCaption against a QFontMetrics built from the
 * same map font, used as the reference. A fit is right when the prefix of that many characters is
 * no wider than the width and one more character would be wider. The count is in code points, not
 * bytes or UTF-16 units.
 */
#include "views/QtTextMeasurer.h"

#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <string>
#include <vector>

namespace {

TEST(QtTextMeasurer, CountsTheCharactersThatFitTheWidth)
{
    testApplication();
    const QtTextMeasurer measurer;
    const QFontMetrics metrics(QtTextMeasurer::mapFont());
    const std::string text = "Workstation-of-the-accounting-department";

    // This text is wider than a caption, so the fit must lie strictly between zero and its length.
    // Its ASCII letters let substr cut by bytes.
    const int fit = measurer.fittingCharacters(text, kCaptionWidth);
    ASSERT_GT(fit, 0);
    ASSERT_LT(fit, static_cast<int>(text.size()));
    EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(text.substr(0, static_cast<std::size_t>(fit)))),
              kCaptionWidth);
    EXPECT_GT(metrics.horizontalAdvance(QString::fromStdString(text.substr(0, static_cast<std::size_t>(fit) + 1))),
              kCaptionWidth);

    // An empty text fits nothing; a width far beyond the text fits all of it.
    EXPECT_EQ(measurer.fittingCharacters("", kCaptionWidth), 0);
    EXPECT_EQ(measurer.fittingCharacters(text, 100000), static_cast<int>(text.size()));
    // Counted in characters, not bytes.
    EXPECT_EQ(measurer.fittingCharacters("äöü", 100000), 3);
}

TEST(QtTextMeasurer, CaptionsWrapWhereTheMapFontBreaks)
{
    testApplication();
    const QtTextMeasurer measurer;
    const std::string wrapped = wrapCaption("Workstation-of-the-accounting-department", measurer);
    // The input has no spaces, so any space found here was put in by wrapCaption.
    ASSERT_NE(wrapped.find(' '), std::string::npos);
    const QFontMetrics metrics(QtTextMeasurer::mapFont());
    const std::string firstLine = wrapped.substr(0, wrapped.find(' '));
    EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(firstLine)), kCaptionWidth);
}

// The longest prefix that fits, at every width: short and long texts, a
// width below one character, surrogate pairs and blanks.
TEST(QtTextMeasurer, TheLongestFittingPrefixAtEveryWidth)
{
    testApplication();
    const QtTextMeasurer measurer;
    const QFontMetrics metrics(QtTextMeasurer::mapFont());
    const QString texts[] = {QStringLiteral("W"), QStringLiteral("Green monitors (12345)"),
                             QStringLiteral("Workstation-of-the-accounting-department"),
                             QString::fromUtf8("\xF0\x9F\x96\xA5 server \xF0\x9F\x96\xA5 rack\xC3\xA4")};
    for (const QString& text : texts) {
        // ends[i] is the UTF-16 length of the first i+1 code points; the emoji text's first entry
        // is 2.
        std::vector<int> ends;  // code point ends
        for (int end = 0; end < text.size();) {
            end += text.at(end).isHighSurrogate() ? 2 : 1;
            ends.push_back(end);
        }
        const int whole = metrics.horizontalAdvance(text);
        // Width 0 is below any single character; whole+2 is past the entire text, where the fit
        // must equal ends.size().
        for (int width = 0; width <= whole + 2; ++width) {
            SCOPED_TRACE(text.toStdString() + " at " + std::to_string(width));
            const int fit = measurer.fittingCharacters(text.toStdString(), width);
            ASSERT_GE(fit, 0);
            ASSERT_LE(fit, static_cast<int>(ends.size()));
            if (fit > 0) {
                // fit counts code points, so ends turns it into the UTF-16 prefix length before
                // measuring.
                EXPECT_LE(metrics.horizontalAdvance(text.left(ends[static_cast<std::size_t>(fit - 1)])), width);
            }
            if (fit < static_cast<int>(ends.size())) {
                EXPECT_GT(metrics.horizontalAdvance(text.left(ends[static_cast<std::size_t>(fit)])), width);
            }
        }
    }
}

} // namespace
