// A size as the services' limits name it.
#pragma once

#include <cstddef>
#include <string>

namespace sendolin::web {

// The size in MB (of 1024 × 1024 bytes) with one decimal, German style: "35,2 MB".
std::string MegabytesText(std::size_t bytes);

} // namespace sendolin::web
