#pragma once

#include "adaddress.h"
#include "adconnection.h"

#include <QBasicTimer>
#include <QColor>
#include <QFrame>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>

class CExplorer;
class QLabel;

// Object names that tests find the panel's parts by.
namespace AdControlName {
inline constexpr char Panel[] = "adPanel";
inline constexpr char Browser[] = "adBrowser";
inline constexpr char Picture[] = "adPicture";
} // namespace AdControlName

// The advertisement panel in the window's right-hand column: the advertising
// server's page when it can be reached, the built-in picture otherwise. A
// timer starts a connectivity check off the window's thread at every tick;
// while no page shows and the last finished check succeeded, a tick asks the
// browser for the page, and the browser's navigation events decide between
// page and picture.
class CAdsDialog : public QFrame
{
    Q_OBJECT

public:
    explicit CAdsDialog(QWidget *parent);
    ~CAdsDialog() override;

    // The timer's first interval and every later one, for panels made from
    // now on (tests shorten them).
    static void SetTimerIntervals(int firstMs, int laterMs);

    bool IsPageShown() const { return PageShown != 0; }
    // Whether the panel runs checks at all: not without a server, nor where no
    // page can be shown.
    bool IsChecking() const { return m_timer.isActive(); }
    std::shared_ptr<const AdCheckState> CheckState() const { return m_check; }

protected:
    void timerEvent(QTimerEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void OnInitDialog();
    void LoadPicture();
    void FitPicture();
    void OnNavigateComplete();
    void OnNavigateError();

    CExplorer *Browser = nullptr;
    int32_t PageShown = 0;
    QLabel *Picture = nullptr;
    // Holds Reachable, written by the checks.
    std::shared_ptr<AdCheckState> m_check = std::make_shared<AdCheckState>();
    std::thread CheckThread;
    int32_t NavigationFailed = 0;

    // The client area inside the border; like a window's, it clips the
    // browser and the picture.
    QWidget *m_client = nullptr;
    AdAddress m_address;
    QBasicTimer m_timer;
    qreal m_pictureRatio = 1;
    // The colours of the picture's top and bottom rows.
    std::pair<QColor, QColor> m_pictureEdges;
};
