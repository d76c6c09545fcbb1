// Six streaks of wind along a dash. Every vertex starts at the origin: the vertex stage lays
// strip k (red channel x 8) along +Z, as far as the body got, and ages each point from the
// moment the body passed it.
#render transparent additive two_sided no_depth_write unshaded no_fog shadows_off
uniform float life = 0.45;
uniform float dash_length = 4.0;
uniform float dash_time = 0.3;
uniform float elapsed = 0.0;
uniform float reach = 4.0;

#vertex
out float v_fade;
void vertex_main(inout vec3 position, inout vec3 normal) {
    float k = floor(a_color.r * 8.0 + 0.5);
    float u = a_uv.x;
    float side = a_uv.y * 2.0 - 1.0;
    float z = u * max(reach, 0.0) + 0.6 * (1.0 - u) * 0.0;
    float passed = dash_time * clamp(z / max(dash_length, 0.01), 0.0, 1.0);
    float age = elapsed - passed;
    float fade = clamp(1.0 - age / max(life, 0.01), 0.0, 1.0) * step(0.0, age);
    float swirl = z * 2.2 + k * 1.05 + elapsed * 6.0;
    float radius = 0.35 + 0.1 * mod(k, 3.0);
    vec3 center = vec3(cos(swirl) * radius, 0.55 + 0.22 * k * 0.5 + sin(swirl) * radius * 0.6, z);
    vec3 across = normalize(vec3(-sin(swirl), cos(swirl) * 0.6, 0.15));
    position = center + across * side * 0.06 * (0.3 + fade);
    normal = vec3(0.0, 1.0, 0.0);
    v_fade = fade;
}

#fragment
in float v_fade;
void fragment_main(inout SurfaceOut s) {
    float across = abs(v_uv.y - 0.5) * 2.0;
    float soft = 1.0 - smoothstep(0.3, 1.0, across);
    float v = v_fade * soft * smoothstep(0.0, 0.08, v_uv.x);
    s.albedo = mix(vec3(0.75, 1.0, 0.92), vec3(1.0), 0.5) * v;
    s.alpha = clamp(v * 0.9, 0.0, 1.0);
}
