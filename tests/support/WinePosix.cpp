/*
 * Always answers no, since a POSIX build never runs under wine.
 */
#include "support/Wine.h"

namespace sendolin::test {

bool RunsUnderWine()
{
    return false;
}

} // namespace sendolin::test
