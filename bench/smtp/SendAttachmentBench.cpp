// Sends one message with an attachment of a given size through SmtpClient to an
// SMTP server (the sink of bench/SmtpSink) and reports the time and the
// process's peak memory, so that a script can show that the peak does not
// grow with the attachment.
//
//   smtp_send_bench --port N --size-mib M [--host 127.0.0.1]
//
// The attachment is made first, in pieces of 1 MiB, in the temporary folder,
// and removed at the end. Output, one line:
//   size_mib=<M> seconds=<s> mib_per_s=<r> peak_rss_kib=<k> peak_rss_before_send_kib=<k>

#include "mail/Message.h"
#include "platform/Files.h"
#include "platform/Stream.h"
#include "smtp/SmtpClient.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>
#include <string_view>

#include <sys/resource.h>

namespace {

using namespace sendolin;

long PeakRssKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A file of pseudo-random bytes, written 1 MiB at a time; removed with the object.
class AttachmentFile {
public:
    explicit AttachmentFile(long long mebibytes) : path_(platform::CreateUniqueFile(platform::TempFolder(), "Sendolin"))
    {
        platform::FileStream file(path_, platform::FileStream::Mode::Create);
        std::string piece(1 << 20, '\0');
        std::mt19937_64 random(42);
        for (long long i = 0; i < mebibytes; ++i) {
            for (size_t at = 0; at < piece.size(); at += 8) {
                const std::uint64_t word = random();
                for (size_t b = 0; b < 8; ++b)
                    piece[at + b] = static_cast<char>(word >> (8 * b));
            }
            file.Write(piece);
        }
        file.Flush();
    }
    ~AttachmentFile() { platform::RemoveFile(path_); }
    AttachmentFile(const AttachmentFile&) = delete;
    AttachmentFile& operator=(const AttachmentFile&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

int Run(int argc, char** argv)
{
    std::string host = "127.0.0.1";
    int port = 0;
    long long mebibytes = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--port" && hasValue)
            port = std::atoi(argv[++i]);
        else if (option == "--size-mib" && hasValue)
            mebibytes = std::atoll(argv[++i]);
        else if (option == "--host" && hasValue)
            host = argv[++i];
        else
            port = 0;
    }
    if (port <= 0 || mebibytes < 0) {
        std::fprintf(stderr, "usage: %s --port N --size-mib M [--host 127.0.0.1]\n", argv[0]);
        return 2;
    }

    const AttachmentFile attachment(mebibytes);
    Message message;
    message.From().SetText("Bench <bench@example.test>");
    message.To().SetAddressesText("sink@example.test");
    message.SetSubject("Benchmark");
    message.SetContentType("text/plain");
    message.SetBody({"Die Anlage folgt.", "."});
    message.Parts().AddAttachment(attachment.Path());

    SmtpClient smtp;
    smtp.SetHost(host);
    smtp.SetPort(port);
    smtp.SetRecvBufferSize(8192);
    const long before = PeakRssKiB();

    const auto start = std::chrono::steady_clock::now();
    smtp.ConnectToHost();
    try {
        smtp.DeliverMessage(message);
    } catch (...) {
        smtp.CloseConnection();
        throw;
    }
    smtp.CloseConnection();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("size_mib=%lld seconds=%.3f mib_per_s=%.1f peak_rss_kib=%ld peak_rss_before_send_kib=%ld\n", mebibytes,
                seconds, seconds > 0 ? static_cast<double>(mebibytes) / seconds : 0.0, PeakRssKiB(), before);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "smtp_send_bench: %s\n", error.what());
        return 1;
    }
}
