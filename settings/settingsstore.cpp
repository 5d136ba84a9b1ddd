#include "settingsstore.h"

#include "coptions.h"
#include "localepaper.h"

#include <QDir>
#include <QSettings>
#include <cstdint>
#include <optional>

namespace {

// Numbers are 32-bit: a negative one may come back as its unsigned
// two's-complement form (a DWORD), and means the same.
std::optional<int32_t> StoredNumber(const QVariant &stored)
{
    bool ok = false;
    const qlonglong value = stored.toLongLong(&ok);
    if (!ok || value < INT32_MIN || value > qlonglong(UINT32_MAX))
        return std::nullopt;
    return int32_t(uint32_t(value));
}

} // namespace

int32_t ReadSettingsNumber(const QSettings &settings, const QString &name, int32_t fallback)
{
    return StoredNumber(settings.value(name)).value_or(fallback);
}

PaperLength ReadSettingsLength(const QSettings &settings, const QString &name, PaperLength fallback)
{
    const QVariant stored = settings.value(name);
    if (const std::optional<int32_t> millimetres = StoredNumber(stored)) {
        // Kept as it is, whatever its size, as whole millimetres always were; only what
        // tenths cannot hold falls back.
        if (*millimetres > INT32_MAX / 10 || *millimetres < INT32_MIN / 10)
            return fallback;
        return PaperLength::FromMillimetres(*millimetres);
    }
    if (!stored.isValid())
        return fallback;
    return PaperLength::Parse(stored.toString().trimmed().toStdString()).value_or(fallback);
}

void WriteSettingsLength(QSettings &settings, const QString &name, PaperLength length)
{
    if (length.IsWholeMillimetres())
        settings.setValue(name, length.RoundedMillimetres());
    else
        settings.setValue(name, QString::fromStdString(length.ToString()));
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
    // No size stored yet: the paper of the user's locale.
    const bool sizeStored = settings.contains(QStringLiteral("PageWidth")) ||
                            settings.contains(QStringLiteral("PageHeight"));
    const PageSize fallback =
        sizeStored ? PageSize{COptions::kDefaultPageWidth, COptions::kDefaultPageHeight}
                   : LocalePaperSize();
    GlobalOptions->PageWidth =
        ReadSettingsLength(settings, QStringLiteral("PageWidth"), fallback.Width);
    GlobalOptions->PageHeight =
        ReadSettingsLength(settings, QStringLiteral("PageHeight"), fallback.Height);
    GlobalOptions->SaveInSourceFolder =
        ReadSettingsNumber(settings, QStringLiteral("SaveInSourceFolder"), 0) != 0;
    // A name that is none of the renderers' chooses automatically.
    GlobalOptions->Renderer =
        RendererChoiceFromName(
            settings.value(QStringLiteral("Renderer")).toString().trimmed().toStdString())
            .value_or(RendererChoice::Automatic);
}

void SaveSettings()
{
    if (!GlobalOptions)
        return;
    QSettings settings;
    settings.setValue(QStringLiteral("OutputPath"),
                      QString::fromStdWString(GlobalOptions->OutputPath));
    WriteSettingsLength(settings, QStringLiteral("PageWidth"), GlobalOptions->PageWidth);
    WriteSettingsLength(settings, QStringLiteral("PageHeight"), GlobalOptions->PageHeight);
    settings.setValue(QStringLiteral("SaveInSourceFolder"),
                      GlobalOptions->SaveInSourceFolder ? 1 : 0);
    const std::string_view renderer = RendererChoiceName(GlobalOptions->Renderer);
    settings.setValue(QStringLiteral("Renderer"),
                      QString::fromLatin1(renderer.data(), qsizetype(renderer.size())));
}
