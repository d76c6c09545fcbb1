// Flat-painted static scenery: the vertex colours of a painted mesh in soft toon light. Vertex
// alpha 0 marks windows: they glow warm at night (global "night_glow") and stay dark glass by day.
uniform float night_glow;  // global
#include "village_lamps.glsli"
uniform vec4 window_day = vec4(0.22, 0.28, 0.36, 1.0);
uniform vec4 window_night = vec4(1.0, 0.78, 0.42, 1.0);

#include "player_reveal.glsli"

#vertex
out vec4 v_reveal;
void vertex_main(inout vec3 position, inout vec3 normal) {
    v_reveal = player_reveal_at(u_proj, u_view, mat4(i_m0, i_m1, i_m2, i_m3) * vec4(position, 1.0));
}

#fragment
in vec4 v_reveal;
void fragment_main(inout SurfaceOut s) {
    // The player shows through whatever stands in front of it.
    if (player_reveal_door(gl_FragCoord.xy) < player_reveal_cut(v_reveal, v_world_pos)) discard;
    float window = 1.0 - step(0.5, v_color.a);
    s.albedo = mix(v_color.rgb, window_day.rgb, window * 0.6);
    s.roughness = 0.9;
    s.emission = window * window_night.rgb * clamp(night_glow, 0.0, 1.0) * 1.2;
    // The village's lights warm it round them as the night falls.
    s.emission += village_lamp_light(s.albedo, v_world_pos, night_glow);
}
