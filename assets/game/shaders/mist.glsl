// Ground mist: soft, drifting sheets low over the ground far round the village. Always drawn;
// thicker in misty weather, pale by day and dim blue by night, thinned close to the viewer.
#render transparent two_sided no_depth_write unshaded shadows_off
uniform float mist;  // global
uniform vec4 wind;  // global
uniform float night_glow;  // global
uniform vec3 fog_color;  // global

float mist_hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

float mist_noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(mist_hash(i), mist_hash(i + vec2(1.0, 0.0)), f.x),
               mix(mist_hash(i + vec2(0.0, 1.0)), mist_hash(i + vec2(1.0, 1.0)), f.x), f.y);
}

#vertex
out float v_seed;
void vertex_main(inout vec3 position, inout vec3 normal) {
    v_seed = mist_hash(i_m3.xz * 0.37);
    // A slow rise and fall of the sheet.
    position.y += sin(u_time * 0.25 + v_seed * 6.2831853) * 0.08 / max(length(i_m1.xyz), 0.001);
}

#fragment
in float v_seed;
void fragment_main(inout SurfaceOut s) {
    vec2 d = v_uv * 2.0 - 1.0;
    vec2 drift = (length(wind.xy) > 0.0 ? normalize(wind.xy) : vec2(1.0, 0.0)) * u_time * 0.02;
    float n = mist_noise(v_uv * 3.0 + drift + v_seed * 17.0) * 0.6 + mist_noise(v_uv * 7.0 - drift * 1.7) * 0.4;
    float shape = 1.0 - smoothstep(0.25, 1.0, length(d) + (n - 0.5) * 0.5);
    float near = smoothstep(4.0, 14.0, length(v_world_pos - u_camera_pos));
    float glow = clamp(night_glow, 0.0, 1.0);
    vec3 day = mix(vec3(0.95, 0.97, 1.0), fog_color, 0.45);
    s.albedo = mix(day, fog_color * 1.6 + vec3(0.05, 0.07, 0.12), glow);
    s.alpha = shape * (0.38 + 0.4 * clamp(mist, 0.0, 1.0)) * near * (0.7 + 0.3 * n);
}
