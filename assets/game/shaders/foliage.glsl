// Scattered foliage: the model's own colour (texture, colour, vertex colour) times "tint",
// blended toward "leaf_color" by its alpha, swayed by "sway" with the global "wind", leaf normals
// bent up ("normal_up") and rounded about "canopy_center" ("normal_sphere"), glowing at night in
// "night_glow_color" (with the global "night_glow").
uniform sampler2D albedo_texture;
uniform float has_texture = 0.0;
uniform vec4 albedo_color = vec4(1.0);
uniform float use_vertex_color = 0.0;
uniform float alpha_cut = 0.5;
uniform float sway = 0.0;
uniform float normal_up = 0.0;
uniform float normal_sphere = 0.0;
uniform vec3 canopy_center = vec3(0.0);
uniform vec4 tint = vec4(1.0);
uniform vec4 leaf_color = vec4(0.0);
uniform vec4 night_glow_color = vec4(0.0, 0.0, 0.0, 1.0);
uniform float night_glow;  // global
uniform vec4 wind;  // global

#include "player_reveal.glsli"

#vertex
out vec4 v_reveal;
out vec3 v_local;
void vertex_main(inout vec3 position, inout vec3 normal) {
    v_local = position;
    vec3 round_n = normalize(position - canopy_center + vec3(0.0, 0.0001, 0.0));
    normal = normalize(mix(normal, round_n, clamp(normal_sphere, 0.0, 1.0)));
    normal = normalize(normal + vec3(0.0, normal_up, 0.0));
    float h = max(position.y, 0.0);
    float phase = u_time * 1.3 + i_m3.x * 0.21 + i_m3.z * 0.17;
    vec2 dir = length(wind.xy) > 0.0 ? normalize(wind.xy) : vec2(1.0, 0.0);
    position.xz += dir * sin(phase) * sway * h * h * (1.0 + wind.z);
    v_reveal = player_reveal_at(u_proj, u_view, mat4(i_m0, i_m1, i_m2, i_m3) * vec4(position, 1.0));
}

#fragment
in vec4 v_reveal;
in vec3 v_local;
vec4 foliage_colour() {
    vec4 c = albedo_color * (has_texture > 0.5 ? texture(albedo_texture, v_uv) : vec4(1.0));
    if (use_vertex_color > 0.5) c *= v_color;
    c.rgb *= tint.rgb;
    c.rgb = mix(c.rgb, leaf_color.rgb, leaf_color.a);
    return c;
}
void fragment_main(inout SurfaceOut s) {
    // The player shows through whatever stands in front of it.
    if (player_reveal_door(gl_FragCoord.xy) < player_reveal_cut(v_reveal, v_world_pos)) discard;
    vec4 c = foliage_colour();
    s.albedo = c.rgb;
    s.roughness = 0.85;
    s.emission = night_glow_color.rgb * night_glow;
}
