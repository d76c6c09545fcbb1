// Rain streaks. Each instance's home in the streak box falls and wraps inside a box of the same
// size that stays in front of the viewer, slanted by the global "wind"; the streak is a thin
// strip along its fall, turned toward the camera. Brightness follows "rain" and the night.
#render transparent two_sided no_depth_write unshaded shadows_off
uniform vec3 box = vec3(34.0, 16.0, 34.0);
uniform float rain;  // global
uniform vec4 wind;  // global
uniform float night_glow;  // global
uniform vec3 fog_color;  // global

float rain_hash(vec3 p) {
    p = fract(p * vec3(0.1031, 0.1030, 0.0973));
    p += dot(p, p.yxz + 33.33);
    return fract((p.x + p.y) * p.z);
}

#vertex
out float v_rain;  // streak opacity
void vertex_main(inout vec3 position, inout vec3 normal) {
    mat4 m = mat4(i_m0, i_m1, i_m2, i_m3);
    vec3 home = m[3].xyz;
    float seed = rain_hash(home * 3.1);
    float speed = 11.0 + 5.0 * seed;
    vec2 heading = length(wind.xy) > 0.0 ? normalize(wind.xy) : vec2(1.0, 0.0);
    vec3 fall = vec3(heading.x * (wind.z - 0.5) * 2.2, -speed, heading.y * (wind.z - 0.5) * 2.2);
    // The box sits on the ground a little ahead of the viewer, where the view meets it.
    vec3 ahead = -vec3(u_view[0][2], 0.0, u_view[2][2]);
    ahead = length(ahead) > 0.001 ? normalize(ahead) : vec3(0.0, 0.0, -1.0);
    vec3 centre = vec3(u_camera_pos.x, box.y * 0.5 - 0.5, u_camera_pos.z) + ahead * box.x * 0.3;
    vec3 lo = centre - box * 0.5;
    vec3 p = lo + mod(home + fall * (u_time + seed * 7.0) - lo, box);
    vec3 axis = normalize(fall);
    vec3 to_cam = u_camera_pos - p;
    vec3 side = cross(axis, to_cam);
    side = length(side) > 0.0001 ? normalize(side) : vec3(1.0, 0.0, 0.0);
    float len = 0.55 + 0.5 * seed;
    float dist = length(to_cam);
    float width = 0.018 + dist * 0.0016;
    vec3 world = p + axis * position.y * len + side * position.x * width;
    // Fade at the box's faces so wrapping streaks never pop, and right at the lens.
    vec3 q = abs((p - centre) / (box * 0.5));
    float edge = 1.0 - smoothstep(0.8, 1.0, max(q.x, max(q.y, q.z)));
    v_rain = clamp(rain, 0.0, 1.0) * edge * smoothstep(0.6, 2.5, dist) * (0.55 + 0.45 * seed);
    position = inverse(mat3(m)) * (world - home);
    normal = vec3(0.0, 1.0, 0.0);
}

#fragment
in float v_rain;
void fragment_main(inout SurfaceOut s) {
    float across = 1.0 - abs(v_uv.x * 2.0 - 1.0);
    float along = smoothstep(0.0, 0.35, v_uv.y) * (1.0 - smoothstep(0.75, 1.0, v_uv.y));
    vec3 tint = mix(vec3(0.78, 0.84, 0.95), fog_color, 0.35);
    s.albedo = tint * (1.0 - 0.55 * clamp(night_glow, 0.0, 1.0));
    s.alpha = v_rain * across * along * 0.6;
}
