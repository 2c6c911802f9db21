#include "forms/TFrmHelp.h"

#include "common/ProductName.h"
#include "forms/HelpBrowser.h"
#include "views/OrvIcons.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QPointer<TFrmHelp>& openWindow()
{
    static QPointer<TFrmHelp> window;
    return window;
}

QIcon themed(const char* name, QStyle::StandardPixmap fallback, const QWidget* widget)
{
    OrvIcons::selectTheme();
    return QIcon::fromTheme(QString::fromLatin1(name), widget->style()->standardIcon(fallback));
}

} // namespace

TFrmHelp* TFrmHelp::showTopic(const QString& file, const QString& anchor)
{
    QPointer<TFrmHelp>& window = openWindow();
    if (!window) {
        window = new TFrmHelp;
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->openPage(file, anchor);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

TFrmHelp* TFrmHelp::current()
{
    return openWindow();
}

TFrmHelp::TFrmHelp(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("TFrmHelp");
    setWindowTitle(QStringLiteral("%1 Help").arg(kProductName));
    resize(760, 620);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setObjectName("tlbHelp");
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(bar);
    txtHelp = new HelpBrowser(this);
    layout->addWidget(txtHelp, 1);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName("lblStatus");
    lblStatus->setContentsMargins(6, 3, 6, 3);
    lblStatus->hide();
    layout->addWidget(lblStatus);

    tiBack = bar->addAction(themed("go-previous", QStyle::SP_ArrowBack, this), "Back");
    tiBack->setObjectName("tiBack");
    tiBack->setShortcut(QKeySequence::Back);
    tiBack->setEnabled(false);
    tiForward = bar->addAction(themed("go-next", QStyle::SP_ArrowForward, this), "Forward");
    tiForward->setObjectName("tiForward");
    tiForward->setShortcut(QKeySequence::Forward);
    tiForward->setEnabled(false);
    tiContents = bar->addAction(themed("go-home", QStyle::SP_DirHomeIcon, this), "Contents");
    tiContents->setObjectName("tiContents");
    connect(tiBack, &QAction::triggered, txtHelp, &QTextBrowser::backward);
    connect(tiForward, &QAction::triggered, txtHelp, &QTextBrowser::forward);
    connect(tiContents, &QAction::triggered, this, &TFrmHelp::tiContentsClick);
    connect(txtHelp, &QTextBrowser::backwardAvailable, tiBack, &QAction::setEnabled);
    connect(txtHelp, &QTextBrowser::forwardAvailable, tiForward, &QAction::setEnabled);
    connect(txtHelp, &QTextBrowser::sourceChanged, this, &TFrmHelp::txtHelpSourceChanged);
}

QUrl TFrmHelp::pageUrl(const QString& file, const QString& anchor)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return url;
}

void TFrmHelp::openPage(const QString& file, const QString& anchor)
{
    const QUrl url = pageUrl(file, anchor);
    // The same page again still goes to the anchor asked for.
    if (txtHelp->source() == url) {
        if (!anchor.isEmpty())
            txtHelp->scrollToAnchor(anchor);
        txtHelpSourceChanged(url);
        return;
    }
    txtHelp->setSource(url);
}

bool TFrmHelp::pageFound() const
{
    return txtHelp->pageFound();
}

void TFrmHelp::tiContentsClick()
{
    const QString shown = txtHelp->source().toLocalFile();
    if (shown.isEmpty())
        return;
    openPage(QFileInfo(shown).dir().filePath(QString::fromLatin1(kContentsPage)), QString());
}

void TFrmHelp::txtHelpSourceChanged(const QUrl& source)
{
    anchor_ = source.fragment();
    anchorFound_ = txtHelp->pageFound() && txtHelp->hasAnchor(anchor_);
    const QString title = txtHelp->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("%1 Help").arg(kProductName)
                                   : QStringLiteral("%1 - %2 Help").arg(title, kProductName));
    // A page without the section asked for still shows, from its top.
    lblStatus->setVisible(!anchorFound_ && txtHelp->pageFound());
    if (lblStatus->isVisible())
        lblStatus->setText(QStringLiteral("This page has no section \"%1\"; it is shown from the top.").arg(anchor_));
}
