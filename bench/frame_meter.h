// bench/frame_meter.h - the frame clock every benchmark binary shares: a monotonic clock, a
// segment meter (warm-up frames, then frames counted for a fixed time) and the result lines the
// runner (bench/bench_run.py) reads (bench/result_line.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "bench/result_line.h"

inline uint64_t bench_now_ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

inline uint64_t bench_cpu_ns(clockid_t clock)
{
    timespec now;
    clock_gettime(clock, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

inline double bench_env_number(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atof(text) : fallback;
}

// Warm-up frames first, then every frame until `seconds` have passed (at least min_frames).
// Each frame is one swap-to-swap interval, so a segment measures whole loop passes. Besides the
// mean rate it keeps the median interval (robust against other load on the machine) and the CPU
// time per frame of the main thread (where our code runs) and of the whole process.
const int meter_capacity = 8192;
struct FrameMeter {
    uint64_t intervals[meter_capacity];
    uint64_t last;
    uint64_t thread_start, process_start;
    double thread_ms, process_ms;  // CPU per measured frame
    int warm_frames;
    double seconds;
    int min_frames;
    int seen;        // frames since meter_start
    uint64_t start;  // the swap that opened the measured span
    int frames;      // measured frames
    double elapsed;  // their seconds
};

inline void meter_start(FrameMeter& meter)
{
    meter.warm_frames = static_cast<int>(bench_env_number("NWBENCH_WARMUP", 20));
    meter.seconds = bench_env_number("NWBENCH_SECONDS", 1.0);
    meter.min_frames = static_cast<int>(bench_env_number("NWBENCH_MIN_FRAMES", 10));
    meter.seen = 0;
    meter.start = 0;
    meter.frames = 0;
    meter.elapsed = 0;
}

// Call right after each swap returns; true once the segment is complete.
inline bool meter_frame(FrameMeter& meter, uint64_t now)
{
    ++meter.seen;
    if (meter.seen <= meter.warm_frames) {
        meter.start = meter.last = now;
        meter.thread_start = bench_cpu_ns(CLOCK_THREAD_CPUTIME_ID);
        meter.process_start = bench_cpu_ns(CLOCK_PROCESS_CPUTIME_ID);
        return false;
    }
    if (meter.frames < meter_capacity) meter.intervals[meter.frames] = now - meter.last;
    meter.last = now;
    ++meter.frames;
    meter.elapsed = static_cast<double>(now - meter.start) * 1e-9;
    bool done = (meter.elapsed >= meter.seconds && meter.frames >= meter.min_frames) ||
                meter.frames == meter_capacity;
    if (done) {
        meter.thread_ms = (bench_cpu_ns(CLOCK_THREAD_CPUTIME_ID) - meter.thread_start) * 1e-6 / meter.frames;
        meter.process_ms =
            (bench_cpu_ns(CLOCK_PROCESS_CPUTIME_ID) - meter.process_start) * 1e-6 / meter.frames;
    }
    return done;
}

inline void meter_print(FrameMeter& meter, const char* label)
{
    std::sort(meter.intervals, meter.intervals + meter.frames);
    double median_s = meter.intervals[meter.frames / 2] * 1e-9;
    ResultLine("fps")
        .text("segment", label)
        .number("mean_fps", meter.frames / meter.elapsed, 3)
        .number("median_fps", 1.0 / median_s, 3)
        .number("thread_ms", meter.thread_ms, 4)
        .number("process_ms", meter.process_ms, 4)
        .integer("frames", meter.frames)
        .number("seconds", meter.elapsed, 4)
        .end();
}

// FNV-1a over the back buffer's pixels, read before the swap: the same picture gives the same sum.
// glReadPixels comes through SDL so that the recording binary imports no GL entry of its own.
inline void print_frame_checksum(void* (*get_proc)(const char*), int width, int height)
{
    typedef void (*read_pixels_fn)(int, int, int, int, unsigned, unsigned, void*);
    auto read_pixels = reinterpret_cast<read_pixels_fn>(get_proc("glReadPixels"));
    static unsigned char pixels[1920 * 1080 * 4];
    if (width * height > 1920 * 1080) return;
    read_pixels(0, 0, width, height, 0x1908 /* GL_RGBA */, 0x1401 /* GL_UNSIGNED_BYTE */, pixels);
    uint64_t sum = 14695981039346656037ull;
    for (int i = 0; i < width * height * 4; ++i) sum = (sum ^ pixels[i]) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(sum));
    ResultLine("checksum").text("sum", hex).end();
}

// One segment of an alternating series, for ratios of neighbours (which cancels slow drift).
inline void print_segment(FrameMeter& meter, const char* series, const char* side)
{
    std::sort(meter.intervals, meter.intervals + meter.frames);
    ResultLine("segment")
        .text("series", series)
        .text("side", side)
        .number("median_fps", 1e9 / meter.intervals[meter.frames / 2], 3)
        .number("thread_ms", meter.thread_ms, 5)
        .end();
}
