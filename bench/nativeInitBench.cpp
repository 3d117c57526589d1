// initNativeLifeScripts over a 562-entry LISTLIFE: registration with the
// safety walk, then validation of every registered script against its
// reference listing. Reports ms per load (from an empty cache, as at a world
// load) and the archive opens each load makes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "data/detect.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "fixtures/lifeAsm.h"
#include "fixtures/support.h"
#include "life/nativeRegistry.h"
#include "platform/config.h"

namespace {

long s_pakOpens = 0;

}  // namespace

// Counts the opens of the life archive; the rest pass straight through.
extern "C" int open(const char* path, int flags, ...)
{
    using OpenFn = int (*)(const char*, int, ...);
    static OpenFn real = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if (strstr(path, "LISTLIFE"))
        ++s_pakOpens;
    return real(path, flags, mode);
}

namespace {

constexpr int kLives = 562;

void nativeStub(int, bool) {}

void registerAll()
{
    for (int n = 0; n < kLives; ++n)
        registerNativeLifeScriptIfSafe(n, nativeStub);
}

// Every entry a small accepted script, so each one is walked, registered,
// listed and compared.
std::string makeScripts()
{
    std::string s;
    for (int n = 0; n < kLives; ++n) {
        const std::string i = std::to_string(n);
        s += ".entry " + i + "\nIF_EGAL v" + std::to_string(n % 300) + ", #" + i + ", A; VAR 3, obj2.DIST(4); "
            "SWITCH RANDOM(4); CASE 1, A; MESSAGE " + i + "; A: END\n";
    }
    return s;
}

void BM_InitNativeLifeScripts(benchmark::State& state)
{
    fx::DataFolder data;
    data.write("LISTLIFE.PAK", fx::makeLifePak(makeScripts()));
    dataFolderPath = data.str() + "/";
    gameId = 0;
    lifeHqrCache = createHqrCache("LISTLIFE", 65000);
    gameConfig.enableNativeLifeScripts = true;

    std::vector<std::string> blocks(kLives);
    std::vector<std::vector<const char*>> lines(kLives);
    std::vector<NativeLifeReference> refs;
    for (int n = 0; n < kLives; ++n) {
        blocks[n] = nativeLifeReferenceText(n);
        lines[n] = {blocks[n].c_str(), nullptr};
        refs.push_back({n, lines[n].data()});
    }
    nativeLifeScriptSet = {"bench", registerAll, refs.data(), refs.size()};

    // The log lines of each load go to /dev/null, the results to the terminal.
    fflush(stdout);
    const int savedOut = dup(1);
    const int devNull = ::open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    s_pakOpens = 0;
    long loads = 0;
    double ms = 0;
    for (auto _ : state) {
        // A world load starts with an empty cache.
        state.PauseTiming();
        delete lifeHqrCache;
        lifeHqrCache = createHqrCache("LISTLIFE", 65000);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        initNativeLifeScripts();
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++loads;
    }
    fflush(stdout);
    dup2(savedOut, 1);
    close(savedOut);
    close(devNull);
    if (getNativeLifeScriptCount() != kLives)
        state.SkipWithError("not every script was registered and verified");
    state.counters["msPerLoad"] = loads ? ms / static_cast<double>(loads) : 0;
    state.counters["pakOpensPerLoad"] = loads ? static_cast<double>(s_pakOpens) / static_cast<double>(loads) : 0;
    delete lifeHqrCache;
    lifeHqrCache = nullptr;
    dataFolderPath.clear();
}
BENCHMARK(BM_InitNativeLifeScripts)->Unit(benchmark::kMillisecond);

}  // namespace
