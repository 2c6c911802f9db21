// The help window: the program's help pages (HTML files of the program
// folder) in a page view of our own, with Back, Forward and Contents, so
// help opens offline and on a desktop without a browser. Every help entry
// point (Help > Contents, the dialogs' Help buttons, the About window's link)
// reaches it through the language manager's showHelpTopic. One window for
// the program: it deletes itself when closed. While a modal dialog is up the
// window belongs to it (a dialog's modal loop blocks every other window), and
// it stands beside the dialog, clear of its buttons. GUI thread.
#pragma once

#include <QWidget>

class HelpBrowser;
class QAction;
class QLabel;
class QRect;
class QSize;
class QUrl;

class TFrmHelp final : public QWidget
{
    Q_OBJECT
public:
    // The page that Contents opens, beside the page shown.
    static constexpr const char* kContentsPage = "welcome.html";

    // Shows the page `file` at `anchor` ("" for its top) in the program's
    // help window, made when none is open, and brings it to the front.
    static TFrmHelp* showTopic(const QString& file, const QString& anchor);
    // The open help window; null when none is open.
    static TFrmHelp* current();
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

    // Where the window goes beside `dialog` on `screen` (both frame
    // rectangles in screen coordinates), leaving the dialog's `buttons`
    // uncovered: the largest free side, at most `wanted` big.
    static QRect placeBeside(const QRect& screen, const QRect& dialog, const QRect& buttons, const QSize& wanted);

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
    // Moves the window beside the modal dialog it belongs to.
    void standBesideDialog();

    void tiContentsClick();
    void txtHelpSourceChanged(const QUrl& source);

    QString anchor_;
    bool anchorFound_ = true;
};
