#pragma once

#include "pagesize.h"

// The paper size of the user's locale (LC_PAPER, and where that is not known, the country
// the locale names): US Letter in the US, Canada and the other countries that print on it,
// A4 elsewhere. The default page size of a first start.
PageSize LocalePaperSize();
