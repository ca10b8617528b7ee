#include "support/ScopedSystemTrust.h"

#include "support/ScopedEnvironment.h"

namespace sendolin::test {

struct ScopedSystemTrust::Store {
    explicit Store(const std::string& caFile)
        : file("SSL_CERT_FILE", caFile.empty() ? folder.Write("empty.pem", "").c_str() : caFile.c_str()),
          directory("SSL_CERT_DIR", folder.Path().c_str())
    {}

    TempDir folder; // an empty folder, and an empty file that stands for a store without the test CA
    ScopedVariable file;
    ScopedVariable directory;
};

ScopedSystemTrust::ScopedSystemTrust(const std::string& caFile) : store_(std::make_unique<Store>(caFile)) {}

ScopedSystemTrust::~ScopedSystemTrust() = default;

} // namespace sendolin::test
