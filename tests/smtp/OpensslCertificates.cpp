#include "OpensslCertificates.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>
#include <vector>

extern char** environ;

namespace sendolin::test {

namespace {

// The extensions of each kind of certificate; "req" needs a name section
// even when the subject is given on the command line.
constexpr const char* kConfig = R"(
[req]
distinguished_name = name
prompt = no
[name]
CN = unused
[authority]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[local]
basicConstraints = CA:FALSE
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost,IP:127.0.0.1,IP:::1
[other]
basicConstraints = CA:FALSE
extendedKeyUsage = serverAuth
subjectAltName = DNS:other.example
)";

// Runs openssl with the arguments, its output (progress dots) discarded.
void Openssl(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "openssl");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("openssl " + arguments.at(1) + " failed for " + arguments.back());
}

} // namespace

OpensslCertificates::OpensslCertificates()
{
    const std::string config = folder_.Write("openssl.cnf", kConfig);
    // A P-256 key and a certificate valid for two days, made from the
    // section's extensions and signed by the authority given (by itself
    // when there is none).
    const auto issue = [&](const std::string& name, const char* section, const char* subject,
                           const std::string& authority) {
        Pair pair{folder_.File(name + ".pem"), folder_.File(name + ".key")};
        std::vector<std::string> arguments = {
            "req",     "-x509",     "-config", config,     "-extensions",
            section,   "-newkey",   "ec",      "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-noenc",  "-days",     "2",       "-subj",    subject,
            "-keyout", pair.keyFile};
        if (!authority.empty())
            arguments.insert(arguments.end(), {"-CA", authority + ".pem", "-CAkey", authority + ".key"});
        arguments.insert(arguments.end(), {"-out", pair.certificateFile});
        Openssl(arguments);
        return pair;
    };
    const std::string ca = folder_.File("ca");
    const std::string stranger = folder_.File("stranger-ca");
    caFile_ = issue("ca", "authority", "/CN=Sendolin Test CA", {}).certificateFile;
    issue("stranger-ca", "authority", "/CN=Unknown Test CA", {});
    local_ = issue("local", "local", "/CN=localhost", ca);
    otherName_ = issue("other", "other", "/CN=other.example", ca);
    untrusted_ = issue("untrusted", "local", "/CN=localhost", stranger);
}

} // namespace sendolin::test
