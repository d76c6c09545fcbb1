// The region's painted ground: packed earth on the plaza, a cobbled ring round the altar, the
// four paths out of the village, the village green inside the palisade, then meadow, forest
// floor, gloom and dead straw by distance from the centre, and a sandy shore round the lake.
// Its layout parameters are those the grass copies, so the grass keeps to the same places.
uniform vec4 grass_shadow = vec4(0.16, 0.34, 0.13, 1.0);
uniform vec4 grass_base = vec4(0.30, 0.55, 0.20, 1.0);
uniform vec4 grass_sun = vec4(0.62, 0.80, 0.34, 1.0);
uniform float plaza_radius = 12.0;
uniform float path_half_width = 1.6;
uniform float path_end = 128.0;
uniform float biome_start = 40.0;
uniform vec4 meadow_tint = vec4(1.0, 1.0, 1.0, 1.0);
uniform vec4 forest_tint = vec4(0.78, 0.92, 0.80, 1.0);
uniform vec4 gloom_grass = vec4(0.20, 0.36, 0.22, 1.0);
uniform vec4 gloom_moss = vec4(0.25, 0.40, 0.20, 1.0);
uniform vec4 gloom_leaves = vec4(0.40, 0.32, 0.18, 1.0);
uniform float dead_start = 1000.0;
uniform vec4 dead_straw = vec4(0.70, 0.62, 0.36, 1.0);
uniform vec2 pond_center = vec2(0.0, 0.0);
uniform vec2 pond_radii = vec2(0.0, 0.0);
uniform vec2 layout_origin = vec2(0.0, 0.0);
uniform float path_arms = 4.0;
uniform float village_radius = 34.0;
uniform vec4 earth = vec4(0.76, 0.62, 0.44, 1.0);
uniform vec4 cobble = vec4(0.68, 0.66, 0.62, 1.0);
uniform vec4 shore = vec4(0.86, 0.79, 0.58, 1.0);
uniform vec2 altar = vec2(0.0, -1.5);
#include "village_lamps.glsli"
uniform float night_glow;         // global

float ground_hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

float ground_noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(ground_hash(i), ground_hash(i + vec2(1, 0)), f.x),
               mix(ground_hash(i + vec2(0, 1)), ground_hash(i + vec2(1, 1)), f.x), f.y);
}

// Distance across the nearest path arm (arms along +z, +x, -z, -x from the centre).
float path_distance(vec2 lp) {
    float d = 1e6;
    if (lp.y > 0.0 && lp.y < path_end) d = min(d, abs(lp.x));
    if (path_arms > 1.5 && lp.x > 0.0 && lp.x < path_end) d = min(d, abs(lp.y));
    if (path_arms > 2.5 && lp.y < 0.0 && -lp.y < path_end) d = min(d, abs(lp.x));
    if (path_arms > 3.5 && lp.x < 0.0 && -lp.x < path_end) d = min(d, abs(lp.y));
    return d;
}

#fragment
void fragment_main(inout SurfaceOut s) {
    vec2 lp = v_world_pos.xz - layout_origin;
    float r = length(lp);
    // One value noise for the soft patches, one hash for the fine grain.
    float n = ground_noise(lp * 0.16);
    float grain = ground_hash(floor(lp * 3.0));
    float m = n * 0.8 + grain * 0.2;
    vec3 col = mix(grass_shadow.rgb, grass_base.rgb, 0.55 + 0.35 * m);
    col = mix(col, grass_sun.rgb, smoothstep(0.55, 0.9, n) * 0.35);
    // The green inside the palisade is kept bright; the forest floor darkens outward.
    col *= mix(vec3(1.06, 1.05, 0.96), vec3(1.0), smoothstep(village_radius - 1.0, village_radius + 2.0, r));
    if (r > biome_start) {
        col *= mix(meadow_tint.rgb, forest_tint.rgb, smoothstep(biome_start, biome_start + 20.0, r));
        col = mix(col, mix(gloom_grass.rgb, gloom_moss.rgb, m), smoothstep(biome_start + 25.0, biome_start + 60.0, r) * 0.6);
        col = mix(col, gloom_leaves.rgb * (0.85 + 0.3 * m), smoothstep(0.6, 0.8, n) * smoothstep(biome_start + 10.0, biome_start + 30.0, r) * 0.45);
        col = mix(col, dead_straw.rgb * (0.85 + 0.3 * m), smoothstep(dead_start, dead_start + 15.0, r));
    }
    // Paths, worn softer at their edges, and the plaza.
    vec3 dirt = earth.rgb * (0.9 + 0.2 * m);
    float d = path_distance(lp) + (n - 0.5) * 0.5;
    // A ground laid out without paths or plaza (the campfire clearing) shows neither.
    if (path_half_width > 0.0) col = mix(col, dirt, 1.0 - smoothstep(path_half_width - 0.35, path_half_width + 0.25, d));
    float pr = plaza_radius + (n - 0.5) * 0.9;
    if (plaza_radius > 0.0) col = mix(col, dirt, 1.0 - smoothstep(pr - 0.4, pr + 0.3, r));
    // Cobbles round the altar, which stands on the plaza: stones with darker joints.
    float ra = length(lp - altar);
    if (plaza_radius > 0.0 && ra < 3.4) {
        float stone = 0.82 + 0.25 * ground_hash(floor(lp * 2.2));
        float joint = smoothstep(0.04, 0.12, min(fract(lp.x * 2.2), fract(lp.y * 2.2)));
        col = mix(col, cobble.rgb * stone * (0.75 + 0.25 * joint), 1.0 - smoothstep(3.0, 3.3, ra));
    }
    // The shore.
    if (pond_radii.x > 0.0 && pond_radii.y > 0.0) {
        float e = length((lp - pond_center) / (pond_radii * 1.18));
        if (e < 1.1) col = mix(col, shore.rgb * (0.92 + 0.12 * m), 1.0 - smoothstep(0.92, 1.05, e));
    }
    s.albedo = col;
    s.roughness = 0.95;
    // The village's lights warm the ground round them as the night falls.
    s.emission += village_lamp_light(col, v_world_pos, night_glow);
}
