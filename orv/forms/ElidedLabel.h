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
    // Shows `before` + `part` + `after`, `part` a text from outside (a
    // path, a name) among the program's words: where the whole does not
    // fit, `part` is cut in its middle and the words stay whole; only when
    // they alone do not fit is the rest cut as the label cuts. A text set
    // later by setText or clear has no such part.
    void setTextAround(const QString& before, const QString& part, const QString& after);
    // The same for a sentence holding "%1" where `part` goes.
    void setTextAround(const QString& sentence, const QString& part);
    // The text as it reads on screen now.
    QString shownText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int lineHeight() const;

    Qt::TextElideMode elide_;
    // The last text set with a part (setTextAround), and where the part
    // stands in it; it counts while the label still shows that text.
    QString around_;
    qsizetype partFrom_ = 0;
    qsizetype partLength_ = 0;
};
