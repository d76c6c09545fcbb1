/*
 * Builds the GLSL source text for surface and sky programs by joining fixed blocks with the
 * caller's defines and shader code. For surfaces the order is version line, defines, a head with
 * the declarations, user code, then a main that calls into it, so user code can use what the head
 * declares and main can call what the user code defines. Defines select variants at compile time,
 * while uniforms switch the cheaper choices within one program. A single process-wide flag picks
 * desktop GL or GL ES, and it is read each time a source is built.
 */
#include "engine/render/gl_shaders.h"

namespace virla::gl_shaders {

namespace {

// Inputs shared by the surface vertex programs. The attribute locations are fixed, so vertex
// buffers have to follow them: 0 to 5 hold mesh data, and the i_ inputs from 6 up hold the four
// columns of the model matrix, a colour and custom values. With SKINNED but no
// SKIN_PALETTE_TEXTURE, the defines must supply MAX_BONES. The texture palette stores matrix rows
// while GLSL builds matrices from columns, so skin_bone() transposes: the w parts of the three
// texels become the translation column.
const char* VERTEX_HEAD = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 a_bones;
layout(location = 5) in vec4 a_weights;
layout(location = 6) in vec4 i_m0;
layout(location = 7) in vec4 i_m1;
layout(location = 8) in vec4 i_m2;
layout(location = 9) in vec4 i_m3;
layout(location = 10) in vec4 i_color;
layout(location = 11) in vec4 i_custom;
uniform mat4 u_view;
uniform mat4 u_proj;
uniform vec3 u_camera_pos;
uniform float u_time;
#ifdef SKINNED
// Bones past the palette count as identity, as on the CPU.
uniform int u_bone_count;
#ifdef SKIN_PALETTE_TEXTURE
// One row of three texels per bone: the matrix's first three rows.
uniform highp sampler2D u_bone_rows;
mat4 skin_bone(int i) {
    if (i >= u_bone_count) return mat4(1.0);
    vec4 r0 = texelFetch(u_bone_rows, ivec2(0, i), 0);
    vec4 r1 = texelFetch(u_bone_rows, ivec2(1, i), 0);
    vec4 r2 = texelFetch(u_bone_rows, ivec2(2, i), 0);
    return mat4(vec4(r0.x, r1.x, r2.x, 0.0), vec4(r0.y, r1.y, r2.y, 0.0), vec4(r0.z, r1.z, r2.z, 0.0),
                vec4(r0.w, r1.w, r2.w, 1.0));
}
#else
uniform mat4 u_bones[MAX_BONES];
mat4 skin_bone(int i) { return i < u_bone_count ? u_bones[i] : mat4(1.0); }
#endif
#endif
// Every program places a vertex exactly where the others do, so passes over the same
// surface meet it at equal depth.
invariant gl_Position;
out vec3 v_world_pos;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_custom;
)";

const char* VERTEX_MAIN = R"(
void main() {
    mat4 model = mat4(i_m0, i_m1, i_m2, i_m3);
    vec3 pos = a_position;
    vec3 nrm = a_normal;
#ifdef SKINNED
    mat4 skin = mat4(1.0);
    if (a_weights.x + a_weights.y + a_weights.z + a_weights.w != 0.0)
        skin = skin_bone(int(a_bones.x)) * a_weights.x + skin_bone(int(a_bones.y)) * a_weights.y +
               skin_bone(int(a_bones.z)) * a_weights.z + skin_bone(int(a_bones.w)) * a_weights.w;
    pos = (skin * vec4(pos, 1.0)).xyz;
    nrm = mat3(skin) * nrm;
#endif
    v_uv = a_uv;
    v_color = a_color * i_color;
    v_custom = i_custom;
#ifdef CUSTOM_VERTEX
    vertex_main(pos, nrm);
#endif
    vec3 world;
#if BILLBOARD == 0
    world = (model * vec4(pos, 1.0)).xyz;
    v_normal = normalize(mat3(model) * nrm);
#else
    vec3 origin = model[3].xyz;
    vec3 right = vec3(u_view[0][0], u_view[1][0], u_view[2][0]);
    vec3 up = vec3(u_view[0][1], u_view[1][1], u_view[2][1]);
    vec3 fwd = vec3(u_view[0][2], u_view[1][2], u_view[2][2]);
#if BILLBOARD == 2
    vec3 to_cam = u_camera_pos - origin;
    to_cam.y = 0.0;
    fwd = length(to_cam) > 0.0001 ? normalize(to_cam) : vec3(0.0, 0.0, 1.0);
    up = vec3(0.0, 1.0, 0.0);
    right = normalize(cross(up, fwd));
#endif
    vec2 sc = vec2(length(model[0].xyz), length(model[1].xyz));
    vec2 p2 = pos.xy * sc;
#if BILLBOARD == 3
    float ang = i_custom.x;
    p2 = mat2(cos(ang), sin(ang), -sin(ang), cos(ang)) * p2;
#endif
    world = origin + right * p2.x + up * p2.y + fwd * pos.z * length(model[2].xyz);
    v_normal = fwd;
#endif
    v_world_pos = world;
    gl_Position = u_proj * u_view * vec4(world, 1.0);
}
)";

// GLSL ES has no default precision for fragment floats or shadow samplers, hence the opening
// lines. Several vec4 uniforms are packed: u_omni_pos.w is a light's range and u_omni_color.w its
// falloff exponent; u_fog holds start, end, strength and an on flag; u_hfog holds the height where
// fog begins, the lower height where it is full, strength and an on flag. The sRGB helpers clamp
// negatives first because mix() evaluates both branches and pow() of a negative is undefined. An
// sRGB 0.5 becomes about 0.214 in linear light.
const char* FRAGMENT_HEAD = R"(
precision highp float;
precision highp int;
precision highp sampler2DShadow;
in vec3 v_world_pos;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_custom;
out vec4 frag_color;
uniform vec3 u_camera_pos;
uniform float u_time;
uniform vec4 u_albedo;
uniform sampler2D u_albedo_tex;
uniform int u_use_vertex_color;
uniform vec3 u_emission;
uniform sampler2D u_emission_tex;
uniform float u_emission_energy;
uniform float u_roughness;
uniform float u_metallic;
uniform int u_diffuse_toon;
uniform int u_specular_mode;
uniform vec3 u_rim;
uniform float u_alpha_scissor;
uniform int u_fog_on;
uniform int u_additive;
uniform vec3 u_ambient;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform int u_has_sun;
uniform sampler2DShadow u_shadow_map;
uniform int u_shadow_on;
uniform float u_shadow_opacity;
uniform float u_shadow_bias;
uniform vec2 u_shadow_texel;
uniform mat4 u_light_vp;
uniform int u_omni_count;
uniform vec4 u_omni_pos[MAX_OMNI];
uniform vec4 u_omni_color[MAX_OMNI];
uniform vec4 u_fog;
uniform vec4 u_hfog;
uniform vec3 u_fog_color;
// Colours of materials, textures and palettes are display (sRGB) values; light adds up in
// linear light, so surfaces are lit in linear and written out as sRGB again.
vec3 srgb_to_linear(vec3 c) {
    c = max(c, vec3(0.0));
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}
vec3 linear_to_srgb(vec3 c) {
    c = max(c, vec3(0.0));
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
struct SurfaceOut {
    vec3 albedo;
    float alpha;
    vec3 emission;
    vec3 normal;
    float roughness;
    float metallic;
};
)";

// Points outside the shadow map count as lit. The shadow lookup is nudged along the normal and
// biased in depth to keep a surface from shadowing itself. Toon light never reaches zero: deep
// shade gives 0.22 * 0.82, about 0.18. An omni light of range 10 and exponent 2 gives (1 - 5/10)^2
// = 0.25 at distance 5. Distance and height fog combine as independent layers, so 0.5 and 0.5 make
// 0.75. Additive surfaces fade to black in fog, because blending in the fog colour would brighten
// what lies behind them. UNSHADED colours skip the linear conversion.
const char* FRAGMENT_MAIN = R"(
float shadow_at(vec3 wp, vec3 n) {
    if (u_shadow_on == 0) return 1.0;
    vec4 lp = u_light_vp * vec4(wp + n * 0.03, 1.0);
    vec3 p = lp.xyz / lp.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    // Four filtered taps (each a 2x2 comparison in the sampler) give a soft edge.
    float z = p.z - u_shadow_bias;
    vec2 o = u_shadow_texel * 0.75;
    float sum = texture(u_shadow_map, vec3(p.xy + vec2(-o.x, -o.y), z)) + texture(u_shadow_map, vec3(p.xy + vec2(o.x, -o.y), z)) +
                texture(u_shadow_map, vec3(p.xy + vec2(-o.x, o.y), z)) + texture(u_shadow_map, vec3(p.xy + vec2(o.x, o.y), z));
    return sum * 0.25;
}

// Hard light bands softened by `soft`: shade, a mid band and full light.
float toon_band(float ndl, float soft) {
    float w = max(0.01, soft * 0.25);
    float lit = smoothstep(-w, w, ndl);
    float mid = smoothstep(0.4 - w, 0.4 + w, ndl);
    return mix(0.22, 1.0, lit) * (0.82 + 0.18 * mid);
}

vec3 light_term(vec3 n, vec3 v, vec3 l, vec3 color, float shade, SurfaceOut s) {
    float ndl = dot(n, l);
    float diff = u_diffuse_toon == 1 ? toon_band(ndl, s.roughness) : max(ndl, 0.0);
    vec3 result = s.albedo * (1.0 - s.metallic) * color * diff * shade;
#ifndef CUSTOM
    // Checked apart from the per-pixel test so that it stays one branch for a whole draw.
    // Shader materials have none, and software GL runs both sides of a branch, so theirs
    // leave it out altogether.
    if (u_specular_mode != 2) {
        vec3 h = normalize(l + v);
        float shin = mix(220.0, 12.0, clamp(s.roughness, 0.0, 1.0));
        float specular = pow(max(dot(n, h), 0.0), shin);
        vec3 specular_col = mix(vec3(0.04), s.albedo, s.metallic);
        if (u_specular_mode == 1) {
            specular = smoothstep(0.45, 0.55, specular);
            specular_col = mix(vec3(0.85), s.albedo, 0.4);
        }
        result += specular_col * color * (ndl > 0.0 ? specular : 0.0) * shade;
    }
#endif
    return result;
}

void main() {
    SurfaceOut s;
    s.normal = normalize(v_normal);
    s.emission = vec3(0.0);
#ifdef CUSTOM
    s.albedo = vec3(1.0);
    s.alpha = 1.0;
    s.roughness = 1.0;
    s.metallic = 0.0;
    fragment_main(s);
#else
    vec4 base = u_albedo;
    if (u_use_vertex_color == 1) base *= v_color;
#ifdef ALBEDO_TEX
    base *= texture(u_albedo_tex, v_uv);
#endif
    s.albedo = base.rgb;
    s.alpha = base.a;
    s.emission = u_emission;
#ifdef EMISSION_TEX
#ifdef EMISSION_TEX_MUL
    s.emission *= texture(u_emission_tex, v_uv).rgb;
#else
    // Added to the colour before the energy (u_emission already holds colour x energy).
    s.emission += texture(u_emission_tex, v_uv).rgb * u_emission_energy;
#endif
#endif
    s.roughness = u_roughness;
    s.metallic = u_metallic;
#endif
#ifdef ALPHA_SCISSOR
    if (s.alpha < u_alpha_scissor) discard;
#endif
    vec3 color;
#ifdef UNSHADED
    color = s.albedo + s.emission;
#else
    vec3 n = normalize(s.normal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(u_camera_pos - v_world_pos);
    float hemi = 0.85 + 0.25 * (n.y * 0.5 + 0.5);
    // The lights (ambient, sun, omni) arrive in linear light; emission is a display colour
    // added on top of the lit surface, as bright by night as by day.
    vec3 emission = s.emission;
    s.albedo = srgb_to_linear(s.albedo);
    color = s.albedo * u_ambient * hemi;
    if (u_has_sun == 1) {
        vec3 l = -u_sun_dir;
        // Faces turned from the sun lie in their own shadow: no map lookups for them.
        float sh = dot(n, l) > -0.05 ? shadow_at(v_world_pos, n) : 0.0;
        float shade = mix(1.0 - u_shadow_opacity, 1.0, sh);
        color += light_term(n, v, l, u_sun_color, shade, s);
#ifndef CUSTOM
        if (u_rim.x > 0.5) {
            float fres = 1.0 - max(dot(n, v), 0.0);
            float rim = smoothstep(0.55, 0.8, fres) * u_rim.y * (0.35 + 0.65 * clamp(dot(n, l) * 0.5 + 0.5, 0.0, 1.0));
            rim *= 1.0 - smoothstep(0.7, 1.0, abs(n.y));  // silhouettes of round shapes, not open floors
            color += mix(u_sun_color, s.albedo * u_sun_color, u_rim.z) * rim;
        }
#endif
    }
    for (int i = 0; i < MAX_OMNI; ++i) {
        if (i >= u_omni_count) break;
        vec3 d = u_omni_pos[i].xyz - v_world_pos;
        float dist = length(d);
        float att = pow(clamp(1.0 - dist / max(u_omni_pos[i].w, 0.001), 0.0, 1.0), max(u_omni_color[i].w, 0.01));
        if (att > 0.0) color += light_term(n, v, d / max(dist, 0.0001), u_omni_color[i].rgb * att, 1.0, s);
    }
    color = linear_to_srgb(color) + emission;
#endif
    if (u_fog_on == 1) {
        float f = 0.0;
        if (u_fog.w > 0.5) {
            float dist = length(v_world_pos - u_camera_pos);
            f = clamp((dist - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0) * u_fog.z;
        }
        if (u_hfog.w > 0.5) {
            float h = clamp((u_hfog.x - v_world_pos.y) / max(u_hfog.x - u_hfog.y, 0.001), 0.0, 1.0) * u_hfog.z;
            f = 1.0 - (1.0 - f) * (1.0 - h);
        }
        color = u_additive == 1 ? color * (1.0 - f) : mix(color, u_fog_color, f);
    }
    frag_color = vec4(color, clamp(s.alpha, 0.0, 1.0));
}
)";

}  // namespace

namespace {
#ifdef __EMSCRIPTEN__
// Browsers offer WebGL, whose shaders are written in GLSL ES, so ES is the starting mode there.
bool es_mode = true;
#else
bool es_mode = false;
#endif
}  // namespace

// Affects only sources built afterwards; strings already returned keep their old version line, so
// set this before building programs for a context.
void set_es(bool es) { es_mode = es; }
bool is_es() { return es_mode; }
// GLSL wants #version ahead of everything but blanks and comments, so each builder starts with
// this line. The bodies serve both dialects, since desktop GLSL accepts precision qualifiers too.
const char* version_line() { return es_mode ? "#version 300 es\n" : "#version 330 core\n"; }

std::string vertex(const std::string& defines, const std::string& user_common, const std::string& user_vertex) {
    std::string s = version_line();
    s += "precision highp float;\n";
    // Defines come before the head because its #ifdef blocks already depend on them.
    s += defines;
    s += VERTEX_HEAD;
    s += user_common;
    s += user_vertex;
    // The leading newline guards against user code that lacks a final one, as a directive must
    // start its own line. Restarting the count keeps line numbers in driver errors from the main
    // block independent of the length of the user code.
    s += "\n#line 1\n";
    s += VERTEX_MAIN;
    return s;
}

std::string fragment(const std::string& defines, const std::string& user_common, const std::string& user_fragment) {
    std::string s = version_line();
    // Sizes the omni light arrays in the head and bounds the loop in main, so the shader and the
    // C++ constant cannot drift apart.
    s += "#define MAX_OMNI " + std::to_string(MAX_OMNI) + "\n";
    s += defines;
    s += FRAGMENT_HEAD;
    s += user_common;
    s += user_fragment;
    s += "\n#line 1\n";
    s += FRAGMENT_MAIN;
    return s;
}

// One triangle covers the screen without any vertex buffer: gl_VertexID 0, 1 and 2 give (-1,-1),
// (3,-1) and (-1,3), and clipping trims the excess. Depth equals w, which puts the sky on the far
// plane, so against a depth buffer cleared to 1.0 the depth test must accept equal values.
std::string sky_vertex() {
    return std::string(version_line()) + R"(
precision highp float;
out vec2 v_ndc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";
}

// Each pixel is unprojected to the far plane and the camera position subtracted to get a world
// direction. Above the horizon u_curve shapes the gradient: with dir.y 0.25 and a curve of 0.5,
// the mix is halfway to u_top. The discs compare cosines, so a larger u_sun_color.w means a
// smaller sun. Fog has its full share at and below the horizon and is gone by dir.y 0.25. Colours
// are written as given, with no sRGB conversion.
std::string sky_fragment() {
    return std::string(version_line()) + R"(
precision highp float;
in vec2 v_ndc;
out vec4 frag_color;
uniform mat4 u_inv_vp;
uniform vec3 u_camera_pos;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform float u_curve;
uniform vec4 u_sun;   // direction toward the sun, enabled
uniform vec4 u_sun_color;  // rgb, cos of the radius
uniform vec4 u_moon;
uniform vec4 u_moon_color;
uniform vec4 u_sky_fog;  // fog colour, how much of it settles on the horizon
void main() {
    vec4 far_p = u_inv_vp * vec4(v_ndc, 1.0, 1.0);
    vec3 dir = normalize(far_p.xyz / far_p.w - u_camera_pos);
    vec3 c;
    if (dir.y >= 0.0) {
        c = mix(u_horizon, u_top, pow(clamp(dir.y, 0.0, 1.0), max(u_curve, 0.01)));
    } else {
        c = mix(u_horizon, u_ground, clamp(pow(-dir.y, 0.5) * 1.5, 0.0, 1.0));
    }
    if (u_sun.w > 0.5) {
        float d = dot(dir, normalize(u_sun.xyz));
        float disc = smoothstep(u_sun_color.w - 0.0006, u_sun_color.w + 0.0004, d);
        float glow = pow(max(d, 0.0), 64.0) * 0.35;
        c = mix(c, u_sun_color.rgb, disc) + u_sun_color.rgb * glow;
    }
    if (u_moon.w > 0.5) {
        float d = dot(dir, normalize(u_moon.xyz));
        float disc = smoothstep(u_moon_color.w - 0.0005, u_moon_color.w + 0.0003, d);
        c = mix(c, u_moon_color.rgb, disc) + u_moon_color.rgb * pow(max(d, 0.0), 200.0) * 0.2;
    }
    // Fog thickens toward the horizon so the far ground meets the sky without a seam.
    c = mix(c, u_sky_fog.rgb, u_sky_fog.a * (1.0 - smoothstep(0.0, 0.25, dir.y)));
    frag_color = vec4(c, 1.0);
}
)";
}

// Pairs with sky_vertex(), which supplies v_ndc. The user code must define sky_main(), taking the
// normalized world direction and returning a vec4. Only the uniforms declared here are available
// to it; the palette, sun, moon and fog ones of sky_fragment() are not.
std::string sky_material_fragment(const std::string& user_common, const std::string& user_fragment) {
    std::string s = version_line();
    s += R"(
precision highp float;
in vec2 v_ndc;
out vec4 frag_color;
uniform mat4 u_inv_vp;
uniform vec3 u_camera_pos;
uniform float u_time;
)";
    s += user_common;
    s += user_fragment;
    // Comes after the user code because GLSL needs sky_main() declared before the call.
    s += R"(
#line 1
void main() {
    vec4 far_p = u_inv_vp * vec4(v_ndc, 1.0, 1.0);
    frag_color = sky_main(normalize(far_p.xyz / far_p.w - u_camera_pos));
}
)";
    return s;
}

}  // namespace virla::gl_shaders
