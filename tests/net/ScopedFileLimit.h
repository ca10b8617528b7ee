// The soft limit of open files for one test (POSIX: setrlimit).
#pragma once

#include <sys/resource.h>

namespace sendolin::test {

// Sets the soft limit of open files for the test and restores it afterwards.
class ScopedFileLimit {
public:
    explicit ScopedFileLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        rlimit changed = old_;
        changed.rlim_cur = soft;
        ok_ = ::setrlimit(RLIMIT_NOFILE, &changed) == 0;
    }
    ~ScopedFileLimit() { ::setrlimit(RLIMIT_NOFILE, &old_); }
    ScopedFileLimit(const ScopedFileLimit&) = delete;
    ScopedFileLimit& operator=(const ScopedFileLimit&) = delete;

    bool Ok() const { return ok_; }

private:
    rlimit old_{};
    bool ok_ = false;
};

} // namespace sendolin::test
