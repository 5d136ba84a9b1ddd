#include "coptions.h"

COptions *GlobalOptions = nullptr;
