/*
 * Builds the panel's controls once, in the constructor, and lays them out in three grid rows: the
 * path with the command buttons to its right, then the colour boxes with the name and the result,
 * then the description. The window then drives the panel through its setters. showMonitor and
 * showCount each restyle the name label, set its cursor and choose which colour box is visible.
 * eventFilter reads that cursor to decide whether a release on the name emits nameClicked. Each
 * button's clicked signal is connected straight to one of the panel's own signals.
 */
#include "forms/MonitorPanel.h"

#include "forms/ElidedLabel.h"
#include "forms/MainWindowParts.h"
#include "model/LNDevice.h"
#include "model/LNMonitor.h"
#include "views/QtText.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>


MonitorPanel::MonitorPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("pnlMonitorControl");
    auto* grid = new QGridLayout(this);
    // The buttons keep clear of the right edge, the description a little less.
    grid->setContentsMargins(4, 2, 10, 2);

    // Each button is connected signal to signal: a click emits the panel's matching signal
    // directly.
    const auto button = [this](const char* name, void (MonitorPanel::*clicked)()) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setAutoRaise(true);
        b->setIconSize(QSize(16, 16));
        connect(b, &QToolButton::clicked, this, clicked);
        return b;
    };
    imgMCAdd = button("imgMCAdd", &MonitorPanel::addClicked);
    imgMCRemove = button("imgMCRemove", &MonitorPanel::removeClicked);
    imgMCRun = button("imgMCRun", &MonitorPanel::checkClicked);
    imgMCPause = button("imgMCPause", &MonitorPanel::pauseClicked);
    imgMCStop = button("imgMCStop", &MonitorPanel::stopClicked);
    const auto box = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        // The fixed 16 by 16 size matches the pixmaps that setImages puts into these labels.
        l->setFixedSize(16, 16);
        return l;
    };
    imgMCBox = box("imgMCBox");
    imgMCBoxGreen = box("imgMCBoxGreen");
    imgMCBoxRed = box("imgMCBoxRed");
    imgMCBoxBlack = box("imgMCBoxBlack");
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(0);
    for (QLabel* b : {imgMCBox, imgMCBoxGreen, imgMCBoxRed, imgMCBoxBlack})
        boxes->addWidget(b);

    // Names of any length: each line shows what fits and never widens the
    // window (the path keeps its last group and device in sight).
    const auto label = [this](const char* name, Qt::TextElideMode elide = Qt::ElideRight) {
        auto* l = new ElidedLabel(elide, this);
        l->setObjectName(name);
        return l;
    };
    // Middle elision keeps both ends of a long path visible.
    lblMCPath = label("lblMCPath", Qt::ElideMiddle);
    lblMCName = label("lblMCName");
    lblMCResult = label("lblMCResult");
    lblMCDescription = label("lblMCDescription");
    // The panel watches the name label's events so that eventFilter can turn a click on the name
    // into nameClicked.
    lblMCName->installEventFilter(this);

    auto* commands = new QHBoxLayout;
    commands->setSpacing(0);
    for (QToolButton* b : {imgMCAdd, imgMCRemove})
        commands->addWidget(b);
    commands->addSpacing(8);
    for (QToolButton* b : {imgMCRun, imgMCPause, imgMCStop})
        commands->addWidget(b);
    commands->addSpacing(20);

    // The name (or the count) and the result share their line by
    // themselves: in the grid the name's column was as narrow as the
    // commands above the result left it, and the count was cut in a
    // narrow window though the line beside it was empty.
    auto* line = new QHBoxLayout;
    line->addLayout(boxes);
    line->addWidget(lblMCName);
    // Stretch 1 gives the result all spare width on the line, so the name takes only the room it
    // needs.
    line->addWidget(lblMCResult, 1);

    grid->addWidget(lblMCPath, 0, 0);
    // The commands sit in column 1, aligned right. Column 0 is the only column that stretches, so
    // the path takes the rest of the row.
    grid->addLayout(commands, 0, 1, Qt::AlignRight);
    grid->addLayout(line, 1, 0, 1, 2);
    grid->addWidget(lblMCDescription, 2, 0, 1, 2);
    grid->setColumnStretch(0, 1);
}

// The cursor shape doubles as the link flag. showMonitor sets the pointing hand and showCount the
// arrow. Until either runs the label has its default arrow cursor, so no click is reported. The
// event is always passed on to the base class.
bool MonitorPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Only the one monitor's name is a link to its properties.
    if (watched == lblMCName && event->type() == QEvent::MouseButtonRelease &&
        lblMCName->cursor().shape() == Qt::PointingHandCursor)
        emit nameClicked();
    return QWidget::eventFilter(watched, event);
}

void MonitorPanel::setImages(const std::vector<QIcon>& mainMenu, const std::vector<QIcon>& monitorList)
{
    const auto picture = [](const std::vector<QIcon>& list, int image) {
        // An index past the end gives an empty icon. With 12 main-menu icons, for example, Pause
        // (12) and Stop (13) stay blank.
        return image < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(image)] : QIcon();
    };
    const std::pair<QToolButton*, int> commands[] = {
        {imgMCAdd, 9}, {imgMCRemove, 10}, {imgMCRun, 11}, {imgMCPause, 12}, {imgMCStop, 13}};
    for (const auto& [b, image] : commands)
        b->setIcon(picture(mainMenu, image));
    const std::pair<QLabel*, int> boxes[] = {{imgMCBox, 0}, {imgMCBoxGreen, 1}, {imgMCBoxRed, 2}, {imgMCBoxBlack, 3}};
    for (const auto& [b, image] : boxes)
        b->setPixmap(picture(monitorList, image).pixmap(16, 16));
}

void MonitorPanel::setCommandsEnabled(bool add, bool remove, bool check, bool pause, bool stop)
{
    imgMCAdd->setEnabled(add);
    imgMCRemove->setEnabled(remove);
    imgMCRun->setEnabled(check);
    imgMCPause->setEnabled(pause);
    imgMCStop->setEnabled(stop);
}

void MonitorPanel::showMonitor(const LNMonitor& monitor)
{
    // Any colour other than green, red or black shows the plain box.
    const int color = monitor.color();
    imgMCBoxGreen->setVisible(color == ColorGreen);
    imgMCBoxRed->setVisible(color == ColorRed);
    imgMCBoxBlack->setVisible(color == ColorBlack);
    imgMCBox->setVisible(color != ColorGreen && color != ColorRed && color != ColorBlack);
    const LNDevice* device = monitor.device();
    // Without a device the text ends in " @ " with nothing after it.
    const QString name = qtShown(monitor.name()) + " @ " + (device ? qtShown(device->name()) : QString());
    // At most the first 99 characters are kept; the elided label shortens further what does not
    // fit.
    lblMCName->setText(name.left(99));
    QFont nameFont = lblMCName->font();
    nameFont.setBold(true);
    nameFont.setUnderline(true);
    lblMCName->setFont(nameFont);
    lblMCName->setCursor(Qt::PointingHandCursor);
    lblMCResult->setText(qtShown(monitor.statusText()));
}

void MonitorPanel::showCount(int count, const QString& words)
{
    QFont nameFont = lblMCName->font();
    nameFont.setBold(true);
    nameFont.setUnderline(false);
    lblMCName->setFont(nameFont);
    lblMCName->setCursor(Qt::ArrowCursor);
    // The result is cleared and only the plain box is left visible, so nothing from an earlier
    // monitor stays on screen.
    lblMCResult->clear();
    imgMCBox->setVisible(true);
    for (QLabel* b : {imgMCBoxGreen, imgMCBoxRed, imgMCBoxBlack})
        b->setVisible(false);
    // For example, 3 and "monitors selected" give "3 monitors selected".
    lblMCName->setText(QString::number(count) + " " + words);
}

void MonitorPanel::setPath(const QString& path)
{
    lblMCPath->setText(path);
}

void MonitorPanel::setDescription(const QString& description)
{
    lblMCDescription->setText(description);
}
