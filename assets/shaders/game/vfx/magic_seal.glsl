// A magic circle: two rings with turning runes between them and a turning star inside.
// Drawn blended, not added, in its own colour over a dark backing, so that it keeps its hue
// on bright grass and snow as well as at night.
#render transparent two_sided no_depth_write unshaded no_fog shadows_off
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
    // The dark backing: a wider band under both rings and the runes between them.
    float back = ring(r, 0.95, 0.07) + ring(r, 0.8, 0.06) + step(0.8, r) * step(r, 0.95);
    // Runes: short marks between the rings, turning with outer_spin.
    float ao = a + u_time * outer_spin;
    float cell = fract(ao * 24.0 / 6.2831853);
    float rune = step(0.25, cell) * step(cell, 0.7) * step(0.84, r) * step(r, 0.91);
    rune *= 0.55 + 0.45 * step(0.5, fract(floor(ao * 24.0 / 6.2831853) * 0.37));
    v += 0.8 * rune;
    // Inner star: two triangles turning with inner_spin.
    float ai = a + u_time * inner_spin;
    float star = 0.0, star_back = 0.0;
    for (int k = 0; k < 6; ++k) {
        float ang = ai + float(k) * 1.0471976;
        vec2 dir = vec2(cos(ang), sin(ang));
        float d = abs(dot(p, dir) - 0.36);
        star += (1.0 - smoothstep(0.0, 0.02, d)) * step(r, 0.72);
        star_back += (1.0 - smoothstep(0.0, 0.05, d)) * step(r, 0.74);
    }
    v += inner_layer * (0.7 * clamp(star, 0.0, 1.0) + 0.6 * ring(r, 0.72, 0.02));
    back += inner_layer * (clamp(star_back, 0.0, 1.0) + ring(r, 0.72, 0.05));
    float fill = inner_layer * 0.22 * (1.0 - smoothstep(0.0, 0.72, r));
    v = clamp(v, 0.0, 1.0) * step(r, 1.0);
    back = clamp(back, 0.0, 1.0) * step(r, 1.0);
    vec3 lit = mix(color.rgb, vec3(1.0), 0.18);
    vec3 dark = color.rgb * 0.22;
    s.albedo = mix(mix(dark, color.rgb, fill / max(fill + back * 0.6, 0.001)), lit, v);
    s.alpha = clamp(max(v, max(back * 0.6, fill)), 0.0, 1.0) * intensity;
}
