#include "windowplacement.h"

#include "settingsstore.h"

#include <QSettings>
#include <QWidget>
#include <cstdint>

void LoadWindowPlacement(QWidget *window)
{
    const QSettings settings;
    int32_t left = ReadSettingsNumber(settings, QStringLiteral("Left"), 0);
    int32_t top = ReadSettingsNumber(settings, QStringLiteral("Top"), 0);
    const int32_t right = ReadSettingsNumber(settings, QStringLiteral("Right"), 0);
    const int32_t bottom = ReadSettingsNumber(settings, QStringLiteral("Bottom"), 0);

    // An edge off the screen's top or left puts the window at 0 there; the
    // window keeps its saved size.
    const int32_t width = right - left;
    const int32_t height = bottom - top;
    left = qMax(left, 0);
    top = qMax(top, 0);

    window->move(left, top);
    if (right != 0)
        window->resize(width, height);
    else
        window->resize(window->minimumSize());

    if (ReadSettingsNumber(settings, QStringLiteral("Maximized"), 0) != 0)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void SaveWindowPlacement(const QWidget *window)
{
    QSettings settings;
    const bool maximized = window->isMaximized();
    settings.setValue(QStringLiteral("Maximized"), maximized ? 1 : 0);
    if (maximized)
        return;
    // The frame's top-left corner and the client's size: what move() and
    // resize() take back, so that the window comes back where it was.
    const QPoint corner = window->pos();
    const QSize size = window->size();
    settings.setValue(QStringLiteral("Left"), corner.x());
    settings.setValue(QStringLiteral("Top"), corner.y());
    settings.setValue(QStringLiteral("Bottom"), corner.y() + size.height());
    settings.setValue(QStringLiteral("Right"), corner.x() + size.width());
}
