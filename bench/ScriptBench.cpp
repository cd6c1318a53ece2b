// The script machine against Lua 5.4 on the same four workloads: recursive Fibonacci of 27,
// a 10-million-iteration numeric loop, building and summing a 1-million-element array, and
// building a string piece by piece. Ours run in-process; Lua runs as the `lua5.4` program
// (the Lua figures include its start-up, which BM_LuaStartup shows). Without lua5.4 the Lua
// benchmarks are skipped. On a loaded machine wall times swing with the scheduler, so each
// Lua benchmark also reports the processor time its child used (`lua_cpu_ms` a run), to set
// beside the `CPU` column of ours.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "script/squirrel.h"

extern char** environ;

namespace {

struct Workload {
    const char* name;
    const char* script;
    const char* lua;
};

const Workload kWorkloads[] = {
    {"fib27",
     "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) }\nreturn fib(27)",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\nreturn fib(27)"},
    {"loop10M",
     "local s = 0\nfor (local i = 0; i < 10000000; i++) s += i\nreturn s",
     "local s = 0\nfor i = 0, 9999999 do s = s + i end\nreturn s"},
    {"array1M",
     "local a = []\nfor (local i = 0; i < 1000000; i++) a.append(i)\nlocal s = 0\nforeach (v in a) s += v\nreturn s",
     "local a = {}\nfor i = 1, 1000000 do a[#a + 1] = i - 1 end\nlocal s = 0\n"
     "for _, v in ipairs(a) do s = s + v end\nreturn s"},
    {"string20k",
     "local s = \"\"\nfor (local i = 0; i < 20000; i++) s += i + \",\"\nreturn s.len()",
     "local s = \"\"\nfor i = 0, 19999 do s = s .. i .. \",\" end\nreturn #s"},
};

void BM_Script(benchmark::State& state, const Workload* w) {
    HSQUIRRELVM v = sq_open(512);
    if (SQ_FAILED(sq_compilebuffer(v, w->script, -1, w->name, SQFalse))) {
        state.SkipWithError("compile failed");
        sq_close(v);
        return;
    }
    for (auto _ : state) {
        sq_push(v, -1);
        sq_pushroottable(v);
        if (SQ_FAILED(sq_call(v, 1, SQTrue, SQFalse))) {
            state.SkipWithError("run failed");
            break;
        }
        sq_pop(v, 2);
    }
    sq_close(v);
}

// Runs lua5.4 on the file; adds the processor time the child used (user and system) to cpuMs.
bool runLua(const std::string& path, double& cpuMs) {
    const char* argv[] = {"lua5.4", path.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "lua5.4", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        return false;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        return false;
    }
    cpuMs += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void runLuaSource(benchmark::State& state, const char* name, const char* source) {
    const std::string path = "/tmp/talvek-bench-" + std::to_string(getpid()) + "-" + name + ".lua";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs(source, f);
        std::fclose(f);
    }
    double cpuMs = 0.0;
    for (auto _ : state) {
        if (!runLua(path, cpuMs)) {
            state.SkipWithError("lua5.4 is not available");
            break;
        }
    }
    state.counters["lua_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    std::remove(path.c_str());
}

void BM_Lua(benchmark::State& state, const Workload* w) { runLuaSource(state, w->name, w->lua); }
void BM_LuaStartup(benchmark::State& state) { runLuaSource(state, "empty", "return 0"); }

int registerAll() {
    for (const Workload& w : kWorkloads) {
        benchmark::RegisterBenchmark((std::string("BM_Script/") + w.name).c_str(), BM_Script, &w)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
        benchmark::RegisterBenchmark((std::string("BM_Lua/") + w.name).c_str(), BM_Lua, &w)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
    }
    benchmark::RegisterBenchmark("BM_LuaStartup", BM_LuaStartup)->Unit(benchmark::kMillisecond)->UseRealTime();
    return 0;
}
const int kRegistered = registerAll();

}  // namespace
