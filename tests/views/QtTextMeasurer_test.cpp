#include "views/QtTextMeasurer.h"

#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace {

TEST(QtTextMeasurer, CountsTheCharactersThatFitTheWidth)
{
    testApplication();
    const QtTextMeasurer measurer;
    const QFontMetrics metrics(QtTextMeasurer::mapFont());
    const std::string text = "Workstation-of-the-accounting-department";

    const int fit = measurer.fittingCharacters(text, kCaptionWidth);
    ASSERT_GT(fit, 0);
    ASSERT_LT(fit, static_cast<int>(text.size()));
    EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(text.substr(0, static_cast<std::size_t>(fit)))),
              kCaptionWidth);
    EXPECT_GT(metrics.horizontalAdvance(QString::fromStdString(text.substr(0, static_cast<std::size_t>(fit) + 1))),
              kCaptionWidth);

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
    ASSERT_NE(wrapped.find(' '), std::string::npos);
    const QFontMetrics metrics(QtTextMeasurer::mapFont());
    const std::string firstLine = wrapped.substr(0, wrapped.find(' '));
    EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(firstLine)), kCaptionWidth);
}

} // namespace
