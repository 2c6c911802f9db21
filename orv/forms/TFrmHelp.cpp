#include "forms/TFrmHelp.h"

#include "common/ProductName.h"
#include "forms/HelpBrowser.h"
#include "views/OrvIcons.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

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

// The smallest help window worth placing beside a dialog.
constexpr int kMinWidth = 320;
constexpr int kMinHeight = 240;

// The row of a dialog's closing buttons, in screen coordinates; the whole
// dialog when it has none.
QRect buttonRowOf(const QWidget* dialog)
{
    QRect row;
    for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
        static const QStringList kRowButtons{"btnOK", "btnCancel", "btnApply", "btnHelp", "btnClose"};
        if (button->isVisible() && kRowButtons.contains(button->objectName()))
            row |= QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
    }
    return row.isEmpty() ? dialog->frameGeometry() : row;
}

// The modal window nearest to `widget` among it and its owners; null
// when none of them is modal.
QWidget* modalOwner(QWidget* widget)
{
    for (; widget != nullptr; widget = widget->parentWidget())
        if (widget->isWindow() && widget->isVisible() && widget->isModal())
            return widget;
    return nullptr;
}

} // namespace

// A dialog's modal loop blocks every window that does not belong to the
// dialog, the help window among them: so the open help window follows each
// modal window that shows up, and goes back to its owner's modal window (or
// stands alone) when that one is hidden, before a box made on the stack
// takes its child windows with it.
class HelpModalFollower final : public QObject
{
public:
    static void watch()
    {
        static HelpModalFollower follower;
        static const bool installed = (qApp->installEventFilter(&follower), true);
        (void)installed;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        TFrmHelp* help = TFrmHelp::current();
        auto* widget = qobject_cast<QWidget*>(watched);
        if (help == nullptr || widget == nullptr || !widget->isWindow() || widget == help)
            return false;
        if (event->type() == QEvent::Show && widget->isModal() && !help->isAncestorOf(widget) &&
            help->parentWidget() != widget) {
            help->belongTo(widget);
            help->standBesideDialog();
        } else if (event->type() == QEvent::Hide && help->parentWidget() == widget) {
            help->belongTo(modalOwner(widget->parentWidget()));
        }
        return false;
    }
};

TFrmHelp* TFrmHelp::showTopic(const QString& file, const QString& anchor)
{
    QPointer<TFrmHelp>& window = openWindow();
    if (!window) {
        window = new TFrmHelp;
        window->setAttribute(Qt::WA_DeleteOnClose);
        HelpModalFollower::watch();
    }
    window->openPage(file, anchor);
    QWidget* dialog = QApplication::activeModalWidget();
    if (window->parentWidget() != dialog && !(dialog == nullptr && window->parentWidget() != nullptr))
        window->belongTo(dialog);
    window->show();
    // Placed once shown, when the window system has given it its frame.
    if (dialog != nullptr)
        window->standBesideDialog();
    window->raise();
    window->activateWindow();
    return window;
}

void TFrmHelp::belongTo(QWidget* dialog)
{
    if (parentWidget() == dialog)
        return;
    const bool shown = isVisible();
    const QPoint at = pos();
    const QSize size = this->size();
    setParent(dialog, windowFlags() | Qt::Window);
    // A child window of a dialog must not take the dialog's modality.
    setWindowModality(Qt::NonModal);
    resize(size);
    move(at);
    if (shown)
        show();
}

void TFrmHelp::standBesideDialog()
{
    const QWidget* dialog = parentWidget();
    if (dialog == nullptr || dialog->screen() == nullptr)
        return;
    const QSize frame = frameGeometry().size() - this->size();
    const QRect place = placeBeside(dialog->screen()->availableGeometry(), dialog->frameGeometry(),
                                    buttonRowOf(dialog), QSize(760, 620) + frame);
    if (place.isEmpty())
        return;
    resize(place.size() - frame);
    move(place.topLeft());
}

QRect TFrmHelp::placeBeside(const QRect& screen, const QRect& dialog, const QRect& buttons, const QSize& wanted)
{
    // Beside the dialog first, then above or below its buttons (over the
    // dialog's fields, which the user reads in the help meanwhile).
    const QRect right(QPoint(dialog.right() + 1, screen.top()), screen.bottomRight());
    const QRect left(screen.topLeft(), QPoint(dialog.left() - 1, screen.bottom()));
    const QRect above(screen.topLeft(), QPoint(screen.right(), buttons.top() - 1));
    const QRect below(QPoint(screen.left(), buttons.bottom() + 1), screen.bottomRight());
    QRect best;
    long bestArea = 0;
    const QRect rooms[] = {right, left, above, below};
    for (int side = 0; side < 4; ++side) {
        const bool beside = side < 2;
        const QRect free = rooms[side] & screen;
        const QSize size = free.size().boundedTo(wanted);
        if (size.width() < kMinWidth || size.height() < kMinHeight)
            continue;
        const long area = long(size.width()) * size.height();
        if (area <= bestArea)
            continue;
        bestArea = area;
        // Next to the dialog: level with its top beside it, centred on it
        // above or below.
        QPoint at;
        if (beside) {
            at.setX(side == 0 ? free.left() : free.right() + 1 - size.width());
            at.setY(std::clamp(dialog.top(), free.top(), free.bottom() + 1 - size.height()));
        } else {
            at.setX(std::clamp(dialog.center().x() - size.width() / 2, free.left(), free.right() + 1 - size.width()));
            at.setY(side == 2 ? free.bottom() + 1 - size.height() : free.top());
        }
        best = QRect(at, size);
    }
    return best;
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
    tiClose = new QAction("Close", this);
    tiClose->setObjectName("tiClose");
    tiClose->setShortcuts({QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape)});
    addAction(tiClose);
    connect(tiClose, &QAction::triggered, this, &QWidget::close);
    connect(tiBack, &QAction::triggered, txtHelp, &QTextBrowser::backward);
    connect(tiForward, &QAction::triggered, txtHelp, &QTextBrowser::forward);
    connect(tiContents, &QAction::triggered, this, &TFrmHelp::tiContentsClick);
    connect(txtHelp, &QTextBrowser::backwardAvailable, tiBack, &QAction::setEnabled);
    connect(txtHelp, &QTextBrowser::forwardAvailable, tiForward, &QAction::setEnabled);
    connect(txtHelp, &QTextBrowser::sourceChanged, this, &TFrmHelp::txtHelpSourceChanged);
}

TFrmHelp::~TFrmHelp()
{
    // Forgotten before the widget's own destructor hides it: the follower
    // looks at the open window on that Hide, when it is no TFrmHelp any more.
    if (openWindow() == this)
        openWindow() = nullptr;
}

void TFrmHelp::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && openWindow() == this)
        openWindow() = nullptr;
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
