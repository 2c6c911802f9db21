/*
 * Drives the about window with synthetic left clicks on its labels and picture. The first case
 * installs a recorder for https links and checks three things: the version and footer texts, that
 * the product and support labels pass their addresses in click order, and that the help label asks
 * for one page with no anchor while the window stays open. Clicking the picture then hides the
 * window. The second case has no recorder, so the two link clicks must each produce a message
 * naming the address instead.
 */
#include "forms/TFrmAbout.h"

#include "support/DialogFixture.h"
#include "views/OrvStrings.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QLabel>
#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QUrl>

#include <vector>

namespace {

// Takes the links the windows open instead of a browser.
class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    // Registering for the https scheme sends every https address opened through QDesktopServices
    // to the openUrl slot for as long as this object lives. The slot is found by its name, so it
    // must stay a slot with that exact name and signature.
    LinkRecorder()
    {
        QDesktopServices::setUrlHandler("https", this, "openUrl");
    }
    // The handler table keeps a raw pointer to this object. Unregistering here stops a later link
    // click from reaching a recorder that no longer exists.
    ~LinkRecorder() override { QDesktopServices::unsetUrlHandler("https"); }
    std::vector<QUrl> opened;

public slots:
    void openUrl(const QUrl& url) { opened.push_back(url); }
};

// A left click as the window system delivers it, from a mouse that goes
// with the test: Qt's own default device would outlive the test's static
// application and crash the exit.
void pressAndRelease(QWidget* widget, QPoint at = QPoint(2, 2))
{
    // The device is a local declared before both events, which keep its address, so it outlives
    // them and is destroyed when the function returns.
    const QPointingDevice mouse("test mouse", 1001, QInputDevice::DeviceType::Mouse,
                                QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1, 3);
    // The global position is mapped from the same local point, so handlers that read either
    // coordinate see one consistent click.
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier, &mouse);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier, &mouse);
    // sendEvent delivers synchronously. Any link, help or close reaction has therefore already run
    // when pressAndRelease returns, and the checks after each call rely on that.
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

TEST(AboutWindow, LinksOpenTheirPagesAndThePictureCloses)
{
    DialogFixture fx;
    // Made before the window, so no click in this case can reach a real browser.
    LinkRecorder links;
    TFrmAbout about(nullptr, &fx.language);
    about.setPrompts(&fx.prompts);
    about.show();
    EXPECT_EQ(about.lblVersionNum->text(), "1.1.3 (build 1550)");
    EXPECT_EQ(about.lblFooter1->text(), OrvStrings::kFooterLine1);
    EXPECT_EQ(about.lblFooter2->text(), OrvStrings::kFooterLine2);

    pressAndRelease(about.lblProduct);
    pressAndRelease(about.lblSupport);
    ASSERT_EQ(links.opened.size(), 2u);
    EXPECT_EQ(links.opened[0], QUrl(OrvStrings::kHomePage));
    EXPECT_EQ(links.opened[1], QUrl(OrvStrings::kSupportPage));
    EXPECT_TRUE(fx.prompts.shown("message").empty());

    pressAndRelease(about.lblHelp);
    ASSERT_EQ(fx.helpShown().size(), 1u);
    // The help request is recorded as a page and anchor pair. Here the page must name the welcome
    // page and the anchor must be empty.
    EXPECT_NE(fx.helpShown()[0].first.find("welcome.html"), std::string::npos);
    EXPECT_TRUE(fx.helpShown()[0].second.empty());
    EXPECT_TRUE(about.isVisible());

    // The picture is clicked a few pixels inside its corner; hiding the window is the expected
    // close.
    pressAndRelease(about.imgAbout, QPoint(5, 5));
    EXPECT_FALSE(about.isVisible());
}

// Offscreen no browser opens: a link click said nothing to the user.
TEST(AboutWindow, WithoutABrowserTheLinksSaySoAndNameTheirAddress)
{
    // No LinkRecorder exists here, so the links go to the platform, and each failure must become
    // one recorded message.
    DialogFixture fx;
    TFrmAbout about(nullptr, &fx.language);
    about.setPrompts(&fx.prompts);
    about.show();
    pressAndRelease(about.lblProduct);
    pressAndRelease(about.lblSupport);
    const auto shown = fx.prompts.shown("message");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].text.find(OrvStrings::kHomePage), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find("No web browser"), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[1].text.find(OrvStrings::kSupportPage), std::string::npos) << shown[1].text;
    EXPECT_TRUE(about.isVisible());
}

} // namespace

#include "TFrmAbout_test.moc"
