// Reading data files: a 1 MiB YAML document into the tree against libyaml's bare event parse
// of the same text, and a 10 MiB file through DataLocation against fread.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <yaml.h>

#include "engine/foundation/data/DataFileIOYAML.h"
#include "engine/foundation/data/DataLocation.h"

namespace {

using namespace Talvek;

// A concept-like document of about 1 MiB: entities with vectors, flags, names and lists.
const std::string& yamlText() {
    // Built on the first call and kept, so both YAML benchmarks parse the very same bytes, and
    // since each asks for it before its loop, building it is not timed.
    static const std::string text = [] {
        std::string out = "Concepts:\n";
        // The size is tested before an entity is added, so the last one carries the text a little
        // past 1,048,576 bytes. Throughput is therefore computed from the real size.
        for (int i = 0; out.size() < (1u << 20); ++i) {
            out += "  Entity" + std::to_string(i) + ":\n";
            out += "    Name: Crate number " + std::to_string(i) + "\n";
            // std::to_string writes six decimals, so entity 3 gets X: 1.500000.
            out += "    Position: {X: " + std::to_string(i * 0.5) + ", Y: 2.5, Z: -3}\n";
            out += "    Visible: true\n";
            out += "    Tags:\n      - wooden\n      - breakable\n      - id" + std::to_string(i) + "\n";
            out += "    Material: Materials/Crate.mat.bin\n";
        }
        return out;
    }();
    return text;
}

void YamlIntoTree(benchmark::State& state) {
    const std::string& text = yamlText();
    DataLocation location(const_cast<char*>(text.data()), static_cast<unsigned>(text.size()), "bench.yml", false);
    for (auto _ : state) {
        // A new reader for each pass, so the tree is built from nothing and its destruction is
        // timed too.
        DataFileIOYAML yaml;
        benchmark::DoNotOptimize(yaml.Read(location));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(YamlIntoTree)->Unit(benchmark::kMillisecond);

void YamlBareEvents(benchmark::State& state) {
    const std::string& text = yamlText();
    for (auto _ : state) {
        yaml_parser_t parser;
        yaml_parser_initialize(&parser);
        // libyaml reads from the caller's buffer, so the text must outlive the parser; the static
        // string does.
        yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
        yaml_event_t event;
        size_t events = 0;
        // A return of 0 means a parse error and ends the loop, since no stream end event would
        // follow.
        while (yaml_parser_parse(&parser, &event) != 0) {
            // The type is read before the event is deleted, because deleting clears it.
            const bool end = event.type == YAML_STREAM_END_EVENT;
            yaml_event_delete(&event);
            ++events;
            if (end) {
                break;
            }
        }
        yaml_parser_delete(&parser);
        benchmark::DoNotOptimize(events);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(YamlBareEvents)->Unit(benchmark::kMillisecond);

// A 10 MiB file in a folder of its own, on the search path.
struct BigFile {
    BigFile() {
        dir = std::filesystem::temp_directory_path() / ("talvek-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        // 10,485,760 bytes, written and closed within this statement, before the folder joins the
        // search path.
        std::ofstream(dir / "Big.bin", std::ios::binary) << std::string(10u << 20, 'x');
        // Without the search path there is nothing to measure.
        if (!DataLocation::Init() || !DataLocation::AddLocation(dir.string())) {
            std::fprintf(stderr, "data file bench: %s is not on the search path\n", dir.c_str());
            std::abort();
        }
    }
    ~BigFile() {
        DataLocation::Deinit();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

const BigFile& bigFile() {
    // Made on the first call and destroyed at program exit, so the file is written once, both
    // benchmarks read it, and the folder is removed after them.
    static BigFile file;
    return file;
}

void DataLocation10MiB(benchmark::State& state) {
    // Called for its effect alone: the name below resolves only once the folder is on the search
    // path.
    bigFile();
    for (auto _ : state) {
        // Made anew each time, so no iteration can reuse memory held by the previous location.
        DataLocation location("Big.bin");
        benchmark::DoNotOptimize(location.Memory());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (10 << 20)));
}
BENCHMARK(DataLocation10MiB)->Unit(benchmark::kMillisecond);

void Fread10MiB(benchmark::State& state) {
    const std::string path = (bigFile().dir / "Big.bin").string();
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        // Without going back to the start, fread would begin at the end of the file and read
        // nothing.
        std::fseek(file, 0, SEEK_SET);
        // Plain new[] leaves the chars uninitialised, so no time goes into filling the buffer
        // before the read.
        char* buffer = new char[static_cast<size_t>(size)];
        benchmark::DoNotOptimize(std::fread(buffer, 1, static_cast<size_t>(size), file));
        std::fclose(file);
        delete[] buffer;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (10 << 20)));
}
BENCHMARK(Fread10MiB)->Unit(benchmark::kMillisecond);

}  // namespace
