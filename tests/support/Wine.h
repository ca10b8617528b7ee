// Whether the tests run under wine rather than on Windows or Linux: a test
// that fails only because of a known gap of wine skips itself there and
// says which (GTEST_SKIP).
#pragma once

namespace sendolin::test {

bool RunsUnderWine();

} // namespace sendolin::test
