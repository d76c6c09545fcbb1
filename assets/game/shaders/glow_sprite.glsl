// Glowing sprites facing the camera: lamp halos (with "ignition", each lamp's own darkness at
// which it lights carried in the instance's custom value; a bright core and soft rays) and
// fireflies (wandering round their spot, blinking). Both come out as "night_glow" rises.
#render transparent additive two_sided no_depth_write unshaded shadows_off
uniform vec3 color = vec3(1.0, 0.72, 0.36);
uniform float energy = 1.0;
uniform float size = 1.0;
uniform float wander = 0.0;
uniform float blink = 0.0;
uniform float ignition = 0.0;
uniform float core = 1.0;
uniform float rays = 0.0;
uniform float night_glow;  // global

float glow_hash(vec3 p) {
    p = fract(p * vec3(0.1031, 0.1030, 0.0973));
    p += dot(p, p.yxz + 33.33);
    return fract((p.x + p.y) * p.z);
}

#vertex
out float v_lit;
void vertex_main(inout vec3 position, inout vec3 normal) {
    mat4 m = mat4(i_m0, i_m1, i_m2, i_m3);
    float seed = glow_hash(m[3].xyz * 1.7 + 0.3);
    vec3 right = vec3(u_view[0][0], u_view[1][0], u_view[2][0]);
    vec3 up = vec3(u_view[0][1], u_view[1][1], u_view[2][1]);
    float t = u_time;
    vec3 roam = wander * vec3(sin(t * 0.53 + seed * 40.0) + 0.4 * sin(t * 1.31 + seed * 9.0),
                              0.45 * sin(t * 0.77 + seed * 23.0),
                              cos(t * 0.47 + seed * 31.0) + 0.4 * cos(t * 1.13 + seed * 5.0));
    float glow = clamp(night_glow, 0.0, 1.0);
    float lit;
    if (ignition > 0.5) {
        // Each lamp lights at its own darkness and flickers a little.
        float on = smoothstep(i_custom.x, i_custom.x + 0.1, glow);
        lit = on * (0.9 + 0.1 * sin(t * 9.0 + seed * 50.0) * sin(t * 5.3 + seed * 20.0));
    } else {
        // A firefly glows in slow pulses, each on its own beat.
        float pulse = 0.5 + 0.5 * sin(t * (1.1 + seed) * max(blink, 0.0) + seed * 60.0);
        lit = smoothstep(0.25, 0.7, glow) * (0.15 + 0.85 * pulse * pulse * pulse);
    }
    v_lit = lit;
    vec3 world = roam + (right * position.x + up * position.y) * size * length(m[0].xyz) * (0.75 + 0.25 * lit);
    position = inverse(mat3(m)) * world;
    normal = vec3(0.0, 0.0, 1.0);
}

#fragment
in float v_lit;
void fragment_main(inout SurfaceOut s) {
    vec2 p = v_uv * 2.0 - 1.0;
    float d = length(p);
    float soft = exp(-d * d * 5.0) * (1.0 - smoothstep(0.8, 1.0, d));
    float centre = exp(-d * d * 40.0) * core;
    float beams = rays * (exp(-abs(p.x) * 40.0) * exp(-abs(p.y) * 2.5) + exp(-abs(p.y) * 40.0) * exp(-abs(p.x) * 2.5));
    beams *= 1.0 - smoothstep(0.7, 1.0, d);
    vec3 c = color * (soft + beams) + mix(color, vec3(1.0), 0.6) * centre;
    s.albedo = c * energy * v_lit;
    s.alpha = 1.0;
}
