// String lookups in the engine's hash table against the standard unordered map, on the
// same 10,000 keys (the size of the world's entity-name table).
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/templates/HashTable.h"

namespace {

constexpr int KEY_COUNT = 10000;

const std::vector<std::string>& keys() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> result;
        for (int i = 0; i < KEY_COUNT; ++i) {
            result.push_back("Entity_" + std::to_string(i * 7919 % 100003));
        }
        return result;
    }();
    return list;
}

void HashTableFind(benchmark::State& state) {
    Talvek::HashTable<std::string, int> table(KEY_COUNT);
    for (int i = 0; i < KEY_COUNT; ++i) {
        table.Insert(keys()[i], i);
    }
    for (auto _ : state) {
        long sum = 0;
        for (const std::string& key : keys()) {
            sum += table.Find(key)->value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * KEY_COUNT);
}
BENCHMARK(HashTableFind);

void UnorderedMapFind(benchmark::State& state) {
    std::unordered_map<std::string, int> map;
    map.reserve(KEY_COUNT);
    for (int i = 0; i < KEY_COUNT; ++i) {
        map.emplace(keys()[i], i);
    }
    for (auto _ : state) {
        long sum = 0;
        for (const std::string& key : keys()) {
            sum += map.find(key)->second;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * KEY_COUNT);
}
BENCHMARK(UnorderedMapFind);

// The bucket hash alone, the part of a lookup that the standard map does not share.
void RSHashOnly(benchmark::State& state) {
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const std::string& key : keys()) {
            sum += Talvek::HashUtility::RSHash(key, 10007);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * KEY_COUNT);
}
BENCHMARK(RSHashOnly);
}  // namespace
