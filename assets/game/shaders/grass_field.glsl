// Grass tufts and flowers of a grass field. Every instance of the grid is placed here from its
// index: the grid follows the viewer in steps of "spacing", each cell jittered by a hash of its
// world cell, thinned by "density", kept off the plaza, the path, the pond and the keep-out
// zones, and swayed by the global "wind". Vertex red: 0 at the ground, 1 at a plant's top;
// blue: the flower head (0.5 centre, 1 rim).
#render two_sided shadows_off
uniform float grid_side = 52.0;
uniform float spacing = 0.5;
uniform vec4 heights = vec4(0.32, 0.5, 0.4, 0.28);
uniform vec4 density = vec4(0.75, 1.0, 0.85, 0.6);
uniform float flowers = 0.0;
uniform vec4 keep_out_0 = vec4(0.0);
uniform vec4 keep_out_1 = vec4(0.0);
uniform vec4 keep_out_2 = vec4(0.0);
uniform vec4 keep_out_3 = vec4(0.0);
uniform vec4 keep_out_4 = vec4(0.0);
uniform vec4 keep_out_5 = vec4(0.0);
uniform vec4 keep_out_6 = vec4(0.0);
uniform vec4 keep_out_7 = vec4(0.0);
uniform float keep_out_count = 0.0;
uniform vec4 grass_shadow = vec4(0.16, 0.34, 0.13, 1.0);
uniform vec4 grass_base = vec4(0.30, 0.55, 0.20, 1.0);
uniform vec4 grass_sun = vec4(0.62, 0.80, 0.34, 1.0);
uniform float plaza_radius = 0.0;
uniform float path_half_width = 0.0;
uniform float path_end = 0.0;
uniform float biome_start = 60.0;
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
uniform float path_arms = 1.0;  // paths along +z, then +x, -z and -x from the layout origin
// 1: the instances carry their plant, placed and culled on the CPU: custom (x, z from the
// origin, height, width), colour (cosine and sine of its turn, hash of its cell).
uniform float cell_list = 0.0;
uniform vec4 wind;  // global
#include "village_lamps.glsli"
uniform float night_glow;         // global

float grass_hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

float keep_out_at(vec4 k, vec2 p) { return k.z > 0.0 && distance(p, k.xy) < k.z ? 1.0 : 0.0; }

#vertex
out vec3 v_grass;  // height along the plant, flower head mark, hash of the cell

// A plant's vertex at `local` (from the field's origin): turned by (c, s), `width` across and
// `size` tall, swayed by the wind.
vec3 plant_vertex(vec3 position, vec2 local, vec2 origin, float size, float width, float c, float s) {
    vec3 q = position;
    q.xz = mat2(c, s, -s, c) * q.xz;
    q = vec3(q.x * width, q.y * size, q.z * width);
    // Flower heads stay dots of colour whatever the stem's height.
    if (flowers > 0.5 && a_color.b > 0.0) q.xz *= 1.5;
    vec2 p = local + origin;
    float sway = sin(u_time * 1.7 + p.x * 0.35 + p.y * 0.27) * 0.5 + 0.5;
    vec2 wdir = length(wind.xy) > 0.0 ? normalize(wind.xy) : vec2(1.0, 0.0);
    q.xz += wdir * (wind.z * 0.25 + 0.04) * sway * position.y * size;
    return vec3(local.x, 0.0, local.y) + q;
}

void vertex_main(inout vec3 position, inout vec3 normal) {
    vec3 origin = i_m3.xyz;
    normal = vec3(0.0, 1.0, 0.0);
    if (cell_list > 0.5) {
        position = plant_vertex(position, i_custom.xy, origin.xz, i_custom.z, i_custom.w, i_color.x, i_color.y);
        v_grass = vec3(position.y > 0.0 ? a_color.r : 0.0, a_color.b, i_color.z);
        return;
    }
    int side = max(int(grid_side + 0.5), 1);
    int id = gl_InstanceID;
    vec2 cell = vec2(float(id % side), float(id / side)) - float(side) * 0.5;
    // The grid sits a little ahead of the camera, where the view looks.
    vec3 fwd = -vec3(u_view[0][2], u_view[1][2], u_view[2][2]);
    vec2 ahead = length(fwd.xz) > 0.01 ? normalize(fwd.xz) : vec2(0.0);
    vec2 base = floor((u_camera_pos.xz + ahead * float(side) * spacing * 0.38 - origin.xz) / spacing);
    vec2 world_cell = base + cell;
    float h0 = grass_hash(world_cell + (flowers > 0.5 ? 17.0 : 0.0));
    float h1 = grass_hash(world_cell * 1.7 + 5.3);
    float h2 = grass_hash(world_cell * 2.3 + 9.1);
    vec2 local = (world_cell + vec2(h0, h1)) * spacing;
    vec2 p = local + origin.xz;
    vec2 lp = p - layout_origin;
    float r = length(lp);
    float keep = 1.0;
    keep *= 1.0 - step(r, plaza_radius);
    if (path_half_width > 0.0) {
        if (lp.y > 0.0 && lp.y < path_end && abs(lp.x) < path_half_width) keep = 0.0;
        if (path_arms > 1.5 && lp.x > 0.0 && lp.x < path_end && abs(lp.y) < path_half_width) keep = 0.0;
        if (path_arms > 2.5 && lp.y < 0.0 && -lp.y < path_end && abs(lp.x) < path_half_width) keep = 0.0;
        if (path_arms > 3.5 && lp.x < 0.0 && -lp.x < path_end && abs(lp.y) < path_half_width) keep = 0.0;
    }
    // Off the water and the sandy shore the ground paints round it (out to 1.18 x 1.05 radii).
    if (pond_radii.x > 0.0) {
        vec2 d = (lp - pond_center) / (pond_radii * 1.24);
        if (dot(d, d) < 1.0) keep = 0.0;
    }
    if (keep_out_count > 0.5) keep *= 1.0 - keep_out_at(keep_out_0, p);
    if (keep_out_count > 1.5) keep *= 1.0 - keep_out_at(keep_out_1, p);
    if (keep_out_count > 2.5) keep *= 1.0 - keep_out_at(keep_out_2, p);
    if (keep_out_count > 3.5) keep *= 1.0 - keep_out_at(keep_out_3, p);
    if (keep_out_count > 4.5) keep *= 1.0 - keep_out_at(keep_out_4, p);
    if (keep_out_count > 5.5) keep *= 1.0 - keep_out_at(keep_out_5, p);
    if (keep_out_count > 6.5) keep *= 1.0 - keep_out_at(keep_out_6, p);
    if (keep_out_count > 7.5) keep *= 1.0 - keep_out_at(keep_out_7, p);
    // Four bands from the plaza outward pick the height and density values.
    float band = clamp(r / max(biome_start, 1.0), 0.0, 3.0);
    int bi = int(floor(band));
    float dens = bi == 0 ? density.x : bi == 1 ? density.y : bi == 2 ? density.z : density.w;
    float high = bi == 0 ? heights.x : bi == 1 ? heights.y : bi == 2 ? heights.z : heights.w;
    if (flowers > 0.5) dens *= 0.55;
    // Thin toward the edge of the tile so the moving grid never shows a hard border.
    float edge = max(abs(cell.x), abs(cell.y)) / (float(side) * 0.5);
    dens *= 1.0 - smoothstep(0.75, 1.0, edge);
    if (h2 > dens) keep = 0.0;
    float size = keep * high * (0.75 + 0.5 * h1) * (flowers > 0.5 ? 0.9 : 1.0);
    float width = keep * (flowers > 0.5 ? 1.0 : (1.6 + 1.2 * h2));
    float turn = h0 * 6.2831853;
    position = plant_vertex(position, local, origin.xz, size, width, cos(turn), sin(turn));
    v_grass = vec3(position.y > 0.0 ? a_color.r : 0.0, a_color.b, h1);
}

#fragment
in vec3 v_grass;
void fragment_main(inout SurfaceOut s) {
    float up = clamp(v_grass.x, 0.0, 1.0);
    vec2 lp = v_world_pos.xz - layout_origin;
    float r = length(lp);
    vec3 base = mix(grass_shadow.rgb, grass_base.rgb, smoothstep(0.0, 0.45, up));
    vec3 col = mix(base, grass_sun.rgb, smoothstep(0.55, 1.0, up) * 0.8);
    float forest = smoothstep(biome_start, biome_start + 20.0, r);
    col *= mix(meadow_tint.rgb, forest_tint.rgb, forest);
    col = mix(col, mix(gloom_grass.rgb, gloom_moss.rgb, v_grass.z), smoothstep(biome_start + 25.0, biome_start + 60.0, r) * 0.6);
    col = mix(col, dead_straw.rgb * (0.8 + 0.4 * up), smoothstep(dead_start, dead_start + 15.0, r));
    if (flowers > 0.5) {
        if (v_grass.y > 0.25) {
            // Petals in one of four soft colours, a yellow eye in the middle.
            float pick = fract(v_grass.z * 7.13);
            vec3 petal = pick < 0.25 ? vec3(1.0, 0.96, 0.9) : pick < 0.5 ? vec3(1.0, 0.85, 0.25)
                       : pick < 0.75 ? vec3(1.0, 0.55, 0.72) : vec3(0.72, 0.58, 1.0);
            col = mix(vec3(1.0, 0.82, 0.2), petal, smoothstep(0.5, 0.8, v_grass.y));
            s.emission = col * 0.45;
        } else {
            col = mix(grass_shadow.rgb, grass_base.rgb, up);
        }
    }
    s.albedo = col;
    s.roughness = 0.9;
    s.normal = vec3(0.0, 1.0, 0.0);
    // The village's lights warm it round them as the night falls.
    s.emission += village_lamp_light(s.albedo, v_world_pos, night_glow);
}
