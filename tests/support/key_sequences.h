// tests/support/key_sequences.h - the program on the fake platform under a long sequence of native
// input (keys down, up and auto-repeated, bursts far beyond the input queue, focus changes,
// minimising and restoring, F1's window re-creation), read from bytes: the unit tests feed it
// seeded random bytes, the libFuzzer target (tests/fuzz) whatever it finds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Runs WinMain once through the sequence the bytes describe (the first one answers the start
// question). Whenever the program has taken all its input, its key table must be what the
// keyboard has told it, key for key; at the end, after Esc, no window (with its DC), context,
// class or changed display mode may be left. Returns "" or the first discrepancy, in words.
// The program's state is put back as at process start first, so runs may follow each other.
std::string run_key_sequence(const uint8_t* data, size_t size);
