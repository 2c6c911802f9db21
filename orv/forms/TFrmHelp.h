// The help window: the program's help pages (HTML files of the program
// folder) in a page view of our own, with Back, Forward and Contents, so
// help opens offline and on a desktop without a browser. Every help entry
// point (Help > Contents, the dialogs' Help buttons, the About window's link)
// reaches it through the language manager's showHelpTopic. One window for
// the program: it deletes itself when closed. While a modal dialog is up the
// window belongs to it (a dialog's modal loop blocks every other window).
// Whenever it changes owner it is placed again, once the windows' frames are
// known: beside the open dialogs where the screen has room, else in the room
// their inputs, lists and buttons leave free, else at its least size where
// it hides the least of them (never the buttons, the field the user is to
// mend or another value field where a place spares them), always with its
// title bar on screen. Asked for, help is read: it stands in front of the
// dialog it explains, unless it would hide that dialog's buttons, the field
// with the keys or a message box over it. It makes way again when the
// dialog shows other widgets (a page, a field turned on, a closed box's
// owner). It comes in front only when asked for: a box or dialog opened
// later stands in front of it, and where it stood among the program's
// windows it stays when that one closes. Only a dialog it explains (one
// whose help was asked for) and the windows opened over that one move it:
// another box or dialog leaves it where it is. Once the first dialog it explains closes, it goes back where it
// stood before that dialog moved it; opened in that dialog, it stays where
// it is (taking its usual size only where that leaves the main window
// clear), and the window below stands in front of it where it would hide
// any of that window's controls.
// GUI thread.
#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

class HelpBrowser;
class QAction;
class QLabel;
class QUrl;

class TFrmHelp final : public QWidget
{
    Q_OBJECT
public:
    // The page that Contents opens, beside the page shown.
    static constexpr const char* kContentsPage = "welcome.html";
    // The smallest help window worth placing beside a dialog.
    static constexpr QSize kLeastBeside{320, 240};
    // The smallest help still worth reading (its frame), where a larger one
    // would cover what the user works with on a small screen.
    static constexpr QSize kLeastSize{240, 160};

    // Shows the page `file` at `anchor` ("" for its top) in the program's
    // help window, made when none is open, and brings it to the front.
    static TFrmHelp* showTopic(const QString& file, const QString& anchor);
    // The open help window; null when none is open.
    static TFrmHelp* current();
    // While one lives, a topic asked for goes to the open help window as it
    // stands: not raised, the keys left where they are (the dialog it
    // explains turned to another page and the help follows it).
    class Following
    {
    public:
        Following();
        ~Following();
        Following(const Following&) = delete;
        Following& operator=(const Following&) = delete;
    };
    // file:// address of the page, with the anchor as its fragment when the
    // anchor is not empty.
    static QUrl pageUrl(const QString& file, const QString& anchor);

    explicit TFrmHelp(QWidget* parent = nullptr);
    ~TFrmHelp() override;

    void openPage(const QString& file, const QString& anchor);
    // Whether the page shown is installed and holds the anchor asked for.
    bool pageFound() const;
    bool anchorFound() const { return anchorFound_; }
    QString anchor() const { return anchor_; }

    // Where the window's frame goes on `screen` (all rectangles frames in
    // screen coordinates): in the largest room clear of every rectangle of
    // `avoid` (the dialogs that are open), else of every one of `keep`
    // (the inputs, lists and buttons they show) and at least `least` big,
    // at most `wanted` big and as near to `owner` as that room allows:
    // beside it level with its top, or above or below it. Empty when no
    // room is big enough for the help.
    static QRect placeBeside(const QRect& screen, const QRect& owner, const std::vector<QRect>& avoid,
                             const std::vector<QRect>& keep, const QSize& wanted,
                             const QSize& least = kLeastBeside);
    // Where the help goes at its `least` size when no room is clear: the
    // place on `screen` where it covers the least of `first` (the buttons
    // and the field the user mends), then of `fields` (the value fields),
    // then of `controls` (a corner where that ties). Where a window of the
    // `roomy` size covers no more of each, that one.
    static QRect leastCovering(const QRect& screen, const std::vector<QRect>& controls,
                               const std::vector<QRect>& first, const QSize& least,
                               const std::vector<QRect>& fields = {}, const QSize& roomy = QSize());

    HelpBrowser* txtHelp = nullptr;
    QAction* tiBack = nullptr;
    QAction* tiForward = nullptr;
    QAction* tiContents = nullptr;
    QAction* tiClose = nullptr;
    QLabel* lblStatus = nullptr;

protected:
    // A closed window goes (deleted later): the next topic makes a new one.
    void closeEvent(QCloseEvent* event) override;

private:
    friend class HelpModalFollower;
    // Makes the window a child window of `dialog` (null: a window of its
    // own), keeping it shown where it was.
    void belongTo(QWidget* dialog);
    // Places the window beside the dialog it belongs to once both windows
    // are on screen with their frames known (a dialog just shown gets its
    // position in its own show handling, its frame from the window manager
    // later still).
    void placeWhenShown();
    void placeIfShown();
    // Places the window now, with the frames known so far: it stays where
    // it is when that is clear of every open dialog and on screen. Whether
    // it is clear of what the dialogs keep in view in front of it: their
    // buttons, a message box, the field the user mends.
    bool placeNow();

    void tiContentsClick();
    void txtHelpSourceChanged(const QUrl& source);

    QString anchor_;
    bool anchorFound_ = true;
    bool placePending_ = false;
    bool placeQueued_ = false;  // a placing waits in the event queue
    bool returnKeys_ = false;  // the owner gets the keys once placed
    bool asked_ = false;  // asked for: it comes in front once placed
    // The window the help was last placed for, and the frame it got.
    QPointer<QWidget> placedFor_;
    QRect placedFrame_;
    // The dialogs whose help was asked for while they are open: only these
    // and the windows opened over them (a refusal, an inner dialog) move
    // the help. Another window (a box, a dialog opened from the main window
    // with the help open) leaves it where it stands and stands in front of
    // it where it hides any of what that window shows.
    std::vector<QPointer<QWidget>> explained_;
    bool explains(const QWidget* window) const;
    // Where the help stood before the first dialog it explains moved it
    // (none when it opened in that dialog): it goes back there once that
    // dialog closes.
    QPointer<QWidget> homeFor_;
    QRect home_;
    bool hasHome_ = false;
    bool goHome_ = false;
};
