// The program's key table against the keyboard, through long random sequences of native input on
// the fake platform (tests/support/key_sequences.h): seeded, so every run is the same. The
// libFuzzer target tests/fuzz/key_sequence_fuzz.cpp runs the same sequences for as long as one likes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tests/support/key_sequences.h"

TEST(input_property, the_key_table_follows_the_keyboard_through_random_sequences)
{
    for (unsigned seed = 1; seed <= 16; ++seed) {
        std::mt19937 random(seed);
        std::vector<uint8_t> bytes(100 + random() % 200);
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
        std::string failure = run_key_sequence(bytes.data(), bytes.size());
        EXPECT_EQ(failure, "") << "seed " << seed << ", " << bytes.size() << " bytes";
        if (!failure.empty()) break;
    }
}
