// Replacement pictures: the game thread's wait at a camera change with and
// without the requests ahead, the decoder against ImageMagick's convert on
// the same 1920x1080 PNG and JPEG, the decoder's peak memory, a small PNG
// whose data inflates far past its 1x1 header refused, files of many
// palettes or scan headers refused, and JPEGs whose scans would decode a
// 4096x3072 picture again and again against a real picture of that size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "benchCheck.h"
#include "data/pictureDecoder.h"
#include "data/pngWriter.h"
#include "fixtures/pictures.h"
#include "fixtures/support.h"
#include "platform/jobSystem.h"
#include "render/decodeAhead.h"

namespace fs = std::filesystem;

namespace {

double s_seconds[4] = {};   // decode PNG, decode JPEG, convert PNG, convert JPEG

const fs::path& folder()
{
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / ("vrexPicturesBench" + std::to_string(getpid()));
        fs::create_directories(d);
        static const fs::path s_dir = d;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(s_dir, ec);
        });
        // Noise on the pattern, so neither codec has it too easy.
        std::vector<uint8_t> rgba = fx::patternRgba(1920, 1080);
        uint32_t seed = 1;
        for (size_t i = 0; i < rgba.size(); ++i)
            if (i % 4 != 3) {
                seed = seed * 1664525u + 1013904223u;
                rgba[i] = uint8_t(rgba[i] + (seed >> 29));
            }
        fx::writePatternPng(d / "plain.png", 4, 4);
        const std::string png = (d / "camera.png").string();
        FILE* f = fopen(png.c_str(), "wb");
        if (f) {
            const std::string bytes = encodePng(rgba.data(), 1920, 1080, 4, 0);
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        fx::runProgram({"/usr/bin/env", "convert", png, "-quality", "90", (d / "camera.jpg").string()});
        for (int i = 0; i < 4; ++i) fs::copy_file(png, d / ("cam" + std::to_string(i) + ".png"));
        return d;
    }();
    return dir;
}

void decodeFile(benchmark::State& state, const char* name)
{
    const fs::path path = folder() / name;
    bool decoded = true;
    size_t peak = 0;
    for (auto _ : state) {
        DecodedImage image = decodeImageFile(path, 4);
        decoded = decoded && image.width == 1920 && image.height == 1080;
        peak = std::max(peak, image.peakBytes);
        freeDecodedImage(image);
    }
    requireWork(state, decoded, std::string(name) + " did not decode to 1920x1080");
    state.counters["decoder_peak_MB"] = double(peak) / double(1 << 20);
}

void BM_DecodePng1080(benchmark::State& state)
{
    const auto start = std::chrono::steady_clock::now();
    decodeFile(state, "camera.png");
    s_seconds[0] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                   double(state.iterations());
}
BENCHMARK(BM_DecodePng1080)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg1080(benchmark::State& state)
{
    const auto start = std::chrono::steady_clock::now();
    decodeFile(state, "camera.jpg");
    s_seconds[1] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                   double(state.iterations());
}
BENCHMARK(BM_DecodeJpeg1080)->Unit(benchmark::kMillisecond);

// A file held in memory decoded whatever size it announces, as often as the
// benchmark asks. Each decode must give error, or with none a picture of
// width; the work check fails otherwise. Seconds a decode, the decoder's
// peak.
struct Decodes {
    double seconds = 0;
    size_t peak = 0;
};

Decodes decodeEach(benchmark::State& state, const std::string& name, const fx::Bytes& file, const std::string& error,
                   int32_t width)
{
    Decodes d;
    bool asExpected = true;
    std::string last;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        DecodedImage image = decodePictureBytes(file.data(), file.size(), 4, [](int32_t, int32_t) { return std::string(); });
        asExpected = asExpected && image.error == error && (!error.empty() || image.width == width);
        last = image.error;
        d.peak = std::max(d.peak, image.peakBytes);
        freeDecodedImage(image);
    }
    d.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
    requireWork(state, asExpected, name + (error.empty() ? ": not decoded" : ": not refused as " + error) + " (" + last + ")");
    return d;
}

// A 256 KB PNG whose 1x1 header hides data inflating to 256 MB: refused
// once the decoder holds what a 1x1 picture may need, the rest never
// inflated.
void BM_RefuseInflatingPng(benchmark::State& state)
{
    static const fx::Bytes bomb = fx::pngOfInflatedZeros(1, 1, size_t(256) << 20);
    const Decodes d = decodeEach(state, "the inflating PNG", bomb, "the data needs more memory than a 1x1 picture", 1);
    state.counters["file_KB"] = double(bomb.size()) / 1024.0;
    state.counters["decoder_peak_KB"] = double(d.peak) / 1024.0;
}
BENCHMARK(BM_RefuseInflatingPng)->Unit(benchmark::kMicrosecond);

// Files whose layout would cost more than their size: a 1x1 palette PNG of
// 1,000,000 one-entry palettes (15 MB; the decoder would take the last, its
// copy completing each to 256 entries), and a 16x16 JPEG followed by 10 MB
// of 5-byte scan headers each claiming 253 components. Both refused at the
// first such chunk or header.
struct Refused {
    const char* name;
    fx::Bytes file;
    std::string error;
    double seconds = 0;
    size_t peak = 0;
};

std::vector<Refused>& refusedFiles()
{
    static std::vector<Refused> files = [] {
        const std::vector<fx::Bytes> palettes(1000000, fx::pngChunk("PLTE", {40, 50, 60}));
        fx::Bytes claims = fx::makeJpeg({.width = 16, .height = 16});
        claims.resize(claims.size() - 2);   // the end marker
        const size_t scans = (size_t(10) << 20) / 5;
        claims.reserve(claims.size() + scans * 5);
        for (size_t i = 0; i < scans; ++i) claims.insert(claims.end(), {0xFF, 0xDA, 0x00, 0x03, 0xFD});
        return std::vector<Refused>{
            {"PNG of 1,000,000 palettes", fx::palettePng(1, 1, {10, 20, 30}, {0}, palettes), "the file holds more than one palette"},
            {"JPEG of 10 MB of scan headers claiming 253 components", claims, "a scan names more than 4 components"},
        };
    }();
    return files;
}

bool s_refusedRun = false;

void refuse(benchmark::State& state, size_t which)
{
    s_refusedRun = true;
    Refused& r = refusedFiles()[which];
    const Decodes d = decodeEach(state, r.name, r.file, r.error, 0);
    r.seconds = d.seconds;
    r.peak = d.peak;
    state.counters["file_MB"] = double(r.file.size()) / double(1 << 20);
    state.counters["decoder_peak_KB"] = double(r.peak) / 1024.0;
}
BENCHMARK_CAPTURE(refuse, ManyPalettes, size_t(0))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(refuse, ScanHeaderClaims, size_t(1))->Unit(benchmark::kMicrosecond);

// --- Many scans ---

// A real picture at 4096x3072 (noise, 4:4:4 progressive, quality 95), and
// crafted files of the same announced size whose scans hold no data, which
// the decoder would decode block by block all the same.
constexpr int32_t kScansW = 4096, kScansH = 3072;
double s_realScansSeconds = 0;

const fs::path& noisePicture()
{
    static const fs::path path = [] {
        std::string ppm = "P6\n" + std::to_string(kScansW) + " " + std::to_string(kScansH) + "\n255\n";
        const size_t header = ppm.size();
        ppm.resize(header + size_t(kScansW) * kScansH * 3);
        uint32_t seed = 7;
        for (size_t i = header; i < ppm.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            ppm[i] = char(seed >> 24);
        }
        const fs::path source = folder() / "noise.ppm", jpeg = folder() / "noise4k.jpg";
        if (FILE* f = fopen(source.c_str(), "wb")) {
            fwrite(ppm.data(), 1, ppm.size(), f);
            fclose(f);
        }
        fx::runProgram({"/usr/bin/env", "convert", source.string(), "-quality", "95", "-sampling-factor", "1x1",
                        "-interlace", "JPEG", jpeg.string()});
        // The same in four components, for the crafted YCCK file.
        fx::runProgram({"/usr/bin/env", "convert", source.string(), "-colorspace", "CMYK", "-quality", "95",
                        "-sampling-factor", "1x1", "-interlace", "JPEG", (folder() / "noise4k-cmyk.jpg").string()});
        fs::remove(source);
        return jpeg;
    }();
    return path;
}

void decodeNoise(benchmark::State& state, const fs::path& path, double& seconds)
{
    bool decoded = true;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        DecodedImage image = decodeImageFile(path, 4);
        decoded = decoded && image.width == kScansW && image.height == kScansH;
        freeDecodedImage(image);
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
    requireWork(state, decoded, path.filename().string() + ": the 4096x3072 noise picture did not decode");
    state.counters["file_MB"] = double(fs::file_size(path)) / double(1 << 20);
}

void BM_DecodeJpegNoise4K(benchmark::State& state)
{
    decodeNoise(state, noisePicture(), s_realScansSeconds);
}
BENCHMARK(BM_DecodeJpegNoise4K)->Unit(benchmark::kMillisecond);

double s_realCmykSeconds = 0;

void BM_DecodeJpegNoise4KCmyk(benchmark::State& state)
{
    decodeNoise(state, noisePicture().parent_path() / "noise4k-cmyk.jpg", s_realCmykSeconds);
}
BENCHMARK(BM_DecodeJpegNoise4KCmyk)->Unit(benchmark::kMillisecond);

using Scans = std::vector<fx::JpegScan>;

// The longest start of the scans that the checks let through: the most a
// crafted file of such scans can make the decoder do.
Scans withinTheChecks(const Scans& scans, const fx::JpegScansFrame& frame)
{
    size_t low = 0, high = scans.size();
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        const fx::Bytes file = fx::jpegOfScans(kScansW, kScansH, true, Scans(scans.begin(), scans.begin() + long(mid)), frame);
        if (pictureBytesFault(file.data(), file.size(), true).empty())
            low = mid;
        else
            high = mid - 1;
    }
    return Scans(scans.begin(), scans.begin() + long(low));
}

struct Crafted {
    const char* name;
    fx::Bytes file;
    std::string error;   // empty: decodes
    double seconds = 0;
};

std::vector<Crafted>& craftedFiles()
{
    static std::vector<Crafted> files = [] {
        const auto repeated = fx::repeatedScans;
        const fx::JpegScan all = {.components = {1, 2, 3}}, dc = {.components = {1, 2, 3}, .se = 0};
        // Whole bands, from bit 13 down, every coefficient coded (a code
        // per coefficient).
        Scans bands;
        for (uint8_t pass = 0; pass <= 13; ++pass) {
            const uint8_t ah = pass ? uint8_t(14 - pass) : 0, al = uint8_t(13 - pass);
            for (uint8_t c = 1; c <= 3; ++c) {
                bands.push_back({.components = {c}, .se = 0, .ah = ah, .al = al});
                bands.push_back({.components = {c}, .ss = 1, .se = 63, .ah = ah, .al = al});
            }
        }
        // Every AC coefficient of four components in a first scan of its
        // own: all pass, within the checks.
        const fx::JpegScansFrame ycck = {.components = 4, .adobeTransform = 2, .acSymbol = 0x01, .acCodeLength = 16};
        fx::JpegScansFrame ycck15 = ycck;
        ycck15.acSymbol = 0x0F;
        Scans ycckScans = {{.components = {1, 2, 3, 4}, .se = 0}};
        for (uint8_t c = 1; c <= 4; ++c)
            for (uint8_t k = 1; k < 64; ++k) ycckScans.push_back({.components = {c}, .ss = k, .se = k});
        auto file = [](const Scans& scans, bool progressive = true) {
            return fx::jpegOfScans(kScansW, kScansH, progressive, scans);
        };
        return std::vector<Crafted>{
            {"sequential, 300 scans of every component", file(repeated(all, all, 300), false),
             "a scan codes a component an earlier scan coded"},
            {"progressive, 1000 DC refinements", file(repeated({.components = {1, 2, 3}, .se = 0, .al = 1}, {.components = {1, 2, 3}, .se = 0, .ah = 1}, 1000)),
             "a scan refines a coefficient out of order"},
            {"progressive, 300 AC first scans", file(repeated(dc, {.components = {1}, .ss = 1, .se = 63}, 300)),
             "a scan codes a coefficient an earlier scan coded"},
            {"progressive, 300 AC refinements", file(repeated(dc, {.components = {1}, .ss = 1, .se = 63, .ah = 1}, 300)),
             "a scan refines a coefficient out of order"},
            {"progressive, a coefficient a scan, as many as pass", file(withinTheChecks(fx::oneCoefficientScans({1, 2, 3}), {})), ""},
            {"progressive, refined bands, as many as pass", file(withinTheChecks(bands, {})), ""},
            {"progressive YCCK of four components, a coefficient a scan coded with 16-bit codes",
             fx::jpegOfScans(kScansW, kScansH, true, ycckScans, ycck), ""},
            {"progressive YCCK of four components, a coefficient a scan coded with 16-bit codes and 15 more bits",
             fx::jpegOfScans(kScansW, kScansH, true, ycckScans, ycck15), ""},
        };
    }();
    return files;
}

void decodeCrafted(benchmark::State& state, size_t which)
{
    Crafted& c = craftedFiles()[which];
    noisePicture();   // made before it is timed, whichever runs first
    c.seconds = decodeEach(state, c.name, c.file, c.error, kScansW).seconds;
    state.counters["file_KB"] = double(c.file.size()) / 1024.0;
}
BENCHMARK_CAPTURE(decodeCrafted, SequentialRepeated, size_t(0))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decodeCrafted, DcRefinements, size_t(1))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decodeCrafted, AcFirstScans, size_t(2))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decodeCrafted, AcRefinements, size_t(3))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decodeCrafted, CoefficientScansWithinTheChecks, size_t(4))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeCrafted, RefinedBandsWithinTheChecks, size_t(5))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeCrafted, YcckLongCodeFirstScans, size_t(6))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeCrafted, YcckLongCodeFirstScansOf15Bits, size_t(7))->Unit(benchmark::kMillisecond);

// The same decode by ImageMagick, a process each time (its start-up is in
// the figure; the plain 4x4 file measures it and is taken off).
void convertFile(benchmark::State& state, const char* name, int slot)
{
    const std::string path = (folder() / name).string();
    const std::string plain = (folder() / "plain.png").string();
    auto timeOne = [](const std::string& file) {
        const auto start = std::chrono::steady_clock::now();
        const int status = fx::runProgram({"/usr/bin/env", "convert", file, "rgba:/dev/null"});
        return std::make_pair(status, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    };
    double total = 0, startUp = 0;
    bool ran = true;
    for (auto _ : state) {
        const auto [status, seconds] = timeOne(path);
        ran = ran && status == 0;
        total += seconds;
        state.PauseTiming();
        startUp += timeOne(plain).second;
        state.ResumeTiming();
    }
    requireWork(state, ran, "convert did not run");
    s_seconds[slot] = (total - startUp) / double(state.iterations());
}

void BM_ConvertPng1080(benchmark::State& state)
{
    convertFile(state, "camera.png", 2);
}
BENCHMARK(BM_ConvertPng1080)->Unit(benchmark::kMillisecond);

void BM_ConvertJpeg1080(benchmark::State& state)
{
    convertFile(state, "camera.jpg", 3);
}
BENCHMARK(BM_ConvertJpeg1080)->Unit(benchmark::kMillisecond);

// The game thread's wait for a camera's picture: cold (requested at the
// change) or requested ahead when the room was entered, 100 ms of play
// earlier.
void cameraChange(benchmark::State& state, bool ahead)
{
    JobSystem::instance().start(0, 0);
    bool ready = true;
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearDecodeCache();
        const fs::path path = folder() / ("cam" + std::to_string(k++ % 4) + ".png");
        const auto time = fs::last_write_time(path);
        if (ahead) {
            requestDecode(path, time);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        state.ResumeTiming();
        std::shared_ptr<DecodedPicture> picture = requestDecode(path, time);
        picture->wait();
        ready = ready && picture->pixels != nullptr;
    }
    requireWork(state, ready, "a picture was not decoded");
}

void BM_CameraChangeWaitCold(benchmark::State& state)
{
    cameraChange(state, false);
}
BENCHMARK(BM_CameraChangeWaitCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CameraChangeWaitDecodedAhead(benchmark::State& state)
{
    cameraChange(state, true);
}
BENCHMARK(BM_CameraChangeWaitDecodedAhead)->Unit(benchmark::kMicrosecond)->UseRealTime();

std::string durationText(double seconds)
{
    char text[32];
    if (seconds < 1e-3)
        snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
    else
        snprintf(text, sizeof text, "%.0f ms", seconds * 1e3);
    return text;
}

void printSummary()
{
    if (s_realCmykSeconds > 0 && s_realScansSeconds > 0)
        printf("4096x3072 noise, four components (CMYK): %s, %.4f of the three-component picture's\n",
               durationText(s_realCmykSeconds).c_str(), s_realCmykSeconds / s_realScansSeconds);
    if (s_refusedRun) {
        const Refused& palettes = refusedFiles()[0];
        if (palettes.seconds > 0 && s_seconds[0] > 0)
            printf("%s (%zu bytes): refused in %s, decoder peak %zu bytes; a real 1920x1080 PNG decodes in %s\n",
                   palettes.name, palettes.file.size(), durationText(palettes.seconds).c_str(), palettes.peak,
                   durationText(s_seconds[0]).c_str());
        const Refused& claims = refusedFiles()[1];
        if (claims.seconds > 0 && s_realScansSeconds > 0) {
            const double realBytes = double(fs::file_size(noisePicture()));
            printf("%s (%zu bytes): refused in %s (%.3f ns a byte); the real 4096x3072 JPEG (%.0f bytes) decodes at %.1f ns a byte\n",
                   claims.name, claims.file.size(), durationText(claims.seconds).c_str(),
                   claims.seconds * 1e9 / double(claims.file.size()), realBytes, s_realScansSeconds * 1e9 / realBytes);
        }
    }
    if (s_realScansSeconds > 0)
        for (const Crafted& c : craftedFiles())
            if (c.seconds > 0)
                printf("4096x3072, %s (%zu bytes): %s in %s, %.4f of the noise picture's %.0f ms\n", c.name,
                       c.file.size(), c.error.empty() ? "decoded" : "refused", durationText(c.seconds).c_str(),
                       c.seconds / s_realScansSeconds, s_realScansSeconds * 1e3);
    if (s_seconds[0] > 0 && s_seconds[2] > 0)
        printf("PNG 1920x1080: ours %.1f ms, convert %.1f ms (without its start-up): ratio %.2f\n",
               s_seconds[0] * 1e3, s_seconds[2] * 1e3, s_seconds[0] / s_seconds[2]);
    if (s_seconds[1] > 0 && s_seconds[3] > 0)
        printf("JPEG 1920x1080: ours %.1f ms, convert %.1f ms (without its start-up): ratio %.2f\n",
               s_seconds[1] * 1e3, s_seconds[3] * 1e3, s_seconds[1] / s_seconds[3]);
}
[[maybe_unused]] const bool s_summary = (benchSummary = printSummary, true);

} // namespace
