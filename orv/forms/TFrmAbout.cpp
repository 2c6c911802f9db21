/*
 * Builds the modal About dialog: a splash picture drawn at the dialog's size forms the background,
 * with the version, three clickable labels and two footer lines laid over it. eventFilter watches
 * the labels and the picture and turns a left click into opening the homepage or support page,
 * showing help, or closing the dialog. The dialog's size comes from the texts' layout, with a
 * lower bound, and it opens centred on the primary screen.
 */
#include "forms/TFrmAbout.h"

#include "views/OrvStrings.h"
#include "common/LCLanguage.h"
#include "views/OrvIcons.h"
#include "forms/UserPrompts.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

// When no language is given, the form's language handling and all text and help lookups use
// LCLanguage::instance().
TFrmAbout::TFrmAbout(QWidget* parent, LCLanguage* language)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance()),
      language_(language ? language : LCLanguage::instance())
{
    setObjectName("FrmAbout");
    setWindowTitle("About Orvanta");
    setModal(true);
    setStyleSheet("QDialog { background: white; }");

    lblVersion = new QLabel("Current version:", this);
    lblVersion->setObjectName("lblVersion");
    lblVersion->setStyleSheet("color: white; background: transparent;");
    lblVersionNum = new QLabel(kVersionText, this);
    lblVersionNum->setObjectName("lblVersionNum");
    lblVersionNum->setStyleSheet("color: white; background: transparent;");
    lblProduct = link("lblProduct", "Visit homepage");
    lblHelp = link("lblHelp", "Help contents");
    lblSupport = link("lblSupport", "Support");
    // F1 opens the help contents, as the link does.
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, &TFrmAbout::lblHelpClick);
    const auto footer = [this](const char* name, const char* text) {
        auto* label = new QLabel(text, this);
        label->setObjectName(name);
        label->setStyleSheet("color: #b0b8c0; background: transparent;");
        return label;
    };
    lblFooter1 = footer("lblFooter1", OrvStrings::kFooterLine1);
    lblFooter2 = footer("lblFooter2", OrvStrings::kFooterLine2);

    // The texts stand below the name and version the picture draws; the
    // picture grows with them.
    auto* texts = new QVBoxLayout(this);
    // The top margin is the picture's text bottom plus 12 pixels.
    texts->setContentsMargins(32, OrvIcons::kSplashTextBottom + 12, 32, 10);
    texts->setSpacing(2);
    auto* version = new QHBoxLayout;
    version->addWidget(lblVersion);
    version->addWidget(lblVersionNum);
    version->addStretch();
    texts->addLayout(version);
    texts->addSpacing(8);
    for (QLabel* label : {lblProduct, lblHelp, lblSupport})
        texts->addWidget(label, 0, Qt::AlignLeft);
    texts->addSpacing(12);
    texts->addWidget(lblFooter1);
    texts->addWidget(lblFooter2);

    const QSize hint = texts->totalSizeHint();
    // The dialog is at least 420 by 240 and grows to the texts' size hint. The picture is drawn at
    // that same size. Example: texts needing 380 by 260 give 420 by 260.
    const QSize size(std::max(420, hint.width()), std::max(240, hint.height()));
    imgAbout = new QLabel(this);
    imgAbout->setObjectName("imgAbout");
    imgAbout->setPixmap(OrvIcons::splashPicture(OrvStrings::kProductName, OrvStrings::kProgramVersion, size));
    imgAbout->setGeometry(0, 0, size.width(), size.height());
    // Lowered so the labels stay above it; a click on it closes the dialog through eventFilter.
    imgAbout->lower();
    imgAbout->installEventFilter(this);
    // A fixed size keeps the picture and the texts over it matched.
    setFixedSize(size);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QLabel* TFrmAbout::link(const char* name, const char* caption)
{
    auto* label = new QLabel(caption, this);
    label->setObjectName(name);
    label->setStyleSheet("color: white; background: transparent; font-weight: bold; text-decoration: underline;");
    label->setCursor(Qt::PointingHandCursor);
    // Clicks reach the label through eventFilter.
    label->installEventFilter(this);
    return label;
}

void TFrmAbout::showEvent(QShowEvent* event)
{
    // The footer texts are set again each time the dialog is shown.
    lblFooter1->setText(OrvStrings::kFooterLine1);
    lblFooter2->setText(OrvStrings::kFooterLine2);
    QDialog::showEvent(event);
}

bool TFrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release acts; every other event, and releases on other widgets, go on to
    // QDialog.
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
    // The handled click is consumed.
    return true;
}

void TFrmAbout::lblProductClick()
{
    // Goes through the prompts in use, passing the language's MainNoBrowser text along.
    openWebPage(prompts(), this, OrvStrings::kHomePage, language_->getText("MainNoBrowser"));
}

UserPrompts& TFrmAbout::prompts() const
{
    // Prompts given to the dialog take precedence; otherwise the standard ones are used.
    return prompts_ ? *prompts_ : UserPrompts::standard();
}

void TFrmAbout::lblHelpClick()
{
    language_->showHelpTopic("welcome", "");
}

void TFrmAbout::lblSupportClick()
{
    openWebPage(prompts(), this, OrvStrings::kSupportPage, language_->getText("MainNoBrowser"));
}
