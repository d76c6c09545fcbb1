// A magic circle: two rings with turning runes between them and a turning star inside.
#render transparent additive two_sided no_depth_write unshaded no_fog shadows_off
uniform vec4 color = vec4(0.62, 0.45, 1.0, 1.0);
uniform float intensity = 1.0;
uniform float outer_spin = 0.5;
uniform float inner_spin = -0.8;
uniform float inner_layer = 1.0;

#fragment
float ring(float r, float at, float w) { return 1.0 - smoothstep(0.0, w, abs(r - at)); }

void fragment_main(inout SurfaceOut s) {
    vec2 p = (v_uv - vec2(0.5)) * 2.0;
    float r = length(p);
    float a = atan(p.y, p.x);
    float v = ring(r, 0.95, 0.035) + 0.8 * ring(r, 0.8, 0.025);
    // Runes: short marks between the rings, turning with outer_spin.
    float ao = a + u_time * outer_spin;
    float cell = fract(ao * 24.0 / 6.2831853);
    float rune = step(0.25, cell) * step(cell, 0.7) * step(0.84, r) * step(r, 0.91);
    rune *= 0.55 + 0.45 * step(0.5, fract(floor(ao * 24.0 / 6.2831853) * 0.37));
    v += 0.8 * rune;
    // Inner star: two triangles turning with inner_spin.
    float ai = a + u_time * inner_spin;
    float star = 0.0;
    for (int k = 0; k < 6; ++k) {
        float ang = ai + float(k) * 1.0471976;
        vec2 dir = vec2(cos(ang), sin(ang));
        float d = abs(dot(p, dir) - 0.36);
        star += (1.0 - smoothstep(0.0, 0.02, d)) * step(r, 0.72);
    }
    v += inner_layer * (0.7 * clamp(star, 0.0, 1.0) + 0.6 * ring(r, 0.72, 0.02) + 0.15 * (1.0 - smoothstep(0.0, 0.72, r)));
    v *= step(r, 1.0);
    s.albedo = mix(color.rgb, vec3(1.0), 0.2) * v * 1.3;
    s.alpha = clamp(v, 0.0, 1.0) * intensity;
}
