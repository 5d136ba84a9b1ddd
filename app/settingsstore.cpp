#include "settingsstore.h"

#include "coptions.h"

#include <QDir>
#include <QSettings>
#include <QWidget>
#include <cstdint>

namespace {

constexpr int kDefaultWidth = 850;
constexpr int kDefaultHeight = 650;

// Numbers are 32-bit: a negative edge may come back as its unsigned
// two's-complement form (a DWORD), and means the same.
int32_t ReadNumber(const QSettings &settings, const QString &name, int32_t fallback)
{
    bool ok = false;
    const qlonglong value = settings.value(name).toLongLong(&ok);
    if (!ok || value < INT32_MIN || value > qlonglong(UINT32_MAX))
        return fallback;
    return int32_t(uint32_t(value));
}

} // namespace

QString DefaultOutputPath()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\");
#else
    // A root folder no user may write to is no usable default.
    return QDir::toNativeSeparators(QDir::homePath());
#endif
}

void LoadSettings()
{
    if (!GlobalOptions)
        return;
    const QSettings settings;
    const QVariant path = settings.value(QStringLiteral("OutputPath"));
    GlobalOptions->OutputPath =
        (path.isValid() ? path.toString() : DefaultOutputPath()).toStdWString();
    GlobalOptions->PageWidth =
        ReadNumber(settings, QStringLiteral("PageWidth"), COptions::kDefaultPageWidth);
    GlobalOptions->PageHeight =
        ReadNumber(settings, QStringLiteral("PageHeight"), COptions::kDefaultPageHeight);
}

void SaveSettings()
{
    if (!GlobalOptions)
        return;
    QSettings settings;
    settings.setValue(QStringLiteral("OutputPath"),
                      QString::fromStdWString(GlobalOptions->OutputPath));
    settings.setValue(QStringLiteral("PageWidth"), GlobalOptions->PageWidth);
    settings.setValue(QStringLiteral("PageHeight"), GlobalOptions->PageHeight);
}

void LoadWindowPlacement(QWidget *window)
{
    const QSettings settings;
    int32_t left = ReadNumber(settings, QStringLiteral("Left"), 0);
    int32_t top = ReadNumber(settings, QStringLiteral("Top"), 0);
    const int32_t right = ReadNumber(settings, QStringLiteral("Right"), 0);
    const int32_t bottom = ReadNumber(settings, QStringLiteral("Bottom"), 0);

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
        window->resize(kDefaultWidth, kDefaultHeight);

    if (ReadNumber(settings, QStringLiteral("Maximized"), 0) != 0)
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
