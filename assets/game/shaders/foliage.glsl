// Scattered foliage: the model's own colour (texture, colour, vertex colour) times "tint",
// blended toward "leaf_color" by its alpha, swayed by "sway" with the global "wind", leaf normals
// bent up ("normal_up") and rounded about "canopy_center" ("normal_sphere"), glowing at night in
// "night_glow_color" (with the global "night_glow").
#include "foliage.glsli"

#include "player_reveal.glsli"

#vertex
#include "foliage_vertex.glsli"

#fragment
#include "foliage_fragment.glsli"
void fragment_main(inout SurfaceOut s) {
    // The player shows through whatever stands in front of it.
    if (player_reveal_door(gl_FragCoord.xy) < player_reveal_cut(v_reveal, v_world_pos)) discard;
    vec4 c = foliage_colour();
    s.albedo = c.rgb;
    s.roughness = 0.85;
    s.emission = night_glow_color.rgb * night_glow;
}
