// Base64 encoding of an attachment the way the message writer does it: a
// fresh encoder from the registry with AppendLineEnd on, fed 57-byte pieces
// that are each completed at once, every result appended to the output.
//
// The input is 64 MiB of pseudo-random bytes, or the file named by the
// environment variable SENDOLIN_BENCH_INPUT, so that a script can give another
// program the very same bytes (see base64_vs_coreutils.py).

#include "coders/CoderRegistry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using namespace sendolin;

constexpr std::size_t GeneratedInputSize = 64u << 20;
constexpr std::size_t PieceSize = 57; // 76 characters a line (RFC 2045, section 6.8)

std::string LoadInput()
{
    if (const char* path = std::getenv("SENDOLIN_BENCH_INPUT")) {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            throw std::runtime_error(std::string("cannot read ") + path);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    std::string input(GeneratedInputSize, '\0');
    std::mt19937_64 random(20450);
    for (std::size_t at = 0; at < input.size(); at += 8) {
        const std::uint64_t word = random();
        for (std::size_t i = 0; i < 8 && at + i < input.size(); ++i)
            input[at + i] = static_cast<char>(word >> (8 * i));
    }
    return input;
}

const std::string& Input()
{
    static const std::string input = LoadInput();
    return input;
}

void EncodeAttachment(std::string_view input, std::string& output)
{
    const auto coder = CoderRegistry().FindCoder("", "base64").CreateCoder();
    coder->SetAppendLineEnd(true);
    for (std::size_t at = 0; at < input.size(); at += PieceSize) {
        output += coder->FeedInput(input.substr(at, PieceSize));
        output += coder->FinishInput();
    }
}

void Base64Attachment(benchmark::State& state)
{
    const std::string_view input = Input();
    const std::size_t lines = (input.size() + PieceSize - 1) / PieceSize;
    const std::size_t expectedSize = 4 * ((input.size() + 2) / 3) + 2 * lines;
    // Touch every page of the output once beforehand, so that even a single
    // pass measures the encoding and not the kernel mapping fresh memory.
    std::string output(expectedSize, '\0');
    for (auto _ : state) {
        output.clear();
        EncodeAttachment(input, output);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    if (output.size() != expectedSize)
        state.SkipWithError("the encoded attachment has the wrong length");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    state.counters["input_bytes"] = static_cast<double>(input.size());
}

} // namespace

BENCHMARK(Base64Attachment)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
