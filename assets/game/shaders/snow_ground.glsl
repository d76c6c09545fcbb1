// Snow ground of the frost valley: soft blue-white drifts, a little bluer in shade and in hollows,
// with faint sparkles. Also the valley's hills.
uniform vec4 snow_light = vec4(0.66, 0.71, 0.8, 1.0);
uniform vec4 snow_shade = vec4(0.46, 0.54, 0.7, 1.0);

float snow_hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

float snow_noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(snow_hash(i), snow_hash(i + vec2(1, 0)), f.x), mix(snow_hash(i + vec2(0, 1)), snow_hash(i + vec2(1, 1)), f.x), f.y);
}

#fragment
void fragment_main(inout SurfaceOut s) {
    vec2 p = v_world_pos.xz;
    float drift = snow_noise(p * 0.08) * 0.6 + snow_noise(p * 0.3) * 0.4;
    s.albedo = mix(snow_shade.rgb, snow_light.rgb, 0.45 + 0.55 * drift);
    float sparkle = step(0.985, snow_hash(floor(p * 9.0)));
    s.emission = vec3(sparkle * 0.2);
    s.roughness = 0.7;
}
