// Fog banks: wide flat sheets that drift with the wind through a box around the viewer, shown
// while there is mist. The sheets wrap inside the box and fade out at its sides.
#render transparent two_sided no_depth_write unshaded shadows_off
uniform vec2 box = vec2(44.0, 44.0);
uniform float mist;  // global
uniform vec4 wind;  // global
uniform float night_glow;  // global
uniform vec3 fog_color;  // global

float bank_hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

float bank_noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(bank_hash(i), bank_hash(i + vec2(1.0, 0.0)), f.x),
               mix(bank_hash(i + vec2(0.0, 1.0)), bank_hash(i + vec2(1.0, 1.0)), f.x), f.y);
}

#vertex
out vec2 v_bank;  // fade at the box's sides, seed
void vertex_main(inout vec3 position, inout vec3 normal) {
    mat4 m = mat4(i_m0, i_m1, i_m2, i_m3);
    vec3 home = m[3].xyz;
    float seed = bank_hash(home.xz * 0.71);
    vec2 heading = length(wind.xy) > 0.0 ? normalize(wind.xy) : vec2(1.0, 0.0);
    vec2 moved = home.xz + heading * u_time * (0.35 + 0.25 * seed);
    vec3 ahead = -vec3(u_view[0][2], 0.0, u_view[2][2]);
    ahead = length(ahead) > 0.001 ? normalize(ahead) : vec3(0.0, 0.0, -1.0);
    vec2 centre = u_camera_pos.xz + ahead.xz * box.x * 0.25;
    vec2 lo = centre - box * 0.5;
    vec2 at = lo + mod(moved - lo, box);
    vec2 q = abs((at - centre) / (box * 0.5));
    v_bank = vec2(1.0 - smoothstep(0.6, 1.0, max(q.x, q.y)), seed);
    vec3 shift = vec3(at.x - home.x, 0.0, at.y - home.z);
    position += inverse(mat3(m)) * shift;
}

#fragment
in vec2 v_bank;
void fragment_main(inout SurfaceOut s) {
    vec2 d = v_uv * 2.0 - 1.0;
    float n = bank_noise(v_uv * 2.5 + v_bank.y * 23.0 + u_time * 0.015) * 0.65 + bank_noise(v_uv * 6.0 - u_time * 0.02) * 0.35;
    float shape = 1.0 - smoothstep(0.2, 1.0, length(d) + (n - 0.5) * 0.6);
    float near = smoothstep(2.0, 9.0, length(v_world_pos - u_camera_pos));
    float glow = clamp(night_glow, 0.0, 1.0);
    s.albedo = mix(mix(vec3(0.93, 0.95, 0.98), fog_color, 0.4), fog_color * 1.5 + vec3(0.04, 0.06, 0.1), glow);
    s.alpha = shape * clamp(mist, 0.0, 1.0) * 0.62 * v_bank.x * near;
}
