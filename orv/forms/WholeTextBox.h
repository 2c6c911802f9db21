// The message box every window of both programs shows: Qt's box, its text
// shown whole. A label wraps only where a line may break, so a long run
// without one (a name without spaces, a path) ran past the box's edge and
// was cut; here such a run may break between any two of its characters, and
// Ctrl+C copies the text as given, without those breaks. GUI thread.
#pragma once

#include <QMessageBox>

class QFontMetrics;
class QShowEvent;

// `text` with a break opportunity (a zero-width space) between the
// characters of every run without one that is wider than `widest` pixels in
// `metrics`; shorter runs, and the text's characters, stay as they are.
QString breakableText(const QString& text, const QFontMetrics& metrics, int widest);

class QLabel;

// Sets a word-wrapped label's text, plain (a name is never read as markup),
// so that a run without spaces wider than the label breaks within it instead
// of running past its edge. What the user selects in it and copies is the
// text as given, without those breaks.
void setWholeText(QLabel* label, const QString& text);

// Puts what the user copies from `label` back on the clipboard without the
// break opportunities breakableText() added. Once per label.
void keepCopiesWhole(QLabel* label);

class WholeTextBox final : public QMessageBox
{
    Q_OBJECT

public:
    // Texts are plain: names and file names ("<html>") are never read as
    // markup.
    WholeTextBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons,
                 QWidget* owner = nullptr);

    // The text as given, without the break opportunities.
    QString wholeText() const { return text_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Laid out taller or wider than its screen, the box shows less of its
    // text (cut, with "\u2026") until it fits: its buttons stay in reach.
    // Ctrl+C still copies the whole.
    void showEvent(QShowEvent* event) override;

private:
    bool fitsScreen() const;

    QString text_;
};
