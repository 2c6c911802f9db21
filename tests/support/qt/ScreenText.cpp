/*
 * Walks every widget under a window and reports each text the user would see cut off, each as a
 * line like "name: text (needs N, has M)". Labels, buttons, group titles, header sections,
 * item-view cells and one-line inputs are each measured with their own font and style metrics
 * against the room the widget gives them. A cell that is too narrow still passes when it is wide
 * enough and its tooltip shows the whole text, which is found by sending the view a tooltip
 * request. After the size checks, one-line texts are compared in window coordinates for overlap
 * with each other and with the ink of pictures under them. The remaining functions find visible
 * inputs, the caption to the left of an input, a caption's text as drawn, and the text room of a
 * line edit.
 */
#include "qt/ScreenText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHelpEvent>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace ScreenText {

namespace {

std::string nameOf(const QWidget* w)
{
    // Unnamed widgets fall back to their class name, so an unnamed label reports as "QLabel".
    return w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : w->objectName().toStdString();
}

std::string describe(const QWidget* w, const QString& text, int needs, int has)
{
    // For example "saveButton: Save changes (needs 96, has 80)"; needs and has are pixels, as
    // widths or heights depending on the check.
    return nameOf(w) + ": " + text.toStdString() + " (needs " + std::to_string(needs) + ", has " + std::to_string(has) + ")";
}

// Mnemonic ampersands are not drawn.
QString shown(QString text)
{
    // A literal "&&" is parked as \x01 so that removing the single mnemonic '&' keeps it: "Save &&
    // &Quit" becomes "Save & Quit".
    return text.replace(QLatin1String("&&"), QLatin1String("\x01")).remove('&').replace('\x01', '&');
}

void checkLabel(const QLabel* label, std::vector<std::string>& cut)
{
    const QString text = label->text();
    // Rich text is not measured, because its drawn size does not follow plain font metrics.
    if (text.isEmpty() || label->textFormat() == Qt::RichText || Qt::mightBeRichText(text))
        return;
    const QFontMetrics fm(label->font());
    const QRect room = label->contentsRect();
    if (label->wordWrap()) {
        // The 100000-pixel height leaves the height free, so only the label's width forces
        // wrapping; the result gives both the width and the height the wrapped text needs.
        const QRect need = fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text);
        // A run with nowhere to break is laid out wider than the label, and
        // its end is cut off at the label's edge.
        if (need.width() > room.width())
            cut.push_back(describe(label, text, need.width(), room.width()));
        else if (need.height() > room.height())
            cut.push_back(describe(label, text, need.height(), room.height()));
        // Only one fault is reported per label: width is checked first, and height only when the
        // width fits.
        return;
    }
    // Without wrapping, the widest line is the width needed; the line count times the line height
    // is the height needed, e.g. two lines at 16 px need 32.
    int width = 0;
    for (const QString& line : text.split('\n'))
        width = std::max(width, fm.horizontalAdvance(shown(line)));
    const int height = fm.height() * static_cast<int>(text.count('\n') + 1);
    if (width > room.width())
        cut.push_back(describe(label, text, width, room.width()));
    else if (height > room.height())
        cut.push_back(describe(label, text, height, room.height()));
}

void checkButton(const QAbstractButton* button, std::vector<std::string>& cut)
{
    if (button->text().isEmpty())
        return;
    // A tool button showing only its icon has no text to cut.
    if (auto* tool = qobject_cast<const QToolButton*>(button); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return;
    // For buttons other than push buttons, the size hint is taken as the need, which includes a
    // check box's or radio button's indicator.
    int needs = button->sizeHint().width();
    if (qobject_cast<const QPushButton*>(button)) {
        // A push button's hint has a style minimum; its text needs less.
        const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        // An icon adds its width plus a 4-pixel gap.
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        // For example, 70 px of text, a 16 px icon and a 2 px frame give 70 + 20 + 4 = 94.
        needs = QFontMetrics(button->font()).horizontalAdvance(shown(button->text())) + icon + 2 * frame;
    }
    if (button->width() < needs)
        cut.push_back(describe(button, button->text(), needs, button->width()));
}

void checkGroup(const QGroupBox* group, std::vector<std::string>& cut)
{
    if (group->title().isEmpty())
        return;
    const QFontMetrics fm(group->font());
    const int needs = fm.horizontalAdvance(shown(group->title()));
    if (needs > group->width())
        cut.push_back(describe(group, group->title(), needs, group->width()));
}

void checkHeader(const QHeaderView* header, std::vector<std::string>& cut)
{
    const QAbstractItemModel* model = header->model();
    if (!model || !header->isVisible())
        return;
    const QFontMetrics fm(header->font());
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        const QString text = model->headerData(section, header->orientation(), Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        // Text plus the style's margins on both sides.
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        // The header margin is counted on both sides of each section's text; hidden and empty
        // sections are skipped above.
        const int needs = fm.horizontalAdvance(text) + 2 * margin;
        const int has = header->sectionSize(section);
        if (needs > has)
            cut.push_back(describe(header, text, needs, has));
    }
}

// The style's icon size for an item view that sets none.
QSize decorationSizeOf(const QAbstractItemView* view)
{
    // When the view has set no icon size, its iconSize is invalid and the style's small icon size
    // is used instead.
    if (view->iconSize().isValid())
        return view->iconSize();
    const int side = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    return QSize(side, side);
}

// Declared ahead of its definition because checkLineEdit uses it.
bool isInput(const QWidget* w);

// A cell too long for its view: its column takes its share of the view
// (half of it, or all of a list's one column) and the pointer resting on
// the cell shows its whole text.
bool wholeInTooltip(const QAbstractItemView* view, const QModelIndex& index, const QRect& has)
{
    // A tree with three visible columns in a 600 px viewport needs a column of at least 299 px
    // (half minus one); a list or table cell needs at least 599 px. Only then is the tooltip asked
    // for.
    const int room = view->viewport()->width();
    const auto* tree = qobject_cast<const QTreeView*>(view);
    const int columns = tree ? tree->header()->count() - tree->header()->hiddenSectionCount() : 1;
    const int width = tree ? tree->header()->sectionSize(index.column()) : has.width();
    if (width < (columns > 1 ? room / 2 : room) - 1)
        return false;
    // Qt hides a tooltip after a delay: hidden at once, only the one asked
    // for shows.
    const auto hideTips = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel"))
                w->hide();
    };
    hideTips();
    // The request goes to the centre of the cell's visible part, the point where a resting pointer
    // would be.
    const QPoint at = has.intersected(view->viewport()->rect()).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    // The event is sent synchronously, so any tooltip it raises is already visible when the
    // top-level widgets are scanned next.
    QApplication::sendEvent(view->viewport(), &help);
    bool whole = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* tip = qobject_cast<QLabel*>(w); tip && w->inherits("QTipLabel") && w->isVisible()) {
            // The tip's text is read as HTML and its zero-width spaces (break opportunities) are
            // removed before comparing it with the cell's display text.
            QTextDocument doc;
            doc.setHtml(tip->text());
            whole = doc.toPlainText().remove(QChar(0x200B)) == index.data(Qt::DisplayRole).toString();
        }
    // Hidden again so that no tip lingers into the next cell's check.
    hideTips();
    return whole;
}

// One cell: what its delegate asks for against the width the view gives it.
void checkCell(const QAbstractItemView* view, const QModelIndex& index, std::vector<std::string>& cut)
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;
    const QRect has = view->visualRect(index);
    if (has.isEmpty())
        return;
    // The option mirrors the view's own font, metrics, decoration size and rect, so the delegate's
    // size hint matches what it paints.
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    option.decorationSize = decorationSizeOf(view);
    option.rect = has;
    const int needs = view->itemDelegateForIndex(index)->sizeHint(option, index).width();
    // The tooltip is only requested for cells whose text does not fit, because the request is slow
    // and can replace widgets.
    if (needs > has.width() && !wholeInTooltip(view, index, has))
        cut.push_back(describe(view, text + " [row " + QString::number(index.row()) + ", column " +
                                         QString::number(index.column()) + "]",
                               needs, has.width()));
}

// Every cell of the rows the view shows (a tree's expanded rows included),
// in the columns it shows.
void checkCells(const QAbstractItemView* view, std::vector<std::string>& cut)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    // Only cells that intersect the viewport's visible rectangle are checked.
    const QRect shown = view->viewport()->rect();
    auto* tree = qobject_cast<const QTreeView*>(view);
    auto* table = qobject_cast<const QTableView*>(view);
    auto* list = qobject_cast<const QListView*>(view);
    const auto columnShown = [&](int column) {
        if (tree)
            return !tree->isColumnHidden(column);
        if (table)
            return !table->isColumnHidden(column);
        // Views that are not trees, tables or lists are treated as showing every column; a list
        // shows only its model column.
        return !list || column == list->modelColumn();
    };
    const auto checkRow = [&](const QModelIndex& parent, int row) {
        for (int column = 0; column < model->columnCount(parent); ++column) {
            const QModelIndex index = model->index(row, column, parent);
            if (columnShown(column) && view->visualRect(index).intersects(shown))
                checkCell(view, index, cut);
        }
    };
    if (tree) {
        // The tree walk starts at the row shown at the top and follows indexBelow, which visits
        // only expanded rows, stopping once a row starts below the viewport.
        for (QModelIndex row = tree->indexAt(QPoint(1, 1)); row.isValid();
             row = tree->indexBelow(row)) {
            if (tree->visualRect(row).top() > shown.bottom())
                break;
            checkRow(row.parent(), row.row());
        }
        return;
    }
    // Other views loop over every row under the root index; rows scrolled out of view are dropped
    // in checkRow by the viewport test.
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        if (!(table && table->isRowHidden(row)) && !(list && list->isRowHidden(row)))
            checkRow(view->rootIndex(), row);
}

// A one-line input shows its text from the start: the text must fit in
// the room between its frame and its margins (what the user typed later may
// scroll; what the window put there must not).
void checkLineEdit(const QLineEdit* edit, std::vector<std::string>& cut)
{
    const QString text = edit->displayText();
    // isInput leaves out line edits inside a combo box or spin box, since those belong to the
    // outer input.
    if (text.isEmpty() || !isInput(edit))
        return;
    // The frame option is filled the way a line edit fills its own, so the style returns the same
    // contents rectangle.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    const QMargins margins = edit->textMargins();
    // QLineEdit keeps two pixels free on each side of its text.
    const int has = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() -
                    margins.left() - margins.right() - 2 * 2;
    // displayText is measured, so masked echo is measured as drawn.
    const int needs = QFontMetrics(edit->font()).horizontalAdvance(text);
    if (needs > has)
        cut.push_back(describe(edit, text, needs, has));
}

// Where a label or button draws its text, in `window`'s coordinates; empty
// for widgets without a text of one line.
QRect textRect(const QWidget* w, const QWidget* window)
{
    QString text;
    // These defaults hold for buttons other than push buttons, whose text starts at the left and
    // is centred vertically.
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    QRect room = w->contentsRect();
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->wordWrap() || label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()))
            return {};
        text = label->text();
        align = label->alignment();
        // The label's margin shrinks the room on all four sides.
        room.adjust(label->margin(), label->margin(), -label->margin(), -label->margin());
    } else if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
        text = button->text();
        align = qobject_cast<const QPushButton*>(w) ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
    }
    if (text.isEmpty() || text.contains('\n'))
        return {};
    const QFontMetrics fm(w->font());
    // The size is clamped to the room, so a cut-off text's rectangle stays inside its widget.
    const QSize size(std::min(fm.horizontalAdvance(shown(text)), room.width()), std::min(fm.height(), room.height()));
    // alignedRect mirrors the alignment for right-to-left layouts, so the rectangle sits where the
    // text is really drawn.
    const QRect local = QStyle::alignedRect(w->layoutDirection(), align, size, room);
    // Mapped into window coordinates so that rectangles from widgets with different parents can be
    // compared.
    return QRect(w->mapTo(window, local.topLeft()), local.size());
}

bool isAncestor(const QWidget* ancestor, const QWidget* w)
{
    // A widget counts as its own ancestor, since the walk starts at w itself.
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p == ancestor)
            return true;
    return false;
}

// A picture's row counts as drawn on where a pixel stands out from the
// row's most common colour (its background, plain or a vertical gradient).
bool inkUnder(const QImage& image, const QRect& area)
{
    // The background of each row is the colour most often seen across the image's full width, not
    // just under the text, so a text area that covers much of the row does not become the
    // background.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        std::map<QRgb, int> counts;
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
        const QRgb background =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // A pixel counts as ink when any channel differs from the background by more than 40,
            // e.g. grey 120 against white 255.
            if (std::abs(qRed(p) - qRed(background)) > 40 || std::abs(qGreen(p) - qGreen(background)) > 40 ||
                std::abs(qBlue(p) - qBlue(background)) > 40)
                return true;
        }
    }
    return false;
}

// Texts drawn over one another, or over what a picture under them draws.
void checkOverlaps(QWidget* window, const QList<QWidget*>& all, std::vector<std::string>& cut)
{
    std::vector<std::pair<QWidget*, QRect>> texts;
    std::vector<QLabel*> pictures;
    for (QWidget* w : all) {
        if (!w->isVisible())
            continue;
        // A label holding a pixmap counts as a picture, not as a text.
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->pixmap().isNull())
            pictures.push_back(label);
        else if (const QRect r = textRect(w, window); !r.isEmpty())
            texts.emplace_back(w, r);
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            QWidget* a = texts[i].first;
            QWidget* b = texts[j].first;
            // Each pair is compared once (j > i); a widget and its descendant are skipped, since
            // one draws inside the other.
            if (isAncestor(a, b) || isAncestor(b, a) || !texts[i].second.intersects(texts[j].second))
                continue;
            cut.push_back(nameOf(a) + ": " + textOf(a) + " (drawn over " + nameOf(b) + ": " + textOf(b) + ")");
        }
        for (QLabel* picture : pictures) {
            QWidget* w = texts[i].first;
            if (isAncestor(picture, w))
                continue;
            const QRect on(picture->mapTo(window, QPoint(0, 0)), picture->size());
            if (!on.intersects(texts[i].second))
                continue;
            const QImage image = picture->pixmap().toImage();
            // The text's rectangle is shifted into the picture label's own coordinates before its
            // pixels are sampled.
            if (inkUnder(image, texts[i].second.translated(-on.topLeft())))
                cut.push_back(nameOf(w) + ": " + textOf(w) + " (drawn over what the picture " + nameOf(picture) + " shows)");
        }
    }
}

// A line edit inside a combo box or spin box is that input's own editor, so only the outer widget
// counts as an input.
bool isInput(const QWidget* w)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
        const QWidget* parent = edit->parentWidget();
        return !(qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent));
    }
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QSlider*>(w);
}

// Only labels and check or radio buttons with non-blank text can serve as a field's caption.
bool isCaption(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return !label->text().trimmed().isEmpty();
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return !static_cast<const QAbstractButton*>(w)->text().trimmed().isEmpty();
    return false;
}

} // namespace

// Widgets are held as QPointer, so any that a tooltip request deletes show up as null here and are
// skipped, both in the size checks and in the overlap check.
std::vector<std::string> cutTexts(QWidget* window)
{
    std::vector<std::string> cut;
    // Held weakly: a cell's tooltip asked for may replace widgets.
    QList<QPointer<QWidget>> all{window};
    for (QWidget* w : window->findChildren<QWidget*>())
        all.append(w);
    for (const QPointer<QWidget>& held : all) {
        QWidget* w = held.data();
        if (!w || !w->isVisible() || w->width() <= 0)
            continue;
        // One check applies per widget, chosen in this order; header views are item views too, so
        // they must be tested before the cell check.
        if (auto* label = qobject_cast<QLabel*>(w))
            checkLabel(label, cut);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            checkButton(button, cut);
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            checkGroup(group, cut);
        else if (auto* header = qobject_cast<QHeaderView*>(w))
            checkHeader(header, cut);
        else if (auto* view = qobject_cast<QAbstractItemView*>(w))
            checkCells(view, cut);
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            checkLineEdit(edit, cut);
    }
    // Only widgets that still exist after the size checks go on to the overlap check.
    QList<QWidget*> live;
    for (const QPointer<QWidget>& held : all)
        if (held)
            live.append(held.data());
    checkOverlaps(window, live, cut);
    return cut;
}

std::vector<QWidget*> visibleInputs(QWidget* root)
{
    std::vector<QWidget*> inputs;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->isVisible() && isInput(w))
            inputs.push_back(w);
    return inputs;
}

// Picks the caption nearest to the left of the input whose vertical centre lies within the field's
// rows; with the field's left at 120 and a caption ending at 100 the gap is 20. Overlapping
// captions are skipped, and on a tie the first one found is kept.
QWidget* captionBeside(QWidget* root, QWidget* input)
{
    const QRect field(input->mapTo(root, QPoint(0, 0)), input->size());
    QWidget* best = nullptr;
    int bestGap = 0;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w == input || !w->isVisible() || !isCaption(w))
            continue;
        const QRect r(w->mapTo(root, QPoint(0, 0)), w->size());
        // On the field's line: the caption's middle within the field's height.
        const int middle = r.center().y();
        if (middle < field.top() || middle > field.bottom())
            continue;
        const int gap = field.left() - r.right();
        if (gap < 0)
            continue;
        if (!best || gap < bestGap) {
            best = w;
            bestGap = gap;
        }
    }
    return best;
}

namespace {

// As the caption is drawn: a mnemonic's '&' is an underline, "&&" one '&'.
std::string asDrawn(const QString& text)
{
    // An '&' that has a character after it is dropped and that character kept, so "&File" gives
    // "File" and "&&" gives "&"; a trailing '&' stays.
    QString drawn;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        drawn += text[i];
    }
    return drawn.toStdString();
}

} // namespace

std::string textOf(const QWidget* caption)
{
    // Rich-text labels are returned unchanged, markup included.
    if (auto* label = qobject_cast<const QLabel*>(caption))
        return label->textFormat() == Qt::RichText ? label->text().toStdString() : asDrawn(label->text());
    if (auto* button = qobject_cast<const QAbstractButton*>(caption))
        return asDrawn(button->text());
    return {};
}

// Computed like checkLineEdit's room: the style's contents width, less the text margins and two
// pixels on each side.
int textRoom(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    // QLineEdit keeps two pixels of its own on either side of the text.
    return contents.width() - margins.left() - margins.right() - 2 * 2;
}

} // namespace ScreenText
