#include "forms/HelpBrowser.h"

#include "common/LCLanguage.h"
#include "views/OrvIcons.h"

#include <QFile>

#include <QFileInfo>
#include <QResizeEvent>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextFrameFormat>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cmath>

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent)
{
    setObjectName("txtHelp");
    // Pages of the web open in the desktop's browser; our pages stay here.
    setOpenExternalLinks(true);
    setOpenLinks(true);
    // A link or Back goes to its own section; the user's scrolling lets
    // the section go.
    connect(this, &QTextBrowser::sourceChanged, this, [this](const QUrl& source) {
        heldAnchor_ = source.fragment();
        makeRoomBelow(heldAnchor_);
        if (!heldAnchor_.isEmpty())
            scrollToAnchor(heldAnchor_);
    });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { heldAnchor_.clear(); });
}

void HelpBrowser::showAnchor(const QString& name)
{
    heldAnchor_ = name;
    if (!name.isEmpty()) {
        makeRoomBelow(name);
        scrollToAnchor(name);
    }
}

QTextBlock HelpBrowser::anchorBlock(const QString& name) const
{
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor() && format.anchorNames().contains(name))
                return block;
        }
    return QTextBlock();
}

void HelpBrowser::makeRoomBelow(const QString& name)
{
    // A section near the page's end is often shorter than the view: the
    // view would stop at the page's end with the section before it on top
    // and this one's heading below. Blank room after the page lets the
    // section come to the top as any other does.
    QTextFrame* root = document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    const qreal margin = document()->documentMargin();
    qreal room = 0;
    if (const QTextBlock block = anchorBlock(name); block.isValid()) {
        const qreal top = document()->documentLayout()->blockBoundingRect(block).top();
        const qreal pageEnd = document()->size().height() - format.bottomMargin() + margin;
        room = std::max<qreal>(0, top + viewport()->height() - pageEnd);
    }
    if (std::abs(format.bottomMargin() - (margin + room)) < 1)
        return;
    format.setBottomMargin(margin + room);
    root->setFrameFormat(format);
}

void HelpBrowser::resizeEvent(QResizeEvent* event)
{
    // The page is laid out again at the new width: the same scroll position
    // would show another part of it.
    QTextBrowser::resizeEvent(event);
    if (!heldAnchor_.isEmpty()) {
        makeRoomBelow(heldAnchor_);
        scrollToAnchor(heldAnchor_);
    }
}

bool HelpBrowser::hasAnchor(const QString& name) const
{
    return name.isEmpty() || anchorBlock(name).isValid();
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    if (type == QTextDocument::ImageResource && name.scheme() == QLatin1String(kIconScheme)) {
        const QByteArray resource = name.path().toLatin1();
        return OrvIcons::picture(resource.constData(), kPictureSize).toImage();
    }
    if (type == QTextDocument::HtmlResource) {
        const QString file = name.toLocalFile();
        // A page the language's help lacks is read from the English help,
        // links of a translated page included.
        if (name.isLocalFile() && !QFileInfo(file).isFile()) {
            const QString english = QString::fromStdString(LCLanguage::installedHelpPage(file.toStdString()));
            QFile page(english);
            if (english != file && page.open(QIODevice::ReadOnly)) {
                pageFound_ = true;
                return page.readAll();
            }
        }
        pageFound_ = !name.isLocalFile() || QFileInfo(file).isFile();
        // Not installed: say which page was asked for and where it was
        // looked for, rather than show an empty view.
        if (!pageFound_)
            return QStringLiteral("<html><head><title>Help page not found</title></head><body>"
                                  "<h1>Help page not found</h1>"
                                  "<p>The help page <b>%1</b> is not installed.</p>"
                                  "<p>It was looked for at <tt>%2</tt>.</p></body></html>")
                .arg(QFileInfo(file).completeBaseName().toHtmlEscaped(), file.toHtmlEscaped());
    }
    return QTextBrowser::loadResource(type, name);
}
