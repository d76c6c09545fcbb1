// Scattered trees: as "foliage", with the crown swaying about "crown_center", and the whole tree
// dithered away where it stands between the camera and the player (close to the camera), so the
// player is never hidden behind a trunk.
uniform sampler2D albedo_texture;
uniform float has_texture = 0.0;
uniform vec4 albedo_color = vec4(1.0);
uniform float use_vertex_color = 0.0;
uniform float alpha_cut = 0.5;
uniform float sway = 0.0;
uniform float normal_up = 0.0;
uniform float normal_sphere = 0.0;
uniform vec3 canopy_center = vec3(0.0);
uniform vec3 crown_center = vec3(0.0);
uniform vec4 tint = vec4(1.0);
uniform vec4 leaf_color = vec4(0.0);
uniform vec4 night_glow_color = vec4(0.0, 0.0, 0.0, 1.0);
uniform float night_glow;  // global
#include "village_lamps.glsli"
uniform vec4 wind;  // global

#include "player_reveal.glsli"

#vertex
out vec4 v_reveal;
void vertex_main(inout vec3 position, inout vec3 normal) {
    vec3 round_n = normalize(position - canopy_center + vec3(0.0, 0.0001, 0.0));
    normal = normalize(mix(normal, round_n, clamp(normal_sphere, 0.0, 1.0)));
    normal = normalize(normal + vec3(0.0, normal_up, 0.0));
    float h = max(position.y, 0.0);
    float phase = u_time * 0.9 + i_m3.x * 0.13 + i_m3.z * 0.11;
    vec2 dir = length(wind.xy) > 0.0 ? normalize(wind.xy) : vec2(1.0, 0.0);
    float reach = h / max(crown_center.y * 2.0, 0.5);
    position.xz += dir * sin(phase) * sway * 60.0 * reach * reach * (1.0 + wind.z);
    v_reveal = player_reveal_at(u_proj, u_view, mat4(i_m0, i_m1, i_m2, i_m3) * vec4(position, 1.0));
}

#fragment
in vec4 v_reveal;
void fragment_main(inout SurfaceOut s) {
    // The player shows through whatever stands in front of it.
    if (player_reveal_door(gl_FragCoord.xy) < player_reveal_cut(v_reveal, v_world_pos)) discard;
    vec4 c = albedo_color * (has_texture > 0.5 ? texture(albedo_texture, v_uv) : vec4(1.0));
    if (use_vertex_color > 0.5) c *= v_color;
    c.rgb *= tint.rgb;
    c.rgb = mix(c.rgb, leaf_color.rgb, leaf_color.a);
    // Near the camera: a screen-door fade.
    float near = 1.0 - smoothstep(3.0, 7.0, distance(u_camera_pos, v_world_pos));
    float dither = fract(dot(floor(gl_FragCoord.xy), vec2(0.5, 0.25)) * 2.0 + 0.125);
    if (near > 0.0 && dither < near) discard;
    s.albedo = c.rgb;
    s.roughness = 0.85;
    s.emission = night_glow_color.rgb * night_glow;
    // The village's lights warm it round them as the night falls.
    s.emission += village_lamp_light(s.albedo, v_world_pos, night_glow);
}
