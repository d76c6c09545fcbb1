// Scattered foliage with cut-out leaves (alpha below "alpha_cut" is dropped): the model's own colour (texture, colour, vertex colour) times "tint",
#render two_sided
// blended toward "leaf_color" by its alpha, swayed by "sway" with the global "wind", leaf normals
// bent up ("normal_up") and rounded about "canopy_center" ("normal_sphere"), glowing at night in
// "night_glow_color" (with the global "night_glow").
#include "foliage.glsli"

#vertex
#include "foliage_vertex.glsli"

#fragment
#include "foliage_fragment.glsli"
void fragment_main(inout SurfaceOut s) {
    vec4 c = foliage_colour();
    if (c.a < alpha_cut) discard;
    s.albedo = c.rgb;
    s.roughness = 0.85;
    s.emission = night_glow_color.rgb * night_glow;
}
