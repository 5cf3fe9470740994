// platform/gles2/gles2_uniforms.cpp - the state a draw needs (gles2::DrawState: the shader
// variant and its uniforms) and the uniforms themselves: the projection, and for lit drawing the
// packed lights and the material, each sent only when it changed since that variant last drew.
#include <cstring>

#include "platform/gles2/gles2_internal.h"

namespace {

// Positions arrive in eye coordinates (gles2_draw.cpp): the modelview and normal matrices are
// identities, and the projection alone takes them to clip coordinates.
void send_projection(const Gles2Context& context, const gles2::Uniforms& u, const gles2::Mat4& projection)
{
    context.es.UniformMatrix4fv(u.mvp, 1, GL_FALSE, projection.m);
}

void send_identities(const Gles2Context& context, const gles2::Uniforms& u)
{
    if (u.modelview < 0) return;  // an unlit variant
    gles2::Mat4 identity = gles2::identity();
    const float normals[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    context.es.UniformMatrix4fv(u.modelview, 1, GL_FALSE, identity.m);
    context.es.UniformMatrix3fv(u.normal_matrix, 1, GL_FALSE, normals);
}

// The enabled lights, packed in light-number order.
void pack_lights(const Gles2Context& context, gles2::PackedLights& packed)
{
    std::memset(&packed, 0, sizeof packed);
    int count = 0;
    for (const gles2::Light& light : context.lights) {
        if (!light.enabled) continue;
        // Positional lights as (x/w, y/w, z/w, 1); directional ones unattenuated, as GL has them.
        const float* p = light.position.v;
        bool positional = p[3] != 0;
        for (int c = 0; c < 3; c++) packed.position[count][c] = positional ? p[c] / p[3] : p[c];
        packed.position[count][3] = positional ? 1.0f : 0.0f;
        std::memcpy(packed.ambient[count], light.ambient.v, sizeof packed.ambient[count]);
        std::memcpy(packed.diffuse[count], light.diffuse.v, sizeof packed.diffuse[count]);
        std::memcpy(packed.specular[count], light.specular.v, sizeof packed.specular[count]);
        for (int c = 0; c < 3; c++)
            packed.attenuation[count][c] = positional ? light.attenuation[c] : (c == 0 ? 1.0f : 0.0f);
        count++;
    }
    packed.count = count;
}

void send_lights(const Gles2Context& context, const gles2::Uniforms& u, const gles2::PackedLights& packed)
{
    int count = packed.count;
    if (count == 0) return;
    context.es.Uniform4fv(u.light_position, count, packed.position[0]);
    context.es.Uniform4fv(u.light_ambient, count, packed.ambient[0]);
    context.es.Uniform4fv(u.light_diffuse, count, packed.diffuse[0]);
    context.es.Uniform4fv(u.light_specular, count, packed.specular[0]);
    context.es.Uniform3fv(u.attenuation, count, packed.attenuation[0]);
}

void send_material(const Gles2Context& context, const gles2::Uniforms& u, const gles2::Material& m)
{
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
    if (force || sent != wanted) context.es.Uniform1i(location, wanted);
    sent = wanted;
}

int enabled_lights(const Gles2Context& context)
{
    int count = 0;
    for (const gles2::Light& light : context.lights) count += light.enabled ? 1 : 0;
    return count;
}

// Whether any enabled light can add a highlight with the material at hand.
bool specular_lit(const Gles2Context& context)
{
    const float* m = context.front.specular.v;
    if (m[0] == 0 && m[1] == 0 && m[2] == 0) return false;
    for (const gles2::Light& light : context.lights) {
        const float* l = light.specular.v;
        if (light.enabled && (l[0] != 0 || l[1] != 0 || l[2] != 0)) return true;
    }
    return false;
}

// The shader variant for the state at hand.
gles2::ShaderVariant program_variant(const Gles2Context& context)
{
    gles2::ShaderVariant variant{};
    variant.texture0 = gles2::unit_textured(context, 0);
    variant.texture1 = gles2::unit_textured(context, 1);
    variant.lit = context.lighting;
    if (variant.lit) {
        variant.lights = enabled_lights(context);
        variant.specular = specular_lit(context);
    }
    return variant;
}

}  // namespace

namespace gles2 {

DrawState draw_state(Gles2Context& context, GLenum es_mode)
{
    DrawState state;
    std::memset(&state, 0, sizeof state);  // compared bytewise
    state.variant = program_variant(context);
    state.es_mode = es_mode;
    state.projection = context.projection.entries[context.projection.depth - 1];
    if (!context.lighting) return state;
    state.normalize = context.normalize ? 1 : 0;
    state.color_material = context.color_material ? 1 : 0;
    state.light_serial = context.light_serial;
    state.material = context.front;
    if (context.color_material) {
        // The colour stands in for them.
        std::memset(&state.material.ambient, 0, sizeof state.material.ambient);
        std::memset(&state.material.diffuse, 0, sizeof state.material.diffuse);
    }
    if (context.packed_serial != context.light_serial) {
        pack_lights(context, context.packed);
        context.packed_serial = context.light_serial;
    }
    return state;
}

bool prepare_program(Gles2Context& context, const DrawState& state, const PackedLights& lights)
{
    gles2::Program* program = gles2::use_program(context, state.variant);
    if (program == nullptr) return false;
    gles2::SentState& sent = program->sent;
    const gles2::Uniforms& u = program->uniforms;
    bool force = !program->sent_valid;
    program->sent_valid = true;
    if (force) send_identities(context, u);
    if (force || std::memcmp(&sent.projection, &state.projection, sizeof sent.projection) != 0)
        send_projection(context, u, state.projection);
    sent.projection = state.projection;
    if (!state.variant.lit) return true;
    send_flag(context, u.normalize, sent.normalize, state.normalize != 0, force);
    send_flag(context, u.color_material, sent.color_material, state.color_material != 0, force);
    if (force || sent.light_serial != state.light_serial) send_lights(context, u, lights);
    sent.light_serial = state.light_serial;
    if (force || std::memcmp(&sent.material, &state.material, sizeof sent.material) != 0)
        send_material(context, u, state.material);
    sent.material = state.material;
    return true;
}

}  // namespace gles2
