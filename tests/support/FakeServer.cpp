#include "support/FakeServer.h"

namespace sendolin::test {

std::vector<std::string> FakeServer::Lines()
{
    std::vector<std::string> lines;
    for (const Connection& connection : Connections())
        lines.insert(lines.end(), connection.lines.begin(), connection.lines.end());
    return lines;
}

} // namespace sendolin::test
