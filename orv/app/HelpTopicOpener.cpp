/*
 * Connects the language manager's help requests to the help window: install registers a lambda
 * that forwards each file and anchor to open.
 */
#include "app/HelpTopicOpener.h"

#include "common/LCLanguage.h"
#include "forms/TFrmHelp.h"

#include <QString>

void HelpTopicOpener::install(LCLanguage& language)
{
    language.setHelpOpener([](const std::string& file, const std::string& anchor) { open(file, anchor); });
}

void HelpTopicOpener::open(const std::string& file, const std::string& anchor)
{
    TFrmHelp::showTopic(QString::fromStdString(file), QString::fromStdString(anchor));
}
