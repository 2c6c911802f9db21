// A one-line label for texts the user names (paths, device and monitor
// names, results): it asks its window for no more width than a few
// characters, shows what fits with "…" where the text is cut, and the whole
// text as its tooltip while it is cut. A plain label asks for its whole
// text's width, so a long name widened the window beyond the screen.
// GUI thread.
#pragma once

#include <QLabel>

class ElidedLabel final : public QLabel
{
    Q_OBJECT
public:
    // `elide`: where the text is cut (the middle keeps both ends of a path).
    explicit ElidedLabel(Qt::TextElideMode elide = Qt::ElideRight, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // The text as it reads on screen now.
    QString shownText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int lineHeight() const;

    Qt::TextElideMode elide_;
};
