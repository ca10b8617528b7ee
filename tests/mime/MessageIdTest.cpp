#include "mime/MessageId.h"

#include "net/SocketApi.h"
#include "support/MessageFixtures.h"

#include <gtest/gtest.h>

namespace sendolin {
namespace {

// The right part is the sender's domain when it can stand there as it is
// (RFC 5322, section 3.6.4: dot-atom-text; an international one in its
// A-label form), otherwise this computer's name.
struct RightPartCase {
    const char* name;
    const char* sender;
    const char* domain; // nullptr: the host name
};

void PrintTo(const RightPartCase& c, std::ostream* out)
{
    *out << c.name;
}

class MessageIdTest : public ::testing::TestWithParam<RightPartCase> {};

TEST_P(MessageIdTest, RightPartIsTheSendersDomainOrTheHostName)
{
    const std::string domain = GetParam().domain != nullptr ? GetParam().domain : Sockets().LocalHostName();
    EXPECT_EQ(NewMessageId(GetParam().sender, test::RepeatedLetters("q")),
              "<" + std::string(24, 'q') + "@" + domain + ">");
}

INSTANTIATE_TEST_SUITE_P(
    Senders, MessageIdTest,
    ::testing::Values(RightPartCase{"Domain", "erika@example.org", "example.org"},
                      RightPartCase{"DomainKeepsItsCase", "erika@Mail.Example.ORG", "Mail.Example.ORG"},
                      RightPartCase{"LastAtCounts", "\"a@b\"@example.org", "example.org"},
                      RightPartCase{"HyphensAndDigits", "x@mx-1.example-2.org", "mx-1.example-2.org"},
                      RightPartCase{"NoAddress", "", nullptr}, RightPartCase{"NoDomain", "erika", nullptr},
                      RightPartCase{"EmptyDomain", "erika@", nullptr},
                      RightPartCase{"InternationalDomainInALabels", "max@bücher.example", "xn--bcher-kva.example"},
                      RightPartCase{"DomainLiteral", "x@[127.0.0.1]", nullptr},
                      RightPartCase{"EmptyLabel", "x@example..org", nullptr},
                      RightPartCase{"TrailingDot", "x@example.org.", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace sendolin
