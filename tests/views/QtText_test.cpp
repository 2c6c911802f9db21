#include "views/QtText.h"

#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <QChar>
#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

#include <string>
#include <vector>

namespace {

// Whether "after 12 words" behind `part` reads left to right, laid out as
// a left-to-right line shows it: each letter or digit right of the one
// before it.
bool followingWordsReadInOrder(const QString& part)
{
    const QString tail = " after 12 words";
    const QString text = part + tail;
    QTextLayout layout(text, QFont());
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    qreal before = -1;
    for (qsizetype at = part.size(); at < text.size(); ++at) {
        if (!text.at(at).isLetterOrNumber())
            continue;
        const qreal x = line.cursorToX(static_cast<int>(at));
        if (x <= before)
            return false;
        before = x;
    }
    return true;
}

} // namespace

// A text from outside shown among the program's own words keeps its
// direction to itself, whatever controls it holds or leaves open; a plain
// text is shown as it is.
TEST(QtTextShown, AnOutsideTextKeepsItsDirectionToItself)
{
    testApplication();
    const QChar rlo(0x202E), rle(0x202B), lro(0x202D), rli(0x2067), fsi(0x2068), pdi(0x2069), pdf(0x202C);
    struct Case { const char* name; QString text; };
    const Case cases[] = {
        {"an override left open", QString("abc") + rlo + "def"},
        {"two overrides, one closed", QString("a") + rlo + "b" + lro + "c" + pdf + "d"},
        {"an embedding and an override", QString("a") + rle + "12" + rlo + "x"},
        {"a close of nothing, then an override", QString("a") + pdi + pdf + rlo + "b"},
        {"an isolate left open around an override", QString("a") + rli + "b" + rlo + "c"},
        {"an isolate's close inside an override", QString("a") + fsi + "b" + rlo + "c" + pdi + rlo + "d"},
        {"an override on the second line", QString("first\n") + rlo + "second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(followingWordsReadInOrder(c.text)) << "the case reverses nothing";
        EXPECT_TRUE(followingWordsReadInOrder(bidiIsolated(c.text)));
        EXPECT_TRUE(followingWordsReadInOrder(qtShown(c.text.toStdString())));
        EXPECT_TRUE(followingWordsReadInOrder(qtShownLine(c.text.toStdString())));
        EXPECT_TRUE(followingWordsReadInOrder(qtShownOnOneLine(c.text.toStdString())));
        // Cut anywhere, what is shown still closes what it opens.
        for (int most = 1; most < c.text.size(); ++most)
            EXPECT_TRUE(followingWordsReadInOrder(qtShown(c.text, most))) << most;
    }
    for (const QString& plain : {QString("web01 @ shop"), QString("a\nb"), QString::fromUtf8("caf\xC3\xA9 \xE2\x80\xA6")})
        EXPECT_EQ(bidiIsolated(plain), plain);
    // Right-to-left letters are isolated too: digits after them stay the
    // program's.
    const QString hebrew = QString("a ") + QChar(0x05D0) + QChar(0x05D1);
    EXPECT_EQ(bidiIsolated(hebrew), QChar(0x2068) + hebrew + QChar(0x2069));
}

// The same for a text the program puts into a sentence it composes in
// UTF-8 (a box's question, a refusal, a status line): each outside part is
// isolated on its own, as the Qt path isolates it, and the words after it
// read in their own order.
TEST(QtTextShown, AnOutsidePartOfASentenceKeepsItsDirectionToItself)
{
    testApplication();
    const QChar rlo(0x202E), rle(0x202B), lro(0x202D), rli(0x2067), fsi(0x2068), pdi(0x2069), pdf(0x202C);
    struct Case { const char* name; QString text; };
    const Case cases[] = {
        {"an override left open", QString("abc") + rlo + "def"},
        {"two overrides, one closed", QString("a") + rlo + "b" + lro + "c" + pdf + "d"},
        {"an embedding and an override", QString("a") + rle + "12" + rlo + "x"},
        {"a close of nothing, then an override", QString("a") + pdi + pdf + rlo + "b"},
        {"an isolate left open around an override", QString("a") + rli + "b" + rlo + "c"},
        {"an isolate's close inside an override", QString("a") + fsi + "b" + rlo + "c" + pdi + rlo + "d"},
        {"an override on the second line", QString("first\n") + rlo + "second"},
        {"right-to-left letters and an override", QString("a ") + QChar(0x05D0) + QChar(0x05D1) + " " + rlo + "x"},
        {"an Arabic letter, a close of nothing and an override", QString("x") + QChar(0x0627) + pdi + " 1" + rlo + "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.text.toStdString();
        ASSERT_FALSE(followingWordsReadInOrder(c.text)) << "the case reverses nothing";
        const QString isolated = qt(isolatedPart(text));
        EXPECT_TRUE(followingWordsReadInOrder(isolated));
        // The same marks as the Qt path: a copy of either reads the same.
        EXPECT_EQ(isolated, bidiIsolated(c.text));
        EXPECT_TRUE(followingWordsReadInOrder(qt(shownText(text))));
        EXPECT_TRUE(followingWordsReadInOrder(qt(quotedValue(text))));
        // Within a sentence of the program's own words.
        EXPECT_TRUE(followingWordsReadInOrder(qt("The file \"" + isolatedPart(text) + "\" is")));
        // A name cut to what a message shows keeps it too.
        const std::string longer = text + std::string(kShownCharacters, 'n');
        EXPECT_TRUE(followingWordsReadInOrder(qt(shownText(longer))));
    }
    for (const std::string& plain : std::vector<std::string>{"web01 @ shop", "a\nb", "caf\xC3\xA9 \xE2\x80\xA6", ""}) {
        EXPECT_EQ(isolatedPart(plain), plain);
    }
}
