/*
 * Checks that a help page names fields as a window shows them. captionsOf gathers a window's
 * visible texts. namedFields pulls names from the page's HTML with regular expressions.
 * unknownFields compares the two after both sides pass through plainCaption, so case, mnemonics
 * and a closing colon do not matter.
 */
#include "qt/HelpPageNames.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTabBar>
#include <QWidget>

namespace HelpPageNames {

QString plainCaption(QString text)
{
    // Every '&' goes, so "&&" leaves nothing. For example, " &Name: " becomes "Name:", then
    // "Name", then "name".
    text.remove('&');
    text = text.trimmed();
    if (text.endsWith(':'))
        text.chop(1);
    return text.trimmed().toLower();
}

QSet<QString> captionsOf(const QWidget& window)
{
    QSet<QString> captions;
    // The else-if chain counts each widget under its first matching type only.
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            captions.insert(plainCaption(label->text()));
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            captions.insert(plainCaption(button->text()));
        else if (const auto* box = qobject_cast<const QGroupBox*>(widget))
            captions.insert(plainCaption(box->title()));
        else if (const auto* list = qobject_cast<const QComboBox*>(widget))
            for (int entry = 0; entry < list->count(); ++entry)
                captions.insert(plainCaption(list->itemText(entry)));
        else if (const auto* header = qobject_cast<const QHeaderView*>(widget); header && header->model())
            for (int column = 0; column < header->count(); ++column)
                captions.insert(plainCaption(header->model()->headerData(column, header->orientation()).toString()));
        else if (const auto* tabs = qobject_cast<const QTabBar*>(widget))
            for (int tab = 0; tab < tabs->count(); ++tab)
                captions.insert(plainCaption(tabs->tabText(tab)));
    }
    // Actions count too, so menu and toolbar texts are captions even when no widget shows them.
    for (const QAction* item : window.findChildren<QAction*>())
        captions.insert(plainCaption(item->text()));
    return captions;
}

QStringList namedFields(const QString& page, Names names)
{
    QStringList named;
    // Only a first cell without markup inside matches. "Host, Port" gives two names.
    const QRegularExpression cell("<tr><td>([^<]*)</td>");
    for (auto it = cell.globalMatch(page); it.hasNext();)
        named += it.next().captured(1).split(", ");
    if (names == Names::InTablesAndBold) {
        const QRegularExpression bold("<b>([^<]*)</b>");
        for (auto it = bold.globalMatch(page); it.hasNext();) {
            const QString text = it.next().captured(1).simplified();
            // An encoded "&gt;" marks a menu path such as "File > Options", which is not a field.
            if (!text.contains("&gt;") && text != "On Linux")
                named += text;
        }
    }
    return named;
}

QStringList unknownFields(const QString& page, const std::vector<const QWidget*>& windows, Names names,
                          const QStringList& otherStates, int& named)
{
    QSet<QString> captions;
    for (const QWidget* window : windows)
        captions.unite(captionsOf(*window));
    for (const QString& text : otherStates)
        captions.insert(plainCaption(text));
    const QStringList fields = namedFields(page, names);
    // The count includes names the page repeats.
    named = static_cast<int>(fields.size());
    QStringList unknown;
    // Both sides go through plainCaption, so "&Port:" in the window matches "port" on the page.
    for (const QString& field : fields)
        if (!captions.contains(plainCaption(field)))
            unknown << field;
    return unknown;
}

} // namespace HelpPageNames
