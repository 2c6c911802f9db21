// The help window's page view: local HTML pages with their links and
// anchors, Back and Forward. A page the language's help lacks is read from
// the English help; a page that is not installed at all shows a page
// saying so instead of an empty view; pictures named "orvicon:<resource>"
// are the program's own pictures (OrvIcons), so the help shows the very
// pictures the windows show. A section shown stays in view when the view
// is resized (the window placed beside a dialog, made smaller or larger),
// until the user scrolls. GUI thread.
#pragma once

#include <QTextBlock>
#include <QTextBrowser>

class HelpBrowser final : public QTextBrowser
{
    Q_OBJECT
public:
    // The scheme of the program's pictures in help pages.
    static constexpr const char* kIconScheme = "orvicon";
    // The size every such picture is drawn at, whatever the page says: the
    // size of the windows' menus and lists, which sits in a line of text.
    static constexpr int kPictureSize = 16;

    explicit HelpBrowser(QWidget* parent = nullptr);

    // Whether the page shown is an installed page (not the missing-page note).
    bool pageFound() const { return pageFound_; }
    // Whether the page shown has an anchor of that name.
    bool hasAnchor(const QString& name) const;

    // Scrolls to the anchor `name` and keeps it in view from then on ("":
    // nothing is kept).
    void showAnchor(const QString& name);
    // The anchor kept in view; empty once the user has scrolled.
    QString heldAnchor() const { return heldAnchor_; }

    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The block that holds the anchor `name`; invalid when the page has none.
    QTextBlock anchorBlock(const QString& name) const;
    // Room below the page's end so that the anchor `name` can be scrolled
    // to the top of the view, and no more.
    void makeRoomBelow(const QString& name);

    bool pageFound_ = false;
    QString heldAnchor_;
};
