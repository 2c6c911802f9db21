#include "forms/TFrmAbout.h"

#include "views/OrvStrings.h"
#include "common/LCLanguage.h"
#include "views/OrvIcons.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>

TFrmAbout::TFrmAbout(QWidget* parent, LCLanguage* language)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance()),
      language_(language ? language : LCLanguage::instance())
{
    setObjectName("FrmAbout");
    setWindowTitle("About Orvanta");
    setModal(true);
    setStyleSheet("QDialog { background: white; }");

    const QPixmap picture = OrvIcons::splashPicture(OrvStrings::kProductName, OrvStrings::kProgramVersion);
    imgAbout = new QLabel(this);
    imgAbout->setObjectName("imgAbout");
    imgAbout->setPixmap(picture);
    imgAbout->setGeometry(0, 0, picture.width(), picture.height());
    imgAbout->installEventFilter(this);
    setFixedSize(picture.size());

    lblVersion = new QLabel("Current version:", this);
    lblVersion->setObjectName("lblVersion");
    lblVersion->setStyleSheet("color: white; background: transparent;");
    lblVersion->setGeometry(32, 96, 120, 18);
    lblVersionNum = new QLabel(kVersionText, this);
    lblVersionNum->setObjectName("lblVersionNum");
    lblVersionNum->setStyleSheet("color: white; background: transparent;");
    lblVersionNum->setGeometry(156, 96, 200, 18);

    lblProduct = link("lblProduct", "Visit homepage", 124);
    lblHelp = link("lblHelp", "Help contents", 144);
    lblSupport = link("lblSupport", "Support", 164);

    const auto footer = [this, &picture](const char* name, int y) {
        auto* text = new QLabel(this);
        text->setObjectName(name);
        text->setStyleSheet("color: #b0b8c0; background: transparent;");
        text->setGeometry(32, y, picture.width() - 64, 16);
        return text;
    };
    lblFooter1 = footer("lblFooter1", picture.height() - 44);
    lblFooter2 = footer("lblFooter2", picture.height() - 26);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QLabel* TFrmAbout::link(const char* name, const char* caption, int y)
{
    auto* label = new QLabel(caption, this);
    label->setObjectName(name);
    label->setStyleSheet("color: white; background: transparent; font-weight: bold; text-decoration: underline;");
    label->setCursor(Qt::PointingHandCursor);
    label->setGeometry(32, y, 200, 18);
    label->installEventFilter(this);
    return label;
}

void TFrmAbout::showEvent(QShowEvent* event)
{
    lblFooter1->setText(OrvStrings::kFooterLine1);
    lblFooter2->setText(OrvStrings::kFooterLine2);
    QDialog::showEvent(event);
}

bool TFrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonRelease ||
        static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return QDialog::eventFilter(watched, event);
    if (watched == imgAbout)
        accept();
    else if (watched == lblProduct)
        lblProductClick();
    else if (watched == lblHelp)
        lblHelpClick();
    else if (watched == lblSupport)
        lblSupportClick();
    else
        return QDialog::eventFilter(watched, event);
    return true;
}

void TFrmAbout::lblProductClick()
{
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(OrvStrings::kHomePage)));
}

void TFrmAbout::lblHelpClick()
{
    language_->showHelpTopic("welcome", "");
}

void TFrmAbout::lblSupportClick()
{
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(OrvStrings::kSupportPage)));
}
