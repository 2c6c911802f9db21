// The panel above the main window's monitor list: the selected monitor's
// colour, name and result (or how many monitors are listed or selected), the
// tree selection's path and description, and the monitor command buttons.
// The window says what to show and which commands are enabled; the panel
// reports its buttons and a click on the monitor's name. GUI thread only;
// owned by the window's list pane.
#pragma once

#include <QWidget>

#include <vector>

class LNMonitor;
class QIcon;
class QLabel;
class QToolButton;

class MonitorPanel final : public QWidget
{
    Q_OBJECT
public:
    explicit MonitorPanel(QWidget* parent = nullptr);

    // The command buttons' pictures from the main menu's list, the colour
    // boxes' from the monitor list's.
    void setImages(const std::vector<QIcon>& mainMenu, const std::vector<QIcon>& monitorList);
    void setCommandsEnabled(bool add, bool remove, bool check, bool pause, bool stop);
    // One monitor: its colour, "name @ device" as a link, and its result.
    void showMonitor(const LNMonitor& monitor);
    // No single monitor: the count and the words after it.
    void showCount(int count, const QString& words);
    void setPath(const QString& path);
    void setDescription(const QString& description);

signals:
    void addClicked();
    void removeClicked();
    void checkClicked();
    void pauseClicked();
    void stopClicked();
    // The one monitor's name was clicked: its properties.
    void nameClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Controls (member name = objectName).
    QToolButton* imgMCAdd = nullptr;
    QToolButton* imgMCRemove = nullptr;
    QToolButton* imgMCRun = nullptr;
    QToolButton* imgMCPause = nullptr;
    QToolButton* imgMCStop = nullptr;
    QLabel* imgMCBox = nullptr;
    QLabel* imgMCBoxGreen = nullptr;
    QLabel* imgMCBoxRed = nullptr;
    QLabel* imgMCBoxBlack = nullptr;
    QLabel* lblMCPath = nullptr;
    QLabel* lblMCName = nullptr;
    QLabel* lblMCResult = nullptr;
    QLabel* lblMCDescription = nullptr;
};
