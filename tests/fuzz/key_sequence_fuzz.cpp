// tests/fuzz/key_sequence_fuzz.cpp - libFuzzer target: the program on the fake platform under the
// native input sequence an input describes (tests/support/key_sequences.h). A key table that is not
// the keyboard's state, a window, context, class or display mode left at the end, a complaint of
// the fake, or a sanitizer report is a finding.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/fake/fake_hooks.h"
#include "tests/support/key_sequences.h"

// The fake's complaints end the run (its GL hooks are tests/support/fake_gl_hooks.cpp's).
void fake_test_failure(const std::string& message)
{
    fprintf(stderr, "key_sequence_fuzz: %s\n", message.c_str());
    abort();
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The program reads its images from data/ under the working directory.
    if (chdir(NIGHTWALK_SOURCE_DIR) != 0) {
        perror("key_sequence_fuzz: " NIGHTWALK_SOURCE_DIR);
        exit(2);
    }
    // It reports each image on standard output; the fuzzer's own reports go to standard error.
    int null_device = open("/dev/null", O_WRONLY);
    if (null_device >= 0) {
        dup2(null_device, 1);
        close(null_device);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string failure = run_key_sequence(data, size);
    if (!failure.empty()) {
        fprintf(stderr, "key_sequence_fuzz: %s\n", failure.c_str());
        abort();
    }
    return 0;
}
