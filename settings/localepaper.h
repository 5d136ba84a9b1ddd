#pragma once

#include "pagesize.h"

#include <QString>

// The paper size of the user's locale (LC_PAPER, and where that is not known, the country
// the locale names): US Letter in the US, Canada and the other countries that print on it,
// A4 elsewhere. The default page size of a first start.
PageSize LocalePaperSize();

// The same for a locale name as the environment gives it ("en_US.UTF-8", "fr_CA"): Letter
// for the countries that print on it, A4 for the others and for names without a country.
PageSize PaperSizeOfLocaleName(const QString &name);
