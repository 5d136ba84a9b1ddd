#include "localepaper.h"

#include <QLocale>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#if defined(__GLIBC__)
#include <langinfo.h>
#include <locale.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace {

PageSize Named(std::string_view name)
{
    return FindNamedPageSize(name)->Size;
}

#if !defined(Q_OS_WIN)
// Where paper comes in US Letter (the territories glibc's locales give letter paper).
bool PrintsOnLetter(QLocale::Territory territory)
{
    using T = QLocale::Territory;
    constexpr std::array kLetter = {
        T::UnitedStates, T::Canada,   T::Mexico,     T::Philippines,      T::PuertoRico,
        T::Chile,        T::Colombia, T::Venezuela,  T::CostaRica,        T::Guatemala,
        T::Nicaragua,    T::Panama,   T::ElSalvador, T::DominicanRepublic};
    return std::find(kLetter.begin(), kLetter.end(), territory) != kLetter.end();
}
#endif

#if defined(__GLIBC__)
// The paper for a locale name as the environment gives it ("en_US.UTF-8", "fr_CA"):
// Letter for the countries that print on it, A4 for the others and for names without
// a country.
PageSize PaperSizeOfLocaleName(const QString &name)
{
    // "en_US.UTF-8@euro": language and country before the code set.
    const QString bare = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    if (!bare.contains(QLatin1Char('_')) && !bare.contains(QLatin1Char('-')))
        return Named("a4");
    return PrintsOnLetter(QLocale(bare).territory()) ? Named("letter") : Named("a4");
}

// The paper of the locale the environment names for LC_PAPER, when the system has that
// locale: whole millimetres, as glibc keeps them (US Letter is 216 x 279).
std::optional<PageSize> SystemLocalePaper()
{
    const locale_t paper = ::newlocale(LC_PAPER_MASK, "", locale_t(nullptr));
    if (!paper)
        return std::nullopt;
    // The numbers come back in the pointer itself.
    const auto width = int(reinterpret_cast<intptr_t>(::nl_langinfo_l(_NL_PAPER_WIDTH, paper)));
    const auto height = int(reinterpret_cast<intptr_t>(::nl_langinfo_l(_NL_PAPER_HEIGHT, paper)));
    ::freelocale(paper);
    for (const NamedPageSize &named : NamedPageSizes()) {
        if (named.Size.Width.RoundedMillimetres() == width &&
            named.Size.Height.RoundedMillimetres() == height)
            return named.Size;
    }
    const PageSize own{PaperLength::FromMillimetres(width), PaperLength::FromMillimetres(height)};
    return own.IsSupported() ? std::optional(own) : std::nullopt;
}
#endif

} // namespace

PageSize LocalePaperSize()
{
#if defined(__GLIBC__)
    if (const std::optional<PageSize> paper = SystemLocalePaper())
        return *paper;
    // A locale the system does not have: its name still says where the user is. The
    // environment's order: LC_ALL, then LC_PAPER, then LANG.
    for (const char *variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return PaperSizeOfLocaleName(name);
    }
    return Named("a4");
#elif defined(Q_OS_WIN)
    DWORD paper = 0;
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_IPAPERSIZE | LOCALE_RETURN_NUMBER,
                          reinterpret_cast<LPWSTR>(&paper), sizeof(paper) / sizeof(WCHAR)) > 0) {
        // The codes of the printing API: 1 letter, 5 legal, 9 A4, 11 A5.
        switch (paper) {
        case 1:
            return Named("letter");
        case 5:
            return Named("legal");
        case 11:
            return Named("a5");
        default:
            return Named("a4");
        }
    }
    return Named("a4");
#else
    return PrintsOnLetter(QLocale::system().territory()) ? Named("letter") : Named("a4");
#endif
}
