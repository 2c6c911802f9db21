#include "forms/TFrmHelp.h"

#include "common/ProductName.h"
#include "forms/HelpBrowser.h"
#include "forms/KeysAfterModal.h"
#include "forms/ScreenFit.h"
#include "views/OrvIcons.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QToolBar>
#include <QUrl>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace {

QPointer<TFrmHelp>& openWindow()
{
    static QPointer<TFrmHelp> window;
    return window;
}

// How many Following guards live.
int& following()
{
    static int count = 0;
    return count;
}

QIcon themed(const char* name, QStyle::StandardPixmap fallback, const QWidget* widget)
{
    OrvIcons::selectTheme();
    return QIcon::fromTheme(QString::fromLatin1(name), widget->style()->standardIcon(fallback));
}

// The size the help is made when there is room.
constexpr QSize kHelpSize(760, 620);

// The frame around a window: the window manager's once known; before that
// (a window just shown on X11 has none yet) a title bar's height above it,
// so a window placed early still has its title bar on screen.
QMargins frameMarginsOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins known(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                         frame.bottom() - inner.bottom());
    if (!known.isNull() || window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return known;
    return QMargins(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
}

QRect frameOf(const QWidget* window)
{
    return window->geometry().marginsAdded(frameMarginsOf(window));
}

bool isShownWindow(const QWidget* window)
{
    return window->isVisible() && window->windowHandle() != nullptr && window->windowHandle()->isExposed();
}

// The frame the help was put in and the frame it has now are one place: the
// window manager may still shift a window it frames by its title bar.
bool samePlace(const QRect& placed, const QRect& now)
{
    constexpr int kSettle = 40;
    return std::abs(placed.left() - now.left()) <= kSettle && std::abs(placed.top() - now.top()) <= kSettle &&
           std::abs(placed.width() - now.width()) <= kSettle && std::abs(placed.height() - now.height()) <= kSettle;
}

// A field takes the keys through its line edit: the spin box or combo box
// around that edit is the field.
QWidget* fieldAround(QWidget* widget)
{
    if (widget == nullptr)
        return nullptr;
    QWidget* outer = widget->parentWidget();
    if (outer != nullptr && (qobject_cast<QAbstractSpinBox*>(outer) != nullptr || qobject_cast<QComboBox*>(outer) != nullptr))
        return outer;
    return widget;
}

// A field the user types in.
bool isInputField(const QWidget* widget)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return !edit->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

// A button or page tab holds the focus without being what the user mends.
bool isButtonLike(const QWidget* widget)
{
    return qobject_cast<const QPushButton*>(widget) != nullptr || qobject_cast<const QToolButton*>(widget) != nullptr ||
           qobject_cast<const QTabBar*>(widget) != nullptr;
}

bool isFieldOf(const QWidget* field, const QWidget* dialog)
{
    return field != nullptr && field->window() == dialog && field->isVisible() && field->isEnabled();
}

// The input field of each window that last had the keys.
std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>>& lastFields()
{
    static std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> fields;
    return fields;
}

void rememberField(QWidget* widget)
{
    QWidget* field = fieldAround(widget);
    if (field == nullptr || !isInputField(field))
        return;
    auto& fields = lastFields();
    fields.erase(std::remove_if(fields.begin(), fields.end(),
                                [&](const auto& entry) { return entry.first.isNull() || entry.first == field->window(); }),
                 fields.end());
    fields.emplace_back(field->window(), field);
}

// The field of a dialog the user mends next: the one with the keys, unless
// a button has them (the Help button just clicked, a page button); then the
// input field that last had them, else its first input field.
const QWidget* fieldToKeep(const QWidget* dialog)
{
    const QWidget* focus = fieldAround(dialog->focusWidget());
    if (isFieldOf(focus, dialog) && !isButtonLike(focus))
        return focus;
    for (const auto& [window, field] : lastFields())
        if (window == dialog && isFieldOf(field, dialog))
            return field;
    int left = 10000;  // the focus chain is a ring through the dialog
    for (const QWidget* at = dialog->nextInFocusChain(); at != nullptr && at != dialog && --left > 0;
         at = at->nextInFocusChain()) {
        const QWidget* field = fieldAround(const_cast<QWidget*>(at));
        if (isFieldOf(field, dialog) && isInputField(field))
            return field;
    }
    return nullptr;
}

// What of a dialog must stay in view, in screen coordinates: the buttons
// of its row (its button box's, else its closing buttons by name); all of a
// message box, or of a dialog with no such buttons. A box over the dialog
// is a window of its own: its buttons are not the dialog's.
std::vector<QRect> rowButtonsOf(const QWidget* dialog)
{
    if (qobject_cast<const QMessageBox*>(dialog) != nullptr)
        return {frameOf(dialog)};
    std::vector<QRect> row;
    for (const QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
        if (box->isVisible() && box->window() == dialog)
            for (const QAbstractButton* button : box->buttons())
                if (button->isVisible())
                    row.emplace_back(button->mapToGlobal(QPoint(0, 0)), button->size());
    for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
        static const QStringList kRowButtons{"btnOK", "btnCancel", "btnApply", "btnHelp", "btnClose"};
        if (button->isVisible() && button->window() == dialog && kRowButtons.contains(button->objectName()))
            row.emplace_back(button->mapToGlobal(QPoint(0, 0)), button->size());
    }
    if (row.empty())
        row.push_back(frameOf(dialog));
    return row;
}

// A widget the user works with: an input, a list, a button, a page tab,
// a menu bar.
// The line edit of a spin box or combo box, and the parts of a list, are
// their field's: the walk below stops at the field.
bool isControl(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) != nullptr ||
           qobject_cast<const QAbstractItemView*>(widget) != nullptr ||
           qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QTextEdit*>(widget) != nullptr || qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractSlider*>(widget) != nullptr || qobject_cast<const QTabBar*>(widget) != nullptr ||
           qobject_cast<const QMenuBar*>(widget) != nullptr;
}

// The part of `widget` on screen, in screen coordinates: what its parents
// and the scroll areas it lies in leave of it.
QRect shownPart(const QWidget* widget)
{
    const QRect part = widget->visibleRegion().boundingRect();
    return part.isEmpty() ? QRect() : part.translated(widget->mapToGlobal(QPoint(0, 0)));
}

// A field that holds a value the user reads or types: a line, a number, a
// pick list, a text, a slider (not a scroll bar).
bool isValueField(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QTextEdit*>(widget) != nullptr || qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
           (qobject_cast<const QAbstractSlider*>(widget) != nullptr && qobject_cast<const QScrollBar*>(widget) == nullptr);
}

// The controls under `parent` as they are shown, and of them the value
// fields in `fields` (when asked for).
void collectControls(const QWidget* parent, std::vector<QRect>& controls, std::vector<QRect>* fields = nullptr)
{
    for (const QObject* child : parent->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget == nullptr || widget->isWindow() || widget->isHidden())
            continue;
        if (isControl(widget)) {
            if (widget->isEnabled())
                if (const QRect part = shownPart(widget); !part.isEmpty()) {
                    controls.push_back(part);
                    if (fields != nullptr && isValueField(widget))
                        fields->push_back(part);
                }
            continue;
        }
        collectControls(widget, controls, fields);
    }
}

// What of a dialog the help must not cover: every input, list and button
// the user can reach on it as it is shown now (the page shown, the page
// buttons, the row of buttons); all of a message box.
std::vector<QRect> controlsOf(const QWidget* dialog, std::vector<QRect>* fields = nullptr)
{
    if (qobject_cast<const QMessageBox*>(dialog) != nullptr)
        return {frameOf(dialog)};
    std::vector<QRect> controls;
    collectControls(dialog, controls, fields);
    return controls;
}

// The program's main window on screen beside the help, if any: the window
// the user works in once the dialogs are closed.
const QWidget* mainWindowBeside(const QWidget* help)
{
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window != help && qobject_cast<const QMainWindow*>(window) != nullptr && window->isVisible() &&
            !window->isMinimized())
            return window;
    return nullptr;
}

// The modal windows shown but the help window's own, innermost first.
std::vector<QWidget*> openDialogs(const QWidget* help)
{
    std::vector<QWidget*> dialogs;
    if (QWidget* active = QApplication::activeModalWidget(); active != nullptr && !help->isAncestorOf(active))
        dialogs.push_back(active);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != help && window->isVisible() && window->isModal() && !help->isAncestorOf(window) &&
            std::find(dialogs.begin(), dialogs.end(), window) == dialogs.end())
            dialogs.push_back(window);
    return dialogs;
}

// The modal window nearest to `widget` among it and its owners, else the
// innermost other modal window still shown; null when there is none.
QWidget* modalOwner(QWidget* widget, const QWidget* help, const QWidget* leaving)
{
    for (QWidget* at = widget; at != nullptr; at = at->parentWidget())
        if (at->isWindow() && at->isVisible() && at->isModal() && at != leaving)
            return at;
    for (QWidget* dialog : openDialogs(help))
        if (dialog != leaving)
            return dialog;
    return nullptr;
}

// The room in `screen` clear of every obstacle that holds the most of a
// window `wanted` big, and where that window goes in it near `owner`.
QRect largestRoom(const QRect& screen, const QRect& owner, const std::vector<QRect>& obstacles, const QSize& wanted,
                  const QSize& least = TFrmHelp::kLeastBeside)
{
    // A room as large as can be has each side on the screen's edge or on
    // an obstacle's: trying every pair of such lines finds it.
    std::vector<int> xs{screen.left(), screen.right() + 1};
    std::vector<int> ys{screen.top(), screen.bottom() + 1};
    for (const QRect& obstacle : obstacles) {
        for (int x : {obstacle.left(), obstacle.right() + 1})
            xs.push_back(std::clamp(x, screen.left(), screen.right() + 1));
        for (int y : {obstacle.top(), obstacle.bottom() + 1})
            ys.push_back(std::clamp(y, screen.top(), screen.bottom() + 1));
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    QRect best;
    // The most help first, then the nearest to the dialog, then beside it
    // rather than above or below, then the least shifted along it.
    std::tuple<long, int, bool, int> bestScore{0, 0, false, 0};
    for (std::size_t l = 0; l < xs.size(); ++l)
        for (std::size_t r = l + 1; r < xs.size(); ++r)
            for (std::size_t t = 0; t < ys.size(); ++t)
                for (std::size_t b = t + 1; b < ys.size(); ++b) {
                    const QRect room(QPoint(xs[l], ys[t]), QPoint(xs[r] - 1, ys[b] - 1));
                    const QSize size = room.size().boundedTo(wanted);
                    if (size.width() < least.width() || size.height() < least.height())
                        continue;
                    if (std::any_of(obstacles.begin(), obstacles.end(),
                                    [&](const QRect& obstacle) { return obstacle.intersects(room); }))
                        continue;
                    // Against the owner where the room is beside, above or
                    // below it; level with its top, or centred on it.
                    QPoint at;
                    if (room.left() > owner.right())
                        at.setX(room.left());
                    else if (room.right() < owner.left())
                        at.setX(room.right() + 1 - size.width());
                    else
                        at.setX(std::clamp(owner.center().x() - size.width() / 2, room.left(),
                                           room.right() + 1 - size.width()));
                    if (room.top() > owner.bottom())
                        at.setY(room.top());
                    else if (room.bottom() < owner.top())
                        at.setY(room.bottom() + 1 - size.height());
                    else
                        at.setY(std::clamp(owner.top(), room.top(), room.bottom() + 1 - size.height()));
                    const QRect place(at, size);
                    const int gap = std::max({0, place.left() - owner.right() - 1, owner.left() - place.right() - 1}) +
                                    std::max({0, place.top() - owner.bottom() - 1, owner.top() - place.bottom() - 1});
                    const bool beside = place.top() <= owner.bottom() && place.bottom() >= owner.top();
                    const int shift = beside ? std::abs(place.top() - owner.top())
                                             : std::abs(place.center().x() - owner.center().x());
                    const std::tuple<long, int, bool, int> score{long(size.width()) * size.height(), -gap, beside,
                                                                 -shift};
                    if (best.isEmpty() || score > bestScore) {
                        best = place;
                        bestScore = score;
                    }
                }
    return best;
}

} // namespace

// A dialog's modal loop blocks every window that does not belong to the
// dialog, the help window among them: so the open help window follows each
// modal window that shows up, and goes back to its owner's modal window (or
// the next modal window still open, or stands alone) when that one is
// hidden, before a box made on the stack takes its child windows with it.
// Each time it is placed again, once the windows' frames are known; so it
// is when the user moves or resizes its dialog or a box over it, and when
// a screen's work area changes. It watches from the application's start:
// the field a dialog's user typed in last is the one the help keeps clear.
class HelpModalFollower final : public QObject
{
public:
    // The help window is open: it follows the dialogs and screens.
    static void watch()
    {
        HelpModalFollower& follower = instance();
        follower.watchFields();
        if (!follower.screensWatched_) {
            follower.screensWatched_ = true;
            follower.watchScreens();
        }
    }
    // The fields the user types in are marked from the start.
    static void watchFieldsFromStart() { instance().watchFields(); }

    // The program's windows in front of `help`, lowest first, as far as the
    // program put them there: a window goes on top when it is mapped or
    // raised.
    static std::vector<QWidget*> windowsInFrontOf(const QWidget* help)
    {
        std::vector<QWidget*> inFront;
        const auto& order = instance().onTop_;
        const QWindow* own = help->windowHandle();
        auto at = std::find(order.rbegin(), order.rend(), own);
        if (own == nullptr || at == order.rend())
            return inFront;
        for (auto above = at.base(); above != order.end(); ++above)
            if (QWidget* window = widgetOf(*above); window != nullptr && window != help && window->isVisible())
                inFront.push_back(window);
        return inFront;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            if (auto* field = qobject_cast<QWidget*>(watched))
                rememberField(field);
        if (event->type() == QEvent::Show && watched->isWindowType())
            noteOnTop(static_cast<QWindow*>(watched));
        if (event->type() == QEvent::ZOrderChange && watched->isWidgetType())
            if (auto* widget = static_cast<QWidget*>(watched); widget->isWindow() && widget->windowHandle() != nullptr)
                noteOnTop(widget->windowHandle());
        TFrmHelp* help = TFrmHelp::current();
        if (help == nullptr)
            return false;
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            // The user moved or resized the dialog, or a box over it: the
            // help makes way where that covers the one or the other. Its
            // own moves are left alone, so placing it starts nothing again.
            auto* window = qobject_cast<QWidget*>(watched);
            if (window != nullptr && window->isWindow() && window != help && window->isVisible() &&
                help->isVisible() && !help->isAncestorOf(window) &&
                (window == help->parentWidget() || window->isModal()))
                help->placeWhenShown();
            return false;
        }
        if (event->type() == QEvent::Expose) {
            // A window on screen: its frame is known now.
            if (help->placePending_ && watched->isWindowType())
                QTimer::singleShot(0, help, [help] { help->placeIfShown(); });
            return false;
        }
        if (event->type() == QEvent::FocusIn) {
            // A field the help covers gets the focus (a refusal points at
            // it): the help makes way.
            auto* field = qobject_cast<QWidget*>(watched);
            if (field != nullptr && field->window() != help && field->window()->isModal() &&
                help->frameGeometry().intersects(QRect(field->mapToGlobal(QPoint(0, 0)), field->size())))
                help->placeWhenShown();
            return false;
        }
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::EnabledChange) {
            // The dialog lays its widgets out anew (another page, a field
            // that comes with a choice), or a field becomes one to type in:
            // the help makes way where it covers them, placed once the
            // layout has put them where they are shown.
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget != nullptr && help->isVisible() && help->parentWidget() != nullptr &&
                widget->window() != help && widget->window()->isModal() && widget->window()->isVisible() &&
                (event->type() == QEvent::LayoutRequest || widget->isEnabled()))
                help->placeWhenShown();
            return false;
        }
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && !widget->isWindow() && help->isVisible() && help->parentWidget() != nullptr &&
            widget->window() != help && widget->window()->isModal() && widget->window()->isVisible()) {
            // The dialog shows other widgets (another page, a field that
            // comes with a choice): the help makes way where it covers them.
            help->placeWhenShown();
            return false;
        }
        if (widget == nullptr || !widget->isWindow() || widget == help)
            return false;
        if (event->type() == QEvent::Hide) {
            // The first dialog the help explained closed: it goes back
            // where it stood before that dialog moved it.
            if (help->homeFor_ == widget) {
                help->homeFor_ = nullptr;
                help->goHome_ = true;
            }
            // A dialog closed: opened again, it is one the help does not
            // explain until its help is asked for anew.
            auto& explained = help->explained_;
            explained.erase(std::remove_if(explained.begin(), explained.end(),
                                           [&](const QPointer<QWidget>& shown) {
                                               return shown.isNull() || shown == widget;
                                           }),
                            explained.end());
        }
        if (event->type() == QEvent::Show && widget->isModal() && !help->isAncestorOf(widget) &&
            help->parentWidget() != widget) {
            help->belongTo(widget);
            help->placeWhenShown();
        } else if (event->type() == QEvent::Hide && help->parentWidget() == widget) {
            // The keys go back to the dialog the user returns to, as the
            // window manager hands them to a closed box's owner, not to the
            // help shown again in its new place.
            help->returnKeys_ = QApplication::activeWindow() != help;
            help->belongTo(modalOwner(widget->parentWidget(), help, widget));
            help->placeWhenShown();
        }
        return false;
    }

private:
    static HelpModalFollower& instance()
    {
        static HelpModalFollower follower;
        return follower;
    }

    void noteOnTop(QWindow* window)
    {
        onTop_.erase(std::remove_if(onTop_.begin(), onTop_.end(),
                                    [&](const QPointer<QWindow>& known) { return known.isNull() || known == window; }),
                     onTop_.end());
        onTop_.emplace_back(window);
    }

    static QWidget* widgetOf(const QWindow* window)
    {
        if (window == nullptr)
            return nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->windowHandle() == window)
                return widget;
        return nullptr;
    }

    void watchFields()
    {
        if (!filtering_ && QCoreApplication::instance() != nullptr) {
            filtering_ = true;
            QCoreApplication::instance()->installEventFilter(this);
        }
    }

    void watchScreens()
    {
        // A screen's work area changes (a panel added, the resolution set
        // lower): the help keeps its title bar on screen and clear of the
        // dialogs that moved with it.
        const auto watchScreen = [this](QScreen* screen) {
            connect(screen, &QScreen::availableGeometryChanged, this, [] {
                if (TFrmHelp* help = TFrmHelp::current(); help != nullptr && help->isVisible())
                    help->placeWhenShown();
            });
        };
        for (QScreen* screen : QGuiApplication::screens())
            watchScreen(screen);
        connect(qGuiApp, &QGuiApplication::screenAdded, this, watchScreen);
    }

    bool filtering_ = false;
    bool screensWatched_ = false;
    // The windows in the order they last went on top.
    std::vector<QPointer<QWindow>> onTop_;
};

namespace {

// Watching starts with the application, before any help is asked for.
void watchForHelp()
{
    HelpModalFollower::watchFieldsFromStart();
}
Q_COREAPP_STARTUP_FUNCTION(watchForHelp)

} // namespace

TFrmHelp* TFrmHelp::showTopic(const QString& file, const QString& anchor)
{
    QPointer<TFrmHelp>& window = openWindow();
    if (window && window->isVisible() && following() > 0) {
        window->openPage(file, anchor);
        return window;
    }
    if (!window) {
        window = new TFrmHelp;
        window->setAttribute(Qt::WA_DeleteOnClose);
        HelpModalFollower::watch();
        // No larger than the screen's work area, its frame included.
        if (const QScreen* screen = window->screen())
            window->resize(
                kHelpSize.boundedTo(screen->availableGeometry().size().shrunkBy(frameMarginsOf(window))));
    }
    window->openPage(file, anchor);
    QWidget* dialog = QApplication::activeModalWidget();
    // The help explains this dialog now (none: the main window), and the
    // dialogs under it whose help was asked for before.
    auto& explained = window->explained_;
    explained.erase(std::remove_if(explained.begin(), explained.end(),
                                   [](const QPointer<QWidget>& shown) { return shown.isNull() || !shown->isVisible(); }),
                    explained.end());
    if (dialog == nullptr) {
        explained.clear();
        window->homeFor_ = nullptr;
        window->goHome_ = false;
    } else if (!window->explains(dialog)) {
        // The first dialog it explains: where the help stands now (if it
        // is shown) is where it goes back once that dialog closes.
        if (window->homeFor_.isNull() || !window->homeFor_->isVisible()) {
            window->homeFor_ = dialog;
            window->hasHome_ = window->isVisible();
            window->home_ = frameOf(window);
            window->goHome_ = false;
        }
        explained.emplace_back(dialog);
    }
    if (window->parentWidget() != dialog && !(dialog == nullptr && window->parentWidget() != nullptr))
        window->belongTo(dialog);
    // Near its place at once, and there for good once the window manager
    // has framed it: beside the dialog, or wholly on screen on its own.
    if (dialog != nullptr && !window->isVisible())
        window->placeNow();
    window->placeWhenShown();
    window->asked_ = true;
    window->show();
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
    // Shown again, the help goes on top: the windows that stood in front
    // of it go back there, so it comes in front only when asked for.
    const std::vector<QWidget*> inFront = shown ? HelpModalFollower::windowsInFrontOf(this) : std::vector<QWidget*>();
    std::vector<QPointer<QWidget>> keptInFront(inFront.begin(), inFront.end());
    setParent(dialog, windowFlags() | Qt::Window);
    // A child window of a dialog must not take the dialog's modality.
    setWindowModality(Qt::NonModal);
    resize(size);
    move(at);
    if (shown) {
        const bool quiet = testAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_ShowWithoutActivating);
        show();
        setAttribute(Qt::WA_ShowWithoutActivating, quiet);
        for (const QPointer<QWidget>& window : keptInFront)
            if (window != nullptr && window->isVisible())
                window->raise();
    }
}

void TFrmHelp::placeWhenShown()
{
    placePending_ = true;
    // One placing queued at a time: it runs after the events posted before
    // it, the layout requests of what was just shown or enabled among them.
    if (placeQueued_)
        return;
    placeQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        placeQueued_ = false;
        placeIfShown();
    });
}

bool TFrmHelp::explains(const QWidget* window) const
{
    // A dialog whose help was asked for, or a window opened over it (its
    // refusal, an inner dialog): the help makes way for them.
    for (const QWidget* at = window; at != nullptr; at = at->parentWidget())
        if (std::any_of(explained_.begin(), explained_.end(),
                        [&](const QPointer<QWidget>& shown) { return shown == at; }))
            return true;
    return false;
}

void TFrmHelp::placeIfShown()
{
    QWidget* owner = parentWidget();
    if (!placePending_ || !isShownWindow(this) || (owner != nullptr && !isShownWindow(owner)))
        return;
    placePending_ = false;
    // Only help asked for comes in front; placed for a window that opened
    // or closed, it keeps its place among the windows.
    const bool asked = std::exchange(asked_, false);
    // The first dialog it explained has closed: back where the help stood
    // before that dialog moved it; opened in that dialog, it stays where it
    // is and the window below comes in front of it where it would hide any
    // of its controls.
    bool belowInFront = false;
    if (std::exchange(goHome_, false) && (owner == nullptr || !explains(owner))) {
        if (hasHome_ && screen() != nullptr) {
            const QRect home = fitOnScreen(home_, screen()->availableGeometry());
            placedFor_ = nullptr;
            placedFrame_ = home;
            setGeometry(home.marginsRemoved(frameMarginsOf(this)));
        } else {
            belowInFront = true;
        }
        hasHome_ = false;
    }
    if (owner != nullptr && !explains(owner)) {
        // A box or a dialog the help does not explain: the help stays where
        // it is (on screen), and that window stands in front of it where
        // the help would hide any of what it shows.
        if (owner->screen() != nullptr) {
            const QRect frame = frameOf(this);
            const QRect fitted = fitOnScreen(frame, owner->screen()->availableGeometry());
            if (fitted != frame)
                move(fitted.topLeft());
        }
        const QRect frame = frameOf(this);
        std::vector<QRect> shown = controlsOf(owner);
        const std::vector<QRect> row = rowButtonsOf(owner);
        shown.insert(shown.end(), row.begin(), row.end());
        if (std::any_of(shown.begin(), shown.end(), [&](const QRect& kept) { return kept.intersects(frame); }))
            owner->raise();
        else if (asked)
            raise();
        if (std::exchange(returnKeys_, false))
            KeysAfterModal::returnKeys();
        return;
    }
    const bool clear = placeNow();
    // Asked for in the dialog, the help stands above it; where it must
    // cover the dialog's buttons or a message box, under them. A window
    // opened over the dialog (a refusal, an inner dialog) stands in front
    // of the help.
    if (owner != nullptr) {
        if (clear && asked)
            raise();
        else if (!clear)
            parentWidget()->raise();
    } else if (belowInFront) {
        // Alone over the main window: that window in front where the help
        // would hide any of what the user works with in it.
        if (auto* main = const_cast<QWidget*>(mainWindowBeside(this))) {
            std::vector<QRect> work;
            collectControls(main, work);
            const QRect frame = frameOf(this);
            if (std::any_of(work.begin(), work.end(), [&](const QRect& kept) { return kept.intersects(frame); }))
                main->raise();
        }
    }
    if (std::exchange(returnKeys_, false))
        KeysAfterModal::returnKeys();
}

bool TFrmHelp::placeNow()
{
    QWidget* owner = parentWidget();
    if (owner == nullptr) {
        // On its own: wholly on its screen, where the user left it if it is.
        if (screen() == nullptr)
            return true;
        const QRect frame = frameOf(this);
        const QRect area = screen()->availableGeometry();
        QRect wanted = frame;
        // Squeezed beside a dialog and left so: its usual size again, fitted
        // to the screen; with the main window shown, only in a room clear
        // of it (else of what the user works with in it), else where it is:
        // grown over the main window it would hide the tree, list and map.
        if (placedFor_ != nullptr && samePlace(placedFrame_, frame)) {
            const QSize usual = kHelpSize.grownBy(frameMarginsOf(this)).boundedTo(area.size());
            if (const QWidget* main = mainWindowBeside(this)) {
                const QRect mainFrame = frameOf(main);
                std::vector<QRect> work;
                collectControls(main, work);
                QRect room = largestRoom(area, mainFrame, {mainFrame}, usual);
                if (room.isEmpty())
                    room = largestRoom(area, mainFrame, work, usual);
                if (!room.isEmpty())
                    wanted = room;
            } else {
                wanted.setSize(usual);
            }
        }
        const QRect fitted = fitOnScreen(wanted, area);
        placedFor_ = nullptr;
        placedFrame_ = fitted;
        if (fitted != frame)
            setGeometry(fitted.marginsRemoved(frameMarginsOf(this)));
        return true;
    }
    if (owner->screen() == nullptr)
        return true;
    const QRect screen = owner->screen()->availableGeometry();
    std::vector<QRect> avoid;
    std::vector<QRect> controls;
    std::vector<QRect> fields;
    std::vector<QRect> first;
    for (const QWidget* dialog : openDialogs(this)) {
        avoid.push_back(frameOf(dialog));
        const std::vector<QRect> shown = controlsOf(dialog, &fields);
        controls.insert(controls.end(), shown.begin(), shown.end());
        // Where the help must hide something, these last: the row of
        // buttons, a message box, the field a refusal put the focus in (or
        // the one the user types in next).
        const std::vector<QRect> row = rowButtonsOf(dialog);
        first.insert(first.end(), row.begin(), row.end());
        if (const QWidget* field = fieldToKeep(dialog))
            first.emplace_back(field->mapToGlobal(QPoint(0, 0)), field->size());
    }
    const auto clearOf = [](const std::vector<QRect>& rects, const QRect& place) {
        return std::none_of(rects.begin(), rects.end(), [&](const QRect& kept) { return kept.intersects(place); });
    };
    const QRect frame = frameOf(this);
    // Still where it was put for another window (a box now closed): back
    // beside its owner. Where the user put it, it stays while it is clear
    // of the dialogs, or of all they show to work with.
    const bool placedForOther = placedFor_ != owner && !placedFrame_.isNull() && samePlace(placedFrame_, frame);
    if (isVisible() && screen.contains(frame) && !placedForOther && (clearOf(avoid, frame) || clearOf(controls, frame)))
        return true;
    const QMargins margins = frameMarginsOf(this);
    // Beside the dialogs; else in the room their inputs, lists and buttons
    // leave, at least its least size; else that size where it hides the
    // least of them.
    QRect place = placeBeside(screen, frameOf(owner), avoid, controls, kHelpSize.grownBy(margins), kLeastSize);
    if (place.isEmpty())
        place = leastCovering(screen, controls, first, kLeastSize, fields, kLeastBeside);
    placedFor_ = owner;
    placedFrame_ = place;
    setGeometry(place.marginsRemoved(margins));
    // Help the user asked for is read in front of the dialog, over the
    // fewest of its controls; only where it would hide the dialog's
    // buttons, the field with the keys or a message box does the dialog
    // stay in front of it.
    return clearOf(first, place);
}

QRect TFrmHelp::leastCovering(const QRect& screen, const std::vector<QRect>& controls,
                              const std::vector<QRect>& first, const QSize& least, const std::vector<QRect>& fields,
                              const QSize& roomy)
{
    const auto hidden = [](const std::vector<QRect>& rects, const QRect& place) {
        long area = 0;
        for (const QRect& rect : rects)
            if (const QRect covered = rect.intersected(place); !covered.isEmpty())
                area += long(covered.width()) * covered.height();
        return area;
    };
    using Score = std::tuple<long, long, long>;
    // The place of a window `wanted` big that hides the least: the
    // corners first (where it ties), then each place with its sides on
    // the screen's edges or against a control's, where a gap between the
    // controls holds it best.
    const auto best = [&](const QSize& wanted, Score* bestScore) {
        const QSize size = wanted.boundedTo(screen.size());
        std::vector<int> xs{screen.left(), screen.right() + 1 - size.width()};
        std::vector<int> ys{screen.top(), screen.bottom() + 1 - size.height()};
        for (const std::vector<QRect>* rects : {&first, &fields, &controls})
            for (const QRect& rect : *rects) {
                xs.push_back(rect.right() + 1);
                xs.push_back(rect.left() - size.width());
                ys.push_back(rect.bottom() + 1);
                ys.push_back(rect.top() - size.height());
            }
        const auto onScreen = [&](std::vector<int>& at, int low, int high) {
            for (int& v : at)
                v = std::clamp(v, low, high);
            std::sort(at.begin() + 2, at.end());
            at.erase(std::unique(at.begin() + 2, at.end()), at.end());
        };
        onScreen(xs, screen.left(), screen.right() + 1 - size.width());
        onScreen(ys, screen.top(), screen.bottom() + 1 - size.height());
        QRect place;
        const auto consider = [&](const QRect& candidate) {
            const Score score{hidden(first, candidate), hidden(fields, candidate), hidden(controls, candidate)};
            if (place.isNull() || score < *bestScore) {
                place = candidate;
                *bestScore = score;
            }
        };
        for (int y : {ys[0], ys[1]})
            for (int x : {xs[0], xs[1]})
                consider(QRect(QPoint(x, y), size));
        for (int y : ys)
            for (int x : xs)
                consider(QRect(QPoint(x, y), size));
        return place;
    };
    Score leastScore;
    const QRect place = best(least, &leastScore);
    if (roomy.isValid() && (roomy.width() > least.width() || roomy.height() > least.height())) {
        Score roomyScore;
        const QRect larger = best(roomy.expandedTo(least), &roomyScore);
        if (!larger.isNull() && roomyScore <= leastScore)
            return larger;
    }
    return place;
}

QRect TFrmHelp::placeBeside(const QRect& screen, const QRect& owner, const std::vector<QRect>& avoid,
                            const std::vector<QRect>& keep, const QSize& wanted, const QSize& least)
{
    const QRect clear = largestRoom(screen, owner, avoid, wanted);
    return clear.isEmpty() ? largestRoom(screen, owner, keep, wanted, least) : clear;
}

TFrmHelp* TFrmHelp::current()
{
    return openWindow();
}

TFrmHelp::Following::Following()
{
    ++following();
}

TFrmHelp::Following::~Following()
{
    --following();
}

TFrmHelp::TFrmHelp(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("TFrmHelp");
    setWindowTitle(QStringLiteral("%1 Help").arg(kProductName));
    resize(kHelpSize);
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
        txtHelp->showAnchor(anchor);
        txtHelpSourceChanged(url);
    } else {
        txtHelp->setSource(url);
        txtHelp->showAnchor(anchor);
    }
    // Without a section, the page from its top: also the page shown, from
    // wherever the user scrolled it or a section of it took it.
    if (anchor.isEmpty()) {
        txtHelp->verticalScrollBar()->setValue(0);
        txtHelp->horizontalScrollBar()->setValue(0);
    }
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
