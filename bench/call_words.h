// bench/call_words.h - where a recorded call's arguments lie after its opcode, by their types, for
// the recording shim and the player alike: one word for an integer, an enum or a float, two for a
// double, a quadric's slot for a quadric, four for a light's or material's vector (padded).
// Calls with other arguments (texture names made, images, a whole matrix) are laid out by hand on
// both sides.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstddef>
#include <type_traits>

template <typename T>
constexpr size_t words_of_argument()
{
    if constexpr (std::is_same_v<T, GLdouble>) {
        return 2;
    } else if constexpr (std::is_same_v<T, const GLfloat*>) {
        return 4;
    } else {
        static_assert(std::is_same_v<T, GLuint> || std::is_same_v<T, GLint> || std::is_same_v<T, GLfloat> ||
                          std::is_same_v<T, GLUquadric*>,
                      "an argument without a layout: lay its call out by hand");
        return 1;
    }
}

// The words of all the arguments of a call with these parameters.
template <typename... Arguments>
constexpr size_t argument_words()
{
    return (size_t{0} + ... + words_of_argument<Arguments>());
}

// Where argument `index` starts, counted from the first argument's word.
template <size_t index, typename... Arguments>
constexpr size_t argument_offset()
{
    constexpr size_t counts[] = {words_of_argument<Arguments>()..., 0};
    size_t at = 0;
    for (size_t i = 0; i < index; ++i) at += counts[i];
    return at;
}
