#include "settingsstore.h"

#include "coptions.h"

#include <QDir>
#include <QSettings>
#include <cstdint>

// Numbers are 32-bit: a negative one may come back as its unsigned
// two's-complement form (a DWORD), and means the same.
int32_t ReadSettingsNumber(const QSettings &settings, const QString &name, int32_t fallback)
{
    bool ok = false;
    const qlonglong value = settings.value(name).toLongLong(&ok);
    if (!ok || value < INT32_MIN || value > qlonglong(UINT32_MAX))
        return fallback;
    return int32_t(uint32_t(value));
}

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
        ReadSettingsNumber(settings, QStringLiteral("PageWidth"), COptions::kDefaultPageWidth);
    GlobalOptions->PageHeight =
        ReadSettingsNumber(settings, QStringLiteral("PageHeight"), COptions::kDefaultPageHeight);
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
