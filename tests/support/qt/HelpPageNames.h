// What a help page names of a window's captions, and what the window
// shows: a page must name fields as its window shows them. GUI thread.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace HelpPageNames {

// Where a page names a window's fields: in the first column of its tables
// only, or also in bold in its running text.
enum class Names { InTables, InTablesAndBold };

// What a caption reads without its mnemonic and closing colon, in lower
// case.
QString plainCaption(QString text);

// Every caption `window` shows: labels, buttons, group titles, the entries
// of its lists, the headers of its columns, its actions and tabs, plain.
QSet<QString> captionsOf(const QWidget& window);

// The fields the page (its HTML text) names: each table row's first cell
// and, with bold names, every bold text that is neither a menu path
// ("File > Options") nor the lead-in of a note ("On Linux").
QStringList namedFields(const QString& page, Names names);

// The fields the page names that none of `windows` shows as a caption,
// nor as one of `otherStates` (texts a window's buttons take in another
// state); `named` gets how many the page names.
QStringList unknownFields(const QString& page, const std::vector<const QWidget*>& windows, Names names,
                          const QStringList& otherStates, int& named);

} // namespace HelpPageNames
