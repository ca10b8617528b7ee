// Quoted-printable coding of a body line by line, the way the message writer
// does it: one encoder, CodeLine for every line, all appended to one output.
// About 1 MiB of lines each pass, of three kinds: long lines of German text in
// ISO-8859-1 (an umlaut every dozen bytes or so), long lines of ASCII, and
// short lines of German text that each take one soft line break.

#include "coders/QuotedPrintableEncoder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace sendolin;

constexpr std::size_t InputSize = 1u << 20;

// The sentence 40 times without the last blank. The literals are split
// where a letter would otherwise extend the hexadecimal escape before it.
std::string LongLine(std::string_view sentence)
{
    std::string line;
    for (int i = 0; i < 40; ++i)
        line += sentence;
    line.pop_back();
    return line;
}

const std::string& GermanLine()
{
    static const std::string line = LongLine("Gr\xFC\xDF"
                                             "e aus der \xC4"
                                             "nderungsabteilung, die \xFC"
                                             "ber gro\xDF"
                                             "e Zahlen schreibt; ");
    return line;
}

const std::string& AsciiLine()
{
    static const std::string line = LongLine("Gruesse aus der Aenderungsabteilung, die ueber grosse Zahlen schreibt; ");
    return line;
}

// 72 bytes from word to word: "Zahlen schreibt; ... Zahlen".
const std::string& ShortGermanLine()
{
    static const std::string line = GermanLine().substr(49, 72);
    return line;
}

const std::string& Line(std::int64_t which)
{
    switch (which) {
    case 0: return GermanLine();
    case 1: return AsciiLine();
    default: return ShortGermanLine();
    }
}

void QuotedPrintableLines(benchmark::State& state)
{
    static const char* const names[] = {"German", "ASCII", "German72"};
    const std::string& line = Line(state.range(0));
    const std::size_t lines = InputSize / line.size();
    QuotedPrintableEncoder encoder;
    std::string out;
    for (auto _ : state) {
        out.clear();
        for (std::size_t i = 0; i != lines; ++i)
            encoder.CodeLine(line, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(names[state.range(0)]);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(lines * line.size()));
}

} // namespace

// The target's main is in Base64AttachmentBench.cpp.
BENCHMARK(QuotedPrintableLines)->DenseRange(0, 2);
