// The UTF-8 scans of a message body: the validity check when the body file is
// read, and the Latin-1 length and conversion when the narrowest charset is
// chosen and the text written. Each runs over 1 MiB of German text with long
// lines (an umlaut every dozen bytes or so), of ASCII, and of Japanese (three
// bytes a character, so the Latin-1 scans stop at the first one).

#include "platform/Charsets.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace sendolin::platform;

constexpr std::size_t InputSize = 1u << 20;

// The line repeated, and cut at a character boundary just below InputSize.
std::string Repeated(std::string_view line)
{
    std::string text;
    while (text.size() + line.size() <= InputSize)
        text += line;
    return text;
}

std::string LongLine(std::string_view sentence)
{
    std::string line;
    for (int i = 0; i < 40; ++i)
        line += sentence;
    line.pop_back(); // the last sentence's blank
    return line + "\n";
}

const std::string& German()
{
    static const std::string text = Repeated(
        LongLine("Gr\u00FC\u00DFe aus der \u00C4nderungsabteilung, die \u00FCber gro\u00DFe Zahlen schreibt; "));
    return text;
}

const std::string& Ascii()
{
    static const std::string text =
        Repeated(LongLine("Greetings from the department of changes, which writes about large numbers; "));
    return text;
}

const std::string& Japanese()
{
    static const std::string text = Repeated("\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8");
    return text;
}

const std::string& Input(std::int64_t which)
{
    switch (which) {
    case 0: return German();
    case 1: return Ascii();
    default: return Japanese();
    }
}

void Label(benchmark::State& state)
{
    static const char* const names[] = {"German", "ASCII", "Japanese"};
    state.SetLabel(names[state.range(0)]);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Input(state.range(0)).size()));
}

void ValidUtf8(benchmark::State& state)
{
    const std::string& text = Input(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(IsValidUtf8(text));
    Label(state);
}

void Latin1Size(benchmark::State& state)
{
    const std::string& text = Input(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(Latin1Length(text));
    Label(state);
}

void ToLatin1(benchmark::State& state)
{
    const std::string& text = Input(state.range(0));
    for (auto _ : state) {
        std::optional<std::string> latin1 = Utf8ToLatin1(text);
        benchmark::DoNotOptimize(latin1);
    }
    Label(state);
}

} // namespace

BENCHMARK(ValidUtf8)->DenseRange(0, 2);
BENCHMARK(Latin1Size)->DenseRange(0, 2);
BENCHMARK(ToLatin1)->DenseRange(0, 2);

BENCHMARK_MAIN();
