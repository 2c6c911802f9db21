#include "app/HelpTopicOpener.h"

#include "common/LCLanguage.h"

#include <QDesktopServices>
#include <QUrl>

void HelpTopicOpener::install(LCLanguage& language)
{
    language.setHelpOpener([](const std::string& file, const std::string& anchor) { open(file, anchor); });
}

QUrl HelpTopicOpener::topicUrl(const std::string& file, const std::string& anchor)
{
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(file));
    if (!anchor.empty())
        url.setFragment(QString::fromStdString(anchor));
    return url;
}

bool HelpTopicOpener::open(const std::string& file, const std::string& anchor)
{
    return QDesktopServices::openUrl(topicUrl(file, anchor));
}
