// platform/gles2/gles2_uniforms.cpp - the shader variant a draw needs and its uniforms: the
// matrices, and for lit drawing the packed lights and the material, each sent only when it
// changed since that variant last drew.
#include <cstring>

#include "platform/gles2/gles2_internal.h"

namespace {

void send_matrices(const Gles2Context& context, const gles2::Uniforms& u)
{
    const gles2::Mat4& modelview = context.modelview.entries[context.modelview.depth - 1];
    const gles2::Mat4& projection = context.projection.entries[context.projection.depth - 1];
    gles2::Mat4 mvp = gles2::multiply(projection, modelview);
    context.es.UniformMatrix4fv(u.mvp, 1, GL_FALSE, mvp.m);
    if (u.modelview < 0)
        return;  // an unlit variant
    float normals[9];
    gles2::normal_matrix(modelview, normals);
    context.es.UniformMatrix4fv(u.modelview, 1, GL_FALSE, modelview.m);
    context.es.UniformMatrix3fv(u.normal_matrix, 1, GL_FALSE, normals);
}

// The enabled lights, packed in light-number order.
void send_lights(const Gles2Context& context, const gles2::Uniforms& u)
{
    float position[8][4], ambient[8][4], diffuse[8][4], specular[8][4], attenuation[8][3];
    int count = 0;
    for (const gles2::Light& light : context.lights) {
        if (!light.enabled)
            continue;
        // Positional lights as (x/w, y/w, z/w, 1); directional ones unattenuated, as GL has them.
        const float* p = light.position.v;
        bool positional = p[3] != 0;
        for (int c = 0; c < 3; c++)
            position[count][c] = positional ? p[c] / p[3] : p[c];
        position[count][3] = positional ? 1.0f : 0.0f;
        std::memcpy(ambient[count], light.ambient.v, sizeof ambient[count]);
        std::memcpy(diffuse[count], light.diffuse.v, sizeof diffuse[count]);
        std::memcpy(specular[count], light.specular.v, sizeof specular[count]);
        for (int c = 0; c < 3; c++)
            attenuation[count][c] = positional ? light.attenuation[c] : (c == 0 ? 1.0f : 0.0f);
        count++;
    }
    if (count == 0)
        return;
    context.es.Uniform4fv(u.light_position, count, position[0]);
    context.es.Uniform4fv(u.light_ambient, count, ambient[0]);
    context.es.Uniform4fv(u.light_diffuse, count, diffuse[0]);
    context.es.Uniform4fv(u.light_specular, count, specular[0]);
    context.es.Uniform3fv(u.attenuation, count, attenuation[0]);
}

void send_material(const Gles2Context& context, const gles2::Uniforms& u)
{
    const gles2::Material& m = context.front;
    context.es.Uniform4fv(u.material_ambient, 1, m.ambient.v);
    context.es.Uniform4fv(u.material_diffuse, 1, m.diffuse.v);
    context.es.Uniform4fv(u.material_specular, 1, m.specular.v);
    context.es.Uniform4fv(u.material_emission, 1, m.emission.v);
    context.es.Uniform1f(u.shininess, m.shininess);
}

// Sends one flag when it differs from what the program has.
void send_flag(const Gles2Context& context, GLint location, int& sent, bool value, bool force)
{
    int wanted = value ? 1 : 0;
    if (force || sent != wanted)
        context.es.Uniform1i(location, wanted);
    sent = wanted;
}

int enabled_lights(const Gles2Context& context)
{
    int count = 0;
    for (const gles2::Light& light : context.lights)
        count += light.enabled ? 1 : 0;
    return count;
}

// Whether any enabled light can add a highlight with the material at hand.
bool specular_lit(const Gles2Context& context)
{
    const float* m = context.front.specular.v;
    if (m[0] == 0 && m[1] == 0 && m[2] == 0)
        return false;
    for (const gles2::Light& light : context.lights) {
        const float* l = light.specular.v;
        if (light.enabled && (l[0] != 0 || l[1] != 0 || l[2] != 0))
            return true;
    }
    return false;
}

// The shader variant for the state at hand (see gles2::program_variants).
int program_variant(const Gles2Context& context)
{
    int units = (gles2::unit_textured(context, 0) ? gles2::unit0_variant : 0) |
                (gles2::unit_textured(context, 1) ? gles2::unit1_variant : 0);
    if (!context.lighting)
        return units;
    return units + 4 * (1 + 2 * enabled_lights(context) + (specular_lit(context) ? 1 : 0));
}

}  // namespace

namespace gles2 {

bool prepare_program(Gles2Context& context)
{
    int variant = program_variant(context);
    gles2::Program* program = gles2::use_program(context, variant);
    if (program == nullptr)
        return false;
    gles2::SentState& sent = program->sent;
    const gles2::Uniforms& u = program->uniforms;
    bool force = !program->sent_valid;
    program->sent_valid = true;
    if (force || sent.matrix_serial != context.matrix_serial)
        send_matrices(context, u);
    sent.matrix_serial = context.matrix_serial;
    if (!context.lighting)
        return true;
    send_flag(context, u.normalize, sent.normalize, context.normalize, force);
    send_flag(context, u.color_material, sent.color_material, context.color_material, force);
    if (force || sent.light_serial != context.light_serial)
        send_lights(context, u);
    sent.light_serial = context.light_serial;
    if (force || std::memcmp(&sent.material, &context.front, sizeof sent.material) != 0)
        send_material(context, u);
    sent.material = context.front;
    return true;
}

}  // namespace gles2
