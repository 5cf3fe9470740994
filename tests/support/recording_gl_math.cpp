// tests/support/recording_gl_math.cpp - 4x4 float matrices, column-major as GL keeps them, and
// the matrices GL and Mesa's GLU build for the calls the program makes.
#include "tests/support/recording_gl.h"

#include <cmath>

RecMat4 rec_identity()
{
    return RecMat4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

// Column c of the result is a applied to column c of b, so the product transforms a vector by b
// first and then by a. The result is built in its own matrix, which lets multiply_current assign
// it back over one of the operands.
RecMat4 rec_multiply(const RecMat4& a, const RecMat4& b)
{
    RecMat4 r;
    for (int c = 0; c < 4; c++)
        for (int row = 0; row < 4; row++) {
            float sum = 0;
            // Element (row, column) sits at column * 4 + row, so k walks along a row of a and down
            // a column of b.
            for (int k = 0; k < 4; k++) sum += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = sum;
        }
    return r;
}

// There is no division by w: a vector taken through a rec_perspective matrix comes back with w =
// -z, and dividing is left to the caller.
RecVec4 rec_transform(const RecMat4& m, const RecVec4& v)
{
    const float* a = m.m;
    return RecVec4{a[0] * v.x + a[4] * v.y + a[8] * v.z + a[12] * v.w,
                   a[1] * v.x + a[5] * v.y + a[9] * v.z + a[13] * v.w,
                   a[2] * v.x + a[6] * v.y + a[10] * v.z + a[14] * v.w,
                   a[3] * v.x + a[7] * v.y + a[11] * v.z + a[15] * v.w};
}

RecVec4 rec_transform_point(const RecMat4& m, float x, float y, float z)
{
    return rec_transform(m, RecVec4{x, y, z, 1});
}

// Inverse of the upper 3x3 by cofactors, then the translation: -inverse(R) * t.
RecMat4 rec_invert_affine(const RecMat4& m)
{
    // Reads by row and column and widens to double, so that the differences of products below lose
    // less precision than they would in float.
    auto at = [&](int r, int c) { return static_cast<double>(m.m[c * 4 + r]); };
    double cof[3][3];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
            // Wrapping the indices puts the cofactor's sign in by itself. For r = 0, c = 1 they
            // are rows 1, 2 and columns 2, 0, which gives the minor already negated.
            int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r][c] = at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1);
        }
    double det = at(0, 0) * cof[0][0] + at(0, 1) * cof[0][1] + at(0, 2) * cof[0][2];
    RecMat4 inv = rec_identity();
    // A matrix that flattens space, such as a scaling by 0 on one axis, gives the identity, with
    // its translation dropped too. The test is exact, so a tiny determinant is still inverted.
    if (det == 0) return inv;
    double rinv[3][3];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
            // The indices are swapped because the inverse is the transposed cofactor matrix over
            // the determinant.
            rinv[r][c] = cof[c][r] / det;
            inv.m[c * 4 + r] = static_cast<float>(rinv[r][c]);
        }
    for (int r = 0; r < 3; r++) {
        // For a scaling by 2 with translation (6, 0, 0), the inverse scales by 0.5 and translates
        // by -3. The bottom row stays that of the identity, so the result holds only for affine
        // input.
        double t = rinv[r][0] * at(0, 3) + rinv[r][1] * at(1, 3) + rinv[r][2] * at(2, 3);
        inv.m[12 + r] = static_cast<float>(-t);
    }
    return inv;
}

// Gives an eye-space point in the frame's own coordinates: with a frame translated by (0, 0, -5),
// eye point (0, 0, -2) becomes (0, 0, 3). The inverse is worked out anew on each call.
RecVec4 rec_relative_to(const RecMat4& frame, const RecVec4& eye)
{
    return rec_transform(rec_invert_affine(frame), eye);
}

RecMat4 rec_translation(float x, float y, float z)
{
    RecMat4 r = rec_identity();
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

RecMat4 rec_scaling(float x, float y, float z)
{
    RecMat4 r = rec_identity();
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

// As Mesa builds it: the axis normalised, sine and cosine in float; a near-zero axis changes
// nothing.
RecMat4 rec_rotation(float angle_degrees, float x, float y, float z)
{
    RecMat4 r = rec_identity();
    float len = std::sqrt(x * x + y * y + z * z);
    if (len <= 1.0e-4f) return r;
    x /= len;
    y /= len;
    z /= len;
    float rad = angle_degrees * static_cast<float>(M_PI / 180.0);
    float s = std::sin(rad), c = std::cos(rad), one_c = 1 - c;
    // At 90 degrees about z, c is about 0 and s about 1, so the first column becomes (0, 1, 0): x
    // turns towards y, counter-clockwise.
    r.m[0] = x * x * one_c + c;
    r.m[1] = y * x * one_c + z * s;
    r.m[2] = x * z * one_c - y * s;
    r.m[4] = x * y * one_c - z * s;
    r.m[5] = y * y * one_c + c;
    r.m[6] = y * z * one_c + x * s;
    r.m[8] = x * z * one_c + y * s;
    r.m[9] = y * z * one_c - x * s;
    r.m[10] = z * z * one_c + c;
    return r;
}

static void normalize3(float v[3])
{
    float r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector is left as it is instead of being divided by zero.
    if (r == 0) return;
    v[0] /= r;
    v[1] /= r;
    v[2] /= r;
}

// out must be a different array from a and b, because out[0] is written before a[0] and b[0] are
// read for the other components.
static void cross3(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Mesa's GLU: side, up and forward in float, then a translation by minus the eye.
RecMat4 rec_look_at(double eye_x, double eye_y, double eye_z, double center_x, double center_y,
                    double center_z, double up_x, double up_y, double up_z)
{
    float forward[3] = {static_cast<float>(center_x - eye_x), static_cast<float>(center_y - eye_y),
                        static_cast<float>(center_z - eye_z)};
    float up[3] = {static_cast<float>(up_x), static_cast<float>(up_y), static_cast<float>(up_z)};
    float side[3];
    normalize3(forward);
    cross3(forward, up, side);
    normalize3(side);
    // up is rebuilt from two perpendicular unit vectors, so the up passed in need not be at right
    // angles to the view. If it is parallel to the view, side is zero and so is the new up.
    cross3(side, forward, up);
    RecMat4 m = rec_identity();
    for (int i = 0; i < 3; i++) {
        // The axes go into rows, since a rotation's inverse is its transpose; forward is negated
        // because the eye looks along -z.
        m.m[i * 4 + 0] = side[i];
        m.m[i * 4 + 1] = up[i];
        m.m[i * 4 + 2] = -forward[i];
    }
    // The translation is on the right so that it acts first and brings the eye to the origin. An
    // eye at (0, 0, 5) looking at the origin sees the origin at (0, 0, -5).
    return rec_multiply(m, rec_translation(static_cast<float>(-eye_x), static_cast<float>(-eye_y),
                                           static_cast<float>(-eye_z)));
}

// Mesa's GLU in double, handed to GL as floats; a degenerate frustum gives the identity
// (GLU then changes nothing).
RecMat4 rec_perspective(double fovy, double aspect, double z_near, double z_far)
{
    // fovy is the full vertical angle in degrees, hence the half: 90 gives a cotangent of 1, and
    // with aspect 2 m[0] is 0.5.
    double radians = fovy / 2 * M_PI / 180;
    double delta_z = z_far - z_near;
    double sine = std::sin(radians);
    RecMat4 m = rec_identity();
    if (delta_z == 0 || sine == 0 || aspect == 0) return m;
    double cotangent = std::cos(radians) / sine;
    m.m[0] = static_cast<float>(cotangent / aspect);
    m.m[5] = static_cast<float>(cotangent);
    // Maps the near plane to -1 and the far plane to 1 after the division by w. With near 1 and
    // far 3, m[10] is -2 and m[14] is -3: z = -1 gives -1 / 1, and z = -3 gives 3 / 3.
    m.m[10] = static_cast<float>(-(z_far + z_near) / delta_z);
    m.m[11] = -1;
    m.m[14] = static_cast<float>(-2 * z_near * z_far / delta_z);
    m.m[15] = 0;
    return m;
}
