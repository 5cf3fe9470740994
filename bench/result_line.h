// bench/result_line.h - the result lines the runner (bench/bench_run.py) reads: "NWBENCH " and one
// JSON object on one line, whose "figure" names what it is; the runner's ROWS say which row of the
// table each figure feeds. Numbers keep the digits given, so a figure reads back as printed.
//   ResultLine("startup_ms").number("ms", elapsed_ms, 3).end();
#pragma once

#include <cmath>
#include <cstdio>

struct ResultLine {
    explicit ResultLine(const char* figure)
    {
        std::fputs("NWBENCH {", stdout);
        field("figure");
        quoted(figure);
    }
    ResultLine& number(const char* key, double value, int digits)
    {
        field(key);
        // JSON has no infinities: a figure that cannot be had reads back as missing.
        if (std::isfinite(value))
            std::printf("%.*f", digits, value);
        else
            std::fputs("null", stdout);
        return *this;
    }
    ResultLine& integer(const char* key, long value)
    {
        field(key);
        std::printf("%ld", value);
        return *this;
    }
    ResultLine& text(const char* key, const char* value)
    {
        field(key);
        quoted(value);
        return *this;
    }
    void end()
    {
        std::fputs("}\n", stdout);
        std::fflush(stdout);
    }

private:
    bool first = true;
    void field(const char* key)
    {
        if (!first) std::fputc(',', stdout);
        first = false;
        quoted(key);
        std::fputc(':', stdout);
    }
    static void quoted(const char* value)
    {
        std::fputc('"', stdout);
        for (const char* at = value != nullptr ? value : ""; *at != '\0'; ++at) {
            unsigned char c = static_cast<unsigned char>(*at);
            if (c == '"' || c == '\\')
                std::printf("\\%c", c);
            else if (c < 0x20)
                std::printf("\\u%04x", c);
            else
                std::fputc(c, stdout);
        }
        std::fputc('"', stdout);
    }
};
