// The minimap. Bake mode ("bake" 1) paints the region over ±bake_extent metres from the
// village layout, the fence, the frost land and the building rectangles. Live mode draws,
// inside a control of size_px, the disc of map_radius pixels at map_center showing
// `meters` around `center`, turned so the camera's view points up, with the marks, the
// player's facing and the plate with the sun-and-moon dial.
uniform int bake = 0;
// The region as the bake mode painted it once (live mode reads it; "has_baked" 0: paint live).
uniform sampler2D baked;
uniform int has_baked = 0;
uniform float plaza_radius = 12.0;
uniform float path_half_width = 1.6;
uniform float path_end = 128.0;
uniform float exit_half_angle = 0.1396;
uniform float forest_radius = 58.0;
uniform float gloom_radius = 86.0;
uniform float dead_radius = 108.0;
uniform float edge_radius = 127.0;
uniform vec2 pond_center = vec2(-21.0, 46.0);
uniform vec2 pond_radii = vec2(13.0, 8.5);
uniform float fence_radius = 33.0;
uniform vec2 snow_center = vec2(-900.0, 0.0);
uniform float snow_area = 230.0;
uniform float snow_valley = 105.0;
uniform float snow_refuge = 13.5;
uniform float meters = 36.0;
uniform float map_radius = 86.0;
uniform float bake_extent = 168.0;
uniform vec4 boxes[32];
uniform vec4 box_axes[32];
uniform int box_count = 0;
uniform vec2 size_px = vec2(224.0, 282.0);
uniform vec2 map_center = vec2(112.0, 99.0);
uniform vec2 dial_center = vec2(41.0, 239.0);
uniform float dial_radius = 28.0;
uniform vec2 plate_center = vec2(112.0, 239.0);
uniform vec2 plate_half = vec2(110.0, 40.0);
uniform vec2 center = vec2(0.0, 0.0);
uniform vec2 cam_right = vec2(1.0, 0.0);
uniform vec2 cam_forward = vec2(0.0, -1.0);
uniform vec2 facing = vec2(0.0, -1.0);
uniform float time_of_day = 0.5;
uniform vec4 mobs[24];
uniform int mob_count = 0;
uniform vec4 loot[12];
uniform int loot_count = 0;
uniform vec4 allies[4];
uniform int ally_count = 0;
uniform vec4 pois[12];
uniform int poi_count = 0;

#fragment
float hash2(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

// The ground colour of a world point (x, z).
vec3 region(vec2 w) {
    float r = length(w);
    vec3 meadow = vec3(0.55, 0.72, 0.38);
    vec3 col = meadow;
    vec3 forest = vec3(0.3, 0.52, 0.27);
    vec3 gloom = vec3(0.2, 0.34, 0.24);
    vec3 dead = vec3(0.36, 0.33, 0.26);
    vec3 edge = vec3(0.22, 0.2, 0.17);
    col = mix(col, forest, smoothstep(forest_radius - 4.0, forest_radius + 4.0, r));
    col = mix(col, gloom, smoothstep(gloom_radius - 4.0, gloom_radius + 4.0, r));
    col = mix(col, dead, smoothstep(dead_radius - 4.0, dead_radius + 4.0, r));
    col = mix(col, edge, smoothstep(edge_radius - 3.0, edge_radius + 3.0, r));
    // Tree crowns in the forest rings: soft dots.
    vec2 cell = floor(w / 6.0);
    vec2 jitter = vec2(hash2(cell), hash2(cell + 7.1)) * 4.0 + 1.0;
    float tree = 1.0 - smoothstep(1.4, 2.2, length(w - (cell * 6.0 + jitter)));
    float wooded = smoothstep(forest_radius, forest_radius + 6.0, r) * (1.0 - smoothstep(edge_radius - 2.0, edge_radius, r));
    col = mix(col, col * 0.72, tree * wooded);
    // Paths: four exits along the axes, out from the plaza.
    float ang = atan(w.y, w.x);
    float path = 0.0;
    for (int i = 0; i < 4; ++i) {
        float a = float(i) * 1.5707963;
        vec2 dir = vec2(cos(a), sin(a));
        float along = dot(w, dir);
        float across = abs(dot(w, vec2(-dir.y, dir.x)));
        if (along > 0.0 && along < path_end) path = max(path, 1.0 - smoothstep(path_half_width - 0.5, path_half_width + 0.5, across));
    }
    vec3 dirt = vec3(0.82, 0.7, 0.5);
    col = mix(col, dirt, path);
    // The plaza.
    col = mix(col, vec3(0.86, 0.78, 0.62), 1.0 - smoothstep(plaza_radius - 0.6, plaza_radius + 0.6, r));
    col = mix(col, vec3(0.7, 0.6, 0.45), (1.0 - smoothstep(0.0, 0.6, abs(r - plaza_radius))) * 0.7);
    // The fence ring, broken at the exits.
    float gap = 1.0;
    for (int i = 0; i < 4; ++i) {
        float a = float(i) * 1.5707963;
        float d = abs(mod(ang - a + 3.1415926, 6.2831853) - 3.1415926);
        gap = min(gap, smoothstep(exit_half_angle * 0.6, exit_half_angle, d));
    }
    col = mix(col, vec3(0.48, 0.34, 0.2), (1.0 - smoothstep(0.35, 0.8, abs(r - fence_radius))) * gap);
    // The pond.
    vec2 pq = (w - pond_center) / pond_radii;
    float pd = length(pq);
    col = mix(col, vec3(0.84, 0.8, 0.62), 1.0 - smoothstep(1.05, 1.18, pd));
    col = mix(col, mix(vec3(0.36, 0.62, 0.86), vec3(0.24, 0.45, 0.72), pd), 1.0 - smoothstep(0.94, 1.02, pd));
    // The frost land.
    float sr = length(w - snow_center);
    col = mix(col, vec3(0.86, 0.9, 0.96), 1.0 - smoothstep(snow_area - 6.0, snow_area, sr));
    col = mix(col, vec3(0.76, 0.84, 0.94), (1.0 - smoothstep(snow_valley - 3.0, snow_valley, sr)) * 0.6);
    col = mix(col, vec3(0.55, 0.42, 0.3), 1.0 - smoothstep(0.4, 0.9, abs(sr - snow_refuge)));
    // Buildings: roofs with a darker rim.
    for (int i = 0; i < 32; ++i) {
        if (i >= box_count) break;
        vec4 b = boxes[i];
        vec2 ax = box_axes[i].xy;
        vec2 d = w - b.xy;
        vec2 q = vec2(dot(d, ax), dot(d, vec2(-ax.y, ax.x)));
        vec2 e = abs(q) - b.zw;
        float sd = length(max(e, 0.0)) + min(max(e.x, e.y), 0.0);
        col = mix(col, col * 0.6, (1.0 - smoothstep(0.0, 1.2, sd)) * 0.6);
        col = mix(col, vec3(0.72, 0.36, 0.26), 1.0 - smoothstep(-0.5, 0.0, sd));
        col = mix(col, vec3(0.52, 0.24, 0.18), (1.0 - smoothstep(0.0, 0.4, abs(sd + 0.5))) * step(sd, 0.0));
    }
    return col;
}

float disc_sdf(vec2 p, vec2 c, float r) { return length(p - c) - r; }

vec4 over(vec4 dst, vec3 src, float a) { return vec4(mix(dst.rgb, src, a), max(dst.a, a)); }

vec4 ui_fragment() {
    vec2 px = v_uv * v_size;
    if (bake == 1) {
        vec2 w = (v_uv - 0.5) * 2.0 * bake_extent;
        return vec4(region(w), v_color.a);
    }
    // Live: scale the drawn rect to the control's designed size.
    vec2 p = v_uv * size_px;
    vec4 out_c = vec4(0.0);
    float aa = 1.0;
    // The plate under the disc.
    vec2 pq = abs(p - plate_center) - plate_half + vec2(10.0);
    float plate = length(max(pq, 0.0)) + min(max(pq.x, pq.y), 0.0) - 10.0;
    out_c = over(out_c, vec3(0.5, 0.36, 0.2), 1.0 - smoothstep(-aa, aa, plate));
    out_c = over(out_c, vec3(0.2, 0.14, 0.09), 1.0 - smoothstep(-aa, aa, plate + 2.5));
    out_c.a *= 0.96;
    // The dial: sky by the hour, the sun and the moon turning around it, hills in front.
    float dd = disc_sdf(p, dial_center, dial_radius);
    if (dd < 1.5) {
        float day = clamp(sin((time_of_day - 0.25) * 6.2831853) * 1.6 + 0.5, 0.0, 1.0);
        vec3 sky = mix(vec3(0.1, 0.13, 0.3), vec3(0.52, 0.74, 0.95), day);
        vec2 lp = p - dial_center;
        sky = mix(sky, sky * 1.2 + vec3(0.06, 0.04, 0.0), clamp(-lp.y / dial_radius, 0.0, 1.0) * 0.3);
        vec3 dial = sky;
        float a = time_of_day * 6.2831853;  // noon: the sun up; midnight: the moon up
        vec2 sun = dial_center + vec2(sin(a + 3.1415926), -cos(a + 3.1415926)) * dial_radius * 0.58;
        vec2 moon = dial_center + vec2(sin(a), -cos(a)) * dial_radius * 0.58;
        dial = mix(dial, vec3(1.0, 0.86, 0.4), 1.0 - smoothstep(6.0, 7.0, length(p - sun)));
        float m = (1.0 - smoothstep(5.0, 6.0, length(p - moon))) * smoothstep(4.0, 5.0, length(p - moon - vec2(2.5, -1.5)));
        dial = mix(dial, vec3(0.92, 0.94, 1.0), m);
        float hill = lp.y - (dial_radius * 0.28 - 4.0 * sin(lp.x * 0.16) - 3.0 * cos(lp.x * 0.31));
        dial = mix(dial, vec3(0.27, 0.42, 0.24), smoothstep(-0.8, 0.8, hill));
        out_c = over(out_c, dial, 1.0 - smoothstep(-aa, aa, dd));
        out_c = over(out_c, vec3(0.95, 0.78, 0.38), 1.0 - smoothstep(0.6, 1.6, abs(dd + 0.8)));
    }
    // The disc.
    float d = disc_sdf(p, map_center, map_radius);
    float ring_w = 7.0;
    if (d < ring_w + 1.5) {
        vec2 s = (p - map_center) / map_radius * meters;  // screen offset in metres (y down)
        vec2 w = center + cam_right * s.x - cam_forward * s.y;
        vec2 buv = w / (2.0 * bake_extent) + 0.5;
        bool in_bake = has_baked == 1 && buv.x >= 0.0 && buv.y >= 0.0 && buv.x <= 1.0 && buv.y <= 1.0;
        vec3 col = in_bake ? texture(baked, buv).rgb : region(w);
        // The view cone.
        vec2 fdir = vec2(dot(facing, cam_right), -dot(facing, cam_forward));
        vec2 lp = p - map_center;
        // Marks: places, loot, allies, mobs, then the player.
        for (int i = 0; i < 12; ++i) {
            if (i >= poi_count) break;
            vec2 o = pois[i].xy - center;
            vec2 sp = map_center + vec2(dot(o, cam_right), -dot(o, cam_forward)) / meters * map_radius;
            if (length(sp - map_center) > map_radius - 6.0) sp = map_center + normalize(sp - map_center) * (map_radius - 6.0);
            float k = pois[i].z;
            float md = length(p - sp);
            vec3 mc = k < 0.5 ? vec3(1.0, 0.84, 0.3) : (k < 1.5 ? vec3(0.6, 0.4, 0.22) : (k < 2.5 ? vec3(0.56, 1.0, 0.88) : vec3(1.0, 0.95, 0.8)));
            if (k > 0.5 && k < 2.5) {
                vec2 bq = abs(p - sp) - vec2(5.0, 3.5);
                md = length(max(bq, 0.0)) + min(max(bq.x, bq.y), 0.0) + 5.0;
            }
            col = mix(col, vec3(0.12, 0.08, 0.05), 1.0 - smoothstep(5.5, 6.5, md));
            col = mix(col, mc, 1.0 - smoothstep(4.0, 5.0, md));
            if (k > 2.5) col = mix(col, vec3(0.2, 0.14, 0.08), (1.0 - smoothstep(0.8, 1.6, abs(length(p - sp - vec2(0.0, -1.0)) - 2.0))) * step(p.y, sp.y));
        }
        for (int i = 0; i < 12; ++i) {
            if (i >= loot_count) break;
            vec2 o = loot[i].xy - center;
            vec2 sp = map_center + vec2(dot(o, cam_right), -dot(o, cam_forward)) / meters * map_radius;
            float md = abs(p.x - sp.x) + abs(p.y - sp.y);
            float k = loot[i].z;
            vec3 lc = k < 1.5 ? vec3(0.4, 0.6, 1.0) : (k < 2.5 ? vec3(1.0, 0.8, 0.25) : vec3(1.0, 0.55, 0.15));
            col = mix(col, vec3(0.1, 0.07, 0.05), 1.0 - smoothstep(5.0, 6.0, md));
            col = mix(col, lc, 1.0 - smoothstep(3.5, 4.5, md));
        }
        for (int i = 0; i < 4; ++i) {
            if (i >= ally_count) break;
            vec2 o = allies[i].xy - center;
            vec2 sp = map_center + vec2(dot(o, cam_right), -dot(o, cam_forward)) / meters * map_radius;
            if (length(sp - map_center) > map_radius - 5.0) sp = map_center + normalize(sp - map_center) * (map_radius - 5.0);
            float md = length(p - sp);
            col = mix(col, vec3(1.0), 1.0 - smoothstep(4.5, 5.5, md));
            col = mix(col, vec3(0.62, 0.86, 1.0), 1.0 - smoothstep(3.2, 4.2, md));
        }
        for (int i = 0; i < 24; ++i) {
            if (i >= mob_count) break;
            vec2 o = mobs[i].xy - center;
            vec2 sp = map_center + vec2(dot(o, cam_right), -dot(o, cam_forward)) / meters * map_radius;
            float md = length(p - sp);
            if (mobs[i].z > 0.5) col = mix(col, vec3(1.0, 0.84, 0.3), 1.0 - smoothstep(0.8, 1.6, abs(md - 6.0)));
            col = mix(col, vec3(0.25, 0.04, 0.03), 1.0 - smoothstep(3.8, 4.8, md));
            col = mix(col, vec3(0.95, 0.25, 0.2), 1.0 - smoothstep(2.6, 3.6, md));
        }
        // The player: an arrow along the facing.
        vec2 f = length(fdir) > 0.0 ? normalize(fdir) : vec2(0.0, -1.0);
        vec2 sd = vec2(-f.y, f.x);
        // q: x across, y along the facing (ahead positive).
        vec2 q = vec2(dot(lp, sd), dot(lp, f));
        float ax = abs(q.x);
        // Outer edges from the tip (8 ahead) to the wings (6 back, 6 aside), the notch 2 back.
        float outer = (ax * 14.0 + (q.y - 8.0) * 6.0) / length(vec2(14.0, 6.0));
        float back = (-(q.y + 2.0) * 6.0 - ax * 4.0) / length(vec2(4.0, 6.0));
        float arrow = max(outer, back);
        col = mix(col, vec3(0.12, 0.08, 0.05), 1.0 - smoothstep(0.5, 1.8, arrow - 1.0));
        col = mix(col, vec3(1.0, 0.98, 0.9), 1.0 - smoothstep(-0.6, 0.6, arrow));
        // Soft edge shading inside the disc, then the ring.
        col *= mix(1.0, 0.78, smoothstep(map_radius * 0.7, map_radius, length(lp)));
        float inside = 1.0 - smoothstep(-aa, aa, d);
        out_c = over(out_c, col, inside);
        float ring = (1.0 - smoothstep(-aa, aa, d - ring_w)) * smoothstep(-aa, aa, d);
        vec3 ring_col = mix(vec3(0.56, 0.4, 0.22), vec3(0.3, 0.2, 0.12), clamp((d) / ring_w, 0.0, 1.0));
        out_c = over(out_c, ring_col, ring);
        out_c = over(out_c, vec3(0.95, 0.78, 0.38), (1.0 - smoothstep(0.4, 1.2, abs(d - ring_w + 0.8))));
        out_c = over(out_c, vec3(0.95, 0.78, 0.38), (1.0 - smoothstep(0.3, 1.0, abs(d + 0.3))) * 0.8);
    }
    return vec4(out_c.rgb, out_c.a * v_color.a);
}
