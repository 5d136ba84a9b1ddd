/*
 * Puts a failure code after its prefix on standard output, and maps errno to a code, testing
 * EDQUOT only where defined.
 */
#include "toolreason.h"

#include <cerrno>
#include <iostream>

namespace toolreason {

void Say(std::string_view code)
{
    std::cout << kPrefix << code << '\n';
}

std::string_view ForWriteError(int error)
{
    const bool noRoom = error == ENOSPC || error == EFBIG
#ifdef EDQUOT
                        || error == EDQUOT
#endif
        ;
    return noRoom ? kNoRoom : kCannotWrite;
}

} // namespace toolreason
